#pragma once
// Keeps a UI object over a moving object of the world: every frame the target's world position
// goes through the game camera, and the UI object is put at the same screen spot. Two rules:
// the older one places the object in the UI camera's world; the newer one (nextEdition) in the
// canvas's design units, with a distance rule that shows a child (controlShow) only while the
// target is near the main role and grows it in when it is revealed. When its target is gone the
// component removes its own object, delayTime seconds later.
//
// The two camera matrices are worked out once a frame for every follow target, from the
// cameras of the one that steps first. Main thread only.
#include <optional>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object.h"

class UIFollowTarget : public engine::Component {
public:
    // Nothing when either object is missing; otherwise takes or adds the component on src.
    static void Create(engine::SceneObject* src, engine::SceneObject* tar, bool is_next = false,
                       std::optional<int> show_height = std::nullopt);
    // Each value is taken only when above 0.
    static void ChangeShowScaleSpeed(float show_scale_speed, float out_size);

    void SetGameCamera(engine::Camera* camera) { gameCamera = camera; }
    void SetControlShow(engine::SceneObject* object) { controlShow = object; }
    // True freezes the object where it is.
    void SetVisible(bool val) { mIsVisible = val; }
    // Drops the target: the object is removed once delayTime has passed.
    void clearTarget() { target.Reset(); }

    // One frame's work; the engine calls it each frame.
    void FrameStep();

    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::Camera> gameCamera;
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::SceneObject> mTrans;
    float delayTime = 0;
    double deleteTime = -1;
    bool mIsVisible = false;
    bool nextEdition = false;
    int showHeight = 0;
    engine::Ref<engine::SceneObject> controlShow;
    float mShowScale = 1;
    engine::Vector3 pos, lastPos;
    engine::Vector3 scale{0, 0, 1};

    static inline float mOutSize = 2;
    static inline float mShowScaleSpeed = 0.1f;
    static inline engine::Matrix4x4 simple_mx;
    static inline engine::Matrix4x4 mx;
    static inline int frame = -1;
    static inline engine::Vector4 main_role_pos_info;

    static constexpr float kHiddenZ = -2001.0f;

protected:
    void Awake() override { mTrans = sceneObject(); }
    void Start() override;
    void Update() override { FrameStep(); }

private:
    void PlaceByDesignUnits(engine::Vector3 world);
    // False when the step ends here (the child is hidden, or has just been hidden).
    bool DistanceRule(engine::Vector3 world);
};
