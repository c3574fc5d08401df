/*
 * Copies one camera's settings to another, setter by setter, as they are at the moment of the
 * call; position, rotation and the enabled state are not among them.
 */
#include "screenfx/camera_settings.h"

void screenfx::CopyCameraSettings(engine::Camera& to, const engine::Camera& from) {
    to.SetNearClipPlane(from.nearClipPlane());
    to.SetFarClipPlane(from.farClipPlane());
    to.SetFieldOfView(from.fieldOfView());
    to.SetOrthographic(from.orthographic());
    to.SetOrthographicSize(from.orthographicSize());
    to.SetDepth(from.depth());
    to.SetCullingMask(from.cullingMask());
    to.SetClearFlags(from.clearFlags());
    to.SetBackgroundColor(from.backgroundColor());
    to.SetLayerCullDistances(from.layerCullDistances());
}
