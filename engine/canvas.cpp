/*
 * Places canvases on the screen or before a camera, works out which canvas each graphic belongs
 * to, and rebuilds the meshes and materials of graphics marked as changed. One registry, shared by
 * canvases and graphics, holds the lists; GraphicRegistry::Refresh rebuilds them when the
 * hierarchy version has moved, so code that changes what they depend on must bump that version.
 * Setters only mark a graphic and queue it. Graphic::UpdateCanvases, at the end of the frame, then
 * runs placement, layout passes, the refresh, change detection, rebuilds and the remaining passes
 * in that order, since each uses the results of the ones before.
 */
#include "engine/canvas.h"

#include "engine/clone.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/application.h"
#include "engine/cached_cast.h"
#include "engine/camera.h"
#include "engine/canvas_renderer.h"
#include "engine/debug.h"
#include "engine/player.h"
#include "engine/rect_transform.h"
#include "engine/ui_vertex.h"

namespace engine {

namespace {

// ---- sorting layers ----

struct SortingLayers {
    // Names are only ever added, so an id stays the same for the life of the process, even when
    // its layer leaves the order and comes back later.
    std::vector<std::string> names{"Default"};  // by id
    std::vector<int> order{0};                  // ids, lowest first
    std::vector<int> valueOf{0};                // by id; -1 when not in the order
};

// Allocated once and never freed, so the layers can still be read while other statics are being
// destroyed.
SortingLayers& Layers() {
    static SortingLayers* s = new SortingLayers;
    return *s;
}

// ---- registry of canvases and graphics ----

// What one object contributes to its graphics' canvas, sorting canvas and raycast filters,
// worked out once per refresh: graphics share their ancestors, and each look at a component
// is a cast.
struct ObjectFacts {
    const SceneObject* object = nullptr;
    Canvas* usable = nullptr;     // its first enabled canvas
    bool overrides = false;       // a canvas of its own overrides sorting (enabled or not)
    // A half-open range of indices, not pointers, because the shared filter list may reallocate as
    // more objects are added.
    std::uint32_t filtersBegin = 0, filtersEnd = 0;  // its raycast filters, in FactsTable::filters
};

// Kept across refreshes so a refresh allocates nothing once the scene has been seen.
class FactsTable {
public:
    // Starts a new refresh and keeps the memory of the last one. The table needs a power-of-two
    // size, because Slot masks with size - 1, and room for twice the expected objects: 100
    // expected gives 64, 128, then 256 slots. A table that is already larger is only emptied.
    void Clear(std::size_t expected) {
        facts_.clear();
        filters.clear();
        std::size_t want = 64;
        while (want < 2 * expected) want *= 2;
        if (slots_.size() < want) slots_.assign(want, -1);
        else std::fill(slots_.begin(), slots_.end(), -1);
    }
    // Returns the facts of an object, scanning its components on the first request only. The
    // reference holds until the next call, which may add an entry and move the vector. Clear must
    // have run before, as the table starts without slots.
    const ObjectFacts& Of(const SceneObject* o) {
        // At most half the slots are ever filled, so the probing in Slot always meets an empty one
        // and ends. Doubling keeps the size a power of two.
        if (2 * (facts_.size() + 1) > slots_.size()) Rehash(2 * slots_.size());
        std::size_t at = Slot(o);
        if (slots_[at] >= 0) return facts_[static_cast<std::size_t>(slots_[at])];
        ObjectFacts f;
        f.object = o;
        f.filtersBegin = static_cast<std::uint32_t>(filters.size());
        for (int i = 0; i < o->componentCount(); ++i) {
            Component* comp = o->GetComponentAt(i);
            if (auto* cv = CachedCast<Canvas>(comp)) {
                if (cv->overrideSorting()) f.overrides = true;
                if (f.usable == nullptr && cv->isActiveAndEnabled()) f.usable = cv;
            }
            if (CachedCast<ICanvasRaycastFilter>(comp) != nullptr) filters.push_back(comp);
        }
        f.filtersEnd = static_cast<std::uint32_t>(filters.size());
        slots_[at] = static_cast<int>(facts_.size());
        facts_.push_back(f);
        return facts_.back();
    }
    // The search starts at the object itself, so a graphic on the same object as a canvas belongs
    // to that canvas. A null object gives null.
    Canvas* Nearest(const SceneObject* o) {
        for (; o; o = o->parent())
            if (Canvas* c = Of(o).usable) return c;
        return nullptr;
    }
    std::vector<Component*> filters;

private:
    // Linear probing: returns the slot that holds this object, or the empty one where it belongs.
    // The caller tells them apart by the -1.
    std::size_t Slot(const SceneObject* o) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = (reinterpret_cast<std::uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (slots_[at] >= 0 && facts_[static_cast<std::size_t>(slots_[at])].object != o) at = (at + 1) & mask;
        return at;
    }
    // Only the index table is rebuilt; the facts stay where they are. Each object occurs once in
    // them, so Slot finds an empty place for each.
    void Rehash(std::size_t size) {
        slots_.assign(size, -1);
        for (std::size_t i = 0; i < facts_.size(); ++i) slots_[Slot(facts_[i].object)] = static_cast<int>(i);
    }
    std::vector<ObjectFacts> facts_;
    std::vector<int> slots_;
};

// State shared by the canvases and graphics. The byCanvas lists run from the topmost graphic down,
// as a pointer search wants them, while drawn runs from the bottom up.
struct Registry {
    FactsTable facts;
    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    std::unordered_map<const Canvas*, std::vector<Graphic*>> byCanvas;
    std::vector<Graphic*> drawn;  // depth order
    // The hierarchy version the lists were built for; Refresh does nothing while it still matches.
    std::uint64_t builtFor = 0;
    // Marked for the next canvas update, and the ones the running update works through.
    std::vector<Graphic*> dirty;
    // Entries become null when their graphic is destroyed during the update, so the loop over this
    // list must test for that.
    std::vector<Graphic*> working;
    std::vector<detail::CanvasUpdatePass> passes;
    std::vector<detail::CanvasUpdatePass> layoutPasses;
    bool updating = false;
};

// Never destroyed: graphics of a player that outlives static destruction still find it.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

// Reads the components directly instead of the facts table, so the answer is current even when the
// registry has not been refreshed. The object must not be null.
Canvas* UsableCanvas(const SceneObject* o) {
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* c = CachedCast<Canvas>(o->GetComponentAt(i)); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// Includes the object itself; callers that want only the canvases above pass the parent, which may
// be null.
Canvas* NearestCanvas(const SceneObject* o) {
    for (; o; o = o->parent())
        if (Canvas* c = UsableCanvas(o)) return c;
    return nullptr;
}

void PlaceCanvases() { Canvas::ForceUpdateCanvases(); }

}  // namespace

// ---- SortingLayer ----

void SortingLayer::SetLayers(const std::vector<std::string>& namesInOrder) {
    // Known names keep their ids and new ones get the next free id. Starting from "Default" alone,
    // the names "UI", "Back" get ids 1 and 2; the order becomes 1, 2, 0 and valueOf becomes 2, 0,
    // 1.
    SortingLayers& s = Layers();
    auto idOf = [&s](const std::string& name) {
        auto it = std::find(s.names.begin(), s.names.end(), name);
        if (it != s.names.end()) return static_cast<int>(it - s.names.begin());
        s.names.push_back(name);
        return static_cast<int>(s.names.size()) - 1;
    };
    std::vector<int> order;
    for (const std::string& n : namesInOrder) {
        // Empty names are skipped because IDToName answers with an empty string to say that an id
        // is not a layer.
        if (n.empty()) continue;
        int id = idOf(n);
        if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
    // Id 0, the initial layer of the list, can't be dropped: when it is not named it goes last,
    // above the others.
    if (std::find(order.begin(), order.end(), 0) == order.end()) order.push_back(0);
    s.order = std::move(order);
    // Ids left out of the new order keep -1, which the lookups below treat as not being a layer.
    s.valueOf.assign(s.names.size(), -1);
    for (std::size_t v = 0; v < s.order.size(); ++v) s.valueOf[static_cast<std::size_t>(s.order[v])] = static_cast<int>(v);
    // Layer values have changed, so whatever is cached by hierarchy version must be worked out
    // again.
    detail::BumpHierarchy();
}

std::vector<std::string> SortingLayer::layerNames() {
    std::vector<std::string> out;
    for (int id : Layers().order) out.push_back(Layers().names[static_cast<std::size_t>(id)]);
    return out;
}

// A name that was once a layer but is no longer in the order gives -1, just like an unknown one.
int SortingLayer::NameToID(std::string_view name) {
    const SortingLayers& s = Layers();
    for (std::size_t id = 0; id < s.names.size(); ++id)
        if (s.names[id] == name && s.valueOf[id] >= 0) return static_cast<int>(id);
    return -1;
}

// An empty result means the id is out of range or its layer is not in the order. SetSortingLayerID
// uses this as its test.
std::string SortingLayer::IDToName(int id) {
    const SortingLayers& s = Layers();
    if (id < 0 || static_cast<std::size_t>(id) >= s.names.size() || s.valueOf[static_cast<std::size_t>(id)] < 0)
        return {};
    return s.names[static_cast<std::size_t>(id)];
}

// An id that is not a layer counts as value 0, the same as the lowest layer; the max turns the -1
// of a dropped layer into that.
int SortingLayer::GetLayerValueFromID(int id) {
    const SortingLayers& s = Layers();
    if (id < 0 || static_cast<std::size_t>(id) >= s.valueOf.size()) return 0;
    return std::max(0, s.valueOf[static_cast<std::size_t>(id)]);
}

int SortingLayer::GetLayerValueFromName(std::string_view name) { return GetLayerValueFromID(NameToID(name)); }

// ---- Canvas ----

Canvas::Canvas() {
    Reg().canvases.push_back(this);
    // Placement runs before pointer events in every frame once a canvas exists.
    detail::RegisterSystemStep(FramePhase::BeginFrame, system_order::kCanvases, &PlaceCanvases);
}

// The map entry has to go too, since its key is this canvas's address, which a later canvas could
// be given.
Canvas::~Canvas() {
    std::erase(Reg().canvases, this);
    Reg().byCanvas.erase(this);
}

// Places each enabled root canvas; nested ones have no placement of their own.
void Canvas::ForceUpdateCanvases() {
    // A copy: placement may run code that makes canvases. The copy's room is kept from frame to
    // frame (a nested call makes its own), so an unchanged scene allocates nothing here.
    static std::vector<Canvas*> kept;
    static bool busy = false;
    std::vector<Canvas*> own;
    // The outermost call uses the kept vector. A call made from inside the loop below must not
    // overwrite it, so it fills a local one.
    std::vector<Canvas*>& all = busy ? own : kept;
    all.assign(Reg().canvases.begin(), Reg().canvases.end());
    // Only the outermost call clears the flag again, and through a destructor, so an exception
    // from a placement can't leave it set.
    const bool outer = !busy;
    busy = true;
    struct Leave {
        bool outer;
        ~Leave() {
            if (outer) busy = false;
        }
    } leave{outer};
    for (Canvas* c : all)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) c->UpdatePlacement();
}

void Canvas::OnEnable() { UpdatePlacement(); }

// The outermost enabled canvas decides for those nested in it. A canvas's own mode counts only
// when it is the root, or when no enabled canvas is found on it or above.
RenderMode Canvas::renderMode() const {
    const Canvas* root = rootCanvas();
    return root ? root->mode_ : mode_;
}

// On a nested canvas the value is stored but has no effect until that canvas becomes the root.
void Canvas::SetRenderMode(RenderMode mode) {
    mode_ = mode;
    UpdatePlacement();
}

Camera* Canvas::worldCamera() const {
    const Canvas* root = rootCanvas();
    return (root ? root : this)->camera_.Get();
}

void Canvas::SetWorldCamera(Camera* camera) {
    camera_ = camera;
    UpdatePlacement();
}

void Canvas::SetPlaneDistance(float d) {
    planeDistance_ = d;
    UpdatePlacement();
}

bool Canvas::pixelPerfect() const {
    const Canvas* root = rootCanvas();
    return (root ? root : this)->pixelPerfect_;
}

// No placement is needed, as it does not depend on this. Graphics notice the change at the next
// update, because their placement key differs between snapped and unsnapped.
void Canvas::SetPixelPerfect(bool on) { pixelPerfect_ = on; }

// Meshes built with other channels are found by NoticeChanges, which compares these flags with the
// ones used for the build.
void Canvas::SetAdditionalShaderChannels(std::uint32_t flags) { channels_ = flags; }

// Sorting canvases and raycast filter chains both depend on this flag, so the registry must be
// rebuilt. An unchanged value returns early to spare that work.
void Canvas::SetOverrideSorting(bool on) {
    if (override_ == on) return;
    override_ = on;
    detail::BumpHierarchy();
}

// The registry's lists do not use the order, so there is nothing to invalidate here.
void Canvas::SetSortingOrder(int order) { order_ = order; }

void Canvas::SetSortingLayerID(int id) {
    if (SortingLayer::IDToName(id).empty()) {
        Debug::LogWarning("Canvas: sorting layer id " + std::to_string(id) + " of '" + name() +
                          "' is not a layer of the project; the layer is unchanged");
        return;
    }
    layerId_ = id;
}

// The id is what gets stored, so the canvas keeps its layer when SetLayers later moves that layer
// to another place in the order.
void Canvas::SetSortingLayerName(std::string_view name) {
    const int id = SortingLayer::NameToID(name);
    if (id < 0) {
        Debug::LogWarning("Canvas: sorting layer '" + std::string(name) + "' of '" + this->name() +
                          "' is not a layer of the project; the layer is unchanged");
        return;
    }
    layerId_ = id;
}

// Pixels per canvas unit, taken from the root canvas. An enabled scaler on the root's object takes
// precedence over the scale set by hand.
float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root == nullptr) root = this;
    if (const SceneObject* o = root->sceneObject())
        if (auto* scaler = o->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
            return scaler->ComputeScaleFactor();
    // Never zero or negative, because UpdatePlacement divides the screen size by it.
    return root->scale_ > 0 ? root->scale_ : 1e-6f;
}

void Canvas::SetScaleFactor(float scale) {
    scale_ = scale;
    UpdatePlacement();
}

float Canvas::referencePixelsPerUnit() const {
    const Canvas* root = rootCanvas();
    if (root == nullptr) root = this;
    if (const SceneObject* o = root->sceneObject())
        if (auto* scaler = o->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
            return scaler->referencePixelsPerUnit;
    return 100.0f;
}

bool Canvas::isRootCanvas() const {
    const SceneObject* o = sceneObject();
    return o == nullptr || NearestCanvas(o->parent()) == nullptr;
}

// Climbs to the top of the scene and keeps the last enabled canvas it meets, which is the
// outermost. The result is null when this canvas is disabled and there is no enabled one above it.
Canvas* Canvas::rootCanvas() const {
    Canvas* outer = isActiveAndEnabled() ? const_cast<Canvas*>(this) : nullptr;
    for (const SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent())
        if (Canvas* c = UsableCanvas(o)) outer = c;
    return outer;
}

// Sizes the root's rectangle in canvas units and scales the object so that it covers the screen or
// the camera's view. World-space and nested canvases keep the transform they have.
void Canvas::UpdatePlacement() {
    if (!isActiveAndEnabled() || mode_ == RenderMode::WorldSpace || !isRootCanvas()) return;
    SceneObject* o = sceneObject();
    RectTransform* rt = o->rectTransform();
    if (rt == nullptr) return;
    // At least one pixel, so that the size and the divisions based on it stay above zero.
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    const float h = static_cast<float>(std::max(Screen::height(), 1));
    const float sf = scaleFactor();
    // A 1920 x 1080 screen at a scale factor of 1.5 gives a canvas of 1280 x 720 units, each drawn
    // 1.5 pixels wide.
    const Vector2 size{w / sf, h / sf};
    // A canvas in camera mode without a camera is placed like an overlay.
    const Camera* cam = mode_ == RenderMode::ScreenSpaceCamera ? camera_.Get() : nullptr;
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float unit = sf;
    if (cam != nullptr && cam->sceneObject() != nullptr) {
        const SceneObject* co = cam->sceneObject();
        rotation = co->rotation();
        position = co->position() + rotation * Vector3{0, 0, planeDistance_};
        // The height the camera sees at the plane, in world units. An orthographic size of 5 gives
        // 10, so a canvas 720 units high is scaled by 10 / 720, about 0.0139. In perspective, 60
        // degrees at distance 100 gives about 115.5.
        const float viewHeight = cam->orthographic()
                                     ? 2.0f * cam->orthographicSize()
                                     : 2.0f * planeDistance_ * std::tan(cam->fieldOfView() * 0.5f * Quaternion::kDegToRad);
        unit = viewHeight / size.y;
    } else {
        // The pivot is set to the middle below, so centring it puts the lower left corner at the
        // world origin, and world x and y equal screen pixels.
        position = {w * 0.5f, h * 0.5f, 0.0f};
    }
    // Nothing to do when the same placement was made last time and nothing moved since.
    const Placed want{Screen::sizeVersion(), cam, cam ? cam->projectionVersion() : 0, sf, planeDistance_,
                      o->parent() ? o->parent()->transformVersion() : 0, o->transformVersion()};
    if (placed_ && *placed_ == want) return;
    // With both anchors in one corner the parent's size plays no part, and the size delta is the
    // size itself.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    o->SetRotation(rotation);
    // The parent's scale is divided out so that the world scale comes out as unit. With a parent
    // scale of 2 and a unit of 1.5 the local scale is 0.75; an axis with parent scale 0 is left
    // undivided.
    const Vector3 ps = o->parent() ? o->parent()->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    o->SetLocalScale({div(unit, ps.x), div(unit, ps.y), div(unit, ps.z)});
    o->SetPosition(position);
    placed_ = want;
    // The writes above move the object's own transform version, and the key was made before them.
    // Without storing the new value the next call would never match and would place the canvas
    // again every frame.
    placed_->self = o->transformVersion();
}

// ---- CanvasScaler ----

void CanvasScaler::OnEnable() {
    // Whether the scaler is enabled decides which scale the canvas uses, so the canvas is placed
    // again here and in OnDisable.
    if (Canvas* c = GetComponent<Canvas>()) c->UpdatePlacement();
}

void CanvasScaler::OnDisable() {
    if (Canvas* c = GetComponent<Canvas>()) c->UpdatePlacement();
}

// Works from the screen alone and writes nothing, so it may be called at any time.
float CanvasScaler::ComputeScaleFactor() const {
    const float sw = static_cast<float>(std::max(Screen::width(), 1));
    const float sh = static_cast<float>(std::max(Screen::height(), 1));
    float f = scaleFactor;
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize: break;
        case ScaleMode::ScaleWithScreenSize: {
            // A reference size of zero or less is taken as 1 to keep the ratios finite.
            const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1.0f;
            const float rh = referenceResolution.y > 0 ? referenceResolution.y : 1.0f;
            switch (screenMatchMode) {
                // On a 1600 x 900 screen with an 800 x 600 reference the ratios are 2 and 1.5.
                // Expand takes 1.5, so the canvas is never smaller than the reference; Shrink
                // takes 2, so it is never larger.
                case ScreenMatchMode::Expand: f = std::min(sw / rw, sh / rh); break;
                case ScreenMatchMode::Shrink: f = std::max(sw / rw, sh / rh); break;
                case ScreenMatchMode::MatchWidthOrHeight: {
                    const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
                    // The blend is made on logarithms, so that doubling one side and halving the
                    // other cancel out: ratios 2 and 0.5 at a match of 0.5 give 1, where a plain
                    // average would give 1.25.
                    const float lw = std::log2(sw / rw), lh = std::log2(sh / rh);
                    f = std::exp2(lw + (lh - lw) * t);
                    break;
                }
            }
            break;
        }
        case ScaleMode::ConstantPhysicalSize: {
            // An unknown screen density falls back to the sprite density, which makes the factor 1
            // when that is positive.
            const float dpi = Screen::dpi() > 0 ? Screen::dpi() : defaultSpriteDPI;
            f = dpi / (defaultSpriteDPI > 0 ? defaultSpriteDPI : 96.0f);
            break;
        }
    }
    // Callers divide by the result, so zero, negative and non-finite factors, for example from a
    // scaleFactor field of 0, become a tiny positive one.
    return f > 0 && std::isfinite(f) ? f : 1e-6f;
}

// ---- Graphic ----

namespace {

std::shared_ptr<Texture2D>& FallbackTexture() {
    static auto* t = new std::shared_ptr<Texture2D>();
    return *t;
}

}  // namespace

Graphic::Graphic() {
    Reg().graphics.push_back(this);
    // Meshes are rebuilt at the end of every frame once a graphic exists.
    detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kCanvasUpdate, &Graphic::UpdateCanvases);
}

// Takes the graphic out of each registry list that may hold its pointer, so that it needs no
// refresh to be gone.
Graphic::~Graphic() {
    Registry& r = Reg();
    std::erase(r.graphics, this);
    std::erase(r.drawn, this);
    std::erase(r.dirty, this);
    // The running update walks this list by index, so the entry is blanked in place; erasing it
    // would shift the rest and make the loop skip one.
    std::replace(r.working.begin(), r.working.end(), this, static_cast<Graphic*>(nullptr));
    for (auto& [canvas, list] : r.byCanvas) std::erase(list, this);
}

void Graphic::AddRequiredComponents(SceneObject& object) {
    if (object.GetComponent<CanvasRenderer>() == nullptr) object.AddComponent<CanvasRenderer>();
}

// Enabling ends an exclusion made by UnregisterGraphicForCanvas, and queues the graphic, since an
// update skips disabled ones.
void Graphic::OnEnable() {
    excluded_ = false;
    SetAllDirty();
}

// The colour is stored in the vertices, so a change needs a new mesh but not a new material.
void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : defaultGraphicMaterial(); }

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    SetMaterialDirty();
}

// Shared by the graphics that have no material of their own, and made again if the shared one has
// been destroyed.
const std::shared_ptr<Material>& Graphic::defaultGraphicMaterial() {
    static std::shared_ptr<Material>* m = new std::shared_ptr<Material>();
    if (!IsAlive(*m)) *m = std::make_shared<Material>("Default UI Material");
    return *m;
}

std::shared_ptr<Texture2D> Graphic::defaultTexture() {
    const std::shared_ptr<Texture2D>& t = FallbackTexture();
    return IsAlive(t) ? t : Texture2D::whiteTexture();
}

void Graphic::SetDefaultTexture(std::shared_ptr<Texture2D> texture) { FallbackTexture() = std::move(texture); }

std::shared_ptr<Texture> Graphic::mainTexture() const { return defaultTexture(); }

RectTransform* Graphic::rectTransform() const { return sceneObject() ? sceneObject()->rectTransform() : nullptr; }

// The renderer is remembered after the first search and looked up again only when the handle no
// longer yields one.
CanvasRenderer* Graphic::canvasRenderer() const {
    if (CanvasRenderer* r = renderer_.Get()) return r;
    if (const SceneObject* o = sceneObject()) renderer_ = o->GetComponent<CanvasRenderer>();
    return renderer_.Get();
}

Canvas* Graphic::canvas() const {
    GraphicRegistry::Refresh();
    return canvas_;
}

Canvas* Graphic::sortingCanvas() const {
    GraphicRegistry::Refresh();
    return sortCanvas_;
}

// -1 for a graphic that is disabled or not in the current player's active hierarchy; otherwise its
// place in hierarchy order over the scene, counted from 0.
int Graphic::depth() const {
    GraphicRegistry::Refresh();
    return depth_;
}

void Graphic::SetVerticesDirty() {
    vertsDirty_ = true;
    Queue();
}

void Graphic::SetMaterialDirty() {
    materialDirty_ = true;
    Queue();
}

// The flag keeps a graphic in the list at most once. One marked while it still waits in the
// running update is rebuilt there; one marked after its turn goes to the next update.
void Graphic::Queue() {
    if (queued_) return;
    queued_ = true;
    Reg().dirty.push_back(this);
}

namespace {

// Vertex builders for rebuilds, one per nesting level (a modifier may rebuild another graphic).
VertexHelper& Scratch(int level) {
    // The helpers are held by pointer so that growing the vector for a deeper level does not move
    // one that an outer rebuild is still filling.
    static auto* helpers = new std::vector<std::unique_ptr<VertexHelper>>();
    while (static_cast<int>(helpers->size()) <= level) helpers->push_back(std::make_unique<VertexHelper>());
    return *(*helpers)[static_cast<std::size_t>(level)];
}

int gRebuildLevel = 0;

float CanvasUnits(const Canvas* c) { return c ? c->referencePixelsPerUnit() : 0.0f; }
// In world space there is no fixed pixel grid to snap to, so the setting is ignored there.
bool Snapped(const Canvas* c) { return c && c->pixelPerfect() && c->renderMode() != RenderMode::WorldSpace; }

}  // namespace

// Each mark is cleared only after its step has succeeded. If the step throws, the mark stays and
// the work is tried again when the graphic is next queued and rebuilt.
void Graphic::Rebuild() {
    if (vertsDirty_) {
        UpdateGeometry();
        vertsDirty_ = false;
    }
    if (materialDirty_) {
        UpdateMaterial();
        materialDirty_ = false;
    }
}

// The default mesh is one quad: corners from the bottom left clockwise, with texture coordinates
// covering the whole image, split along the diagonal from vertex 0 to vertex 2.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::From(color_);
    vh.Clear();
    vh.AddVert({r.x, r.y, 0}, c, {0, 0});
    vh.AddVert({r.x, r.y + r.height, 0}, c, {0, 1});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {1, 1});
    vh.AddVert({r.x + r.width, r.y, 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Graphic::UpdateGeometry() {
    CanvasRenderer* cr = canvasRenderer();
    SceneObject* o = sceneObject();
    if (cr == nullptr || o == nullptr) return;
    // Taken by nesting level, so a modifier that rebuilds another graphic does not overwrite this
    // mesh halfway. The level drops again by destructor, also when a hook throws.
    VertexHelper& vh = Scratch(gRebuildLevel);
    ++gRebuildLevel;
    struct Leave {
        ~Leave() { --gRebuildLevel; }
    } leave;
    vh.Clear();
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    // An empty rectangle gets no base mesh, yet the modifiers still run and the result is still
    // handed over, which replaces the old mesh. The message appears once per empty spell, as the
    // flag is reset when the rectangle has a size again.
    if (r.width > 0 && r.height > 0) {
        emptyLogged_ = false;
        OnPopulateMesh(vh);
    } else if (!emptyLogged_) {
        emptyLogged_ = true;
        Debug::Log("Graphic: '" + name() + "' has an empty rectangle (" + std::to_string(r.width) + " x " +
                   std::to_string(r.height) + "); it draws nothing");
    }
    // By index: a modifier may add or remove components.
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* m = CachedCast<IMeshModifier>(o->GetComponentAt(i))) m->ModifyMesh(vh);
    const Canvas* c = canvas();
    // What the mesh was built from, for NoticeChanges to compare. The rectangle is the one
    // measured before the hooks ran, so a modifier that resizes the graphic causes another build.
    builtRect_ = r;
    builtChannels_ = c ? c->additionalShaderChannels() : 0;
    builtPlacement_ = PlacementKey(CanvasUnits(c), Snapped(c));
    cr->SetMesh(vh, builtChannels_);
}

void Graphic::UpdateMaterial() {
    if (CanvasRenderer* cr = canvasRenderer()) cr->SetMaterial(material(), mainTexture());
}

std::uint64_t Graphic::PlacementKey(float canvasUnits, bool snapped) const {
    // Sprite sizes follow the canvas's units; snapped rectangles the placement on the screen.
    std::uint64_t key = static_cast<std::uint64_t>(canvasUnits * 1024.0f) + 1;
    // A snapped mesh depends on where it lies on the screen, so the object's transform version and
    // the screen size version are mixed in. Without snapping, merely moving a graphic keeps its
    // mesh.
    if (snapped) key ^= (sceneObject()->transformVersion() + 1) * 0x9E3779B97F4A7C15ull ^ (Screen::sizeVersion() << 1);
    return key;
}

// Catches changes that no setter reports, such as a resize by layout or new canvas settings. A
// graphic already marked needs no comparison.
void Graphic::NoticeChanges(float canvasUnits, bool snapped) {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr || canvas_ == nullptr || vertsDirty_) return;
    if (!(rt->rect() == builtRect_) || canvas_->additionalShaderChannels() != builtChannels_ ||
        PlacementKey(canvasUnits, snapped) != builtPlacement_)
        SetVerticesDirty();
}

void Graphic::UpdateCanvases() {
    Registry& r = Reg();
    // A hook or pass that asks for an update during one returns at once, because the working list
    // is in use.
    if (r.updating) return;
    r.updating = true;
    struct Leave {
        Registry& r;
        ~Leave() { r.updating = false; }
    } leave{r};
    // Placement comes first because the layout passes read rectangles that depend on the canvas
    // size.
    Canvas::ForceUpdateCanvases();
    // An exception from one pass is logged and the next still runs; the rebuilds and later passes
    // below are treated the same way.
    for (detail::CanvasUpdatePass pass : r.layoutPasses) {
        try {
            pass();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    // Layout may have changed the hierarchy, and the loop below reads canvas_ directly, without
    // the refresh that the accessors do.
    GraphicRegistry::Refresh();
    // Graphics of one canvas come together in depth order: its figures are looked up once.
    const Canvas* seen = nullptr;
    float units = 0;
    bool snapped = false;
    for (Graphic* g : r.drawn) {
        if (g->canvas_ != seen) {
            seen = g->canvas_;
            units = CanvasUnits(seen);
            snapped = Snapped(seen);
        }
        g->NoticeChanges(units, snapped);
    }
    // Swapping leaves an empty list for marks made during the rebuilds, and both vectors keep
    // their memory from frame to frame.
    r.working.swap(r.dirty);
    r.dirty.clear();
    for (std::size_t i = 0; i < r.working.size(); ++i) {
        Graphic* g = r.working[i];
        if (g == nullptr) continue;
        // Cleared before the rebuild, so that the graphic can be queued again from then on.
        g->queued_ = false;
        // A disabled graphic keeps its marks; enabling it queues it again.
        if (!g->isActiveAndEnabled()) continue;
        try {
            g->Rebuild();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    r.working.clear();
    // These run after the rebuilds, so they find the new meshes already set on the renderers.
    for (detail::CanvasUpdatePass pass : r.passes) {
        try {
            pass();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

void detail::RegisterCanvasUpdatePass(CanvasUpdatePass pass) {
    auto& passes = Reg().passes;
    if (std::find(passes.begin(), passes.end(), pass) == passes.end()) passes.push_back(pass);
}

void detail::RegisterCanvasLayoutPass(CanvasUpdatePass pass) {
    auto& passes = Reg().layoutPasses;
    if (std::find(passes.begin(), passes.end(), pass) == passes.end()) passes.push_back(pass);
    // The step is registered here as well, so that layout runs in a scene that has no graphic yet.
    detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kCanvasUpdate, &Graphic::UpdateCanvases);
}

// Rounds two opposite corners to whole pixels on the screen and brings them back into local space.
// On an unrotated overlay at scale 1, edges at 10.4 and 50.7 become 10 and 51, so the width goes
// from 40.3 to 41.
Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return {};
    const Rect r = rt->rect();
    const Canvas* c = canvas();
    if (c == nullptr || c->renderMode() == RenderMode::WorldSpace || !c->pixelPerfect() || c->scaleFactor() == 0.0f)
        return r;
    const Camera* cam = c->renderMode() == RenderMode::ScreenSpaceCamera ? c->worldCamera() : nullptr;
    const std::array<Vector3, 4> w = rt->GetWorldCorners();
    auto snap = [](Vector2 p) { return Vector2{std::nearbyint(p.x), std::nearbyint(p.y)}; };
    // Corners 0 and 2 are the lower left and upper right ones, which are enough to describe the
    // rectangle.
    const Vector2 s0 = snap(RectTransformUtility::WorldToScreenPoint(cam, w[0]));
    const Vector2 s1 = snap(RectTransformUtility::WorldToScreenPoint(cam, w[2]));
    Vector2 l0, l1;
    // When a screen point can't be brought back onto the rectangle's plane, the unsnapped
    // rectangle is used.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, s0, cam, l0) ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, s1, cam, l1))
        return r;
    return {l0.x, l0.y, l1.x - l0.x, l1.y - l0.y};
}

// Asks only the filters on the object and its ancestors; whether the point lies inside the
// rectangle is left to the caller. One refusal is enough to reject the point.
bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera) const {
    if (!isActiveAndEnabled()) return false;
    GraphicRegistry::Refresh();
    for (Component* c : filters_) {
        if (!c->isActiveAndEnabled()) continue;
        // Component and the filter interface are separate bases, so getting from one to the other
        // takes a dynamic cast. It succeeds because only components that passed the same cast were
        // collected.
        if (!dynamic_cast<ICanvasRaycastFilter*>(c)->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    }
    return true;
}

namespace {

// Without a camera, world x and y are already pixels, so only the screen size can change the
// result.
std::uint64_t CameraVersion(const Camera* camera) {
    return camera ? camera->projectionVersion() : Screen::sizeVersion();
}

}  // namespace

// Fills the one-entry cache behind screenBounds. The versions are passed in by the caller, who has
// just compared them, and the entry is valid even without a rect transform, with empty bounds.
void Graphic::Project(const Camera* camera, std::uint64_t cameraVersion, std::uint64_t transformVersion) const {
    screen_.camera = camera;
    screen_.cameraVersion = cameraVersion;
    screen_.transformVersion = transformVersion;
    screen_.valid = true;
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        screen_.axisAligned = true;
        screen_.bounds = {};
        return;
    }
    const std::array<Vector3, 4> w = rt->GetWorldCorners();
    Vector2 s[4];
    bool inFront = true;
    for (int i = 0; i < 4; ++i) {
        if (camera) {
            const Vector3 p = camera->WorldToScreenPoint(w[static_cast<std::size_t>(i)]);
            // The projection of a corner behind the camera is mirrored, so the bounds can't stand
            // in for the shape then, and ContainsScreenPoint must use the exact test.
            inFront = inFront && p.z > 0;
            s[i] = p.xy();
        } else {
            s[i] = w[static_cast<std::size_t>(i)].xy();
        }
    }
    const float minX = std::min({s[0].x, s[1].x, s[2].x, s[3].x}), maxX = std::max({s[0].x, s[1].x, s[2].x, s[3].x});
    const float minY = std::min({s[0].y, s[1].y, s[2].y, s[3].y}), maxY = std::max({s[0].y, s[1].y, s[2].y, s[3].y});
    screen_.bounds = {minX, minY, maxX - minX, maxY - minY};
    // Corners 0-1 and 2-3 are the left and right edges, 0-3 and 1-2 the bottom and top ones (or
    // the other way round for a turned rectangle): then the screen bounds are the rectangle.
    auto same = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max({1.0f, std::fabs(a), std::fabs(b)}); };
    // The tolerance grows with the coordinates: at least 0.0001 pixels, and 0.2 for an edge at x =
    // 2000, to absorb rounding in the projection.
    const bool upright = same(s[0].x, s[1].x) && same(s[2].x, s[3].x) && same(s[0].y, s[3].y) && same(s[1].y, s[2].y);
    const bool turned = same(s[0].y, s[1].y) && same(s[2].y, s[3].y) && same(s[0].x, s[3].x) && same(s[1].x, s[2].x);
    screen_.axisAligned = inFront && (upright || turned);
}

// Projects again only when the camera, its version or the object's transform version differs from
// the last call. One result is kept, so alternating between two cameras projects each time.
Rect Graphic::screenBounds(const Camera* camera) const {
    const SceneObject* o = sceneObject();
    if (o == nullptr) return {};
    const std::uint64_t tv = o->transformVersion();
    const std::uint64_t cv = CameraVersion(camera);
    if (!screen_.valid || screen_.camera != camera || screen_.cameraVersion != cv || screen_.transformVersion != tv)
        Project(camera, cv, tv);
    return screen_.bounds;
}

bool Graphic::ContainsScreenPoint(Vector2 screenPoint, const Camera* camera) const {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return false;
    // Must come before the test of axisAligned, which this call brings up to date for the given
    // camera.
    const Rect bounds = screenBounds(camera);
    if (screen_.axisAligned) return bounds.Contains(screenPoint);
    return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, camera);
}

Rect Graphic::screenRect() const {
    Canvas* c = canvas();
    if (c == nullptr) return {};
    // Places the root first, so the answer fits the current screen size even if the frame's
    // placement step has not run since it changed.
    if (Canvas* root = c->rootCanvas()) root->UpdatePlacement();
    return screenBounds(c->renderMode() == RenderMode::ScreenSpaceOverlay ? nullptr : c->worldCamera());
}

// ---- GraphicRegistry ----

void GraphicRegistry::Refresh() {
    Registry& r = Reg();
    const std::uint64_t version = SceneObject::hierarchyVersion();
    if (r.builtFor == version) return;
    // The version read at the start is the one recorded, so a change made while the lists are
    // being built leads to another rebuild at the next call.
    r.builtFor = version;
    for (Graphic* g : r.graphics) g->depth_ = -1;
    // Depths in hierarchy order over the whole scene.
    int counter = 0;
    // One counter runs across the roots, so a later root or a later component always lies above
    // the earlier ones, even on different canvases.
    if (Player* p = Player::Current())
        for (int i = 0; i < p->rootCount(); ++i) {
            SceneObject* root = p->GetRoot(i);
            if (!root->activeInHierarchy()) continue;
            WalkHierarchy(*root, false, [&counter](SceneObject& o) {
                for (int k = 0; k < o.componentCount(); ++k)
                    if (auto* g = CachedCast<Graphic>(o.GetComponentAt(k)); g && g->isActiveAndEnabled())
                        g->depth_ = counter++;
            });
        }
    // The lists are emptied but kept in the map, which saves allocating them again at each
    // refresh.
    for (auto& [canvas, list] : r.byCanvas) list.clear();
    FactsTable& facts = r.facts;
    facts.Clear(r.graphics.size());
    for (Graphic* g : r.graphics) {
        const SceneObject* o = g->sceneObject();
        Canvas* c = o ? facts.Nearest(o) : nullptr;
        // An exclusion applies to one canvas only, so it ends when the graphic comes under
        // another.
        if (c != g->lastCanvas_) {
            g->excluded_ = false;
            g->lastCanvas_ = c;
        }
        g->canvas_ = c;
        // Sorting: the nearest overriding canvas, else the root.
        Canvas* sort = c;
        // Climbs from canvas to canvas until one overrides sorting. For a root holding an
        // overriding panel that holds a plain sub-canvas, a graphic in the sub-canvas sorts with
        // the panel.
        while (sort != nullptr && !sort->overrideSorting()) {
            // The search goes on from the parent; starting at the canvas's own object would find
            // the same canvas again without end.
            Canvas* up = facts.Nearest(sort->sceneObject()->parent());
            if (up == nullptr) break;
            sort = up;
        }
        g->sortCanvas_ = sort;
        g->filters_.clear();
        // Filters are gathered from the graphic's object outward. The object whose canvas
        // overrides sorting still contributes its own filters, and those above it do not count.
        for (const SceneObject* at = o; at; at = at->parent()) {
            const ObjectFacts& f = facts.Of(at);
            g->filters_.insert(g->filters_.end(), facts.filters.begin() + f.filtersBegin,
                               facts.filters.begin() + f.filtersEnd);
            if (f.overrides) break;
        }
        // An excluded graphic is left out of these per-canvas lists only; it stays in the drawn
        // list below.
        if (c != nullptr && g->depth_ >= 0 && !g->excluded_) r.byCanvas[c].push_back(g);
    }
    for (auto& [canvas, list] : r.byCanvas)
        std::sort(list.begin(), list.end(), [](const Graphic* a, const Graphic* b) { return a->depth_ > b->depth_; });
    r.drawn.clear();
    for (Graphic* g : r.graphics)
        if (g->canvas_ != nullptr && g->depth_ >= 0) r.drawn.push_back(g);
    std::sort(r.drawn.begin(), r.drawn.end(), [](const Graphic* a, const Graphic* b) { return a->depth_ < b->depth_; });
}

// The reference is to the registry's own list, which the next refresh refills in place. Copy it
// before running code that may change the scene.
const std::vector<Graphic*>& GraphicRegistry::GetDrawnGraphics() {
    Refresh();
    return Reg().drawn;
}

// Topmost graphic first. An unknown canvas gives a shared empty list, so the result can always be
// iterated.
const std::vector<Graphic*>& GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
    static const std::vector<Graphic*> kNone;
    Refresh();
    auto it = Reg().byCanvas.find(canvas);
    return it == Reg().byCanvas.end() ? kNone : it->second;
}

// Does nothing unless the graphic currently belongs to this canvas. The exclusion lasts until
// RegisterGraphicForCanvas is called, the graphic is enabled again or its canvas changes.
void GraphicRegistry::UnregisterGraphicForCanvas(const Canvas* canvas, Graphic* graphic) {
    if (canvas == nullptr || graphic == nullptr) return;
    Refresh();
    if (graphic->canvas_ != canvas) return;
    graphic->excluded_ = true;
    auto it = Reg().byCanvas.find(canvas);
    // Taken out at once, so a reference to the list handed out earlier no longer shows it.
    if (it != Reg().byCanvas.end()) std::erase(it->second, graphic);
    // Caches of the lists see the change; the lists are rebuilt with the graphic still left out.
    detail::BumpHierarchy();
}

// Only undoes an exclusion; it can't attach a graphic to a canvas it is not under.
void GraphicRegistry::RegisterGraphicForCanvas(const Canvas* canvas, Graphic* graphic) {
    if (canvas == nullptr || graphic == nullptr) return;
    Refresh();
    if (graphic->canvas_ != canvas || !graphic->excluded_) return;
    graphic->excluded_ = false;
    // Back in its place in depth order at the next look, for the lists and their caches.
    detail::BumpHierarchy();
}

}  // namespace engine

namespace engine {

// Uses the setters so that the copy is marked for a rebuild. Exclusion, depth and canvas links are
// not copied, as they follow from the copy's own place in the scene.
void Graphic::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const Graphic&>(original);
    SetColor(o.color_);
    raycastTarget = o.raycastTarget;
    SetMaterial(o.material_);
}

// Writes the fields directly and does not place the canvas; OnEnable or the next
// ForceUpdateCanvases does that. The camera goes through the clone map because it is a reference
// to another object, unlike the plain values.
void Canvas::CopyFrom(const Component& original, const CloneMap& map) {
    const auto& o = static_cast<const Canvas&>(original);
    mode_ = o.mode_;
    camera_ = map.Map(o.camera_);
    planeDistance_ = o.planeDistance_;
    scale_ = o.scale_;
    pixelPerfect_ = o.pixelPerfect_;
    override_ = o.override_;
    order_ = o.order_;
    layerId_ = o.layerId_;
    channels_ = o.channels_;
}

}  // namespace engine
