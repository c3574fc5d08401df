#pragma once
// What the update server's configuration answer carries, read without trusting it:
//   - the JSON section ("nelq_json_start:" .. "nelq_json_end") into MobileJsonTable;
//   - the Lua section ("nelq_lua_start:" .. "nelq_lua_end"), a chunk that defines MobileTable,
//     run in a Lua state of its own (EvaluateMobileTableChunk): no libraries, no globals, bounded
//     memory and instructions, text only. What it leaves under MobileTable comes back as plain
//     values (PlainValue), which PushPlainValue copies into the game's Lua state;
//   - the script-pack list ("lua_paks_start:" .. "lua_paks_end"), plain file names only.
// Every reader throws std::runtime_error with the reason; the configuration request turns that
// into its logged failure and waits for the next resend.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_api.h"
#include "foundation/bounded_read.h"
#include "resources/diff_file_list.h"

// The JSON section of the answer.
struct MobileJsonTable {
    std::int32_t status = 0;    // 0 go on, 1 configuration error, 2 difference-list error
    std::int32_t zip_mode = 0;  // 1: the update files are zip packages
    // Absent when the answer has no "list"; the resource check gives it an empty one when needed.
    std::optional<DiffFileList> diff_file_list;
    std::string remote_file_md5;
    std::int32_t remote_file_size = 0;
    std::string remain_file_md5;
    std::int32_t remain_file_size = 0;
    // The download settings and the cache time, when the answer names them.
    std::optional<std::int32_t> request_speed;
    std::optional<std::int32_t> request_timeout_min;
    std::optional<std::int32_t> request_timeout_max;
    std::optional<std::int32_t> request_retry_times;
    std::optional<std::int32_t> bundle_cache_time;
};

// "status", "zip_mode" and "diff_file_list" are required. Numbers are read by their text form as
// decimal 32-bit integers ("12" and 12 alike); a size below 0 is refused. The list's size is
// summed again from its entries (clamped to 32 bits; TotalBytes has the exact sum) and its kind
// follows zip_mode.
MobileJsonTable ReadMobileJson(std::string_view json);

// The whole bytes of a list, in 64 bits: no sum of 32-bit sizes can overflow it.
std::int64_t TotalBytes(const DiffFileList& list);
// Adds an entry and keeps the list's 32-bit size, which the download's peers read, as the sum
// clamped to the 32-bit range (entry sizes are never negative).
void AddEntry(DiffFileList& list, const std::string& path, const DataInfo& info);

struct SandboxLimits {
    std::size_t maxBytes = 16u << 20;            // the chunk's whole heap
    std::int64_t maxInstructions = 20'000'000;   // virtual-machine instructions
    // The copy of MobileTable: nesting of tables under it, its values and its size.
    ReadCaps copy{.maxNodes = 262'144, .maxBytes = 32u << 20, .maxDepth = 16};
};

// Runs the chunk in a state of its own and answers what it left under MobileTable: a table, or
// Nil when it left none or something else there (the caller decides what a missing table means).
// Throws for a precompiled chunk (first byte 0x1B), a syntax or run-time error, the memory or
// instruction limit, and a table holding anything but plain values (functions, cycles...).
PlainValue EvaluateMobileTableChunk(std::string_view chunk, const SandboxLimits& limits = {});

// The keys of MobileTable the client reads. Integers: absent 0, a number rounded to the nearest
// integer with halves to even, a text parsed as a decimal integer. Texts: absent none. A value
// of another kind (or a number out of the 32-bit range) throws std::runtime_error naming the key.
std::int32_t MobileTableInt(const PlainValue& table, std::string_view key);
std::optional<std::string> MobileTableText(const PlainValue& table, std::string_view key);

// The names of the script-pack section: a JSON object whose "lua_paks" array holds the names.
// A name that is empty or holds "/", "\", ".." or NUL makes the whole list unusable (throws).
std::vector<std::string> ReadLuaPaks(std::string_view json);
