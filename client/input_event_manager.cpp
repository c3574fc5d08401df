/*
 * Passes pointer events from a catcher object to Lua handlers, and answers terrain queries by
 * casting rays from the main camera. GetInstance builds the catcher on demand, keeps it in the
 * static SceneEventDispatcher and lets Init attach the listener callbacks. Each callback looks the
 * manager up again and calls the matching handler if one is set. The terrain queries share
 * RaycastTerrain, which throws without a camera, so its callers either test for one first or
 * catch.
 */
#include "client/input_event_manager.h"

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/common_const.h"
#include "core/lua_object_stats.h"
#include "core/lua_script_mgr.h"
#include "engine/camera.h"
#include "engine/debug.h"
#include "engine/event_system.h"
#include "engine/input.h"
#include "engine/lua/lua.h"
#include "engine/lua/value_types.h"
#include "engine/physics.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "foundation/qlog.h"
#include "platform/host/host_activity.h"
#include "ui/empty_graphic.h"
#include "ui/event_listener.h"
#include "ui/ui_manager.h"
#include "ui/ui_util.h"
#include "world/map_instance.h"


using engine::Vector2;
using engine::Vector3;

// When no player exists yet, BuildCatcher does nothing and the manager is returned without a
// catcher; a later call tries again.
InputEventManager* InputEventManager::GetInstance() {
    if (!SceneEventDispatcher) BuildCatcher();
    return Instance();
}

void InputEventManager::BuildCatcher() {
    if (engine::Player::Current() == nullptr) return;  // no scene to put it in
    engine::SceneObject* go = engine::SceneObject::Create("SceneEventDispatcher");
    // Without layer 0 the object is still finished and stored, just without a parent. The next
    // GetInstance then finds it and neither builds another nor repeats the warning.
    if (engine::SceneObject* lowest = UI::UIManager::Instance()->GetUILayerParentNode(0))
        go->SetParent(lowest);
    else
        engine::Debug::LogWarning("InputEventManager: the UI has no layer 0; scene touches are not caught");
    go->AddComponent<UILib::EmptyGraphic>();
    go->rectTransform()->SetSizeDelta({kCatcherWidth, kCatcherHeight});
    UI::UIUtil::SetUILayer(go, CommonConst::UILowestLayer);
    // Init reaches the object through this reference, so it has to be set first.
    SceneEventDispatcher = go;
    Instance()->Init();
}

namespace {

// The handlers look the manager up at each event: the catcher may outlive an instance.
template <class F>
void WithManager(F&& f) {
    // The overload with an argument comes from Singleton. The one without could build a new
    // catcher in the middle of an event. With no manager the event is dropped.
    if (InputEventManager* m = InputEventManager::GetInstance(0)) f(*m);
}

// Gives the drag handlers a copy of their own, so a script may keep the record after the callback
// has returned.
std::shared_ptr<engine::PointerEventData> Record(const engine::PointerEventData& d) {
    return std::make_shared<engine::PointerEventData>(d);
}

}  // namespace

void InputEventManager::Init() {
    UI::EventListener* listener = UI::EventListener::Get(SceneEventDispatcher.Get());
    if (listener == nullptr) return;
    // Handlers are read at each event, so Lua may set or clear them at any time.
    listener->onClick = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            if (m.onClick) m.onClick(d.position);
        });
    };
    listener->onClickDown = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            if (m.onPress) m.onPress(d.position);
        });
    };
    listener->onClickUp = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            if (m.onRelease) m.onRelease(d.position);
        });
    };
    listener->onBeginDrag = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            if (m.onDragStart) m.onDragStart(d.position, Record(d));
        });
    };
    listener->onEndDrag = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            if (m.onDragEnd) m.onDragEnd(d.position, Record(d));
        });
    };
    listener->onDrag = [](engine::PointerEventData& d) {
        WithManager([&](InputEventManager& m) {
            // The second argument is a constant zero vector, so the record comes third here but
            // second for drag start and drag end.
            if (m.onDrag) m.onDrag(d.position, Vector2{}, Record(d));
        });
    };
}

void InputEventManager::OnUpdate(float /*deltaTime*/) {
    if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) platform::Host()->Call("exitDialog", {});
}

// Writes `hit` only when it returns true. The ray tests the terrain layer alone, so objects on
// other layers do not block it, and it ends after kRayLength units.
bool InputEventManager::RaycastTerrain(Vector3 screenPoint, Vector3& hit) const {
    engine::Camera* cam = engine::Camera::main();
    if (cam == nullptr) throw std::runtime_error("no main camera");
    engine::RaycastHit h;
    if (!engine::Physics::Raycast(cam->ScreenPointToRay(screenPoint), h, kRayLength,
                                  engine::Physics::LayerBit(CommonConst::TerrainLayer)))
        return false;
    hit = h.point;
    return true;
}

Vector3 InputEventManager::GetHitTerrianPos(float x, float y, float z) {
    // Returns before the flag is written, so IsCanReach still reports the query before this one.
    if (engine::Camera::main() == nullptr) return {};
    Vector3 hit;
    // The flag tells a miss from a real hit at the origin, since both answer zero.
    m_isCanReach = RaycastTerrain({x, y, z}, hit);
    return m_isCanReach ? hit : Vector3{};
}

Vector3 InputEventManager::GetNearnestAvailablePos(Vector3 src, Vector3 target) {
    // Callers tell success by a non-zero answer; the flag says nothing here.
    m_isCanReach = false;
    try {
        engine::Camera* cam = engine::Camera::main();
        if (cam == nullptr) throw std::runtime_error("no main camera");
        Vector3 s = cam->WorldToScreenPoint(src);
        // One twentieth of the way on screen. With s.x = 100 and target.x = 500 the step is 20:
        // the first point tried is 480, not the target itself, the 20th is 100, and the remaining
        // 181 lie beyond `src`.
        Vector2 step{(target.x - s.x) * 0.05f, (target.y - s.y) * 0.05f};
        Vector3 p = target;
        MapInstance* map = MapInstance::Instance();
        for (int i = 0; i < kNearestSteps; ++i) {
            p.x -= step.x;
            p.y -= step.y;
            Vector3 hit;
            if (!RaycastTerrain(p, hit)) continue;
            // Cells are whole units with z negated, and the casts drop the fraction: a hit at x
            // 12.7, z -8.3 asks for cell (12, 8).
            if (!map->IsBlock(static_cast<int>(hit.x), -static_cast<int>(hit.z), false)) return hit;
        }
    } catch (const std::exception& e) {
        // A missing camera ends up here too, so the caller gets a logged error and zero rather
        // than an exception.
        QLog::LogError("GetHitTerrianPos outside error : {0}", e.what());
    }
    return {};
}

Vector3 InputEventManager::GetAcceleration() const { return engine::Input::acceleration(); }

void InputEventManager::PrintObjectLog() {
    LuaScriptMgr* mgr = LuaScriptMgr::Current();
    if (mgr != nullptr && mgr->lua && !mgr->lua->disposed()) {
        try {
            // A script error is logged by the call itself; the counts below are still wanted.
            mgr->lua->CallGlobal("PrintLuaGloabTable", std::span<const engine::lua::LuaValue>{});
        } catch (const std::exception&) {
        }
    }
    // May be null, in which case the slot walk is skipped and no class lines are logged.
    const engine::lua::ObjectTranslator* t = LuaScriptMgr::_translator;
    std::vector<std::pair<std::string, int>> counts;  // in order of first appearance
    std::unordered_map<std::string, std::size_t> index;
    if (t != nullptr) {
        for (std::size_t i = 0; i < t->SlotCount(); ++i) {
            const auto& slot = t->GetSlot(i);
            if (!slot.used || slot.cls == nullptr) continue;
            // counts.size() is the position the new entry is about to take, so `index` points into
            // `counts`. Slots of classes A, B, A give A at 0 with 2 and B at 1 with 1.
            auto [it, fresh] = index.try_emplace(slot.cls->name, counts.size());
            if (fresh) counts.emplace_back(slot.cls->name, 0);
            ++counts[it->second].second;
        }
    }
    QLog::Log("Null object cnt  {0}", LuaObjectStats::GetNullObjCnt(t));
    QLog::Log("PrintountObjectsTypeCount_begin");
    QLog::Log("obj count :  {0}", LuaObjectStats::GetObjCnt(t));
    for (const auto& [type, n] : counts) QLog::Log("objectsTypeCount {0} : {1}", type, n);
    QLog::Log("PrintountObjectsTypeCount_end");
}
