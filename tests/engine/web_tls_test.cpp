// TLS is always verified: a self-signed loopback server is refused unless its certificate is the
// configured CA file.
#include <gtest/gtest.h>

#include "engine/web/http_client.h"
#include "tests/engine/web_test_util.h"

using namespace engine;
using testing_support::HttpRoute;
using testing_support::HttpServer;

namespace {

// The CA file is a process-wide setting, so TearDown clears it; otherwise a test that trusts the
// server would leave it trusted for the next one, and the refusal test would succeed in
// connecting.
struct WebTlsTest : ::testing::Test {
    engine_test::LogCapture log;
    Player player;
    HttpServer server{HttpServer::Mode::Https};
    void SetUp() override { server.Route("/secure", HttpRoute::Body("secret-free")); }
    void TearDown() override { web::Settings::SetCaFile(""); }

    // Drives the request through the player's frames until it is done. The text is copied out
    // before the local request dies. EXPECT is used because ASSERT cannot return from a function
    // that yields a value.
    WebResult Fetch(std::string* text = nullptr) {
        WebRequest req = WebRequest::Get(server.Url("/secure"));
        req.SendWebRequest();
        EXPECT_TRUE(web_test::RunToEnd(player, req));
        if (text) *text = req.text();
        return req.result();
    }

    // The same address through the client directly, with no player frames. The body arrives in
    // pieces that are appended, so the caller's string must start empty and, unlike in Fetch, must
    // not be null.
    web::HttpResult FetchBlocking(std::string* text) {
        web::HttpClient client;
        return client.Get(server.Url("/secure"), [&](const char* p, std::size_t n) {
            text->append(p, n);
            return true;
        });
    }
};

TEST_F(WebTlsTest, TrustedThroughTheCaFileTheAnswerArrives) {
    web::Settings::SetCaFile(server.caFile());
    std::string text;
    EXPECT_EQ(Fetch(&text), WebResult::Success);
    EXPECT_EQ(text, "secret-free");

    std::string blocking;
    web::HttpResult r = FetchBlocking(&blocking);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(blocking, "secret-free");
}

// Needs no CA file to be set. The request count stays zero because the connection fails in the
// handshake, before any HTTP request is sent.
TEST_F(WebTlsTest, UntrustedSelfSignedServerIsRefused) {
    std::string text;
    EXPECT_EQ(Fetch(&text), WebResult::ConnectionError);
    EXPECT_EQ(text, "");

    std::string blocking;
    web::HttpResult r = FetchBlocking(&blocking);
    EXPECT_EQ(r.kind, web::HttpErrorKind::Transport);
    EXPECT_EQ(blocking, "");
    EXPECT_EQ(server.RequestCount(), 0u);
}

// With the CA accepted, the name is the only thing left that can refuse the connection.
TEST_F(WebTlsTest, HostNameIsCheckedEvenWithTheRightCa) {
    // The certificate names 127.0.0.1, not "localhost".
    web::Settings::SetCaFile(server.caFile());
    WebRequest req = WebRequest::Get("https://localhost:" + std::to_string(server.port()) + "/secure");
    req.SendWebRequest();
    ASSERT_TRUE(web_test::RunToEnd(player, req));
    EXPECT_EQ(req.result(), WebResult::ConnectionError);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace

namespace {

TEST(HttpsOnly, APlainAddressOrARedirectToOneIsNeverContacted) {
    HttpServer plain;
    plain.Route("/config", HttpRoute::Body("plain"));
    HttpServer secure{HttpServer::Mode::Https};
    secure.Route("/moved", HttpRoute::Body("").WithStatus(302).WithHeader("Location", plain.Url("/config")));
    secure.Route("/config", HttpRoute::Body("secure"));
    web::Settings::SetCaFile(secure.caFile());

    web::HttpClient client;
    client.SetHttpsOnly(true);
    std::string body;
    auto sink = [&](const char* p, std::size_t n) {
        body.append(p, n);
        return true;
    };
    web::HttpResult r = client.Get(plain.Url("/config"), sink);
    EXPECT_EQ(r.kind, web::HttpErrorKind::Transport);
    // The secure server answers 302 towards the plain one. The zero count below shows that the
    // client failed without asking there.
    r = client.Get(secure.Url("/moved"), sink);
    EXPECT_EQ(r.kind, web::HttpErrorKind::Transport);
    EXPECT_EQ(plain.RequestCount(), 0u);
    EXPECT_EQ(body, "");
    r = client.Get(secure.Url("/config"), sink);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(body, "secure");

    // Without the switch the same redirect is followed.
    web::HttpClient open;
    // The sink appends, and body still holds "secure" from the last fetch.
    body.clear();
    EXPECT_TRUE(open.Get(secure.Url("/moved"), sink).ok());
    EXPECT_EQ(body, "plain");
    // There is no fixture here, so the test has to clear the shared setting itself.
    web::Settings::SetCaFile("");
}

}  // namespace
