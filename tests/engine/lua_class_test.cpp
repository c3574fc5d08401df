// Bound classes, engine objects behind weak handles, and the object translator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/lua/lua.h"
#include "engine/object.h"
#include "engine/player.h"
#include "tests/support/temp_dir.h"

namespace lua = engine::lua;
using ::testing::HasSubstr;

namespace {

// A component whose members cover the shapes a binding can take: plain field, method with a
// result, optional argument, throwing method, static function and static variable.
class Counter : public engine::Component {
public:
    int value = 0;
    int Add(int n) {
        value += n;
        return value;
    }
    // Without a width the current value is shown: with value 40, Label("n") gives "n:40" and
    // Label("n", 3) gives "n:3".
    std::string Label(const std::string& prefix, std::optional<int> width) const {
        return prefix + ":" + std::to_string(width.value_or(value));
    }
    // Throws a plain C++ exception, which the binding has to turn into a Lua error carrying the
    // same text.
    void Fail(const std::string& why) { throw std::runtime_error("failed: " + why); }
    static int Twice(int x) { return 2 * x; }
    // Shared by every test in the process, so a test that changes it has to put 10 back.
    static inline int limit = 10;
};

// Adds one method to Counter, which lets a test see whether an object pushed through a base
// pointer still gets the methods of its real class.
class FancyCounter : public Counter {
public:
    std::string Fancy() const { return "fancy " + name(); }
};

// Shared, not an engine object: Lua keeps it alive until it lets go.
struct Blob {
    explicit Blob(std::string d) : data(std::move(d)) {}
    std::string data;
    std::size_t Size() const { return data.size(); }
};

// The jump from 1 to 5 makes a value distinguishable from its position in the list, which would be
// 2 for Fast.
enum class Mode { Off = 0, Slow = 1, Fast = 5 };

// Registers each base before the classes that name it as their base. It works on whatever state it
// is given, and the tests also run it a second time on one state and once on a state that records
// signatures.
void BindTestClasses(lua_State* L) {
    lua::ClassBuilder<engine::Object>(L, "Object")
        .Property("name", &engine::Object::name, [](engine::Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method("GetInstanceID", &engine::Object::GetInstanceID);
    lua::ClassBuilder<engine::Component, engine::Object>(L, "Component")
        .Property("enabled", &engine::Component::enabled, &engine::Component::SetEnabled);
    // The dotted name puts the class table at Test.Counter for scripts, while error texts,
    // tostring and the rebind list use the last part, Counter.
    lua::ClassBuilder<Counter, engine::Component>(L, "Test.Counter")
        .Method("Add", &Counter::Add)
        .Method("Label", &Counter::Label)
        .Method("Fail", &Counter::Fail)
        .Method("Scaled", [](const Counter& c, double k) { return c.value * k; })
        .Property("value", &Counter::value)
        .Property("double", [](Counter& c) { return c.value * 2; })
        .StaticFunction("Twice", &Counter::Twice)
        .StaticFunction("Pair", [](int a) { return std::make_tuple(a, std::string("x")); })
        .StaticProperty("limit", &Counter::limit);
    lua::ClassBuilder<FancyCounter, Counter>(L, "FancyCounter").Method("Fancy", &FancyCounter::Fancy);
    // Make returns a shared pointer, so a blob created from a script has Lua as its only owner.
    lua::ClassBuilder<Blob>(L, "Blob")
        .Method("Size", &Blob::Size)
        .StaticFunction("Make", [](std::string d) { return std::make_shared<Blob>(std::move(d)); });
    lua::EnumBuilder<Mode>(L, "Mode").Value("Off", Mode::Off).Value("Slow", Mode::Slow).Value("Fast", Mode::Fast);
}

// Gives each test a running player, a scene object named "hero" with one Counter on it, and a Lua
// state with the test classes bound. No global is set, so a test must hand over the objects its
// scripts use.
class LuaClassTest : public ::testing::Test {
protected:
    // The data path is pointed at the temporary folder before the player is made, and the player
    // exists before the first scene object is created.
    LuaClassTest() {
        engine::Application::SetPersistentDataPath(dir.str());
        player = std::make_unique<engine::Player>();
        BindTestClasses(s.L());
        obj = engine::SceneObject::Create("hero");
        counter = obj->AddComponent<Counter>();
    }
    // The Lua state goes first, while the engine objects its handles refer to still exist; the
    // player shuts down after it.
    ~LuaClassTest() override {
        s.Dispose();
        player->Shutdown();
    }
    // Push leaves one value on the stack and lua_setglobal pops it, so the stack ends as it began.
    void SetGlobal(const char* name, auto value) {
        lua::Push(s.L(), value);
        lua_setglobal(s.L(), name);
    }
    // Returns the text of the exception. A chunk that runs through gives "no error", so an
    // expected failure that does not happen shows up as a readable mismatch.
    std::string Error(const std::string& chunk) {
        try {
            s.DoString(chunk);
        } catch (const lua::LuaException& e) {
            return e.what();
        }
        return "no error";
    }
    // Stores the result in the global __r and reads it from there. The global stays set afterwards
    // and keeps its value alive until the next call or until a script clears it, which matters to
    // tests about lifetime.
    template <class T>
    T Eval(const std::string& expr) {
        s.DoString("__r = " + expr);
        lua_getglobal(s.L(), "__r");
        T v = lua::Read<T>(s.L(), -1);
        lua_pop(s.L(), 1);
        return v;
    }

    // Declared first and so destroyed last: the folder is still there while the state and the
    // player are torn down.
    testing_support::TempDir dir;
    std::unique_ptr<engine::Player> player;
    lua::LuaState s;
    engine::SceneObject* obj = nullptr;
    Counter* counter = nullptr;
};

TEST_F(LuaClassTest, MethodsPropertiesAndStaticsReachTheObject) {
    s.SetLogHandler([](int, const std::string&) {});
    SetGlobal("c", engine::Ref<Counter>(counter));
    // The calls return 2 and then 5, which add up to 7, while the counter itself ends at 5.
    EXPECT_EQ(Eval<int>("c:Add(2) + c:Add(3)"), 7);
    EXPECT_EQ(counter->value, 5);
    s.DoString("c.value = 40");
    EXPECT_EQ(counter->value, 40);
    EXPECT_EQ(Eval<int>("c.double"), 80);
    EXPECT_EQ(Eval<std::string>("c:Label('n')"), "n:40");
    EXPECT_EQ(Eval<std::string>("c:Label('n', 3)"), "n:3");
    EXPECT_EQ(Eval<double>("c:Scaled(0.5)"), 20.0);
    // Inherited from Object and Component, and callable through the class table.
    EXPECT_EQ(Eval<std::string>("c.name"), "hero");
    // The name belongs to the scene object, so setting it through the component renames obj.
    s.DoString("c.name = 'villain'; c.enabled = false");
    EXPECT_EQ(obj->name(), "villain");
    EXPECT_FALSE(counter->enabled());
    EXPECT_EQ(Eval<int>("c:GetInstanceID()"), counter->GetInstanceID());
    // With a dot the object is passed by hand as the first argument: 40 + 1 = 41.
    EXPECT_EQ(Eval<int>("Test.Counter.Add(c, 1)"), 41);
    EXPECT_EQ(Eval<std::string>("tostring(c)"), "villain (Counter)");

    EXPECT_EQ(Eval<int>("Test.Counter.Twice(21)"), 42);
    // The tuple arrives as two separate Lua results, and select(2, ...) leaves the second.
    EXPECT_EQ(Eval<std::string>("select(2, Test.Counter.Pair(1))"), "x");
    EXPECT_EQ(Eval<int>("Test.Counter.limit"), 10);
    // limit is bound, so the write reaches the C++ variable. extra is not, and is simply kept in
    // the class table.
    s.DoString("Test.Counter.limit = 12; Test.Counter.extra = 'kept'");
    EXPECT_EQ(Counter::limit, 12);
    EXPECT_EQ(Eval<std::string>("Test.Counter.extra"), "kept");
    EXPECT_EQ(Eval<Mode>("Mode.Fast"), Mode::Fast);
    // Puts the shared static back for the tests that run later in this process.
    Counter::limit = 10;
}

TEST_F(LuaClassTest, ABindingThatRunsTwiceIsNoted) {
    // The fixture bound every class once; more members from a second builder are no rebind.
    EXPECT_THAT(lua::RebindsOf(s.L()), ::testing::IsEmpty());
    // Sub is a new name on a class that is already bound, so it extends the class and is not
    // reported.
    lua::ClassBuilder<Counter, engine::Component>(s.L(), "Test.Counter").Method("Sub", [](Counter& c, int n) { return c.value -= n; });
    EXPECT_THAT(lua::RebindsOf(s.L()), ::testing::IsEmpty());
    // A second run of a binder: its members, properties, statics and enum values, once each.
    BindTestClasses(s.L());
    // Entries are written as the short class name and the member, so Test.Counter shows up as
    // Counter.
    const std::vector<std::string> twice = lua::RebindsOf(s.L());
    EXPECT_THAT(twice, ::testing::IsSupersetOf({"Counter.Add", "Counter.value", "Counter.Twice", "Counter.limit",
                                                "FancyCounter.Fancy", "Blob.Make", "Mode.Fast", "Object.name"}));
    // Sub was bound once, by this test alone, and the second run of the binder does not touch it.
    EXPECT_THAT(twice, ::testing::Not(::testing::Contains("Counter.Sub")));
    // The class still works as bound.
    SetGlobal("c", engine::Ref<Counter>(counter));
    // The fixture's counter is new and starts at 0, so one call that adds 4 must give exactly 4;
    // the doubled binding does not make the method run twice.
    EXPECT_EQ(Eval<int>("c:Add(4)"), 4);
}

// An argument type of a binding's own, which names itself for references.
struct Handle {
    int v = 0;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses the template, hence the break in the
// unnamed namespace, and it has to come before the first binding that uses Handle. Values travel
// as plain integers through Stack<int>; kLuaTypeName is the text a recorded signature shows, here
// "Handle|integer".
template <>
struct engine::lua::Stack<Handle> {
    static constexpr const char* kLuaTypeName = "Handle|integer";
    static Handle Check(lua_State* L, int idx) { return {Stack<int>::Check(L, idx)}; }
    static void Push(lua_State* L, Handle h) { Stack<int>::Push(L, h.v); }
    static bool Is(lua_State* L, int idx) { return Stack<int>::Is(L, idx); }
};

namespace {

// What a reference written from the registrations shows: argument and result types in Lua's terms,
// class and enum names once every binding has run.
TEST(LuaSignatures, BuildersRecordTheLuaTypesOfWhatTheyBind) {
    // Recording has to be on before the binders run. This test therefore makes its own state
    // instead of using the fixture, which binds in its constructor.
    lua::RecordSignatures(true);
    lua::LuaState state;
    BindTestClasses(state.L());
    // Adds to the Blob bound just above. Modes shows an enum and a list, Unwrap a type that names
    // itself, and Raw is a bare lua_CFunction, which has no C++ argument types to record.
    lua::ClassBuilder<Blob>(state.L(), "Blob")
        .Method("Modes", [](Blob&, Mode m) { return std::vector<Mode>{m}; })
        .Method("Raw", static_cast<lua_CFunction>([](lua_State*) { return 0; }))
        .Method("Unwrap", [](Blob&, Handle h) { return h.v; });
    lua::RegisterFunction(state.L(), "Test.Find", [](std::string, std::optional<int>) { return std::make_shared<Blob>("b"); });
    // Signatures recorded so far stay readable after the switch goes off; the checks below rely on
    // that.
    lua::RecordSignatures(false);
    const void* counter = &lua::ClassOf<Counter>();
    const void* blob = &lua::ClassOf<Blob>();
    using K = lua::MemberKind;
    // How the texts are built: the object itself is not listed as an argument, an optional
    // argument gets a question mark, a method without a result has no arrow, a tuple becomes a
    // comma list and a vector gets brackets. Properties show their bare type. A free function has
    // no owner, so its key is null.
    const struct {
        const void* owner;
        K kind;
        const char* name;
        const char* expected;
    } cases[] = {
        {counter, K::Method, "Add", "(integer) -> integer"},
        {counter, K::Method, "Label", "(string, integer?) -> string"},
        {counter, K::Method, "Fail", "(string)"},
        {counter, K::Method, "Scaled", "(number) -> number"},
        {counter, K::Getter, "value", "integer"},
        {counter, K::Setter, "value", "integer"},
        {counter, K::Getter, "double", "integer"},
        {counter, K::StaticFunction, "Twice", "(integer) -> integer"},
        {counter, K::StaticFunction, "Pair", "(integer) -> integer, string"},
        {counter, K::StaticGetter, "limit", "integer"},
        {blob, K::StaticFunction, "Make", "(string) -> Blob"},
        {blob, K::Method, "Modes", "(Mode) -> Mode[]"},
        {blob, K::Method, "Raw", "(...)"},
        {blob, K::Method, "Unwrap", "(Handle|integer) -> integer"},
        {&lua::ClassOf<engine::Object>(), K::Setter, "name", "string"},
        {nullptr, K::Function, "Test.Find", "(string, integer?) -> Blob"},
    };
    // A signature that was not recorded reads as "none" and fails as a mismatch that names the
    // member.
    for (const auto& c : cases) EXPECT_EQ(lua::SignatureOf(c.owner, c.kind, c.name).value_or("none"), c.expected) << c.name;
    // double was bound with a getter alone, so there must be no setter entry for it.
    EXPECT_FALSE(lua::SignatureOf(counter, K::Setter, "double"));
    EXPECT_EQ(lua::ShortTypeName(typeid(engine::SceneObject).name()), "SceneObject");
    state.Dispose();
}

TEST_F(LuaClassTest, OneUserdataPerObjectWithItsDynamicClass) {
    auto* fancy = obj->AddComponent<FancyCounter>();
    SetGlobal("a", engine::Ref<Counter>(counter));
    SetGlobal("b", engine::Ref<Counter>(counter));
    // Pushed as a plain Component on purpose: the class Lua sees must come from the object and not
    // from the pointer's type, or f:Fancy() would not be found.
    SetGlobal("f", static_cast<engine::Component*>(fancy));
    EXPECT_TRUE(Eval<bool>("rawequal(a, b)"));
    EXPECT_EQ(Eval<std::string>("f:Fancy()"), "fancy hero");
    EXPECT_EQ(Eval<int>("f:Add(4)"), 4);
    EXPECT_EQ(Eval<FancyCounter*>("f"), fancy);
    EXPECT_EQ(Eval<engine::Component*>("f"), fancy);
    // nil is accepted where an object is read and becomes a null pointer.
    EXPECT_EQ(Eval<Counter*>("nil"), nullptr);
    // The slots are one for counter, shared by a and b, and one for fancy.
    EXPECT_EQ(s.translator()->GetObjCnt(), 2);
}

TEST_F(LuaClassTest, DestroyedObjectsRaiseLuaErrors) {
    s.SetLogHandler([](int, const std::string&) {});
    SetGlobal("c", engine::Ref<Counter>(counter));
    s.DoString("function use() return c:Add(1) end");
    // Lua keeps its userdata after this, so each use from here on meets a handle whose object is
    // gone.
    engine::DestroyImmediate(counter);
    EXPECT_THAT(Error("use()"), HasSubstr("attempt to use a destroyed Counter"));
    EXPECT_THAT(Error("return c.value"), HasSubstr("attempt to use a destroyed Counter"));
    EXPECT_THAT(Error("Test.Counter.Add(c, 1)"), HasSubstr("attempt to use a destroyed Counter"));
    // tostring is the exception among these uses: it gives "null" and raises nothing.
    EXPECT_EQ(Eval<std::string>("tostring(c)"), "null");
    // A destroyed object pushed again reads as nil.
    lua::Push(s.L(), engine::Ref<Counter>(counter));
    EXPECT_TRUE(lua_isnil(s.L(), -1));
    lua_pop(s.L(), 1);
    // The slot stays taken while Lua holds the userdata, so the destroyed object is counted both
    // as an object and as a null one.
    EXPECT_EQ(s.translator()->GetObjCnt(), 1);
    EXPECT_EQ(s.translator()->GetNullObjCnt(), 1);
}

// Argument numbers leave out the object itself, so in c:Add('x') the text is argument 1. In
// c:Label('built first', 'x') the first argument has already been converted when the second is
// refused. 2^40 is a valid Lua number but does not fit an int.
TEST_F(LuaClassTest, BadCallsGiveLuaErrorsWithTheUsualWording) {
    s.SetLogHandler([](int, const std::string&) {});
    SetGlobal("c", engine::Ref<Counter>(counter));
    SetGlobal("blob", std::make_shared<Blob>("abc"));
    struct Case {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"c:Add('x')", "bad argument #1 to 'Add' (number expected, got string)"},
        {"Test.Counter.Twice()", "bad argument #1 to 'Twice' (number expected, got no value)"},
        {"c.Add(blob, 1)", "(Counter expected, got Blob)"},
        {"c.Add(nil, 1)", "(Counter expected, got nil)"},
        {"c:Label({})", "bad argument #1 to 'Label' (string expected, got table)"},
        {"c:Label('built first', 'x')", "bad argument #2 to 'Label' (number expected, got string)"},
        {"c.double = 3", "property 'double' of 'Counter' is read-only"},
        {"c.nothing = 3", "'Counter' has no property 'nothing'"},
        {"c:Fail('because')", "failed: because"},
        {"Test.Counter.Twice(2^40)", "number out of range"},
    };
    for (const Case& c : cases) EXPECT_THAT(Error(c.chunk), HasSubstr(c.message)) << c.chunk;
    // Reading an unknown property gives nil, whereas writing one is an error, as in the table
    // above.
    EXPECT_TRUE(Eval<bool>("c.nothing == nil"));
    // No failed call may leave anything behind on the stack.
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST_F(LuaClassTest, SharedObjectsLiveWhileLuaHoldsThem) {
    // Watches the blob without owning it, so its expiry shows the moment the last owner lets go.
    std::weak_ptr<Blob> weak;
    {
        auto blob = std::make_shared<Blob>("12345");
        weak = blob;
        // When this block ends, the handle inside Lua is the blob's only owner.
        SetGlobal("b", blob);
    }
    EXPECT_EQ(Eval<int>("b:Size()"), 5);
    // Reading gives back the very object that was pushed, not a copy of it.
    EXPECT_EQ(Eval<std::shared_ptr<Blob>>("b").get(), weak.lock().get());
    EXPECT_EQ(Eval<int>("Blob.Make('xy'):Size()"), 2);
    // This test sets no global c, so the argument is nil.
    EXPECT_THAT(Error("Blob.Size(c)"), HasSubstr("Blob expected, got nil"));

    // b is the last thing in Lua that holds the blob: __r pointed at it for a while but has since
    // taken the number 2.
    s.DoString("b = nil; __r = nil");
    s.FullGC();
    // The slot keeps its object until the collect step.
    EXPECT_FALSE(weak.expired());
    // Release takes two steps: the garbage collection lets go of the userdata, and this call then
    // empties the slots it left.
    s.Collect();
    EXPECT_TRUE(weak.expired());
    // Zero also accounts for the blob that Blob.Make created, which no variable ever held.
    EXPECT_EQ(s.translator()->GetObjCnt(), 0);
}

TEST_F(LuaClassTest, TranslatorCountsSlotsAndReusesThem) {
    std::vector<std::pair<int, std::string>> handed;
    // Notes each slot as it is given out, with the text of its object. Pushing an object that
    // already has a slot must not be noted again.
    s.translator()->on_handover = [&](int slot, const std::string& name) { handed.emplace_back(slot, name); };
    auto* second = engine::SceneObject::Create("second")->AddComponent<Counter>();
    SetGlobal("a", engine::Ref<Counter>(counter));
    SetGlobal("b", engine::Ref<Counter>(second));
    // The same object as a, so it shares slot 0 and handed stays at two entries.
    SetGlobal("a2", engine::Ref<Counter>(counter));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0], std::make_pair(0, std::string("hero (Counter)")));
    EXPECT_EQ(handed[1], std::make_pair(1, std::string("second (Counter)")));
    EXPECT_EQ(s.translator()->GetObjCnt(), 2);

    // Destroying the scene object takes its component along, so the slot of second turns null
    // although nothing touched the component directly.
    engine::DestroyImmediate(second->sceneObject());
    EXPECT_EQ(s.translator()->GetNullObjCnt(), 1);
    EXPECT_EQ(s.translator()->SlotText(1), "null");

    s.DoString("b = nil");
    s.FullGC();
    s.Collect();
    // Slot 1 is empty now, so the null count drops together with the object count, and the slot is
    // listed as idle.
    EXPECT_EQ(s.translator()->GetObjCnt(), 1);
    EXPECT_EQ(s.translator()->GetNullObjCnt(), 0);
    ASSERT_EQ(s.translator()->IdleSlots().size(), 1u);

    // The freed slot is the next one given out.
    auto* third = obj->AddComponent<Counter>();
    SetGlobal("c", engine::Ref<Counter>(third));
    // A new object goes into the idle slot 1 rather than a new slot 2.
    EXPECT_EQ(handed.back().first, 1);
    EXPECT_EQ(s.translator()->GetObjCnt(), 2);
}

}  // namespace
