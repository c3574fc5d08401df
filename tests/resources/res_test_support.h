#pragma once
// Shared set-up of the resource-service tests: a writable folder and a package folder in a fresh
// temp dir, a manual-clock player with a task host, and a transfer desk that plays the download
// provider: requests are taken through the provider interface and completed on command, on a
// worker thread of its own, writing real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/asset_bundle_config.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/object.h"
#include "engine/player.h"
#include "foundation/audit_manager.h"
#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/bundle_cache_manager.h"
#include "resources/download_manager.h"
#include "resources/download_contract.h"
#include "resources/local_version_db.h"
#include "resources/res_service.h"
#include "resources/version_list.h"
#include "resources/www_loader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/player_loop.h"

namespace res_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using RequestPtr = std::shared_ptr<DownResInfo>;

inline Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Plays every provider object the service makes. Requests stay in flight until the test
// completes them; completion runs on the desk's own thread, as a real transfer would.
class TransferDesk : public std::enable_shared_from_this<TransferDesk> {
public:
    struct Taken {
        RequestPtr request;
        std::string provider;  // name of the provider object that took it
        int retry = 0;         // RetryTime when it was taken
    };

    class Provider final : public IDownloadProvider {
    public:
        Provider(std::shared_ptr<TransferDesk> desk, ResService& service, ResService::DownloadProvider kind)
            : desk_(std::move(desk)), service_(&service), kind_(kind) {}
        ~Provider() override { OnDestroy(); }

        void Start(int threadNum) override {
            std::lock_guard<std::mutex> lock(desk_->mutex_);
            desk_->starts_.push_back({name_, threadNum});
            threads_ = threadNum;
        }
        void SetName(std::string_view name) override { name_ = std::string(name); }
        int StartRequestGetEx(RequestPtr request) override {
            std::lock_guard<std::mutex> lock(desk_->mutex_);
            ++inFlight_;
            desk_->taken_.push_back({request, name_, request->RetryTime});
            desk_->open_.push_back({std::move(request), this});
            return nextId_++;
        }
        int GetDownloadingNum() const override {
            std::lock_guard<std::mutex> lock(desk_->mutex_);
            return inFlight_;
        }
        void OnDestroy() override { desk_->Forget(this); }

        const std::string& name() const { return name_; }
        int threads() const { return threads_; }

    private:
        friend class TransferDesk;
        std::shared_ptr<TransferDesk> desk_;
        ResService* service_;
        ResService::DownloadProvider kind_;
        std::string name_ = "normal";
        int threads_ = 0;
        int inFlight_ = 0;  // guarded by the desk's mutex
        int nextId_ = 0;
    };

    TransferDesk() : worker_([this] { Run(); }) {}
    ~TransferDesk() {
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            quit_ = true;
        }
        jobsCv_.notify_all();
        worker_.join();
    }

    ResService::ProviderFactory Factory() {
        std::weak_ptr<TransferDesk> weak = shared_from_this();
        return [weak](ResService& service, ResService::DownloadProvider kind) -> std::unique_ptr<IDownloadProvider> {
            auto desk = weak.lock();
            if (!desk) return nullptr;
            std::lock_guard<std::mutex> lock(desk->mutex_);
            ++desk->made_;
            return std::make_unique<Provider>(desk, service, kind);
        };
    }

    // The files the "server" holds.
    std::map<std::string, Bytes> server;

    // Finishes the oldest open request of path with the server's bytes (or `body`), through the
    // provider contract, on the desk's thread. Returns once it has been reported.
    bool Succeed(const std::string& path, std::optional<Bytes> body = std::nullopt) {
        return Finish(path, [this, body](ResService& s, const RequestPtr& r) {
            Bytes bytes = body ? *body : server.at(r->Path);
            DownloadContract::CompleteWithBody(s, r, std::move(bytes));
        });
    }
    bool Fail(const std::string& path, DownloadResult result = DownloadResult::FAILED) {
        return Finish(path, [result](ResService& s, const RequestPtr& r) { DownloadContract::CompleteWithError(s, r, result); });
    }
    // The transfer dies half-way through its write, the way a killed process leaves it: a
    // partial temporary file beside the target, no rename, no record, no report.
    bool Interrupt(const std::string& path) {
        return Finish(path, [this](ResService&, const RequestPtr& r) {
            const Bytes& full = server.at(r->Path);
            testing_support::WriteFile(r->OutputPath + ".999-0.tmp", std::string(full.begin(), full.begin() + full.size() / 2));
        });
    }

    // Completes every open request successfully, oldest first; the number completed.
    int SucceedAll() {
        int n = 0;
        while (true) {
            std::string path;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (open_.empty()) return n;
                path = open_.front().request->Path;
            }
            if (!Succeed(path)) return n;
            ++n;
        }
    }

    std::vector<Taken> taken() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return taken_;
    }
    std::vector<std::string> takenPaths() const {
        std::vector<std::string> out;
        for (const Taken& t : taken()) out.push_back(t.request->Path);
        return out;
    }
    int openCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(open_.size());
    }
    int made() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return made_;
    }
    std::vector<std::pair<std::string, int>> starts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return starts_;
    }
    // The thread that reported the last completion.
    std::thread::id reporter() const { return worker_.get_id(); }

    // Holds the desk's thread in a wait of its own for as long as the returned guard lives. A
    // fork made meanwhile cannot catch that thread inside the allocator, whose lock the child
    // would then never get (the sanitizers' allocator takes no care of forks).
    class Parked {
    public:
        Parked() = default;
        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;
        ~Parked() {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->released = true;
            gate->cv.notify_all();
        }

    private:
        friend class TransferDesk;
        struct Gate {
            std::mutex mutex;
            std::condition_variable cv;
            bool parked = false, released = false;
        };
        std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    };
    std::unique_ptr<Parked> Park() {
        auto parked = std::make_unique<Parked>();
        std::shared_ptr<Parked::Gate> gate = parked->gate;
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            jobs_.push_back([gate] {
                std::unique_lock<std::mutex> lock(gate->mutex);
                gate->parked = true;
                gate->cv.notify_all();
                gate->cv.wait(lock, [&] { return gate->released; });
            });
        }
        jobsCv_.notify_all();
        // Seen parked under the gate's lock: the thread has let go of it inside its wait.
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->cv.wait(lock, [&] { return gate->parked; });
        return parked;
    }

private:
    struct Open {
        RequestPtr request;
        Provider* provider;
    };

    bool Finish(const std::string& path, std::function<void(ResService&, const RequestPtr&)> step) {
        Open open{};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.request->Path == path; });
            if (it == open_.end()) return false;
            open = *it;
            open_.erase(it);
        }
        std::promise<void> done;
        std::future<void> waited = done.get_future();
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            jobs_.push_back([this, open, step, &done] {
                step(*open.provider->service_, open.request);
                std::lock_guard<std::mutex> lock(mutex_);
                --open.provider->inFlight_;
                done.set_value();
            });
        }
        jobsCv_.notify_all();
        waited.wait();
        return true;
    }

    void Forget(Provider* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(std::remove_if(open_.begin(), open_.end(), [p](const Open& o) { return o.provider == p; }), open_.end());
    }

    void Run() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(jobsMutex_);
                jobsCv_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    mutable std::mutex mutex_;
    std::vector<Taken> taken_;
    std::deque<Open> open_;
    std::vector<std::pair<std::string, int>> starts_;
    int made_ = 0;

    std::mutex jobsMutex_;
    std::condition_variable jobsCv_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread worker_;
};

class TaskHost : public engine::Component {};

// Roots, package helpers, the player and a fresh resource service.
class ResEnv {
public:
    static constexpr std::uint32_t kTextSeed = 0x5eed1234u;
    static constexpr double kFrame = 0.1;

    ResEnv() {
        fs::create_directories(writable);
        fs::create_directories(package);
        savedWritable_ = PathRoots::m_persistent_data_path;
        savedPackage_ = PathRoots::m_streaming_assets_path;
        PathRoots::m_persistent_data_path = writable.string();
        PathRoots::m_streaming_assets_path = package.string();
        engine::Application::SetPersistentDataPath(writable.string());
        engine::Application::SetStreamingAssetsPath(package.string());
        AssetBundleConfig::EncryptSeedTXT = kTextSeed;
        AssetBundleConfig::EncryptSeed = 0;
        AssetBundleConfig::nameMap.clear();
        ClientInfo::BResReadOutSide = false;
        ResService::BCheckMd5 = true;
        ResService::OtherBitPaks = nullptr;
        DownloadManager::DestroyInstance();
        ResService::DestroyInstance();
        player.emplace(engine::ClockKind::Manual);
        host = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
    }

    ~ResEnv() {
        DownloadManager::DestroyInstance();
        ResService::DestroyInstance();
        player.reset();
        QLog::QuitGame();
        AssetBundleConfig::EncryptSeedTXT = 0;
        AssetBundleConfig::EncryptSeed = 0;
        AssetBundleConfig::nameMap.clear();
        ResService::OtherBitPaks = nullptr;
        PathRoots::m_persistent_data_path = savedWritable_;
        PathRoots::m_streaming_assets_path = savedPackage_;
        engine::Application::SetPersistentDataPath(savedWritable_);
        engine::Application::SetStreamingAssetsPath(savedPackage_);
    }

    // A new process on the same storage: every service, the player and the desk are thrown
    // away; the writable folder, its database and the package stay.
    void Restart() {
        DownloadManager::DestroyInstance();
        ResService::DestroyInstance();
        player.reset();
        desk = std::make_shared<TransferDesk>();
        player.emplace(engine::ClockKind::Manual);
        host = engine::SceneObject::Create("tasks")->AddComponent<TaskHost>();
    }

    // The service, wired to the desk and the task host.
    ResService* Service() {
        ResService* s = ResService::Instance();
        s->SetProviderFactory(desk->Factory());
        engine::Ref<TaskHost> h(host);
        s->SetTaskRunner({[h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                          [h](const engine::TaskHandle& t) {
                              if (h) h->StopCoroutine(t);
                          }});
        return s;
    }

    // Bundle loads as the client's asset services make them: a fresh bundle cache, the loaders'
    // tasks on the task host, no download while playing, the audit state undecided. The test
    // gives the loaders' runner back (`WWWLoader::SetTaskRunner({})`) before the player goes.
    void RunBundleLoadsOnTheTaskHost() {
        BundleCacheManager::DestroyInstance();
        BundleCacheManager::Instance()->Init();
        ClientInfo::bPlayResDownload = false;
        AuditManager::Instance()->SetAuditState(AuditState::NotSure);
        engine::Ref<TaskHost> h(host);
        WWWLoader::SetTaskRunner({[h](engine::Task t) { return h ? h->StartCoroutine(std::move(t)) : engine::TaskHandle{}; },
                                  [h](const engine::TaskHandle& t) {
                                      if (h) h->StopCoroutine(t);
                                  }});
    }

    // One frame: tasks run, then the batch downloader and the service, as the main loop orders them.
    void Frame(int n = 1, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) {
            player->Tick(seconds);
            if (DownloadManager* m = DownloadManager::GetInstance(0)) m->Update();
            if (ResService* s = ResService::GetInstance(0)) s->Update();
        }
    }
    // Frames at a standing clock until `done`, for at most a minute of real time: the committer
    // and the desk work on threads of their own, and what they do takes none of the clock's time.
    bool StillUntil(const std::function<bool()>& done, const std::function<void()>& eachFrame = {}) {
        return testing_support::FramesUntilInRealTime(done, [&] {
            Frame(1, 0.0);
            if (eachFrame) eachFrame();
        });
    }

    // ---- package and writable files ----

    void PackageFile(const std::string& rel, const std::string& bytes) const { testing_support::WriteFile(package / rel, bytes); }
    void PackageBytes(const std::string& rel, const Bytes& bytes) const {
        testing_support::WriteFile(package / rel, std::string(bytes.begin(), bytes.end()));
    }
    void PackagedList(const std::map<std::string, PathInfo>& entries) const {
        PackageBytes(std::string(VersionList::kPackagedList), VersionList::ScrambleText(VersionList::WritePackagedList(entries), kTextSeed));
    }
    void PackagedRemoteList(const std::map<std::string, VersionList::RemoteEntry>& entries) const {
        PackageBytes(VersionList::RemoteListJson("android"),
                     VersionList::ScrambleText(VersionList::WriteRemoteList(entries), kTextSeed));
    }
    void WritableRemoteList(const std::map<std::string, VersionList::RemoteEntry>& entries) const {
        testing_support::WriteFile(writable / VersionList::RemoteListJson("android"), VersionList::WriteRemoteList(entries));
    }
    void WritableFile(const std::string& path, const std::string& bytes) const {
        testing_support::WriteFile(writable / Util::StripFirstSplash(path), bytes);
    }
    std::string Writable(const std::string& path) const { return testing_support::ReadFile(writable / Util::StripFirstSplash(path)); }
    bool HasWritable(const std::string& path) const { return fs::exists(writable / Util::StripFirstSplash(path)); }

    // Rows written straight into the database before the service opens it.
    void DbRows(const std::vector<UpdateFileRow>& rows) const {
        LocalVersionDB db;
        ASSERT_TRUE(db.Open());
        for (const UpdateFileRow& r : rows) ASSERT_TRUE(db.UpdateResDB(r.path, r.version, r.md5));
    }

    static VersionList::RemoteEntry Entry(const std::string& content, std::int32_t version, std::int32_t priority) {
        VersionList::RemoteEntry e;
        e.md5 = Md5::OfText(content);
        e.version = version;
        e.size = static_cast<std::int32_t>(content.size());
        e.priority = priority;
        return e;
    }

    testing_support::TempDir dir;
    fs::path writable = dir / "writable";
    fs::path package = dir / "package";
    std::shared_ptr<TransferDesk> desk = std::make_shared<TransferDesk>();
    std::optional<engine::Player> player;
    TaskHost* host = nullptr;

private:
    std::string savedWritable_;
    std::string savedPackage_;
};

}  // namespace res_test
