/*
 * Keeps one process-wide device record that Current reads, Set replaces and Reset returns to the
 * struct's defaults, and turns the graphics enums into printable names.
 */
#include "engine/system_info.h"

#include <utility>

namespace engine {

namespace {

// Built on first use, so it is ready even for callers running during static initialisation.
SystemInfo& Record() {
    static SystemInfo s;
    return s;
}

}  // namespace

const char* GraphicsDeviceTypeName(GraphicsDeviceType t) {
    switch (t) {
        case GraphicsDeviceType::Null: return "Null";
        case GraphicsDeviceType::OpenGLES2: return "OpenGLES2";
        case GraphicsDeviceType::OpenGLES3: return "OpenGLES3";
        case GraphicsDeviceType::Vulkan: return "Vulkan";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Null";
}

const char* GraphicsTierName(GraphicsTier t) {
    switch (t) {
        case GraphicsTier::Tier1: return "Tier1";
        case GraphicsTier::Tier2: return "Tier2";
        case GraphicsTier::Tier3: return "Tier3";
    }
    return "Tier1";
}

const char* DepthStencilFormatName(DepthStencilFormat f) {
    switch (f) {
        case DepthStencilFormat::None: return "None";
        case DepthStencilFormat::D16_UNorm: return "D16_UNorm";
        case DepthStencilFormat::D24_UNorm_S8_UInt: return "D24_UNorm_S8_UInt";
        case DepthStencilFormat::D32_SFloat_S8_UInt: return "D32_SFloat_S8_UInt";
    }
    return "None";
}

// Requests fall into two classes: 1 to 16 bits give depth16, while 17, 24 or 32 give depth24.
DepthStencilFormat SystemInfo::GetDepthStencilFormat(int depthBits) const {
    if (depthBits <= 0) return DepthStencilFormat::None;
    return depthBits <= 16 ? depth16 : depth24;
}

const SystemInfo& SystemInfo::Current() { return Record(); }
// Assigns in place, so references obtained from Current stay valid and see the new values.
void SystemInfo::Set(SystemInfo info) { Record() = std::move(info); }
void SystemInfo::Reset() { Record() = SystemInfo{}; }

}  // namespace engine
