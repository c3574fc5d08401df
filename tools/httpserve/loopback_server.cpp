#include "tools/httpserve/loopback_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace httpserve {

// Owns the key and certificate. Either may still be null when MakeCert throws halfway, and the
// destructor then frees what exists.
struct LoopbackServer::Certificate {
    EVP_PKEY* key = nullptr;
    X509* x509 = nullptr;
    ~Certificate() {
        if (x509) X509_free(x509);
        if (key) EVP_PKEY_free(key);
    }
};

namespace {

void AddExt(X509* x, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (!ext) throw std::runtime_error("LoopbackServer: cannot make a certificate extension");
    // Position -1 appends. X509_add_ext stores a copy, so the extension made here is still ours to
    // free.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// A self-signed certificate for the IP address 127.0.0.1, valid for a day.
void MakeCert(LoopbackServer::Certificate& c, const std::string& pemPath) {
    c.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    c.x509 = X509_new();
    if (!c.key || !c.x509) throw std::runtime_error("LoopbackServer: cannot make a key");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c.x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.x509), 1);
    // Starting an hour in the past tolerates a client clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(c.x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.x509), 86400);
    X509_set_pubkey(c.x509, c.key);
    X509_NAME* name = X509_get_subject_name(c.x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(c.x509, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" key identifier below is computed from
    // the subject's public key, so the key must be set before this.
    X509V3_set_ctx(&ctx, c.x509, c.x509, nullptr, nullptr, 0);
    // CA:TRUE, with keyCertSign below, lets the certificate act as its own trust anchor.
    AddExt(c.x509, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(c.x509, &ctx, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExt(c.x509, &ctx, NID_subject_key_identifier, "hash");
    // Clients that connect to an IP address match it against this entry.
    AddExt(c.x509, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    // The signature covers all the fields above, so signing has to come last.
    if (X509_sign(c.x509, c.key, EVP_sha256()) <= 0) throw std::runtime_error("LoopbackServer: cannot sign");
    std::FILE* f = std::fopen(pemPath.c_str(), "wb");
    if (!f) throw std::runtime_error("LoopbackServer: cannot write " + pemPath);
    const bool written = PEM_write_X509(f, c.x509) == 1;
    // fclose comes first in the test, so the file is closed even after a failed write; it can also
    // report buffered data that never reached the disk.
    if (std::fclose(f) != 0 || !written) throw std::runtime_error("LoopbackServer: cannot write " + pemPath);
}

}  // namespace

LoopbackServer::LoopbackServer(Mode mode, const std::string& caFile, bool keepAlive) : mode_(mode) {
    if (mode == Mode::Https) {
        if (caFile.empty()) throw std::runtime_error("LoopbackServer: https needs a CA file to write");
        caFile_ = caFile;
        cert_ = std::make_unique<Certificate>();
        MakeCert(*cert_, caFile_);
        server_ = std::make_unique<httplib::SSLServer>(cert_->x509, cert_->key);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("LoopbackServer: server set-up failed");
    // Headers and body go out in separate writes; without this, delayed acknowledgements hold
    // every answer on a kept-alive connection for tens of milliseconds.
    server_->set_tcp_nodelay(true);
    // Without keep-alive, a limit of one request makes the server close each connection after its
    // answer.
    if (keepAlive)
        server_->set_keep_alive_timeout(1);  // bounds the wait for idle connections at shutdown
    else
        server_->set_keep_alive_max_count(1);
}

LoopbackServer::~LoopbackServer() { Stop(); }

int LoopbackServer::Start(int port) {
    // A second call while running keeps the current port and ignores the argument.
    if (thread_.joinable()) return port_;
    // Both branches store the port: 0 takes the number the system picked, while 8080 is stored
    // only after its bind succeeds.
    const bool bound = port == 0 ? (port_ = server_->bind_to_any_port("127.0.0.1")) > 0
                                 : server_->bind_to_port("127.0.0.1", port) && (port_ = port) > 0;
    if (!bound) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1:" + std::to_string(port));
    thread_ = std::thread([srv = server_.get()] { srv->listen_after_bind(); });
    // stop() only works on a running server; the socket already listens, so this is short.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > limit) {
            // The thread must be joined before the throw, because destroying a joinable
            // std::thread ends the program.
            server_->stop();
            thread_.join();
            throw std::runtime_error("LoopbackServer: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port_;
}

void LoopbackServer::Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::Url(std::string_view path) const {
    std::string u = mode_ == Mode::Https ? "https://127.0.0.1:" : "http://127.0.0.1:";
    u += std::to_string(port_);
    u += path;
    return u;
}

}  // namespace httpserve
