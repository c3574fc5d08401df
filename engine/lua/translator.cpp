/*
 * Maps client objects to Lua userdata and back through a pool of slots. A push first looks for a
 * living userdata in a weak table and otherwise makes a box and gives it a slot with its own copy
 * of the handle. When Lua finalises the userdata, the slot is only marked and queued; a later
 * collect step drops the handle and makes the index reusable. Class descriptions sit apart, in a
 * locked registry for the whole process.
 */
#include "engine/lua/translator.h"

#include <mutex>

#include "engine/lua/exception.h"

namespace engine::lua {

namespace {
std::size_t g_live_userdata = 0;

struct TypeRegistry {
    std::mutex mutex;
    // The pointers are not owned, so a ClassInfo must outlive its entry. Registering a type again
    // replaces the earlier one.
    std::unordered_map<std::type_index, ClassInfo*> by_type;
};
TypeRegistry& Types() {
    // Built on first use, so types can be registered from static initialisers of other sources.
    static TypeRegistry r;
    return r;
}
}  // namespace

namespace detail {
const char kTranslatorKey = 0;
// A delta of -1 becomes the largest size_t, and unsigned addition wraps: 5 plus that value gives
// 4.
void CountUserdata(int delta) { g_live_userdata += static_cast<std::size_t>(static_cast<long>(delta)); }
}  // namespace detail

std::size_t LiveUserdataTotal() { return g_live_userdata; }

void RegisterDynamicType(ClassInfo& info) {
    auto& r = Types();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.by_type[info.type] = &info;
}

const ClassInfo* FindClass(std::type_index t) {
    auto& r = Types();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.by_type.find(t);
    return it == r.by_type.end() ? nullptr : it->second;
}

ObjectTranslator::ObjectTranslator(lua_State* L) {
    lua_pushlightuserdata(L, &cache_key_);
    lua_newtable(L);
    lua_newtable(L);
    // Weak values: this table alone does not keep a userdata alive.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, const_cast<char*>(&detail::kTranslatorKey));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

ObjectTranslator::~ObjectTranslator() = default;

ObjectTranslator* ObjectTranslator::From(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&detail::kTranslatorKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* t = static_cast<ObjectTranslator*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return t;
}

bool ObjectTranslator::HasClass(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<char*>(&cls->key_metatable));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool has = lua_istable(L, -1);
    lua_pop(L, 1);
    return has;
}

bool ObjectTranslator::PushCached(lua_State* L, ObjectKey key) {
    auto it = back_.find(key);
    if (it == back_.end()) return false;
    const Slot& s = slots_[static_cast<std::size_t>(it->second)];
    // Finalised but not yet collected: the object gets a fresh userdata and another slot.
    if (s.collected) return false;
    lua_pushlightuserdata(L, &cache_key_);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_rawgeti(L, -1, it->second);
    Box* box = ToBox(L, -1);
    // Covers a cleared weak entry as well as a client object that is gone. Both values are popped,
    // so the caller starts from an unchanged stack.
    if (box == nullptr || box->holder == nullptr || box->holder->Get() == nullptr) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

Box* ObjectTranslator::NewBox(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<char*>(&cls->key_metatable));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw LuaException("class " + cls->name + " is not registered in this Lua state");
    }
    auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    box->magic = Box::kMagic;
    box->cls = cls;
    // Lua gives raw memory, so the fields are set before the metatable brings in __gc. A box
    // finalised before Adopt then has no holder to destroy and no slot to queue.
    box->holder = nullptr;
    box->slot = -1;
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    return box;
}

// Expects the userdata on top of the stack and its holder already built.
void ObjectTranslator::Adopt(lua_State* L, Box* box, ObjectKey key) {
    int index;
    if (!idle_.empty()) {
        index = idle_.back();
        idle_.pop_back();
    } else {
        index = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[static_cast<std::size_t>(index)];
    s.cls = box->cls;
    // The clone outlives the userdata's own holder, so the slot can still be asked for its object
    // until the collect step.
    s.handle.reset(box->holder->Clone());
    s.key = key;
    s.used = true;
    s.collected = false;
    box->slot = index;
    back_[key] = index;
    ++live_;
    detail::CountUserdata(1);

    lua_pushlightuserdata(L, &cache_key_);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, index);
    lua_pop(L, 1);

    // Comes last, when the slot and the weak table are complete.
    if (on_handover) on_handover(index, SlotText(static_cast<std::size_t>(index)));
}

void ObjectTranslator::OnCollected(Box* box) {
    if (box->holder != nullptr) {
        // The holder was built in place inside the box, so only its destructor runs; Lua frees the
        // memory.
        box->holder->~HolderBase();
        box->holder = nullptr;
    }
    if (box->slot < 0) return;
    Slot& s = slots_[static_cast<std::size_t>(box->slot)];
    s.collected = true;
    pending_.push_back(box->slot);
    box->slot = -1;
    --live_;
    detail::CountUserdata(-1);
}

void ObjectTranslator::Collect() {
    for (int index : pending_) {
        Slot& s = slots_[static_cast<std::size_t>(index)];
        auto it = back_.find(s.key);
        // The key may have moved on: if slot 3 was finalised and the object was pushed again into
        // slot 7, freeing 3 must leave the entry for 7.
        if (it != back_.end() && it->second == index) back_.erase(it);
        s.handle.reset();
        s.cls = nullptr;
        s.used = false;
        s.collected = false;
        idle_.push_back(index);
    }
    pending_.clear();
}

// Queued slots still count. With 10 slots, 2 idle and 3 queued this gives 8, and 5 after Collect.
int ObjectTranslator::GetObjCnt() const { return static_cast<int>(slots_.size() - idle_.size()); }

int ObjectTranslator::GetNullObjCnt() const {
    int alive = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (SlotAlive(i)) ++alive;
    return GetObjCnt() - alive;
}

bool ObjectTranslator::SlotAlive(std::size_t i) const {
    const Slot& s = slots_[i];
    return s.used && s.handle && s.handle->Get() != nullptr;
}

std::string ObjectTranslator::SlotText(std::size_t i) const {
    const Slot& s = slots_[i];
    if (!s.used || !s.handle) return "null";
    void* p = s.handle->Get();
    if (p == nullptr) return "null";
    return s.cls->TextOf(p);
}

}  // namespace engine::lua
