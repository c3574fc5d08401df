#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/state_machine.h"

namespace {

using StateMachine::GameStateMachine;
using StateMachine::StateMachineState;
using GameStatePredependency::NULL_STATE_ID;
using GameStatePredependency::StateCallbackType;
using GameStatePredependency::StateComposeType;

using Log = std::vector<std::string>;

// Records every handler call, with the name of the sink's current state at that moment.
class Recorder : public GameStatePredependency::IGameStateListner {
public:
    Recorder(GameStateMachine& machine, Log& log) : machine_(machine), log_(log) {}
    void OnStateEnter(StateMachineState& s) override { log_.push_back("enter " + s.GetName() + Current(s)); }
    void OnStateQuit(StateMachineState& s) override { log_.push_back("quit " + s.GetName()); }
    void OnStateUpdate(StateMachineState& s, float dt) override {
        log_.push_back("update " + s.GetName() + " " + std::to_string(dt));
    }
    void Free() override { log_.push_back("free"); }

private:
    std::string Current(const StateMachineState& s) const {
        const uint16_t cur = machine_.GetSinkRunState(s.GetSinkId());
        return " (sink at " + machine_.GetStateNameFromId(cur).value_or("none") + ")";
    }
    GameStateMachine& machine_;
    Log& log_;
};

class StateMachineTest : public ::testing::Test {
protected:
    std::shared_ptr<StateMachineState> Normal(const std::string& name, const std::string& sink = "main") {
        auto s = machine.CreateNormalState(name, sink);
        if (s) s->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
        return s;
    }
    std::shared_ptr<StateMachineState> Compose(const std::string& name, const std::string& sink = "main") {
        auto s = machine.CreateComposeState(name, sink);
        if (s) s->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
        return s;
    }
    std::shared_ptr<StateMachineState> Sub(const std::string& name, const std::string& parent,
                                           const std::string& sink = "main") {
        auto s = machine.CreateSubState(name, sink, parent);
        if (s) s->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
        return s;
    }
    Log Take() { return std::exchange(log, {}); }

    GameStateMachine machine;
    Log log;
    void SetUp() override { ASSERT_TRUE(machine.CreateSink("main")); }
};

TEST_F(StateMachineTest, OutListsDecideTestedChangesWhileForcedChangesIgnoreThem) {
    auto a = Normal("a");
    auto b = Normal("b");
    auto c = Normal("c");
    auto d = Normal("d");
    a->AddOutStateId(b->GetId());
    a->AddOutStateName("c");

    // The first change in an idle sink needs no out list.
    EXPECT_TRUE(machine.ChangeState("a"));
    EXPECT_EQ(Take(), (Log{"enter a (sink at none)"}));

    struct Case {
        const char* target;
        bool allowed;
    };
    for (Case c_ : {Case{"d", false}, Case{"b", true}, Case{"c", true}}) {
        if (!machine.IsInState("a")) {
            ASSERT_TRUE(machine.ChangeStateForce("a"));
        }
        Take();
        EXPECT_EQ(machine.ChangeState(c_.target), c_.allowed) << c_.target;
        if (c_.allowed) {
            EXPECT_EQ(Take(), (Log{"quit a", std::string("enter ") + c_.target + " (sink at a)"}));
            EXPECT_TRUE(machine.IsInState(c_.target));
            EXPECT_EQ(machine.FindSink("main")->previous_state_id, a->GetId());
        } else {
            EXPECT_EQ(Take(), Log{}) << "a refused change runs no handler";
            EXPECT_TRUE(machine.IsInState("a"));
        }
    }

    // A forced change goes anywhere, and its enter handler already sees the new state.
    ASSERT_TRUE(machine.ChangeStateForce("a"));
    Take();
    EXPECT_TRUE(machine.ChangeStateForce("d"));
    EXPECT_EQ(Take(), (Log{"quit a", "enter d (sink at d)"}));

    // Removing an out entry closes that way again.
    a->RemoveOutStateId(b->GetId());
    machine.ChangeStateForce("a");
    Take();
    EXPECT_FALSE(machine.ChangeState("b"));
    EXPECT_FALSE(machine.ChangeState("missing"));
    EXPECT_FALSE(machine.ChangeStateForce(NULL_STATE_ID));
    EXPECT_EQ(Take(), Log{});

    // Out lists of a state in another sink never open a change.
    ASSERT_TRUE(machine.CreateSink("other"));
    auto x = Normal("x", "other");
    ASSERT_TRUE(x);
    EXPECT_FALSE(b->CanChangeFromState(x->GetId()));
    EXPECT_TRUE(b->CanChangeFromState(NULL_STATE_ID));
}

TEST_F(StateMachineTest, ChangeToTheCurrentStateNeedsReEntry) {
    auto a = Normal("a");
    ASSERT_TRUE(machine.ChangeState("a"));
    Take();
    EXPECT_FALSE(machine.ChangeState("a"));
    EXPECT_FALSE(machine.ChangeStateForce("a"));
    EXPECT_EQ(Take(), Log{});

    a->SetStateCanReEnter(true);
    EXPECT_TRUE(machine.ChangeState("a"));
    EXPECT_TRUE(machine.ChangeStateForce("a"));
    EXPECT_EQ(Take(), (Log{"quit a", "enter a (sink at a)", "quit a", "enter a (sink at a)"}));
}

TEST_F(StateMachineTest, ComposeStatesEnterOuterFirstAndExitInnerFirst) {
    auto idle = Normal("idle");
    auto c = Compose("c");
    auto s1 = Sub("s1", "c");
    auto s2 = Sub("s2", "c");
    ASSERT_TRUE(idle && c && s1 && s2);
    EXPECT_EQ(s1->GetParentStateId(), c->GetId());
    EXPECT_EQ(c->GetSubStateIdList(), (std::vector<uint16_t>{s1->GetId(), s2->GetId()}));
    idle->AddOutStateName("c");
    c->AddOutStateName("idle");
    s1->AddOutStateName("s2");
    ASSERT_TRUE(machine.ChangeState("idle"));
    Take();

    // Choosing a sub-state of a compose state that is not current enters both, outer first;
    // the transition test is the compose state's.
    EXPECT_TRUE(machine.ChangeState("s1"));
    EXPECT_EQ(Take(), (Log{"quit idle", "enter c (sink at idle)", "enter s1 (sink at idle)"}));
    EXPECT_TRUE(machine.IsInState("c"));
    EXPECT_TRUE(machine.IsInState("s1"));
    EXPECT_FALSE(machine.IsInState("s2"));
    EXPECT_EQ(machine.GetSinkRunState(std::string("main")), "c");

    // Between sub-states the running one's out lists decide.
    EXPECT_FALSE(s1->CanChangeFromState(s2->GetId()));
    EXPECT_TRUE(machine.ChangeState("s2"));
    EXPECT_EQ(Take(), (Log{"quit s1", "enter s2 (sink at c)"}));
    EXPECT_EQ(c->GetPreviousSub(), s1->GetId());
    EXPECT_EQ(c->GetCurRunSub(), s2->GetId());
    EXPECT_FALSE(machine.ChangeState("s1")) << "s2 has no way back";
    EXPECT_EQ(Take(), Log{});

    machine.Update(0.5f);
    EXPECT_EQ(Take(), (Log{"update c 0.500000", "update s2 0.500000"}));

    EXPECT_TRUE(machine.ChangeState("idle"));
    EXPECT_EQ(Take(), (Log{"quit s2", "quit c", "enter idle (sink at c)"}));

    // The compose state remembers its running sub-state while it is not current.
    EXPECT_TRUE(machine.ChangeState("c"));
    EXPECT_EQ(Take(), (Log{"quit idle", "enter c (sink at idle)", "enter s2 (sink at idle)"}));

    // A forced change to a sub-state skips every out list.
    EXPECT_TRUE(machine.ChangeStateForce("s1"));
    EXPECT_EQ(Take(), (Log{"quit s2", "enter s1 (sink at c)"}));
}

TEST_F(StateMachineTest, InnermostRunningStateAnswersFlagsAndReEntry) {
    auto c = Compose("c");
    auto s = Sub("s", "c");
    EXPECT_EQ(c->GetActionFlag(), 0xFFFFFFFFu);
    c->SetSingleActionFlag(0x0F, false);
    EXPECT_EQ(c->GetActionFlag(), 0xFFFFFFF0u) << "no running sub-state: its own";
    EXPECT_TRUE(c->IsStateReEnter()) << "no running sub-state";
    EXPECT_FALSE(c->IsStateLock());

    ASSERT_TRUE(machine.ChangeState("s"));
    s->SetSingleActionFlag(0xFFFFFFFFu, false);
    s->SetSingleActionFlag(0x30, true);
    EXPECT_EQ(c->GetActionFlag(), 0x30u);
    EXPECT_FALSE(c->IsStateReEnter());
    Take();
    EXPECT_FALSE(machine.ChangeState("c")) << "the running sub-state refuses re-entry";
    s->SetStateCanReEnter(true);
    EXPECT_TRUE(machine.ChangeState("c"));
    EXPECT_EQ(Take(), (Log{"quit s", "quit c", "enter c (sink at c)", "enter s (sink at c)"}));
}

TEST_F(StateMachineTest, UpdateRunsEverySinkInIdOrderAndSinkToNullStateQuits) {
    ASSERT_TRUE(machine.CreateSink(uint16_t{5}));
    ASSERT_TRUE(machine.CreateSink("late"));  // takes id 1
    EXPECT_EQ(machine.GetSinkIdFromName("late"), 1);
    Normal("on5", "_def_sink_5");
    Normal("on1", "late");
    Normal("on0");
    machine.Update(1.0f);
    EXPECT_EQ(Take(), Log{}) << "idle sinks run nothing";

    for (const char* s : {"on5", "on1", "on0"}) ASSERT_TRUE(machine.ChangeState(s));
    Take();
    machine.Update(0.25f);
    EXPECT_EQ(Take(), (Log{"update on0 0.250000", "update on1 0.250000", "update on5 0.250000"}));

    machine.SinkToNullState("late");
    EXPECT_EQ(Take(), Log{"quit on1"});
    const auto* late = machine.FindSink("late");
    EXPECT_EQ(late->cur_state_id, NULL_STATE_ID);
    EXPECT_EQ(late->previous_state_id, machine.GetStateIdFromName("on1"));
    EXPECT_EQ(machine.GetSinkRunState(std::string("late")), std::nullopt);
    EXPECT_EQ(machine.GetSinkRunState(uint16_t{9}), NULL_STATE_ID);
    machine.SinkToNullState(uint16_t{9});
    machine.Update(0.0f);
    EXPECT_EQ(Take(), (Log{"update on0 0.000000", "update on5 0.000000"}));
}

TEST_F(StateMachineTest, CreationLimitsAndIds) {
    EXPECT_FALSE(machine.CreateSink(uint16_t{16}));
    EXPECT_TRUE(machine.CreateSink(uint16_t{15}));
    EXPECT_EQ(machine.GetSinkNameFromId(15), "_def_sink_15");

    // An existing sink is never replaced: its states stay reachable and current.
    auto a = Normal("a");
    ASSERT_TRUE(machine.ChangeState("a"));
    EXPECT_FALSE(machine.CreateSink(uint16_t{0}));
    EXPECT_EQ(machine.FindSink(uint16_t{0})->sink_name, "main");
    EXPECT_TRUE(machine.IsInState("a"));
    EXPECT_EQ(machine.FindSink("main")->contain_state_id_list, std::vector<uint16_t>{a->GetId()});

    // 16 sinks in all: 0 and 15 are taken, 14 more by name, then no more.
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(machine.CreateSink("s" + std::to_string(i))) << i;
    EXPECT_FALSE(machine.CreateSink("one too many"));

    EXPECT_FALSE(machine.CreateNormalState("x", "no such sink"));
    EXPECT_FALSE(machine.CreateNormalState(uint16_t{3}, uint16_t{16}));
    EXPECT_FALSE(machine.CreateNormalState(uint16_t{64}, uint16_t{0}));
    EXPECT_FALSE(machine.CreateNormalState(a->GetId(), uint16_t{0})) << "slot taken";
    auto by_id = machine.CreateComposeState(uint16_t{63}, uint16_t{0});
    ASSERT_TRUE(by_id);
    EXPECT_EQ(by_id->GetName(), "_def_state_63");
    EXPECT_EQ(by_id->GetComposeType(), StateComposeType::SCT_COMPOSE);
    EXPECT_EQ(machine.GetStateIdFromName("_def_state_63"), 63);

    // A sub-state needs a compose parent in the same sink.
    EXPECT_FALSE(machine.CreateSubState(uint16_t{10}, uint16_t{0}, a->GetId()));
    EXPECT_FALSE(machine.CreateSubState(uint16_t{10}, uint16_t{15}, uint16_t{63}));
    EXPECT_FALSE(machine.CreateSubState("sub", "main", "no parent"));
    EXPECT_TRUE(machine.CreateSubState(uint16_t{10}, uint16_t{0}, uint16_t{63}));

    // 64 states in all.
    int made = 3;
    while (machine.CreateNormalState("n" + std::to_string(made), "main")) ++made;
    EXPECT_EQ(made, 64);
}

TEST_F(StateMachineTest, DestroyedIdsAreReusedAndOldNamesStopResolving) {
    auto a = Normal("a");  // id 0
    auto b = Normal("b");  // id 1
    auto c = Normal("c");  // id 2
    ASSERT_TRUE(machine.ChangeState("b"));
    Take();

    machine.DestroyState("b");
    EXPECT_EQ(Take(), Log{"quit b"}) << "a current state quits first";
    EXPECT_EQ(machine.GetSinkRunState(uint16_t{0}), NULL_STATE_ID);
    EXPECT_EQ(machine.FindSink("main")->previous_state_id, NULL_STATE_ID);
    EXPECT_EQ(machine.FindSink("main")->contain_state_id_list, (std::vector<uint16_t>{0, 2}));
    EXPECT_FALSE(machine.FindState(uint16_t{1}));
    EXPECT_EQ(machine.GetStateIdFromName("b"), NULL_STATE_ID);

    // By name, a freed id comes only after every never-used one.
    auto d = Normal("d");
    EXPECT_EQ(d->GetId(), 3);
    auto reused = machine.CreateNormalState(uint16_t{1}, uint16_t{0});
    ASSERT_TRUE(reused);
    EXPECT_EQ(machine.GetStateIdFromName("b"), NULL_STATE_ID) << "the old name must not find the new state";
    EXPECT_FALSE(machine.ChangeState("b"));
    EXPECT_EQ(machine.GetStateNameFromId(1), "_def_state_1");

    // A name that was remapped to another state keeps pointing there.
    auto a2 = Normal("a");
    ASSERT_TRUE(a2);
    machine.DestroyState(a->GetId());
    EXPECT_EQ(machine.GetStateIdFromName("a"), a2->GetId());
    machine.DestroyState("nothing");
    machine.DestroyState(NULL_STATE_ID);

    // A destroyed state is detached: it can no longer reach the machine.
    EXPECT_FALSE(a->CanChangeFromState(NULL_STATE_ID));
    EXPECT_EQ(Take(), Log{});
}

TEST_F(StateMachineTest, DestroyingComposeAndSubStates) {
    auto c = Compose("c");
    auto s1 = Sub("s1", "c");
    auto s2 = Sub("s2", "c");
    s1->AddOutStateName("s2");
    ASSERT_TRUE(machine.ChangeState("s1"));
    Take();

    // A running sub-state quits and leaves its compose state without one.
    machine.DestroyState("s1");
    EXPECT_EQ(Take(), Log{"quit s1"});
    EXPECT_TRUE(machine.IsInState("c"));
    EXPECT_EQ(c->GetCurRunSub(), NULL_STATE_ID);
    EXPECT_EQ(c->GetSubStateIdList(), std::vector<uint16_t>{s2->GetId()});

    // A destroyed sub-state that the idle compose state would run next is forgotten, so whatever
    // reuses its id is never entered through the compose state.
    ASSERT_TRUE(machine.ChangeState("s2"));
    machine.SinkToNullState("main");
    Take();
    EXPECT_EQ(c->GetCurRunSub(), s2->GetId());
    const uint16_t freed = s2->GetId();
    machine.DestroyState(freed);
    EXPECT_EQ(Take(), Log{}) << "not current: no handler";
    auto stranger = machine.CreateNormalState(freed, uint16_t{0});
    ASSERT_TRUE(stranger);
    stranger->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
    EXPECT_TRUE(machine.ChangeState("c"));
    EXPECT_EQ(Take(), Log{"enter c (sink at none)"});

    // A current compose state quits inner first and takes its sub-states along.
    auto s3 = Sub("s3", "c");
    ASSERT_TRUE(machine.ChangeState("s3"));
    Take();
    const uint16_t s3_id = s3->GetId();
    machine.DestroyState("c");
    EXPECT_EQ(Take(), (Log{"quit s3", "quit c"}));
    EXPECT_FALSE(machine.FindState(s3_id));
    EXPECT_EQ(machine.GetStateIdFromName("s3"), NULL_STATE_ID);
    EXPECT_EQ(machine.GetSinkRunState(uint16_t{0}), NULL_STATE_ID);
}

TEST_F(StateMachineTest, HandlerKindsAndTheirRelease) {
    auto a = machine.CreateNormalState("a", "main");
    Log calls;

    // Lua function handlers arrive as callables and get the state's name.
    a->SetCallbackAsMultiFuctions([&](const std::string& n) { calls.push_back("f-enter " + n); },
                                  [&](const std::string& n, float dt) {
                                      calls.push_back("f-update " + n + " " + std::to_string(dt));
                                  },
                                  nullptr);
    EXPECT_EQ(a->GetCallbackType(), StateCallbackType::CALLT_MULIT_FUNC_OBJ);
    a->Enter();
    a->Excute(2.0f);
    a->Exit();  // no quit function: nothing is called
    EXPECT_EQ(calls, (Log{"f-enter a", "f-update a 2.000000"}));
    calls.clear();

    // A Lua table: its functions are looked up by these names at each call.
    struct Table : GameStatePredependency::IStateFunctionTable {
        explicit Table(Log& l) : log(l) {}
        void CallFunction(const char* fn, const std::string& state) override {
            log.push_back(std::string(fn) + " " + state);
        }
        void CallFunction(const char* fn, const std::string& state, float dt) override {
            log.push_back(std::string(fn) + " " + state + " " + std::to_string(dt));
        }
        Log& log;
    };
    auto table = std::make_shared<Table>(calls);
    a->SetCallbackAsTable(table);
    a->Enter();
    a->Excute(0.5f);
    a->Exit();
    EXPECT_EQ(calls, (Log{"StateEnter a", "StateUpdate a 0.500000", "StateQuit a"}));
    calls.clear();

    // Replacing a listener frees it; replacing other kinds drops their references.
    a->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
    EXPECT_EQ(table.use_count(), 1);
    a->SetCallbackAsCListner(std::make_shared<Recorder>(machine, log));
    EXPECT_EQ(Take(), Log{"free"});
    a->SetCallbackAsMultiFuctions(nullptr, nullptr, nullptr);
    EXPECT_EQ(Take(), Log{"free"});
    a->Enter();
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(calls, Log{});
}

// Handlers may change or destroy states, their own included, while they run.
TEST_F(StateMachineTest, HandlersMayReshapeTheMachineWhileRunning) {
    auto a = Normal("a");
    auto b = machine.CreateNormalState("b", "main");
    a->AddOutStateName("b");
    const uint16_t b_id = b->GetId();
    b->SetCallbackAsMultiFuctions(
        [&](const std::string&) {
            log.push_back("b destroys itself");
            machine.DestroyState(b_id);
        },
        nullptr, nullptr);
    b.reset();  // only the machine holds it now
    ASSERT_TRUE(machine.ChangeState("a"));
    EXPECT_TRUE(machine.ChangeState("b"));
    EXPECT_EQ(Take(), (Log{"enter a (sink at none)", "quit a", "b destroys itself"}));
    EXPECT_FALSE(machine.FindState(b_id));
    EXPECT_EQ(machine.GetSinkRunState(uint16_t{0}), NULL_STATE_ID) << "the sink must not name the gone state";

    // A listener that swaps itself out during its own call.
    auto c = machine.CreateNormalState("c", "main");
    struct SelfReplacing : GameStatePredependency::IGameStateListner {
        explicit SelfReplacing(Log& l) : log(l) {}
        void OnStateEnter(StateMachineState& s) override {
            s.SetCallbackAsCListner(nullptr);
            log.push_back("still alive");
        }
        Log& log;
    };
    c->SetCallbackAsCListner(std::make_shared<SelfReplacing>(log));
    EXPECT_TRUE(machine.ChangeStateForce("c"));
    EXPECT_EQ(Take(), Log{"still alive"});

    // A quit handler that destroys its state while the state is being destroyed.
    auto e = machine.CreateNormalState("e", "main");
    const uint16_t e_id = e->GetId();
    int quits = 0;
    e->SetCallbackAsMultiFuctions(nullptr, nullptr, [&](const std::string&) {
        ++quits;
        machine.DestroyState(e_id);
    });
    e.reset();
    ASSERT_TRUE(machine.ChangeStateForce("e"));
    machine.DestroyState(e_id);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(machine.FindState(e_id));
    EXPECT_EQ(machine.GetSinkRunState(uint16_t{0}), NULL_STATE_ID);

    // Every id was freed exactly once: the table fills up to 64 again.
    int n = 0;
    while (machine.CreateNormalState("n" + std::to_string(n), "main")) ++n;
    for (uint16_t id = 0; id < 64; ++id) EXPECT_TRUE(machine.FindState(id)) << id;
}

}  // namespace
