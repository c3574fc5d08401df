/*
 * Reads and writes the binary bundle format: a fixed header, a directory of names and offsets,
 * then one payload per asset. ByteWriter and ByteReader carry the primitive values, and the Encode
 * and Decode overloads pair up field by field, so a change to one side must be made in the other.
 * Loading goes through ReadFixedHeader first, then ReadDirectory with the header it filled, then
 * Decode on a payload. A reader's first failure sticks and stops later reads, which lets decoders
 * run several reads before they check. Bounded JSON parsing for component fields sits at the end.
 */
#include "engine/assets/bundle_format.h"

#include <bit>
#include <climits>
#include <cstring>
#include <set>
#include <utility>

namespace engine::bundle_format {

// ---- ByteWriter ----

void ByteWriter::U16(std::uint16_t v) {
    // Low byte first, whatever the byte order of the machine: 0x1234 is written as 34 12.
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}

// Shifts by 0, 8, 16 and 24 bits, so 0x01020304 goes out as 04 03 02 01.
void ByteWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Same low-byte-first order over eight bytes, used for offsets and sizes in the bundle.
void ByteWriter::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes the bit pattern, not a rounded text form, so the value read back is bit for bit the same,
// negative zero included.
void ByteWriter::F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }

// A byte count followed by the bytes, without a terminator: "ab" takes 4 + 2 = 6 bytes, an empty
// text 4.
void ByteWriter::Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

// Puts a length before the bytes, unlike Raw, so more data can follow and a reader knows where the
// block stops.
void ByteWriter::Blob(ByteSpan b) {
    U32(static_cast<std::uint32_t>(b.size()));
    Raw(b);
}

// ---- ByteReader ----

bool ByteReader::Fail(std::string why) {
    // Keeps the first reason only. Later failures are mostly consequences of it and would hide the
    // real cause. Returning false lets callers write "return Fail(...)".
    if (error_.empty()) error_ = std::move(why);
    return false;
}

// Every fixed-size and counted read passes through here, so this is the one place where bounds are
// checked and the position moves forward. On failure neither p nor the position is touched.
bool ByteReader::Take(std::size_t n, const std::uint8_t*& p) {
    if (!ok()) return false;
    // Compares with what is left instead of adding n to the position, since that sum could wrap
    // for a huge n.
    if (n > remaining())
        return Fail("needs " + std::to_string(n) + " bytes at " + std::to_string(pos_) + ", only " +
                    std::to_string(remaining()) + " left");
    // Points into the input without copying, so it is good only while the input memory lives;
    // callers copy out of it at once.
    p = in_.data() + pos_;
    pos_ += n;
    return true;
}

bool ByteReader::U8(std::uint8_t& v) {
    const std::uint8_t* p;
    if (!Take(1, p)) return false;
    v = p[0];
    return true;
}

bool ByteReader::U16(std::uint16_t& v) {
    const std::uint8_t* p;
    if (!Take(2, p)) return false;
    // The first byte is the low one: 34 12 gives 0x34 | 0x1200 = 0x1234.
    v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return true;
}

bool ByteReader::U32(std::uint32_t& v) {
    const std::uint8_t* p;
    if (!Take(4, p)) return false;
    v = 0;
    // Runs from the last byte down, so the highest byte enters first and is shifted up by those
    // after it; 04 03 02 01 gives 0x01020304.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return true;
}

bool ByteReader::U64(std::uint64_t& v) {
    const std::uint8_t* p;
    if (!Take(8, p)) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return true;
}

// Reads the unsigned pattern and converts it, so FF FF FF FF comes back as -1. The target keeps
// its old value when the read fails.
bool ByteReader::I32(std::int32_t& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ByteReader::F32(float& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
}

bool ByteReader::Str(std::string& s, std::size_t maxLength) {
    std::uint32_t n;
    if (!U32(n)) return false;
    // Checked before the bytes are taken, so an overlong text is reported as such even when the
    // input does hold that many bytes.
    if (n > maxLength) return Fail("a text of " + std::to_string(n) + " bytes is longer than allowed");
    const std::uint8_t* p;
    if (!Take(n, p)) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

bool ByteReader::Blob(Bytes& b) {
    std::uint32_t n;
    if (!U32(n)) return false;
    // The length is bounded by Take inside Raw before anything is allocated, so a wild length
    // fails instead of reserving memory.
    return Raw(n, b);
}

bool ByteReader::Raw(std::size_t n, Bytes& b) {
    const std::uint8_t* p;
    if (!Take(n, p)) return false;
    b.assign(p, p + n);
    return true;
}

// Reads an element count and refuses one that the remaining bytes cannot hold, so that callers may
// reserve or resize by it. With 20 bytes left and elements of at least 8, 20 / 8 = 2, so a count
// of 3 fails. Passing 0 as the element size turns the check off.
bool ByteReader::Count(std::uint32_t& n, std::size_t minElementSize) {
    if (!U32(n)) return false;
    if (minElementSize > 0 && n > remaining() / minElementSize)
        return Fail("a count of " + std::to_string(n) + " does not fit in the " + std::to_string(remaining()) +
                    " bytes left");
    return true;
}

// Takes everything left, possibly nothing, and so must be the last read of a payload. After an
// earlier failure it leaves b alone.
void ByteReader::Rest(Bytes& b) {
    if (!ok()) return;
    b.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.end());
    pos_ = in_.size();
}

// Succeeds only if the whole input was used. Leftover bytes count as an error, because they mean
// writer and reader disagree on the layout.
bool ByteReader::End() {
    if (!ok()) return false;
    if (remaining() != 0) return Fail(std::to_string(remaining()) + " bytes left over");
    return true;
}

namespace {

// Common ending of the decoders: turns the reader's sticky state into a result and a message. The
// error text is written on failure only.
bool Finish(ByteReader& r, std::string& error) {
    if (r.End()) return true;
    error = r.error();
    return false;
}

// A usable name is not empty and holds no zero byte, which would cut it short wherever it is
// handled as a C string.
bool PlainName(std::string_view s) { return !s.empty() && s.find('\0') == std::string_view::npos; }

// The smallest encoded text is its 4-byte length with no characters. The minimum element sizes
// passed to Count are built from this.
constexpr std::size_t kStrMin = 4;

// Writes any four floats in argument order; rectangles, borders and vectors use it as well as
// colours.
void PutColor(ByteWriter& w, float a, float b, float c, float d) {
    w.F32(a);
    w.F32(b);
    w.F32(c);
    w.F32(d);
}

// The && chain evaluates left to right, which is what keeps the reads in the order PutColor wrote
// them.
bool GetFour(ByteReader& r, float& a, float& b, float& c, float& d) {
    return r.F32(a) && r.F32(b) && r.F32(c) && r.F32(d);
}

// Shared by single sprites and atlases, so both store a sprite identically; GetSprite must follow
// the same order.
void PutSprite(ByteWriter& w, const SpriteData& s) {
    w.Str(s.name);
    w.Str(s.texture);
    PutColor(w, s.rect.x, s.rect.y, s.rect.width, s.rect.height);
    w.F32(s.pivot.x);
    w.F32(s.pivot.y);
    PutColor(w, s.border.x, s.border.y, s.border.z, s.border.w);
}

// Two texts and ten floats, four for the rectangle, two for the pivot and four for the border: 8 +
// 40 = 48 bytes at least.
constexpr std::size_t kSpriteMin = 2 * kStrMin + 10 * 4;

bool GetSprite(ByteReader& r, SpriteData& s) {
    return r.Str(s.name) && r.Str(s.texture) && GetFour(r, s.rect.x, s.rect.y, s.rect.width, s.rect.height) &&
           r.F32(s.pivot.x) && r.F32(s.pivot.y) && GetFour(r, s.border.x, s.border.y, s.border.z, s.border.w);
}

}  // namespace

// ---- container ----

bool ReadFixedHeader(ByteSpan first, std::uint64_t available, FixedHeader& header, std::string& error) {
    // Both lengths matter: first is the piece at hand and available is the size of the whole. This
    // check also guarantees that the unchecked reads below have their bytes.
    if (first.size() < kFixedHeaderSize || available < kFixedHeaderSize) {
        error = "shorter than a bundle header";
        return false;
    }
    if (std::memcmp(first.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a bundle file (bad magic)";
        return false;
    }
    // Skips the 4 magic bytes just compared.
    ByteReader r(first.subspan(4, kFixedHeaderSize - 4));
    std::uint16_t version = 0, flags = 0;
    std::uint32_t reserved = 0;
    r.U16(version);
    r.U16(flags);
    r.U32(header.directorySize);
    r.U32(header.assetCount);
    r.U32(header.dependencyCount);
    r.U32(reserved);
    r.U64(header.bundleSize);
    // The version is judged before the other fields, since their meaning depends on it.
    if (version != kVersion) {
        error = "unsupported bundle version " + std::to_string(version);
        return false;
    }
    // Both fields are written as zero by WriteBundle, so anything else marks a layout this reader
    // does not know.
    if (flags != 0 || reserved != 0) {
        error = "unknown header flags";
        return false;
    }
    // The directory size counts the fixed header too, so it can't be smaller than that.
    // ReadDirectory relies on this when it skips the header, and on the bundle being no smaller
    // than its directory.
    if (header.directorySize < kFixedHeaderSize || header.bundleSize < header.directorySize) {
        error = "bad directory or bundle size in the header";
        return false;
    }
    if (header.directorySize > kMaxDirectorySize) {
        error = "a directory of " + std::to_string(header.directorySize) + " bytes exceeds the limit of " +
                std::to_string(kMaxDirectorySize) + " bytes";
        return false;
    }
    // Only a shortage is an error; bytes beyond the stated bundle size are accepted.
    if (header.bundleSize > available) {
        error = "truncated: the header says " + std::to_string(header.bundleSize) + " bytes, only " +
                std::to_string(available) + " are there";
        return false;
    }
    return true;
}

// Expects a header that ReadFixedHeader accepted, and bytes that span the directory from the very
// start of the bundle. On failure d may be partly filled and should be dropped.
bool ReadDirectory(ByteSpan bytes, const FixedHeader& header, Directory& d, std::string& error) {
    if (bytes.size() != header.directorySize) {
        error = "the directory is incomplete";
        return false;
    }
    // The header fields are already known, so reading starts with the bundle name behind them.
    ByteReader r(bytes.subspan(kFixedHeaderSize));
    r.Str(d.bundleName);
    r.Str(d.mainAsset);
    if (r.ok() && !PlainName(d.bundleName)) r.Fail("the bundle has no name");
    // The dependency count comes from the header, not from Count, so the same test is made by hand
    // before reserve.
    if (r.ok() && header.dependencyCount > r.remaining() / kStrMin) r.Fail("too many dependencies for the directory");
    if (r.ok()) d.dependencies.reserve(header.dependencyCount);
    for (std::uint32_t i = 0; r.ok() && i < header.dependencyCount; ++i) {
        std::string dep;
        if (r.Str(dep) && !PlainName(dep)) r.Fail("a dependency has no name");
        // A bad name is still stored, but the failure ends the loop and the whole result.
        d.dependencies.push_back(std::move(dep));
    }
    // A name length, the type byte with 3 bytes of padding, then offset and size: 4 + 4 + 8 + 8 =
    // 24 bytes at least.
    constexpr std::size_t kEntryMin = kStrMin + 4 + 8 + 8;
    if (r.ok() && header.assetCount > r.remaining() / kEntryMin) r.Fail("too many assets for the directory");
    if (r.ok()) d.assets.reserve(header.assetCount);
    std::set<std::pair<std::string_view, AssetType>> seen;
    for (std::uint32_t i = 0; r.ok() && i < header.assetCount; ++i) {
        AssetEntry e;
        // The padding bytes are read to keep the position right, and their values are not looked
        // at.
        std::uint8_t type = 0, pad[3] = {};
        if (!(r.Str(e.name) && r.U8(type) && r.U8(pad[0]) && r.U8(pad[1]) && r.U8(pad[2]) && r.U64(e.offset) &&
              r.U64(e.size)))
            break;
        if (!PlainName(e.name)) {
            r.Fail("asset " + std::to_string(i) + " has no name");
        } else if (!IsKnownAssetType(type)) {
            // The size is compared with bundleSize - offset, which cannot go below zero once the
            // offset has passed, whereas offset + size could wrap. In a bundle of 100 bytes with a
            // 60-byte directory, offset 90 with size 10 fits and size 11 does not.
            r.Fail("asset '" + e.name + "' has an unknown type " + std::to_string(type));
        } else if (e.offset < header.directorySize || e.offset > header.bundleSize ||
                   e.size > header.bundleSize - e.offset) {
            r.Fail("asset '" + e.name + "' lies outside the bundle");
        }
        e.type = static_cast<AssetType>(type);
        d.assets.push_back(std::move(e));
    }
    // Runs after the loop because the set holds views into the names in d.assets: a growing vector
    // would move the strings and leave the views dangling. The key is name and type together, so a
    // texture and a sprite may share a name.
    if (r.ok()) {
        for (const auto& e : d.assets)
            if (!seen.emplace(e.name, e.type).second) {
                r.Fail("asset '" + e.name + "' of type " + AssetTypeName(e.type) + " is there twice");
                break;
            }
    }
    // An empty main asset means there is none. Otherwise an entry with that name must exist, of
    // whatever type.
    if (r.ok() && !d.mainAsset.empty()) {
        bool found = false;
        for (const auto& e : d.assets) found = found || e.name == d.mainAsset;
        if (!found) r.Fail("the main asset '" + d.mainAsset + "' is not in the bundle");
    }
    return Finish(r, error);
}

// Builds the whole bundle and fills in the offset and size of each entry of d on the way. Payloads
// match assets by index: an asset without a payload gets size 0, and surplus payloads are not
// written.
Bytes WriteBundle(Directory& d, const std::vector<Bytes>& payloads) {
    // Captures d by reference, so the second call sees the offsets set after the first one.
    auto directoryBytes = [&d](std::uint64_t bundleSize) {
        ByteWriter w;
        w.Raw(ByteSpan(kMagic, sizeof kMagic));
        w.U16(kVersion);
        w.U16(0);
        w.U32(0);  // directory size, patched below
        w.U32(static_cast<std::uint32_t>(d.assets.size()));
        w.U32(static_cast<std::uint32_t>(d.dependencies.size()));
        w.U32(0);
        w.U64(bundleSize);
        w.Str(d.bundleName);
        w.Str(d.mainAsset);
        for (const auto& dep : d.dependencies) w.Str(dep);
        for (const auto& e : d.assets) {
            w.Str(e.name);
            w.U8(static_cast<std::uint8_t>(e.type));
            w.U8(0);
            w.U8(0);
            w.U8(0);
            w.U64(e.offset);
            w.U64(e.size);
        }
        Bytes out = std::move(w.bytes());
        std::uint32_t size = static_cast<std::uint32_t>(out.size());
        // The directory size sits behind 4 magic bytes, 2 of version and 2 of flags, hence
        // position 8. It is known only once everything has been written, so the zero placeholder
        // is overwritten here, low byte first.
        for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        return out;
    };
    // Offsets do not change the directory's length, so one sizing pass places everything.
    std::uint64_t at = directoryBytes(0).size();
    // Payloads lie back to back behind the directory. With a 100-byte directory and payloads of 10
    // and 5 bytes, the offsets are 100 and 110 and the bundle ends at 115.
    for (std::size_t i = 0; i < d.assets.size(); ++i) {
        d.assets[i].offset = at;
        d.assets[i].size = i < payloads.size() ? payloads[i].size() : 0;
        at += d.assets[i].size;
    }
    // This second pass writes the real offsets and the final total into the header.
    Bytes out = directoryBytes(at);
    out.reserve(at);
    for (std::size_t i = 0; i < d.assets.size() && i < payloads.size(); ++i)
        out.insert(out.end(), payloads[i].begin(), payloads[i].end());
    return out;
}

// ---- payloads ----

Bytes Encode(const TextureData& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.width));
    w.U32(static_cast<std::uint32_t>(d.height));
    w.U8(static_cast<std::uint8_t>(d.format));
    // Bit 0 is the mip chain and bit 1 marks encoded data, so a texture with both stores 3.
    w.U8(static_cast<std::uint8_t>((d.mipChain ? 1 : 0) | (d.encoded ? 2 : 0)));
    w.U16(0);
    w.Raw(d.data);
    return std::move(w.bytes());
}

// Checks the fixed fields before any of them reaches d, then takes the rest of the payload as the
// pixel or encoded data.
bool Decode(ByteSpan in, TextureData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t w = 0, h = 0;
    std::uint8_t format = 0, flags = 0;
    std::uint16_t reserved = 0;
    r.U32(w);
    r.U32(h);
    r.U8(format);
    r.U8(flags);
    r.U16(reserved);
    // Done while the sizes are still unsigned, so a huge value cannot turn into a negative int
    // first.
    if (r.ok() && (w > static_cast<std::uint32_t>(Texture2D::kMaxSize) || h > static_cast<std::uint32_t>(Texture2D::kMaxSize)))
        r.Fail("texture size " + std::to_string(w) + "x" + std::to_string(h) + " is too large");
    if (r.ok() && !IsKnownTextureFormat(format)) r.Fail("unknown texture format " + std::to_string(format));
    // Only the two low bits have a meaning; any other bit, or a non-zero reserved field, is
    // refused.
    if (r.ok() && ((flags & ~3u) != 0 || reserved != 0)) r.Fail("unknown texture flags");
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    d.width = static_cast<int>(w);
    d.height = static_cast<int>(h);
    d.format = static_cast<TextureFormat>(format);
    d.mipChain = (flags & 1) != 0;
    d.encoded = (flags & 2) != 0;
    if (!d.encoded) {
        // Raw pixels must match the size exactly: 4 x 2 pixels at 4 bytes each need 32.
        // Multiplying in 64 bits keeps large textures from overflowing. Encoded data has no length
        // that follows from width and height, so it skips this test.
        std::uint64_t need = std::uint64_t{w} * h * static_cast<std::uint64_t>(BytesPerPixel(d.format));
        if (need != r.remaining()) {
            error = "texture pixels: " + std::to_string(r.remaining()) + " bytes for " + std::to_string(need);
            return false;
        }
    }
    r.Rest(d.data);
    return Finish(r, error);
}

Bytes Encode(const ShaderData& d) {
    ByteWriter w;
    w.U8(d.supported ? 1 : 0);
    w.I32(d.maximumLOD);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, ShaderData& d, std::string& error) {
    ByteReader r(in);
    std::uint8_t supported = 0;
    std::int32_t lod = 0;
    // The fields are set only if both reads work, so a short payload leaves d as it came in.
    if (r.U8(supported) && r.I32(lod)) {
        d.supported = supported != 0;
        d.maximumLOD = lod;
    }
    return Finish(r, error);
}

// Five counted lists follow the shader name in a fixed order: keywords, floats, colours, vectors,
// textures. The lists carry no tags, so the order alone tells them apart.
Bytes Encode(const MaterialData& d) {
    ByteWriter w;
    w.Str(d.shader);
    w.U32(static_cast<std::uint32_t>(d.keywords.size()));
    for (const auto& k : d.keywords) w.Str(k);
    w.U32(static_cast<std::uint32_t>(d.floats.size()));
    for (const auto& [k, v] : d.floats) {
        w.Str(k);
        w.F32(v);
    }
    w.U32(static_cast<std::uint32_t>(d.colors.size()));
    for (const auto& [k, v] : d.colors) {
        w.Str(k);
        PutColor(w, v.r, v.g, v.b, v.a);
    }
    w.U32(static_cast<std::uint32_t>(d.vectors.size()));
    for (const auto& [k, v] : d.vectors) {
        w.Str(k);
        PutColor(w, v.x, v.y, v.z, v.w);
    }
    w.U32(static_cast<std::uint32_t>(d.textures.size()));
    for (const auto& [k, v] : d.textures) {
        w.Str(k);
        w.Str(v);
    }
    return std::move(w.bytes());
}

// Lists are appended to without being cleared, so d should come in empty. Once a read fails, the
// later Count calls return false and their loops are skipped.
bool Decode(ByteSpan in, MaterialData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    r.Str(d.shader);
    if (r.Count(n, kStrMin))
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::string k;
            if (r.Str(k)) d.keywords.push_back(std::move(k));
        }
    if (r.Count(n, kStrMin + 4))
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::pair<std::string, float> p;
            if (r.Str(p.first) && r.F32(p.second)) d.floats.push_back(std::move(p));
        }
    // A key's length plus four floats, 4 + 16 = 20 bytes, is the least an entry can take.
    if (r.Count(n, kStrMin + 16))
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::pair<std::string, Color> p;
            if (r.Str(p.first) && GetFour(r, p.second.r, p.second.g, p.second.b, p.second.a))
                d.colors.push_back(std::move(p));
        }
    if (r.Count(n, kStrMin + 16))
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::pair<std::string, Vector4> p;
            if (r.Str(p.first) && GetFour(r, p.second.x, p.second.y, p.second.z, p.second.w))
                d.vectors.push_back(std::move(p));
        }
    if (r.Count(n, 2 * kStrMin))
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::pair<std::string, std::string> p;
            if (r.Str(p.first) && r.Str(p.second)) d.textures.push_back(std::move(p));
        }
    return Finish(r, error);
}

Bytes Encode(const FontData& d) {
    ByteWriter w;
    w.Str(d.material);
    // The font data has no length of its own and runs to the end, so nothing can be added after
    // it.
    w.Raw(d.data);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, FontData& d, std::string& error) {
    ByteReader r(in);
    r.Str(d.material);
    r.Rest(d.data);
    return Finish(r, error);
}

Bytes Encode(const SpriteData& d) {
    ByteWriter w;
    PutSprite(w, d);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, SpriteData& d, std::string& error) {
    ByteReader r(in);
    // The result can be ignored here because the reader remembers the failure and Finish reports
    // it.
    GetSprite(r, d);
    return Finish(r, error);
}

Bytes Encode(const AtlasData& d) {
    ByteWriter w;
    w.Str(d.texture);
    w.U32(static_cast<std::uint32_t>(d.sprites.size()));
    for (const auto& s : d.sprites) PutSprite(w, s);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, AtlasData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    if (r.Str(d.texture) && r.Count(n, kSpriteMin)) {
        // Count has already shown that n sprites of at least 48 bytes could fit, so the
        // reservation is bounded by the payload size.
        d.sprites.reserve(n);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            SpriteData s;
            if (GetSprite(r, s)) d.sprites.push_back(std::move(s));
        }
    }
    return Finish(r, error);
}

Bytes Encode(const ControllerData& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.clips.size()));
    for (const auto& c : d.clips) w.Str(c);
    return std::move(w.bytes());
}

// Clips are stored as names only. Their order is kept, and neither empty nor repeated names are
// refused here.
bool Decode(ByteSpan in, ControllerData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    if (r.Count(n, kStrMin)) {
        d.clips.reserve(n);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::string c;
            if (r.Str(c)) d.clips.push_back(std::move(c));
        }
    }
    return Finish(r, error);
}

Bytes Encode(const ClipData& d) {
    ByteWriter w;
    w.F32(d.length);
    w.F32(d.frameRate);
    return std::move(w.bytes());
}

// Takes both floats as stored, without a range check; a length that is not exactly 8 bytes fails
// in Take or in Finish.
bool Decode(ByteSpan in, ClipData& d, std::string& error) {
    ByteReader r(in);
    r.F32(d.length);
    r.F32(d.frameRate);
    return Finish(r, error);
}

Bytes Encode(const MeshData& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.positions.size()));
    for (const Vector3& p : d.positions) {
        w.F32(p.x);
        w.F32(p.y);
        w.F32(p.z);
    }
    w.U32(static_cast<std::uint32_t>(d.uvs.size()));
    for (const Vector2& uv : d.uvs) {
        w.F32(uv.x);
        w.F32(uv.y);
    }
    w.U32(static_cast<std::uint32_t>(d.triangles.size()));
    // Indices are written signed; the reader refuses negative ones.
    for (int i : d.triangles) w.I32(i);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, MeshData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    // A position is three 4-byte floats, so the resize is bounded by the bytes really left.
    if (r.Count(n, 12)) {
        d.positions.resize(n);
        for (Vector3& p : d.positions) r.F32(p.x), r.F32(p.y), r.F32(p.z);
    }
    if (r.Count(n, 8)) {
        // UVs are optional, but if present there must be one for each position: 4 positions allow
        // 0 or 4 UVs.
        if (n != 0 && n != d.positions.size()) r.Fail("a mesh needs no UVs or one per position");
        // Fail does not leave the function, so the size drops to 0 here to skip the reads after a
        // mismatch.
        d.uvs.resize(r.ok() ? n : 0);
        for (Vector2& uv : d.uvs) r.F32(uv.x), r.F32(uv.y);
    }
    if (r.Count(n, 4)) {
        // Three indices make a triangle, so 6 is accepted and 7 is not.
        if (n % 3 != 0) r.Fail("a mesh's triangle list must hold whole triangles");
        d.triangles.resize(r.ok() ? n : 0);
        for (int& t : d.triangles) {
            std::int32_t v = 0;
            r.I32(v);
            // Positions are read before triangles, which makes this check possible. With 4
            // positions, indices 0 to 3 pass. The sign is tested first, so the cast to unsigned
            // sees no negative number.
            if (r.ok() && (v < 0 || static_cast<std::uint32_t>(v) >= d.positions.size()))
                r.Fail("a triangle names a position the mesh lacks");
            t = v;
        }
    }
    return Finish(r, error);
}

Bytes Encode(const AudioData& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.samples));
    w.U16(static_cast<std::uint16_t>(d.channels));
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(d.frequency));
    w.Raw(d.wav);
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, AudioData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t samples = 0, frequency = 0;
    std::uint16_t channels = 0, reserved = 0;
    r.U32(samples);
    r.U16(channels);
    r.U16(reserved);
    r.U32(frequency);
    // Both values end up as int, so anything above INT_MAX is refused. The fields below are filled
    // even after a failure, so callers must go by the return value.
    if (r.ok() && (samples > INT_MAX || frequency > INT_MAX)) r.Fail("audio sample counts out of range");
    if (r.ok() && reserved != 0) r.Fail("unknown audio flags");
    d.samples = static_cast<int>(samples);
    d.channels = channels;
    d.frequency = static_cast<int>(frequency);
    r.Rest(d.wav);
    return Finish(r, error);
}

// Each bundle is stored as its name followed by a counted list of dependency names.
Bytes Encode(const ManifestData& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.bundles.size()));
    for (const auto& [name, deps] : d.bundles) {
        w.Str(name);
        w.U32(static_cast<std::uint32_t>(deps.size()));
        for (const auto& dep : deps) w.Str(dep);
    }
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, ManifestData& d, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    // Collects the listed names twice over for use: to refuse duplicates while reading and to
    // check dependencies afterwards.
    std::set<std::string, std::less<>> names;
    if (r.Count(n, kStrMin + 4)) {
        d.bundles.reserve(n);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            std::string name;
            std::uint32_t m = 0;
            if (!r.Str(name) || !r.Count(m, kStrMin)) break;
            if (!PlainName(name)) {
                r.Fail("manifest bundle " + std::to_string(i) + " has no name");
                break;
            }
            // Inserts a copy, because the name itself is moved into d.bundles further down.
            if (!names.insert(name).second) {
                r.Fail("manifest lists the bundle '" + name + "' twice");
                break;
            }
            std::vector<std::string> deps;
            deps.reserve(m);
            for (std::uint32_t j = 0; j < m && r.ok(); ++j) {
                std::string dep;
                if (r.Str(dep)) deps.push_back(std::move(dep));
            }
            d.bundles.emplace_back(std::move(name), std::move(deps));
        }
    }
    // Every dependency must be a bundle of the manifest: a reader walks the graph by name.
    for (const auto& [name, deps] : d.bundles) {
        for (const auto& dep : deps) {
            if (!r.ok()) break;
            if (!names.count(dep)) r.Fail("manifest bundle '" + name + "' needs '" + dep + "', which it does not list");
        }
    }
    return Finish(r, error);
}

// Nodes are written in vector order, each with its components inline. The parent goes out as a
// signed number and the component fields as compact JSON text.
Bytes Encode(const std::vector<TemplateNode>& nodes) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(nodes.size()));
    for (const auto& n : nodes) {
        w.I32(n.parent);
        w.Str(n.name);
        w.Str(n.tag);
        w.I32(n.layer);
        w.U8(n.active ? 1 : 0);
        w.U32(static_cast<std::uint32_t>(n.components.size()));
        for (const auto& c : n.components) {
            w.Str(c.type);
            // Invalid UTF-8 in a text field is replaced rather than thrown on.
            w.Str(c.fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }
    return std::move(w.bytes());
}

bool Decode(ByteSpan in, std::vector<TemplateNode>& nodes, std::string& error) {
    ByteReader r(in);
    std::uint32_t n = 0;
    // Parent, two text lengths, layer, the active byte and the component count: 4 + 4 + 4 + 4 + 1
    // + 4 = 21 bytes.
    constexpr std::size_t kNodeMin = 4 + kStrMin + kStrMin + 4 + 1 + 4;
    if (r.Count(n, kNodeMin)) nodes.reserve(n);
    for (std::uint32_t i = 0; r.ok() && i < n; ++i) {
        TemplateNode node;
        std::uint8_t active = 0;
        std::uint32_t count = 0;
        if (!(r.I32(node.parent) && r.Str(node.name) && r.Str(node.tag) && r.I32(node.layer) && r.U8(active) &&
              r.Count(count, 2 * kStrMin)))
            break;
        node.active = active != 0;
        for (std::uint32_t c = 0; r.ok() && c < count; ++c) {
            TemplateComponent comp;
            std::string fields;
            // Passes the remaining byte count as the limit, so field text is bounded by the
            // payload instead of the reader's usual text limit.
            if (!(r.Str(comp.type) && r.Str(fields, r.remaining()))) break;
            std::string why;
            // A parse failure is passed to the reader, which ends both loops and keeps the
            // component type in the message.
            if (!ParseFields(fields, comp.fields, why)) r.Fail("fields of '" + comp.type + "': " + why);
            node.components.push_back(std::move(comp));
        }
        nodes.push_back(std::move(node));
    }
    if (r.ok()) {
        // Checks the node list as a whole, so it needs every node read without error. An empty
        // answer means the list is valid.
        if (std::string why = GameObjectTemplate::Validate(nodes); !why.empty()) r.Fail(why);
    }
    return Finish(r, error);
}

namespace {

// Parses the text a second time, with exceptions on, just to get the error message that the first,
// non-throwing parse does not give.
std::string JsonErrorPlace(std::string_view text) {
    try {
        // Reached only after a parse within the depth bound failed: this one fails at the same place.
        const nlohmann::json again = nlohmann::json::parse(text.begin(), text.end());
        static_cast<void>(again);
    } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 5: ..." without its tag.
        std::string what = e.what();
        if (const std::size_t tag = what.find("] "); what.starts_with("[json.exception.") && tag != std::string::npos)
            what.erase(0, tag + 2);
        return what;
    } catch (const std::exception& e) {
        // Catches what is not a syntax error, such as a number out of range like 1e999; this
        // message keeps its tag.
        return e.what();
    }
    return "parse error";
}

}  // namespace

// Parses without throwing and limits how deep objects and arrays may nest. On failure out is null
// and error says why; on success error is not touched.
bool ParseJson(std::string_view text, int maxDepth, nlohmann::json& out, std::string& error) {
    bool tooDeep = false;
    nlohmann::json::parser_callback_t limit = [&tooDeep, maxDepth](int depth, nlohmann::json::parse_event_t event,
                                                                   nlohmann::json&) {
        // The outermost container starts at depth 0, so maxDepth is the number of levels allowed:
        // with 2, {"a":[1]} passes and {"a":[[1]]} does not. Once the limit is hit, the callback
        // rejects everything after it, so no deep tree is built.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    out = nlohmann::json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
    // Tested before is_discarded, because rejected values also leave a discarded result, and the
    // text would then be blamed for a syntax error.
    if (tooDeep) {
        out = nlohmann::json();
        error = "nested deeper than " + std::to_string(maxDepth);
        return false;
    }
    if (out.is_discarded()) {
        out = nlohmann::json();
        error = "not valid JSON: " + JsonErrorPlace(text);
        return false;
    }
    return true;
}

// Accepts only a JSON object at the top level. On failure out becomes an empty object, so callers
// always hold an object afterwards.
bool ParseFields(std::string_view text, nlohmann::json& out, std::string& error) {
    if (!ParseJson(text, kMaxFieldDepth, out, error) || !out.is_object()) {
        // Parsing succeeded but gave something else, such as an array. This relies on error being
        // empty on entry; older text in it would be kept as the reason.
        if (error.empty()) error = "not a JSON object";
        out = nlohmann::json::object();
        return false;
    }
    return true;
}

}  // namespace engine::bundle_format
