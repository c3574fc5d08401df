#pragma once
// A small game server for the demo and the tests. It listens on 127.0.0.1, speaks the network
// library's framing (optionally its cipher), answers each message from its script table or echoes
// it, and closes a connection when asked to.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

// A message of this type (its first four bytes, little-endian) makes the server close the
// connection it came on, without an answer.
inline constexpr uint32_t kCloseCommandType = 0xC105E000u;

struct Options {
    uint16_t port = 0;    // 0: a free port, see GameServer::port()
    bool echo = true;     // echo messages the script does not answer
    bool encode = false;  // bodies travel through the keyless cipher both ways
    bool record = true;   // keep what was received for received()
};

struct Received {
    uint32_t client = 0;
    uint32_t type = 0;           // 0 for a body shorter than four bytes
    std::vector<uint8_t> body;   // deciphered when encode is on
};

class GameServer {
public:
    explicit GameServer(Options options = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1 and starts the server thread; false with *error on failure.
    bool Start(std::string* error = nullptr);
    void Stop();
    uint16_t port() const { return port_; }

    // Script table: a message of this type is answered with these bodies, in order, instead of
    // the echo. An empty list silences the type.
    void SetReplies(uint32_t type, std::vector<std::vector<uint8_t>> replies);
    void SetReply(uint32_t type, std::vector<uint8_t> reply) { SetReplies(type, {std::move(reply)}); }

    // Sends one body to a client (enciphered when encode is on); false for an unknown client.
    bool Send(uint32_t client, const std::vector<uint8_t>& body);
    // Closes a client's connection once its pending answers are written.
    void CloseClient(uint32_t client);

    std::vector<uint32_t> clients() const;
    std::vector<Received> received() const;
    size_t received_count() const;

    // Wait at most limit until at least count messages were received, or until exactly count
    // clients are connected.
    bool WaitForReceived(size_t count, std::chrono::milliseconds limit) const;
    bool WaitForClients(size_t count, std::chrono::milliseconds limit) const;

private:
    struct Client;

    void Run();
    void Wake();
    void HandleBody(Client& c, std::vector<uint8_t>& body);
    void QueueLocked(Client& c, const std::vector<uint8_t>& body);
    bool FlushLocked(Client& c);

    Options options_;
    uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::map<uint32_t, std::unique_ptr<Client>> clients_;
    uint32_t next_client_ = 1;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> script_;
    std::vector<Received> received_;
    size_t received_total_ = 0;
};

struct CommandLine {
    Options options;
    bool help = false;
    std::string error;  // non-empty: the arguments were refused
};

// Options: --port N, --echo, --encode, --help. Echo is off unless --echo is given.
CommandLine ParseCommandLine(int argc, const char* const* argv);
std::string Usage();

}  // namespace gameserver
