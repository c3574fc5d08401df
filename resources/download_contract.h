#pragma once
// What the resource service's download queue drives: interchangeable providers that fetch one
// resource file per request.
//
// The queue hands a provider one request at a time on the main thread. The provider fetches the
// file of `Path` at `version` (a request with RetryTime above 0 is a repeated attempt), and then,
// on whatever thread it runs, finishes it through DownloadContract: the digest check, then the
// service's committer (DownloadCommitter) puts the file into place with others of its batch
// (temporary file, data synced, rename, folder synced), records the version (NormalFile only,
// after the file is on disk) and reports (ResService::HttpDownloadComplete, or the provider's
// own deliver function), exactly once per request. The worker goes on with its next transfer
// while the committer waits for the disk. The service delivers the results
// to their callers on the main thread from its per-frame step and decides about retries;
// providers never retry by themselves. No provider lock may be held while it reports.
//
// A provider object is one set of workers (the threaded kinds) or one parallel transfer (the
// thread-pool kind, which the service keeps one object per transfer of).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "resources/download_types.h"

class ResService;

class IDownloadProvider {
public:
    virtual ~IDownloadProvider() = default;

    // Makes the provider run threadNum parallel transfers. A repeated call with the same number
    // leaves live workers alone (it starts missing ones and replaces ended ones, never more).
    virtual void Start(int threadNum) = 0;
    // "normal" unless set; call before Start.
    virtual void SetName(std::string_view /*name*/) {}

    // Takes one request; the answer is the provider's own request number.
    virtual int StartRequestGetEx(std::shared_ptr<DownResInfo> request) = 0;
    // Requests taken and not yet reported back.
    virtual int GetDownloadingNum() const = 0;
    // A transfer is running (the thread-pool kind only hands requests to idle objects).
    virtual bool isDownloading() const { return GetDownloadingNum() > 0; }
    // Requests waiting inside the provider for a worker.
    virtual int GetRequestQueueCount() const { return 0; }
    // Requests taken whose transfer has ended and that wait to be reported back (their files on
    // the way to the disk, or their turn in the per-frame delivery): they hold no transfer.
    virtual int GetFinishedNum() const { return 0; }
    // Bytes received by all of its transfers so far.
    virtual std::int64_t GetByteDownloaded() const { return 0; }

    // Per-frame step on the main thread.
    virtual void OnUpdate() {}
    // Workers run while the flag is set.
    virtual void SetThreadStartFlag(bool /*run*/) {}
    virtual void Stop() {}
    // Ends the workers. Results of transfers still running may be dropped; the provider must not
    // report after it returns.
    virtual void OnDestroy() {}
};

// The steps every file provider ends a transfer with. Callable from any thread.
namespace DownloadContract {

// A received body: Buffer and Size are set; with the digest check on (ResService::BCheckMd5), a
// body whose lower-case md5 differs from the lower-cased `md5` gives MD5_NOT_MATCH and nothing
// is written; with it off `md5` becomes the body's digest. Then the body is written to
// OutputPath (a failed write gives FAILED), a NormalFile is recorded with UpdateRes, and the
// request is reported. checkMd5 is the setting as it was when the request was submitted; unset,
// the current setting is read.
// Returns once the request has been reported.
void CompleteWithBody(ResService& service, const std::shared_ptr<DownResInfo>& request,
                      std::vector<std::uint8_t> body, std::optional<bool> checkMd5 = std::nullopt);
// The same without waiting: a checked body goes to the service's committer, which hands the
// request to `deliver` once its file and row are in place (or it failed); a body that fails its
// digest check is handed to `deliver` at once. `deliver` runs on the committer's thread or on
// the caller's.
using Deliver = std::function<void(std::shared_ptr<DownResInfo>)>;
void SubmitBody(ResService& service, std::shared_ptr<DownResInfo> request, std::vector<std::uint8_t> body,
                std::optional<bool> checkMd5, Deliver deliver);
// A transfer that ended without a body (FAILED, TIME_OUT): reported as it is.
void CompleteWithError(ResService& service, const std::shared_ptr<DownResInfo>& request, DownloadResult result);

}  // namespace DownloadContract
