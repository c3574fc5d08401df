#pragma once
// Stream framing of the network library: every message travels as a 4-byte little-endian body
// length followed by the body. See FRAMING.md beside this file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

inline constexpr uint32_t kFrameHeaderSize = 4;
// 1 MiB of message plus room for the cipher's tag; the receiver above decides what it accepts.
inline constexpr uint32_t kMaxFrameBody = 1048576 + 64;

// Appends one frame (header and body) to out. The caller keeps len within kMaxFrameBody.
void AppendFrame(std::vector<uint8_t>& out, const uint8_t* body, uint32_t len);

// Cuts a received byte stream into whole bodies. A header announcing more than max_body bytes
// breaks the stream for good: the connection cannot be resynchronised.
class FrameDecoder {
public:
    explicit FrameDecoder(uint32_t max_body = kMaxFrameBody) : max_body_(max_body) {}

    void Feed(const uint8_t* data, size_t len);
    // Moves the next whole body into body; false when none is complete or the stream is broken.
    bool Next(std::vector<uint8_t>& body);

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // Bytes held that do not yet form a whole frame.
    size_t buffered() const { return buf_.size() - pos_; }

private:
    uint32_t max_body_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace platform::net
