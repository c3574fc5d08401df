#pragma once
// Photos of the game view. Between BeforePhotography and AfterPhotography the main camera's
// post-render chain keeps its last frame; DoPhotography copies it into a screen-sized picture and
// shows that in a raw-image widget, SavePhotography writes the picture as a PNG file into the
// writable folder's "Photography/" and answers its file name. Main thread only.
//
// File names: screen width "_" screen height "_" the seconds from 1970-01-01 08:00 to the
// device's local time ".png", so a second photo within one second replaces the first.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "foundation/singleton.h"

namespace engine {
class Camera;
class RawImage;
}  // namespace engine

class Photography : public Singleton<Photography> {
public:
    // Makes the picture when missing and lets the camera's chain keep its last frame. Null camera:
    // the main camera.
    void BeforePhotography(engine::Camera* mainCamera);
    void KeepPostRenderTexture(engine::Camera* mainCamera, bool keep);
    // Copies the kept frame (or, when there is none, one render of the camera) into the picture and
    // shows it in the widget. Nothing without a widget, a camera or a picture.
    void DoPhotography(engine::RawImage* rawImage, engine::Camera* mainCamera, int width, int height);
    // The saved file's name; "" (logged) without a picture or when the file could not be written,
    // in which case any earlier photo of that name is left whole.
    std::string SavePhotography();
    // Deletes a saved photo given by its bare file name; anything else is refused and logged.
    void DeletePhotography(std::string_view name);
    // Drops the picture and lets the chain stop keeping frames.
    void AfterPhotography(engine::Camera* mainCamera);

    const std::shared_ptr<engine::Texture2D>& screenShot() const { return mScreenShot; }
    // The photo folder, ending in "/".
    static std::string FilePath();
    // The number in a photo's name for a wall clock reading.
    static std::int32_t PhotoSeconds(std::int64_t unixSeconds, std::int32_t utcOffsetSeconds);
    // RGB rows of the picture widened to RGBA, the form the PNG encoder takes.
    static void ToRgba(std::span<const std::uint8_t> rgb, std::vector<std::uint8_t>& rgba);

private:
    std::shared_ptr<engine::Texture2D> mScreenShot;
    std::vector<std::uint8_t> mRgba;  // reused between saves
    std::vector<std::uint8_t> mPng;
};
