#pragma once
// Area of interest: tells the Lua game when a marker (a door, an effect, a drop, a character)
// comes within its kind's enter radius of a watcher (the player's own role) and when it goes past
// its leave radius again. The pass runs once per frame from the main loop and examines only what
// moved more than a step since it was last counted, plus the "hot" pairs of markers just outside
// the enter radius of a moving watcher, which it checks every frame.
//
//   Aoi* aoi = Aoi::GetInstance();
//   aoi->RegisterEnterCallBackDelegate(AoiType::NPC, [](AoiType t, int id) { ... });
//   aoi->SetEnable(true);
//   std::int64_t me = aoi->AddEntity(true, AoiType::MainRole, 1, 0, 0);
//   aoi->AddEntity(false, AoiType::NPC, 7, 30, 0);   // enters in the next pass
//   aoi->EntityUpdate(me, -30, 0);                   // and leaves in the pass after
//
// All distances are squared; a position that is not finite is infinitely far, so it never enters
// and always leaves. Enter and leave callbacks run inside the pass; what they add, delete, move,
// turn or clear is applied after the step that called them, and no event of that step names an
// entity a callback has deleted. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/lua/reference.h"
#include "engine/math.h"
#include "foundation/singleton.h"

// The kind of an entity: the index of the per-kind radius tables. The Lua game gives each its
// meaning; any other integer is a kind too, with the default radii.
enum class AoiType : int {
    MainRole = 1,
    NPC = 2,
    Door = 3,
    SceneEffect = 4,
    SceneTemplate = 5,
    JumpPointEffect = 6,
    JiGuanMen = 7,
    UVScrollGrass = 8,
    MarriageDrop = 9,
    MarriageDropZone = 10,
    SceneJiGuanEffect = 11,
    SupermanStatus = 12,
    HugeSceneEffect = 13,
    EffectAI = 14,
    ArmyWarZoneMonster = 15,
    Reserve3 = 16,
    Reserve4 = 17,
    Reserve5 = 18,
    Reserve6 = 19,
    Reserve7 = 20,
    Reserve8 = 21,
    Reserve9 = 22,
    AoiCount = 23,
};

class Aoi : public Singleton<Aoi> {
public:
    // Mode flags of an entity.
    static constexpr int Move = 1;      // moved more than a step since the last pass
    static constexpr int Hot = 2;       // in the hot ring of a watcher
    static constexpr int Interest = 4;  // inside a watcher's interest list

    // Entities live in slots; lists and pairs name them by slot. A slot is reused only after
    // every list and pair that named its entity has let go of it.
    using Slot = std::int32_t;

    // An entity as Find reports it.
    struct Entity {
        std::int64_t id = 0;
        AoiType type{};
        int typeId = 0;
        // Raised whenever the entity turns between watcher and marker; invalidates its hot pairs.
        int version = 0;
        int mode = 0;
        bool isWatcher = false;
        engine::Vector2 curPos;
        engine::Vector2 lastPos;
    };

    struct EntityPair {
        Slot watcher = -1;
        Slot marker = -1;
        int watcherVersion = 0;
        int markerVersion = 0;
    };

    using aoiDelegate = std::function<void(AoiType, int)>;

    static constexpr int kRadiusKinds = 24;

    Aoi();

    // Switches the per-frame pass on or off.
    void SetEnable(bool flag) { mEnabled = flag; }
    bool IsEnabled() const { return mEnabled; }

    // The radii of one kind, 0 to 23; any other kind, or a negative radius, changes nothing.
    void SetRadis(int type, float enterRadis, float leaveRadis);

    // Registers an entity and answers its id. An id already registered is answered unchanged and
    // nothing else happens (a warning when it was made from another kind and game id).
    std::int64_t AddEntity(bool isWatcher, AoiType type, int typeId, float x, float y);
    // Removes an entity without leave events: a watcher's markers can enter for another watcher
    // on the next pass.
    void DelEntity(AoiType type, int typeId);
    void EntityUpdate(std::int64_t id, float x, float y);
    void ChangeType(std::int64_t id, bool isWatcher);
    // Forgets every entity, interest list and hot pair without events; radii, callbacks and the
    // enable switch stay.
    void ClearAll();

    void RegisterEnterCallBack(AoiType type, engine::lua::LuaFunction fn);
    void RegisterLeaveCallBack(AoiType type, engine::lua::LuaFunction fn);
    void RegisterEnterCallBackDelegate(AoiType type, aoiDelegate dg);
    void RegisterLeaveCallBackDelegate(AoiType type, aoiDelegate dg);

    // The per-frame pass; nothing while disabled.
    void OnUpdate();

    // typeId mod 10,000,000 + type x 10,000,000, in 64 bits.
    static std::int64_t CreateId(AoiType type, int typeId);
    static float Dist(float x1, float y1, float x2, float y2);
    bool IsNear(float x1, float y1, float x2, float y2) const;

    float GetEnterRadis2(AoiType type) const;
    float GetLeaveRadis2(AoiType type) const;
    float GetHotRadis2(AoiType type) const;
    float moveRadis2() const { return mMoveRadis2; }

    // Read access for the client's tests and diagnostics: the entity as it is now.
    std::optional<Entity> Find(std::int64_t id) const;
    // The markers inside a watcher, in order of entry; empty for an unknown id or no list.
    std::vector<std::int64_t> InterestOf(std::int64_t watcherId) const;
    std::size_t entityCount() const { return mEntityMap.size(); }
    std::size_t hotPairCount() const { return mHotEntityPair.size(); }

private:
    // The pass walks every slot each frame, so what it reads of all of them is packed: a byte of
    // flags (the mode bits and the ones below), then a small record; the lists lie apart.
    static constexpr std::uint8_t kModeBits = Move | Hot | Interest;
    static constexpr std::uint8_t kLive = 8;
    static constexpr std::uint8_t kWatcher = 16;
    // Deleted by a callback of the running step: no further event names it.
    static constexpr std::uint8_t kDoomed = 32;
    struct Body {
        std::int64_t id = 0;
        AoiType type{};
        int typeId = 0;
        int version = 0;
        engine::Vector2 curPos;
        engine::Vector2 lastPos;
    };
    struct Lists {
        bool has = false;  // a watcher's interest list exists (its markers, in order of entry)
        std::vector<Slot> interest;
        Slot owner = -1;  // the watcher whose list holds this marker
    };

    enum class OpKind : std::uint8_t { Add, Del, Update, ChangeType, Clear };
    struct PendingOp {
        OpKind kind;
        bool flag = false;
        AoiType type{};
        int typeId = 0;
        std::int64_t id = 0;
        float x = 0, y = 0;
    };

    static float Dist2(engine::Vector2 a, engine::Vector2 b);
    float RadiusOf(const float (&list)[kRadiusKinds], AoiType type, float fallback) const;

    std::int64_t DoAddEntity(bool isWatcher, AoiType type, int typeId, float x, float y);
    void DoDelEntity(AoiType type, int typeId);
    void DoEntityUpdate(std::int64_t id, float x, float y);
    void DoChangeType(std::int64_t id, bool isWatcher);
    void DoClearAll();
    void ApplyPending();
    // True when the entity may take part in events of the running step.
    bool Eligible(Slot s) const { return !mClearPending && !(flags_[s] & kDoomed); }
    void SetMode(Slot s, int set, int clear) {
        flags_[s] = static_cast<std::uint8_t>((flags_[s] & ~clear) | set);
    }

    void FlushPair();
    void FlushInterestEntity();
    void DistributeEntity();
    void GenPairList(const std::vector<Slot>& watchers, const std::vector<Slot>& markers);
    void GenPair(Slot watcher, Slot marker);
    void AddToHotList(Slot watcher, Slot marker);
    void AddToInterestList(Slot watcher, Slot marker);
    void DelFromInterestList(Slot watcher, Slot marker);
    void RaiseEvent(bool enter, Slot marker);
    // Removes the hot pairs that name the slot; markers left without a pair lose Hot and are
    // examined again.
    void DropPairsOf(Slot s);

    bool mEnabled = false;
    float mDefaultEnterRadis = 39.0f;
    float mDefaultLeaveRadis = 45.0f;
    float mMinEnterRadis = 39.0f;
    float mHotFactor = 2.5f;
    float mMoveFactor = 0.25f;
    float mMoveRadis2 = 39.0f * 39.0f * 0.25f;
    float mAoiEnterRadis2List[kRadiusKinds] = {};
    float mAoiLeaveRadis2List[kRadiusKinds] = {};
    float mHotRadis2List[kRadiusKinds] = {};

    // id to slot; the walk order is the slot order.
    std::unordered_map<std::int64_t, Slot> mEntityMap;
    std::vector<std::uint8_t> flags_;
    std::vector<Body> bodies_;
    std::vector<Lists> lists_;
    std::vector<Slot> freeSlots_;
    // Watchers that have an interest list, in the order their lists were made.
    std::vector<Slot> mWatcherInterestMap;
    std::vector<EntityPair> mHotEntityPair;
    std::vector<Slot> mStaticWatcher, mMoveWatcher, mStaticMarker, mMoveMarker;
    std::vector<Slot> mTmpDelList2;
    std::vector<char> keepPair_;

    std::unordered_map<int, engine::lua::LuaFunction> mEnterCallBackMap, mLeaveCallBackMap;
    // Shared so that the pass calls a copy that outlives a re-registration from inside it.
    std::unordered_map<int, std::shared_ptr<aoiDelegate>> mEnterCallBackDelegateMap, mLeaveCallBackDelegateMap;

    // Set while the pass runs: mutations wait in the queue until the step that raised them ends.
    bool mInPass = false;
    bool mClearPending = false;
    std::vector<PendingOp> pending_;
};
