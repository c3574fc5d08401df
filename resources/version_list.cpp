#include "resources/version_list.h"

#include <zip.h>
#include <zlib.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <system_error>

#include "foundation/data_encrypt.h"
#include "foundation/format.h"
#include "foundation/md5.h"
#include "resources/file_helper_ex.h"

namespace fs = std::filesystem;

namespace VersionList {

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

nlohmann::json ParseObject(std::string_view json, const char* what) {
    nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end());
    if (!doc.is_object()) throw std::runtime_error(std::string(what) + " is not a JSON object");
    return doc;
}

std::int32_t NumberMember(const nlohmann::json& o, const char* name, const std::string& where) {
    auto it = o.find(name);
    if (it == o.end() || it->is_null()) return 0;
    if (!it->is_number_integer()) throw std::runtime_error(where + ": \"" + name + "\" is not an integer");
    const auto v = it->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error(where + ": \"" + name + "\" is out of range");
    return static_cast<std::int32_t>(v);
}

void WriteBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (!FileHelperEx::WriteFile(bytes, path.string())) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, std::string_view text) {
    WriteBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

std::string RemoteListJson(std::string_view os) { return "version/remote/" + std::string(os) + "_remote_file.json"; }
std::string RemoteListZip(std::string_view os) { return "version/remote/" + std::string(os) + "_remote_file.zip"; }

std::optional<std::string> FieldText(const nlohmann::json& entry, std::string_view field) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find(field);
    if (it == entry.end()) return std::nullopt;
    switch (it->type()) {
        case nlohmann::json::value_t::string: return it->get<std::string>();
        case nlohmann::json::value_t::number_integer: return std::to_string(it->get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned: return std::to_string(it->get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: return ToText(it->get<double>());
        default: return std::nullopt;
    }
}

std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseWhole<std::int32_t>(text); }

std::optional<std::uint32_t> ParseUInt32(std::string_view text) {
    if (!text.empty() && text.front() == '-') return std::nullopt;
    return ParseWhole<std::uint32_t>(text);
}

std::optional<std::int32_t> FieldInt32(const nlohmann::json& entry, std::string_view field) {
    std::optional<std::string> text = FieldText(entry, field);
    if (!text) return std::nullopt;
    return ParseInt32(*text);
}

PackagedMap ParsePackagedList(std::string_view json) {
    const nlohmann::json doc = ParseObject(json, "the packaged list");
    PackagedMap map;
    map.reserve(doc.size());
    for (const auto& [path, entry] : doc.items()) {
        if (!entry.is_object()) continue;
        map.insert_or_assign(path, PathInfo(FieldInt32(entry, "version").value_or(0), FieldText(entry, "md5").value_or("")));
    }
    return map;
}

nlohmann::json ParseRemoteList(std::string_view json) { return ParseObject(json, "the remote list"); }

std::optional<std::int32_t> ParseVersionText(std::string_view text) {
    // A byte-order mark from a text editor is not part of the number.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return ParseInt32(Trim(text));
}

std::optional<DiffFileList> ReadDiffFileList(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find("diff_file_list");
    if (it == answer.end() || !it->is_object()) return std::nullopt;
    const nlohmann::json& diff = *it;
    auto list = diff.find("list");
    if (list == diff.end()) return std::nullopt;
    DiffFileList out;
    if (!list->is_null()) {
        if (!list->is_object()) throw std::runtime_error("diff_file_list: \"list\" is not an object");
        for (const auto& [path, entry] : list->items()) {
            if (!entry.is_object()) throw std::runtime_error("diff_file_list: entry " + path + " is not an object");
            DataInfo info;
            info.priority = NumberMember(entry, "priority", path);
            info.version = NumberMember(entry, "version", path);
            info.size = NumberMember(entry, "size", path);
            auto crc = entry.find("crc");
            if (crc != entry.end() && !crc->is_null()) {
                if (!crc->is_number_integer() || crc->get<std::int64_t>() < 0 || crc->get<std::int64_t>() > UINT32_MAX)
                    throw std::runtime_error(path + ": \"crc\" is not an unsigned 32-bit integer");
                info.crc = static_cast<std::uint32_t>(crc->get<std::int64_t>());
            }
            auto md5 = entry.find("md5");
            if (md5 != entry.end() && !md5->is_null()) {
                if (!md5->is_string()) throw std::runtime_error(path + ": \"md5\" is not a string");
                info.md5 = md5->get<std::string>();
            }
            out.list.insert_or_assign(path, std::move(info));
        }
    }
    out.size = NumberMember(diff, "size", "diff_file_list");
    out.file_type = static_cast<FileType>(NumberMember(diff, "file_type", "diff_file_list"));
    if (out.file_type != FileType::NormalFile && out.file_type != FileType::ZipFile)
        throw std::runtime_error("diff_file_list: unknown \"file_type\"");
    return out;
}

std::string WritePackagedList(const std::map<std::string, PathInfo>& entries) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [path, info] : entries) doc[path] = {{"version", info.version}, {"md5", info.md5}};
    return doc.dump();
}

std::string WriteRemoteList(const std::map<std::string, RemoteEntry>& entries) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [path, e] : entries)
        doc[path] = {{"md5", e.md5}, {"version", e.version}, {"size", e.size}, {"crc", e.crc},
                     {"priority", e.priority}};
    return doc.dump();
}

std::string WriteVersionText(std::int32_t number) { return std::to_string(number); }

nlohmann::json WriteDiffFileList(const DiffFileList& diff) {
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [path, e] : diff.list)
        list[path] = {{"priority", e.priority}, {"md5", e.md5}, {"version", e.version}, {"size", e.size}, {"crc", e.crc}};
    return {{"list", std::move(list)}, {"size", diff.size}, {"file_type", static_cast<std::int32_t>(diff.file_type)}};
}

std::vector<std::uint8_t> ScrambleText(std::string_view text, std::uint32_t textSeed) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (textSeed != 0) {
        const auto len = bytes.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes.size());
        DataEncrypt::EncryptDataSimplified(bytes, len, textSeed);
    }
    return bytes;
}

std::map<std::string, RemoteEntry> ScanFolder(const fs::path& root, std::int32_t version, std::int32_t priority) {
    std::map<std::string, RemoteEntry> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) throw std::runtime_error("cannot list " + root.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw std::runtime_error("cannot list " + root.string() + ": " + ec.message());
        if (!it->is_regular_file(ec)) continue;
        const fs::path& file = it->path();
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        Md5::Stream md5;
        uLong crc = crc32(0L, Z_NULL, 0);
        std::uint64_t size = 0;
        std::vector<char> buf(64 * 1024);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            const auto n = static_cast<std::size_t>(in.gcount());
            if (n == 0) break;
            md5.Update(std::string_view(buf.data(), n));
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
            size += n;
        }
        if (in.bad()) throw std::runtime_error("cannot read " + file.string());
        if (size > INT32_MAX) throw std::runtime_error(file.string() + " is larger than 2 GiB");
        RemoteEntry e;
        e.md5 = md5.Finish();
        e.version = version;
        e.size = static_cast<std::int32_t>(size);
        e.crc = static_cast<std::uint32_t>(crc);
        e.priority = priority;
        out.emplace("/" + fs::relative(file, root).generic_string(), std::move(e));
    }
    return out;
}

void WritePackageFiles(const fs::path& outFolder, const std::map<std::string, RemoteEntry>& entries,
                       std::int32_t version, std::int32_t level, std::uint32_t textSeed, std::string_view os) {
    std::map<std::string, PathInfo> packaged;
    for (const auto& [path, e] : entries) packaged.emplace(path, PathInfo(e.version, e.md5));
    WriteText(outFolder / kVersionFile, WriteVersionText(version));
    WriteText(outFolder / kLevelFile, WriteVersionText(level));
    WriteBytes(outFolder / kPackagedList, ScrambleText(WritePackagedList(packaged), textSeed));
    WriteBytes(outFolder / RemoteListJson(os), ScrambleText(WriteRemoteList(entries), textSeed));
}

bool ExtractZipToFile(const std::string& zipPath, const std::string& target, std::string& error,
                      std::uint64_t maxEntryBytes) {
    int code = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(zipPath.c_str(), ZIP_RDONLY, &code), &zip_discard);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            error = zip_strerror(zip.get());
            return false;
        }
        const std::string_view name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        if (!name.empty() && name.back() == '/') continue;  // a folder entry
        if ((st.valid & ZIP_STAT_SIZE) && st.size > maxEntryBytes) {
            error = "entry " + std::string(name) + " is larger than " + std::to_string(maxEntryBytes) + " bytes";
            return false;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0),
                                                                &zip_fclose);
        if (!file) {
            error = zip_strerror(zip.get());
            return false;
        }
        std::uint64_t total = 0;
        std::string readError;
        const FileHelperEx::StreamReader reader = [&](std::span<std::uint8_t> buf) -> std::size_t {
            const zip_int64_t n = zip_fread(file.get(), buf.data(), buf.size());
            if (n < 0) {
                readError = zip_file_strerror(file.get());
                throw std::runtime_error(readError);
            }
            total += static_cast<std::uint64_t>(n);
            if (total > maxEntryBytes) {
                readError = "entry " + std::string(name) + " grows past its limit";
                throw std::runtime_error(readError);
            }
            return static_cast<std::size_t>(n);
        };
        if (!FileHelperEx::WriteFile(reader, target)) {
            error = readError.empty() ? "cannot write " + target : readError;
            return false;
        }
    }
    return true;
}

}  // namespace VersionList
