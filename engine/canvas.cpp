#include "engine/canvas.h"

#include <algorithm>

#include "engine/application.h"

namespace engine {

namespace {

std::vector<Graphic*>& Graphics() {
    static std::vector<Graphic*> all;
    return all;
}

Canvas* UsableCanvas(const SceneObject* o) {
    for (Canvas* c : o->GetComponents<Canvas>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

// Sibling indices from the root down: hierarchy order is the order of these paths.
std::vector<int> HierarchyPath(const SceneObject* o) {
    std::vector<int> path;
    for (; o; o = o->parent()) path.push_back(o->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

int SortingOrderOf(const Graphic& g) {
    Canvas* outer = nullptr;
    for (const SceneObject* o = g.sceneObject(); o; o = o->parent()) {
        if (Canvas* c = UsableCanvas(o)) {
            if (c->overrideSorting()) return c->sortingOrder();
            outer = c;
        }
    }
    return outer ? outer->sortingOrder() : 0;
}

}  // namespace

// ---- Canvas ----

float Canvas::scaleFactor() const {
    if (reference_.x > 0 && reference_.y > 0) {
        float sx = static_cast<float>(Screen::width()) / reference_.x;
        float sy = static_cast<float>(Screen::height()) / reference_.y;
        return std::max(std::min(sx, sy), 1e-6f);
    }
    return scale_ > 0 ? scale_ : 1e-6f;
}

Canvas* Canvas::rootCanvas() {
    Canvas* outer = isActiveAndEnabled() ? this : nullptr;
    for (const SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent())
        if (Canvas* c = UsableCanvas(o)) outer = c;
    return outer;
}

// ---- Graphic ----

Graphic::Graphic() { Graphics().push_back(this); }

Graphic::~Graphic() { std::erase(Graphics(), this); }

Canvas* Graphic::canvas() const {
    for (const SceneObject* o = sceneObject(); o; o = o->parent())
        if (Canvas* c = UsableCanvas(o)) return c;
    return nullptr;
}

Rect Graphic::screenRect() const {
    Canvas* near = canvas();
    Canvas* root = near ? near->rootCanvas() : nullptr;
    if (!root) return {};
    float scale = root->scaleFactor();
    Vector3 local = root->sceneObject()->InverseTransformPoint(sceneObject()->position());
    float cx = static_cast<float>(Screen::width()) * 0.5f + local.x * scale;
    float cy = static_cast<float>(Screen::height()) * 0.5f + local.y * scale;
    float w = std::max(size_.x, 0.0f) * scale, h = std::max(size_.y, 0.0f) * scale;
    return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    if (!raycastTarget || !isActiveAndEnabled() || canvas() == nullptr) return false;
    Rect r = screenRect();
    return r.width > 0 && r.height > 0 && r.Contains(screenPoint);
}

std::vector<Graphic*> Graphic::RaycastAll(Vector2 screenPoint) {
    struct Hit {
        Graphic* g;
        int order;
        std::vector<int> path;
    };
    std::vector<Hit> hits;
    for (Graphic* g : Graphics())
        if (g->Raycast(screenPoint)) hits.push_back({g, SortingOrderOf(*g), HierarchyPath(g->sceneObject())});
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.order != b.order) return a.order > b.order;
        return std::lexicographical_compare(b.path.begin(), b.path.end(), a.path.begin(), a.path.end());
    });
    std::vector<Graphic*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.g);
    return out;
}

}  // namespace engine
