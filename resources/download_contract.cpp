/*
 * Takes a finished transfer from received bytes to its report and picks the provider that runs
 * transfers of a given kind. A body that passes the digest check goes to the service's committer,
 * while a mismatch goes straight to the deliver function. CompleteWithBody is SubmitBody plus a
 * wait, and CompleteWithError skips both check and committer.
 */
#include "resources/download_contract.h"

#include "resources/asset_bundle_downloader.h"
#include "resources/www_downloaders.h"

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>

#include "foundation/md5.h"
#include "foundation/qlog.h"
#include "resources/download_committer.h"
#include "resources/res_service.h"

namespace DownloadContract {

namespace {

// Changes ASCII letters only, whatever the locale: "9AF0" becomes "9af0".
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return s;
}

}  // namespace

void SubmitBody(ResService& service, std::shared_ptr<DownResInfo> request, std::vector<std::uint8_t> body,
                std::optional<bool> checkMd5, Deliver deliver) {
    DownResInfo& r = *request;
    const std::string digest = Md5::OfBuffer(body);
    // With the check off the request takes on the real digest, because the committer later records
    // r.md5 in the version row.
    if (!checkMd5.value_or(ResService::BCheckMd5)) {
        r.md5 = digest;
    } else if (digest != Lower(r.md5)) {
        QLog::Log("[KeyPath]md5 error: {0}", r.Path);
        QLog::Log("[KeyPath]md5 download: {0}", digest);
        QLog::Log("[KeyPath]md5 remote: {0}", r.md5);
        r.Result = DownloadResult::MD5_NOT_MATCH;
        deliver(std::move(request));
        return;
    }
    // Read before the body is moved away below. A body of 3,000,000,000 bytes gives 2,147,483,647
    // instead of a negative size.
    r.Size = static_cast<std::int32_t>(std::min<std::size_t>(body.size(), INT32_MAX));
    r.Buffer = std::move(body);
    r.Result = DownloadResult::SUCCESS;
    service.Committer().Submit(std::move(request), std::move(deliver));
}

void CompleteWithBody(ResService& service, const std::shared_ptr<DownResInfo>& request, std::vector<std::uint8_t> body,
                      std::optional<bool> checkMd5) {
    // Shared because std::function needs a copyable callable and a promise can only be moved. The
    // wait below must not run on the committer's thread, which has to make the report that ends
    // it.
    auto reported = std::make_shared<std::promise<void>>();
    std::future<void> done = reported->get_future();
    SubmitBody(service, request, std::move(body), checkMd5, [&service, reported](std::shared_ptr<DownResInfo> r) {
        service.HttpDownloadComplete(std::move(r));
        reported->set_value();
    });
    done.wait();
}

void CompleteWithError(ResService& service, const std::shared_ptr<DownResInfo>& request, DownloadResult result) {
    // No file was stored on this path, so SUCCESS must not reach the caller.
    request->Result = result == DownloadResult::SUCCESS ? DownloadResult::FAILED : result;
    service.HttpDownloadComplete(request);
}

}  // namespace DownloadContract

namespace {

// Stands in for a provider kind this build has no transfer code for: every request fails at the
// next frame, so no caller waits for ever.
class UnavailableProvider final : public IDownloadProvider {
public:
    UnavailableProvider(ResService& service, ResService::DownloadProvider kind) : service_(service), kind_(kind) {}

    void Start(int /*threadNum*/) override {}

    int StartRequestGetEx(std::shared_ptr<DownResInfo> request) override {
        QLog::LogError("[KeyPath] no transfer for {0} with {1}", request->Path, ResService::DownloadProviderName(kind_));
        pending_.push_back(std::move(request));
        return nextId_++;
    }

    int GetDownloadingNum() const override { return static_cast<int>(pending_.size()); }

    void OnUpdate() override {
        std::deque<std::shared_ptr<DownResInfo>> done;
        // Swapped out first, so a request added by a callback in the loop lands in the emptied
        // pending_ and waits for the next OnUpdate, instead of changing the deque being walked.
        done.swap(pending_);
        for (auto& request : done) {
            request->Result = DownloadResult::FAILED;
            if (kind_ == ResService::DownloadProvider::Download_WebRequestManual) {
                // This kind calls back itself instead of going through the queue.
                if (request->Callback) request->Callback(*request);
            } else {
                service_.HttpDownloadComplete(std::move(request));
            }
        }
    }

private:
    ResService& service_;
    ResService::DownloadProvider kind_;
    std::deque<std::shared_ptr<DownResInfo>> pending_;
    int nextId_ = 0;
};

}  // namespace

// The result is never null: a kind that neither of the first two steps covers gets the provider
// that fails its requests.
std::unique_ptr<IDownloadProvider> ResService::CreateBuiltInProvider(ResService& service, DownloadProvider kind) {
    if (auto p = CreateFileDownloadProvider(service, kind)) return p;
    if (kind == DownloadProvider::Download_WebRequestManual) return std::make_unique<AssetBundleDownloader>(&service);
    return std::make_unique<UnavailableProvider>(service, kind);
}
