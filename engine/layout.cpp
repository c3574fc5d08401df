/*
 * Sizes and places rectangles from what their layout components ask for. Components enter
 * themselves in one shared, unlocked record, and SetDirty marks the root of the affected layout.
 * The canvas layout pass calls RebuildMarked, which gathers the marked roots and those of
 * components whose inputs changed, then rebuilds each root once. A rebuild walks the tree four
 * times: calculate and control for the width, then both for the height.
 */
#include "engine/layout.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "engine/cached_cast.h"
#include "engine/canvas.h"
#include "engine/clone.h"
#include "engine/debug.h"

namespace engine {

namespace {

// `components` holds plain pointers, kept valid by LayoutComponent's constructor and destructor.
// `marked` holds handles, since a marked rectangle may be destroyed before the next rebuild.
struct Layouts {
    std::vector<LayoutComponent*> components;
    std::vector<Ref<RectTransform>> marked;
    // Kept between rebuilds, so a rebuild of a layout seen before allocates nothing: the roots of
    // one rebuild, and the stacks of the walks' elements and controllers (each walk takes the
    // slots above those of the walks it is inside).
    std::vector<RectTransform*> roots;
    std::vector<ILayoutElement*> elements;
    std::vector<ILayoutController*> controllers;
};

// Never freed, so components destroyed during program exit can still take themselves off the list.
Layouts& L() {
    static auto* l = new Layouts;
    return *l;
}

// Calls `f` with each enabled component of `o` that is a T, in component order, until it
// answers true; answers whether one did.
template <class T, class F>
bool AnyEnabled(const SceneObject* o, F&& f) {
    for (int i = 0; i < o->componentCount(); ++i) {
        Component* c = o->GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (T* t = CachedCast<T>(c); t != nullptr && f(t)) return true;
    }
    return false;
}

// Appends the enabled components of `o` that are a T to `stack`; answers how many.
template <class T>
std::size_t PushEnabled(const SceneObject* o, std::vector<T*>& stack) {
    const std::size_t before = stack.size();
    // Answering false keeps the search going, so it visits every match.
    AnyEnabled<T>(o, [&stack](T* t) {
        stack.push_back(t);
        return false;
    });
    return stack.size() - before;
}

// Slots [base, base + n) of a walk's stack, given back when the walk leaves.
template <class T>
struct StackSlots {
    std::vector<T*>& stack;
    std::size_t base;
    // Also runs when a layout call throws, so the stack is back at its old size by the time
    // RebuildMarked catches the exception.
    ~StackSlots() { stack.resize(base); }
};

bool HasGroup(const SceneObject* o) {
    return o != nullptr && AnyEnabled<ILayoutGroup>(o, [](ILayoutGroup*) { return true; });
}

// The outermost rectangle above (or at) this one that is still laid out by a group above it.
RectTransform* RootOf(RectTransform* rect) {
    // For an item in a group inside another group on a plain panel, the climb passes both groups
    // and stops at the panel, and the outer group is the root. Without a group directly above, the
    // rectangle is its own root.
    RectTransform* root = rect;
    for (SceneObject* p = rect->sceneObject()->parent(); p != nullptr && p->rectTransform() != nullptr && HasGroup(p);
         p = p->parent())
        root = p->rectTransform();
    return root;
}

int Depth(const SceneObject* o) {
    int d = 0;
    for (; o != nullptr; o = o->parent()) ++d;
    return d;
}

// Takes the float's bits, so any change of a size counts, however small. The multiply after each
// step makes the order of the values matter.
std::uint64_t Mix(std::uint64_t h, float v) {
    return (h ^ std::bit_cast<std::uint32_t>(v)) * 0x100000001b3ull;
}

// The value of the highest-priority element wins, and the larger value on a tie. A negative value
// means the element has no say, whatever its priority. Values 50 and 80 at priority 1 with 200 at
// priority 0 give 80. With no value at all the fallback stands.
float Property(const RectTransform& rect, float (ILayoutElement::*get)() const, float fallback) {
    float value = fallback;
    int priority = -2147483647 - 1;
    AnyEnabled<ILayoutElement>(rect.sceneObject(), [&](ILayoutElement* e) {
        const float v = (e->*get)();
        if (v < 0) return false;
        const int p = e->layoutPriority();
        if (p > priority) {
            priority = p;
            value = v;
        } else if (p == priority && v > value) {
            value = v;
        }
        return false;
    });
    return value;
}

void Calculate(RectTransform* rect, bool horizontal) {
    if (rect == nullptr) return;
    SceneObject* o = rect->sceneObject();
    std::vector<ILayoutElement*>& stack = L().elements;
    const StackSlots<ILayoutElement> slots{stack, stack.size()};
    const std::size_t n = PushEnabled<ILayoutElement>(o, stack);
    // A rectangle with nothing to lay out ends the walk: controllers further down are roots of
    // their own.
    if (n == 0 && !HasGroup(o)) return;
    // Children go first, so that a group can add up sizes its children have already worked out.
    for (int i = 0; i < o->childCount(); ++i) Calculate(o->GetChild(i)->rectTransform(), horizontal);
    // By index: a walk inside these calls may grow the stack and move it.
    for (std::size_t k = slots.base; k < slots.base + n; ++k) {
        if (horizontal)
            stack[k]->CalculateLayoutInputHorizontal();
        else
            stack[k]->CalculateLayoutInputVertical();
    }
}

// Works from the top down, the reverse of Calculate: a rectangle is settled before its children
// are controlled. It ends at the first object without an enabled controller.
void Control(RectTransform* rect, bool horizontal) {
    if (rect == nullptr) return;
    SceneObject* o = rect->sceneObject();
    std::vector<ILayoutController*>& stack = L().controllers;
    const StackSlots<ILayoutController> slots{stack, stack.size()};
    const std::size_t n = PushEnabled<ILayoutController>(o, stack);
    if (n == 0) return;
    auto run = [horizontal](ILayoutController* c) {
        if (horizontal)
            c->SetLayoutHorizontal();
        else
            c->SetLayoutVertical();
    };
    // Controllers that size their own rectangle run before those that place children, so the
    // children are laid out in the final size.
    for (std::size_t k = slots.base; k < slots.base + n; ++k)
        if (CachedCast<ILayoutSelfController>(stack[k]) != nullptr) run(stack[k]);
    for (std::size_t k = slots.base; k < slots.base + n; ++k)
        if (CachedCast<ILayoutSelfController>(stack[k]) == nullptr) run(stack[k]);
    for (int i = 0; i < o->childCount(); ++i) Control(o->GetChild(i)->rectTransform(), horizontal);
}

}  // namespace

// ---- LayoutUtility ----

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    // Never below the minimum: a minimum of 100 with a preferred size of 60 gives 100.
    return std::max(GetMinSize(rect, axis),
                    Property(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rect) {
    // One enabled component that asks to be ignored is enough.
    return AnyEnabled<ILayoutIgnorer>(rect.sceneObject(), [](ILayoutIgnorer* i) { return i->ignoreLayout(); });
}

// ---- LayoutRebuilder ----

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (root == nullptr || root->sceneObject() == nullptr) return;
    // The order matters: the widths are set before heights are calculated, so a height that
    // depends on the width, such as that of wrapped text, sees the final one.
    Calculate(root, true);
    Control(root, true);
    Calculate(root, false);
    Control(root, false);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (rect == nullptr || rect->sceneObject() == nullptr) return;
    L().marked.emplace_back(RootOf(rect));
}

// Collects the roots, removes duplicates, rebuilds from the outside in and then notes the state
// each component was left in.
void LayoutRebuilder::RebuildMarked() {
    Layouts& l = L();
    const std::uint64_t hierarchy = SceneObject::hierarchyVersion();
    // The kept list, taken for this rebuild (a rebuild started inside it would find it empty).
    std::vector<RectTransform*> roots;
    roots.swap(l.roots);
    roots.clear();
    // Hands the larger buffer back on every way out, including the early return and an exception.
    struct GiveBack {
        std::vector<RectTransform*>& roots;
        std::vector<RectTransform*>& kept;
        ~GiveBack() {
            if (roots.capacity() > kept.capacity()) kept.swap(roots);
        }
    } giveBack{roots, l.roots};
    // The root is looked up again because the hierarchy may have changed since the mark. Marks on
    // inactive objects are dropped; a layout component marks itself again in OnEnable.
    for (const auto& m : l.marked)
        if (RectTransform* r = m.Get(); r != nullptr && r->sceneObject()->activeInHierarchy()) roots.push_back(RootOf(r));
    l.marked.clear();
    for (LayoutComponent* c : l.components) {
        if (!c->isActiveAndEnabled()) continue;
        const std::uint64_t key = c->InputKey();
        // Catches changes nobody marked, such as a rectangle resized from outside. Any change of
        // the hierarchy counts for all enabled components, wherever it happened.
        if (c->dirty_ || key != c->lastKey_ || hierarchy != c->lastHierarchy_) {
            if (RectTransform* rt = c->sceneObject()->rectTransform()) roots.push_back(RootOf(rt));
        }
    }
    if (roots.empty()) return;
    // Sorting by address brings equal roots together, which std::unique needs to remove the
    // repeats.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    // Outer roots first: an inner root's rectangle may be sized by an outer one. Among roots
    // of one depth the address order stays (as a stable sort kept it; std::stable_sort would take
    // a buffer from the heap each rebuild).
    std::sort(roots.begin(), roots.end(), [](RectTransform* a, RectTransform* b) {
        const int da = Depth(a->sceneObject()), db = Depth(b->sceneObject());
        return da != db ? da < db : std::less<RectTransform*>()(a, b);
    });
    for (RectTransform* r : roots) {
        try {
            // A failure in one root is logged and the remaining roots are still rebuilt.
            ForceRebuildLayoutImmediate(r);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    // What the rebuild set is what the controllers now stand on.
    const std::uint64_t after = SceneObject::hierarchyVersion();
    for (LayoutComponent* c : l.components) {
        if (!c->isActiveAndEnabled()) continue;
        // Only the flag is cleared. A mark made during the rebuild stays in `marked` and is
        // handled in the next pass.
        c->dirty_ = false;
        c->lastKey_ = c->InputKey();
        c->lastHierarchy_ = after;
    }
}

// ---- LayoutComponent ----

LayoutComponent::LayoutComponent() {
    L().components.push_back(this);
    detail::RegisterCanvasLayoutPass(&LayoutRebuilder::RebuildMarked);
}

LayoutComponent::~LayoutComponent() { std::erase(L().components, this); }

// The flag alone would do for an enabled component, but RebuildMarked skips disabled ones, so the
// root is marked as well. Without a scene object only the flag is set.
void LayoutComponent::SetDirty() {
    dirty_ = true;
    if (RectTransform* rt = sceneObject() ? sceneObject()->rectTransform() : nullptr) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void LayoutComponent::OnEnable() { SetDirty(); }

// The mark made here is what gets the group laid out again without this component.
void LayoutComponent::OnDisable() { SetDirty(); }

// A fingerprint of what the layout depends on, compared between passes. It covers the size and not
// the position, so moving a rectangle causes no rebuild. Overrides add their further inputs.
std::uint64_t LayoutComponent::InputKey() const {
    const RectTransform* rt = sceneObject()->rectTransform();
    if (rt == nullptr) return 0;
    const Rect r = rt->rect();
    return Mix(Mix(0xcbf29ce484222325ull, r.width), r.height);
}

// ---- LayoutElement ----

void LayoutElement::SetIgnoreLayout(bool on) {
    if (ignoreLayout_ == on) return;
    ignoreLayout_ = on;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int p) {
    if (layoutPriority_ == p) return;
    layoutPriority_ = p;
    SetDirty();
}

void LayoutElement::Change(float& field, float v) {
    // Setting the same value again costs no rebuild.
    if (field == v) return;
    field = v;
    SetDirty();
}

// Copies plain values only, so the clone map isn't needed. `original` must be a LayoutElement, as
// the cast doesn't check it.
void LayoutElement::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const LayoutElement&>(original);
    ignoreLayout_ = o.ignoreLayout_;
    minWidth_ = o.minWidth_;
    minHeight_ = o.minHeight_;
    preferredWidth_ = o.preferredWidth_;
    preferredHeight_ = o.preferredHeight_;
    flexibleWidth_ = o.flexibleWidth_;
    flexibleHeight_ = o.flexibleHeight_;
    layoutPriority_ = o.layoutPriority_;
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    if (horizontalFit_ == m) return;
    horizontalFit_ = m;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m) {
    if (verticalFit_ == m) return;
    verticalFit_ = m;
    SetDirty();
}

// Axis 0 is the width, any other the height. An unconstrained axis keeps its size.
void ContentSizeFitter::Fit(int axis) {
    RectTransform* rt = sceneObject()->rectTransform();
    const FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
    if (rt == nullptr || mode == FitMode::Unconstrained) return;
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const ContentSizeFitter&>(original);
    horizontalFit_ = o.horizontalFit_;
    verticalFit_ = o.verticalFit_;
}

// ---- AspectRatioFitter ----

void AspectRatioFitter::SetAspectMode(AspectMode m) {
    if (aspectMode_ == m) return;
    aspectMode_ = m;
    SetDirty();
}

void AspectRatioFitter::SetAspectRatio(float r) {
    // Clamped before the comparison, so zero and negative ratios become 0.001 and UpdateRect can
    // divide by the ratio.
    r = std::max(r, 0.001f);
    if (aspectRatio_ == r) return;
    aspectRatio_ = r;
    SetDirty();
}

std::uint64_t AspectRatioFitter::InputKey() const {
    std::uint64_t h = LayoutComponent::InputKey();
    // The parent's size is an input too, since two of the modes fit to it. It is mixed in for
    // every mode, so a parent's resize triggers a rebuild in the others as well.
    if (const SceneObject* p = sceneObject()->parent(); p != nullptr && p->rectTransform() != nullptr) {
        const Rect r = p->rectTransform()->rect();
        h = Mix(Mix(h, r.width), r.height);
    }
    return h;
}

void AspectRatioFitter::UpdateRect() {
    RectTransform* rt = sceneObject()->rectTransform();
    if (rt == nullptr || !isActiveAndEnabled()) return;
    const Rect r = rt->rect();
    switch (aspectMode_) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            // A width of 200 at a ratio of 2 gives a height of 100.
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.width / aspectRatio_);
            return;
        case AspectMode::HeightControlsWidth:
            rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.height * aspectRatio_);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const SceneObject* p = sceneObject()->parent();
            const Vector2 parent = p != nullptr && p->rectTransform() != nullptr ? p->rectTransform()->rect().size() : Vector2{};
            // With the anchors at the parent's corners, the size delta is the difference from the
            // parent's size, and zero fills it exactly.
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({1, 1});
            rt->SetAnchoredPosition({0, 0});
            // For a 200 x 100 parent and a ratio of 1, fitting gives delta.x = 100 - 200 = -100, a
            // 100 x 100 square inside. Enveloping gives delta.y = 200 - 100 = 100, a 200 x 200
            // square that covers the parent.
            Vector2 delta{0, 0};
            // Fit: the side that would overflow is cut down; envelope: the other one grows.
            if ((parent.y * aspectRatio_ < parent.x) != (aspectMode_ == AspectMode::FitInParent))
                delta.y = parent.x / aspectRatio_ - parent.y;
            else
                delta.x = parent.y * aspectRatio_ - parent.x;
            rt->SetSizeDelta(delta);
            return;
        }
    }
}

void AspectRatioFitter::CopyFrom(const Component& original, const CloneMap&) {
    const auto& o = static_cast<const AspectRatioFitter&>(original);
    aspectMode_ = o.aspectMode_;
    aspectRatio_ = o.aspectRatio_;
}

}  // namespace engine
