#include "world/aoi.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/lua/stack.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"

namespace {

constexpr std::int64_t kIdStride = 10000000;

}  // namespace

Aoi::Aoi() {
    for (int t = static_cast<int>(AoiType::MainRole); t <= static_cast<int>(AoiType::AoiCount); ++t)
        SetRadis(t, mDefaultEnterRadis, mDefaultLeaveRadis);
    mMoveRadis2 = mDefaultEnterRadis * mDefaultEnterRadis * mMoveFactor;
}

// ---- small utilities ----

std::int64_t Aoi::CreateId(AoiType type, int typeId) {
    return static_cast<std::int64_t>(typeId) % kIdStride + static_cast<std::int64_t>(type) * kIdStride;
}

float Aoi::Dist(float x1, float y1, float x2, float y2) { return Dist2({x1, y1}, {x2, y2}); }

bool Aoi::IsNear(float x1, float y1, float x2, float y2) const { return Dist(x1, y1, x2, y2) <= mMoveRadis2; }

// A position that is not finite is infinitely far from everything: it never enters, never turns
// hot, leaves at the next look and always counts as a step.
float Aoi::Dist2(engine::Vector2 a, engine::Vector2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    const float d = dx * dx + dy * dy;
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

float Aoi::RadiusOf(const float (&list)[kRadiusKinds], AoiType type, float fallback) const {
    const int t = static_cast<int>(type);
    return t >= 0 && t < kRadiusKinds ? list[t] : fallback;
}

float Aoi::GetEnterRadis2(AoiType type) const {
    return RadiusOf(mAoiEnterRadis2List, type, mDefaultEnterRadis * mDefaultEnterRadis);
}

float Aoi::GetLeaveRadis2(AoiType type) const {
    return RadiusOf(mAoiLeaveRadis2List, type, mDefaultLeaveRadis * mDefaultLeaveRadis);
}

float Aoi::GetHotRadis2(AoiType type) const {
    return RadiusOf(mHotRadis2List, type, mDefaultEnterRadis * mDefaultEnterRadis * mHotFactor);
}

void Aoi::SetRadis(int type, float enterRadis, float leaveRadis) {
    if (type < 0 || type >= kRadiusKinds) {
        QLog::LogWarning("Aoi.SetRadis: kind {0} has no radii of its own; ignored", type);
        return;
    }
    if (!(enterRadis >= 0 && leaveRadis >= 0)) return;
    const float enter2 = enterRadis * enterRadis;
    mAoiEnterRadis2List[type] = enter2;
    mAoiLeaveRadis2List[type] = leaveRadis * leaveRadis;
    mHotRadis2List[type] = enter2 * mHotFactor;
    if (enterRadis < mMinEnterRadis) {
        mMinEnterRadis = enterRadis;
        mMoveRadis2 = enter2 * mMoveFactor;
    }
    for (std::uint8_t& f : flags_)
        if ((f & kLive) && (f & kWatcher)) f |= Move;
}

// ---- registration ----

std::int64_t Aoi::AddEntity(bool isWatcher, AoiType type, int typeId, float x, float y) {
    if (!mInPass) return DoAddEntity(isWatcher, type, typeId, x, y);
    pending_.push_back({OpKind::Add, isWatcher, type, typeId, 0, x, y});
    return CreateId(type, typeId);
}

void Aoi::DelEntity(AoiType type, int typeId) {
    if (!mInPass) return DoDelEntity(type, typeId);
    // No later event of this step may name it.
    if (auto it = mEntityMap.find(CreateId(type, typeId)); it != mEntityMap.end()) {
        const Body& b = bodies_[it->second];
        if (b.type == type && b.typeId == typeId) flags_[it->second] |= kDoomed;
    }
    pending_.push_back({OpKind::Del, false, type, typeId, 0, 0, 0});
}

void Aoi::EntityUpdate(std::int64_t id, float x, float y) {
    if (!mInPass) return DoEntityUpdate(id, x, y);
    pending_.push_back({OpKind::Update, false, {}, 0, id, x, y});
}

void Aoi::ChangeType(std::int64_t id, bool isWatcher) {
    if (!mInPass) return DoChangeType(id, isWatcher);
    pending_.push_back({OpKind::ChangeType, isWatcher, {}, 0, id, 0, 0});
}

void Aoi::ClearAll() {
    if (!mInPass) return DoClearAll();
    mClearPending = true;
    pending_.push_back({OpKind::Clear, false, {}, 0, 0, 0, 0});
}

std::int64_t Aoi::DoAddEntity(bool isWatcher, AoiType type, int typeId, float x, float y) {
    const std::int64_t id = CreateId(type, typeId);
    if (auto it = mEntityMap.find(id); it != mEntityMap.end()) {
        const Body& b = bodies_[it->second];
        if (b.type != type || b.typeId != typeId)
            QLog::LogWarning("Aoi.AddEntity: id {0} of kind {1} and id {2} is already taken by kind {3} and id {4}", id,
                             static_cast<int>(type), typeId, static_cast<int>(b.type), b.typeId);
        return id;
    }
    Slot s;
    if (!freeSlots_.empty()) {
        s = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        s = static_cast<Slot>(flags_.size());
        flags_.push_back(0);
        bodies_.emplace_back();
        lists_.emplace_back();
    }
    flags_[s] = static_cast<std::uint8_t>(kLive | Move | (isWatcher ? kWatcher : 0));
    bodies_[s] = Body{id, type, typeId, 0, {x, y}, {x, y}};
    Lists& l = lists_[s];
    l.has = false;
    l.interest.clear();
    l.owner = -1;
    mEntityMap.emplace(id, s);
    return id;
}

void Aoi::DoDelEntity(AoiType type, int typeId) {
    const auto it = mEntityMap.find(CreateId(type, typeId));
    if (it == mEntityMap.end()) return;
    const Slot s = it->second;
    const Body& b = bodies_[s];
    if (b.type != type || b.typeId != typeId) {
        // The id belongs to another thing whose id made the same number: not this caller's to drop.
        QLog::LogWarning("Aoi.DelEntity: id {0} belongs to kind {1} and id {2}, not kind {3} and id {4}; ignored", b.id,
                         static_cast<int>(b.type), b.typeId, static_cast<int>(type), typeId);
        return;
    }
    Lists& l = lists_[s];
    // Its list goes without leave events. The markers in it are free again: another watcher can
    // take them on the next pass.
    if (l.has) {
        for (Slot m : l.interest) {
            SetMode(m, Move, Interest);
            lists_[m].owner = -1;
        }
        l.interest.clear();
        l.has = false;
        std::erase(mWatcherInterestMap, s);
    }
    if (l.owner >= 0) {
        std::erase(lists_[l.owner].interest, s);
        l.owner = -1;
    }
    DropPairsOf(s);
    flags_[s] = 0;
    mEntityMap.erase(it);
    freeSlots_.push_back(s);
}

void Aoi::DropPairsOf(Slot s) {
    std::size_t kept = 0;
    const std::size_t n = mHotEntityPair.size();
    mTmpDelList2.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const EntityPair p = mHotEntityPair[i];
        if (p.watcher == s || p.marker == s) {
            if (p.marker != s) mTmpDelList2.push_back(p.marker);
            continue;
        }
        mHotEntityPair[kept++] = p;
    }
    mHotEntityPair.resize(kept);
    // A marker whose only ring was the deleted watcher's would keep Hot for ever and so never be
    // examined again.
    for (Slot m : mTmpDelList2) {
        bool stillHot = false;
        for (const EntityPair& p : mHotEntityPair) stillHot = stillHot || p.marker == m;
        if (!stillHot) SetMode(m, Move, Hot);
    }
    mTmpDelList2.clear();
}

void Aoi::DoEntityUpdate(std::int64_t id, float x, float y) {
    const auto it = mEntityMap.find(id);
    if (it == mEntityMap.end()) return;
    Body& b = bodies_[it->second];
    b.curPos = {x, y};
    if (Dist2(b.lastPos, b.curPos) > mMoveRadis2) {
        b.lastPos = b.curPos;
        flags_[it->second] |= Move;
    }
}

void Aoi::DoChangeType(std::int64_t id, bool isWatcher) {
    const auto it = mEntityMap.find(id);
    if (it == mEntityMap.end()) return;
    const Slot s = it->second;
    if (((flags_[s] & kWatcher) != 0) == isWatcher) return;
    flags_[s] ^= kWatcher;
    ++bodies_[s].version;
}

void Aoi::DoClearAll() {
    mEntityMap.clear();
    flags_.clear();
    bodies_.clear();
    lists_.clear();
    freeSlots_.clear();
    mWatcherInterestMap.clear();
    mHotEntityPair.clear();
    mStaticWatcher.clear();
    mMoveWatcher.clear();
    mStaticMarker.clear();
    mMoveMarker.clear();
    mTmpDelList2.clear();
}

void Aoi::ApplyPending() {
    const bool inPass = mInPass;
    mInPass = false;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const PendingOp op = pending_[i];
        switch (op.kind) {
            case OpKind::Add: DoAddEntity(op.flag, op.type, op.typeId, op.x, op.y); break;
            case OpKind::Del: DoDelEntity(op.type, op.typeId); break;
            case OpKind::Update: DoEntityUpdate(op.id, op.x, op.y); break;
            case OpKind::ChangeType: DoChangeType(op.id, op.flag); break;
            case OpKind::Clear: DoClearAll(); break;
        }
    }
    pending_.clear();
    mClearPending = false;
    mInPass = inPass;
}

// ---- callbacks ----

void Aoi::RegisterEnterCallBack(AoiType type, engine::lua::LuaFunction fn) {
    mEnterCallBackMap[static_cast<int>(type)] = std::move(fn);
}

void Aoi::RegisterLeaveCallBack(AoiType type, engine::lua::LuaFunction fn) {
    mLeaveCallBackMap[static_cast<int>(type)] = std::move(fn);
}

void Aoi::RegisterEnterCallBackDelegate(AoiType type, aoiDelegate dg) {
    mEnterCallBackDelegateMap[static_cast<int>(type)] = dg ? std::make_shared<aoiDelegate>(std::move(dg)) : nullptr;
}

void Aoi::RegisterLeaveCallBackDelegate(AoiType type, aoiDelegate dg) {
    mLeaveCallBackDelegateMap[static_cast<int>(type)] = dg ? std::make_shared<aoiDelegate>(std::move(dg)) : nullptr;
}

void Aoi::RaiseEvent(bool enter, Slot marker) {
    // Copies: a callback may register another function for this kind, which would destroy the
    // one running.
    const AoiType type = bodies_[marker].type;
    const int typeId = bodies_[marker].typeId;
    const char* what = enter ? "enter" : "leave";
    auto& luaMap = enter ? mEnterCallBackMap : mLeaveCallBackMap;
    if (auto it = luaMap.find(static_cast<int>(type)); it != luaMap.end() && it->second.IsAlive()) {
        const engine::lua::LuaFunction fn = it->second;
        GuardCall([&] { fn(static_cast<int>(type), typeId); }, "Aoi {0} callback of kind {1} failed: {2}", what,
                  static_cast<int>(type));
    }
    auto& dgMap = enter ? mEnterCallBackDelegateMap : mLeaveCallBackDelegateMap;
    if (auto it = dgMap.find(static_cast<int>(type)); it != dgMap.end() && it->second) {
        const std::shared_ptr<aoiDelegate> dg = it->second;
        GuardCall([&] { (*dg)(type, typeId); }, "Aoi {0} delegate of kind {1} failed: {2}", what,
                  static_cast<int>(type));
    }
}

// ---- the pass ----

void Aoi::OnUpdate() {
    if (!mEnabled) return;
    mInPass = true;
    FlushPair();
    ApplyPending();
    FlushInterestEntity();
    ApplyPending();
    DistributeEntity();
    GenPairList(mStaticWatcher, mMoveMarker);
    GenPairList(mMoveWatcher, mStaticMarker);
    GenPairList(mMoveWatcher, mMoveMarker);
    mInPass = false;
    ApplyPending();
}

void Aoi::FlushPair() {
    const std::size_t n = mHotEntityPair.size();
    keepPair_.assign(n, 1);
    for (std::size_t i = n; i-- > 0;) {
        if (mClearPending) break;
        const EntityPair p = mHotEntityPair[i];
        if (!Eligible(p.watcher) || !Eligible(p.marker)) continue;  // its deletion drops it
        const Body& w = bodies_[p.watcher];
        const Body& m = bodies_[p.marker];
        bool drop = true;
        if (p.watcherVersion != w.version || p.markerVersion != m.version || (flags_[p.marker] & Interest)) {
            SetMode(p.marker, 0, Hot);
        } else {
            const float d = Dist2(w.curPos, m.curPos);
            if (d > GetHotRadis2(m.type)) {
                SetMode(p.marker, 0, Hot);
            } else if (d < GetEnterRadis2(m.type)) {
                SetMode(p.marker, 0, Hot);
                AddToInterestList(p.watcher, p.marker);
            } else {
                drop = false;
            }
        }
        if (drop) keepPair_[i] = 0;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (keepPair_[i]) mHotEntityPair[kept++] = mHotEntityPair[i];
    mHotEntityPair.resize(kept);
}

void Aoi::FlushInterestEntity() {
    for (std::size_t k = 0; k < mWatcherInterestMap.size() && !mClearPending; ++k) {
        const Slot w = mWatcherInterestMap[k];
        if (!(flags_[w] & Move) || !Eligible(w)) continue;
        std::vector<Slot>& list = lists_[w].interest;
        const engine::Vector2 at = bodies_[w].curPos;
        mTmpDelList2.clear();
        for (Slot m : list)
            if (Dist2(at, bodies_[m].curPos) > GetLeaveRadis2(bodies_[m].type)) mTmpDelList2.push_back(m);
        if (mTmpDelList2.empty()) continue;
        // The leavers come in the list's order, so one merge walk takes them out.
        std::size_t next = 0, kept = 0;
        for (Slot m : list) {
            if (next < mTmpDelList2.size() && mTmpDelList2[next] == m) {
                ++next;
                continue;
            }
            list[kept++] = m;
        }
        list.resize(kept);
        for (Slot m : mTmpDelList2) {
            lists_[m].owner = -1;
            if (mClearPending) break;
            // A marker a callback of this step deleted goes without its event.
            if (flags_[m] & kDoomed) {
                SetMode(m, 0, Interest);
                continue;
            }
            DelFromInterestList(w, m);
        }
    }
    mTmpDelList2.clear();
}

void Aoi::DistributeEntity() {
    mStaticWatcher.clear();
    mMoveWatcher.clear();
    mStaticMarker.clear();
    mMoveMarker.clear();
    const Slot n = static_cast<Slot>(flags_.size());
    std::uint8_t* flags = flags_.data();
    for (Slot s = 0; s < n; ++s) {
        const std::uint8_t f = flags[s];
        if (!(f & kLive)) continue;
        if (f & kWatcher) {
            if (f & Move) {
                mMoveWatcher.push_back(s);
                flags[s] = static_cast<std::uint8_t>(f & ~Move);
            } else {
                mStaticWatcher.push_back(s);
            }
        } else if (!(f & (Hot | Interest))) {
            if (f & Move) {
                mMoveMarker.push_back(s);
                flags[s] = static_cast<std::uint8_t>(f & ~Move);
            } else {
                mStaticMarker.push_back(s);
            }
        }
    }
}

void Aoi::GenPairList(const std::vector<Slot>& watchers, const std::vector<Slot>& markers) {
    for (Slot w : watchers) {
        if (mClearPending) return;
        for (Slot m : markers) GenPair(w, m);
    }
}

void Aoi::GenPair(Slot watcher, Slot marker) {
    if (!Eligible(watcher) || !Eligible(marker)) return;
    const Body& m = bodies_[marker];
    const float d = Dist2(bodies_[watcher].curPos, m.curPos);
    if (d < GetEnterRadis2(m.type))
        AddToInterestList(watcher, marker);
    else if (d < GetHotRadis2(m.type))
        AddToHotList(watcher, marker);
}

void Aoi::AddToHotList(Slot watcher, Slot marker) {
    SetMode(marker, Hot, 0);
    mHotEntityPair.push_back({watcher, marker, bodies_[watcher].version, bodies_[marker].version});
}

void Aoi::AddToInterestList(Slot watcher, Slot marker) {
    if (flags_[marker] & Interest) return;
    SetMode(marker, Interest, 0);
    lists_[marker].owner = watcher;
    Lists& wl = lists_[watcher];
    if (!wl.has) {
        wl.has = true;
        mWatcherInterestMap.push_back(watcher);
    }
    wl.interest.push_back(marker);
    RaiseEvent(true, marker);
}

void Aoi::DelFromInterestList(Slot /*watcher*/, Slot marker) {
    SetMode(marker, 0, Interest);
    RaiseEvent(false, marker);
}

// ---- reads ----

std::optional<Aoi::Entity> Aoi::Find(std::int64_t id) const {
    const auto it = mEntityMap.find(id);
    if (it == mEntityMap.end()) return std::nullopt;
    const Body& b = bodies_[it->second];
    const std::uint8_t f = flags_[it->second];
    return Entity{b.id, b.type, b.typeId, b.version, f & kModeBits, (f & kWatcher) != 0, b.curPos, b.lastPos};
}

std::vector<std::int64_t> Aoi::InterestOf(std::int64_t watcherId) const {
    std::vector<std::int64_t> out;
    const auto it = mEntityMap.find(watcherId);
    if (it == mEntityMap.end()) return out;
    for (Slot m : lists_[it->second].interest) out.push_back(bodies_[m].id);
    return out;
}
