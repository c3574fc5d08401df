#pragma once
// What the device reports about itself: processor, memory, graphics device and the render formats
// it supports. Process-wide, main thread. The defaults are what a mid-range phone reports; tests
// and the app may set another record.
#include <set>
#include <string>

namespace engine {

enum class GraphicsDeviceType { Null, OpenGLES2, OpenGLES3, Vulkan };
enum class GraphicsTier { Tier1, Tier2, Tier3 };
// Colour formats of render targets.
enum class RenderTextureFormat { ARGB32, ARGBHalf, RGB111110Float, DefaultHDR, RFloat, RHalf, Depth, Shadowmap, RGB565 };
// Depth-stencil formats the device may pick for a requested depth.
enum class DepthStencilFormat { None, D16_UNorm, D24_UNorm_S8_UInt, D32_SFloat_S8_UInt };

const char* GraphicsDeviceTypeName(GraphicsDeviceType t);
const char* GraphicsTierName(GraphicsTier t);
const char* DepthStencilFormatName(DepthStencilFormat f);

struct SystemInfo {
    std::string deviceModel = "XC Phone 7";
    std::string processorType = "ARMv8 Processor rev 13 (aarch64)";
    int processorCount = 8;
    int processorFrequency = 2400;  // MHz
    int systemMemorySize = 5632;    // MB
    std::string graphicsDeviceName = "XC Mobile GPU";
    std::string graphicsDeviceVersion = "OpenGL ES 3.2";
    GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::OpenGLES3;
    int graphicsMemorySize = 1024;  // MB
    // The largest width or height of a texture the device can use.
    int maxTextureSize = 8192;
    bool supportsImageEffects = true;
    bool supportsRenderTextures = true;
    int supportsStencil = 1;  // > 0: a stencil buffer is available
    bool supportsInstancing = true;
    GraphicsTier graphicsTier = GraphicsTier::Tier2;
    std::set<RenderTextureFormat> renderTextureFormats = {
        RenderTextureFormat::ARGB32,     RenderTextureFormat::ARGBHalf, RenderTextureFormat::RGB111110Float,
        RenderTextureFormat::DefaultHDR, RenderTextureFormat::RHalf,    RenderTextureFormat::Depth,
        RenderTextureFormat::Shadowmap};
    // What the device picks for 16 and for 24 (or more) depth bits.
    DepthStencilFormat depth16 = DepthStencilFormat::D16_UNorm;
    DepthStencilFormat depth24 = DepthStencilFormat::D24_UNorm_S8_UInt;

    bool SupportsRenderTextureFormat(RenderTextureFormat f) const { return renderTextureFormats.count(f) != 0; }
    // None for 0 bits.
    DepthStencilFormat GetDepthStencilFormat(int depthBits) const;

    // The record in force.
    static const SystemInfo& Current();
    static void Set(SystemInfo info);
    // Back to the built-in phone record.
    static void Reset();
};

}  // namespace engine
