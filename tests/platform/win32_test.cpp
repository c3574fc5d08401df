// The Win32 stand-in answers as a desktop would: the start-up session, window walks and commands,
// the process snapshot, the last error per thread, and the declared system entries.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/host/pakx_helper.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace win32;

// The desktop is static state shared by the whole process, so it is reset on both sides of each
// test. Windows, processes, recorded commands and a changed screen would otherwise show up in the
// next one.
class Win32Test : public ::testing::Test {
protected:
    void SetUp() override { Desktop::Reset(); }
    void TearDown() override { Desktop::Reset(); }

    // Callback for EnumWindows. Returning true keeps the walk going, where false would end it at
    // the first window.
    static bool ListAll(HWND hwnd, std::uint32_t) {
        listed.push_back(hwnd);
        return true;
    }
    // The callback is a plain function without an instance, so its results go into a static list.
    // That list outlives a test, hence the clear before each walk.
    static inline std::vector<HWND> listed;
};

TEST_F(Win32Test, TheStartUpSessionHasTheGameWindowInFrontVisibleAndActive) {
    const HWND game = Desktop::GameWindow();
    DWORD pid = 0;
    // The thread id is the return value and the process id comes back through the pointer, so both
    // have to be checked.
    EXPECT_NE(GetWindowThreadProcessId(game, &pid), 0u);
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
    EXPECT_TRUE(IsWindowVisible(game));
    EXPECT_FALSE(IsIconic(game));
    EXPECT_EQ(GetActiveWindow(), game);
    EXPECT_EQ(GetForegroundWindow(), game);
    // The two parent questions differ for a top-level window: GetAncestor names the desktop, while
    // GetParent gives 0. The desktop itself has no ancestor at all.
    EXPECT_EQ(GetAncestor(game, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetParent(game), 0) << "a top-level window has no parent window";
    EXPECT_TRUE(IsWindowVisible(GetDesktopWindow()));
    EXPECT_EQ(GetAncestor(GetDesktopWindow(), GA_PARENT), 0);

    listed.clear();
    EXPECT_TRUE(EnumWindows(&ListAll, 0));
    ASSERT_EQ(listed.size(), 2u) << "the game's window and the task bar";
    EXPECT_EQ(listed[0], game);
    DWORD other = 0;
    GetWindowThreadProcessId(listed[1], &other);
    bool explorer = false;
    // The second window's owner is looked up by process id in the process list, which ties the
    // task bar to explorer.exe instead of trusting its position.
    for (const Desktop::Process& p : Desktop::Processes()) explorer |= p.id == other && p.exeName == "explorer.exe";
    EXPECT_TRUE(explorer);
    EXPECT_EQ(Desktop::EnumWindowsCalls(), 1);

    // An unknown window is nothing.
    EXPECT_FALSE(IsWindow(0x7777));
    // pid still holds this process's id from above, so the zero below proves that the failed call
    // overwrites it.
    EXPECT_EQ(GetWindowThreadProcessId(0x7777, &pid), 0u);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Test, ChildrenInheritHiddennessAndWindowsChangeByCommandsAndMessages) {
    const HWND game = Desktop::GameWindow();
    const HWND panel = Desktop::AddWindow({.processId = GetCurrentProcessId(), .parent = game});
    // Builds a chain of three: the game window, the panel in it and the button in the panel. The
    // direct parent and the root of the button are therefore different windows.
    const HWND button = Desktop::AddWindow({.processId = GetCurrentProcessId(), .parent = panel});
    EXPECT_EQ(GetParent(button), panel);
    EXPECT_EQ(GetAncestor(button, GA_ROOT), game);
    listed.clear();
    EnumWindows(&ListAll, 0);
    EXPECT_EQ(listed.size(), 2u) << "children are not top-level";

    // Only the panel's own flag changes. The button becomes invisible through its parent, and
    // showing the panel brings it back without touching the button.
    Desktop::EditWindow(panel, [](Desktop::Window& w) { w.visible = false; });
    EXPECT_FALSE(IsWindowVisible(button)) << "its parent is hidden";
    EXPECT_TRUE(ShowWindowAsync(panel, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(button));

    EXPECT_TRUE(ShowWindowAsync(game, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(game));
    EXPECT_EQ(GetActiveWindow(), 0) << "a minimised window gives up the focus";
    EXPECT_TRUE(ShowWindowAsync(game, SW_MAXIMIZE));
    EXPECT_FALSE(IsIconic(game));
    // A command for an unknown window is refused and not recorded. That leaves three commands:
    // show the panel, minimise, maximise.
    EXPECT_FALSE(ShowWindowAsync(0x7777, SW_HIDE));
    const auto commands = Desktop::Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].window, game);
    EXPECT_EQ(commands[1].command, SW_MINIMIZE);
    EXPECT_EQ(commands[2].command, SW_MAXIMIZE);

    EXPECT_TRUE(CloseWindow(game));
    EXPECT_TRUE(IsIconic(game)) << "CloseWindow minimises";
    EXPECT_TRUE(IsWindow(game));

    const char text[] = "hello";
    // The length 5 leaves out the terminator, so the recorded message must be exactly "hello".
    const COPYDATASTRUCT data{7, 5, text};
    // The 0 is the window's reply, not a sign that nothing arrived: the message is still found in
    // the record below.
    EXPECT_EQ(SendMessage(panel, WM_COPYDATA, 0, &data), 0);
    EXPECT_EQ(PostMessage(panel, WM_CLOSE, 0, nullptr), 1);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_FALSE(IsWindow(button)) << "closing destroys the children too";
    // The panel is gone by now, so this post fails and is not recorded, which is why two messages
    // are expected and not three.
    EXPECT_EQ(PostMessage(panel, WM_CLOSE, 0, nullptr), 0);
    const auto messages = Desktop::Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].data, "hello");
    EXPECT_FALSE(messages[0].posted);
    EXPECT_TRUE(messages[1].posted);
}

TEST_F(Win32Test, TheProcessSnapshotIsWalkedWithACheckedRecordAndClosed) {
    Desktop::AddProcess({5000, "WebBrowserTool.exe"});
    const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    Desktop::AddProcess({5004, "late.exe"});  // after the snapshot: not in it

    PROCESSENTRY32 e{};
    // The caller states the size of its record in dwSize. One byte too few is refused with
    // ERROR_BAD_LENGTH, before any process is read.
    e.dwSize = sizeof(e) - 1;
    EXPECT_FALSE(Process32First(snap, &e));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    e.dwSize = sizeof(e);
    std::vector<std::string> names;
    // The walk ends when Process32Next returns false, and the last error then says that the list
    // ran out. The four start-up processes come first, followed by the added one.
    for (bool more = Process32First(snap, &e); more; more = Process32Next(snap, &e)) names.push_back(e.szExeFile);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(names, (std::vector<std::string>{"[System Process]", "System", "explorer.exe", "xclient.exe",
                                               "WebBrowserTool.exe"}));
    // The failed last step leaves the record as it was, so it still describes the fifth process.
    EXPECT_EQ(e.th32ProcessID, 5000u);
    EXPECT_TRUE(CloseHandle(snap));
    // The first close ended the handle. Closing it again or walking it fails with an invalid
    // handle.
    EXPECT_FALSE(CloseHandle(snap));
    EXPECT_FALSE(Process32First(snap, &e));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A long name is cut to the field and stays terminated.
    Desktop::AddProcess({5008, std::string(400, 'x')});
    const HANDLE again = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // The empty body is deliberate: after the walk the record holds the last process, the one with
    // the 400-letter name. The field takes MAX_PATH - 1 letters plus the terminator.
    for (bool more = Process32First(again, &e); more; more = Process32Next(again, &e)) {
    }
    EXPECT_EQ(std::strlen(e.szExeFile), MAX_PATH - 1);
    CloseHandle(again);

    // Chooses what a refused snapshot returns, so callers can be tested against a failing system.
    Desktop::RefuseSnapshots(INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), INVALID_HANDLE_VALUE);
}

TEST_F(Win32Test, TheLastErrorBelongsToTheCallingThread) {
    SetLastError(42);
    // Starts at 1 so that the 0 must really come from the new thread, whose last error is its own
    // and starts clear. The join makes reading it safe in order.
    DWORD seen = 1;
    std::thread([&] { seen = GetLastError(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 42u);
}

TEST_F(Win32Test, TheDeclaredSystemEntriesGivePlainDesktopAnswers) {
    using namespace std::chrono;
    // 1970-01-01 plus 1.5 s, in 100-ns steps since 1601.
    Desktop::SetSystemTime(system_clock::time_point(milliseconds(1500)));
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    // Joins the two 32-bit halves. Each goes through an unsigned 32-bit type first, because a
    // negative low half would otherwise spread its sign over the high one.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ft.dwHighDateTime)) << 32) |
        static_cast<std::uint32_t>(ft.dwLowDateTime);
    // 1601 to 1970 is 11644473600 seconds, which is 116444736000000000 steps of 100 ns. The 1.5 s
    // add another 15000000.
    EXPECT_EQ(ticks, 116444736000000000ULL + 15000000ULL);

    FILETIME creation{}, exit{}, kernel{}, user{};
    EXPECT_TRUE(GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user));
    // The exit time is zero because the process is still running.
    EXPECT_EQ(exit.dwLowDateTime | exit.dwHighDateTime, 0);
    EXPECT_NE(creation.dwHighDateTime, 0);
    EXPECT_FALSE(GetProcessTimes(0x1234, &creation, &exit, &kernel, &user));

    PROCESS_MEMORY_COUNTERS pmc{};
    // A buffer four bytes short of the structure is refused as a whole. With the full size the
    // call also fills in cb.
    EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc) - 4));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)));
    EXPECT_EQ(pmc.cb, sizeof(pmc));
    EXPECT_GT(pmc.WorkingSetSize, 0u);
    EXPECT_GE(pmc.PeakWorkingSetSize, pmc.WorkingSetSize);

    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_EQ(si.dwPageSize, static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_GE(si.dwNumberOfProcessors, 1u);

    Desktop::SetScreen(2560, 1440);
    const HDC dc = GetDC(Desktop::GameWindow());
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2560);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1440);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    // Releasing through the wrong window returns 0 and leaves the context alive, so the next line
    // can still release it properly.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 0) << "not that window's";
    EXPECT_EQ(ReleaseDC(Desktop::GameWindow(), dc), 1);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0) << "released";
    EXPECT_EQ(GetWindowDC(0x7777), 0);

    char path[8];
    // On truncation the return value equals the buffer size and the last byte is the terminator,
    // so seven letters of the path remain.
    EXPECT_EQ(GetModuleFileName(0, path, sizeof(path)), sizeof(path)) << "cut to fit";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(path[7], '\0');
    char full[4096];
    const DWORD n = GetModuleFileName(0, full, sizeof(full));
    // On success the count leaves out the terminator, so it can be used directly as the string's
    // length.
    EXPECT_EQ(std::string(full, n), std::filesystem::read_symlink("/proc/self/exe").string());

    // The termination is recorded and the test process goes on running.
    EXPECT_TRUE(TerminateProcess(GetCurrentProcess(), 3));
    EXPECT_EQ(Desktop::Terminations().size(), 1u);

    // The phone bridge offers the same entries under its own name.
    EXPECT_EQ(PakxHelper::GetCurrentProcess(), GetCurrentProcess());
    PakxHelper::PROCESS_MEMORY_COUNTERS viaHelper{};
    EXPECT_TRUE(PakxHelper::GetProcessMemoryInfo(PakxHelper::GetCurrentProcess(), &viaHelper, sizeof(viaHelper)));
    // The helper takes a signed size, and -1 must be refused instead of turning into a huge
    // unsigned one.
    EXPECT_FALSE(PakxHelper::GetProcessMemoryInfo(PakxHelper::GetCurrentProcess(), &viaHelper, -1));
}

TEST_F(Win32Test, ShellLaunchesAndTheNativeFileLibrary) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "WebBrowserTool.exe", "MZ");
    // ShellExecute reports success by a value above 32, here 42. The bare file name is found in
    // the folder passed as the working directory.
    EXPECT_EQ(ShellExecute(0, "open", "WebBrowserTool.exe", "--url x", dir.str(), SW_SHOW), 42);
    EXPECT_EQ(Desktop::Processes().back().exeName, "WebBrowserTool.exe");
    // The wide form records its text as ordinary strings. The failed launch is recorded too: it is
    // entry 1 of the three below, although it returned the file-not-found code 2.
    EXPECT_EQ(ShellExecuteW(0, u"open", u"missing.exe", u"", u"", SW_SHOW), 2);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ShellExecute(0, "open", "https://example.test/", "", "", SW_SHOW), 42);
    const auto launches = Desktop::Launches();
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[1].file, "missing.exe");
    EXPECT_EQ(launches[0].parameters, "--url x");

    const std::string file = (dir / "save.bin").string();
    // The zero byte in the middle shows that content is carried by length, not cut at the first
    // terminator.
    const char bytes[] = {'a', '\0', 'b'};
    WriteFileAllBytes(file.c_str(), bytes, 3);
    void* data = nullptr;
    std::int32_t length = -1;
    ReadFileAllBytes(file.c_str(), &data, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(length)), std::string(bytes, 3));
    ReleaseFileBuffer(data);
    // Both variables still hold values from the first read, so the null and the 0 must be written
    // by this failed one.
    ReadFileAllBytes((dir / "none").string().c_str(), &data, &length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    // A folder that does not exist: logged, nothing made.
    WriteFileAllBytes((dir / "no/such/x.bin").string().c_str(), bytes, 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

}  // namespace
