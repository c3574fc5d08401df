/*
 * Renders the scene's cameras at the end of each frame and converts between screen, viewport and
 * world coordinates. The first Camera constructed registers RenderCameras as a system step; it
 * collects the enabled cameras, orders them by depth and calls Render on each. Render runs the
 * hooks on the camera's own object, then the listeners shared by all cameras, records one
 * CameraRender command, passes the picture through the image hooks and finishes with the
 * post-render callbacks. Callbacks may destroy cameras, so cameras are held through Ref handles
 * and checked again after user code has run. The matrices are computed on request from the
 * settings and the object's placement.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/graphics.h"
#include "engine/player.h"
#include "engine/render_texture.h"

namespace engine {

namespace {

// Never below 1, so the conversions that divide by the screen size have a nonzero divisor even
// before there is a screen.
float ScreenW() { return static_cast<float>(Screen::width() > 0 ? Screen::width() : 1); }
float ScreenH() { return static_cast<float>(Screen::height() > 0 ? Screen::height() : 1); }

struct Placement {
    Vector3 position;
    Quaternion rotation;
};

// A camera without a scene object counts as standing at the origin, unrotated.
Placement PlacementOf(const Camera& c) {
    const SceneObject* o = c.sceneObject();
    if (o == nullptr) return {{}, Quaternion::identity()};
    return {o->position(), o->rotation()};
}

// One list serves every camera and both moments, before and after a render. An entry whose fn is
// empty has been removed and waits to be swept out.
struct Listeners {
    struct Entry {
        int id;
        bool pre;
        Camera::Listener fn;
    };
    std::vector<Entry> entries;
    int nextId = 1;
    int walking = 0;  // listener walks going on: removal only empties the entry
};

// Allocated once and never deleted, so it can still be used while other static objects are being
// destroyed at exit.
Listeners& TheListeners() {
    static auto* l = new Listeners();
    return *l;
}

void CallListeners(Camera& camera, bool pre) {
    Listeners& l = TheListeners();
    ++l.walking;
    // By index: a listener may add another (seen from the next render on) or remove one.
    const std::size_t n = l.entries.size();
    for (std::size_t i = 0; i < n && i < l.entries.size(); ++i)
        if (l.entries[i].pre == pre && l.entries[i].fn) l.entries[i].fn(camera);
    // A listener may render another camera, which starts a walk inside this one. Only the
    // outermost walk erases, because erasing earlier would shift the entries under the indices of
    // those still going on.
    if (--l.walking == 0)
        std::erase_if(l.entries, [](const Listeners::Entry& e) { return !e.fn; });
}

// Stable and without a heap buffer (std::stable_sort takes one every call); camera lists are short.
template <class Less>
void StableSortCameras(std::vector<Camera*>& v, Less less) {
    // An insertion sort: each camera is rotated to just behind the last one in the sorted front
    // part that is not greater. With depths 0, 1, 0 the third moves between the other two and
    // stays behind its equal.
    for (auto it = v.begin(); it != v.end(); ++it) std::rotate(std::upper_bound(v.begin(), it, *it, less), it, it + 1);
}

// Fills `out` with the enabled cameras of the active part of the scene, in instance id order;
// without a player it is left empty.
void CollectCameras(std::vector<Camera*>& out) {
    out.clear();
    Player* p = Player::Current();
    if (p == nullptr) return;
    // An explicit stack, kept between frames: a deep tree cannot exhaust the call stack and a
    // frame's walk allocates nothing once warm.
    static auto* stack = new std::vector<SceneObject*>();
    for (int r = p->rootCount() - 1; r >= 0; --r) stack->push_back(p->GetRoot(r));
    while (!stack->empty()) {
        SceneObject* o = stack->back();
        stack->pop_back();
        // Skipping an inactive object also leaves its children unvisited, so testing activeSelf at
        // each level amounts to testing the whole chain of parents.
        if (!o->activeSelf()) continue;
        for (int i = 0; i < o->componentCount(); ++i)
            if (auto* c = dynamic_cast<Camera*>(o->GetComponentAt(i)); c != nullptr && c->enabled()) out.push_back(c);
        // Pushed last to first, so that the first child is popped next and the walk follows
        // hierarchy order.
        for (int i = o->childCount() - 1; i >= 0; --i) stack->push_back(o->GetChild(i));
    }
    StableSortCameras(out, [](Camera* a, Camera* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

// The frame's camera renders, by depth; the list is kept so a frame allocates nothing.
void RenderCameras() {
    static auto* cameras = new std::vector<Camera*>();
    static auto* refs = new std::vector<Ref<Camera>>();
    CollectCameras(*cameras);
    // The list arrives in id order and this sort is stable, so cameras of equal depth draw in id
    // order, the same from frame to frame.
    StableSortCameras(*cameras, [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    // A render may destroy another camera; each is checked before it draws.
    refs->clear();
    for (Camera* c : *cameras) refs->emplace_back(c);
    for (const Ref<Camera>& c : *refs)
        if (Camera* cam = c.Get(); cam != nullptr && cam->isActiveAndEnabled()) cam->Render();
}

// The hooks of a component, or null when it is disabled or has none. Render asks again in every
// pass, so a component switched off by an earlier callback gets no further calls.
CameraHooks* HooksOf(Component* c) {
    if (c == nullptr || !c->enabled()) return nullptr;
    return dynamic_cast<CameraHooks*>(c);
}

}  // namespace

// By default the picture is passed on unchanged. An override has to fill the destination itself,
// since the next hook, or the target, gets only what is there.
void CameraHooks::OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                                const std::shared_ptr<RenderTexture>& destination) {
    Graphics::Blit(source, destination);
}

// The step is registered with the first camera and just once; a second registration would draw
// every camera twice a frame.
Camera::Camera() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kCameraRender, &RenderCameras);
}

// Looks the main camera up only when the remembered one is gone. A camera that is merely disabled
// or loses its tag stays the answer, and a failed lookup is tried again on the next call.
Camera* Camera::CachedMain() {
    static auto* cached = new Ref<Camera>();
    if (cached->Get() == nullptr) *cached = main();
    return cached->Get();
}

// Takes over settings, targets and replacement shader, and raises the settings version once for
// all of them. Textures and shader are shared with the other camera, not duplicated. Placement and
// layer follow only if both cameras have a scene object.
void Camera::CopyFrom(const Camera& other) {
    if (&other == this) return;
    near_ = other.near_;
    far_ = other.far_;
    fov_ = other.fov_;
    orthoSize_ = other.orthoSize_;
    orthographic_ = other.orthographic_;
    depth_ = other.depth_;
    aspectSet_ = other.aspectSet_;
    rect_ = other.rect_;
    projectionSet_ = other.projectionSet_;
    worldToCameraSet_ = other.worldToCameraSet_;
    projection_ = other.projection_;
    worldToCamera_ = other.worldToCamera_;
    cullingMask_ = other.cullingMask_;
    clearFlags_ = other.clearFlags_;
    background_ = other.background_;
    cull_ = other.cull_;
    target_ = other.target_;
    colorBuffer_ = other.colorBuffer_;
    depthBuffer_ = other.depthBuffer_;
    replacement_ = other.replacement_;
    replacementTag_ = other.replacementTag_;
    useOcclusionCulling = other.useOcclusionCulling;
    allowHDR = other.allowHDR;
    allowMSAA = other.allowMSAA;
    ++settingsVersion_;
    SceneObject* mine = sceneObject();
    const SceneObject* theirs = other.sceneObject();
    if (mine != nullptr && theirs != nullptr) {
        mine->SetPosition(theirs->position());
        mine->SetRotation(theirs->rotation());
        mine->SetLayer(theirs->layer());
    }
}

// A target texture and a pair of target buffers exclude each other: setting either one drops the
// other.
void Camera::SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
    target_ = std::move(texture);
    colorBuffer_.reset();
    depthBuffer_.reset();
}

void Camera::SetTargetBuffers(std::shared_ptr<RenderTexture> color, std::shared_ptr<RenderTexture> depth) {
    target_.reset();
    colorBuffer_ = std::move(color);
    depthBuffer_ = std::move(depth);
}

void Camera::SetReplacementShader(std::shared_ptr<Shader> shader, std::string replacementTag) {
    replacement_ = std::move(shader);
    replacementTag_ = std::move(replacementTag);
}

void Camera::ResetReplacementShader() {
    replacement_.reset();
    replacementTag_.clear();
}

// The id is what RemoveRenderListener takes. Pre and post listeners draw from the same counter, so
// an id is enough to find the entry in either role.
int Camera::AddPreRenderListener(Listener listener) {
    Listeners& l = TheListeners();
    l.entries.push_back({l.nextId, true, std::move(listener)});
    return l.nextId++;
}

int Camera::AddPostRenderListener(Listener listener) {
    Listeners& l = TheListeners();
    l.entries.push_back({l.nextId, false, std::move(listener)});
    return l.nextId++;
}

// An unknown id does nothing. During a walk the entry is only emptied, and CallListeners sweeps it
// out once the outermost walk ends.
void Camera::RemoveRenderListener(int id) {
    Listeners& l = TheListeners();
    for (auto& e : l.entries)
        if (e.id == id) e.fn = nullptr;
    if (l.walking == 0) std::erase_if(l.entries, [](const Listeners::Entry& e) { return !e.fn; });
}

void Camera::Render() {
    SceneObject* o = sceneObject();
    // A callback that calls Render on the camera being drawn gets nothing, which stops endless
    // recursion; rendering a different camera from there works.
    if (rendering_ || o == nullptr) return;
    rendering_ = true;
    const Ref<Camera> self(this);
    for (int i = 0; i < o->componentCount(); ++i)
        if (CameraHooks* h = HooksOf(o->GetComponentAt(i))) h->OnPreRender();
    // Callbacks may have destroyed this camera, so the handle is asked before any member is
    // touched again. The same test follows each later round of callbacks.
    if (self.Get() == nullptr) return;
    CallListeners(*this, true);
    if (self.Get() == nullptr) return;

    // Hooks may have pointed the camera elsewhere: the target is read after them.
    const std::shared_ptr<RenderTexture> target = activeColorTarget();
    // Counted before drawing, because the number decides whether the camera draws straight into
    // its target or into a temporary, and which hook is the last.
    int imageHooks = 0;
    for (int i = 0; i < o->componentCount(); ++i)
        if (CameraHooks* h = HooksOf(o->GetComponentAt(i)); h != nullptr && h->wantsRenderImage()) ++imageHooks;

    std::shared_ptr<RenderTexture> drawn = target;
    if (imageHooks > 0) {
        // Without a target texture the picture goes to the screen, so the temporary takes the
        // camera's viewport size in pixels.
        const int w = target ? target->width() : pixelWidth(), h = target ? target->height() : pixelHeight();
        drawn = RenderTexture::GetTemporary(w, h, 24, RenderTexture::DefaultFormat());
    }
    RenderCommand& c = Graphics::mutableRecord().Add(RenderCommandType::CameraRender);
    c.camera = this;
    c.cameraName = o->name();
    c.target = drawn.get();
    // With image hooks the temporary supplies depth as well, and the camera's own depth buffer is
    // not used for this render.
    c.depthTarget = imageHooks > 0 ? drawn.get() : depthBuffer().get();
    c.cullingMask = cullingMask_;
    if (replacement_) c.shaderName = replacement_->name();
    c.color = background_;
    c.invertCulling = Graphics::invertCulling();
    // Both flags fill with the background colour here. With any other clear flag the texture keeps
    // what it held, and without a texture there is nothing to fill.
    if (drawn && (clearFlags_ == CameraClearFlags::SolidColor || clearFlags_ == CameraClearFlags::Skybox))
        drawn->Fill(Color32::From(background_));

    if (imageHooks > 0) {
        // Each hook reads what the one before wrote, and the last writes to the real target. With
        // three hooks: drawn to a first temporary, that to a second, the second to the target.
        // Each source is released as soon as its hook returns, so this loop holds at most two
        // temporaries at a time.
        std::shared_ptr<RenderTexture> current = drawn;
        int left = imageHooks;
        // Ends once the counted number has run, so a hook switched on meanwhile cannot run after
        // the target has been written.
        for (int i = 0; i < o->componentCount() && left > 0; ++i) {
            CameraHooks* h = HooksOf(o->GetComponentAt(i));
            if (h == nullptr || !h->wantsRenderImage()) continue;
            --left;
            std::shared_ptr<RenderTexture> dst =
                left == 0 ? target : RenderTexture::GetTemporary(current->width(), current->height(), 0, current->format());
            h->OnRenderImage(current, dst);
            RenderTexture::ReleaseTemporary(current);
            current = std::move(dst);
            if (self.Get() == nullptr) {
                // The camera is gone, but the temporary just written still has to be given back.
                // With left at 0, current is the target itself, which was not borrowed and must
                // not be released.
                if (left > 0 && current) RenderTexture::ReleaseTemporary(current);
                return;
            }
        }
        // A hook switched off meanwhile: what was drawn still reaches the target.
        if (left > 0 && current != target) {
            Graphics::Blit(current, target);
            RenderTexture::ReleaseTemporary(current);
        }
    }

    for (int i = 0; i < o->componentCount(); ++i)
        if (CameraHooks* h = HooksOf(o->GetComponentAt(i))) h->OnPostRender();
    if (self.Get() == nullptr) return;
    CallListeners(*this, false);
    rendering_ = false;
}

// Looks only at the one object FindWithTag returns. If none of its cameras is enabled the result
// is null, even if another object carries the tag too.
Camera* Camera::main() {
    if (Player::Current() == nullptr) return nullptr;
    SceneObject* tagged = SceneObject::FindWithTag("MainCamera");
    if (tagged == nullptr) return nullptr;
    for (Camera* c : tagged->GetComponents<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    CollectCameras(out);
    return out;
}

void Camera::SetOrthographic(bool on) {
    if (orthographic_ == on) return;
    orthographic_ = on;
    ++settingsVersion_;
}

// A set aspect wins. Otherwise it is the shape of the viewport on the screen: 1920x1080 with a
// rect half as wide gives 960 / 1080, about 0.89. An empty viewport falls back to the screen's
// shape, which avoids a division by zero.
float Camera::aspect() const {
    if (aspectSet_ > 0.0f) return aspectSet_;
    const float w = ScreenW() * rect_.width, h = ScreenH() * rect_.height;
    return w > 0.0f && h > 0.0f ? w / h : ScreenW() / ScreenH();
}

void Camera::SetRect(Rect r) {
    // Clipped to the target as engines do: a viewport never reaches outside 0..1.
    const float x0 = std::clamp(r.x, 0.0f, 1.0f), y0 = std::clamp(r.y, 0.0f, 1.0f);
    // The far corner is clipped, not the width: x = -0.25 with width 1 covers 0 to 0.75, so the
    // width becomes 0.75. A negative size ends as 0.
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f), y1 = std::clamp(r.y + r.height, 0.0f, 1.0f);
    const Rect clipped{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    if (clipped == rect_) return;
    rect_ = clipped;
    ++settingsVersion_;
}

// Zero is the stored mark for "not set", so a zero or negative argument does the same as
// ResetAspect.
void Camera::SetAspect(float aspect) { Set(aspectSet_, aspect > 0.0f ? aspect : 0.0f); }
void Camera::ResetAspect() { Set(aspectSet_, 0.0f); }

// The matrix replaces the computed one until ResetProjectionMatrix. The version rises on every
// call, even for an equal matrix, as the two are not compared.
void Camera::SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    projectionSet_ = true;
    ++settingsVersion_;
}
void Camera::ResetProjectionMatrix() {
    if (!projectionSet_) return;
    projectionSet_ = false;
    ++settingsVersion_;
}
void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
    worldToCamera_ = m;
    worldToCameraSet_ = true;
    ++settingsVersion_;
}
void Camera::ResetWorldToCameraMatrix() {
    if (!worldToCameraSet_) return;
    worldToCameraSet_ = false;
    ++settingsVersion_;
}
int Camera::pixelWidth() const {
    const std::shared_ptr<RenderTexture>& t = activeColorTarget();
    const float base = t ? static_cast<float>(t->width()) : ScreenW();
    // Rounded to the nearest pixel, so half of a 1919 pixel base is 960 and not 959.
    return static_cast<int>(std::round(base * rect_.width));
}
int Camera::pixelHeight() const {
    const std::shared_ptr<RenderTexture>& t = activeColorTarget();
    const float base = t ? static_cast<float>(t->height()) : ScreenH();
    return static_cast<int>(std::round(base * rect_.height));
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projectionSet_) return projection_;
    if (orthographic_) {
        // orthoSize_ is half the visible height: a size of 5 at an aspect of 2 shows 10 units
        // vertically and 20 horizontally.
        const float h = orthoSize_, w = orthoSize_ * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
    }
    return Matrix4x4::Perspective(fov_, aspect(), near_, far_);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (worldToCameraSet_) return worldToCamera_;
    const SceneObject* o = sceneObject();
    // Built with a scale of one, so a scaled scene object does not stretch the view.
    const Matrix4x4 world = o ? Matrix4x4::TRS(o->position(), o->rotation(), Vector3::one()) : Matrix4x4::identity();
    // Scene objects face along +z while view space looks down -z, hence the flip: a point 10 units
    // ahead gets z = -10.
    return Matrix4x4::Scale({1, 1, -1}) * world.inverse();
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const Placement pl = PlacementOf(*this);
    if (orthographic_) {
        // Orthographic rays are all parallel; only their starting point on the near plane depends
        // on the screen point.
        return Ray(ScreenToWorldPoint({screenPoint.x, screenPoint.y, near_}), pl.rotation * Vector3::forward());
    }
    float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
    // Through the viewport: its own edges are -1 and 1.
    const float vw = std::max(ScreenW() * rect_.width, 1e-6f), vh = std::max(ScreenH() * rect_.height, 1e-6f);
    // Maps the viewport's edges to -1 and 1. On a 1000 pixel screen with rect x 0.5 and width 0.5,
    // x = 750 gives 2 * 250 / 500 - 1 = 0, the middle.
    float nx = 2.0f * (screenPoint.x - rect_.x * ScreenW()) / vw - 1.0f;
    float ny = 2.0f * (screenPoint.y - rect_.y * ScreenH()) / vh - 1.0f;
    Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
    // local has z = 1, so multiplying by near_ puts the origin on the near plane rather than at
    // the camera.
    return Ray(pl.position + pl.rotation * (local * near_), pl.rotation * local);
}

// The z of the result is the distance along the camera's forward axis. Behind a perspective camera
// it is negative and x and y come out mirrored, so callers have to look at z before using them.
Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Placement pl = PlacementOf(*this);
    const Vector3 v = pl.rotation.Inverse() * (worldPoint - pl.position);
    float nx = 0, ny = 0;
    if (orthographic_) {
        nx = v.x / (orthoSize_ * aspect());
        ny = v.y / orthoSize_;
    } else {
        // A point in the camera's own plane has no projection; it is put at the centre.
        if (std::fabs(v.z) < 1e-7f) return {ScreenW() * 0.5f, ScreenH() * 0.5f, 0.0f};
        const float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
        nx = v.x / (v.z * tanHalf * aspect());
        ny = v.y / (v.z * tanHalf);
    }
    // From -1..1 to pixels: ny = 0.5 on a screen 1080 high gives 0.75 * 1080 = 810.
    return {(nx + 1.0f) * 0.5f * ScreenW(), (ny + 1.0f) * 0.5f * ScreenH(), v.z};
}

// The reverse of WorldToScreenPoint, with screenPoint.z as the distance in front of the camera. In
// perspective the offset grows with that distance, so z = 0 gives the camera's own position for
// every pixel.
Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const Placement pl = PlacementOf(*this);
    const float nx = 2.0f * screenPoint.x / ScreenW() - 1.0f;
    const float ny = 2.0f * screenPoint.y / ScreenH() - 1.0f;
    Vector3 local;
    if (orthographic_) {
        local = {nx * orthoSize_ * aspect(), ny * orthoSize_, screenPoint.z};
    } else {
        const float tanHalf = std::tan(fov_ * 0.5f * Quaternion::kDegToRad);
        local = {nx * tanHalf * aspect() * screenPoint.z, ny * tanHalf * screenPoint.z, screenPoint.z};
    }
    return pl.position + pl.rotation * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screenPoint) const {
    return {screenPoint.x / ScreenW(), screenPoint.y / ScreenH(), screenPoint.z};
}

// A number that changes when the transform, the settings or the screen size have changed since the
// last call; changes are noticed only when someone asks. The serial is shared by all cameras, so a
// new number never repeats one given to another camera, and a cache can compare this value alone.
std::uint64_t Camera::projectionVersion() const {
    static std::uint64_t serial = 0;
    const std::uint64_t t = sceneObject() ? sceneObject()->transformVersion() : 0;
    const std::uint64_t s = settingsVersion_;
    const std::uint64_t sc = Screen::sizeVersion();
    if (t != seenTransform_ || s != seenSettings_ || sc != seenScreen_) {
        seenTransform_ = t;
        seenSettings_ = s;
        seenScreen_ = sc;
        version_ = ++serial;
    }
    return version_;
}

}  // namespace engine
