// Zip packages of a served version: xpack remote packs the files a pattern matches, lists the
// packages, and the update server answers in zip mode, sending a changed file of a package as
// that package.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/md5.h"
#include "tests/support/temp_dir.h"
#include "tools/updateserver/update_server.h"
#include "tools/xpack/xpack.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Entry name -> bytes of a zip file.
std::map<std::string, std::string> Entries(const fs::path& zipFile) {
    std::map<std::string, std::string> out;
    int code = 0;
    zip_t* z = zip_open(zipFile.string().c_str(), ZIP_RDONLY, &code);
    if (z == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        out[st.name] = data;
    }
    zip_discard(z);
    return out;
}

nlohmann::json JsonSection(const std::string& answer) {
    const std::size_t from = answer.find("nelq_json_start:") + 16;
    return nlohmann::json::parse(answer.substr(from, answer.find("nelq_json_end") - from));
}

TEST(RemoteZipPackages, ChangedFilesOfAPackageTravelAsThePackageAndTheRestAsThemselves) {
    testing_support::TempDir dir;
    const fs::path v1 = dir.path() / "src1", v2 = dir.path() / "src2", served = dir.path() / "served";
    WriteFile(v1 / "assetbundle/android/lvl/a", "level a");
    WriteFile(v1 / "assetbundle/android/lvl/b", "level b");
    WriteFile(v1 / "assetbundle/android/gui/c", "gui c");
    WriteFile(v1 / "assetbundle/android/loose", "loose one");
    fs::copy(v1, v2, fs::copy_options::recursive);
    WriteFile(v2 / "assetbundle/android/lvl/b", "level b, changed");
    WriteFile(v2 / "assetbundle/android/loose", "loose two");
    const std::vector<xpack::RemoteOptions::ZipPackage> packages = {{"/zip/levels.zip", "assetbundle/android/lvl/**"},
                                                                      {"/zip/gui.zip", "assetbundle/android/gui/**"},
                                                                      {"/zip/none.zip", "assetbundle/android/nothing/**"}};
    for (int v : {1, 2}) {
        xpack::RemoteOptions r;
        r.source = v == 1 ? v1 : v2;
        r.out = served / std::to_string(v);
        r.version = v;
        if (v == 2) r.previous = served / "1";
        r.zipPackages = packages;
        const xpack::RemoteReport report = xpack::BuildRemoteVersion(r);
        EXPECT_EQ(report.files, 4u);
        EXPECT_EQ(report.packaged, 3u);
    }

    // A package holds its files under their asset paths; one that nothing matches is not made.
    const fs::path levels = served / "2/zip/levels.zip";
    EXPECT_EQ(Entries(levels), (std::map<std::string, std::string>{{"assetbundle/android/lvl/a", "level a"},
                                                                   {"assetbundle/android/lvl/b", "level b, changed"}}));
    EXPECT_FALSE(fs::exists(served / "2/zip/none.zip"));
    const nlohmann::json listed = nlohmann::json::parse(ReadFile(served / "2" / xpack::ZipPackagesJson("android")));
    EXPECT_EQ(listed["/zip/levels.zip"]["md5"], Md5::OfFile(levels.string()).value_or(""));
    EXPECT_EQ(listed["/zip/levels.zip"]["size"], fs::file_size(levels));
    EXPECT_EQ(listed["/zip/levels.zip"]["files"], (nlohmann::json{"/assetbundle/android/lvl/a", "/assetbundle/android/lvl/b"}));
    EXPECT_FALSE(listed.contains("/zip/none.zip"));
    // The same files give the same package bytes, so a rebuilt version looks the same.
    const std::string before = ReadFile(levels);
    xpack::RemoteOptions again;
    again.source = v2;
    again.out = dir.path() / "again";
    again.version = 2;
    again.zipPackages = packages;
    xpack::BuildRemoteVersion(again);
    EXPECT_EQ(ReadFile(dir.path() / "again/zip/levels.zip"), before);

    updateserver::Options o;
    o.versions = served.string();
    updateserver::UpdateServer server(o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const nlohmann::json from1 = JsonSection(server.ConfigAnswer("1", "http://x"));
    EXPECT_EQ(from1["zip_mode"], 1);
    const nlohmann::json& list = from1["diff_file_list"]["list"];
    // The changed level file comes as its package (version 0); the unchanged gui package and the
    // level files themselves are not listed; the loose file is.
    EXPECT_EQ(list.size(), 2u) << list.dump();
    ASSERT_TRUE(list.contains("/zip/levels.zip"));
    EXPECT_EQ(list["/zip/levels.zip"]["version"], 0);
    EXPECT_EQ(list["/zip/levels.zip"]["md5"], listed["/zip/levels.zip"]["md5"]);
    EXPECT_EQ(list["/zip/levels.zip"]["size"], listed["/zip/levels.zip"]["size"]);
    ASSERT_TRUE(list.contains("/assetbundle/android/loose"));
    EXPECT_EQ(list["/assetbundle/android/loose"]["version"], 2);
    // An unknown version gets every package and loose file.
    EXPECT_EQ(JsonSection(server.ConfigAnswer("7", "http://x"))["diff_file_list"]["list"].size(), 3u);
    EXPECT_TRUE(JsonSection(server.ConfigAnswer("2", "http://x"))["diff_file_list"]["list"].empty());
}

}  // namespace
