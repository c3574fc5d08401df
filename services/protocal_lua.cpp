// The Lua face of the message codec: scripts compose and read messages through it.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua.h"
#include "services/protocal.h"
#include "services/services_lua.h"

namespace {

namespace lb = engine::lua;

// Body is a template argument, not a captured value, so each instance is a plain function that Lua
// can hold as a lua_CFunction. The count Body returns is the number of results Lua takes from the
// stack.
template <int32_t (*Body)(lua_State*)>
int Raw(lua_State* L) {
    return lb::detail::Protected(L, [L] { return static_cast<int>(Body(L)); });
}

int LuaWriteFMT(lua_State* L) {
    // The format is argument 1; WriteFMT gets the stack itself and fetches the values from it,
    // unlike LuaWriteFmt, which first gathers them into a vector.
    const std::string_view fmt = Protocal::LuaBytes(L, 1);
    lua_pushnumber(L, Protocal::WriteFMT(fmt, L));
    return 1;
}

// Returns several results rather than a table. If ReadFMT pushes three values and returns 3, the
// script receives those three and the format below them is discarded.
int LuaReadFMT(lua_State* L) {
    const std::string_view fmt = Protocal::LuaBytes(L, 1);
    // The format stays at 1 and the values go above it; Lua takes the top ones as the results.
    return Protocal::ReadFMT(fmt, L);
}

// Writes from a vector of typed values built out of the arguments after the format. The script
// gets back the number WriteFmt returns.
int LuaWriteFmt(lua_State* L) {
    const std::string_view fmt = Protocal::LuaBytes(L, 1);
    std::vector<Protocal::Value> args;
    const int top = lua_gettop(L);
    // With a format and three values top is 4 and room for 3 is reserved. With no arguments at all
    // top is 0, and the test keeps top - 1 from becoming a huge unsigned size.
    args.reserve(top > 1 ? static_cast<size_t>(top - 1) : 0);
    for (int i = 2; i <= top; ++i) {
        // Switches on the actual Lua type, so a string of digits stays a string and is not turned
        // into a number.
        switch (lua_type(L, i)) {
            case LUA_TNUMBER: args.emplace_back(static_cast<double>(lua_tonumber(L, i))); break;
            case LUA_TBOOLEAN: args.emplace_back(lua_toboolean(L, i) != 0); break;
            case LUA_TSTRING: args.emplace_back(std::string(Protocal::LuaBytes(L, i))); break;
            // Nil, tables and other types still take up a place, so the argument at Lua index i
            // stays at position i - 2 and those after it do not shift.
            default: args.emplace_back(std::monostate{}); break;
        }
    }
    lua_pushnumber(L, Protocal::WriteFmt(fmt, args));
    return 1;
}

// Returns one table holding the values, or nil when ReadFmt yields no result. A result with no
// values gives an empty table, which a script can tell from nil.
int LuaReadFmt(lua_State* L) {
    const std::string_view fmt = Protocal::LuaBytes(L, 1);
    std::optional<std::vector<Protocal::Value>> values = Protocal::ReadFmt(fmt);
    if (!values) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(values->size()), 0);
    for (size_t i = 0; i < values->size(); ++i) {
        Protocal::PushValue(L, (*values)[i]);
        // Lua lists start at 1, so the value at position 0 gets key 1. The pushed value is on top
        // with the table just below it at -2, and lua_rawseti pops the value, leaving the table on
        // top for the next round and for the return.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Adapts a writer that takes a stack index to a script function with the value as its first
// argument; the number the writer returns becomes the single result.
template <int32_t (*At)(lua_State*, int)>
int32_t WriteFromFirst(lua_State* L) {
    lua_pushnumber(L, At(L, 1));
    return 1;
}

int32_t ReadStringLua(lua_State* L) {
    // The script passes the length as argument 1; it is taken off the stack before ReadString
    // pushes its result.
    const auto len = lb::Read<int32_t>(L, 1);
    return Protocal::ReadString(L, len);
}

int32_t PcurMsgToHexString(lua_State* L) {
    lua_pushnil(L);
    return Protocal::pcur_msg_to_hex_string(L);
}

using StackFn = int32_t (*)(lua_State*);
// A Lua-stack function as a Lua C function whose C++ errors become Lua errors.
template <StackFn F>
constexpr lua_CFunction kLua = &Raw<F>;
template <int32_t (*At)(lua_State*, int)>
constexpr lua_CFunction kWrite = &Raw<WriteFromFirst<At>>;

}  // namespace

// Binds the codec's functions and its static state under the name "Protocal". The casts to StackFn
// choose the form of each Read function that works on the Lua stack. The getters of g_read_msg and
// g_write_msg hand out the whole buffer of kMaxMsgLength bytes, not just the current message, so a
// script has to go by the length properties to find where its data ends. Assigning to either one
// goes through a Replace function instead of swapping the pointer.
void BindProtocalLua(lua_State* L) {
    using P = Protocal;
    lb::ClassBuilder<P>(L, "Protocal")
        .StaticFunction("WriteBegin", &P::WriteBegin)
        .StaticFunction("WriteFmt", kLua<LuaWriteFmt>)
        .StaticFunction("WriteFMT", kLua<LuaWriteFMT>)
        .StaticFunction("WriteChar", kWrite<&P::WriteCharAt>)
        .StaticFunction("WriteUchar", kWrite<&P::WriteUcharAt>)
        .StaticFunction("WriteShort", kWrite<&P::WriteShortAt>)
        .StaticFunction("WriteUshort", kWrite<&P::WriteUshortAt>)
        .StaticFunction("WriteInt", kWrite<&P::WriteIntAt>)
        .StaticFunction("WriteUint", kWrite<&P::WriteUintAt>)
        .StaticFunction("WriteLong", kWrite<&P::WriteLongAt>)
        .StaticFunction("WriteUlong", kWrite<&P::WriteUlongAt>)
        .StaticFunction("WriteFloat", kWrite<&P::WriteFloatAt>)
        .StaticFunction("WriteDouble", kWrite<&P::WriteDoubleAt>)
        .StaticFunction("WriteString", static_cast<lua_CFunction>(+[](lua_State* L) -> int {
            return lb::detail::Protected(L, [L] {
                // The length is argument 2, after the string, so this writer cannot use
                // WriteFromFirst, which passes on argument 1 alone.
                const auto len = lb::Read<int32_t>(L, 2);
                lua_pushnumber(L, P::WriteStringAt(L, 1, len));
                return 1;
            });
        }))
        .StaticFunction("WriteFileHelp", static_cast<lua_CFunction>(+[](lua_State* L) -> int {
            return lb::detail::Protected(L, [L] {
                P::WriteFileHelpAt(L, 1);
                // WriteFileHelpAt's outcome is not passed on; the script gets 0 whenever the call
                // returns without an error.
                lua_pushnumber(L, 0);
                return 1;
            });
        }))
        .StaticFunction("Send", &P::Send)
        .StaticFunction("ReadFmt", kLua<LuaReadFmt>)
        .StaticFunction("ReadFMT", kLua<LuaReadFMT>)
        .StaticFunction("ReadChar", kLua<static_cast<StackFn>(&P::ReadChar)>)
        .StaticFunction("ReadUchar", kLua<static_cast<StackFn>(&P::ReadUchar)>)
        .StaticFunction("ReadShort", kLua<static_cast<StackFn>(&P::ReadShort)>)
        .StaticFunction("ReadUshort", kLua<static_cast<StackFn>(&P::ReadUshort)>)
        .StaticFunction("ReadInt", kLua<static_cast<StackFn>(&P::ReadInt)>)
        .StaticFunction("ReadUint", kLua<static_cast<StackFn>(&P::ReadUint)>)
        .StaticFunction("ReadLong", kLua<static_cast<StackFn>(&P::ReadLong)>)
        .StaticFunction("ReadUlong", kLua<static_cast<StackFn>(&P::ReadUlong)>)
        .StaticFunction("ReadFloat", kLua<static_cast<StackFn>(&P::ReadFloat)>)
        .StaticFunction("ReadDouble", kLua<static_cast<StackFn>(&P::ReadDouble)>)
        .StaticFunction("ReadString", kLua<ReadStringLua>)
        .StaticFunction("ReadFileHelp", kLua<static_cast<StackFn>(&P::ReadFileHelp)>)
        .StaticFunction("SetFileSavePath", [](std::string_view path) { P::SetFileSavePath(path); })
        .StaticFunction("SetFileSaveFormate", [](std::string_view f) { P::SetFileSaveFormate(f); })
        .StaticFunction("StartEncode", &P::StartEncode)
        .StaticFunction("StopEncode", &P::StopEncode)
        .StaticFunction("EncodeSupported", &P::EncodeSupported)
        .StaticFunction("pset_gs_id", kLua<&P::pset_gs_id>)
        .StaticFunction("pcur_msg_to_hex_string", kLua<PcurMsgToHexString>)
        .StaticProperty("g_read_msg_type", &P::g_read_msg_type)
        .StaticProperty("g_read_msg_length", &P::g_read_msg_length)
        .StaticProperty(
            "g_read_msg",
            [] { return std::string_view(reinterpret_cast<const char*>(P::g_read_msg), P::kMaxMsgLength); },
            [](std::string_view bytes) { P::ReplaceReadBuffer(bytes); })
        .StaticProperty("g_cur_read_length", &P::g_cur_read_length)
        .StaticProperty(
            "g_write_msg",
            [] { return std::string_view(reinterpret_cast<const char*>(P::g_write_msg), P::kMaxMsgLength); },
            [](std::string_view bytes) { P::ReplaceWriteBuffer(bytes); })
        .StaticProperty("g_write_msg_type", &P::g_write_msg_type)
        .StaticProperty("g_cur_write_length", &P::g_cur_write_length)
        .StaticProperty("g_write_msg_length", &P::g_write_msg_length)
        .StaticProperty("m_reader_SByte", &P::m_reader_SByte)
        .StaticProperty("m_reader_byte", &P::m_reader_byte)
        .StaticProperty("m_reader_Int16", &P::m_reader_Int16)
        .StaticProperty("m_reader_UInt16", &P::m_reader_UInt16)
        .StaticProperty("g_gs_id", &P::g_gs_id)
        .StaticProperty("g_cur_savefile_path", &P::g_cur_savefile_path)
        .StaticProperty("g_cur_savefile_format", &P::g_cur_savefile_format);
}
