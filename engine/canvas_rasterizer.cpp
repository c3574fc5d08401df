/*
 * Draws the canvas UI on the CPU in one pass over a sorted list. Render updates the canvases,
 * turns each drawable graphic into an Item, sorts the items, then walks them while keeping a stack
 * of open masks whose depth is the stencil reference. Draw converts one item's mesh to screen
 * space and hands it to the triangle rasteriser. Mask chains are kept between calls and rebuilt
 * when the hierarchy version or the drawn list changes; buffers are reused through one shared
 * cache.
 */
#include "engine/canvas_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/canvas_renderer.h"
#include "engine/mask.h"
#include "engine/rasterizer.h"

namespace engine {

namespace {

// One graphic to draw, with its sort keys copied in so that the comparison calls nothing. Its
// pointers are borrowed and are used only within the Render that filled it.
struct Item {
    Graphic* graphic;
    CanvasRenderer* renderer;
    const Camera* camera;  // null: overlay
    const Canvas* root;
    int group;  // 0 canvases with a camera, 1 overlay
    float cameraDepth;
    int layer;
    int order;
    int depth;
    int maskFirst;  // the masks above it, outermost first, in Cache::chain
    int maskCount;
    const Mask* ownMask;  // a mask on its own object: it draws the mask
};

// Everything kept between Renders. The mask arrays are reused while shape and graphics still
// match; items and open are refilled each time. first, count and own run parallel to graphics, and
// first and count mark a slice of chain.
struct Cache {
    // Starts at a value a version counter is not expected to hold, so the first Render builds the
    // chains.
    std::uint64_t shape = ~0ull;
    // Per graphic of the drawn list (same order): its masks.
    std::vector<Graphic*> graphics;
    std::vector<int> first, count;
    std::vector<const Mask*> own;
    std::vector<const Mask*> chain;

    std::vector<Item> items;
    std::vector<raster::Vertex> vertices;
    std::vector<std::uint8_t> stencil;
    std::vector<const Item*> open;  // masks drawn whose graphics are still being masked
    int drawn = 0;
};

// Allocated once and never deleted, so no destructor runs at exit. Nothing locks it: only one
// thread may render at a time.
Cache& TheCache() {
    static auto* c = new Cache;
    return *c;
}

const Mask* EnabledMask(const SceneObject* o) {
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* m = dynamic_cast<const Mask*>(o->GetComponentAt(i)); m && m->MaskEnabled()) return m;
    return nullptr;
}

bool OverridesSorting(const SceneObject* o) {
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* c = dynamic_cast<const Canvas*>(o->GetComponentAt(i)); c && c->isActiveAndEnabled() && c->overrideSorting())
            return true;
    return false;
}

// An overriding canvas cuts a graphic off from the masks above that canvas. With parents P1
// (mask), P2 (mask and overriding canvas) and P3 (mask), from the inside out, the chain is P2, P1:
// P2's mask is added before the walk stops.
void BuildChains(Cache& c, const std::vector<Graphic*>& drawn) {
    c.graphics = drawn;
    c.first.clear();
    c.count.clear();
    c.own.clear();
    c.chain.clear();
    for (Graphic* g : drawn) {
        const SceneObject* o = g->sceneObject();
        const int first = static_cast<int>(c.chain.size());
        c.own.push_back(o ? EnabledMask(o) : nullptr);
        if (o != nullptr && !OverridesSorting(o))
            for (const SceneObject* at = o->parent(); at != nullptr; at = at->parent()) {
                if (const Mask* m = EnabledMask(at)) c.chain.push_back(m);
                if (OverridesSorting(at)) break;
            }
        // The walk went upwards, but Render compares chains with its open masks from the outermost
        // in.
        std::reverse(c.chain.begin() + first, c.chain.end());
        c.first.push_back(first);
        c.count.push_back(static_cast<int>(c.chain.size()) - first);
    }
}

// Without a camera, world x and y are taken as screen pixels as they stand.
Vector2 ToScreen(const Camera* camera, Vector3 world) {
    if (camera == nullptr) return world.xy();
    return camera->WorldToScreenPoint(world).xy();
}

// The result points into the texture's own pixels without copying, so the texture must outlive the
// draw. Only a failed upload clears drawable; a missing texture or one with no pixels keeps the
// default white.
raster::Texture TextureOf(const std::shared_ptr<Texture>& t, bool& drawable) {
    raster::Texture out;
    drawable = true;
    if (!IsAlive(t)) return out;  // white
    const Texture::Uploaded& u = t->uploaded();
    if (u.failed) {
        drawable = false;
        return out;
    }
    if (u.rgba.empty() || u.width <= 0 || u.height <= 0) return out;
    out.rgba = u.rgba.data();
    out.width = u.width;
    out.height = u.height;
    out.repeat = t->wrapMode() == TextureWrapMode::Repeat;
    out.bilinear = t->filterMode() != FilterMode::Point;
    out.uniform = u.uniform;
    out.uniformColor = u.uniformColor;
    return out;
}

// A mask passes through here twice, to raise the stencil and to lower it. Both passes must cover
// the same pixels, so the early returns depend on the item alone and not on op.
void Draw(PixelBuffer& target, Cache& c, const Item& item, raster::StencilOp op, std::uint8_t ref, bool writeColor) {
    const CanvasRenderer* cr = item.renderer;
    const std::vector<UIVertex>& mesh = cr->vertices();
    const SceneObject* o = item.graphic->sceneObject();
    if (mesh.empty() || cr->indices().empty() || o == nullptr) return;
    raster::State state;
    bool drawable = true;
    state.texture = TextureOf(cr->texture(), drawable);
    if (!drawable) return;
    static const std::string kColor = "_Color";
    if (const std::shared_ptr<Material>& m = cr->material(); IsAlive(m) && m->HasProperty(kColor))
        state.tint = Color32::From(m->color());
    if (cr->hasRectClipping() && item.root != nullptr && item.root->sceneObject() != nullptr) {
        // The clip is in the root canvas's space.
        const SceneObject* space = item.root->sceneObject();
        const Rect r = cr->clipRect();
        const Vector2 a = ToScreen(item.camera, space->TransformPoint({r.xMin(), r.yMin(), 0}));
        const Vector2 b = ToScreen(item.camera, space->TransformPoint({r.xMax(), r.yMax(), 0}));
        // One canvas unit measured in pixels, to scale the softness: if a unit spans 2 pixels, a
        // softness of 10 fades over 20. The min, max and fabs below keep the clip valid when the
        // canvas is mirrored.
        const Vector2 unit = ToScreen(item.camera, space->TransformPoint({r.xMin() + 1, r.yMin() + 1, 0})) - a;
        state.clip.enabled = true;
        state.clip.xMin = std::min(a.x, b.x);
        state.clip.xMax = std::max(a.x, b.x);
        state.clip.yMin = std::min(a.y, b.y);
        state.clip.yMax = std::max(a.y, b.y);
        state.clip.softnessX = cr->clippingSoftness().x * std::fabs(unit.x);
        state.clip.softnessY = cr->clippingSoftness().y * std::fabs(unit.y);
    }
    if (op != raster::StencilOp::Off) {
        state.stencil.buffer = &c.stencil;
        state.stencil.op = op;
        state.stencil.ref = ref;
        state.stencil.writeColor = writeColor;
    }
    c.vertices.resize(mesh.size());
    const Matrix4x4& toWorld = o->localToWorldMatrix();
    for (std::size_t i = 0; i < mesh.size(); ++i) {
        const UIVertex& v = mesh[i];
        const Vector2 p = ToScreen(item.camera, toWorld.MultiplyPoint3x4(v.position));
        c.vertices[i] = {p.x, p.y, v.uv0.x, v.uv0.y, v.color};
    }
    raster::DrawTriangles(target, c.vertices.data(), static_cast<int>(c.vertices.size()), cr->indices().data(),
                          static_cast<int>(cr->indices().size()), state);
}

}  // namespace

int CanvasRasterizer::lastDrawCount() { return TheCache().drawn; }

void CanvasRasterizer::Render(PixelBuffer& target, Color32 background) {
    Graphic::UpdateCanvases();
    Cache& c = TheCache();
    target.Resize(std::max(Screen::width(), 0), std::max(Screen::height(), 0));
    target.Clear(background);
    c.drawn = 0;
    if (target.empty()) return;

    const std::vector<Graphic*>& drawn = GraphicRegistry::GetDrawnGraphics();
    // The mask arrays are indexed by position in the drawn list, so a changed order calls for a
    // rebuild as much as a changed hierarchy does.
    if (c.shape != SceneObject::hierarchyVersion() || c.graphics != drawn) {
        BuildChains(c, drawn);
        c.shape = SceneObject::hierarchyVersion();
    }
    Camera* mainCamera = nullptr;
    // Kept apart from the pointer so that a null main camera is not looked up again for every
    // graphic.
    bool mainLooked = false;
    c.items.clear();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        Graphic* g = drawn[i];
        CanvasRenderer* cr = g->canvasRenderer();
        const Canvas* canvas = g->canvas();
        const Canvas* sorting = g->sortingCanvas();
        if (cr == nullptr || cr->cull || canvas == nullptr || sorting == nullptr) continue;
        const Canvas* root = canvas->rootCanvas();
        if (root == nullptr) root = canvas;
        const RenderMode mode = root->renderMode();
        const Camera* camera = nullptr;
        if (mode != RenderMode::ScreenSpaceOverlay) {
            camera = root->worldCamera();
            // Only world space falls back to the main camera, and is skipped without one. A
            // screen-space camera canvas with no camera keeps null and is drawn and sorted as an
            // overlay.
            if (camera == nullptr && mode == RenderMode::WorldSpace) {
                if (!mainLooked) {
                    mainCamera = Camera::main();
                    mainLooked = true;
                }
                camera = mainCamera;
                if (camera == nullptr) continue;
            }
        }
        c.items.push_back({g, cr, camera, root, camera ? 0 : 1, camera ? camera->depth() : 0.0f,
                           SortingLayer::GetLayerValueFromID(sorting->sortingLayerID()), sorting->sortingOrder(),
                           g->depth(), c.first[i], c.count[i], c.own[i]});
    }
    // The group outranks the rest: an overlay of order -5 still draws over a camera canvas of
    // order 100.
    std::sort(c.items.begin(), c.items.end(), [](const Item& a, const Item& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.cameraDepth != b.cameraDepth) return a.cameraDepth < b.cameraDepth;
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.depth < b.depth;
    });

    const std::size_t pixels = static_cast<std::size_t>(target.width()) * static_cast<std::size_t>(target.height());
    bool stencilClear = false;
    c.open.clear();
    auto closeMask = [&]() {
        const Item* top = c.open.back();
        // Redraws the mask without colour to undo its increment. The reference counts the mask
        // itself, so this must come before the pop.
        Draw(target, c, *top, raster::StencilOp::Decrement, static_cast<std::uint8_t>(c.open.size()), false);
        c.open.pop_back();
    };
    for (const Item& item : c.items) {
        // Masks still open that are not above this graphic are done.
        std::size_t common = 0;
        // With A and B open, a graphic under A alone closes B and draws at reference 1. One under
        // A and C also closes B, but is skipped because C is not open.
        while (common < c.open.size() && common < static_cast<std::size_t>(item.maskCount) &&
               c.open[common]->ownMask == c.chain[static_cast<std::size_t>(item.maskFirst) + common])
            ++common;
        while (c.open.size() > common) closeMask();
        // A mask above it that did not draw (it sorts elsewhere) leaves it nowhere to show.
        if (common < static_cast<std::size_t>(item.maskCount)) continue;
        // The stencil allows 255 nested masks.
        if (item.ownMask != nullptr && c.open.size() < 255) {
            // The stencil is sized and zeroed at the first mask of a Render, so a picture without
            // masks never touches it.
            if (!stencilClear) {
                c.stencil.assign(pixels, 0);
                stencilClear = true;
            }
            Draw(target, c, item, raster::StencilOp::Increment, static_cast<std::uint8_t>(c.open.size()),
                 item.ownMask->showMaskGraphic());
            c.open.push_back(&item);
        } else if (!c.open.empty()) {
            // A mask met with 255 already open also lands here: it draws as a plain graphic and is
            // not pushed, so the graphics under it are skipped.
            Draw(target, c, item, raster::StencilOp::Test, static_cast<std::uint8_t>(c.open.size()), true);
        } else {
            Draw(target, c, item, raster::StencilOp::Off, 0, true);
        }
        ++c.drawn;
    }
    // Masks still open need no closing pass, since the next Render zeroes the stencil before using
    // it. Clearing also drops the pointers into items.
    c.open.clear();
}

}  // namespace engine
