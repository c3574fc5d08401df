#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

// Byte images of plain records: the record's fields in declaration order with the sizes and
// alignment of its declared layout, which is what file headers written this way hold.
class StructOperateHelper {
public:
    template <class T>
    static int GetStructSize(const T&) {
        return GetStructSize<T>();
    }

    template <class T>
    static int GetStructSize() {
        static_assert(std::is_trivially_copyable_v<T>, "byte images need a trivially copyable record");
        return static_cast<int>(sizeof(T));
    }

    template <class T>
    static std::vector<std::uint8_t> StructToBytes(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "byte images need a trivially copyable record");
        std::vector<std::uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }

    // Reads a record from the start of bytes; nothing when bytes is shorter than the record.
    template <class T>
    static std::optional<T> ByteToStruct(std::span<const std::uint8_t> bytes) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>,
                      "byte images need a trivially copyable record");
        if (bytes.size() < sizeof(T)) return std::nullopt;
        T value{};
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
};
