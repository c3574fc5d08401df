#pragma once
// Canvases and the graphics drawn on them, as far as layout and pointer input need them.
//
// A root canvas (one with no enabled canvas above it) places itself for the screen: in
// screen-space overlay its rectangle covers the screen in pixels (world units are pixels); in
// screen-space camera it stands planeDistance in front of its camera, turned like it and scaled
// so that it fills the camera's view; in world space it stays where it is put. Its rectangle is
// the screen divided by its scale factor, which its CanvasScaler (when enabled) works out from
// the screen. Nested canvases are laid out like any rectangle and only sort: one with
// overrideSorting draws its graphics at its own sorting layer and order.
//
// Draw order, lowest first: by sorting layer, then sorting order (the nearest overriding canvas,
// else the root canvas), then in hierarchy order (parents before children, earlier siblings
// before later ones). A graphic's depth is its place in hierarchy order among the graphics drawn.
//
// Placement is brought up to date at the start of every frame (before pointer events), when a
// raycaster tests a canvas, and by ForceUpdateCanvases.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui_vertex.h"

namespace engine {

class Camera;
class CanvasRenderer;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Extra vertex data a canvas passes to its shaders; flags.
enum class AdditionalCanvasShaderChannels : std::uint32_t {
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

// The project's sorting layers, in drawing order (lowest first). "Default" always exists and
// has id 0; other layers get ids in the order their names are first seen, so an id stays the
// same when the order changes.
class SortingLayer {
public:
    // The project's order; "Default" is appended when the list does not name it.
    static void SetLayers(const std::vector<std::string>& namesInOrder);
    static std::vector<std::string> layerNames();
    // -1 for a name that is not a layer of the project.
    static int NameToID(std::string_view name);
    // "" for an unknown id.
    static std::string IDToName(int id);
    // Its place in drawing order; 0 for an unknown id.
    static int GetLayerValueFromID(int id);
    static int GetLayerValueFromName(std::string_view name);
};

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    // Places every enabled root canvas for the current screen and cameras.
    static void ForceUpdateCanvases();

    // A nested canvas answers its root canvas's mode and camera.
    RenderMode renderMode() const;
    void SetRenderMode(RenderMode mode);
    Camera* worldCamera() const;
    void SetWorldCamera(Camera* camera);
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d);
    // The root canvas's setting counts: graphics snap their rectangles to whole screen pixels.
    bool pixelPerfect() const;
    void SetPixelPerfect(bool on);

    bool overrideSorting() const { return override_; }
    void SetOverrideSorting(bool on);
    int sortingOrder() const { return order_; }
    void SetSortingOrder(int order);
    int sortingLayerID() const { return layerId_; }
    void SetSortingLayerID(int id);
    std::string sortingLayerName() const { return SortingLayer::IDToName(layerId_); }
    // An unknown name is logged and leaves the layer as it is.
    void SetSortingLayerName(std::string_view name);
    // AdditionalCanvasShaderChannels flags: the vertex data beyond position, colour and uv0 that
    // the meshes of its graphics keep (the nearest canvas's flags count). A change rebuilds them.
    std::uint32_t additionalShaderChannels() const { return channels_; }
    void SetAdditionalShaderChannels(std::uint32_t flags);

    // Screen pixels per canvas unit: the scaler's figure when an enabled CanvasScaler is on the
    // root canvas's object, else the root canvas's own (1 unless set).
    float scaleFactor() const;
    void SetScaleFactor(float scale);
    float referencePixelsPerUnit() const;

    bool isRootCanvas() const;
    // The outermost active, enabled canvas at or above this one (this one when it is not).
    Canvas* rootCanvas() const;
    // A root canvas in a screen-space mode takes its place for the screen; others do nothing.
    void UpdatePlacement();

protected:
    bool RequiresRectTransform() const override { return true; }
    void OnEnable() override;
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    // What the last placement was made for.
    struct Placed {
        std::uint64_t screen;
        const Camera* camera;
        std::uint64_t cameraVersion;
        float scale;
        float planeDistance;
        std::uint64_t parent;
        std::uint64_t self;
        bool operator==(const Placed&) const = default;
    };

    RenderMode mode_ = RenderMode::ScreenSpaceOverlay;
    std::optional<Placed> placed_;
    Ref<Camera> camera_;
    float planeDistance_ = 100.0f;
    float scale_ = 1.0f;
    bool pixelPerfect_ = false;
    bool override_ = false;
    int order_ = 0;
    int layerId_ = 0;
    std::uint32_t channels_ = 0;
};

// How a root canvas's scale follows the screen.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // ConstantPixelSize.
    float scaleFactor = 1.0f;
    // ScaleWithScreenSize: the design resolution, and how the screen is matched to it. Expand
    // keeps the whole design area visible (the smaller ratio); Shrink fills the screen with it
    // (the larger); MatchWidthOrHeight blends the two ratios logarithmically (0 width, 1 height).
    Vector2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;
    // ConstantPhysicalSize: dots per inch the design assumes.
    float defaultSpriteDPI = 96.0f;
    float referencePixelsPerUnit = 100.0f;

    // The scale factor for the current screen.
    float ComputeScaleFactor() const;

protected:
    bool RequiresRectTransform() const override { return true; }
    // The canvas takes the new scale at once (changes of the fields wait for the next frame).
    void OnEnable() override;
    void OnDisable() override;
};

// A component that narrows where pointer input finds a graphic on its object or below it.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) = 0;
};

// A component beside a graphic that reshapes its mesh: called at every rebuild of the graphic's
// mesh, in component order, with the freshly made vertices (whether or not it is enabled: each
// modifier decides for itself).
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// Something drawn on a canvas. Its mesh (in its object's local space) is made by OnPopulateMesh,
// passed through the mesh modifiers beside it and handed to its CanvasRenderer; its material and
// texture likewise. What changed is marked dirty and rebuilt once, in the canvas update at the
// end of the frame before anything is drawn: colour, material and subclass settings mark
// themselves; a new rectangle size, another canvas scale (pixel-perfect canvases) or another set
// of shader channels are noticed there.
class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    Color color() const { return color_; }
    virtual void SetColor(Color c);
    // Pointer input finds this graphic only while set.
    bool raycastTarget = true;

    // The material drawn with: its own, else the default UI material.
    std::shared_ptr<Material> material() const;
    void SetMaterial(std::shared_ptr<Material> m);
    static const std::shared_ptr<Material>& defaultGraphicMaterial();
    // The texture drawn with; the engine-wide fallback unless a subclass has one.
    virtual std::shared_ptr<Texture> mainTexture() const;
    // What graphics without a texture of their own draw with (the built-in white texture until
    // set; null sets it back). Process-wide.
    static std::shared_ptr<Texture2D> defaultTexture();
    static void SetDefaultTexture(std::shared_ptr<Texture2D> texture);
    // Sizes the rectangle to the graphic's content; nothing for a plain graphic.
    virtual void SetNativeSize() {}

    RectTransform* rectTransform() const;
    // Made with the graphic; null only on an object being destroyed.
    CanvasRenderer* canvasRenderer() const;
    // The nearest active, enabled canvas at or above the object; null when it is on none.
    Canvas* canvas() const;
    // Its place in drawing order; -1 when it is not drawn (inactive, disabled, on no canvas).
    int depth() const;
    // Its rectangle's bounds on the screen as its canvas's camera sees it; empty on no canvas.
    Rect screenRect() const;
    // The canvas whose sorting layer and order it draws at: the nearest canvas at or above it that
    // overrides sorting, else the root canvas; null when it is on none.
    Canvas* sortingCanvas() const;
    // Its rectangle, on a pixel-perfect screen canvas snapped to whole screen pixels.
    Rect GetPixelAdjustedRect() const;

    // Marks the mesh, the material, or both for the next canvas update.
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    void SetAllDirty() {
        SetVerticesDirty();
        SetMaterialDirty();
    }
    bool verticesDirty() const { return vertsDirty_; }
    bool materialDirty() const { return materialDirty_; }
    // Rebuilds now whatever is marked (the canvas update does this for every marked graphic).
    void Rebuild();

    // Whether pointer input at the screen point passes the filters on its object and above it
    // (up to the nearest canvas that overrides sorting). The point is not tested against the
    // rectangle here.
    virtual bool Raycast(Vector2 screenPoint, Camera* eventCamera) const;

    // Whether the screen point lies in the rectangle as `camera` sees it (null: overlay). The
    // projected rectangle is kept until the object, the camera or the screen changes.
    bool ContainsScreenPoint(Vector2 screenPoint, const Camera* camera) const;
    // The rectangle's bounds on the screen as `camera` sees it, and whether the rectangle is
    // upright there (then the bounds are the rectangle itself).
    Rect screenBounds(const Camera* camera) const;
    bool screenUpright() const { return screen_.axisAligned; }

    // The canvas update: every canvas placed, changes of size noticed, then every marked graphic
    // rebuilt and the clippers applied. Runs at the end of every frame once a graphic exists;
    // drawing calls it too (it does nothing when nothing changed).
    static void UpdateCanvases();

protected:
    bool RequiresRectTransform() const override { return true; }
    void OnEnable() override;
    // The mesh: a quad over the pixel-adjusted rectangle in the graphic's colour, texture
    // coordinates 0..1, corners bottom left, top left, top right, bottom right.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Makes the mesh and hands it to the renderer (an empty mesh for an empty rectangle).
    virtual void UpdateGeometry();
    // Hands the material and main texture to the renderer.
    virtual void UpdateMaterial();
    void CopyFrom(const Component& original, const CloneMap& map) override;

private:
    friend class GraphicRegistry;
    struct ScreenCache {
        const Camera* camera = nullptr;
        std::uint64_t cameraVersion = 0;
        std::uint64_t transformVersion = 0;
        bool valid = false;
        bool axisAligned = false;
        Rect bounds;
    };
    void AddRequiredComponents(SceneObject& object) override;
    void Project(const Camera* camera, std::uint64_t cameraVersion, std::uint64_t transformVersion) const;
    void Queue();
    // Marks the mesh dirty when what it was built for has changed.
    void NoticeChanges(float canvasUnits, bool snapped);
    std::uint64_t PlacementKey(float canvasUnits, bool snapped) const;

    Color color_{1, 1, 1, 1};
    std::shared_ptr<Material> material_;
    mutable Ref<CanvasRenderer> renderer_;
    // Worked out by the registry when the scene's shape changes.
    Canvas* canvas_ = nullptr;
    Canvas* sortCanvas_ = nullptr;
    Canvas* lastCanvas_ = nullptr;
    int depth_ = -1;
    bool excluded_ = false;
    std::vector<Component*> filters_;
    mutable ScreenCache screen_;
    // The canvas update.
    bool vertsDirty_ = true;
    bool materialDirty_ = true;
    bool queued_ = false;
    bool emptyLogged_ = false;
    // What the mesh was last built for.
    Rect builtRect_{0, 0, -1, -1};
    std::uint32_t builtChannels_ = 0;
    std::uint64_t builtPlacement_ = 0;
};

// The graphics pointer input tests, by canvas.
class GraphicRegistry {
public:
    // The raycastable graphics whose nearest canvas is this one, front-most (deepest) first.
    static const std::vector<Graphic*>& GetGraphicsForCanvas(const Canvas* canvas);
    // Takes a graphic out of its canvas's list until it is enabled again or moves to another
    // canvas (a graphic is only ever on the list of its own canvas).
    static void UnregisterGraphicForCanvas(const Canvas* canvas, Graphic* graphic);
    static void RegisterGraphicForCanvas(const Canvas* canvas, Graphic* graphic);
    // Every graphic that is drawn (active, enabled, on a canvas), in depth order.
    static const std::vector<Graphic*>& GetDrawnGraphics();

private:
    friend class Graphic;
    // Canvases, depths and filters again after a change of the scene's shape.
    static void Refresh();
};

namespace detail {
// Runs after the graphics of every canvas update are rebuilt (the clippers apply their clips).
using CanvasUpdatePass = void (*)();
void RegisterCanvasUpdatePass(CanvasUpdatePass pass);
// Runs after the canvases are placed and before any graphic is looked at (layouts size the
// rectangles the graphics are built for); also makes the canvas update run every frame.
void RegisterCanvasLayoutPass(CanvasUpdatePass pass);
}  // namespace detail

}  // namespace engine
