// The scripts' upload helper: one file posted as a multipart form, one image fetched into a PNG
// file, each answered once through a one-shot Lua callback.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>

#include "engine/image_decode.h"
#include "engine/lua/lua.h"
#include "services/upload_file.h"
#include "tests/engine/web_test_util.h"
#include "tests/services/http_test_support.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"

using httptest::HttpTest;
using httptest::kSecret;
using testing_support::HttpRoute;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

// Copies by range and not as a C string, so zero bytes inside an image are kept.
std::string Str(const testing_support::Bytes& b) { return std::string(b.begin(), b.end()); }

// A PNG whose header announces w x h (with a valid crc), for the decoder's limits.
std::string PngAnnouncing(std::uint32_t w, std::uint32_t h) {
    // Starts from a real 1 x 1 image and changes just the header, so the pixel data stays tiny
    // whatever size is announced.
    std::string png = Str(testing_support::EncodePng(1, 1));
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // PNG numbers are big-endian, so the highest byte is written first: 100000 is 0x000186A0
        // and is stored as 00 01 86 A0.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, w);  // signature 8, length 4, "IHDR" 4
    put32(20, h);
    // The checksum covers the 4 bytes of the chunk type and the 13 of its data, not the length, so
    // it runs over 17 bytes from offset 12 and is stored at 12 + 17 = 29. With a stale checksum
    // the image could be refused for that and not for its size.
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    put32(29, static_cast<std::uint32_t>(crc));
    return png;
}

// Shares one UploadFile between the test and the Lua global "up": scripts start the transfers, and
// C++ can look at the fields of the same object. The Lua function record stores what each callback
// was given.
class UploadFileLua : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        up = std::make_shared<UploadFile>();
        // The base SetUp must have run, since its Lua state is used here. Push leaves the object
        // on the stack and lua_setglobal pops it, so the stack ends as it was.
        engine::lua::Push(mgr->lua->L(), up);
        lua_setglobal(mgr->lua->L(), "up");
        Run("calls = {} "
            "function record(ok, err) calls[#calls + 1] = {ok = ok, err = err} end");
    }
    void TearDown() override {
        // The test drops its own reference before the base takes its world down, so the object is
        // not kept alive from here past that point.
        up.reset();
        HttpTest::TearDown();
    }
    int Calls() { return static_cast<int>(Number("#calls")); }
    std::string Call(int i) {  // "true", or "false: <error>"
        const std::string at = "calls[" + std::to_string(i) + "]";
        // tostring is needed because Lua cannot join a boolean to a string. On success err is nil,
        // its field is absent and the text is just "true".
        return String("tostring(" + at + ".ok) .. (" + at + ".err and ': ' .. " + at + ".err or '')");
    }
    // Waits for at least n calls, so a test that must rule out an extra call runs more frames and
    // compares the count itself.
    bool UntilCalls(int n) { return FrameUntil([&] { return Calls() >= n; }); }

    std::shared_ptr<UploadFile> up;
};

TEST_F(UploadFileLua, AnUploadPostsTheFileAsTheConfiguredPartAndCallsBackOnce) {
    server.Route("/up", HttpRoute::Body(std::string("saved ") + kSecret));
    const fs::path photo = dir / "shots" / "a.jpg";
    WriteFile(photo, std::string("jpeg ") + kSecret);
    // The second SetParams with the same key replaces the first value, so the form carries "x" and
    // the secret.
    Run(std::string("up:SetParams('role', '") + kSecret + "') up:SetParams('role', 'x" + kSecret + "')");
    Run("up:StartUploadFile('" + server.Url("/up") + "', '" + photo.string() + "', record)");
    ASSERT_TRUE(UntilCalls(1));
    EXPECT_EQ(Call(1), "true");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    std::map<std::string, testing_support::RecordedRequest::Part> parts;
    for (const auto& p : seen[0].parts) parts[p.field] = p;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts["role"].content, std::string("x") + kSecret);
    // The part has the configured file name and type, here the ones in force before
    // SetUploadFileParam is called, and not the a.jpg of the file on disk.
    EXPECT_EQ(parts["myFile"].fileName, "head.jpg");
    EXPECT_EQ(parts["myFile"].contentType, "image/jpg");
    EXPECT_EQ(parts["myFile"].content, std::string("jpeg ") + kSecret);
    // The log gives lengths in place of contents. The secret has 6 characters, so "x" plus the
    // secret makes 7 and "saved " plus the secret makes 12.
    EXPECT_TRUE(Logged("upload-115 keyrole  value<7 bytes>"));
    EXPECT_TRUE(Logged("upload-119 fieldName=myFile  TargetFileName=head.jpg MimeType=image/jpg url=" + server.Url("/up") + " "));
    EXPECT_TRUE(Logged("UploadFile : <12 bytes>"));
    EXPECT_FALSE(up->UploadCallback.IsAlive());  // released after its call

    // The next upload has no callback: the first one is not called again.
    Run("up:SetUploadFileParam('avatar', 'me.png', 'image/png') up:StartUploadFile('" + server.Url("/up") + "', '" +
        photo.string() + "', nil)");
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 2; }));
    // With no callback to wait for, the test waits for the request and then runs more frames,
    // giving a wrong second call time to show up.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Calls(), 1);
    // Without this the myFile part of the first request would still be in the map and the count of
    // 0 below would fail.
    parts.clear();
    const auto again = server.Requests();
    for (const auto& p : again[1].parts) parts[p.field] = p;
    EXPECT_EQ(parts.count("myFile"), 0u);
    EXPECT_EQ(parts["avatar"].fileName, "me.png");
    EXPECT_EQ(parts["avatar"].contentType, "image/png");
}

TEST_F(UploadFileLua, FailuresAnswerFalseWithWhatWentWrong) {
    server.Route("/broken", HttpRoute::Body(kSecret).WithStatus(500));
    const fs::path file = dir / "f.bin";
    WriteFile(file, "bytes");
    Run("up:StartUploadFile('" + server.Url("/broken") + "', '" + file.string() + "', record)");
    ASSERT_TRUE(UntilCalls(1));
    // The error is the status alone; the body the server sent with it does not reach the script.
    EXPECT_EQ(Call(1), "false: HTTP 500");
    EXPECT_TRUE(Logged("UploadFile error : HTTP 500"));

    // Nothing listens on this port, so the connection fails without any HTTP status.
    Run("up:StartUploadFile('http://127.0.0.1:" + std::to_string(web_test::ClosedPort()) + "/x', '" + file.string() +
        "', record)");
    ASSERT_TRUE(UntilCalls(2));
    // The error text depends on the network layer, so the test asks for the 7 characters "false: "
    // and at least one more after them.
    EXPECT_EQ(Call(2).rfind("false: ", 0), 0u);
    EXPECT_GT(Call(2).size(), 7u);

    // A file that is not there: logged, nothing sent, nothing called.
    const std::string missing = (dir / "missing.jpg").string();
    Run("up:StartUploadFile('" + server.Url("/broken") + "', '" + missing + "', record)");
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Calls(), 2);
    // Still the one request to /broken: the closed port never reached this server, and the missing
    // file was not sent.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(Logged("Warning file:" + missing + " is null"));

    // A file over the upload limit is refused before it is read whole.
    SetMaxUploadFileBytes(4);
    Run("up:StartUploadFile('" + server.Url("/broken") + "', '" + file.string() + "', record)");
    // The limit is shared by all uploads, so it is put back before any check. That is early enough
    // because the size is tested inside StartUploadFile: the file has 5 bytes against a limit of
    // 4.
    SetMaxUploadFileBytes(kDefaultMaxUploadFileBytes);
    EXPECT_TRUE(Logged("larger than the upload limit of 4 bytes"));
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(UploadFileLua, ADownloadedImageIsStoredAsAPngThatDecodesBack) {
    testing_support::Bytes rgba;
    // 80 bytes for 5 x 4 pixels of 4 channels, wrapping at 256, so i = 20 gives 260 and is stored
    // as 4. Alpha varies too, so a swapped channel or colours changed by alpha would show in the
    // comparison.
    for (int i = 0; i < 5 * 4 * 4; ++i) rgba.push_back(static_cast<std::uint8_t>(i * 13));
    server.Route("/img", HttpRoute::Body(Str(testing_support::EncodePng(5, 4, rgba))).WithContentType("image/png"));
    server.Route("/photo", HttpRoute::Body(Str(testing_support::EncodeJpeg(6, 3, 10, 200, 30))));
    Run(std::string("up:SetParams('uid', '") + kSecret + " 1') up:SetParams('size', 'big')");
    Run("up:StartDownLoadFile('" + server.Url("/img") + "', record, 'avatars/a.png')");
    ASSERT_TRUE(UntilCalls(1));
    EXPECT_EQ(Call(1), "true");
    EXPECT_EQ(up->DownloadPath, "avatars/a.png");
    // The parameters become the query, in the order they were set. The space is sent as %20, so
    // "%201" is a space followed by the 1.
    EXPECT_EQ(server.Requests()[0].target, std::string("/img?uid=") + kSecret + "%201&size=big");

    int w = 0, h = 0;
    std::vector<std::uint8_t> back;
    const std::string png = ReadFile(dir / "avatars" / "a.png");
    ASSERT_TRUE(engine::ImageDecoder::DecodeRgba(
        {reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, w, h, back));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(back, rgba);

    // A JPEG answer becomes a PNG too, over the old file; an address with a query gets "&".
    Run("up:StartDownLoadFile('" + server.Url("/photo?v=2") + "', record, '" + (dir / "avatars" / "a.png").string() + "')");
    ASSERT_TRUE(UntilCalls(2));
    EXPECT_EQ(Call(2), "true");
    EXPECT_EQ(server.Requests()[1].target, std::string("/photo?v=2&uid=") + kSecret + "%201&size=big");
    const std::string png2 = ReadFile(dir / "avatars" / "a.png");
    EXPECT_EQ(engine::ImageDecoder::Kind({reinterpret_cast<const std::uint8_t*>(png2.data()), png2.size()}),
              engine::ImageFileKind::Png);
    ASSERT_TRUE(engine::ImageDecoder::DecodeRgba(
        {reinterpret_cast<const std::uint8_t*>(png2.data()), png2.size()}, w, h, back));
    // The first picture was 5 x 4, so 6 x 3 shows that the file was replaced. The pixels are not
    // compared because JPEG is lossy.
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    // Once the callback has said true, no .tmp file may remain beside the picture.
    EXPECT_FALSE(fs::exists(dir / "avatars" / "a.png.tmp"));

    // The callback was released: the finish call of the platform side finds none.
    up->onDownLoadFileFinish();
    EXPECT_EQ(Calls(), 2);
}

TEST_F(UploadFileLua, ADownloadThatIsNoImageAnswersFalseAndLeavesTheOldFile) {
    const fs::path target = dir / "pic.png";
    WriteFile(target, "old picture");
    server.Route("/text", HttpRoute::Body(std::string("<html>") + kSecret));
    // As RGBA this would need 100000 x 100000 x 4 bytes, 40 GB, so it has to be refused from its
    // header before a buffer of that size is made.
    server.Route("/huge", HttpRoute::Body(PngAnnouncing(100000, 100000)));
    server.Route("/gone", HttpRoute::Body(kSecret).WithStatus(404));
    Run("up:StartDownLoadFile('" + server.Url("/text") + "', record, 'pic.png')");
    Run("up:StartDownLoadFile('" + server.Url("/huge") + "', record, 'pic.png')");
    ASSERT_TRUE(UntilCalls(1));
    // The second start took over the one-shot slot, so both answers go to the same callback once.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(Calls(), 1);
    // Both downloads fail with the same text, so the check holds whichever of the two answers
    // first.
    EXPECT_EQ(Call(1), "false: not an image");
    Run("up:StartDownLoadFile('" + server.Url("/huge") + "', record, 'pic.png')");
    ASSERT_TRUE(UntilCalls(2));
    EXPECT_EQ(Call(2), "false: not an image");
    EXPECT_TRUE(Logged("exceeds the size limit"));
    Run("up:StartDownLoadFile('" + server.Url("/gone") + "', record, 'pic.png')");
    ASSERT_TRUE(UntilCalls(3));
    EXPECT_EQ(Call(3), "false: HTTP 404");
    EXPECT_TRUE(Logged("DownLoadFile error : HTTP 404  url : " + server.Url("/gone")));
    // Four downloads to this path have failed by now, and none of them may have touched the file.
    EXPECT_EQ(ReadFile(target), "old picture");
}

TEST_F(UploadFileLua, ADownloadPathOutsideTheWritableFolderIsRefused) {
    server.Route("/img", HttpRoute::Body(Str(testing_support::EncodePng(2, 2))));
    // The last path begins with the writable folder and then steps out of it, so comparing the
    // beginning is not enough. "a/../../out.png" goes one folder in and two out, and "a//b.png" is
    // refused for its empty part although it would stay inside.
    const std::string paths[] = {"../out.png", "a/../../out.png", "/etc/out.png", "a//b.png", "", dir.str() + "/../x.png"};
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        Run("up:StartDownLoadFile('" + server.Url("/img") + "', record, '" + p + "')");
        // No frame has run since the call, so the refusal is made inside StartDownLoadFile. The
        // script's callback is not told, as the last check shows.
        EXPECT_TRUE(Logged("DownLoadFile: path " + p + " refused"));
    }
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(Calls(), 0);
}

TEST_F(UploadFileLua, ALuaErrorInTheCallbackIsLoggedAndTheCallbackStillGoes) {
    server.Route("/img", HttpRoute::Body(Str(testing_support::EncodePng(2, 2))));
    // Setting a field on a nil local raises a Lua error inside the callback.
    Run("up:StartDownLoadFile('" + server.Url("/img") + "', function() local broken; broken.field = 1 end, 'p.png')");
    // This callback records nothing, so the test waits for the file, then runs one more frame in
    // case the callback comes after it.
    ASSERT_TRUE(FrameUntil([&] { return fs::exists(dir / "p.png"); }));
    Frame();
    EXPECT_TRUE(AnyContains(Errors(), "UploadFile callback error:"));
    EXPECT_FALSE(up->DownloadCallback.IsAlive());
}

TEST_F(UploadFileLua, WrongArgumentTypesAreLuaErrors) {
    // One wrong argument per call: a table for a string, a missing third argument, a number and a
    // string where a function belongs, and a number as the object. A nil callback is accepted, as
    // the upload test shows, but other types are not.
    const char* calls[] = {
        "up:SetParams({}, 'v')",
        "up:SetUploadFileParam('a', 'b')",
        "up:StartUploadFile('u', 'f', 7)",
        "up:StartDownLoadFile('u', 'not a function', 'p.png')",
        "UploadFile.StartUploadFile(5, 'u', 'f', nil)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // pcall turns the raised error into ok = false, so the loop can go on to the next call.
        Run(std::string("ok, err = pcall(function() return ") + call + " end)");
        EXPECT_EQ(String("tostring(ok)"), "false");
    }
    Run("made = UploadFile.New()");
    EXPECT_EQ(String("type(made)"), "userdata");
}

}  // namespace
