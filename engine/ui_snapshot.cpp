/*
 * Draws the canvas into a pixel buffer, encodes it as PNG and writes it to a file, either at once
 * or at the end of a chosen frame. The delayed form stores one shared request, which a step at the
 * end of the frame compares with the frame count.
 */
#include "engine/ui_snapshot.h"

#include <vector>

#include "engine/atomic_file.h"
#include "engine/canvas_rasterizer.h"
#include "engine/debug.h"
#include "engine/image_encode.h"
#include "engine/pixel_buffer.h"
#include "engine/player.h"
#include "engine/time.h"

namespace engine {

namespace {

struct Pending {
    std::string path;
    int frame = 0;
};

// Holds a single request, so a newer one replaces one still waiting. It is never deleted, so it
// stays valid during static destruction.
Pending& ThePending() {
    static auto* p = new Pending;
    return *p;
}

void CaptureStep() {
    Pending& p = ThePending();
    // The match is exact: a frame that has already passed never fires.
    if (p.frame <= 0 || Time::frameCount() != p.frame) return;
    const std::string path = p.path;
    // Cleared before writing, so a failed write is not retried.
    p.frame = 0;
    UISnapshot::Write(path);
}

}  // namespace

bool UISnapshot::Write(const std::string& path) {
    // The buffer is kept between calls and shared by them, so calls must not overlap.
    static auto* picture = new PixelBuffer;
    CanvasRasterizer::Render(*picture);
    std::vector<std::uint8_t> png;
    std::string why;
    if (!ImageEncoder::EncodePng(picture->width(), picture->height(), picture->bytes(), png, &why)) {
        Debug::LogError("UISnapshot: the picture cannot be encoded: " + why);
        return false;
    }
    // Not synced: a picture lost to a power cut is simply taken again.
    const AtomicWriteResult r = WriteFileAtomic(path, png, {Durability::kRename});
    if (!r) {
        Debug::LogError("UISnapshot: cannot write " + path + ": " + r.Describe());
        return false;
    }
    Debug::Log("UISnapshot: " + std::to_string(picture->width()) + " x " + std::to_string(picture->height()) +
               " picture of " + std::to_string(CanvasRasterizer::lastDrawCount()) + " graphics written to " + path);
    return true;
}

void UISnapshot::WriteAtFrame(std::string path, int frame) {
    Pending& p = ThePending();
    p.path = std::move(path);
    p.frame = frame;
    // A frame of 0 or less registers nothing and cancels a waiting request.
    if (frame > 0) detail::RegisterSystemStep(FramePhase::EndOfFrame, system_order::kFrameCapture, &CaptureStep);
}

}  // namespace engine
