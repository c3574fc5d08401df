#pragma once
// The object translator of one Lua state: every client object handed to Lua has a slot here, and
// the same object always reaches Lua as the same userdata while Lua holds it. Slots of userdata
// that Lua collected are released by the collect step, not by the collector itself.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/class_info.h"

namespace engine::lua {

class ObjectTranslator {
public:
    struct Slot {
        const ClassInfo* cls = nullptr;
        std::unique_ptr<HolderBase> handle;  // a copy of the userdata's handle
        ObjectKey key;
        bool used = false;
        bool collected = false;  // Lua collected the userdata; released at the next collect step
    };

    explicit ObjectTranslator(lua_State* L);
    ~ObjectTranslator();
    ObjectTranslator(const ObjectTranslator&) = delete;
    ObjectTranslator& operator=(const ObjectTranslator&) = delete;

    // Pushes the userdata of an object; make(storage) placement-constructs its handle. Throws
    // LuaException when cls is not registered in this state.
    template <class Make>
    void PushObject(lua_State* L, ObjectKey key, const ClassInfo* cls, Make&& make) {
        if (PushCached(L, key)) return;
        Box* box = NewBox(L, cls);
        box->holder = make(static_cast<void*>(box->storage));
        Adopt(L, box, key);
    }

    // Called by the userdata's __gc.
    void OnCollected(Box* box);
    // Releases the slots of userdata collected since the last step.
    void Collect();

    // Slots in use (the pool's slot count less its idle slots).
    int GetObjCnt() const;
    // Of those, the slots whose object is gone.
    int GetNullObjCnt() const;

    std::size_t SlotCount() const { return slots_.size(); }
    const Slot& GetSlot(std::size_t i) const { return slots_[i]; }
    const std::vector<int>& IdleSlots() const { return idle_; }
    std::size_t BackMapCount() const { return back_.size(); }
    // The object of a used slot is still there.
    bool SlotAlive(std::size_t i) const;
    // Text form of the object of a slot ("null" once it is gone).
    std::string SlotText(std::size_t i) const;

    // Called with the new slot's index and the object's text form each time an object gets a slot.
    std::function<void(int slot, const std::string& name)> on_handover;
    // Sequence number of the statistics dump files.
    int counter = 0;

    std::size_t LiveUserdata() const { return live_; }

    // The translator of the state L belongs to (coroutines included), or null.
    static ObjectTranslator* From(lua_State* L);
    // The class has its tables in the state of L.
    static bool HasClass(lua_State* L, const ClassInfo* cls);

private:
    bool PushCached(lua_State* L, ObjectKey key);
    Box* NewBox(lua_State* L, const ClassInfo* cls);
    void Adopt(lua_State* L, Box* box, ObjectKey key);

    std::vector<Slot> slots_;
    std::vector<int> idle_;
    std::vector<int> pending_;
    std::unordered_map<ObjectKey, int, ObjectKeyHash> back_;
    std::size_t live_ = 0;
    char cache_key_ = 0;  // registry key of the weak slot -> userdata table
};

// Userdata made by the binding layer that Lua still holds, over all states of the process.
std::size_t LiveUserdataTotal();
namespace detail {
void CountUserdata(int delta);
extern const char kTranslatorKey;
}  // namespace detail

}  // namespace engine::lua
