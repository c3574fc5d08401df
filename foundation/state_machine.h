#pragma once
// Hierarchical state machine with parallel tracks. A machine holds up to 16 sinks (tracks, each
// with one current state) and up to 64 states. A state is normal, compose (it runs one of its
// sub-states) or sub. Handlers are Lua functions, a Lua table of functions, or a listener object.
//
//   GameStateMachine machine;
//   machine.CreateSink("update_main");
//   auto step = machine.CreateNormalState("check_version", "update_main");
//   step->SetCallbackAsCListner(std::make_shared<CheckVersionStep>());
//   machine.ChangeStateForce("check_version");
//   machine.Update(dt);  // every frame
//
// Failures are reported by result only (false, null, NULL_STATE_ID). Main thread only. Handlers
// run synchronously and may change, create or destroy states, their own included: a state and
// its handler stay alive until the call that runs them returns.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace StateMachine {

class StateMachineState;
class GameStateMachine;

namespace GameStatePredependency {

inline constexpr uint16_t NULL_STATE_ID = 65535;
inline constexpr uint16_t NULL_STATE_SINK_ID = 65535;
inline constexpr int MAX_STATE_SINK_NUM = 16;
inline constexpr int MAX_STATE_NUM = 64;

enum class StateComposeType : int32_t { SCT_NORMAL = 0, SCT_SUB = 1, SCT_COMPOSE = 2 };

enum class StateCallbackType : int32_t {
    CALLT_NONE = 0,
    CALLT_MULIT_FUNC_OBJ = 1,  // three Lua functions
    CALLT_FUNC_IN_TABLE = 2,   // a Lua table with "StateEnter", "StateUpdate", "StateQuit"
    CALLT_C_LISTNER = 3,       // a listener object
};

// Handler object of a state; every operation is empty here.
class IGameStateListner {
public:
    virtual ~IGameStateListner() = default;
    virtual void OnStateEnter(StateMachineState& /*pCurState*/) {}
    virtual void OnStateQuit(StateMachineState& /*pCurState*/) {}
    virtual void OnStateUpdate(StateMachineState& /*pCurState*/, float /*elapseTime*/) {}
    // Called when the state lets go of this listener for another handler.
    virtual void Free() {}
};

// Lua handlers as the Lua host hands them over: function references wrapped as callables, and a
// table reference whose functions are looked up by name at each call. The machine never touches
// a Lua state itself. An empty callable means nothing is called.
using StateFunction = std::function<void(const std::string& state_name)>;
using StateUpdateFunction = std::function<void(const std::string& state_name, float elapse_time)>;

class IStateFunctionTable {
public:
    virtual ~IStateFunctionTable() = default;
    // Calls the table's function `function_name` with the state's name; a missing function
    // calls nothing.
    virtual void CallFunction(const char* function_name, const std::string& state_name) = 0;
    // The same with the elapsed seconds as a second argument.
    virtual void CallFunction(const char* function_name, const std::string& state_name,
                              float elapse_time) = 0;
};

}  // namespace GameStatePredependency

class StateMachineState : public std::enable_shared_from_this<StateMachineState> {
public:
    using StateComposeType = GameStatePredependency::StateComposeType;
    using StateCallbackType = GameStatePredependency::StateCallbackType;

    StateMachineState(const StateMachineState&) = delete;
    StateMachineState& operator=(const StateMachineState&) = delete;

    // Each setter first releases the handler set before.
    void SetCallbackAsMultiFuctions(GameStatePredependency::StateFunction enter_func,
                                    GameStatePredependency::StateUpdateFunction excute_func,
                                    GameStatePredependency::StateFunction exit_func);
    void SetCallbackAsTable(std::shared_ptr<GameStatePredependency::IStateFunctionTable> table);
    void SetCallbackAsCListner(std::shared_ptr<GameStatePredependency::IGameStateListner> listner);

    void AddOutStateId(uint16_t state_id);
    void RemoveOutStateId(uint16_t state_id);
    void AddOutStateName(const std::string& state_name);
    void RemoveOutStateName(const std::string& state_name);

    void SetStateCanReEnter(bool can_re_enter);
    // Sets (bSet) or clears the bits of aFlag.
    void SetSingleActionFlag(uint32_t aFlag, bool bSet);

    // These three answer for the innermost running state of a compose walk.
    uint32_t GetActionFlag() const;
    bool IsStateReEnter() const;
    bool IsStateLock() const;

    // Enter and Excute run outer first down the running sub-states; Exit runs inner first.
    void Enter();
    void Excute(float elapsedTime);
    void Exit();

    // Whether a change from `old_state_id` to this state passes the old state's out lists.
    bool CanChangeFromState(uint16_t old_state_id) const;
    void DestroyAllSubStates();

    uint16_t GetSinkId() const { return m_sink_id; }
    uint16_t GetId() const { return m_state_id; }
    const std::string& GetName() const { return m_state_name; }
    StateComposeType GetComposeType() const { return m_compose_type; }
    StateCallbackType GetCallbackType() const { return m_callback_type; }
    uint16_t GetParentStateId() const { return m_parent_state_id; }
    uint16_t GetCurRunSub() const { return m_cur_run_sub; }
    uint16_t GetPreviousSub() const { return m_previous_sub; }
    const std::vector<uint16_t>& GetSubStateIdList() const { return m_sub_state_id_list; }

private:
    friend class GameStateMachine;

    StateMachineState(uint16_t sink_id, uint16_t state_id, std::string state_name,
                      GameStateMachine* parent_machine, StateComposeType compose_type);

    void RunEnterFunction();
    void RunExcuteFunction(float elapsedTime);
    void RunExitFunction();
    void ClearCallbackInfo();
    // The compose state's running sub-state, when it still is one of its subs.
    std::shared_ptr<StateMachineState> RunningSub() const;
    const StateMachineState* Innermost() const;

    uint16_t m_sink_id;
    uint16_t m_state_id;
    std::string m_state_name;
    GameStateMachine* m_parent_machine;  // null once destroyed or the machine is gone
    StateComposeType m_compose_type;
    std::vector<uint16_t> m_out_state_id_list;
    std::vector<std::string> m_out_state_name_list;
    std::vector<uint16_t> m_sub_state_id_list;
    uint16_t m_cur_run_sub = GameStatePredependency::NULL_STATE_ID;
    uint16_t m_previous_sub = GameStatePredependency::NULL_STATE_ID;
    uint16_t m_parent_state_id = GameStatePredependency::NULL_STATE_ID;
    std::shared_ptr<GameStatePredependency::IGameStateListner> m_listner;
    uint32_t m_action_flag = 0xFFFFFFFFu;
    bool m_can_re_enter = false;
    bool m_is_state_lock = false;  // nothing sets it yet; kept for the lock rule of ChangeState
    StateCallbackType m_callback_type = StateCallbackType::CALLT_NONE;
    std::shared_ptr<GameStatePredependency::IStateFunctionTable> m_callback_table;
    // Held by shared pointers so a handler replaced during its own call stays alive until it returns.
    std::shared_ptr<const GameStatePredependency::StateFunction> m_enter_func;
    std::shared_ptr<const GameStatePredependency::StateUpdateFunction> m_excute_func;
    std::shared_ptr<const GameStatePredependency::StateFunction> m_exit_func;
    bool m_destroying = false;  // a quit handler destroying it again must not recurse
};

class GameStateMachine {
public:
    struct GameStateSink {
        uint16_t id = GameStatePredependency::NULL_STATE_SINK_ID;
        std::string sink_name;
        uint16_t cur_state_id = GameStatePredependency::NULL_STATE_ID;
        uint16_t previous_state_id = GameStatePredependency::NULL_STATE_ID;
        std::vector<uint16_t> contain_state_id_list;  // its normal and compose states
    };

    GameStateMachine();
    ~GameStateMachine();
    GameStateMachine(const GameStateMachine&) = delete;
    GameStateMachine& operator=(const GameStateMachine&) = delete;

    // By id with the default name; by name on the first free sink id. An id that already has a
    // sink is refused, so its states are never orphaned.
    bool CreateSink(uint16_t sink_id);
    bool CreateSink(const std::string& sink_name);

    // By name on the first free state id. Null on failure.
    std::shared_ptr<StateMachineState> CreateNormalState(uint16_t state_id, uint16_t sink_id);
    std::shared_ptr<StateMachineState> CreateNormalState(const std::string& state_name,
                                                         const std::string& sink_name);
    std::shared_ptr<StateMachineState> CreateComposeState(uint16_t state_id, uint16_t sink_id);
    std::shared_ptr<StateMachineState> CreateComposeState(const std::string& state_name,
                                                          const std::string& sink_name);
    // A sub-state of the compose state `parent`, which must be in the same sink.
    std::shared_ptr<StateMachineState> CreateSubState(uint16_t state_id, uint16_t sink_id,
                                                      uint16_t parent_id);
    std::shared_ptr<StateMachineState> CreateSubState(const std::string& state_name,
                                                      const std::string& sink_name,
                                                      const std::string& parent_name);

    // Runs the quit handlers when the state is current; a compose state takes its subs along.
    // The id is free again and the name no longer finds the state.
    void DestroyState(uint16_t state_id);
    void DestroyState(const std::string& state_name);

    // A change that the current state's out lists (or its lock) do not allow is refused and runs
    // no handler. During the enter handlers the sink still names the old state.
    bool ChangeState(uint16_t state_id, bool ignore_state_lock = false);
    bool ChangeState(const std::string& state_name, bool ignore_state_lock = false);
    // Without out lists or locks. During the enter handlers the sink already names the new state.
    bool ChangeStateForce(uint16_t state_id);
    bool ChangeStateForce(const std::string& state_name);

    bool IsInState(uint16_t state_id) const;
    bool IsInState(const std::string& state_name) const;

    // Runs the update handlers of every sink's current state, sinks in ascending id order.
    void Update(float elapse_time);

    std::shared_ptr<StateMachineState> FindState(uint16_t state_id) const;
    std::shared_ptr<StateMachineState> FindState(const std::string& state_name) const;
    const GameStateSink* FindSink(uint16_t sink_id) const;
    const GameStateSink* FindSink(const std::string& sink_name) const;

    // NULL_STATE_ID when the sink is missing or idle.
    uint16_t GetSinkRunState(uint16_t sink_id) const;
    // Name of the sink's current state; none when the sink is missing or idle.
    std::optional<std::string> GetSinkRunState(const std::string& sink_name) const;

    // previous <- current, the current state's quit handlers, current <- none.
    void SinkToNullState(uint16_t sink_id);
    void SinkToNullState(const std::string& sink_name);

    uint16_t GetStateIdFromName(const std::string& state_name) const;
    std::optional<std::string> GetStateNameFromId(uint16_t state_id) const;
    uint16_t GetSinkIdFromName(const std::string& sink_name) const;
    std::optional<std::string> GetSinkNameFromId(uint16_t sink_id) const;

    static std::string GetDefaultStateNameFromId(uint16_t state_id);
    static std::string GetDefaultSinkNameFromId(uint16_t sink_id);

private:
    using StateComposeType = GameStatePredependency::StateComposeType;

    std::shared_ptr<StateMachineState> CreateStateImpl(uint16_t state_id, std::string state_name,
                                                       uint16_t sink_id, StateComposeType type,
                                                       uint16_t parent_id);
    std::shared_ptr<StateMachineState> CreateByName(const std::string& state_name,
                                                    const std::string& sink_name,
                                                    StateComposeType type);
    GameStateSink* Sink(uint16_t sink_id) const;
    // Steps shared by the tested and the forced change of a sub-state.
    bool ChangeSubState(const std::shared_ptr<StateMachineState>& state, bool test);
    bool ReEnter(const std::shared_ptr<StateMachineState>& state);
    // False once the state was destroyed, e.g. by one of its own handlers.
    bool Alive(const std::shared_ptr<StateMachineState>& state) const;

    std::array<std::shared_ptr<StateMachineState>, GameStatePredependency::MAX_STATE_NUM> m_state_array;
    std::unordered_map<std::string, uint16_t> m_name_2_id;
    std::array<std::unique_ptr<GameStateSink>, GameStatePredependency::MAX_STATE_SINK_NUM> m_state_sink_array;
    std::unordered_map<std::string, uint16_t> m_sink_name_to_id;
    std::vector<uint16_t> m_free_state_id_list;
    std::vector<uint16_t> m_free_sink_id_list;
};

}  // namespace StateMachine

// Handlers are written against this name.
namespace GameStatePredependency = StateMachine::GameStatePredependency;
