#pragma once
// zlib for the tile-cache layers: the same stream the bake writes and the client reads.
#include <DetourStatus.h>
#include <DetourTileCacheBuilder.h>
#include <zlib.h>

namespace engine::navdata {

struct ZlibTileCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override {
        return static_cast<int>(compressBound(static_cast<uLong>(bufferSize)));
    }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        uLongf out = static_cast<uLongf>(maxCompressedSize);
        if (::compress2(compressed, &out, buffer, static_cast<uLong>(bufferSize), Z_BEST_COMPRESSION) != Z_OK)
            return DT_FAILURE;
        *compressedSize = static_cast<int>(out);
        return DT_SUCCESS;
    }
    // A stream that does not end within the layer's own size is refused, so a corrupt length
    // can never write past the buffer Detour sized from the header.
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize <= 0 || maxBufferSize < 0) return DT_FAILURE;
        uLongf out = static_cast<uLongf>(maxBufferSize);
        uLong in = static_cast<uLong>(compressedSize);
        if (::uncompress2(buffer, &out, compressed, &in) != Z_OK) return DT_FAILURE;
        // Detour sizes the buffer for four grids of the header's cells (heights, areas,
        // connections, and the regions it fills itself) and reads the first three from the
        // stream: one that ends short would leave cells nothing wrote.
        if (maxBufferSize % 4 != 0 || out != static_cast<uLongf>(maxBufferSize / 4 * 3)) return DT_FAILURE;
        *bufferSize = static_cast<int>(out);
        return DT_SUCCESS;
    }
};

}  // namespace engine::navdata
