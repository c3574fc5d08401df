#pragma once
// Small records that travel with the Lua stack helpers of LuaScriptMgr.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/lua_api.h"

// Bytes for Lua. Two buffers are equal when they hold the same array (not equal contents).
class LuaByteBuffer {
public:
    using Array = std::vector<std::uint8_t>;

    LuaByteBuffer() = default;
    // Copies length bytes.
    LuaByteBuffer(const void* data, std::size_t length)
        : buffer(std::make_shared<Array>(static_cast<const std::uint8_t*>(data),
                                         static_cast<const std::uint8_t*>(data) + length)) {}
    // Keeps the array itself.
    explicit LuaByteBuffer(std::shared_ptr<Array> array) : buffer(std::move(array)) {}

    std::shared_ptr<Array> buffer;

    friend bool operator==(const LuaByteBuffer& a, const LuaByteBuffer& b) { return a.buffer == b.buffer; }
    // A buffer without an array equals an absent one.
    friend bool operator==(const LuaByteBuffer& a, std::nullptr_t) { return a.buffer == nullptr; }
    std::size_t GetHashCode() const { return std::hash<const Array*>()(buffer.get()); }
};

// The bytes of a Lua string.
class LuaStringBuffer : public LuaByteBuffer {
public:
    using LuaByteBuffer::LuaByteBuffer;
};

struct LuaRef {
    lua_State* L = nullptr;
    int reference = LUA_NOREF;
};

struct MsgPacket {
    std::uint16_t id = 0;
    std::int32_t seq = 0;
    std::uint16_t errno_ = 0;  // "errno" is a macro of the C library
    LuaStringBuffer data;
};

struct LuaField {
    std::string name;
    lua_CFunction getter = nullptr;
    lua_CFunction setter = nullptr;
};

// The generated binder stands in for this; calling it means the bindings were not generated.
class LuaBinderX {
public:
    static void Bind(lua_State* L);
};

template <>
struct std::hash<LuaByteBuffer> {
    std::size_t operator()(const LuaByteBuffer& b) const noexcept { return b.GetHashCode(); }
};
