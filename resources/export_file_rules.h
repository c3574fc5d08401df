#pragma once
// Which packaged files may be copied, descrambled, into the writable folder: the on-demand export
// of the resource service asks CanExportOnDemand, and the first-open export of the update flow
// (ExportFileState, which derives from this class) also asks IsFirstOpenRequiredExportFile.
//
// Paths are package paths in any spelling ("/assetbundle/android/ui/main", "assetbundle\\ios\\x",
// blanks around). A path with a ".." segment is never exportable: its normal form is empty, so it
// passes none of the tests and can never name a file outside the writable folder.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ExportFileRules {
public:
    // The folders whose files are exportable, tested in this order.
    static constexpr std::array<std::string_view, 4> kExportRoots = {
        "assetbundle/ios/", "assetbundle/android/", "scriptspak/ios/bytes/", "scriptspak/android/bytes/"};

    // "" for an empty path or one with a ".." segment; otherwise backslashes become "/", blanks
    // at both ends and every leading "/" are removed.
    static std::string NormalizePathForExport(std::string_view path);
    // The normal form starts with one of the roots (ASCII case ignored).
    static bool CanExportOnDemand(std::string_view path);
    // The normal form without the first root it starts with; the normal form itself when it
    // starts with none.
    static std::string GetExportRelativePath(std::string_view path);

    // Reads the engine configuration's "first_open_export_prefixes" once per process (until
    // ForgetFirstOpenExportPrefixes): prefixes relative to the roots, separated by any of CR,
    // LF, ",", ";" and "|". None configured, or the setting unreadable: every exportable file
    // belongs to the first-open export.
    static void EnsureFirstOpenExportPrefixesLoaded();
    static bool IsFirstOpenRequiredExportFile(std::string_view path);
    // The prefixes are read again at the next need. Registered with the singleton registry when
    // they are read, so a fresh process state forgets them too.
    static void ForgetFirstOpenExportPrefixes();

    static inline std::optional<std::vector<std::string>> s_firstOpenExportPrefixes;
    static inline bool s_useAllOnFirstOpenWhenNoConfig = false;
};
