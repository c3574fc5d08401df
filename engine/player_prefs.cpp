/*
 * Keeps a process-wide table of integer and string settings in memory and stores it as one binary
 * file. Reads, writes and deletes share one path: take the lock, load the file if that has not
 * happened yet, touch the table, release the lock, then log. Changes mark the table dirty and
 * reach the disk only through a save. The helpers that work under the lock return error text
 * instead of logging it, and they rely on the caller holding the mutex.
 */
#include "engine/player_prefs.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "engine/application.h"
#include "engine/atomic_file.h"
#include "engine/debug.h"

namespace engine {

const char* PlayerPrefs::kFileName = "player_prefs.dat";

namespace {

// File layout, little-endian: "XPRF", u32 version (1), u32 count, then per entry u8 kind
// (1 integer, 2 text), u32 key length, key bytes, and an i32, or a u32 length and the text bytes.
constexpr char kMagic[4] = {'X', 'P', 'R', 'F'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint8_t kKindInt = 1;
constexpr std::uint8_t kKindString = 2;

using Value = std::variant<std::int32_t, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

// The mutex guards every other field. The table counts as dirty from a change until a successful
// save, a load or an unload.
struct Prefs {
    std::mutex mutex;
    // Also true after a failed read, so a damaged file is reported once and not read again on each
    // access.
    bool loaded = false;
    bool dirty = false;
    std::string file;  // where the held settings came from; empty without a writable folder
    Values values;
};

// The function-local static is built on first use, so settings can be read from other static
// initialisers without depending on their order.
Prefs& P() {
    static Prefs p;
    return p;
}

// An empty result means there is nowhere to store. Without the check, the path would become the
// bare file name, relative to the working directory.
std::string FileFor(const std::string& folder) {
    if (folder.empty()) return {};
    return (std::filesystem::path(folder) / PlayerPrefs::kFileName).string();
}

// Shifting makes the byte order independent of the host: 0x0102 is written as 02 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The map iterates in key order, so equal settings give equal bytes. A single integer under the
// key "a" takes 22 bytes: 12 of header, then 1 for the kind, 4 for the key length, 1 for the key
// and 4 for the value.
std::string Encode(const Values& values) {
    std::string out(kMagic, 4);
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        const bool isInt = std::holds_alternative<std::int32_t>(value);
        out.push_back(static_cast<char>(isInt ? kKindInt : kKindString));
        PutU32(out, static_cast<std::uint32_t>(key.size()));
        out += key;
        if (isInt) {
            PutU32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value)));
        } else {
            const auto& s = std::get<std::string>(value);
            PutU32(out, static_cast<std::uint32_t>(s.size()));
            out += s;
        }
    }
    return out;
}

// Bounds-checked cursor over the file bytes. A read that does not fit returns false and leaves the
// position where it was, so pos_ never passes the end and left() cannot wrap. It holds a
// reference, so the string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool U8(std::uint8_t& v) {
        if (left() < 1) return false;
        v = static_cast<std::uint8_t>(data_[pos_++]);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (left() < 4) return false;
        v = 0;
        // The inner cast to an unsigned byte matters where char is signed: 0xFF would otherwise
        // widen to all ones and overwrite the higher bytes.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data_[pos_++])) << (8 * i);
        return true;
    }
    // Comparing n with what is left, instead of adding it to pos_, avoids overflow, and a huge
    // length from a damaged file is refused before any memory is allocated for it.
    bool Bytes(std::uint32_t n, std::string& out) {
        if (left() < n) return false;
        out.assign(data_, pos_, n);
        pos_ += n;
        return true;
    }
    std::size_t left() const { return data_.size() - pos_; }

private:
    const std::string& data_;
    std::size_t pos_ = 0;
};

// The reason the data is not a settings file, or nothing.
std::optional<std::string> Decode(const std::string& data, Values& out) {
    // Entries go into out as they are read, so a failure part way leaves it partly filled; the
    // caller passes a scratch table for that reason.
    Reader r(data);
    std::string magic;
    std::uint32_t version = 0, count = 0;
    if (!r.Bytes(4, magic) || std::memcmp(magic.data(), kMagic, 4) != 0) return "bad header";
    if (!r.U32(version) || version != kVersion) return "unknown version";
    if (!r.U32(count)) return "truncated";
    // The count reserves no memory. One that is too large ends in "truncated entry" as soon as the
    // data runs out.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        std::uint32_t keyLen = 0;
        std::string key;
        if (!r.U8(kind) || !r.U32(keyLen) || !r.Bytes(keyLen, key)) return "truncated entry";
        if (kind == kKindInt) {
            std::uint32_t v = 0;
            if (!r.U32(v)) return "truncated entry";
            // A key that occurs twice keeps its last value, whichever kind that is.
            out[key] = static_cast<std::int32_t>(v);
        } else if (kind == kKindString) {
            std::uint32_t len = 0;
            std::string s;
            if (!r.U32(len) || !r.Bytes(len, s)) return "truncated entry";
            out[key] = std::move(s);
        } else {
            return "unknown entry kind";
        }
    }
    // Catches a count smaller than the number of entries present, which would otherwise drop
    // settings silently.
    if (r.left() != 0) return "trailing bytes";
    return std::nullopt;
}

// Returns an error text to log once the lock is released (handlers may read settings).
std::string LoadLocked(Prefs& p) {
    // The state is reset before anything can fail, so each early return below leaves a loaded,
    // empty, unchanged table.
    p.values.clear();
    p.dirty = false;
    p.loaded = true;
    p.file = FileFor(Application::persistentDataPath());
    if (p.file.empty()) return {};
    std::error_code ec;
    // The overload taking an error code reports trouble through it instead of throwing while the
    // lock is held.
    if (!std::filesystem::exists(p.file, ec)) return {};
    std::ifstream in(p.file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without the end-of-file bit, and that combination is caught
    // here.
    if (!in.good() && !in.eof()) return "PlayerPrefs: cannot read '" + p.file + "'; starting with empty settings";
    Values values;
    if (auto why = Decode(data, values))
        return "PlayerPrefs: damaged settings file '" + p.file + "' (" + *why + "); starting with empty settings";
    // Installed only once the whole file has decoded. After a damaged file p.file stays set, so a
    // later save replaces that file.
    p.values = std::move(values);
    return {};
}

// Leaves error untouched when the table is already loaded, so callers start with an empty string
// and log only what this call caused.
void EnsureLoaded(Prefs& p, std::string& error) {
    if (!p.loaded) error = LoadLocked(p);
}

void LogIf(const std::string& error) {
    if (!error.empty()) Debug::LogError(error);
}

// Synced to disk before the rename: the phone may kill the app or lose power right after a pause.
std::string SaveLocked(Prefs& p) {
    // Covers a load that ran before a writable folder was known. A path that is already set is
    // kept, so saves go back to the file the settings were loaded from until Load or Unload
    // resolves it again.
    if (p.file.empty()) p.file = FileFor(Application::persistentDataPath());
    if (p.file.empty()) return "PlayerPrefs: no writable folder is set; settings not saved";
    const AtomicWriteResult r = WriteFileAtomic(p.file, Encode(p.values), {Durability::kSyncFile, 0644});
    // Failure at the create step concerns the temporary file, so the message names that path
    // instead of the final one.
    if (r.step == AtomicWriteResult::Step::kCreate)
        return "PlayerPrefs: cannot write '" + r.tempPath + "': " + r.Message();
    if (!r) return "PlayerPrefs: cannot save '" + p.file + "': " + r.Message();
    // Cleared only after success: a failed save stays dirty and is tried again by the next
    // SavePrefsIfChanged.
    p.dirty = false;
    return {};
}

}  // namespace

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    Prefs& p = P();
    std::string error;
    std::int32_t result = defaultValue;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        // The map's transparent comparison lets a string_view be looked up without building a
        // temporary string.
        auto it = p.values.find(key);
        if (it != p.values.end())
            if (auto* v = std::get_if<std::int32_t>(&it->second)) result = *v;
    }
    LogIf(error);
    return result;
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        // Replaces a value of either kind, so a key that held text becomes an integer. The table
        // turns dirty even if the value is the same as before.
        p.values.insert_or_assign(std::string(key), value);
        p.dirty = true;
    }
    LogIf(error);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Prefs& p = P();
    std::string error;
    std::string result(defaultValue);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        auto it = p.values.find(key);
        if (it != p.values.end())
            if (auto* v = std::get_if<std::string>(&it->second)) result = *v;
    }
    LogIf(error);
    return result;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        p.values.insert_or_assign(std::string(key), std::string(value));
        p.dirty = true;
    }
    LogIf(error);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Prefs& p = P();
    std::string error;
    bool has = false;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        has = p.values.find(key) != p.values.end();
    }
    LogIf(error);
    return has;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, error);
        auto it = p.values.find(key);
        // Deleting an absent key does not mark the table dirty, which spares a needless write.
        if (it != p.values.end()) {
            p.values.erase(it);
            p.dirty = true;
        }
    }
    LogIf(error);
}

void PlayerPrefs::DeleteAll() {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // Loading first matters even though everything is cleared: with loaded still false, the
        // next access would read the file and bring the old settings back.
        EnsureLoaded(p, error);
        p.values.clear();
        p.dirty = true;
    }
    LogIf(error);
}

// Writes whether or not anything changed, unlike SavePrefsIfChanged, so it also creates the file
// for an empty table.
bool PlayerPrefs::Save() {
    Prefs& p = P();
    std::string loadError, saveError;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EnsureLoaded(p, loadError);
        saveError = SaveLocked(p);
    }
    LogIf(loadError);
    LogIf(saveError);
    return saveError.empty();
}

void PlayerPrefs::Load() {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        error = LoadLocked(p);
    }
    LogIf(error);
}

void PlayerPrefs::Unload() {
    Prefs& p = P();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.values.clear();
    p.dirty = false;
    p.loaded = false;
    // Forgetting the path makes the next load or save ask for the writable folder again.
    p.file.clear();
}

namespace detail {
void SavePrefsIfChanged() {
    Prefs& p = P();
    std::string error;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // Settings that were never loaded cannot have changed, so this neither reads nor writes
        // the file for them.
        if (p.loaded && p.dirty) error = SaveLocked(p);
    }
    LogIf(error);
}
}  // namespace detail

}  // namespace engine
