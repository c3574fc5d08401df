// The zip extraction worker on real archives in a temp writable folder, against a real remote
// list and version database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "resources/useless_req_manager.h"
#include "resources/zip_loader.h"
#include "tests/resources/res_test_support.h"
#include "tests/resources/zip_support.h"

using namespace res_test;
using Result = ZipLoader::UnzipResult;
using zip_test::Entry;

namespace {

// Gives each test a new worker, so the progress counts begin at zero, with a service and a temp
// folder of its own. The md5 switch is static and is put back on for the tests that follow.
class ZipLoaderTest : public testing::Test {
protected:
    ZipLoaderTest() { ZipLoader::DestroyInstance(); }
    ~ZipLoaderTest() override {
        ZipLoader::DestroyInstance();  // the thread ends before the service does
        ResService::BCheckMd5 = true;
    }

    // A service whose remote list lists `files` (path to content) at `version`.
    ResService* Service(const std::map<std::string, std::string>& files, int version = 5,
                        const std::map<std::string, int>& sizeOverride = {}) {
        std::map<std::string, VersionList::RemoteEntry> list;
        for (const auto& [path, content] : files) {
            list[path] = ResEnv::Entry(content, version, 1);
            // Only the size is changed. The digest still fits the content, so a refusal can only
            // come from the size.
            if (auto it = sizeOverride.find(path); it != sizeOverride.end()) list[path].size = it->second;
        }
        env.WritableRemoteList(list);
        ResService* s = env.Service();
        s->Reset();
        EXPECT_TRUE(s->ReloadRemoteVersionJson());
        return s;
    }

    // An archive in the writable folder under key.
    std::string Zip(const std::string& key, const std::vector<Entry>& entries, bool store = false) {
        // The leading slash has to go, because joining a path with an absolute one would throw
        // away the writable folder.
        const fs::path p = env.writable / Util::StripFirstSplash(key);
        fs::create_directories(p.parent_path());
        zip_test::MakeZip(p.string(), entries, store);
        return key;
    }
    bool HasZip(const std::string& key) const { return env.HasWritable(key); }

    // Queues the archives and steps the main-thread side until the one callback arrives.
    Result Run(const std::vector<std::string>& keys, int* calls = nullptr) {
        // The record is shared with the callback. If the wait runs out of time and the report
        // comes later, it still writes to valid memory and not to the stack of a finished call.
        auto got = std::make_shared<std::pair<int, Result>>(0, Result::Waiting);
        ZipLoader::Instance()->UnzipFile(keys, [got](Result r) {
            ++got->first;
            got->second = r;
        });
        // A worker that never reports leaves the count at 0 and fails the check below after 20
        // seconds, instead of hanging the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got->first == 0 && std::chrono::steady_clock::now() < limit) {
            // Reports are handed out from Update, on the calling thread, so the record needs no
            // lock.
            ZipLoader::Instance()->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 3; ++i) ZipLoader::Instance()->Update();  // a second report would show here
        if (calls) *calls = got->first;
        EXPECT_EQ(got->first, 1);
        return got->second;
    }

    ResEnv env;
};

TEST_F(ZipLoaderTest, ADigestMismatchSkipsOnlyThatEntryAndKeepsBothArchives) {
    const std::map<std::string, std::string> listed = {
        {"/z/a1.txt", "alpha one"}, {"/z/a2.txt", "alpha two"}, {"/z/b1.txt", "beta one"}, {"/z/sub/b2.txt", "beta two"}};
    ResService* s = Service(listed, 6);
    // The entry that fails has a good old copy that must survive.
    env.WritableFile("/z/a2.txt", "old two");
    // The row has version 2 against 6 in the list, which makes the file out of date. The entry is
    // therefore tried and not skipped as current.
    ASSERT_TRUE(s->UpdateRes("/z/a2.txt", 2, Md5::OfText("old two")));

    // "alpha tw0" ends in a zero and has the same 9 characters as the listed text. It passes the
    // size check and fails only on the digest.
    const auto a = Zip("/dl/a.zip", {{"z/a1.txt", "alpha one"}, {"z/a2.txt", "alpha tw0"}});
    const auto b = Zip("/dl/b.zip", {{"z/", ""}, {"z/b1.txt", "beta one"}, {"z/sub/b2.txt", "beta two"}});
    const std::string before = ZipLoader::Instance()->GetZipProgressStr();
    // A wrong digest does not stop the request: the other entries and the second archive are still
    // written, and the error is reported at the end.
    EXPECT_EQ(Run({a, b}), Result::ResMd5Error);
    EXPECT_EQ(before, "(0/0)");
    EXPECT_EQ(ZipLoader::Instance()->GetZipProgressStr(), "(2/2)");

    for (const char* p : {"/z/a1.txt", "/z/b1.txt", "/z/sub/b2.txt"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(env.Writable(p), listed.at(p));
        EXPECT_EQ(s->GetLocalDBResVersion(p), 6);
        EXPECT_EQ(s->GetLocalDBResMd5(p), Md5::OfText(listed.at(p)));
    }
    EXPECT_EQ(env.Writable("/z/a2.txt"), "old two");
    EXPECT_EQ(s->GetLocalDBResVersion("/z/a2.txt"), 2);
    // Archives are removed only when the whole request succeeds. The second one stays too,
    // although all its entries were good.
    EXPECT_TRUE(HasZip(a));
    EXPECT_TRUE(HasZip(b));
    EXPECT_GT(ZipLoader::Instance()->GetUnzipBytes(0), 0);
}

TEST_F(ZipLoaderTest, EntriesThatCouldLeaveTheWritableFolderFailTheArchive) {
    // The names cover steps to the parent at the start and in the middle, absolute and drive
    // paths, backslashes, single dots and empty parts. Any one of them fails the archive, even
    // where the path would still end up inside the folder.
    const char* names[] = {"../escape.txt", "/abs.txt", "C:/drive.txt", "dir\\back.txt", "z/../../up.txt", "z/./dot.txt",
                           "z//double.txt"};
    int n = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ResService* s = Service({{"/z/ok.txt", "ok"}});
        const std::string key = "/dl/bad" + std::to_string(n++) + ".zip";
        // The entry in front is harmless, so the bad name is met in an archive that has already
        // begun well.
        const auto bad = Zip(key, {{"z/ok.txt", "ok"}, {name, "payload"}});
        const auto later = Zip("/dl/later.zip", {{"z/ok.txt", "ok"}});
        // The worker is kept over all rounds and its count goes on, so the test compares with the
        // value before the run and not with 0.
        const int finishedBefore = ZipLoader::Instance()->finishFileCount();
        EXPECT_EQ(Run({bad, later}), Result::UnzipError);
        // Neither the failed archive nor the one after it counts as finished.
        EXPECT_EQ(ZipLoader::Instance()->finishFileCount(), finishedBefore);
        EXPECT_TRUE(HasZip(bad));
        EXPECT_TRUE(HasZip(later));
        // The search covers the whole temp folder, because a file that steps out of the writable
        // folder would land outside it. It looks for parts of names, so an entry written under a
        // changed name is found too.
        for (const auto& e : fs::recursive_directory_iterator(env.dir.path())) {
            const std::string f = e.path().filename().string();
            EXPECT_EQ(f.find("escape"), std::string::npos);
            EXPECT_EQ(f.find("abs.txt"), std::string::npos);
            EXPECT_EQ(f.find("drive"), std::string::npos);
            EXPECT_EQ(f.find("back.txt"), std::string::npos);
            EXPECT_EQ(f.find("up.txt"), std::string::npos);
        }
        // The synchronous form refuses the same names.
        EXPECT_EQ(ZipLoader::Instance()->Unzip((env.writable / "dl" / ("bad" + std::to_string(n - 1) + ".zip")).string(), ""),
                  Result::UnzipError);
        (void)s;
        // The next round writes its list again and needs a service that has not loaded the
        // previous one.
        ResService::DestroyInstance();
    }
}

TEST_F(ZipLoaderTest, AnEntryLargerThanItsListedSizeIsRefusedUnread) {
    const std::string big(100000, 'x');
    // The entry really has 100000 bytes but is listed with 10. The result is an unzip error and
    // not a digest error, so the size is compared before the data is read.
    ResService* s = Service({{"/z/big.bin", big}}, 5, {{"/z/big.bin", 10}});
    const auto a = Zip("/dl/bomb.zip", {{"z/big.bin", big}});
    EXPECT_EQ(Run({a}), Result::UnzipError);
    EXPECT_FALSE(env.HasWritable("/z/big.bin"));
    EXPECT_EQ(s->GetLocalDBResVersion("/z/big.bin"), 0);
    EXPECT_TRUE(HasZip(a));
}

TEST_F(ZipLoaderTest, CancelStopsAfterTheEntryInProgressAndTheNextRequestRuns) {
    const std::map<std::string, std::string> listed = {{"/z/c1", "one"}, {"/z/c2", "two"}, {"/z/c3", "three"}};
    ResService* s = Service(listed);
    const auto a = Zip("/dl/c.zip", {{"z/c1", "one"}, {"z/c2", "two"}, {"z/c3", "three"}});
    // Atomic because the observer runs on the worker's thread while the test reads the count on
    // its own.
    std::atomic<int> seen{0};
    ZipLoader::Instance()->SetEntryObserver([&](const std::string&) {
        if (seen.fetch_add(1) == 0) ZipLoader::Instance()->StopZipFile(true);
    });
    // The stop comes from within the first entry. That entry is still finished and recorded as a
    // whole, and the second is never begun, so no half-written file is left.
    EXPECT_EQ(Run({a}), Result::UserCancel);
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(env.Writable("/z/c1"), "one");
    EXPECT_FALSE(env.HasWritable("/z/c2"));
    EXPECT_TRUE(HasZip(a));
    // A cancelled archive counts as finished in the progress, unlike one that fails.
    EXPECT_EQ(ZipLoader::Instance()->GetZipProgressStr(), "(1/1)");

    ZipLoader::Instance()->SetEntryObserver(nullptr);
    // The stop does not carry over to the next request. The first entry is current by now and is
    // skipped, the other two are written, and the archive is then deleted.
    EXPECT_EQ(Run({a}), Result::Success);
    for (const auto& [p, content] : listed) EXPECT_EQ(env.Writable(p), content);
    EXPECT_EQ(s->GetLocalDBResVersion("/z/c3"), 5);
    EXPECT_FALSE(HasZip(a));
}

TEST_F(ZipLoaderTest, RequestsUnzipSideBySideAndEachIsReportedOnce) {
    ResService* s = Service({{"/z/p1", "first"}, {"/z/p2", "second"}});
    const auto a = Zip("/dl/p1.zip", {{"z/p1", "first"}});
    const auto b = Zip("/dl/p2.zip", {{"z/p2", "second"}});
    // The entry of the first archive is held until the second archive's entry is seen: only a
    // second thread can get there.
    std::mutex m;
    std::condition_variable cv;
    bool secondSeen = false, together = false;
    ZipLoader::Instance()->SetEntryObserver([&](const std::string& key) {
        std::unique_lock<std::mutex> lock(m);
        if (key == "/z/p2") {
            secondSeen = true;
            cv.notify_all();
        } else {
            // The wait gives up the lock, so the other observer call can set the flag. If one
            // thread did all the work, the second archive could not start before this returns, and
            // the wait would end after 20 seconds with false.
            together = cv.wait_for(lock, std::chrono::seconds(20), [&] { return secondSeen; });
        }
    });
    int reports = 0;
    for (const auto& key : {a, b})
        ZipLoader::Instance()->UnzipFile({key}, [&reports](Result r) {
            EXPECT_EQ(r, Result::Success);
            ++reports;
        });
    // Longer than the wait inside the observer, so a worker with a single thread shows up as a
    // failed check on together and not as missing reports.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reports < 2 && std::chrono::steady_clock::now() < limit) {
        ZipLoader::Instance()->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 3; ++i) ZipLoader::Instance()->Update();
    // The observer refers to the lock and flags of this test, so it is taken out before they go.
    ZipLoader::Instance()->SetEntryObserver(nullptr);
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(together);
    EXPECT_EQ(env.Writable("/z/p1"), "first");
    EXPECT_EQ(env.Writable("/z/p2"), "second");
    EXPECT_EQ(s->GetLocalDBResVersion("/z/p2"), 5);
    EXPECT_FALSE(HasZip(a));
    EXPECT_FALSE(HasZip(b));
}

TEST_F(ZipLoaderTest, ANewCopyOfAnArchiveThatLandsWhileItIsUnzippedIsKept) {
    ResService* s = Service({{"/z/r", "replaced"}});
    const auto a = Zip("/dl/r.zip", {{"z/r", "replaced"}});
    // A later download of the same package is renamed into place while the first copy is unzipped.
    const fs::path fresh = env.writable / "dl/r.zip.part";
    // Stored without compression, the new archive has other bytes than the first one but the same
    // content. That lets the test tell later which of the two is in the folder.
    zip_test::MakeZip(fresh.string(), {{"z/r", "replaced"}}, true);
    const std::string freshBytes = env.Writable("/dl/r.zip.part");
    ZipLoader::Instance()->SetEntryObserver([&](const std::string&) {
        // The form with an error code does not throw, so a failed rename cannot raise an exception
        // on the worker's thread; the checks below would show it.
        std::error_code ec;
        fs::rename(fresh, env.writable / "dl/r.zip", ec);
    });
    EXPECT_EQ(Run({a}), Result::Success);
    ZipLoader::Instance()->SetEntryObserver(nullptr);
    EXPECT_EQ(env.Writable("/z/r"), "replaced");
    EXPECT_EQ(s->GetLocalDBResVersion("/z/r"), 5);
    // Deleting by name alone would remove the new download. The worker has to notice that the file
    // is no longer the one it opened.
    ASSERT_TRUE(HasZip(a));
    EXPECT_EQ(env.Writable(a), freshBytes);
    // Its own unzip then removes it as usual.
    EXPECT_EQ(Run({a}), Result::Success);
    EXPECT_FALSE(HasZip(a));
}

TEST_F(ZipLoaderTest, AnArchiveThatCannotBeOpenedEndsTheRequest) {
    Service({{"/z/g", "good"}});
    const auto good = Zip("/dl/good.zip", {{"z/g", "good"}});
    env.WritableFile("/dl/broken.zip", "this is not a zip archive");
    // The archive that cannot be opened comes first, so the good one behind it is never reached
    // and its entry is not written.
    EXPECT_EQ(Run({"/dl/missing.zip", good}), Result::UnzipError);
    EXPECT_EQ(Run({"/dl/broken.zip", good}), Result::UnzipError);
    EXPECT_FALSE(env.HasWritable("/z/g"));
    // Two requests of two archives each make a total of 4. None was finished, and the good archive
    // is not counted although nothing is wrong with it.
    EXPECT_EQ(ZipLoader::Instance()->GetZipProgressStr(), "(0/4)");
    EXPECT_TRUE(HasZip(good));
}

TEST_F(ZipLoaderTest, CurrentFilesAreSkippedAndTheArchiveIsDeletedAfterSuccess) {
    ResService* s = Service({{"/z/cur", "current"}});
    // The local copy already carries the listed digest: nothing to write.
    env.WritableFile("/z/cur", "local bytes");
    ASSERT_TRUE(s->UpdateRes("/z/cur", 5, Md5::OfText("current")));
    // An entry that the list does not know is passed over and is no error, so the request still
    // succeeds and the archive is removed.
    const auto a = Zip("/dl/cur.zip", {{"z/cur", "current"}, {"z/unlisted", "not in the list"}});
    EXPECT_EQ(Run({a}), Result::Success);
    EXPECT_EQ(env.Writable("/z/cur"), "local bytes");
    EXPECT_FALSE(env.HasWritable("/z/unlisted"));
    EXPECT_FALSE(HasZip(a));
    // Skipped entries add nothing to the byte count.
    EXPECT_EQ(ZipLoader::Instance()->GetUnzipBytes(0), 0);
}

TEST_F(ZipLoaderTest, WithTheCheckOffTheDigestOfTheDataIsRecorded) {
    ResService* s = Service({{"/z/off", "listed"}});
    ResService::BCheckMd5 = false;
    // The data has the listed size of 6 bytes but another digest. With the check off it is
    // accepted, and the database gets the digest of what was written and not the listed one.
    const auto a = Zip("/dl/off.zip", {{"z/off", "LISTED"}});
    EXPECT_EQ(Run({a}), Result::Success);
    EXPECT_EQ(env.Writable("/z/off"), "LISTED");
    EXPECT_EQ(s->GetLocalDBResMd5("/z/off"), Md5::OfText("LISTED"));
}

TEST_F(ZipLoaderTest, LargeEntriesAreCheckedAndWrittenInPieces) {
    // Larger than what is handled in memory, so the path that works in pieces is taken. The odd 17
    // bytes make the size no multiple of the buffer when added to whole buffers, which exercises a
    // last piece that is not full.
    std::string big(ZipLoader::kInMemoryEntryBytes + 3 * ZipLoader::kCopyBufferBytes + 17, '\0');
    unsigned x = 7;
    // A simple generator with a fixed start gives the same varied bytes on each run. Pieces that
    // were swapped, lost or repeated would change the digest, which a file of equal bytes would
    // hide.
    for (char& c : big) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 26);
    std::string bad = big;
    // One changed bit in the middle keeps the size right, so only a digest over the entire content
    // can find it.
    bad[bad.size() / 2] ^= 1;
    ResService* s = Service({{"/z/large", big}, {"/z/large_bad", big}});
    const auto a = Zip("/dl/large.zip", {{"z/large", big}, {"z/large_bad", bad}}, /*store=*/true);
    EXPECT_EQ(Run({a}), Result::ResMd5Error);
    EXPECT_EQ(env.Writable("/z/large"), big);
    // Although the entry is too large to be checked in memory first, a wrong digest must leave no
    // file under its final name.
    EXPECT_FALSE(env.HasWritable("/z/large_bad"));
    EXPECT_EQ(s->GetLocalDBResMd5("/z/large"), Md5::OfText(big));
}

TEST_F(ZipLoaderTest, SynchronousUnzipWritesToTheGivenKey) {
    // The remote list is empty, so the synchronous form writes entries without asking the list,
    // where the queued form would skip them.
    Service({});
    const auto a = Zip("/dl/list.zip", {{"whatever/name.json", "{\"a\":1}"}});
    EXPECT_EQ(ZipLoader::Instance()->Unzip((env.writable / "dl/list.zip").string(), "/version/remote/list.json"),
              Result::Success);
    EXPECT_EQ(env.Writable("/version/remote/list.json"), "{\"a\":1}");
    EXPECT_FALSE(env.HasWritable("/whatever/name.json"));
    EXPECT_EQ(ZipLoader::Instance()->Unzip((env.writable / "dl/list.zip").string(), ""), Result::Success);
    EXPECT_EQ(env.Writable("/whatever/name.json"), "{\"a\":1}");
    EXPECT_EQ(ZipLoader::Instance()->Unzip((env.writable / "dl/none.zip").string(), ""), Result::UnzipError);
    // The synchronous form leaves the archive in place; deleting it is up to the caller.
    EXPECT_TRUE(HasZip(a));
}

TEST_F(ZipLoaderTest, QuitEndsTheThreadAndReportsNothingMore) {
    std::map<std::string, std::string> listed;
    std::vector<Entry> entries;
    for (int i = 0; i < 50; ++i) {
        // Sizes from 20000 to 20049 bytes and 26 different letters give each of the 50 files a
        // content of its own.
        const std::string content(20000 + i, static_cast<char>('a' + i % 26));
        listed["/q/f" + std::to_string(i)] = content;
        entries.push_back({"q/f" + std::to_string(i), content});
    }
    Service(listed);
    const auto a = Zip("/dl/q.zip", entries);
    std::atomic<bool> started{false};
    std::atomic<bool> quitting{false};
    // The first entry waits until the quit is under way, so the quit lands in the middle of the
    // archive however fast the rest would go.
    ZipLoader::Instance()->SetEntryObserver([&](const std::string&) {
        // exchange returns the old value, so only the first entry waits and the later ones pass
        // straight through.
        if (started.exchange(true)) return;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!quitting && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The flag is set just before the quit is called, so this short wait gives the call time
        // to take effect before the entry goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    int calls = 0;
    ZipLoader::Instance()->UnzipFile({a}, [&](Result) { ++calls; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!started && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started);
    // Must come before the call below. That call waits for the thread to end, and the thread sits
    // in the observer until this flag is set.
    quitting = true;
    ZipLoader::Instance()->OnDestroy();
    EXPECT_FALSE(ZipLoader::Instance()->threadRunning());
    for (int i = 0; i < 5; ++i) ZipLoader::Instance()->Update();
    // The broken-off request is dropped without a report, so no callback runs into objects that
    // are being torn down.
    EXPECT_EQ(calls, 0);
    // A .tmp file would be an entry whose writing was broken off and not tidied up.
    for (const auto& e : fs::recursive_directory_iterator(env.writable)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    // A later request starts a new thread.
    ZipLoader::Instance()->SetEntryObserver(nullptr);
    EXPECT_EQ(Run({a}), Result::Success);
}

TEST(UselessReqManagerTest, ReadsAfterItsCountNeverTheFirstOrLastKey) {
    ResEnv env;
    UselessReqManager::DestroyInstance();
    UselessReqManager& m = *UselessReqManager::Instance();
    // Ten steps are more than the longest wait of 6 checked below, so a read without Init would
    // have happened by now.
    for (int i = 0; i < 10; ++i) m.Update();
    EXPECT_TRUE(m.lastRead().empty());  // nothing before Init

    std::map<std::string, PathInfo> packaged;
    for (const char* p : {"/p/a", "/p/b", "/p/c", "/p/d"}) {
        packaged.emplace(p, PathInfo(1, Md5::OfText(p)));
        env.PackageFile(Util::StripFirstSplash(p), p);
    }
    env.PackagedList(packaged);
    env.Service()->Reset();
    m.Init();
    ASSERT_EQ(m.localFileList.size(), 4u);
    const std::string first = m.localFileList.front();
    const std::string last = m.localFileList.back();
    for (int round = 0; round < 20; ++round) {
        // The count tells how many updates pass without a read; the one after them reads and draws
        // a new count. With a count of 3, updates one to three do nothing and the fourth reads.
        const int wait = m.count;
        for (int i = 0; i < wait; ++i) {
            m.Update();
            // Only the first round starts with nothing read. Later rounds still show the keys of
            // the round before while they wait.
            if (round == 0) {
                EXPECT_TRUE(m.lastRead().empty());
            }
        }
        m.Update();
        // With four files and both ends left out, only the two in the middle can be chosen, so
        // each read returns one or two keys.
        ASSERT_GE(m.lastRead().size(), 1u);
        ASSERT_LE(m.lastRead().size(), 2u);
        for (const std::string& k : m.lastRead()) {
            EXPECT_NE(k, first);
            EXPECT_NE(k, last);
        }
        // The choice is random, so the test checks the range of 3 to 6 over 20 rounds and not a
        // certain sequence.
        EXPECT_GE(m.count, 3);
        EXPECT_LE(m.count, 6);
    }
    UselessReqManager::DestroyInstance();
}

}  // namespace
