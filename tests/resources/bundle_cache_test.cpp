// The timed caches: entries freed a set unscaled time after their last release by a sweep that
// runs on scaled game time; counting and listing holders; what the UI asset cache frees.
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/game_object_template.h"
#include "engine/assets/bundle_writer.h"
#include "engine/player.h"
#include "engine/time.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "tests/support/temp_dir.h"

namespace {

using ABCache = BundleCacheManager::ABCacheManager;
using UICache = BundleCacheManager::UICacheManager;

// Goes through the writer's bytes and LoadFromMemory, so no file is needed. Tests keep the
// returned pointer so that they can still ask isUnloaded() after the cache has dropped its entry.
std::shared_ptr<engine::AssetBundle> MakeBundle(const std::string& name) {
    engine::BundleWriter w(name);
    w.AddText("readme", engine::Bytes{'h', 'i'});
    return engine::AssetBundle::LoadFromMemory(*w.ToBytes());
}

// The client log in a folder of its own for the life of the object.
class LogFile {
public:
    // The old path is saved first, and the folder must be set before OpenLog, because Text() looks
    // for client.log inside dir_.
    LogFile() : saved_(PathRoots::m_persistent_data_path) {
        PathRoots::m_persistent_data_path = dir_.path().string();
        QLog::OpenLog();
    }
    // The log is closed while its folder still exists: dir_ is destroyed only after this body has
    // run. The global path is then put back for the tests that follow.
    ~LogFile() {
        QLog::QuitGame();
        PathRoots::m_persistent_data_path = saved_;
    }
    // Closes the log before reading, so that everything written so far is in the file, and opens
    // it again so that later code can still log. The destructor then has an open log to close.
    std::string Text() {
        QLog::QuitGame();
        std::string text = testing_support::ReadFile(dir_ / "client.log");
        QLog::OpenLog();
        return text;
    }

private:
    testing_support::TempDir dir_;
    std::string saved_;
};

class User : public UI::IUIResourceUser {
public:
    explicit User(std::string id) : id_(std::move(id)) {}
    std::string ResourceUserIdentifier() const override { return id_; }

private:
    std::string id_;
};

class BundleCacheTest : public testing::Test {
protected:
    // The manager is a process-wide singleton, so entries of an earlier test are dropped before a
    // fresh one is set up. The player member is already constructed when this body runs.
    BundleCacheTest() {
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
    }
    ~BundleCacheTest() override {
        BundleCacheManager::DestroyInstance();
        QLog::QuitGame();
    }

    // Looks the cache up through the singleton on each call instead of keeping a pointer, which
    // DestroyInstance would leave dangling.
    ABCache& ab() { return *BundleCacheManager::Instance()->ABCache(); }
    UICache& ui() { return *BundleCacheManager::Instance()->UICache(); }

    // One frame of the main loop as far as the caches are concerned.
    void Frame(double seconds = 0.25) {
        // Time moves first, so the cache update sees the new clock value. A quarter second is
        // exact in binary, so the steps add up without rounding drift: 60 frames are 15 s.
        player.Tick(seconds);
        BundleCacheManager::Instance()->OnUpdate();
    }
    // Frames until unscaled time reaches `until`; false as soon as `key` is gone.
    bool StaysUntil(const std::string& key, double until) {
        // The key is checked after the frame that reaches `until` as well, so an entry due at
        // exactly that moment must outlive it. If the time has already been reached, no frame runs
        // and the result is true without looking at the key.
        while (engine::Time::unscaledTime() < until) {
            Frame();
            if (!ab().IsCached(key)) return false;
        }
        return true;
    }
    // Frames (at most `limit` seconds) until the key is swept.
    bool SweptWithin(const std::string& key, double limit) {
        // The end is fixed before the first frame. Callers pass a little more than the remaining
        // wait, usually 2 s or eight frames, because an entry goes when the sweep next comes round
        // and not at the instant it falls due.
        const double end = engine::Time::unscaledTime() + limit;
        while (engine::Time::unscaledTime() < end) {
            Frame();
            if (!ab().IsCached(key)) return true;
        }
        return false;
    }

    engine::Player player;
};

TEST_F(BundleCacheTest, AReleasedBundleIsUnloadedFifteenSecondsAfterItsLastReleaseNotBefore) {
    auto bundle = MakeBundle("ui/login");
    ab().AddCache("/ui/login", bundle);
    ab().AddCacheRef("/ui/login");
    ab().AddCacheRef("/ui/login");

    // Held twice, released once: stays however long.
    ASSERT_TRUE(ab().SubCacheRef("/ui/login"));
    // 100 s is far beyond the 15 s wait, so only the one remaining hold can be keeping the entry.
    EXPECT_TRUE(StaysUntil("/ui/login", engine::Time::unscaledTime() + 100));
    EXPECT_FALSE(bundle->isUnloaded());

    ASSERT_TRUE(ab().SubCacheRef("/ui/login"));
    // No frame runs between the release and this reading, so both see the same clock and the due
    // time can be compared exactly.
    const double released = engine::Time::unscaledTime();
    EXPECT_EQ(ab().Find("/ui/login")->cacheTime, released + 15);
    EXPECT_TRUE(StaysUntil("/ui/login", released + 15));
    EXPECT_TRUE(SweptWithin("/ui/login", 2));
    EXPECT_TRUE(bundle->isUnloaded());
}

// Both entries get the same due time. When "/never" is swept, "/taken" would have been due too, so
// its survival comes from the hold alone.
TEST_F(BundleCacheTest, AnEntryNobodyEverHeldIsSweptAfterItsTimeAndATakenEntryIsNot) {
    auto never = MakeBundle("never");
    auto taken = MakeBundle("taken");
    const double added = engine::Time::unscaledTime();
    ab().AddCache("/never", never);
    ab().AddCache("/taken", taken);
    Frame();
    ab().AddCacheRef("/taken");
    // A hold replaces the due time already set by AddCache with the maximum, which the clock does
    // not reach.
    EXPECT_EQ(ab().Find("/taken")->cacheTime, BundleCacheManager::MAX_CACHE_TIME);

    EXPECT_TRUE(StaysUntil("/never", added + 15));
    EXPECT_TRUE(SweptWithin("/never", 2));
    EXPECT_TRUE(never->isUnloaded());
    EXPECT_TRUE(ab().IsCached("/taken"));
    EXPECT_FALSE(taken->isUnloaded());
}

// Due times are measured in unscaled time, but the sweep is paced by scaled time. A paused game
// therefore lets entries become overdue without freeing them.
TEST_F(BundleCacheTest, WithTheTimeScaleAtZeroNothingIsSwept) {
    ab().AddCache("/due", MakeBundle("due"));
    engine::Time::SetTimeScale(0);
    for (int i = 0; i < 100; ++i) Frame();  // 25 s of unscaled time
    EXPECT_TRUE(ab().IsCached("/due"));
    // Shows that the entry really is overdue: it was due after 15 s and 25 s have passed.
    EXPECT_LT(ab().Find("/due")->cacheTime, engine::Time::unscaledTime());

    engine::Time::SetTimeScale(1);
    EXPECT_TRUE(SweptWithin("/due", 2));
}

// The second bundle is not stored. Only the wait starts again: added at 0 s and again at 10 s, the
// entry is due at 25 s instead of 15 s.
TEST_F(BundleCacheTest, AddingAnExistingKeyKeepsTheItemAndRefreshesOnlyItsDueTime) {
    auto first = MakeBundle("first");
    auto second = MakeBundle("second");
    ab().AddCache("/k", first);
    for (int i = 0; i < 40; ++i) Frame();  // 10 s
    ab().AddCache("/k", second);
    EXPECT_EQ(ab().Find("/k")->cacheTime, engine::Time::unscaledTime() + 15);

    std::shared_ptr<engine::AssetBundle> got;
    ASSERT_TRUE(ab().GetCache("/k", got));
    EXPECT_EQ(got, first);
    // Neither adding a key twice nor looking it up takes a hold. A caller that wants to keep the
    // item must call AddCacheRef.
    EXPECT_EQ(ab().Find("/k")->refCount, 0);
}

TEST_F(BundleCacheTest, LookupsAreCountedAndTheTypedFormGivesOnlyItemsOfThatType) {
    auto texture = std::make_shared<engine::Texture2D>("t", 2, 2);
    ui().AddCache("uitexture/t", texture);

    std::shared_ptr<engine::Texture2D> asTexture;
    std::shared_ptr<engine::Font> asFont;
    EXPECT_TRUE(ui().GetCache("uitexture/t", asTexture));
    EXPECT_EQ(asTexture, texture);
    // A stored item of another type still returns true and counts as a hit, but the output is
    // null, so callers must check the pointer as well as the result.
    EXPECT_TRUE(ui().GetCache("uitexture/t", asFont));
    EXPECT_EQ(asFont, nullptr);
    EXPECT_FALSE(ui().GetCache("missing", asTexture));
    // A miss clears the output, which still held the texture from the first lookup.
    EXPECT_EQ(asTexture, nullptr);
    EXPECT_EQ(ui().cacheRequestCount(), 3);
    EXPECT_EQ(ui().cacheHitCount(), 2);
    EXPECT_EQ(ui().GetAllCacheKeys(), std::vector<std::string>{"uitexture/t"});
}

TEST_F(BundleCacheTest, UnbalancedReleasesWarnAndLeaveTheCountAtZero) {
    LogFile logFile;

    // Releasing an unknown key reports false and must not create an entry for it.
    EXPECT_FALSE(ab().SubCacheRef("/missing"));
    EXPECT_FALSE(ab().IsCached("/missing"));

    ab().AddCache("/k", MakeBundle("k"));
    // True means that the key was found, not that a hold was given up: the count was already 0.
    EXPECT_TRUE(ab().SubCacheRef("/k"));
    EXPECT_EQ(ab().Find("/k")->refCount, 0);
    // Had the extra release taken the count to -1, this hold would bring it to 0 instead of 1.
    ab().AddCacheRef("/k");
    EXPECT_EQ(ab().Find("/k")->refCount, 1);

    User a("a");
    ui().AddCache("/atlas", nullptr);
    EXPECT_TRUE(ui().SubCacheRef("/atlas", &a));

    const std::string log = logFile.Text();
    EXPECT_NE(log.find("try to decrease cache reference, but its reference is already 0."), std::string::npos) << log;
    EXPECT_NE(log.find("try to decrease cache reference, but target reference does not exists."), std::string::npos);
}

// The due time is worked out when an entry is added or released and then stored, so changing the
// wait does not move entries that are already waiting.
TEST_F(BundleCacheTest, ALongerCacheTimeAppliesToLaterReleasesOnly) {
    ab().AddCache("/early", MakeBundle("early"));
    const double earlyDue = ab().Find("/early")->cacheTime;
    ab().SetCacheTime(60);
    EXPECT_EQ(ab().cacheUnloadTime(), 60);
    EXPECT_EQ(ab().Find("/early")->cacheTime, earlyDue);

    ab().AddCache("/late", MakeBundle("late"));
    ab().AddCacheRef("/late");
    ab().SubCacheRef("/late");
    const double released = engine::Time::unscaledTime();
    // "/early" keeps its 15 s wait and goes within 17 s, well before "/late" is due at 60 s.
    EXPECT_TRUE(SweptWithin("/early", 17));
    EXPECT_TRUE(StaysUntil("/late", released + 60));
    EXPECT_TRUE(SweptWithin("/late", 2));
}

// This cache keeps a list of holders rather than a number. Adding the same user again changes
// nothing, so a single release removes that user however often it was added.
TEST_F(BundleCacheTest, TheSameUserAddedTwiceHoldsOnce) {
    User a("a");
    User b("b");
    auto texture = std::make_shared<engine::Texture2D>("tex", 2, 2);
    ui().AddCache("/tex", texture);
    ui().AddCacheRef("/tex", &a);
    ui().AddCacheRef("/tex", &a);
    ui().AddCacheRef("/tex", &b);
    EXPECT_EQ(ui().Find("/tex")->userReferences->size(), 2u);

    ui().SubCacheRef("/tex", &a);
    EXPECT_TRUE(ui().Find("/tex")->HasReference());
    // One user still holds the entry, so its wait has not begun. It begins with the release of the
    // last user below.
    EXPECT_EQ(ui().Find("/tex")->cacheTime, BundleCacheManager::MAX_CACHE_TIME);
    ui().SubCacheRef("/tex", &b);
    EXPECT_FALSE(ui().Find("/tex")->HasReference());
    EXPECT_EQ(ui().Find("/tex")->cacheTime, engine::Time::unscaledTime() + 15);
}

// Bundle entries count their holds and UI entries list their users. The overload for the other
// kind must throw before it touches the entry.
TEST_F(BundleCacheTest, CallsOfTheWrongCountingKindFailWithTheirTextsAndChangeNothing) {
    User a("a");
    ab().AddCache("/b", MakeBundle("b"));
    ui().AddCache("/u", std::make_shared<engine::Texture2D>("u", 1, 1));
    // With a count of 1 and no due time in reach, a wrong call that had an effect would show up in
    // the checks at the end. "/u" is left unheld for the same reason.
    ab().AddCacheRef("/b");
    const struct {
        const char* what;
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"counting entry, user hold", [&] { ab().AddCacheRef("/b", &a); }, "Cache use string counter"},
        {"counting entry, user release", [&] { ab().SubCacheRef("/b", &a); }, "Cache use int counter"},
        {"listing entry, counted hold", [&] { ui().AddCacheRef("/u"); }, "Cache does not use int counter"},
        {"listing entry, counted release", [&] { ui().SubCacheRef("/u"); }, "Cache does not use int counter"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only if the call returned normally. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.error) << c.what;
        }
    }
    EXPECT_EQ(ab().Find("/b")->refCount, 1);
    EXPECT_EQ(ab().Find("/b")->cacheTime, BundleCacheManager::MAX_CACHE_TIME);
    EXPECT_FALSE(ui().Find("/u")->HasReference());
    EXPECT_LT(ui().Find("/u")->cacheTime, BundleCacheManager::MAX_CACHE_TIME);
}

// RemoveCache only forgets the entry, so freeing the item is then up to whoever holds it. The 80
// frames are 20 s, past the usual wait, and show that no later sweep unloads it.
TEST_F(BundleCacheTest, RemovingAKeyDoesNotFreeItsItem) {
    auto bundle = MakeBundle("kept");
    ab().AddCache("/kept", bundle);
    EXPECT_TRUE(ab().RemoveCache("/kept"));
    EXPECT_FALSE(ab().RemoveCache("/kept"));
    for (int i = 0; i < 80; ++i) Frame();
    EXPECT_FALSE(bundle->isUnloaded());
}

TEST_F(BundleCacheTest, TheUiSweepFreesAtlasesTexturesAndFontsLeavesTemplatesAndWarnsOnOtherKinds) {
    LogFile logFile;

    auto atlasTexture = std::make_shared<engine::Texture2D>("atlas", 4, 4);
    auto sprite = std::make_shared<engine::Sprite>("icon", atlasTexture, engine::Rect{0, 0, 2, 2});
    auto holder = std::make_shared<engine::SpriteAtlasHolder>("common", atlasTexture,
                                                              std::vector<std::shared_ptr<engine::Sprite>>{sprite});
    auto texture = std::make_shared<engine::Texture2D>("bg", 2, 2);
    auto fontTexture = std::make_shared<engine::Texture2D>("glyphs", 2, 2);
    auto material = std::make_shared<engine::Material>("fontmat");
    // The font is given only the material, so freeing the glyph texture depends on this link.
    material->SetMainTexture(fontTexture);
    auto font = std::make_shared<engine::Font>("main", material, engine::Bytes{});
    auto prefab = std::make_shared<engine::GameObjectTemplate>("view", std::vector<engine::TemplateNode>{{}});
    auto text = std::make_shared<engine::TextAsset>("notes");

    User user("view");
    ui().AddCache("uiatlas/common", holder);
    ui().AddCache("uitexture/bg", texture);
    ui().AddCache("dynamicfont/main", font);
    ui().AddCache("uiprefab/view", prefab);
    ui().AddCache("other/notes", text);
    ui().AddCache("held", std::make_shared<engine::Texture2D>("held", 1, 1));
    ui().AddCacheRef("held", &user);
    // Taken after all six entries exist, so the difference measured later comes only from lists
    // handed back by the sweep.
    const int freeLists = UILib::ListPool<UI::IUIResourceUser*>::s_ListPool().countInactive();

    for (int i = 0; i < 70; ++i) Frame();  // 17.5 s

    for (const auto& asset : std::vector<std::shared_ptr<engine::Asset>>{sprite, atlasTexture, holder, texture,
                                                                          fontTexture, material, font})
        EXPECT_TRUE(asset->destroyed()) << asset->name();
    EXPECT_FALSE(prefab->destroyed());
    EXPECT_FALSE(text->destroyed());
    // The template and the text asset leave the cache too, although they are not destroyed. Only
    // the entry with a user remains.
    EXPECT_EQ(ui().GetAllCacheKeys(), std::vector<std::string>{"held"});
    // Each swept listing entry gave its user list back.
    EXPECT_EQ(UILib::ListPool<UI::IUIResourceUser*>::s_ListPool().countInactive(), freeLists + 5);

    const std::string log = logFile.Text();
    EXPECT_NE(log.find("UIAssetCacheManager fail to UnloadCache"), std::string::npos) << log;
}

}  // namespace
