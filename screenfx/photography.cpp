/*
 * Takes a picture of the camera's view: it copies a render texture into one RGB texture, shows
 * that in a widget, and can write it to disk as a PNG or delete such a file. BeforePhotography has
 * to come first, because DoPhotography and SavePhotography both stop while mScreenShot is empty.
 * It also turns on frame keeping in the camera's PostRenderEffect, which DoPhotography asks for a
 * frame before falling back to an extra render. AfterPhotography drops the picture and turns
 * keeping off again.
 */
#include "screenfx/photography.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/camera.h"
#include "engine/image.h"
#include "engine/image_encode.h"
#include "engine/object.h"
#include "engine/render_texture.h"
#include "engine/safe_path.h"
#include "engine/wall_clock.h"
#include "foundation/path_roots.h"
#include "foundation/qlog.h"
#include "screenfx/post_render_effect.h"

namespace {

engine::Camera* OrMain(engine::Camera* camera) { return camera != nullptr ? camera : engine::Camera::CachedMain(); }

// A null camera, a camera without an object and an object without a chain all come out as null, so
// callers need a single test.
PostRenderEffect* ChainOf(engine::Camera* camera) {
    return camera != nullptr && camera->sceneObject() != nullptr ? camera->sceneObject()->GetComponent<PostRenderEffect>()
                                                                 : nullptr;
}

// The local calendar's 1970-01-01 08:00, the epoch the photo names count from.
constexpr std::int64_t kEpochShift = 8 * 3600;

}  // namespace

std::string Photography::FilePath() { return PathRoots::GetWritablePath("/Photography/"); }

// Adding the offset gives local time and subtracting eight hours moves the zero point. Unix time 0
// with an offset of 28800 gives 0; unix time 86400 with offset 0 gives 57600. The sum is 64-bit
// and is narrowed only at the end.
std::int32_t Photography::PhotoSeconds(std::int64_t unixSeconds, std::int32_t utcOffsetSeconds) {
    return static_cast<std::int32_t>(unixSeconds + utcOffsetSeconds - kEpochShift);
}

void Photography::ToRgba(std::span<const std::uint8_t> rgb, std::vector<std::uint8_t>& rgba) {
    // The division drops a trailing partial pixel: 7 input bytes make 2 pixels and so 8 output
    // bytes.
    const std::size_t n = rgb.size() / 3;
    rgba.resize(n * 4);
    const std::uint8_t* in = rgb.data();
    std::uint8_t* out = rgba.data();
    for (std::size_t i = 0; i < n; ++i, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
    }
}

void Photography::BeforePhotography(engine::Camera* mainCamera) {
    // An existing picture keeps the size it was made with, even if the screen has changed since.
    // DoPhotography therefore clips its copy to the picture as well as to the screen.
    if (!mScreenShot) {
        const int w = engine::Screen::width();
        const int h = engine::Screen::height();
        mScreenShot = std::make_shared<engine::Texture2D>(
            "photographyScreenShot " + std::to_string(w) + "x" + std::to_string(h) + "_RGB24", w, h,
            engine::TextureFormat::RGB24, false);
    }
    // This has to happen before the frame to be photographed is drawn, since the chain decides at
    // the end of its render whether to hold on to the texture.
    KeepPostRenderTexture(mainCamera, true);
}

void Photography::KeepPostRenderTexture(engine::Camera* mainCamera, bool keep) {
    if (PostRenderEffect* chain = ChainOf(OrMain(mainCamera))) chain->KeepPostRenderTexture(keep);
}

void Photography::DoPhotography(engine::RawImage* rawImage, engine::Camera* mainCamera, int width, int height) {
    if (rawImage == nullptr) return;
    engine::Camera* camera = OrMain(mainCamera);
    if (camera == nullptr) {
        QLog::LogWarning("Photography:DoPhotography no camera");
        return;
    }
    QLog::Log("Photography:DoPhotography mainCamera name: {0}", camera->sceneObject()->name());
    if (!mScreenShot) return;

    std::shared_ptr<engine::RenderTexture> source;
    PostRenderEffect* chain = ChainOf(camera);
    if (chain != nullptr) source = chain->GetPostRenderTexture();
    std::shared_ptr<engine::RenderTexture> temporary;
    // There is no source when the camera has no chain or the chain holds no kept frame. The extra
    // render takes its size from the caller, raised to at least 1 in each direction.
    if (!source) {
        const engine::RenderTextureFormat format = engine::RenderTexture::DefaultFormat();
        temporary = engine::RenderTexture::GetTemporary(std::max(width, 1), std::max(height, 1), 24, format);
        temporary->SetName("photographyRT " + std::to_string(width) + "x" + std::to_string(height) + "_24_" +
                           engine::RenderTextureFormatName(format));
        // Nothing has drawn into a fresh target: draw the camera into it once, so the picture
        // shows the view rather than an undrawn buffer.
        std::shared_ptr<engine::RenderTexture> target = camera->targetTexture();
        camera->SetTargetTexture(temporary);
        camera->Render();
        // The camera gets its own target back at once, otherwise its next frames would go on
        // drawing into the temporary one.
        camera->SetTargetTexture(std::move(target));
        // A chain on the camera draws into targets of its own and keeps that frame while keeping is on.
        source = chain != nullptr && chain->GetPostRenderTexture() ? chain->GetPostRenderTexture() : temporary;
    }

    const std::shared_ptr<engine::RenderTexture> previous = engine::RenderTexture::active();
    // ReadPixels reads from the active render texture, so the source must be active during the
    // copy. The one that was active before is put back afterwards, so later drawing is not
    // redirected.
    engine::RenderTexture::SetActive(source);
    // Never more than both the source and the picture hold.
    const int w = std::min({engine::Screen::width(), source->width(), mScreenShot->width()});
    // With a 1920x1080 screen and picture and a 1280x720 source, the copied area is 1280x720.
    const int h = std::min({engine::Screen::height(), source->height(), mScreenShot->height()});
    mScreenShot->ReadPixels(engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    mScreenShot->Apply();
    engine::RenderTexture::SetActive(previous);

    rawImage->SetTexture(mScreenShot);
    // Given back only now, because source may be this very texture and ReadPixels had to finish
    // with it first.
    if (temporary) engine::RenderTexture::ReleaseTemporary(temporary);
}

std::string Photography::SavePhotography() {
    if (!mScreenShot || !mScreenShot->isReadable()) {
        QLog::LogError("Photography:SavePhotography no picture: call BeforePhotography and DoPhotography first");
        return {};
    }
    const engine::WallClock clock = engine::LocalWallClock();
    const std::string fileName = std::to_string(engine::Screen::width()) + "_" +
                                 std::to_string(engine::Screen::height()) + "_" +
                                 std::to_string(PhotoSeconds(clock.unixSeconds, clock.utcOffsetSeconds)) + ".png";
    const std::string folder = FilePath();
    // The error_code overloads report through ec instead of throwing. It is tested only after
    // create_directories, so a folder that does not exist yet is not taken for a failure.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        QLog::Log("Photography:SavePhotography create path is :{0}", folder);
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            QLog::LogError("Photography:SavePhotography cannot create {0}: {1}", folder, ec.message());
            return {};
        }
    }
    const std::string path = folder + fileName;
    QLog::Log("Photography:SavePhotography save path is:{0}", path);

    ToRgba(mScreenShot->pixels(), mRgba);
    std::string error;
    if (!engine::ImageEncoder::EncodePng(mScreenShot->width(), mScreenShot->height(), mRgba, mPng, &error)) {
        QLog::LogError("Photography:SavePhotography encode failed: {0}", error);
        return {};
    }
    const engine::AtomicWriteResult written = engine::WriteFileAtomic(path, std::span<const std::uint8_t>(mPng));
    if (!written) {
        QLog::LogError("Photography:SavePhotography write {0} failed: {1}", path, written.Describe());
        return {};
    }
    return fileName;
}

void Photography::DeletePhotography(std::string_view name) {
    if (name.empty()) {
        QLog::Log("Photography:DeletePhotography not has file name");
        return;
    }
    // Only a photo of the folder: a name from a script must not reach any other file.
    if (!engine::SafePath::IsPlainFileName(name) || name.front() == '/') {
        QLog::LogError("Photography:DeletePhotography refused name {0}", name);
        return;
    }
    const std::string folder = FilePath();
    std::error_code ec;
    // Without the folder there are no photos to delete, so this ends without a log entry.
    if (!std::filesystem::is_directory(folder, ec)) return;
    const std::string path = folder + std::string(name);
    QLog::Log("Photography:DeletePhotography delete path is :{0}", path);
    // Removing a file that does not exist leaves ec clear, so the error below is logged only for
    // real failures such as denied access.
    std::filesystem::remove(path, ec);
    if (ec) QLog::LogError("Photography:DeletePhotography delete {0} failed: {1}", path, ec.message());
}

void Photography::AfterPhotography(engine::Camera* mainCamera) {
    if (mScreenShot) engine::DestroyAsset(mScreenShot.get());
    // With the pointer empty, the next BeforePhotography makes a new picture at the screen size of
    // that moment.
    mScreenShot.reset();
    KeepPostRenderTexture(mainCamera, false);
}
