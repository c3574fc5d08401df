/*
 * Answers a set of Win32 calls on Linux from an in-memory table of windows, processes, device
 * contexts and snapshots, taking real figures from /proc, getrusage and the file system. The entry
 * points go through Access, which takes the one mutex and counts the call; the Desktop methods
 * take the same mutex without counting, to set up or inspect what the entry points see. The mutex
 * is not recursive, so code that holds it must work on State through helpers such as Find, Destroy
 * and SetActive, never through another entry point. Launches and terminations are only recorded
 * for Desktop to read back, not carried out. Last-error codes live per thread, outside the table.
 */
#include "platform/win32/win32.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/atomic_file.h"
#include "engine/debug.h"
#include "engine/utf.h"

namespace win32 {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// MakeSession puts no entry for this handle into State::windows, so functions that accept the
// desktop must compare with it before they use Find.
constexpr HWND kDesktopWindow = 0x10010;
constexpr HANDLE kCurrentProcessPseudoHandle = -1;
constexpr DWORD kIdleProcess = 0, kSystemProcess = 4, kExplorerProcess = 1204;
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;

// A copy of the process list as it was when the snapshot was taken, plus the read position of
// Step. Processes added or removed later do not show up in it.
struct Snapshot {
    std::vector<Desktop::Process> processes;
    std::size_t next = 0;
};

struct State {
    std::vector<Desktop::Window> windows;  // front to back
    std::vector<Desktop::Process> processes;
    std::map<HDC, HWND> deviceContexts;
    std::map<HANDLE, Snapshot> snapshots;
    // This log and the three after it only grow; MakeSession is what empties them.
    std::vector<Desktop::Command> commands;
    std::vector<Desktop::Message> messages;
    std::vector<Desktop::Launch> launches;
    std::vector<std::pair<HANDLE, std::uint32_t>> terminations;
    // While set, CreateToolhelp32Snapshot fails and returns this value.
    std::optional<HANDLE> refusedSnapshot;
    std::optional<Clock::time_point> pinnedTime;
    // Keeps its value after the window is destroyed, so the handle may no longer be found in the
    // table.
    HWND gameWindow = 0;
    HWND nextWindow = 0x20000;
    // Shared by snapshots and device contexts, so the two kinds do not get equal numbers.
    HANDLE nextHandle = 0x400;
    DWORD nextThread = 0x1000;
    DWORD nextProcess = 0x2000;
    int screenWidth = 1920, screenHeight = 1080;
    int enumCalls = 0;
    int calls = 0;
};

std::mutex gMutex;
thread_local DWORD tLastError = ERROR_SUCCESS;
// Read from the real clock while static objects are set up; a pinned time does not change it.
const Clock::time_point kProcessStart = Clock::now();

DWORD CurrentPid() { return static_cast<DWORD>(::getpid()); }

// Replaces the whole state, so counters, logs, the pinned time and the snapshot refusal go back to
// their defaults as well. Handles restart too: the game window gets 0x20000 with thread 0x1000,
// the shell's window 0x20020 with thread 0x1001.
void MakeSession(State& s) {
    s = State{};
    s.processes = {{kIdleProcess, "[System Process]"},
                   {kSystemProcess, "System"},
                   {kExplorerProcess, "explorer.exe"},
                   {CurrentPid(), "xclient.exe"}};
    // Front to back: the game just started, so its window is in front and active; the task bar
    // of the shell lies behind it.
    const auto add = [&](DWORD pid, bool active) {
        Desktop::Window w;
        w.handle = s.nextWindow;
        s.nextWindow += 0x20;
        w.processId = pid;
        w.parent = kDesktopWindow;
        w.active = active;
        w.threadId = s.nextThread++;
        s.windows.push_back(w);
        return w.handle;
    };
    s.gameWindow = add(CurrentPid(), true);
    add(kExplorerProcess, false);
}

// The caller must hold gMutex, as the returned reference is not guarded in any other way. The
// session is built on first use.
State& Locked() {
    static State state = [] {
        State s;
        MakeSession(s);
        return s;
    }();
    return state;
}

// Every entry point: the table under its lock, counted.
class Access {
public:
    Access() : lock_(gMutex), state_(Locked()) { ++state_.calls; }
    State* operator->() { return &state_; }
    State& operator*() { return state_; }

private:
    // Must stay declared before state_: members are initialised in this order, and Locked() may be
    // called only once the mutex is held.
    std::unique_lock<std::mutex> lock_;
    State& state_;
};

// The pointer goes into s.windows, so it is good only while the lock is held and until a window is
// added or destroyed.
Desktop::Window* Find(State& s, HWND h) {
    if (h == 0) return nullptr;
    for (Desktop::Window& w : s.windows)
        if (w.handle == h) return &w;
    return nullptr;
}

bool IsTopLevel(const Desktop::Window& w) { return w.parent == kDesktopWindow; }

// The window with all its descendants.
std::set<HWND> Subtree(const State& s, HWND root) {
    std::set<HWND> out{root};
    // Passes repeat until one adds nothing, because a child may stand before its parent in the
    // list. With the order C, B, A, where C is a child of B and B of A, the first pass from A
    // finds B, the second finds C and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Desktop::Window& w : s.windows)
            if (out.contains(w.parent) && out.insert(w.handle).second) grew = true;
    }
    return out;
}

// Takes the descendants along, and the device contexts of all these windows. Contexts made for
// handle 0 stay, since 0 is never in the set.
void Destroy(State& s, HWND h) {
    const std::set<HWND> gone = Subtree(s, h);
    std::erase_if(s.windows, [&](const Desktop::Window& w) { return gone.contains(w.handle); });
    std::erase_if(s.deviceContexts, [&](const auto& dc) { return gone.contains(dc.second); });
}

// At most one handle ends up active. Passing 0, or a handle not in the table, leaves no window
// active.
void SetActive(State& s, HWND h) {
    for (Desktop::Window& w : s.windows) w.active = w.handle == h;
}

Clock::time_point Now(const State& s) { return s.pinnedTime.value_or(Clock::now()); }

// Splits the count into its low and high 32 bits, low half first. The halves are stored signed
// with their bits unchanged: 0x80000000 gives a low half of -2147483648 and a high half of 0, so a
// reader must go back through unsigned before joining them.
FILETIME ToFileTime(std::int64_t ticks) {
    const auto u = static_cast<std::uint64_t>(ticks);
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(u & 0xFFFFFFFFu)),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32))};
}

// One microsecond is ten intervals of 100 ns: a time one second after 1970 adds 1,000,000 * 10 =
// 10,000,000 to the offset.
std::int64_t TicksSince1601(Clock::time_point t) {
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    return kFileTimeOf1970 + since1970 * 10;
}

// A length of time, not a date, so no 1601 offset is added: 2 s and 500,000 us give 25,000,000.
std::int64_t Ticks(const timeval& tv) {
    return (static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec) * 10;
}

// Clamps instead of wrapping: 5 GiB becomes 4294967295, where a plain cast would report 1 GiB.
std::uint32_t Cap32(std::uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

// A "Vm...:" figure of /proc/self/status, in bytes; 0 when absent.
std::uint64_t StatusBytes(const std::string& status, std::string_view key) {
    // The colon makes the whole name match. The number after it is in units of 1024 bytes, so
    // "VmRSS:  2048 kB" gives 2097152.
    const std::size_t at = status.find(std::string(key) + ":");
    if (at == std::string::npos) return 0;
    std::istringstream line(status.substr(at + key.size() + 1));
    std::uint64_t kb = 0;
    line >> kb;
    return kb * 1024;
}

void Fill(PROCESSENTRY32& e, const Desktop::Process& p) {
    // The caller's dwSize has to survive the wipe: Step checks it on each call, and a caller
    // reuses one entry for the whole walk.
    const DWORD size = e.dwSize;
    e = PROCESSENTRY32{};
    e.dwSize = size;
    e.cntUsage = 0;
    e.th32ProcessID = p.id;
    e.cntThreads = 1;
    e.th32ParentProcessID = p.id == kIdleProcess || p.id == kSystemProcess ? 0 : kExplorerProcess;
    e.pcPriClassBase = 8;  // normal priority
    // Longer names are cut to leave room for the terminating zero.
    const std::size_t n = std::min(p.exeName.size(), MAX_PATH - 1);
    std::memcpy(e.szExeFile, p.exeName.data(), n);
    e.szExeFile[n] = '\0';
}

// Shared by Process32First and Process32Next. The entry is checked before the position moves, so a
// call with a wrong dwSize skips no process.
bool Step(HANDLE snapshot, PROCESSENTRY32* entry, bool first) {
    Access s;
    auto it = s->snapshots.find(snapshot);
    if (it == s->snapshots.end() || entry == nullptr) {
        tLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (entry->dwSize != sizeof(PROCESSENTRY32)) {
        tLastError = ERROR_BAD_LENGTH;
        return false;
    }
    Snapshot& snap = it->second;
    if (first) snap.next = 0;
    // An empty snapshot ends here on the very first call, with the same code as the end of a walk.
    if (snap.next >= snap.processes.size()) {
        tLastError = ERROR_NO_MORE_FILES;
        return false;
    }
    Fill(*entry, snap.processes[snap.next++]);
    return true;
}

HDC NewDc(HWND hwnd) {
    Access s;
    // Handle 0 is accepted and needs no window in the table.
    if (hwnd != 0 && Find(*s, hwnd) == nullptr) {
        tLastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    const HDC dc = s->nextHandle++;
    s->deviceContexts[dc] = hwnd;
    return dc;
}

// Logs the message for Desktop::Messages; no window procedure runs. A send returns 0 on success as
// well as on failure, while a post returns 1 on success.
int Deliver(HWND hwnd, std::uint32_t msg, std::uintptr_t wParam, const COPYDATASTRUCT* data, bool posted) {
    Access s;
    if (Find(*s, hwnd) == nullptr) {
        tLastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    std::string bytes;
    // Copied by length, so the payload may hold zero bytes and the caller may free its buffer
    // afterwards.
    if (data != nullptr && data->lpData != nullptr) bytes.assign(data->lpData, data->cbData);
    s->messages.push_back({hwnd, msg, wParam, std::move(bytes), posted});
    // Comes after the log entry, so the closing message can still be read back once its window is
    // gone.
    if (msg == WM_CLOSE) Destroy(*s, hwnd);
    return posted ? 1 : 0;
}

}  // namespace

// ---- user32 ----

bool IsWindowVisible(HWND hwnd) {
    Access s;
    if (hwnd == kDesktopWindow) return true;
    // A window counts as visible only if each window up to the top level is. A chain that breaks
    // off at an unknown parent falls through to false.
    for (const Desktop::Window* w = Find(*s, hwnd); w != nullptr; w = Find(*s, w->parent)) {
        if (!w->visible) return false;
        if (IsTopLevel(*w)) return true;
    }
    return false;
}

bool IsIconic(HWND hwnd) {
    Access s;
    const Desktop::Window* w = Find(*s, hwnd);
    return w != nullptr && w->minimised;
}

HWND GetActiveWindow() {
    Access s;
    // Looks at this process's windows only; GetForegroundWindow takes the active window of any
    // process.
    for (const Desktop::Window& w : s->windows)
        if (w.active && w.processId == CurrentPid()) return w.handle;
    return 0;
}

HWND GetAncestor(HWND hwnd, GetAncestorFlags flags) {
    Access s;
    const Desktop::Window* w = Find(*s, hwnd);
    if (w == nullptr) return 0;
    // For a top-level window this is the desktop, where GetParent answers 0. Other flags climb to
    // the top-level window.
    if (flags == GA_PARENT) return w->parent;
    while (!IsTopLevel(*w)) {
        const Desktop::Window* up = Find(*s, w->parent);
        // With the parent missing from the table, the last window found counts as the root.
        if (up == nullptr) break;
        w = up;
    }
    return w->handle;
}

HWND GetDesktopWindow() {
    Access s;
    return kDesktopWindow;
}

bool EnumWindows(WNDENUMPROC proc, std::uint32_t lParam) {
    // Handles are copied front to back before any callback runs. A window that an earlier callback
    // destroys is therefore still passed on.
    std::vector<HWND> topLevel;
    {
        Access s;
        ++s->enumCalls;
        for (const Desktop::Window& w : s->windows)
            if (IsTopLevel(w)) topLevel.push_back(w.handle);
    }
    if (proc == nullptr) {
        // Takes the mutex itself, which works only because the block above has already released
        // it.
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The callback calls back into this table: no lock is held while it runs.
    for (HWND h : topLevel)
        if (!proc(h, lParam)) return false;
    return true;
}

// The desktop handle is not looked up specially here, so it fails like an unknown window unless
// the table holds it.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    Access s;
    const Desktop::Window* w = Find(*s, hwnd);
    if (w == nullptr) {
        if (processId != nullptr) *processId = 0;
        tLastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    if (processId != nullptr) *processId = w->processId;
    return w->threadId;
}

bool ShowWindowAsync(HWND hwnd, int nCmdShow) {
    Access s;
    Desktop::Window* w = Find(*s, hwnd);
    if (w == nullptr) {
        tLastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // Logged before the switch, so commands that change nothing are recorded too. Those for
    // unknown windows are not.
    s->commands.push_back({hwnd, nCmdShow});
    switch (nCmdShow) {
        case SW_HIDE: w->visible = false; break;
        case SW_MINIMIZE:
            w->minimised = true;
            // A minimised window gives up activation and no other window takes it over.
            if (w->active) SetActive(*s, 0);
            break;
        // There is no maximised state; these commands all just show the window and undo
        // minimising.
        case SW_MAXIMIZE:
        case SW_NORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            w->visible = true;
            w->minimised = false;
            break;
        case SW_SHOW:
        // Unlike the group above, these leave a minimised window minimised.
        case SW_SHOWNOACTIVATE: w->visible = true; break;
        default: break;
    }
    return true;
}

bool IsWindow(HWND hwnd) {
    Access s;
    return hwnd == kDesktopWindow || Find(*s, hwnd) != nullptr;
}

HWND GetParent(HWND hwnd) {
    Access s;
    const Desktop::Window* w = Find(*s, hwnd);
    return w == nullptr || IsTopLevel(*w) ? 0 : w->parent;
}

bool CloseWindow(HWND hwnd) {
    Access s;
    Desktop::Window* w = Find(*s, hwnd);
    if (w == nullptr) {
        tLastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    w->minimised = true;
    return true;
}

HWND GetForegroundWindow() {
    Access s;
    for (const Desktop::Window& w : s->windows)
        if (w.active) return w.handle;
    return 0;
}

int SendMessage(HWND hwnd, std::uint32_t msg, std::uintptr_t wParam, const COPYDATASTRUCT* lParam) {
    return Deliver(hwnd, msg, wParam, lParam, false);
}

int PostMessage(HWND hwnd, std::uint32_t msg, std::uintptr_t wParam, const COPYDATASTRUCT* lParam) {
    return Deliver(hwnd, msg, wParam, lParam, true);
}

HDC GetDC(HWND hwnd) { return NewDc(hwnd); }
HDC GetWindowDC(HWND hwnd) { return NewDc(hwnd); }

int ReleaseDC(HWND hwnd, HDC hdc) {
    Access s;
    auto it = s->deviceContexts.find(hdc);
    // The context must be given back with the window it was made for; a mismatch or a second
    // release returns 0 and leaves the table alone.
    if (it == s->deviceContexts.end() || it->second != hwnd) return 0;
    s->deviceContexts.erase(it);
    return 1;
}

// ---- gdi32 ----

int GetDeviceCaps(HDC hdc, int index) {
    Access s;
    // Only the existence of the context matters: the figures are those of the screen, whichever
    // window it belongs to.
    if (!s->deviceContexts.contains(hdc)) return 0;
    switch (index) {
        case HORZRES:
        case DESKTOPHORZRES: return s->screenWidth;
        case VERTRES:
        case DESKTOPVERTRES: return s->screenHeight;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case VREFRESH: return 60;
        default: return 0;
    }
}

// ---- shell32 ----

HINSTANCE ShellExecute(HWND, std::string_view operation, std::string_view file, std::string_view parameters,
                       std::string_view directory, int nShowCmd) {
    Access s;
    // Recorded first, so failed launches appear in Desktop::Launches too.
    s->launches.push_back(
        {std::string(operation), std::string(file), std::string(parameters), std::string(directory), nShowCmd});
    // As in Win32, a result above 32 means success. An address adds no process to the table.
    if (file.find("://") != std::string_view::npos) return 42;  // an address: the browser opens it
    fs::path path(file);
    // Without a directory, a relative path is looked up from the working directory of this
    // process.
    if (path.is_relative() && !directory.empty()) path = fs::path(directory) / path;
    std::error_code ec;
    if (file.empty() || !fs::exists(path, ec)) {
        tLastError = ERROR_FILE_NOT_FOUND;
        return 2;
    }
    // Nothing is started; the file only gets a process entry under its bare name, such as
    // "run.exe" for "/opt/a/run.exe". Snapshots taken from now on list it.
    s->processes.push_back({s->nextProcess, path.filename().string()});
    s->nextProcess += 4;
    return 42;
}

HINSTANCE ShellExecuteW(HWND hwnd, std::u16string_view operation, std::u16string_view file,
                        std::u16string_view parameters, std::u16string_view directory, int nShowCmd) {
    using engine::utf::Utf16ToUtf8;
    return ShellExecute(hwnd, Utf16ToUtf8(operation), Utf16ToUtf8(file), Utf16ToUtf8(parameters),
                        Utf16ToUtf8(directory), nShowCmd);
}

// ---- kernel32 ----

void SetLastError(DWORD code) {
    // The code is per thread and needs no lock; Access is here to count the call.
    Access s;
    tLastError = code;
}

DWORD GetLastError() {
    Access s;
    return tLastError;
}

DWORD GetCurrentProcessId() {
    Access s;
    return CurrentPid();
}

HANDLE GetCurrentProcess() {
    Access s;
    return kCurrentProcessPseudoHandle;
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
    Access s;
    if (module != 0) {
        tLastError = ERROR_MOD_NOT_FOUND;
        return 0;
    }
    std::error_code ec;
    // On Linux this link leads to the running executable.
    const std::string path = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || buffer == nullptr || size == 0) {
        tLastError = ec ? ERROR_FILE_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    // The terminating zero needs a place too. A path of 10 characters with size 10 is cut to 9 and
    // returns 10, while size 11 holds it all and also returns 10; a result equal to size therefore
    // means it was cut.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        tLastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    Access s;
    if (s->refusedSnapshot) {
        tLastError = ERROR_INVALID_HANDLE;
        return *s->refusedSnapshot;
    }
    Snapshot snap;
    // Without this flag the snapshot is valid but empty.
    if (flags & TH32CS_SNAPPROCESS) snap.processes = s->processes;
    const HANDLE h = s->nextHandle++;
    s->snapshots.emplace(h, std::move(snap));
    return h;
}

bool Process32First(HANDLE snapshot, PROCESSENTRY32* entry) { return Step(snapshot, entry, true); }
bool Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) { return Step(snapshot, entry, false); }

bool CloseHandle(HANDLE handle) {
    Access s;
    // Snapshots are the only handles closed here; device contexts go back through ReleaseDC.
    if (s->snapshots.erase(handle) == 1) return true;
    tLastError = ERROR_INVALID_HANDLE;
    return false;
}

bool TerminateProcess(HANDLE process, std::uint32_t exitCode) {
    Access s;
    if (process != kCurrentProcessPseudoHandle) {
        tLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // Only noted down: the process keeps running and the call returns to its caller.
    s->terminations.emplace_back(process, exitCode);
    return true;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    Access s;
    if (info == nullptr) return;
    // hardware_concurrency may answer 0 when it does not know.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    *info = SYSTEM_INFO{};
    info->dwOemId = 9;  // x64
    info->dwPageSize = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
    info->lpMinimumApplicationAddress = 0x10000;
    info->lpMaximumApplicationAddress = 0x7FFEFFFF;
    // One bit per core: 4 cores give 0xF. From 32 cores on, the shift would be as wide as the
    // type, which is undefined, so all bits are set directly.
    info->dwActiveProcessorMask = cores >= 32 ? 0xFFFFFFFFu : (1u << cores) - 1;
    info->dwNumberOfProcessors = cores;
    info->dwProcessorType = 8664;  // x64
    info->dwAllocationGranularity = 0x10000;
    info->dwProcessorLevel = 6;
    info->dwProcessorRevision = 0;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    Access s;
    // Follows the time pinned by Desktop::SetSystemTime, if there is one.
    if (time != nullptr) *time = ToFileTime(TicksSince1601(Now(*s)));
}

bool GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user) {
    Access s;
    if (process != kCurrentProcessPseudoHandle) {
        tLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    if (!creation || !exit || !kernel || !user) {
        tLastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    // Processor time used so far, split below into kernel and user shares. The exit time is
    // reported as 0 and the creation time comes from kProcessStart, not from the pinned clock.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    *creation = ToFileTime(TicksSince1601(kProcessStart));
    *exit = ToFileTime(0);
    *kernel = ToFileTime(Ticks(usage.ru_stime));
    *user = ToFileTime(Ticks(usage.ru_utime));
    return true;
}

// ---- psapi ----

bool GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, std::uint32_t cb) {
    Access s;
    if (process != kCurrentProcessPseudoHandle) {
        tLastError = ERROR_INVALID_HANDLE;
        return false;
    }
    // A larger cb is accepted, but only the fields of this structure are written.
    if (counters == nullptr || cb < sizeof(PROCESS_MEMORY_COUNTERS)) {
        tLastError = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    std::ifstream in("/proc/self/status");
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    *counters = PROCESS_MEMORY_COUNTERS{};
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    counters->PageFaultCount = Cap32(static_cast<std::uint64_t>(usage.ru_minflt + usage.ru_majflt));
    counters->PeakWorkingSetSize = Cap32(StatusBytes(status, "VmHWM"));
    counters->WorkingSetSize = Cap32(StatusBytes(status, "VmRSS"));
    counters->PagefileUsage = Cap32(StatusBytes(status, "VmData"));
    // Taking the larger of the two keeps the peak from falling below the current figure.
    counters->PeakPagefileUsage = Cap32(std::max(StatusBytes(status, "VmData"), StatusBytes(status, "VmPeak")));
    return true;
}

// ---- io ----

void WriteFileAllBytes(const char* path, const void* data, std::int32_t length) {
    {
        // Counts the call and releases the mutex at once, so slow file work does not hold up other
        // threads.
        Access s;
    }
    // Null data with length 0 is allowed and writes an empty file.
    if (path == nullptr || length < 0 || (data == nullptr && length > 0)) {
        engine::Debug::LogError("WriteFileAllBytes: no path or no data");
        return;
    }
    const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(length));
    const engine::AtomicWriteResult r = engine::WriteFileAtomic(path, bytes);
    // The caller gets no result; a failed write shows only in the log.
    if (!r) engine::Debug::LogError(std::string("WriteFileAllBytes ") + path + ": " + r.Describe());
}

void ReadFileAllBytes(const char* path, void** data, std::int32_t* length) {
    {
        Access s;
    }
    // Cleared before anything can fail, so each early return leaves null and 0 behind.
    if (data != nullptr) *data = nullptr;
    if (length != nullptr) *length = 0;
    if (path == nullptr || data == nullptr || length == nullptr) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return;
    // An empty file still gets a one-byte buffer: non-null data with length 0 means empty, null
    // means the read failed. The caller owns the buffer and returns it through ReleaseFileBuffer.
    void* buffer = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (buffer == nullptr) return;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *data = buffer;
    *length = static_cast<std::int32_t>(bytes.size());
}

void ReleaseFileBuffer(void* data) {
    {
        Access s;
    }
    // Pairs with the malloc in ReadFileAllBytes; null is allowed.
    std::free(data);
}

// ---- Desktop ----

void Desktop::Reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    MakeSession(Locked());
}

HWND Desktop::DesktopWindow() { return kDesktopWindow; }

HWND Desktop::GameWindow() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().gameWindow;
}

// Zero fields are filled in: a fresh handle, the desktop as parent, a fresh thread id. The window
// goes to the front whether or not it is active.
HWND Desktop::AddWindow(Window window) {
    std::lock_guard<std::mutex> lock(gMutex);
    State& s = Locked();
    if (window.handle == 0) {
        window.handle = s.nextWindow;
        s.nextWindow += 0x20;
    }
    if (window.parent == 0) window.parent = kDesktopWindow;
    if (window.threadId == 0) window.threadId = s.nextThread++;
    // Runs before the insert, so the earlier active window loses its flag and the new one keeps
    // its own.
    if (window.active) SetActive(s, 0);
    s.windows.insert(s.windows.begin(), window);
    return window.handle;
}

bool Desktop::RemoveWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    State& s = Locked();
    if (Find(s, handle) == nullptr) return false;
    Destroy(s, handle);
    return true;
}

bool Desktop::EditWindow(HWND handle, const std::function<void(Window&)>& edit) {
    std::lock_guard<std::mutex> lock(gMutex);
    State& s = Locked();
    Window* w = Find(s, handle);
    if (w == nullptr) return false;
    const bool wasActive = w->active;
    // Runs with the mutex held, so the callback must touch only the window it is given; a call
    // back into this namespace would lock the mutex again.
    edit(*w);
    // Undoes a changed handle, which other windows and device contexts may refer to.
    w->handle = handle;
    if (w->active && !wasActive) SetActive(s, handle);
    return true;
}

// Answers a copy; changes to it do not reach the table, which is what EditWindow is for.
std::optional<Desktop::Window> Desktop::FindWindow(HWND handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    const Window* w = Find(Locked(), handle);
    return w ? std::optional<Window>(*w) : std::nullopt;
}

std::vector<Desktop::Window> Desktop::Windows() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().windows;
}

// Changes only the active flags, not the front-to-back order.
void Desktop::Activate(HWND handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    SetActive(Locked(), handle);
}

void Desktop::AddProcess(Process process) {
    std::lock_guard<std::mutex> lock(gMutex);
    Locked().processes.push_back(std::move(process));
}

// Removes each entry with this id. Windows of the process and snapshots already taken stay as they
// are.
bool Desktop::RemoveProcess(DWORD id) {
    std::lock_guard<std::mutex> lock(gMutex);
    return std::erase_if(Locked().processes, [&](const Process& p) { return p.id == id; }) > 0;
}

std::vector<Desktop::Process> Desktop::Processes() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().processes;
}

std::vector<Desktop::Command> Desktop::Commands() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().commands;
}

std::vector<Desktop::Message> Desktop::Messages() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().messages;
}

std::vector<Desktop::Launch> Desktop::Launches() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().launches;
}

std::vector<std::pair<HANDLE, std::uint32_t>> Desktop::Terminations() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().terminations;
}

int Desktop::EnumWindowsCalls() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().enumCalls;
}

int Desktop::CallCount() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Locked().calls;
}

void Desktop::RefuseSnapshots(std::optional<HANDLE> answer) {
    std::lock_guard<std::mutex> lock(gMutex);
    Locked().refusedSnapshot = answer;
}

// An empty value lets the clock run again.
void Desktop::SetSystemTime(std::optional<Clock::time_point> time) {
    std::lock_guard<std::mutex> lock(gMutex);
    Locked().pinnedTime = time;
}

Clock::time_point Desktop::SystemTime() {
    std::lock_guard<std::mutex> lock(gMutex);
    return Now(Locked());
}

// GetDeviceCaps reads the size on each call, so contexts already handed out report the new one.
void Desktop::SetScreen(int width, int height) {
    std::lock_guard<std::mutex> lock(gMutex);
    Locked().screenWidth = width;
    Locked().screenHeight = height;
}

}  // namespace win32
