// Counts and dumps of the client objects Lua holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/lua_object_stats.h"
#include "engine/application.h"
#include "engine/player.h"
#include "tests/core/lua_host_test_support.h"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

class Item : public engine::Component {};

class LuaObjectStatsTest : public LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        engine::Application::SetPersistentDataPath(dir.str());
        player = std::make_unique<engine::Player>();
        engine::lua::ClassBuilder<Item>(mgr->lua->L(), "Item").StaticFunction("Find", [this](std::string name) {
            return engine::Ref<Item>(items.at(name));
        });
        for (const char* name : {"hero", "gone", "dropped"}) items[name] = engine::SceneObject::Create(name)->AddComponent<Item>();
    }
    void TearDown() override {
        LuaObjectStats::openLuaNilDebug = false;
        LuaObjectStats::m_objectNameMap.clear();
        LuaObjectStats::traceList.clear();
        LuaHostTest::TearDown();
        player->Shutdown();
    }
    bool Exists(const char* file) const { return std::filesystem::exists(dir / file); }

    std::unique_ptr<engine::Player> player;
    std::map<std::string, Item*> items;
};

TEST_F(LuaObjectStatsTest, NothingIsRecordedOrWrittenWhileOff) {
    mgr->DoString("a = Item.Find('hero')");
    LuaObjectStats::PrintLuaObject(*mgr->lua->translator());
    LuaObjectStats::PrintNullObjectName(*mgr->lua->translator());
    EXPECT_FALSE(Exists("snap0.txt"));
    EXPECT_FALSE(Exists("bnap0.txt"));
    EXPECT_THAT(ClientLog(), Not(HasSubstr("PrintLuaObject")));
    EXPECT_THAT(ClientLog(), Not(HasSubstr("PrintNullObjectName")));
    EXPECT_TRUE(LuaObjectStats::m_objectNameMap.empty());
    EXPECT_EQ(LuaObjectStats::GetObjCnt(mgr->lua->translator()), 1);
    EXPECT_EQ(LuaObjectStats::GetObjCnt(nullptr), 0);
}

TEST_F(LuaObjectStatsTest, DumpsNameAndTracebackOfEveryHeldObject) {
    LuaObjectStats::OpenLuaObjectStatistic();
    mgr->DoString(R"(
        function spawn(name) return Item.Find(name) end
        a = spawn('hero'); b = spawn('gone'); spawn('dropped')
    )");
    engine::DestroyImmediate(items["gone"]);
    auto* t = mgr->lua->translator();
    EXPECT_EQ(LuaObjectStats::GetObjCnt(t), 3);
    EXPECT_EQ(LuaObjectStats::GetNullObjCnt(t), 1);

    LuaObjectStats::PrintLuaObject(*t);
    EXPECT_THAT(ClientLog(), HasSubstr("ObjectTranslator.PrintLuaObject objects.count[3]\tobjectsBackMap.Count[3]"));
    std::string snap = testing_support::ReadFile(dir / "snap0.txt");
    // The object Lua had dropped was collected first.
    EXPECT_THAT(snap, Not(HasSubstr("dropped")));
    EXPECT_THAT(snap, HasSubstr("id[0]\tcurrent_name[hero (Item)]\tadd_name[hero (Item)]\ttrace[|stack traceback:|"));
    EXPECT_THAT(snap, HasSubstr("id[1]\tcurrent_name[null]\tadd_name[gone (Item)]\ttrace["));
    EXPECT_THAT(snap, HasSubstr("in function 'spawn'"));
    EXPECT_EQ(std::count(snap.begin(), snap.end(), '\n'), 2);

    LuaObjectStats::PrintNullObjectName(*t);
    EXPECT_FALSE(Exists("bnap0.txt"));
    std::string bnap = testing_support::ReadFile(dir / "bnap1.txt");
    EXPECT_THAT(bnap, MatchesRegex("lua_null_object   key\\[1\\]   name\\[ gone \\(Item\\) \\]  trace : \n"
                                   "stack traceback:(.|\n)*"));
    EXPECT_THAT(bnap, Not(HasSubstr("hero")));
    EXPECT_THAT(ClientLog(), HasSubstr("PrintNullObjectName"));

    // A later dump replaces nothing and takes the next number.
    LuaObjectStats::PrintLuaObject(*t);
    EXPECT_TRUE(Exists("snap2.txt"));
}

TEST_F(LuaObjectStatsTest, ReopeningStartsWithEmptyRecords) {
    LuaObjectStats::OpenLuaObjectStatistic();
    mgr->DoString("a = Item.Find('hero')");
    EXPECT_EQ(LuaObjectStats::m_objectNameMap.size(), 1u);
    LuaObjectStats::OpenLuaObjectStatistic();
    EXPECT_TRUE(LuaObjectStats::m_objectNameMap.empty());
    EXPECT_TRUE(LuaObjectStats::traceList.empty());
}

}  // namespace
