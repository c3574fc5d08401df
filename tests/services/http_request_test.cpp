// The request queue against the loopback server: five at a time, first come first served, one
// start per frame, forced requests, attempts and their log lines, callbacks only on success.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/engine/web_test_util.h"
#include "tests/services/http_test_support.h"
#include "tests/support/temp_dir.h"

using httptest::Answer;
using httptest::HttpTest;
using httptest::Into;
using httptest::kSecret;
using testing_support::HttpRoute;
using testing_support::kUntilReleased;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace fs = std::filesystem;

namespace {

using HttpRequestQueue = HttpTest;

// Carries kSecret in the URL so that TearDown's search of the log fails if a request line prints a
// query value; the log lines expected below show "?uid=*" in its place.
const std::string kQuery = std::string("?uid=") + kSecret;

TEST_F(HttpRequestQueue, FiveRunAtOnceAndAWaitingOneStartsOnTheFrameAfterOneEnds) {
    // Four requests stall here until ReleaseStalls, so their slots stay taken for as long as the
    // test needs them.
    server.Route("/hold", HttpRoute::Body(kSecret).WithHeaderDelay(kUntilReleased));
    // The delay keeps this request running while the counts are checked and the server receives
    // all five; it is the one request of the first five that ends by itself.
    server.Route("/quick", HttpRoute::Body("quick").WithHeaderDelay(std::chrono::milliseconds(300)));
    server.Route("/sixth.bin", HttpRoute::Body("sixth body"));
    std::vector<Answer> answers;
    Queue()->Request(server.Url("/quick") + kQuery, Into(answers));
    for (int i = 0; i < 4; ++i) Queue()->Request(server.Url("/hold") + kQuery, Into(answers));
    // The sixth waits, and keeps the file it is to write.
    const fs::path target = dir / "dl" / "sixth.bin";
    Queue()->Download(target.string(), server.Url("/sixth.bin") + kQuery, Into(answers));
    // No frame has run yet, so the count shows that Request starts a task within the call when a
    // slot is free, instead of waiting for the next tick.
    EXPECT_EQ(Queue()->requestingCount, 5);
    ASSERT_EQ(Queue()->requestQueue.size(), 1u);
    EXPECT_EQ(Queue()->requestQueue.front().reqType, HttpRequest::RequestType::DOWNLOAD);
    EXPECT_EQ(Queue()->requestQueue.front().downloadPath, target.string());
    // The sixth request is still in the queue, so the server can see five and no more at this
    // point.
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 5; }));

    ASSERT_TRUE(FrameUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].text, "quick");
    EXPECT_EQ(Queue()->requestingCount, 4);
    EXPECT_EQ(Queue()->requestQueue.size(), 1u);  // the tick of this frame came before the answer
    // This tick finds four running, starts the waiting download and brings the count back to 5
    // with an empty queue.
    Frame();
    EXPECT_EQ(Queue()->requestingCount, 5);
    EXPECT_TRUE(Queue()->requestQueue.empty());

    ASSERT_TRUE(FrameUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(answers[1].text, "");  // a download hands over no body
    EXPECT_TRUE(answers[1].bytes.empty());
    EXPECT_EQ(ReadFile(target), "sixth body");

    // With the stalls released the four held requests answer as well: 1 quick + 1 download + 4
    // held = 6 answers.
    server.ReleaseStalls();
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_EQ(answers.size(), 6u);
    // Ids are given as the tasks start; the log counts the running requests.
    EXPECT_TRUE(Logged("HttpRequest.StartRequest reqId: 1, url:" + server.Url("/quick") + "?uid=*, requestingCount: 1"));
    // The start line counts the download itself, 4 held + 1 = 5. The "done" line is written after
    // the count has gone down, hence 4 while the held requests still run.
    EXPECT_TRUE(Logged("HttpRequest._StartDownload reqId: 6, url:" + server.Url("/sixth.bin") +
                       "?uid=*, downloadPath:" + target.string() + ", requestingCount: 5"));
    EXPECT_TRUE(Logged("HttpRequest.StartDownload reqId: 6, url:" + server.Url("/sixth.bin") +
                       "?uid=*, downloadPath:" + target.string() + ", requestingCount: 4 done"));
}

// Five held requests fill the slots, a forced one makes six, and an ordinary one has to wait until
// the count drops below five, not merely until some request ends.
TEST_F(HttpRequestQueue, AForcedRequestGoesPastFiveAndTheQueueWaitsUntilFewerThanFiveRun) {
    server.Route("/hold", HttpRoute::Body("held").WithHeaderDelay(kUntilReleased));
    server.Route("/forced", HttpRoute::Body("forced"));
    server.Route("/later", HttpRoute::Body("later"));
    std::vector<Answer> answers;
    for (int i = 0; i < 5; ++i) Queue()->Request(server.Url("/hold"), Into(answers));
    // The arguments before the flag are the timeout and the number of retries; forceRequest starts
    // the task at once although five are running.
    Queue()->Request(server.Url("/forced"), Into(answers), 15, 0, /*forceRequest=*/true);
    EXPECT_EQ(Queue()->requestingCount, 6);
    Queue()->Request(server.Url("/later"), Into(answers));
    EXPECT_EQ(Queue()->requestQueue.size(), 1u);

    ASSERT_TRUE(FrameUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].text, "forced");
    // The end of the forced request takes the count from 6 to 5, which still leaves no free slot.
    // Each of these frames ticks the queue, so a start made too early would show here.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Queue()->requestingCount, 5);
    EXPECT_EQ(Queue()->requestQueue.size(), 1u);  // five still run

    server.ReleaseStalls();
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    // 5 held + 1 forced + 1 later = 7 callbacks.
    ASSERT_EQ(answers.size(), 7u);
    // The released requests may answer in any order, so the late one is looked up by its text and
    // not by its position.
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.text == "later"; }), 1);
}

// A retryCount of 2 means two further attempts after the first, so the server sees three requests.
// The body carries kSecret, which lets TearDown notice an error line that quotes the response.
TEST_F(HttpRequestQueue, EveryAttemptOfAFailingRequestIsLoggedAndNothingIsCalled) {
    server.Route("/fail", HttpRoute::Body(kSecret).WithStatus(500));
    std::vector<Answer> answers;
    Queue()->Request(server.Url("/fail") + kQuery, Into(answers), 15, /*retryCount=*/2);
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(server.RequestCount(), 3u);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    // All three lines share reqId 1, because the retries belong to one task and take no new id.
    const std::string head = "HttpRequest.StartRequest reqId: 1, url:" + server.Url("/fail") + "?uid=* failed, code:500, tryCount:";
    // The logged tryCount is what remains after the attempt: 2 retries give 1, then 0, and -1
    // marks the last failure.
    const char* tries[] = {"1", "0", "-1"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(errors[i], head + tries[i] + ", error:HTTP/1.1 500 Internal Server Error, result:ProtocolError");
    // A request that has used up its attempts still writes its "done" line and gives its slot
    // back, so the count reads 0.
    EXPECT_TRUE(Logged("HttpRequest.StartRequest reqId: 1, url:" + server.Url("/fail") + "?uid=*, requestingCount: 0 done"));
}

TEST_F(HttpRequestQueue, A404IsRetriedAndA200CallsBackOnceWithTextAndBytes) {
    // The 404 is held back so that the test can change the route between the first attempt and the
    // retry.
    server.Route("/flaky", HttpRoute::Body("missing").WithStatus(404).WithHeaderDelay(kUntilReleased));
    std::vector<Answer> answers;
    const std::string url = server.Url("/flaky") + kQuery;
    Queue()->Request(url, Into(answers), 15, /*retryCount=*/1);
    // The first attempt must have reached the server before the route changes; otherwise it could
    // get the 200 and nothing would be retried.
    ASSERT_TRUE(FrameUntil([&] { return server.RequestCount() == 1; }));
    // The two escaped bytes are one UTF-8 character, so text and bytes are both compared on
    // content outside ASCII.
    const std::string body = std::string("h\xC3\xA9llo ") + kSecret;
    server.Route("/flaky", HttpRoute::Body(body));
    server.ReleaseStalls();
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    ASSERT_EQ(answers.size(), 1u);
    // The callback receives the URL with its real query value; the masking applies to the log.
    EXPECT_EQ(answers[0].url, url);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].text, body);
    EXPECT_EQ(std::string(answers[0].bytes.begin(), answers[0].bytes.end()), body);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_TRUE(AnyContains(Errors(), "failed, code:404, tryCount:0, error:HTTP/1.1 404 Not Found, result:ProtocolError"));
}

// Both failures come without an HTTP response, so their code is 0. With no retryCount given, the
// first failure already logs tryCount -1.
TEST_F(HttpRequestQueue, TimeOutsAndRefusedConnectionsAreFailuresToo) {
    server.Route("/hold", HttpRoute::Body("late").WithHeaderDelay(kUntilReleased));
    std::vector<Answer> answers;
    Queue()->Request(server.Url("/hold"), Into(answers), /*timeout=*/1);
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused.
    Queue()->Request("http://127.0.0.1:1/x", Into(answers));
    // A timeout of 1 s takes about 60 frames of 1/60 s, and 200 frames leave room up to 3.3 s of
    // that clock.
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }, 200));  // about a second of the player's clock
    EXPECT_TRUE(answers.empty());
    const auto errors = Errors();
    EXPECT_TRUE(AnyContains(errors, "code:0, tryCount:-1, error:Request timeout, result:ConnectionError"));
    EXPECT_TRUE(AnyContains(errors, "url:http://127.0.0.1:1/x failed, code:0, tryCount:-1"));
    server.ReleaseStalls();
}

// A request to ClientInfo::error_url is treated as an error report: its failure goes to the log
// with wording of its own and adds nothing to the error lines that the alert window receives.
TEST_F(HttpRequestQueue, AFailedErrorReportIsLoggedAsInformation) {
    ClientInfo::error_url = server.Url("/api/game_error.php");
    server.Route("/api/game_error.php", HttpRoute::Body("down").WithStatus(503));
    engine::WebForm report;
    report.AddField("msg", kSecret);
    // The null callback is passed for a request that fails, so the success path that would use it
    // is not reached.
    Queue()->Request(ClientInfo::error_url, nullptr, 15, 0, false, report);
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Logged("HttpRequest.StartRequest error report failed, reqId: 1, url:" + ClientInfo::error_url +
                       ", code:503, tryCount:-1, error:HTTP/1.1 503 Service Unavailable, result:ProtocolError"));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // A form with plain fields alone is sent URL-encoded, unlike the multipart body of the upload
    // test.
    EXPECT_EQ(seen[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Param("msg").value_or(""), kSecret);
}

// The log line still says requestingCount: 1, so the callback runs before the slot is given back.
// An exception must not skip that step, or the wait for Idle would run out of frames.
TEST_F(HttpRequestQueue, AnExceptionOfACallbackIsLoggedAndTheQueueGoesOn) {
    server.Route("/a", HttpRoute::Body("a"));
    Queue()->Request(server.Url("/a"), [](const std::string&, long, const std::string&, std::span<const std::uint8_t>) {
        throw std::runtime_error("boom");
    });
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_TRUE(AnyContains(Errors(), "HttpRequest.StartRequest reqId: 1, url:" + server.Url("/a") +
                                          ", requestingCount: 1 callback exception: boom"));
    std::vector<Answer> answers;
    // A second request to the same route shows that new work is still accepted after the
    // exception.
    Queue()->Request(server.Url("/a"), Into(answers));
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(HttpRequestQueue, AnUploadPostsTheFileAsFilesAndAVanishedFileEndsAtOnce) {
    server.Route("/upload", HttpRoute::Body("stored"));
    const fs::path file = dir / "logs" / "client.log";
    WriteFile(file, std::string("line ") + kSecret);
    engine::WebForm form;
    form.AddField("role_id", kSecret);
    std::vector<Answer> answers;
    Queue()->Upload(file.string(), server.Url("/upload"), Into(answers), 15, 0, false, form);
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "stored");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].parts.size(), 2u);
    // The order of the two parts is left open, so each is recognised by its field name; the file
    // part carries the bare file name without its folder.
    for (const auto& p : seen[0].parts) {
        if (p.field == "role_id") {
            EXPECT_EQ(p.content, kSecret);
        } else {
            EXPECT_EQ(p.field, "files[]");
            EXPECT_EQ(p.fileName, "client.log");
            EXPECT_EQ(p.content, std::string("line ") + kSecret);
        }
    }

    // The file is removed between the uploads, so the second one finds nothing to send.
    fs::remove(file);
    Queue()->Upload(file.string(), server.Url("/upload"), Into(answers));
    EXPECT_EQ(Queue()->requestingCount, 0);  // ended within its first step
    // The frames give a wrongly sent request time to reach the server; answers and server requests
    // both stay at the 1 of the first upload.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(server.RequestCount(), 1u);
    // The pair of lines shows that the task did start, counting itself as 1, and ended in the
    // normal way with 0, without a callback.
    EXPECT_TRUE(Logged("HttpRequest._StartUpload reqId: 2, url:" + server.Url("/upload") + ", uploadPath:" +
                       file.string() + ", requestingCount: 1"));
    EXPECT_TRUE(Logged("HttpRequest.StartUpload reqId: 2, url:" + server.Url("/upload") + ", uploadPath:" + file.string() +
                       ", requestingCount: 0 done"));
}

// The 500 is served for both attempts (one retry), and its body must reach neither the target nor
// a leftover ".tmp" file beside it.
TEST_F(HttpRequestQueue, AFailedDownloadKeepsTheOldFileAndASuccessfulOneReplacesIt) {
    const fs::path target = dir / "res" / "a.bin";
    WriteFile(target, "old bytes");
    server.Route("/a.bin", HttpRoute::Body(std::string("error page ") + kSecret).WithStatus(500));
    std::vector<Answer> answers;
    Queue()->Download(target.string(), server.Url("/a.bin"), Into(answers), 15, 1);
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(ReadFile(target), "old bytes");
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));

    // The new content is 100000 bytes against the 9 old ones, and the exact comparison shows that
    // the file was replaced and not added to.
    const std::string fresh = web_test::Pattern(100000);
    server.Route("/a.bin", HttpRoute::Body(fresh));
    Queue()->Download(target.string(), server.Url("/a.bin"), Into(answers));
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ReadFile(target), fresh);
}

TEST_F(HttpRequestQueue, WithoutTheMainLoopComponentARequestIsDroppedWithALogLine) {
    // An empty delegate leaves the queue with nothing to host its tasks. The request must then not
    // keep a slot, so the count has to be 0 after the call.
    CommonProxy::StartCoroutineFuncFun = {};
    std::vector<Answer> answers;
    Queue()->Request(server.Url("/a") + kQuery, Into(answers));
    EXPECT_EQ(Queue()->requestingCount, 0);
    EXPECT_TRUE(AnyContains(Errors(), "HttpRequest: no main-loop component, request to " + server.Url("/a") + "?uid=* dropped"));
}

TEST_F(HttpRequestQueue, HttpsIsVerifiedAgainstTheCaFile) {
    // The fixture's Reset has cleared the CA file, so this server's certificate is not accepted at
    // first. The connection fails before an HTTP request is sent, which is why the server counts 0
    // and the code is 0.
    testing_support::HttpServer secure(testing_support::HttpServer::Mode::Https);
    secure.Route("/s", HttpRoute::Body("secure"));
    std::vector<Answer> answers;
    Queue()->Request(secure.Url("/s"), Into(answers));
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(secure.RequestCount(), 0u);
    EXPECT_TRUE(AnyContains(Errors(), "url:" + secure.Url("/s") + " failed, code:0, tryCount:-1"));

    // The setting is global and takes effect for the next request; the same URL now succeeds.
    // Reset in TearDown clears it again for later tests.
    engine::web::Settings::SetCaFile(secure.caFile());
    Queue()->Request(secure.Url("/s"), Into(answers));
    ASSERT_TRUE(FrameUntil([&] { return Idle(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "secure");
}

}  // namespace
