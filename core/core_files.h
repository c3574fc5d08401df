#pragma once
// The two file reads the core needs: a file of the writable folder (falling back to the package)
// and a file of the package. The file service above this layer does both; the composition root
// installs its reads here. Unset, nothing can be read (logged).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CoreFiles {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Read = std::function<std::optional<Bytes>(std::string_view path)>;

    static inline Read readAllBytes;
    static inline Read readAllBytesInStreamingAsset;

    static std::optional<Bytes> ReadAllBytes(std::string_view path);
    static std::optional<Bytes> ReadAllBytesInStreamingAsset(std::string_view path);
    // The writable-first read as text.
    static std::optional<std::string> ReadAllText(std::string_view path);
};
