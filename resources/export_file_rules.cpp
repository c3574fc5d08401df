/*
 * Decides from the spelling of a path whether a packaged file may be exported and whether it
 * belongs to the first-open set. Both tests match the result of NormalizePathForExport against the
 * export roots. The first-open test also loads the configured prefixes at the first need and keeps
 * them in two static fields, the list and the flag for using everything. A list that is present,
 * even an empty one, marks the setting as read until ForgetFirstOpenExportPrefixes drops it.
 */
#include "resources/export_file_rules.h"

#include <algorithm>
#include <stdexcept>

#include "core/client_info.h"
#include "core/lua_script_mgr.h"
#include "foundation/guard.h"
#include "foundation/qlog.h"
#include "foundation/singleton.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != Lower(prefix[i])) return false;
    return true;
}

// Compares whole segments, so "a/../b" is caught and "a/..b" is not. Only "/" separates here, so
// backslashes must be converted before the call.
bool HasParentSegment(std::string_view p) {
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The first root the normal form starts with, or none.
std::optional<std::string_view> RootOf(std::string_view normal) {
    // The roots are compile-time constants, so the view returned outlives the caller's normalised
    // string.
    for (std::string_view root : ExportFileRules::kExportRoots)
        if (StartsWithNoCase(normal, root)) return root;
    return std::nullopt;
}

std::optional<std::string> ReadPrefixSetting() {
    std::optional<std::string> text;
    GuardCall(
        [&] {
            LuaScriptMgr* lua = LuaScriptMgr::Current();
            if (lua == nullptr) throw std::runtime_error("no Lua host");
            auto table = lua->GetLuaTable("ConfigTable");
            if (!table.IsAlive()) throw std::runtime_error("table ConfigTable not exists");
            text = ClientInfo::ConfigText(table.Get("first_open_export_prefixes"));
        },
        "Read first_open_export_prefixes error: {0}");
    return text;
}

}  // namespace

std::string ExportFileRules::NormalizePathForExport(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    std::size_t b = 0, e = p.size();
    while (b < e && IsBlank(p[b])) ++b;
    while (e > b && IsBlank(p[e - 1])) --e;
    while (b < e && p[b] == '/') ++b;
    std::string normal = p.substr(b, e - b);
    if (HasParentSegment(normal)) return {};
    return normal;
}

bool ExportFileRules::CanExportOnDemand(std::string_view path) {
    return RootOf(NormalizePathForExport(path)).has_value();
}

std::string ExportFileRules::GetExportRelativePath(std::string_view path) {
    std::string normal = NormalizePathForExport(path);
    if (std::optional<std::string_view> root = RootOf(normal)) return normal.substr(root->size());
    return normal;
}

void ExportFileRules::EnsureFirstOpenExportPrefixesLoaded() {
    if (s_firstOpenExportPrefixes) return;
    // Engaged before the reading, so a failed or empty setting is not looked up again on the next
    // call.
    s_firstOpenExportPrefixes.emplace();
    SingletonRegistry::Add(&ForgetFirstOpenExportPrefixes);
    const std::optional<std::string> text = ReadPrefixSetting();
    s_useAllOnFirstOpenWhenNoConfig = !text || text->empty();
    if (s_useAllOnFirstOpenWhenNoConfig) {
        QLog::Log("FirstOpenExportPrefixes not configured, use full first-open export");
        return;
    }
    std::vector<std::string>& list = *s_firstOpenExportPrefixes;
    std::size_t start = 0;
    // "ui/, /map\r\n" gives the pieces "ui/", "map", "" and "": normalising trims the second, and
    // the empty ones, from the CR LF pair and the end of the text, are dropped. The bound is "<="
    // so that a start equal to the size ends on an empty piece.
    while (start <= text->size()) {
        std::size_t end = text->find_first_of("\r\n,;|", start);
        if (end == std::string::npos) end = text->size();
        const std::string piece = NormalizePathForExport(std::string_view(*text).substr(start, end - start));
        if (!piece.empty() && std::find(list.begin(), list.end(), piece) == list.end()) list.push_back(piece);
        start = end + 1;
    }
    std::string joined;
    for (const std::string& prefix : list) {
        if (!joined.empty()) joined += ",";
        joined += prefix;
    }
    QLog::Log("FirstOpenExportPrefixes count:{0} config:{1}", list.size(), joined);
}

bool ExportFileRules::IsFirstOpenRequiredExportFile(std::string_view path) {
    if (!CanExportOnDemand(path)) return false;
    EnsureFirstOpenExportPrefixesLoaded();
    if (s_useAllOnFirstOpenWhenNoConfig) return true;
    const std::string relative = GetExportRelativePath(path);
    if (relative.empty()) return false;
    // A plain text prefix, not a folder test: "ui" matches "ui/main" and also "ui_extra/x". End
    // the prefix with "/" to limit it to one folder.
    for (const std::string& prefix : *s_firstOpenExportPrefixes)
        if (StartsWithNoCase(relative, prefix)) return true;
    return false;
}

void ExportFileRules::ForgetFirstOpenExportPrefixes() {
    s_firstOpenExportPrefixes.reset();
    s_useAllOnFirstOpenWhenNoConfig = false;
}
