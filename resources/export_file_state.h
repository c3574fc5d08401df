#pragma once
// Which packaged files may be deciphered into the writable folder when first asked for.
#include <string>
#include <string_view>

class ExportFileState {
public:
    // The bundle and script-pack folders of both platforms, whatever the case and separators.
    static bool CanExportOnDemand(std::string_view path) {
        std::string p(path);
        for (char& c : p)
            if (c == '\\') c = '/';
        const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        std::size_t b = 0, e = p.size();
        while (b < e && isSpace(p[b])) ++b;
        while (e > b && isSpace(p[e - 1])) --e;
        while (b < e && p[b] == '/') ++b;
        const std::string_view rest(p.data() + b, e - b);
        for (std::string_view prefix :
             {"assetbundle/ios/", "assetbundle/android/", "scriptspak/ios/bytes/", "scriptspak/android/bytes/"}) {
            if (StartsWithNoCase(rest, prefix)) return true;
        }
        return false;
    }

private:
    static bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
        if (s.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char a = s[i], b = prefix[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (a != b) return false;
        }
        return true;
    }
};
