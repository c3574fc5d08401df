/*
 * Runs xpack's "versions" and "bundle" commands inside the test process and reads the results back
 * with the client's version parser and the engine's bundle loader. Each test works in its own
 * temporary folder, first with good input and then with input that must end in exit code 2. The
 * bundle test builds on itself: its source folder and description are used again for the later
 * runs, and files with mistakes are added between them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "resources/version_list.h"
#include "tests/support/temp_dir.h"
#include "tools/xpack/xpack.h"

namespace {

// Gives back the exit code; err, if passed, is replaced by the error text of this run.
int RunXpack(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, e;
    const int rc = xpack::Run(args, out, e);
    if (err) *err = e.str();
    return rc;
}

TEST(XpackVersions, WritesBothVersionFilesTheClientReadsBack) {
    testing_support::TempDir dir;
    ASSERT_EQ(RunXpack({"versions", "--out", dir.str(), "--version", "12", "--level", "3"}), 0);
    // The --version value goes to version.txt and the --level value to rtype.txt. Different
    // numbers are used so that a swap would show.
    EXPECT_EQ(VersionList::ParseVersionText(testing_support::ReadFile(dir / "version/version.txt")), 12);
    EXPECT_EQ(VersionList::ParseVersionText(testing_support::ReadFile(dir / "version/rtype.txt")), 3);

    std::string err;
    EXPECT_EQ(RunXpack({"versions", "--out", dir.str(), "--version", "x", "--level", "3"}, &err), 2);
    EXPECT_NE(err.find("--version needs a whole number"), std::string::npos);
    // Both numbers are required: here --level is left out.
    EXPECT_EQ(RunXpack({"versions", "--out", dir.str(), "--version", "1"}), 2);
}

TEST(XpackBundle, WritesABundleFromAFolderThatTheEngineLoads) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "src/notes.txt", "hello");
    // The asset entry gives only a file, so the asset takes the name "notes" from notes.txt, and
    // "main" refers to it by that name.
    testing_support::WriteFile(dir / "desc.json",
                               R"({"name": "demo/notes", "main": "notes", "assets": [{"file": "notes.txt"}]})");
    const std::string out = (dir / "notes.bundle").string();
    ASSERT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "desc.json").string(),
                        "--out", out}),
              0);
    auto bundle = engine::AssetBundle::LoadFromFile(out);
    ASSERT_NE(bundle, nullptr);
    auto text = bundle->LoadAsset<engine::TextAsset>("notes");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello");
    bundle->Unload(true);

    // A file entry may not climb out of the source folder, and a refused description must leave no
    // bundle behind.
    testing_support::WriteFile(dir / "bad.json", R"({"name": "x", "assets": [{"file": "../escape.txt"}]})");
    EXPECT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "bad.json").string(),
                        "--out", (dir / "bad.bundle").string()}),
              2);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bundle"));

    // JSON mistakes are told with their line and column, in the description and in its files.
    testing_support::WriteFile(dir / "broken.json", "{\"name\": \"x\",\n  \"assets\": [}\n");
    std::string why;
    EXPECT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "broken.json").string(), "--out",
                        (dir / "bad.bundle").string()},
                       &why),
              2);
    // Columns count from 1: in the second line the "[" is at column 13, and the "}" that cannot
    // follow it is at 14.
    EXPECT_NE(why.find("is not valid JSON: parse error at line 2, column 14"), std::string::npos) << why;
    testing_support::WriteFile(dir / "src/view.json", "{\"name\": \"v\",\n\n \"components\": [1,]}");
    testing_support::WriteFile(dir / "tpl.json", R"({"name": "x", "assets": [{"type": "template", "file": "view.json"}]})");
    EXPECT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "tpl.json").string(), "--out",
                        (dir / "bad.bundle").string()},
                       &why),
              2);
    EXPECT_NE(why.find("file \"view.json\": not valid JSON: parse error at line 3, column 19"), std::string::npos) << why;

    // Into a package source, listed in its version list under its path there.
    std::filesystem::create_directories(dir / "pkg/assetbundle/android/demo");
    const std::string list = (dir / "pkg/pack/rawpack/local_res.json").string();
    // The list key is the output path relative to --root with a leading slash, so
    // pkg/assetbundle/android/demo/notes is listed as "/assetbundle/android/demo/notes".
    ASSERT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "desc.json").string(),
                        "--out", (dir / "pkg/assetbundle/android/demo/notes").string(), "--version-list", list, "--root",
                        (dir / "pkg").string()}),
              0);
    const nlohmann::json listed = nlohmann::json::parse(testing_support::ReadFile(list));
    ASSERT_TRUE(listed.contains("/assetbundle/android/demo/notes")) << listed.dump();
    EXPECT_EQ(listed["/assetbundle/android/demo/notes"]["version"], 1);
    // An MD5 written in hexadecimal has 32 digits.
    EXPECT_EQ(listed["/assetbundle/android/demo/notes"]["md5"].get<std::string>().size(), 32u);
    std::string err;
    // The output is the earlier notes.bundle beside pkg, so no path below the root could be listed
    // for it.
    EXPECT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "desc.json").string(),
                        "--out", out, "--version-list", list, "--root", (dir / "pkg").string()},
                       &err),
              2);
    EXPECT_NE(err.find("--out must lie below --root"), std::string::npos);
    // --root without --version-list is refused too.
    EXPECT_EQ(RunXpack({"bundle", "--source", (dir / "src").string(), "--description", (dir / "desc.json").string(),
                        "--out", (dir / "pkg/x").string(), "--root", (dir / "pkg").string()}),
              2);
}

}  // namespace
