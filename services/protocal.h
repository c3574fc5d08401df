#pragma once
// Game-server messages, composed and read field by field from format strings.
//
//   Protocal::WriteBegin(1001);
//   Protocal::WriteFmt("IHs8", {Protocal::Value(uint32_t{7}), uint16_t{2}, std::string("ab")});
//   Protocal::Send(net_id);
//   ...
//   auto fields = Protocal::ReadFmt("IHs8");   // on the message ProtocalAnalyze put in
//
// A message is its 32-bit type followed by the fields, little-endian, packed without padding.
// Format letters: C c (8 bits), H h (16), I i (32), L l (64), f (float), d (double), sN (N-byte
// string, zero-filled), F (file: int32 count, then the bytes). Any other character ends a format.
//
// Everything here belongs to the main thread except SendBytes, which the heartbeat thread shares
// under the send lock.

#include <array>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/lua/lua_api.h"

namespace protocal_detail {
// The format letter of each field type of a typed layout.
template <class T>
struct Letter;
template <> struct Letter<uint8_t> { static constexpr char value = 'C'; };
template <> struct Letter<int8_t> { static constexpr char value = 'c'; };
template <> struct Letter<uint16_t> { static constexpr char value = 'H'; };
template <> struct Letter<int16_t> { static constexpr char value = 'h'; };
template <> struct Letter<uint32_t> { static constexpr char value = 'I'; };
template <> struct Letter<int32_t> { static constexpr char value = 'i'; };
template <> struct Letter<uint64_t> { static constexpr char value = 'L'; };
template <> struct Letter<int64_t> { static constexpr char value = 'l'; };
template <> struct Letter<float> { static constexpr char value = 'f'; };
template <> struct Letter<double> { static constexpr char value = 'd'; };
template <> struct Letter<std::string> { static constexpr char value = 's'; };
// What a writer takes for a field of type T.
template <class T>
using WriteArg = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;
}  // namespace protocal_detail

class Protocal {
public:
    static constexpr int32_t kMaxMsgLength = 1048576;

    // One field value of WriteFmt and ReadFmt. ReadFmt answers the alternative of each letter
    // (C uint8_t, c int8_t, ..., f float, d double, s std::string, F the saved file's name) and
    // monostate for a slot it did not reach.
    using Value = std::variant<std::monostate, bool, uint8_t, int8_t, uint16_t, int16_t, uint32_t, int32_t,
                               uint64_t, int64_t, float, double, std::string>;

    // ---- state (Lua reads and sets most of it as properties) ----
    alignas(8) static inline uint8_t g_read_msg[kMaxMsgLength] = {};
    alignas(8) static inline uint8_t g_write_msg[kMaxMsgLength] = {};
    alignas(8) static inline uint8_t g_encode_msg[kMaxMsgLength] = {};
    static inline int32_t g_read_msg_type = 0;
    // Message-layout check switch of the engine configuration ("is_check_protocol_align").
    static inline bool m_is_check_protocol_align = false;
    static void ReadConfig();
    static inline int32_t g_read_msg_length = 0;  // read position
    static inline uint32_t g_write_msg_type = 0;
    static inline int32_t g_cur_write_length = 0;  // write position
    // Bytes of the current received message; reads never go past it.
    static inline int32_t g_read_msg_size = 0;
    static inline std::atomic<bool> g_encode_flag{false};
    static inline int32_t m_write_index = 0;

    static inline int8_t m_reader_SByte = 0;
    static inline uint8_t m_reader_byte = 0;
    static inline int16_t m_reader_Int16 = 0;
    static inline uint16_t m_reader_UInt16 = 0;
    static inline int32_t m_reader_Int32 = 0;
    static inline uint32_t m_reader_Uint32 = 0;
    static inline int64_t m_reader_Int64 = 0;
    static inline uint64_t m_reader_Uint64 = 0;
    static inline float m_reader_float = 0;
    static inline double m_reader_double = 0;

    static inline std::string g_cur_savefile_path;  // empty: the writable folder itself
    static inline std::string g_cur_savefile_format = "tmp";
    // Kept for the scripts.
    static inline int32_t g_cur_read_length = 0;
    static inline int32_t g_write_msg_length = 0;
    static inline int32_t g_gs_id = 0;

    // ---- composing and sending ----
    static int32_t WriteBegin(uint32_t msg_type);
    // One field per letter from the matching value; a field that cannot be written is logged,
    // alerted and left out. Answers the format position where the walk ended (0 on a format error).
    static int32_t WriteFmt(std::string_view fmt, std::span<const Value> args);
    static int32_t WriteFmt(std::string_view fmt, std::initializer_list<Value> args) {
        return WriteFmt(fmt, std::span<const Value>(args.begin(), args.size()));
    }
    // The values are the Lua arguments after the format (stack positions 2 on).
    static int32_t WriteFMT(std::string_view fmt, lua_State* L);

    // Single fields. They answer 1, throw at the end of the write buffer; WriteString answers 0
    // for a text longer than len; WriteFileHelp answers 0 and throws for a file it cannot read.
    static int32_t WriteChar(int8_t v);
    static int32_t WriteUchar(uint8_t v);
    static int32_t WriteShort(int16_t v);
    static int32_t WriteUshort(uint16_t v);
    static int32_t WriteInt(int32_t v);
    static int32_t WriteUint(uint32_t v);
    static int32_t WriteLong(int64_t v);
    static int32_t WriteUlong(uint64_t v);
    static int32_t WriteFloat(float v);
    static int32_t WriteDouble(double v);
    static int32_t WriteString(std::string_view str, int32_t len);
    static int32_t WriteFileHelp(std::string_view file_name);
    // Lua-stack forms: the value at stack position m_write_index + 2 (the field WriteFMT is at).
    static int32_t WriteChar(lua_State* L) { return WriteCharAt(L, m_write_index + 2); }
    static int32_t WriteUchar(lua_State* L) { return WriteUcharAt(L, m_write_index + 2); }
    static int32_t WriteShort(lua_State* L) { return WriteShortAt(L, m_write_index + 2); }
    static int32_t WriteUshort(lua_State* L) { return WriteUshortAt(L, m_write_index + 2); }
    static int32_t WriteInt(lua_State* L) { return WriteIntAt(L, m_write_index + 2); }
    static int32_t WriteUint(lua_State* L) { return WriteUintAt(L, m_write_index + 2); }
    static int32_t WriteLong(lua_State* L) { return WriteLongAt(L, m_write_index + 2); }
    static int32_t WriteUlong(lua_State* L) { return WriteUlongAt(L, m_write_index + 2); }
    static int32_t WriteFloat(lua_State* L) { return WriteFloatAt(L, m_write_index + 2); }
    static int32_t WriteDouble(lua_State* L) { return WriteDoubleAt(L, m_write_index + 2); }
    static int32_t WriteString(lua_State* L, int32_t len) { return WriteStringAt(L, m_write_index + 2, len); }
    static int32_t WriteFileHelp(lua_State* L) { return WriteFileHelpAt(L, m_write_index + 2); }
    // The same at an explicit stack position (the Lua bindings pass 1).
    static int32_t WriteCharAt(lua_State* L, int pos);
    static int32_t WriteUcharAt(lua_State* L, int pos);
    static int32_t WriteShortAt(lua_State* L, int pos);
    static int32_t WriteUshortAt(lua_State* L, int pos);
    static int32_t WriteIntAt(lua_State* L, int pos);
    static int32_t WriteUintAt(lua_State* L, int pos);
    static int32_t WriteLongAt(lua_State* L, int pos);
    static int32_t WriteUlongAt(lua_State* L, int pos);
    static int32_t WriteFloatAt(lua_State* L, int pos);
    static int32_t WriteDoubleAt(lua_State* L, int pos);
    static int32_t WriteStringAt(lua_State* L, int pos, int32_t len);
    // An empty name writes nothing; a missing (or refused) file writes the count 0.
    static int32_t WriteFileHelpAt(lua_State* L, int pos);

    // Hands the composed message to the connection and clears the write buffer. Always 0.
    static int32_t Send(uint32_t net_id);
    // Enciphers when the flag is on and hands the bytes to NetManager::Send, under the send lock.
    static void SendBytes(uint32_t net_id, const uint8_t* buffer, int32_t length);
    // The same for a caller that already holds SendLock().
    static void SendBytesLocked(uint32_t net_id, const uint8_t* buffer, int32_t length);
    static std::mutex& SendLock();

    // ---- reading the current received message ----
    // Puts a received message (type first) into the read buffer: the type is read, the read
    // position set to 4. False, with nothing changed, for a message shorter than its type or
    // longer than the buffer.
    static bool PutReadMessage(const uint8_t* msg, int32_t length);

    // One slot per letter of the format; nullopt on a format error. A field that would end past
    // the message stops the walk (logged); its slot and the later ones stay empty.
    static std::optional<std::vector<Value>> ReadFmt(std::string_view fmt);
    // The same into out, reusing its slots and the storage of its strings: for a caller reading
    // many messages. False on a format error, with out emptied.
    static bool ReadFmt(std::string_view fmt, std::vector<Value>& out);
    // Pushes each field; answers how many were pushed. Stops early, with what it has pushed so
    // far, at a character that is not a letter, a format error or a field past the message.
    static int32_t ReadFMT(std::string_view fmt, lua_State* L);

    // Single fields; each throws std::out_of_range for a field that would end past the message.
    static int8_t ReadChar();
    static uint8_t ReadUchar();
    static int16_t ReadShort();
    static uint16_t ReadUshort();
    static int32_t ReadInt();
    static uint32_t ReadUint();
    static int64_t ReadLong();
    static uint64_t ReadUlong();
    static float ReadFloat();
    static double ReadDouble();
    // All len bytes, zero bytes included.
    static std::string ReadString(int32_t len);
    // Saves the file field and answers its name.
    static std::string ReadFileHelp();
    // Lua-stack forms: push the value, keep it in its m_reader_ field, answer 1. The string form
    // pushes the bytes before the first zero.
    static int32_t ReadChar(lua_State* L);
    static int32_t ReadUchar(lua_State* L);
    static int32_t ReadShort(lua_State* L);
    static int32_t ReadUshort(lua_State* L);
    static int32_t ReadInt(lua_State* L);
    static int32_t ReadUint(lua_State* L);
    static int32_t ReadLong(lua_State* L);
    static int32_t ReadUlong(lua_State* L);
    static int32_t ReadFloat(lua_State* L);
    static int32_t ReadDouble(lua_State* L);
    static int32_t ReadString(lua_State* L, int32_t len);
    static int32_t ReadFileHelp(lua_State* L);

    // The folder below the writable folder that received files go to; a path that could leave
    // the writable folder is refused and the old folder kept.
    static void SetFileSavePath(std::string_view file_path);
    static void SetFileSaveFormate(std::string_view cur_formate);

    // ---- switches and small queries ----
    static void StartEncode() { g_encode_flag.store(true); }
    static void StopEncode() { g_encode_flag.store(false); }
    static bool IsEncode() { return g_encode_flag.load(); }
    static int32_t EncodeSupported() { return 1; }
    // Every run of C/c/H/h letters makes whole 4-byte groups and every string width is a
    // multiple of 4.
    static bool checkFmt(std::string_view fmt);
    // False for the message types the scripts do not want traced.
    static bool FilterProtocol();
    static int32_t pset_gs_id(lua_State*) { return 0; }
    static int32_t pcur_msg_to_hex_string(lua_State*) { return 1; }

    // ---- typed messages for C++ callers ----
    //
    //   static const Protocal::Typed<uint32_t, uint16_t, std::string> kHello("IHs8");
    //   Protocal::WriteBegin(1001);
    //   kHello.Write(7, 2, "ab");             // the result WriteFmt("IHs8", {7u, 2, "ab"}) gives
    //   uint32_t id; uint16_t n; std::string name;
    //   int32_t got = kHello.Read(id, n, name);  // fields read, as ReadFmt reads them
    //
    // The format is checked once, when the layout is made, against the field types (uint8_t C,
    // int8_t c, uint16_t H, int16_t h, uint32_t I, int32_t i, uint64_t L, int64_t l, float f,
    // double d, std::string sN; file fields have no typed form). A message then takes one room
    // check and a copy per field at its fixed offset. Whenever that does not hold (no room for the
    // whole message, a text longer than its field, a format that does not match its types) the
    // message goes the general way, through WriteFmt or ReadFmt, with their results, logs and
    // bounds rules: a field past the message end stops the read and the fields before it are
    // answered.
    template <class... T>
    class Typed {
        static_assert(sizeof...(T) > 0, "a typed layout has at least one field");
        static constexpr std::size_t N = sizeof...(T);

    public:
        explicit Typed(std::string_view fmt) : fmt_(fmt) {
            static constexpr char kLetters[N] = {protocal_detail::Letter<T>::value...};
            exact_ = CheckLayout(fmt_, kLetters, N, offsets_.data(), widths_.data(), total_);
        }

        const std::string& format() const { return fmt_; }
        // The format is exactly these fields: messages take the straight copies.
        bool exact() const { return exact_; }
        // Bytes of one message's fields.
        std::size_t size() const { return total_; }

        // Appends the fields at the write position; answers as WriteFmt.
        int32_t Write(const protocal_detail::WriteArg<T>&... values) const {
            if (exact_ && WriteFast(std::index_sequence_for<T...>(), values...)) return static_cast<int32_t>(fmt_.size());
            std::array<Value, N> all{Value(ToValue<T>(values))...};
            return WriteFmt(fmt_, all);
        }

        // Reads the fields at the read position into out. Answers how many were read from the
        // first on (N unless the message ended first; those not reached are left as they were),
        // or -1 for a format error (where ReadFmt answers null).
        int32_t Read(T&... out) const {
            if (exact_ && ReadFast(std::index_sequence_for<T...>(), out...)) return static_cast<int32_t>(N);
            std::vector<Value>& slots = ReadScratch();
            if (!ReadFmt(fmt_, slots)) return -1;
            return ReadSlow(slots, std::index_sequence_for<T...>(), out...);
        }

    private:
        template <class U>
        static auto ToValue(const protocal_detail::WriteArg<U>& v) {
            if constexpr (std::is_same_v<U, std::string>)
                return std::string(v);
            else
                return v;
        }

        template <std::size_t... I>
        bool WriteFast(std::index_sequence<I...>, const protocal_detail::WriteArg<T>&... values) const {
            uint8_t* at = WriteRoom(total_);
            if (at == nullptr) return false;
            if constexpr ((std::is_same_v<T, std::string> || ...)) {
                if (!(Fits<T>(values, widths_[I]) && ...)) return false;
            }
            (Put<T>(at + offsets_[I], values), ...);
            AdvanceWrite(total_);
            return true;
        }

        template <std::size_t... I>
        bool ReadFast(std::index_sequence<I...>, T&... out) const {
            const uint8_t* at = ReadRoom(total_);
            if (at == nullptr) return false;
            (Get<T>(at + offsets_[I], out, widths_[I]), ...);
            g_read_msg_length += static_cast<int32_t>(total_);
            return true;
        }

        template <std::size_t... I>
        static int32_t ReadSlow(std::vector<Value>& slots, std::index_sequence<I...>, T&... out) {
            int32_t got = 0;
            bool on = true;
            // A format with fewer letters than the layout has fields has fewer slots.
            auto take = [&](auto& o, std::size_t i) {
                using U = std::remove_reference_t<decltype(o)>;
                if (on && i < slots.size() && std::holds_alternative<U>(slots[i])) {
                    o = std::move(std::get<U>(slots[i]));
                    ++got;
                } else {
                    on = false;
                }
            };
            (take(out, I), ...);
            return got;
        }

        template <class U>
        static bool Fits(const protocal_detail::WriteArg<U>& v, uint32_t width) {
            if constexpr (std::is_same_v<U, std::string>)
                return v.size() <= width;
            else
                return true;
        }
        template <class U>
        static void Put(uint8_t* at, const protocal_detail::WriteArg<U>& v) {
            // The field's bytes after a text are already zero (the write buffer's invariant).
            if constexpr (std::is_same_v<U, std::string>) {
                if (!v.empty()) std::memcpy(at, v.data(), v.size());
            } else {
                std::memcpy(at, &v, sizeof(U));
            }
        }
        template <class U>
        static void Get(const uint8_t* at, U& out, uint32_t width) {
            if constexpr (std::is_same_v<U, std::string>)
                out.assign(reinterpret_cast<const char*>(at), width);
            else
                std::memcpy(&out, at, sizeof(U));
        }

        std::string fmt_;
        std::array<uint32_t, N> offsets_{};
        std::array<uint32_t, N> widths_{};
        std::size_t total_ = 0;
        bool exact_ = false;
    };

    // ---- shared with the Lua binding ----
    // A Lua string's bytes; anything else is a Lua argument error.
    static std::string_view LuaBytes(lua_State* L, int pos);
    static void PushValue(lua_State* L, const Value& v);
    // A string set from Lua replaces the start of the buffer and clears the rest.
    static void ReplaceReadBuffer(std::string_view bytes);
    static void ReplaceWriteBuffer(std::string_view bytes);

    // ---- for the typed layouts ----
    // The highest end written since the write buffer was last cleared (Lua may move the write
    // position back, so clearing up to the position alone could leave stale bytes behind it).
    static inline size_t write_high_ = 0;
    // Checks fmt against the letters of a layout's n fields and lays the fields out; false when
    // they do not match (logged).
    static bool CheckLayout(std::string_view fmt, const char* letters, size_t n, uint32_t* offsets, uint32_t* widths,
                            size_t& total);
    // The write position when n more bytes fit there, else null. Out of line: one call per
    // message, and the compiler cannot then mistake a checked copy for one past the buffer.
    static uint8_t* WriteRoom(size_t n);
    static void AdvanceWrite(size_t n) {
        g_cur_write_length += static_cast<int32_t>(n);
        if (static_cast<size_t>(g_cur_write_length) > write_high_) write_high_ = static_cast<size_t>(g_cur_write_length);
    }
    // The read position when the current message holds n more bytes there, else null.
    static const uint8_t* ReadRoom(size_t n);
    static std::vector<Value>& ReadScratch();
};
