/*
 * Serializes the bake parameters and compressed layers to bytes and parses them back. Write and
 * Read go through the same fields in the same order with no tags between them, so a change to one
 * has to be matched in the other. Read checks magic, version, parameters and layers in turn, and
 * fills its output only once everything has passed.
 */
#include "engine/nav_mesh_format.h"

#include <cmath>
#include <cstring>

#include "engine/assets/bundle_format.h"

namespace engine::navdata {
namespace {

using bundle_format::ByteReader;
using bundle_format::ByteWriter;

}  // namespace

std::vector<std::uint8_t> Write(const File& file) {
    ByteWriter w;
    const Params& p = file.params;
    for (char c : kMagic) w.U8(static_cast<std::uint8_t>(c));
    w.U32(kVersion);
    for (float f : p.orig) w.F32(f);
    w.F32(p.cellSize);
    w.F32(p.cellHeight);
    w.I32(p.tileCells);
    w.F32(p.walkableHeight);
    w.F32(p.walkableRadius);
    w.F32(p.walkableClimb);
    w.F32(p.maxSimplificationError);
    w.I32(p.tilesX);
    w.I32(p.tilesZ);
    w.I32(p.maxLayersPerTile);
    w.I32(p.maxObstacles);
    w.I32(p.maxPolysPerTile);
    // The count precedes the layers so that Read can bound it before it reserves memory.
    w.U32(static_cast<std::uint32_t>(file.layers.size()));
    for (const auto& layer : file.layers) w.Blob(layer);
    return std::move(w.bytes());
}

bool Read(std::span<const std::uint8_t> data, File& out, std::string& error) {
    ByteReader r(data);
    Bytes magic;
    std::uint32_t version = 0;
    // The comma expression stores the reason and then yields false, a form each failure below
    // uses. The short circuit keeps memcmp from running on fewer than four bytes.
    if (!r.Raw(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0) return error = "bad magic", false;
    if (!r.U32(version) || version != kVersion) return error = "unsupported version " + std::to_string(version), false;
    Params p;
    bool ok = true;
    // Once a read fails, the short circuit skips the rest, so one test after the last field is
    // enough.
    for (float& f : p.orig) ok = ok && r.F32(f);
    ok = ok && r.F32(p.cellSize) && r.F32(p.cellHeight) && r.I32(p.tileCells) && r.F32(p.walkableHeight) &&
         r.F32(p.walkableRadius) && r.F32(p.walkableClimb) && r.F32(p.maxSimplificationError) && r.I32(p.tilesX) &&
         r.I32(p.tilesZ) && r.I32(p.maxLayersPerTile) && r.I32(p.maxObstacles) && r.I32(p.maxPolysPerTile);
    if (!ok) return error = "truncated parameters", false;
    // This has to come before the range test, whose "less than" comparisons are false for NaN and
    // would let it pass.
    for (float f : {p.orig[0], p.orig[1], p.orig[2], p.cellSize, p.cellHeight, p.walkableHeight, p.walkableRadius,
                    p.walkableClimb, p.maxSimplificationError})
        if (!std::isfinite(f)) return error = "parameter is not a number", false;
    // Layers are at most 255 cells wide (their header holds a byte) and a tile grid must fit
    // Detour's 22 bits of tile and polygon index.
    if (p.cellSize < 0.01f || p.cellHeight < 0.001f || p.tileCells < 8 || p.tileCells > 240 || p.tilesX <= 0 ||
        p.tilesZ <= 0 || p.tilesX > 4096 || p.tilesZ > 4096 ||
        static_cast<std::int64_t>(p.tilesX) * p.tilesZ > (1 << 20) || p.maxLayersPerTile <= 0 ||
        p.maxLayersPerTile > 32 || p.maxObstacles <= 0 || p.maxObstacles > 65535 || p.maxPolysPerTile <= 0 ||
        p.maxPolysPerTile > (1 << 16) || p.walkableHeight < 0 || p.walkableRadius < 0 || p.walkableClimb < 0)
        return error = "parameters out of range", false;
    std::uint32_t count = 0;
    // Each layer takes at least its length word.
    if (!r.Count(count, 4)) return error = "truncated tile count", false;
    // A grid of 2 by 3 tiles with 4 layers each allows at most 24. The cast makes the whole
    // product 64-bit.
    if (count > kMaxLayers ||
        static_cast<std::int64_t>(count) > static_cast<std::int64_t>(p.tilesX) * p.tilesZ * p.maxLayersPerTile)
        return error = "tile count " + std::to_string(count) + " out of range", false;
    // Layers are collected in a local File, so a failure part way leaves the caller's out
    // unchanged.
    File f;
    f.params = p;
    f.layers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Bytes& layer = f.layers.emplace_back();
        if (!r.Blob(layer)) return error = "layer " + std::to_string(i) + " past the end", false;
        if (layer.size() > kMaxLayerBytes)
            return error = "layer " + std::to_string(i) + " length " + std::to_string(layer.size()) + " past the limit", false;
    }
    // The last layer must end exactly where the data ends.
    if (r.remaining() != 0) return error = "trailing bytes", false;
    out = std::move(f);
    return true;
}

}  // namespace engine::navdata
