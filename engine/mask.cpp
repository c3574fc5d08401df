/*
 * Turns the RectMask2D components into clip rectangles on CanvasRenderers through one process-wide
 * state; Mask itself only keeps a flag and looks up its graphic. Constructors and destructors edit
 * the list of clip masks, while enabling, disabling or setting softness bumps a counter. ClipAll
 * compares that counter and the scene's version numbers with those of its last run, rebuilds the
 * graphic-to-mask chains if needed, then intersects the rectangles along each chain.
 */
#include "engine/mask.h"

#include "engine/clone.h"

#include <algorithm>
#include <vector>

#include "engine/application.h"
#include "engine/canvas_renderer.h"
#include "engine/rect_transform.h"

namespace engine {

// ---- Mask ----

void Mask::SetShowMaskGraphic(bool on) {
    if (on == showMaskGraphic_) return;
    showMaskGraphic_ = on;
    if (Graphic* g = graphic()) g->SetMaterialDirty();
}

// The graphic found is cached; while the reference is empty, each call searches again.
Graphic* Mask::graphic() const {
    if (Graphic* g = graphic_.Get()) return g;
    graphic_ = GetComponent<Graphic>();
    return graphic_.Get();
}

bool Mask::MaskEnabled() const {
    const Graphic* g = graphic();
    return isActiveAndEnabled() && g != nullptr && g->isActiveAndEnabled();
}

// ---- RectMask2D ----

namespace {

struct ClipState {
    std::vector<RectMask2D*> masks;
    // Per drawn graphic below a clip mask: its renderer and its masks (innermost first) as a
    // range of `chain`; rebuilt when the scene's shape changes.
    struct Target {
        Graphic* graphic;
        int first;
        int count;
    };
    std::vector<Target> targets;
    std::vector<RectMask2D*> chain;
    std::uint64_t pass = 0;
    // What clipped last pass, and what clips now.
    std::vector<Ref<CanvasRenderer>> clipped, next;
    // settings and seenSettings start out different, so the first pass cannot take itself for up
    // to date.
    std::uint64_t shape = ~0ull, moves = ~0ull, screen = ~0ull, settings = 0, seenSettings = ~0ull;
};

ClipState& State() {
    // Never freed, so a mask destroyed during static destruction can still reach it.
    static auto* s = new ClipState;
    return *s;
}

bool OverridesSorting(const SceneObject* o) {
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* c = dynamic_cast<const Canvas*>(o->GetComponentAt(i)); c && c->isActiveAndEnabled() && c->overrideSorting())
            return true;
    return false;
}

void BuildTargets(ClipState& s) {
    s.targets.clear();
    s.chain.clear();
    if (s.masks.empty()) return;
    for (Graphic* g : GraphicRegistry::GetDrawnGraphics()) {
        const SceneObject* own = g->sceneObject();
        if (own == nullptr || OverridesSorting(own)) continue;
        const int first = static_cast<int>(s.chain.size());
        // Starts at the parent, so a mask does not clip a graphic on its own object.
        for (const SceneObject* o = own->parent(); o != nullptr; o = o->parent()) {
            for (int i = 0; i < o->componentCount(); ++i)
                if (auto* m = dynamic_cast<RectMask2D*>(o->GetComponentAt(i)); m && m->isActiveAndEnabled())
                    s.chain.push_back(m);
            // Tested after the masks of o are taken: a mask on the overriding canvas's own object
            // still clips what is below it.
            if (OverridesSorting(o)) break;
        }
        const int count = static_cast<int>(s.chain.size()) - first;
        if (count > 0) s.targets.push_back({g, first, count});
    }
}

}  // namespace

RectMask2D::RectMask2D() {
    State().masks.push_back(this);
    detail::RegisterCanvasUpdatePass(&RectMask2D::ClipAll);
}

RectMask2D::~RectMask2D() {
    ClipState& s = State();
    std::erase(s.masks, this);
    // The chains are built again without it.
    s.shape = ~0ull;
    // Emptied at once, since chain may hold this pointer and targets index into chain.
    s.targets.clear();
    s.chain.clear();
}

// Chains hold only enabled masks, so the bump makes the next ClipAll rebuild them.
void RectMask2D::OnEnable() { ++State().settings; }
void RectMask2D::OnDisable() { ++State().settings; }

void RectMask2D::SetSoftness(Vector2 softness) {
    softness_ = {std::max(softness.x, 0.0f), std::max(softness.y, 0.0f)};
    ++State().settings;
}

Rect RectMask2D::canvasRect() const {
    const RectTransform* rt = sceneObject() ? sceneObject()->rectTransform() : nullptr;
    if (rt == nullptr) return {};
    const SceneObject* space = nullptr;
    // No break here: the topmost active canvas wins. Without one, the corners stay in world space.
    for (const SceneObject* o = sceneObject(); o != nullptr; o = o->parent())
        if (const Canvas* c = o->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) space = o;
    const std::array<Vector3, 4> w = rt->GetWorldCorners();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The first corner seeds the bounds. A 2 by 2 square turned 45 degrees about the origin gives
    // x from -1.41 to 1.41: the box around the turned rectangle.
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = space ? space->InverseTransformPoint(w[static_cast<std::size_t>(i)]) : w[static_cast<std::size_t>(i)];
        if (i == 0 || p.x < x0) x0 = p.x;
        if (i == 0 || p.y < y0) y0 = p.y;
        if (i == 0 || p.x > x1) x1 = p.x;
        if (i == 0 || p.y > y1) y1 = p.y;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectMask2D::ClipAll() {
    ClipState& s = State();
    // After the last mask is destroyed, clipped can still hold renderers, so one more pass must
    // run to release them.
    if (s.masks.empty() && s.clipped.empty()) return;
    const std::uint64_t shape = SceneObject::hierarchyVersion(), moves = SceneObject::transformChangeCount(),
                        screen = Screen::sizeVersion();
    if (shape == s.shape && moves == s.moves && screen == s.screen && s.settings == s.seenSettings) return;
    if (shape != s.shape || s.settings != s.seenSettings) BuildTargets(s);
    s.shape = shape;
    s.moves = moves;
    s.screen = screen;
    s.seenSettings = s.settings;

    // Each mask's rectangle once per pass (it usually stands in many chains).
    const std::uint64_t pass = ++s.pass;
    for (RectMask2D* m : s.chain)
        if (m->pass_ != pass) {
            m->pass_ = pass;
            m->passRect_ = m->canvasRect();
        }
    s.next.clear();
    for (const ClipState::Target& t : s.targets) {
        CanvasRenderer* cr = t.graphic->canvasRenderer();
        if (cr == nullptr) continue;
        const RectMask2D* inner = s.chain[static_cast<std::size_t>(t.first)];
        // Inner {0, 0, 100, 100} and outer {50, 0, 100, 100} give {50, 0, 50, 100}; softness comes
        // from the innermost mask alone.
        Rect clip = inner->passRect_;
        for (int k = 1; k < t.count; ++k)
            clip = Rect::Intersection(clip, s.chain[static_cast<std::size_t>(t.first + k)]->passRect_);
        cr->EnableRectClipping(clip);
        cr->SetClippingSoftness(inner->softness());
        // The stamp marks this renderer as still clipped, so the release loop below passes over
        // it.
        cr->maskPass_ = pass;
        s.next.push_back(cr);
    }
    // Renderers no longer below a clip mask are let go.
    for (const Ref<CanvasRenderer>& old : s.clipped)
        if (CanvasRenderer* cr = old.Get(); cr != nullptr && cr->maskPass_ != pass) {
            cr->DisableRectClipping();
            cr->SetClippingSoftness({});
        }
    s.clipped.swap(s.next);
}

}  // namespace engine

namespace engine {

// graphic_ is not copied, so the clone looks up the graphic on its own object.
void Mask::CopyFrom(const Component& original, const CloneMap&) {
    SetShowMaskGraphic(static_cast<const Mask&>(original).showMaskGraphic_);
}

void RectMask2D::CopyFrom(const Component& original, const CloneMap&) {
    SetSoftness(static_cast<const RectMask2D&>(original).softness_);
}

}  // namespace engine
