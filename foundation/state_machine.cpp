/*
 * Runs a set of independent slots, called sinks, over a fixed table of states indexed by id. A
 * sink names its current normal or compose state, and a compose state names its running sub state,
 * so a change can act on either level. A change finds the target, tests the lock and the out edges
 * unless forced, then runs exit handlers before enter handlers. Handlers may call back into the
 * machine and destroy states, so shared pointers hold the states during a call and the table is
 * checked again afterwards. DestroyState drops the links kept by sink and parent, because a freed
 * id is used again.
 */
#include "foundation/state_machine.h"

#include <algorithm>
#include <utility>

namespace StateMachine {

using namespace GameStatePredependency;

namespace {

// Removes the first match only and does nothing when there is none, so an out edge added twice
// stays in force until it is removed twice.
template <class T>
void EraseFirst(std::vector<T>& list, const T& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
}

template <class T>
bool Holds(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StateMachineState

StateMachineState::StateMachineState(uint16_t sink_id, uint16_t state_id, std::string state_name,
                                     GameStateMachine* parent_machine, StateComposeType compose_type)
    : m_sink_id(sink_id),
      m_state_id(state_id),
      m_state_name(std::move(state_name)),
      m_parent_machine(parent_machine),
      m_compose_type(compose_type) {}

void StateMachineState::SetCallbackAsMultiFuctions(StateFunction enter_func,
                                                   StateUpdateFunction excute_func,
                                                   StateFunction exit_func) {
    // Clearing comes first because it also resets the type to CALLT_NONE; done later it would wipe
    // the functions just stored.
    ClearCallbackInfo();
    // An empty function leaves the pointer null, and the matching Run method then skips that step.
    if (enter_func) m_enter_func = std::make_shared<const StateFunction>(std::move(enter_func));
    if (excute_func) m_excute_func = std::make_shared<const StateUpdateFunction>(std::move(excute_func));
    if (exit_func) m_exit_func = std::make_shared<const StateFunction>(std::move(exit_func));
    m_callback_type = StateCallbackType::CALLT_MULIT_FUNC_OBJ;
}

void StateMachineState::SetCallbackAsTable(std::shared_ptr<IStateFunctionTable> table) {
    ClearCallbackInfo();
    m_callback_table = std::move(table);
    m_callback_type = StateCallbackType::CALLT_FUNC_IN_TABLE;
}

void StateMachineState::SetCallbackAsCListner(std::shared_ptr<IGameStateListner> listner) {
    ClearCallbackInfo();
    m_listner = std::move(listner);
    m_callback_type = StateCallbackType::CALLT_C_LISTNER;
}

// Returns the state to having no handlers. Each SetCallback method calls it first, so only one
// kind of callback is installed at a time. Only a listener gets an explicit Free(); functions and
// tables are just released.
void StateMachineState::ClearCallbackInfo() {
    // Fields first, so that a Free() reaching back into this state finds it consistent.
    std::shared_ptr<IGameStateListner> listner = std::move(m_listner);
    m_enter_func.reset();
    m_excute_func.reset();
    m_exit_func.reset();
    m_callback_table.reset();
    // The type is saved before it is reset, since it decides below whether Free() is due.
    const StateCallbackType old_type = m_callback_type;
    m_callback_type = StateCallbackType::CALLT_NONE;
    if (old_type == StateCallbackType::CALLT_C_LISTNER && listner) listner->Free();
}

void StateMachineState::AddOutStateId(uint16_t state_id) { m_out_state_id_list.push_back(state_id); }

void StateMachineState::RemoveOutStateId(uint16_t state_id) { EraseFirst(m_out_state_id_list, state_id); }

void StateMachineState::AddOutStateName(const std::string& state_name) {
    m_out_state_name_list.push_back(state_name);
}

void StateMachineState::RemoveOutStateName(const std::string& state_name) {
    EraseFirst(m_out_state_name_list, state_name);
}

void StateMachineState::SetStateCanReEnter(bool can_re_enter) { m_can_re_enter = can_re_enter; }

// Sets or clears every bit present in aFlag and leaves the others alone: with flags 5, clearing 4
// leaves 1, and setting 2 then gives 3.
void StateMachineState::SetSingleActionFlag(uint32_t aFlag, bool bSet) {
    if (bSet)
        m_action_flag |= aFlag;
    else
        m_action_flag &= ~aFlag;
}

// Resolves the stored sub id afresh on each call and returns null unless it names a live sub state
// that belongs to this one. The result is itself a sub state, never a compose state, so nesting
// ends after one level. It does not tell whether this state is current: the id is kept after Exit.
std::shared_ptr<StateMachineState> StateMachineState::RunningSub() const {
    if (m_compose_type != StateComposeType::SCT_COMPOSE || m_parent_machine == nullptr) return nullptr;
    std::shared_ptr<StateMachineState> sub = m_parent_machine->FindState(m_cur_run_sub);
    if (!sub || sub->m_compose_type != StateComposeType::SCT_SUB || sub->m_parent_state_id != m_state_id)
        return nullptr;
    return sub;
}

// Gives the running sub of a compose state, or the state itself. The raw pointer stays valid after
// the local shared pointer is gone because the machine's table still owns the sub; do not keep it
// across a call that can destroy states.
const StateMachineState* StateMachineState::Innermost() const {
    const StateMachineState* state = this;
    while (std::shared_ptr<StateMachineState> sub = state->RunningSub()) state = sub.get();
    return state;
}

// Only the innermost state's flags count; those of the compose state around it are not merged in.
uint32_t StateMachineState::GetActionFlag() const { return Innermost()->m_action_flag; }

bool StateMachineState::IsStateReEnter() const {
    const StateMachineState* state = Innermost();
    // A compose state is innermost only while no sub runs. Then its own re-enter setting is
    // ignored and it may be entered again; IsStateLock likewise treats it as unlocked.
    if (state->m_compose_type == StateComposeType::SCT_COMPOSE) return true;
    return state->m_can_re_enter;
}

bool StateMachineState::IsStateLock() const {
    const StateMachineState* state = Innermost();
    if (state->m_compose_type == StateComposeType::SCT_COMPOSE) return false;
    return state->m_is_state_lock;
}

void StateMachineState::RunEnterFunction() {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            // The local copy of the pointer keeps the function object alive if the handler
            // replaces or clears this state's callbacks while it runs. The table and listener
            // cases, and the other two Run methods, do the same.
            if (auto f = m_enter_func) (*f)(m_state_name);
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            if (auto t = m_callback_table) t->CallFunction("StateEnter", m_state_name);
            break;
        case StateCallbackType::CALLT_C_LISTNER:
            if (auto l = m_listner) l->OnStateEnter(*this);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

void StateMachineState::RunExcuteFunction(float elapsedTime) {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            if (auto f = m_excute_func) (*f)(m_state_name, elapsedTime);
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            if (auto t = m_callback_table) t->CallFunction("StateUpdate", m_state_name, elapsedTime);
            break;
        case StateCallbackType::CALLT_C_LISTNER:
            if (auto l = m_listner) l->OnStateUpdate(*this, elapsedTime);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

void StateMachineState::RunExitFunction() {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            if (auto f = m_exit_func) (*f)(m_state_name);
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            if (auto t = m_callback_table) t->CallFunction("StateQuit", m_state_name);
            break;
        case StateCallbackType::CALLT_C_LISTNER:
            if (auto l = m_listner) l->OnStateQuit(*this);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

// Runs outer before inner: the compose state's enter handler, then that of its sub. The sub is
// looked up after the outer handler returns, so a sub chosen or destroyed in that handler is taken
// into account. A compose state entered again starts with the sub it last ran, as Exit leaves that
// id in place.
void StateMachineState::Enter() {
    std::shared_ptr<StateMachineState> state = shared_from_this();
    state->RunEnterFunction();
    while ((state = state->RunningSub())) state->RunEnterFunction();
}

void StateMachineState::Excute(float elapsedTime) {
    // Holds the state for the whole call, as its handler may destroy it. Destruction clears the
    // machine pointer, RunningSub then gives null and the loop ends. This needs the state to be
    // owned by a shared pointer, as CreateStateImpl arranges.
    std::shared_ptr<StateMachineState> state = shared_from_this();
    state->RunExcuteFunction(elapsedTime);
    while ((state = state->RunningSub())) state->RunExcuteFunction(elapsedTime);
}

// Runs inner before outer, the reverse of Enter, so the sub's exit handler runs while its compose
// state has not yet been exited.
void StateMachineState::Exit() {
    std::shared_ptr<StateMachineState> self = shared_from_this();
    if (std::shared_ptr<StateMachineState> sub = RunningSub()) sub->Exit();
    RunExitFunction();
}

// Edges are stored on the state being left, so the test reads the old state's lists, not this
// one's. If state 3 lists 5, then 3 to 5 is allowed, while 5 to 3 needs an edge of its own on 5.
bool StateMachineState::CanChangeFromState(uint16_t old_state_id) const {
    if (m_parent_machine == nullptr) return false;
    std::shared_ptr<StateMachineState> old_state = m_parent_machine->FindState(old_state_id);
    // With nothing to leave, as in a sink that has no current state, no edge is needed.
    if (!old_state) return true;
    // Edges hold only within one sink; a matching id or name in another sink's state does not
    // count.
    if (old_state->m_sink_id != m_sink_id) return false;
    // Either list is enough. A name edge may be added before its target exists, and still matches
    // if that target is created again under another id.
    return Holds(old_state->m_out_state_id_list, m_state_id) ||
           Holds(old_state->m_out_state_name_list, m_state_name);
}

void StateMachineState::DestroyAllSubStates() {
    // DestroyState edits the list, so walk a copy.
    const std::vector<uint16_t> subs = m_sub_state_id_list;
    if (m_parent_machine != nullptr) {
        for (uint16_t id : subs) {
            std::shared_ptr<StateMachineState> sub = m_parent_machine->FindState(id);
            // The parent is checked again because handlers run during this loop could have freed
            // an id and given it to a state elsewhere.
            if (sub && sub->m_parent_state_id == m_state_id) m_parent_machine->DestroyState(id);
        }
    }
    m_sub_state_id_list.clear();
}

// ---------------------------------------------------------------------------------------------
// GameStateMachine

GameStateMachine::GameStateMachine() {
    // Both free lists start in ascending order, so creation by name hands out 0, 1, 2 and so on,
    // passing over ids already taken by number.
    for (int i = 0; i < MAX_STATE_NUM; ++i) m_free_state_id_list.push_back(static_cast<uint16_t>(i));
    for (int i = 0; i < MAX_STATE_SINK_NUM; ++i) m_free_sink_id_list.push_back(static_cast<uint16_t>(i));
}

// Only cuts the back pointers; no exit handler is run. A state that outlives the machine then
// reports no running sub and refuses every change.
GameStateMachine::~GameStateMachine() {
    // States handed out may outlive the machine; they must not reach back into it.
    for (auto& state : m_state_array) {
        if (state) state->m_parent_machine = nullptr;
    }
}

std::string GameStateMachine::GetDefaultStateNameFromId(uint16_t state_id) {
    return "_def_state_" + std::to_string(state_id);
}

std::string GameStateMachine::GetDefaultSinkNameFromId(uint16_t sink_id) {
    return "_def_sink_" + std::to_string(sink_id);
}

// Null means either an id out of range or a sink not yet created, so callers need only this one
// test.
GameStateMachine::GameStateSink* GameStateMachine::Sink(uint16_t sink_id) const {
    if (sink_id >= MAX_STATE_SINK_NUM) return nullptr;
    return m_state_sink_array[sink_id].get();
}

bool GameStateMachine::CreateSink(uint16_t sink_id) {
    if (sink_id >= MAX_STATE_SINK_NUM) return false;
    if (m_state_sink_array[sink_id]) return false;
    auto sink = std::make_unique<GameStateSink>();
    sink->id = sink_id;
    sink->sink_name = GetDefaultSinkNameFromId(sink_id);
    m_sink_name_to_id[sink->sink_name] = sink_id;
    m_state_sink_array[sink_id] = std::move(sink);
    // Takes the id out of the free list, or a later creation by name would pick it and replace
    // this sink.
    EraseFirst(m_free_sink_id_list, sink_id);
    return true;
}

bool GameStateMachine::CreateSink(const std::string& sink_name) {
    if (m_free_sink_id_list.empty()) return false;
    // No check for an occupied slot is needed, because ids leave the free list as soon as their
    // sink is made.
    const uint16_t sink_id = m_free_sink_id_list.front();
    m_free_sink_id_list.erase(m_free_sink_id_list.begin());
    auto sink = std::make_unique<GameStateSink>();
    sink->id = sink_id;
    sink->sink_name = sink_name;
    m_sink_name_to_id[sink_name] = sink_id;
    m_state_sink_array[sink_id] = std::move(sink);
    return true;
}

// The single path by which states are made. All checks come before the first change, so a null
// result leaves the table, the lists and the names as they were. It fails for an id out of range
// or in use, an unknown sink, or an unsuitable parent.
std::shared_ptr<StateMachineState> GameStateMachine::CreateStateImpl(uint16_t state_id, std::string state_name,
                                                                     uint16_t sink_id, StateComposeType type,
                                                                     uint16_t parent_id) {
    if (state_id >= MAX_STATE_NUM) return nullptr;
    GameStateSink* sink = Sink(sink_id);
    if (sink == nullptr || m_state_array[state_id]) return nullptr;

    std::shared_ptr<StateMachineState> parent;
    if (type == StateComposeType::SCT_SUB) {
        parent = FindState(parent_id);
        // A sub must share its parent's sink: changes to it are made through the sink its own id
        // names, and that sink must hold the parent as current.
        if (!parent || parent->m_compose_type != StateComposeType::SCT_COMPOSE || parent->m_sink_id != sink_id)
            return nullptr;
    }

    std::shared_ptr<StateMachineState> state(
        new StateMachineState(sink_id, state_id, std::move(state_name), this, type));
    if (parent) {
        state->m_parent_state_id = parent_id;
        parent->m_sub_state_id_list.push_back(state_id);
    } else {
        // Only normal and compose states are listed by the sink. A sub is reached through its
        // parent's list, which is also how it is destroyed along with the parent.
        sink->contain_state_id_list.push_back(state_id);
    }
    m_state_array[state_id] = state;
    // The name is read from the state because the parameter has been moved from. A repeated name
    // now leads to this newer state, and the older one can still be found by id.
    m_name_2_id[state->m_state_name] = state_id;
    EraseFirst(m_free_state_id_list, state_id);
    return state;
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateNormalState(uint16_t state_id, uint16_t sink_id) {
    return CreateStateImpl(state_id, GetDefaultStateNameFromId(state_id), sink_id, StateComposeType::SCT_NORMAL,
                           NULL_STATE_ID);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateComposeState(uint16_t state_id, uint16_t sink_id) {
    return CreateStateImpl(state_id, GetDefaultStateNameFromId(state_id), sink_id, StateComposeType::SCT_COMPOSE,
                           NULL_STATE_ID);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateSubState(uint16_t state_id, uint16_t sink_id,
                                                                    uint16_t parent_id) {
    return CreateStateImpl(state_id, GetDefaultStateNameFromId(state_id), sink_id, StateComposeType::SCT_SUB,
                           parent_id);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateByName(const std::string& state_name,
                                                                  const std::string& sink_name,
                                                                  StateComposeType type) {
    const uint16_t sink_id = GetSinkIdFromName(sink_name);
    if (Sink(sink_id) == nullptr || m_free_state_id_list.empty()) return nullptr;
    // The front id is only read here. CreateStateImpl removes it once creation succeeds, so a
    // failed attempt does not use up an id.
    return CreateStateImpl(m_free_state_id_list.front(), state_name, sink_id, type, NULL_STATE_ID);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateNormalState(const std::string& state_name,
                                                                       const std::string& sink_name) {
    return CreateByName(state_name, sink_name, StateComposeType::SCT_NORMAL);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateComposeState(const std::string& state_name,
                                                                        const std::string& sink_name) {
    return CreateByName(state_name, sink_name, StateComposeType::SCT_COMPOSE);
}

std::shared_ptr<StateMachineState> GameStateMachine::CreateSubState(const std::string& state_name,
                                                                    const std::string& sink_name,
                                                                    const std::string& parent_name) {
    const uint16_t sink_id = GetSinkIdFromName(sink_name);
    const uint16_t parent_id = GetStateIdFromName(parent_name);
    if (Sink(sink_id) == nullptr || !FindState(parent_id) || m_free_state_id_list.empty()) return nullptr;
    return CreateStateImpl(m_free_state_id_list.front(), state_name, sink_id, StateComposeType::SCT_SUB,
                           parent_id);
}

// Exits the state if it is current, unlinks it from its parent or sink, destroys its subs, then
// frees its id and name. An unknown id does nothing.
void GameStateMachine::DestroyState(uint16_t state_id) {
    std::shared_ptr<StateMachineState> state = FindState(state_id);
    if (!state || state->m_destroying) return;
    // Set before any handler runs, so a quit handler that asks to destroy the same state returns
    // at once instead of recursing.
    state->m_destroying = true;
    GameStateSink* sink = Sink(state->m_sink_id);
    if (sink != nullptr) EraseFirst(sink->contain_state_id_list, state_id);

    // Must be read before the links are cleared, as IsInState works from those same links.
    const bool was_current = IsInState(state_id);
    if (was_current) state->Exit();
    // A quit handler may have destroyed it already.
    if (m_state_array[state_id] != state) return;

    if (state->m_compose_type == StateComposeType::SCT_SUB) {
        if (std::shared_ptr<StateMachineState> parent = FindState(state->m_parent_state_id)) {
            // Also when not current: a stale running-sub id would later enter whichever state
            // reuses it.
            if (was_current || parent->m_cur_run_sub == state_id) parent->m_cur_run_sub = NULL_STATE_ID;
            if (was_current || parent->m_previous_sub == state_id) parent->m_previous_sub = NULL_STATE_ID;
            EraseFirst(parent->m_sub_state_id_list, state_id);
        }
    } else {
        if (sink != nullptr) {
            if (was_current) {
                // Cleared before the subs are destroyed. Each sub then reads as not current, so
                // its exit handler, already run by the compose state's Exit, is not run a second
                // time.
                sink->cur_state_id = NULL_STATE_ID;
                sink->previous_state_id = NULL_STATE_ID;
            } else if (sink->previous_state_id == state_id) {
                sink->previous_state_id = NULL_STATE_ID;
            }
        }
        if (state->m_compose_type == StateComposeType::SCT_COMPOSE) state->DestroyAllSubStates();
    }

    // Tested again after the subs are gone, so that the id is not put in the free list twice and a
    // newer state in this slot is not removed.
    if (m_state_array[state_id] != state) return;
    m_state_array[state_id].reset();
    // Goes to the back of the list, so creation by name uses up the other free ids before this one
    // returns.
    m_free_state_id_list.push_back(state_id);
    auto name = m_name_2_id.find(state->m_state_name);
    // The name may by now belong to a newer state. With two states named "walk" at ids 3 and 8 the
    // entry holds 8, and destroying 3 must leave it.
    if (name != m_name_2_id.end() && name->second == state_id) m_name_2_id.erase(name);
    // A caller may still hold the state; without a machine it can no longer look up others.
    state->m_parent_machine = nullptr;
}

void GameStateMachine::DestroyState(const std::string& state_name) { DestroyState(GetStateIdFromName(state_name)); }

bool GameStateMachine::Alive(const std::shared_ptr<StateMachineState>& state) const {
    // Compares the object and not just whether the slot is filled, since a handler may destroy the
    // state and create another under the same id. The pointer passed must not be null.
    return m_state_array[state->m_state_id] == state;
}

// Exits and enters the same state without touching the sink or the previous ids. For a compose
// state the running sub decides whether this is allowed, and both levels are run again.
bool GameStateMachine::ReEnter(const std::shared_ptr<StateMachineState>& state) {
    if (!state->IsStateReEnter()) return false;
    state->Exit();
    state->Enter();
    return true;
}

// Makes a sub current in one of two ways, depending on whether its compose state is running. With
// test false the out edges are not consulted.
bool GameStateMachine::ChangeSubState(const std::shared_ptr<StateMachineState>& state, bool test) {
    std::shared_ptr<StateMachineState> parent = FindState(state->m_parent_state_id);
    GameStateSink* sink = Sink(state->m_sink_id);
    if (!parent || sink == nullptr) return false;
    const uint16_t state_id = state->m_state_id;

    // The parent is already current, so only the subs are swapped: its own handlers do not run,
    // and the edge is tested between the two subs.
    if (IsInState(parent->m_state_id)) {
        if (test && !state->CanChangeFromState(parent->m_cur_run_sub)) return false;
        if (std::shared_ptr<StateMachineState> running = parent->RunningSub()) running->Exit();
        parent->m_previous_sub = parent->m_cur_run_sub;
        state->Enter();
        // The enter handler may have destroyed the sub, and its id must not stay behind as the
        // running one.
        parent->m_cur_run_sub = Alive(state) ? state_id : NULL_STATE_ID;
        return true;
    }

    // Here the edge is tested between the sink's current state and the parent, not the sub. With
    // state 1 current and sub 6 inside compose state 4, asking for 6 needs an edge from 1 to 4,
    // then exits 1, enters 4, enters 6 and leaves the sink at 4.
    const uint16_t old_id = sink->cur_state_id;
    if (test && !parent->CanChangeFromState(old_id)) return false;
    parent->m_previous_sub = parent->m_cur_run_sub;
    // Set before the parent is entered, because Enter follows this id to reach the sub.
    parent->m_cur_run_sub = state_id;
    if (std::shared_ptr<StateMachineState> old_state = FindState(old_id)) old_state->Exit();
    parent->Enter();
    sink->previous_state_id = old_id;
    sink->cur_state_id = Alive(parent) ? parent->m_state_id : NULL_STATE_ID;
    return true;
}

bool GameStateMachine::ChangeState(uint16_t state_id, bool ignore_state_lock) {
    std::shared_ptr<StateMachineState> state = FindState(state_id);
    if (!state) return false;
    // Asking for a state that is already current is a re-entry, so neither the lock nor the edges
    // are consulted.
    if (IsInState(state_id)) return ReEnter(state);
    GameStateSink* sink = Sink(state->m_sink_id);
    if (sink == nullptr) return false;

    const uint16_t old_id = sink->cur_state_id;
    std::shared_ptr<StateMachineState> old_state = FindState(old_id);
    // For a compose state this is the lock of its running sub, so a locked sub also blocks a
    // change to a sibling. It comes before any handler, so a refusal has no effect.
    if (old_state && old_state->IsStateLock() && !ignore_state_lock) return false;

    if (state->m_compose_type == StateComposeType::SCT_SUB) return ChangeSubState(state, true);

    if (!state->CanChangeFromState(old_id)) return false;
    if (old_state) old_state->Exit();
    // The sink still names the old state during both handlers; IsInState for the new one turns
    // true only after Enter returns.
    state->Enter();
    sink->previous_state_id = old_id;
    // The sink must not name a state its own enter handler destroyed.
    sink->cur_state_id = Alive(state) ? state_id : NULL_STATE_ID;
    return true;
}

bool GameStateMachine::ChangeState(const std::string& state_name, bool ignore_state_lock) {
    return ChangeState(GetStateIdFromName(state_name), ignore_state_lock);
}

// Skips the lock and the out edges, yet can still return false: for an unknown state, or for a
// current one that does not allow re-entry.
bool GameStateMachine::ChangeStateForce(uint16_t state_id) {
    std::shared_ptr<StateMachineState> state = FindState(state_id);
    if (!state) return false;
    if (IsInState(state_id)) return ReEnter(state);
    if (state->m_compose_type == StateComposeType::SCT_SUB) return ChangeSubState(state, false);
    GameStateSink* sink = Sink(state->m_sink_id);
    if (sink == nullptr) return false;

    const uint16_t old_id = sink->cur_state_id;
    if (std::shared_ptr<StateMachineState> old_state = FindState(old_id)) old_state->Exit();
    sink->previous_state_id = old_id;
    // Stored before Enter, unlike in ChangeState, so the enter handler already sees the new state
    // as current. If it destroys that state, DestroyState clears the sink.
    sink->cur_state_id = state_id;
    state->Enter();
    return true;
}

bool GameStateMachine::ChangeStateForce(const std::string& state_name) {
    return ChangeStateForce(GetStateIdFromName(state_name));
}

bool GameStateMachine::IsInState(uint16_t state_id) const {
    std::shared_ptr<StateMachineState> state = FindState(state_id);
    if (!state) return false;
    if (state->m_compose_type == StateComposeType::SCT_SUB) {
        std::shared_ptr<StateMachineState> parent = FindState(state->m_parent_state_id);
        // Being the parent's running sub is not enough, as that id remains after the parent is
        // left; the parent must be current too.
        return parent && parent->m_cur_run_sub == state_id && IsInState(parent->m_state_id);
    }
    const GameStateSink* sink = Sink(state->m_sink_id);
    return sink != nullptr && sink->cur_state_id == state_id;
}

bool GameStateMachine::IsInState(const std::string& state_name) const {
    return IsInState(GetStateIdFromName(state_name));
}

void GameStateMachine::Update(float elapse_time) {
    for (int i = 0; i < MAX_STATE_SINK_NUM; ++i) {
        const GameStateSink* sink = m_state_sink_array[i].get();
        if (sink == nullptr) continue;
        // The current id is read when the loop reaches the sink, so a change made by a handler in
        // sink 0 already shows when sink 1 is updated.
        if (std::shared_ptr<StateMachineState> state = FindState(sink->cur_state_id)) state->Excute(elapse_time);
    }
}

std::shared_ptr<StateMachineState> GameStateMachine::FindState(uint16_t state_id) const {
    if (state_id >= MAX_STATE_NUM) return nullptr;
    return m_state_array[state_id];
}

std::shared_ptr<StateMachineState> GameStateMachine::FindState(const std::string& state_name) const {
    return FindState(GetStateIdFromName(state_name));
}

const GameStateMachine::GameStateSink* GameStateMachine::FindSink(uint16_t sink_id) const { return Sink(sink_id); }

const GameStateMachine::GameStateSink* GameStateMachine::FindSink(const std::string& sink_name) const {
    return Sink(GetSinkIdFromName(sink_name));
}

// Reports the compose state, not its running sub. An unknown sink and a sink without a state give
// the same result, here and in the overload by name.
uint16_t GameStateMachine::GetSinkRunState(uint16_t sink_id) const {
    const GameStateSink* sink = Sink(sink_id);
    return sink != nullptr ? sink->cur_state_id : NULL_STATE_ID;
}

std::optional<std::string> GameStateMachine::GetSinkRunState(const std::string& sink_name) const {
    const GameStateSink* sink = Sink(GetSinkIdFromName(sink_name));
    if (sink == nullptr) return std::nullopt;
    return GetStateNameFromId(sink->cur_state_id);
}

// Leaves the sink without a current state, with no test of lock or edges. The old id is recorded
// before Exit, so if the exit handler destroys that state, DestroyState can still clear the
// record.
void GameStateMachine::SinkToNullState(uint16_t sink_id) {
    GameStateSink* sink = Sink(sink_id);
    if (sink == nullptr) return;
    const uint16_t old_id = sink->cur_state_id;
    sink->previous_state_id = old_id;
    if (std::shared_ptr<StateMachineState> old_state = FindState(old_id)) old_state->Exit();
    sink->cur_state_id = NULL_STATE_ID;
}

void GameStateMachine::SinkToNullState(const std::string& sink_name) { SinkToNullState(GetSinkIdFromName(sink_name)); }

uint16_t GameStateMachine::GetStateIdFromName(const std::string& state_name) const {
    auto it = m_name_2_id.find(state_name);
    return it != m_name_2_id.end() ? it->second : NULL_STATE_ID;
}

std::optional<std::string> GameStateMachine::GetStateNameFromId(uint16_t state_id) const {
    std::shared_ptr<StateMachineState> state = FindState(state_id);
    if (!state) return std::nullopt;
    return state->m_state_name;
}

uint16_t GameStateMachine::GetSinkIdFromName(const std::string& sink_name) const {
    auto it = m_sink_name_to_id.find(sink_name);
    return it != m_sink_name_to_id.end() ? it->second : NULL_STATE_SINK_ID;
}

std::optional<std::string> GameStateMachine::GetSinkNameFromId(uint16_t sink_id) const {
    const GameStateSink* sink = Sink(sink_id);
    if (sink == nullptr) return std::nullopt;
    return sink->sink_name;
}

}  // namespace StateMachine
