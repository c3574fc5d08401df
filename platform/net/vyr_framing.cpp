/*
 * Turns messages into length-prefixed frames and cuts a received byte stream back into messages.
 * AppendFrame writes into an output buffer, while FrameDecoder gathers bytes in Feed and gives out
 * bodies through Next. A caller repeats Next after each Feed until it returns false, since one
 * read may hold several frames or only part of one.
 */
#include "platform/net/vyr_framing.h"

#include <cstring>

namespace platform::net {

void AppendFrame(std::vector<uint8_t>& out, const uint8_t* body, uint32_t len) {
    const size_t at = out.size();
    out.resize(at + kFrameHeaderSize + len);
    uint8_t* p = out.data() + at;
    // Lowest byte first on any host: a length of 300 (0x12C) is written as 2C 01 00 00.
    p[0] = static_cast<uint8_t>(len);
    p[1] = static_cast<uint8_t>(len >> 8);
    p[2] = static_cast<uint8_t>(len >> 16);
    p[3] = static_cast<uint8_t>(len >> 24);
    if (len > 0) std::memcpy(p + kFrameHeaderSize, body, len);
}

void FrameDecoder::Feed(const uint8_t* data, size_t len) {
    if (failed_ || len == 0) return;
    // Drop consumed bytes before growing, so a long-lived connection does not keep its history.
    if (pos_ > 0 && (pos_ == buf_.size() || pos_ >= 65536)) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), data, data + len);
}

bool FrameDecoder::Next(std::vector<uint8_t>& body) {
    if (failed_) return false;
    const size_t avail = buf_.size() - pos_;
    if (avail < kFrameHeaderSize) return false;
    const uint8_t* p = buf_.data() + pos_;
    const uint32_t len = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    // Checked on the header alone, before any of the body is buffered.
    if (len > max_body_) {
        failed_ = true;
        error_ = "frame of " + std::to_string(len) + " bytes exceeds the limit of " +
                 std::to_string(max_body_) + " bytes";
        buf_.clear();
        pos_ = 0;
        return false;
    }
    // Nothing is consumed yet, so the header is read again once Feed has brought more bytes.
    if (avail - kFrameHeaderSize < len) return false;
    body.assign(p + kFrameHeaderSize, p + kFrameHeaderSize + len);
    pos_ += kFrameHeaderSize + len;
    if (pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    }
    return true;
}

}  // namespace platform::net
