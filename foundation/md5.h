#pragma once
// MD5 digests as 32 lower-case hexadecimal characters. Every call builds its text in buffers of
// its own, so the download and zip workers can hash while the main thread does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Md5 {

std::string OfBuffer(std::span<const std::uint8_t> bytes);
std::string OfText(std::string_view text);
// Streams the file; nullopt when it cannot be read.
std::optional<std::string> OfFile(const std::string& path);

// Digests compared without regard to case.
bool Same(std::string_view a, std::string_view b);

// Incremental digest for data that arrives in pieces.
class Stream {
public:
    Stream();
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    void Update(std::span<const std::uint8_t> bytes);
    void Update(std::string_view bytes);
    // The digest of everything so far; the stream starts over afterwards.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Md5
