// Truncated and corrupt bundle files: a clear logged error and a null result, never a crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/bundle_writer.h"
#include "tests/engine/bundle_test_util.h"
#include "tests/engine/engine_test_util.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using bundle_test::B;
using bundle_test::S;
using engine_test::LogCapture;
namespace bf = engine::bundle_format;

namespace {

// Overwrites four bytes in place, lowest first, and leaves the length alone. The caller must make
// sure that at + 4 lies within the buffer, since nothing is checked or grown here.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The eight-byte form, for bundle sizes and for payload offsets and sizes. The range from at to at
// + 8 must already exist.
void PutU64(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Uses the reader's own parsing functions, so tests can look up positions instead of computing
// them. The header must come first, because it holds the directory size, and that size counts from
// the start of the bundle. The checks are EXPECT since ASSERT cannot be used in a function that
// returns a value.
bf::Directory DirectoryOf(const Bytes& bytes) {
    bf::FixedHeader h;
    bf::Directory d;
    std::string error;
    EXPECT_TRUE(bf::ReadFixedHeader(bytes, bytes.size(), h, error)) << error;
    EXPECT_TRUE(bf::ReadDirectory(bf::ByteSpan(bytes).first(h.directorySize), h, d, error)) << error;
    return d;
}

// Finds where an asset's payload starts, counted from the start of the bundle. An unknown name
// fails the test but still returns 0, so the caller carries on with that position.
std::uint64_t PayloadAt(const Bytes& bytes, const std::string& name) {
    // The loop reads a data member of the temporary directory, which keeps the whole temporary
    // alive until the loop ends. An accessor returning a reference would not do that.
    for (const auto& e : DirectoryOf(bytes).assets)
        if (e.name == name) return e.offset;
    ADD_FAILURE() << "no asset " << name;
    return 0;
}

// Cuts a good bundle at each length from 0 to one byte short, and expects a null result with
// exactly one logged error for each cut.
TEST(BundleCorrupt, EveryTruncationIsRefused) {
    const Bytes full = *bundle_test::SampleWriter("sample").ToBytes();
    testing_support::TempDir dir;
    const std::string prefix(100, 'p');
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A new capture for each length keeps the count at one. Shared across rounds, it would add
        // up.
        LogCapture log;
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(AssetBundle::LoadFromMemory(cut), nullptr) << n;
        EXPECT_EQ(log.Count(LogType::Error), 1) << n;
        // For n = 0, 17, 34 and so on, the same cut is also read from a file, behind 100 bytes of
        // other data. This checks that the length is measured from the given offset and not from
        // the start of the file.
        if (n % 17 == 0) {
            const auto path = dir / "cut.bin";
            testing_support::WriteFile(path, prefix + S(cut));
            EXPECT_EQ(AssetBundle::LoadFromFile(path.string(), 0, prefix.size()), nullptr) << n;
        }
    }
    // The control case: the uncut bytes load without an error, so the refusals above come from the
    // cuts.
    LogCapture log;
    auto whole = AssetBundle::LoadFromMemory(full);
    EXPECT_TRUE(whole);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// One asset "a" in bundle "c" with no main asset: the directory entry's fields sit at fixed places.
constexpr std::size_t kEntryType = 32 + 5 + 4 + 5;
// The type starts at 32 + 5 + 4 + 5 = 46: the fixed header, the name "c" with its 4-byte length,
// the length of the absent main name, and the name "a" with its length. The payload offset follows
// at 50.
constexpr std::size_t kEntryOffset = kEntryType + 4;
// The payload size sits at 58 and takes 8 bytes, so the directory ends at 66.
constexpr std::size_t kEntrySize = kEntryOffset + 8;

TEST(BundleCorrupt, BadHeadersAndDirectoriesAreRefusedWithAReason) {
    BundleWriter w("c");
    w.AddText("a", B("payload"));
    const Bytes good = *w.ToBytes();
    // With a single asset the payload begins right after the directory, at 58 + 8 = 66. If the
    // layout changes, this stops the test before the patches hit the wrong fields.
    ASSERT_EQ(DirectoryOf(good).assets[0].offset, kEntrySize + 8);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> patch;
        const char* reason;
    };
    // The header positions used here are magic at 0, version at 4, flags at 6, directory size at
    // 8, asset count at 12, dependency count at 16 and bundle size at 24. The bundle name's length
    // comes right after the header, at 32.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[0] = 'Y'; }, "bad magic"},
        {"version", [](Bytes& b) { b[4] = 2; }, "version 2"},
        {"flags", [](Bytes& b) { b[6] = 1; }, "flags"},
        {"directory smaller than the header", [](Bytes& b) { PutU32(b, 8, 4); }, "directory or bundle size"},
        {"directory larger than the bundle", [](Bytes& b) { PutU32(b, 8, 0xffffff00u); }, "directory or bundle size"},
        {"bundle larger than the data", [](Bytes& b) { PutU64(b, 24, b.size() + 1); }, "truncated"},
        {"bundle size near 2^64", [](Bytes& b) { PutU64(b, 24, ~0ull); }, "truncated"},
        {"asset count", [](Bytes& b) { PutU32(b, 12, 0xffffffffu); }, "too many assets"},
        {"dependency count", [](Bytes& b) { PutU32(b, 16, 1u << 30); }, "too many dependencies"},
        {"bundle name length", [](Bytes& b) { PutU32(b, 32, 0x7fffffffu); }, "longer than allowed"},
        {"empty bundle name", [](Bytes& b) { PutU32(b, 32, 0); }, ""},
        {"asset type 0", [](Bytes& b) { b[kEntryType] = 0; }, "unknown type"},
        {"asset type 99", [](Bytes& b) { b[kEntryType] = 99; }, "unknown type"},
        {"payload inside the directory", [](Bytes& b) { PutU64(b, kEntryOffset, 3); }, "outside the bundle"},
        {"payload past the end", [](Bytes& b) { PutU64(b, kEntrySize, 1000); }, "outside the bundle"},
        {"offset plus size wraps", [](Bytes& b) {
             // The offset becomes 2^64 - 3, and adding the size 10 wraps around to 7. A check that
             // just compared the sum with the bundle size would accept it.
             PutU64(b, kEntryOffset, ~0ull - 2);
             PutU64(b, kEntrySize, 10);
         }, "outside the bundle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row patches its own copy, so a single field is wrong at a time and the reason can
        // be tied to it.
        Bytes bad = good;
        c.patch(bad);
        LogCapture log;
        EXPECT_EQ(AssetBundle::LoadFromMemory(bad), nullptr);
        // ASSERT rather than EXPECT, because the next line reads the first entry in its failure
        // message.
        ASSERT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Has(LogType::Error, c.reason)) << log.entries[0].text;
        // The reason also reaches a caller that asks for it, at once or over frames.
        std::string reason;
        EXPECT_EQ(AssetBundle::LoadFromMemory(bad, 0, &reason), nullptr);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // The last log entry must contain the reason just returned. This has to be checked before
        // the asynchronous load below, which may log an entry of its own.
        EXPECT_NE(log.entries.back().text.find(reason), std::string::npos);
        auto request = AssetBundle::LoadFromMemoryAsync(bad);
        ASSERT_TRUE(request->isDone());  // no player: at once
        EXPECT_EQ(request->assetBundle(), nullptr);
        EXPECT_EQ(request->error(), reason);
    }
}

// A header may declare a directory of up to 4 GiB over a file that really is that large (here a
// sparse one): the reader refuses it before it reads any of it.
TEST(BundleCorrupt, AHugeDeclaredDirectoryIsRefusedBeforeItIsRead) {
    testing_support::TempDir dir;
    BundleWriter w("c");
    w.AddText("a", B("payload"));
    Bytes header = *w.ToBytes();
    // Just the fixed header is kept. The rest of the file comes from growing it, so the directory
    // that the header declares has no real content.
    header.resize(bf::kFixedHeaderSize);
    // 5 GiB is more than the declared directory of 0xffffff00 bytes, about 4 GiB. The directory
    // thus fits in the bundle, and the refusal has to come from the size limit.
    const std::uint64_t total = 5ull << 30;
    PutU32(header, 8, 0xffffff00u);
    PutU64(header, 24, total);
    // The second round puts the bundle behind 100 bytes, so the limit is also checked for a bundle
    // inside a larger file.
    for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{100}}) {
        SCOPED_TRACE(offset);
        const auto path = dir / "huge.bin";
        testing_support::WriteFile(path, std::string(offset, 'p') + S(header));
        // Growing the file to offset + total makes the declared bundle size true. Otherwise the
        // load could be refused as truncated.
        std::filesystem::resize_file(path, offset + total);
        LogCapture log;
        EXPECT_EQ(AssetBundle::LoadFromFile(path.string(), 0, offset), nullptr);
        EXPECT_TRUE(log.Has(LogType::Error, "a directory of 4294967040 bytes exceeds the limit of 16777216 bytes"));
        std::filesystem::remove(path);
    }

    // The writer keeps to the same limit.
    BundleWriter big("big");
    const std::string longName(4000, 'n');
    // The number at the end keeps the names distinct, so no duplicate is reported first. 4300
    // names of at least 4001 bytes come to more than 17.2 million bytes, above the limit of
    // 16777216, even before the other fields are counted.
    for (int i = 0; big.error().empty() && i < 4300; ++i) big.AddText(longName + std::to_string(i), B(""));
    EXPECT_FALSE(big.ToBytes());
    EXPECT_NE(big.error().find("a reader takes"), std::string::npos) << big.error();
}

TEST(BundleCorrupt, DuplicateEntriesAndAMissingMainAssetAreRefused) {
    BundleWriter w("c");
    w.AddText("a", B("1"));
    w.AddText("b", B("2"));
    w.SetMainAsset("a");
    const Bytes good = *w.ToBytes();
    // The position is 32 + 5 + 5 + 25 + 4 = 71: header, bundle name, main name, the whole first
    // entry (name 5, type 4, offset and size 16) and the length of the second name.
    const std::size_t nameB = 32 + 5 + 5 + (5 + 4 + 16) + 4;  // the "b" of the second entry
    ASSERT_EQ(good[nameB], 'b');

    LogCapture log;
    Bytes twice = good;
    // Changing one letter keeps the length, so the fields after it stay in place and the repeated
    // name is the one thing wrong.
    twice[nameB] = 'a';
    EXPECT_EQ(AssetBundle::LoadFromMemory(twice), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "is there twice"));

    Bytes noMain = good;
    noMain[32 + 5 + 4] = 'z';  // the main asset's name
    EXPECT_EQ(AssetBundle::LoadFromMemory(noMain), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "main asset 'z'"));
}

// Damage inside a payload shows when that asset is loaded, not when the bundle is opened. The
// bundle must therefore open, the damaged asset must give null, and the others must stay readable.
TEST(BundleCorrupt, ACorruptPayloadFailsOnlyThatAsset) {
    BundleWriter w("payloads");
    // 2 x 1 pixels at 4 bytes each need exactly these 8 bytes. One row raises the width to 3,
    // which would need 12.
    w.AddTexture("pixels", 2, 1, TextureFormat::RGBA32, false, Bytes(8, 1));
    w.AddTexture("format", 1, 1, TextureFormat::Alpha8, false, Bytes(1, 1));
    TemplateNode root;
    root.name = "r";
    root.components.push_back({"Thing", nlohmann::json{{"a", 1}}});
    w.AddTemplate("fields", {root});
    w.AddTemplate("count", {root});
    bf::MaterialData m;
    m.keywords = {"K"};
    w.AddMaterial("keywords", m);
    w.AddAudioClip("audio", 1, 1, 1);
    w.AddText("fine", B("still readable"));
    const Bytes good = *w.ToBytes();

    struct Case {
        const char* asset;
        std::size_t at;  // from the start of the payload
        std::function<void(Bytes&, std::size_t)> patch;
        const char* reason;
    };
    // Each patch receives the position of its asset's payload. A template starts with its node
    // count, followed by the first node's parent index, so a parent of 5 points outside a list of
    // one node.
    const Case cases[] = {
        {"pixels", 0, [](Bytes& b, std::size_t p) { PutU32(b, p, 3); }, "texture pixels"},
        {"pixels", 0, [](Bytes& b, std::size_t p) { PutU32(b, p, 100000); }, "too large"},
        {"format", 0, [](Bytes& b, std::size_t p) { b[p + 8] = 99; }, "unknown texture format"},
        {"fields", 0, [](Bytes& b, std::size_t p) {
             // The fields text "{"a":1}" follows node fields and the type "Thing".
             const std::size_t text = p + 4 /*nodes*/ + 4 /*parent*/ + 5 /*name*/ + 12 /*tag*/ + 4 /*layer*/ +
                                      1 /*active*/ + 4 /*components*/ + 9 /*type*/ + 4 /*text length*/;
             // The sum comes to p + 47, and strings count their 4-byte length. The check ends the
             // patch if a field before the text changes size, and it can be an ASSERT because the
             // lambda returns nothing.
             ASSERT_EQ(b[text], '{');
             b[text] = '[';
         }, "not"},
        {"count", 0, [](Bytes& b, std::size_t p) { PutU32(b, p, 0xfffffff0u); }, "does not fit"},
        {"count", 0, [](Bytes& b, std::size_t p) { PutU32(b, p + 4, 5); }, "bad parent index"},
        {"keywords", 0, [](Bytes& b, std::size_t p) { PutU32(b, p + 4, 0x40000000u); }, "does not fit"},
        {"audio", 0, [](Bytes& b, std::size_t p) { b[p + 6] = 1; }, "unknown audio flags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asset) + " / " + c.reason);
        Bytes bad = good;
        // The position is looked up in the untouched bytes, so it does not depend on what a patch
        // changes.
        c.patch(bad, static_cast<std::size_t>(PayloadAt(good, c.asset)) + c.at);
        LogCapture log;
        auto bundle = AssetBundle::LoadFromMemory(bad);
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->LoadAsset(c.asset), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Has(LogType::Error, c.reason)) << log.entries[0].text;
        // The error must also name the asset, so that a reader of the log can tell which part of
        // the bundle is damaged.
        EXPECT_TRUE(log.Has(LogType::Error, std::string("'") + c.asset + "'"));
        auto fine = bundle->LoadAsset<TextAsset>("fine");
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->text(), "still readable");
        bundle->Unload(true);
    }
}

// Opening reads the directory, while payloads are read from the file on demand. A file cut in
// between must fail the load of the missing part with a logged error.
TEST(BundleCorrupt, AFileThatShrinksAfterOpeningFailsTheRead) {
    testing_support::TempDir dir;
    const auto path = dir / "b.ab";
    const Bytes bytes = *bundle_test::SampleWriter("sample").ToBytes();
    testing_support::WriteFile(path, S(bytes));
    auto bundle = AssetBundle::LoadFromFile(path.string());
    ASSERT_TRUE(bundle);
    // The cut leaves two bytes of the "beep" payload, so its read starts inside the file and runs
    // out partway.
    std::filesystem::resize_file(path, PayloadAt(bytes, "beep") + 2);
    LogCapture log;
    EXPECT_EQ(bundle->LoadAsset("beep"), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "shorter than it was"));
    EXPECT_TRUE(bundle->LoadAsset("readme"));  // stored before the cut
    bundle->Unload(true);
}

TEST(BundleCorrupt, BadArgumentsAreRefused) {
    testing_support::TempDir dir;
    const Bytes bytes = *bundle_test::SampleWriter("sample").ToBytes();
    testing_support::WriteFile(dir / "b.ab", S(bytes));
    testing_support::WriteFile(dir / "empty.ab", "");
    const std::string path = (dir / "b.ab").string();

    struct Case {
        const char* what;
        // Held as a function so that the load runs inside the loop, under that row's log capture,
        // and not while the table is being built.
        std::function<std::shared_ptr<AssetBundle>()> open;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", [&] { return AssetBundle::LoadFromFile((dir / "none.ab").string()); }, "cannot be read"},
        {"empty file", [&] { return AssetBundle::LoadFromFile((dir / "empty.ab").string()); }, "shorter than a bundle header"},
        {"offset past the end", [&] { return AssetBundle::LoadFromFile(path, 0, bytes.size() + 1); }, "beyond the end"},
        {"offset inside the bundle", [&] { return AssetBundle::LoadFromFile(path, 0, 3); }, ""},
        {"a wrong CRC from file", [&] { return AssetBundle::LoadFromFile(path, 1234); }, "CRC mismatch"},
        {"a wrong CRC from memory", [&] { return AssetBundle::LoadFromMemory(bytes, 1234); }, "CRC mismatch"},
        {"empty memory", [] { return AssetBundle::LoadFromMemory({}); }, "shorter than a bundle header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(c.open(), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 1);
        EXPECT_TRUE(log.Has(LogType::Error, c.reason)) << log.entries[0].text;
    }
}

TEST(BundleCorrupt, DeeplyNestedFieldsAreRefusedWithoutWalkingThem) {
    nlohmann::json out;
    std::string error;
    // The brackets are balanced and the text is otherwise valid JSON, so depth is the one ground
    // for refusing it. A parser or destructor that recursed once per level could run out of stack
    // at 200000 levels.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_FALSE(bf::ParseFields(deep, out, error));
    EXPECT_NE(error.find("deeper"), std::string::npos);
    // A new json value is null, so this shows that a refused parse still leaves an object behind,
    // which callers can treat as empty fields.
    EXPECT_TRUE(out.is_object());

    std::string shallow = "{\"a\":" + std::string(10, '[') + std::string(10, ']') + "}";
    // Ten levels pass, so the limit does not reject ordinary nesting. The next two lines cover a
    // valid text whose top level is an array, and a text that breaks off after a key.
    EXPECT_TRUE(bf::ParseFields(shallow, out, error));
    EXPECT_FALSE(bf::ParseFields("[1]", out, error));
    EXPECT_FALSE(bf::ParseFields("{\"a\":", out, error));
}

}  // namespace
