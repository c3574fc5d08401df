#pragma once
// The Win32 calls of the Windows build (user32, kernel32, gdi32, psapi, shell32 and the build's
// native file library "io"), answered as a desktop would, so that the Windows shell builds, runs
// and is tested on this machine.
//
// The desktop is a table: windows (handle, owning process, parent, visible, minimised, active),
// processes (id, executable name), the device contexts handed out, the system clock and the
// screen. At start it holds a small session: the idle process, "System", "explorer.exe" with its
// task-bar window, and the current process "xclient.exe" owning one visible, active top-level
// window. Window commands (ShowWindowAsync) and window messages are recorded. Tests edit the table
// through win32::Desktop:
//
//   win32::Desktop::Reset();
//   HWND child = win32::Desktop::AddWindow({.processId = win32::GetCurrentProcessId(),
//                                           .parent = win32::Desktop::GameWindow()});
//   win32::Desktop::EditWindow(child, [](win32::Desktop::Window& w) { w.minimised = true; });
//
// As on Windows, every call may come from any thread, and the last error is the calling thread's.
// Handles are handle-sized signed integers (they print as the shell logs them); 0 is "none".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

using HANDLE = std::intptr_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HMODULE = HANDLE;
using HINSTANCE = HANDLE;
using DWORD = std::uint32_t;

inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
inline constexpr std::size_t MAX_PATH = 260;

// CreateToolhelp32Snapshot: the process list.
inline constexpr DWORD TH32CS_SNAPPROCESS = 2;

// Show commands.
inline constexpr int SW_HIDE = 0, SW_NORMAL = 1, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
                     SW_MINIMIZE = 6, SW_RESTORE = 9, SW_SHOWDEFAULT = 10;
// Window messages.
inline constexpr std::uint32_t WM_CLOSE = 16, WM_COPYDATA = 74;

// Last-error codes the calls set.
inline constexpr DWORD ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_INVALID_HANDLE = 6,
                       ERROR_NO_MORE_FILES = 18, ERROR_BAD_LENGTH = 24, ERROR_INVALID_PARAMETER = 87,
                       ERROR_INSUFFICIENT_BUFFER = 122, ERROR_MOD_NOT_FOUND = 126,
                       ERROR_INVALID_WINDOW_HANDLE = 1400;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90,
                     VREFRESH = 116, DESKTOPVERTRES = 117, DESKTOPHORZRES = 118;

enum GetAncestorFlags : std::uint32_t { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };

// ---- records, in the Win32 field order ----

struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const char* lpData = nullptr;
};

// Answers whether the enumeration goes on.
using WNDENUMPROC = bool (*)(HWND hwnd, std::uint32_t lParam);

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    std::uintptr_t th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    std::int32_t pcPriClassBase;
    DWORD dwFlags;
    char szExeFile[MAX_PATH];  // ANSI, NUL-terminated
};

struct PROCESS_MEMORY_COUNTERS {
    std::uint32_t cb, PageFaultCount, PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage,
        QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
};

// 100-nanosecond intervals since 1601-01-01 (UTC), split in two halves.
struct FILETIME {
    std::int32_t dwLowDateTime, dwHighDateTime;
};

struct LARGE_INTEGER {
    std::int64_t QuadPart;
    std::int32_t LowPart, HighPart;
};

struct SYSTEM_INFO {
    std::uint32_t dwOemId, dwPageSize, lpMinimumApplicationAddress, lpMaximumApplicationAddress, dwActiveProcessorMask,
        dwNumberOfProcessors, dwProcessorType, dwAllocationGranularity, dwProcessorLevel, dwProcessorRevision;
};

// ---- user32 ----

// The window and every ancestor carry the visible style.
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
// The active window when it belongs to the calling process, else 0.
HWND GetActiveWindow();
// GA_PARENT: the parent (the desktop window for a top-level window); GA_ROOT, GA_ROOTOWNER: the
// top-level window above it. 0 for the desktop itself and for an unknown window.
HWND GetAncestor(HWND hwnd, GetAncestorFlags flags);
HWND GetDesktopWindow();
// Calls `proc` for each top-level window, front to back, until it answers false; then answers
// false (the last error is what `proc` left), else true.
bool EnumWindows(WNDENUMPROC proc, std::uint32_t lParam);
// The thread that made the window, and its process in *processId (when given); 0 for an unknown
// window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// Applies the show command to the table (hide, show, minimise, maximise, restore) and records it.
bool ShowWindowAsync(HWND hwnd, int nCmdShow);
bool IsWindow(HWND hwnd);
// The parent of a child window; 0 for a top-level window.
HWND GetParent(HWND hwnd);
// Minimises the window (it is not destroyed).
bool CloseWindow(HWND hwnd);
// The active window of the whole desktop, whichever process owns it.
HWND GetForegroundWindow();
// Recorded; WM_CLOSE destroys the window with its children. SendMessage answers 0; PostMessage
// answers 1 once queued, 0 for an unknown window.
int SendMessage(HWND hwnd, std::uint32_t msg, std::uintptr_t wParam, const COPYDATASTRUCT* lParam);
int PostMessage(HWND hwnd, std::uint32_t msg, std::uintptr_t wParam, const COPYDATASTRUCT* lParam);
// A device context of the window (of the screen for 0); 0 for an unknown window.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// 1 when the context was the window's and is released now, else 0.
int ReleaseDC(HWND hwnd, HDC hdc);

// ---- gdi32 ----

// Screen size, colour depth, 96 dpi, 60 Hz; 0 for other indexes and unknown contexts.
int GetDeviceCaps(HDC hdc, int index);

// ---- shell32 ----

// Opens a file, program or address: above 32 when it was started (a program joins the process
// table), 2 (file not found) otherwise. Every call is recorded.
HINSTANCE ShellExecute(HWND hwnd, std::string_view operation, std::string_view file, std::string_view parameters,
                       std::string_view directory, int nShowCmd);
HINSTANCE ShellExecuteW(HWND hwnd, std::u16string_view operation, std::u16string_view file,
                        std::u16string_view parameters, std::u16string_view directory, int nShowCmd);

// ---- kernel32 ----

void SetLastError(DWORD code);
DWORD GetLastError();
DWORD GetCurrentProcessId();
// The pseudo handle of the current process (-1), as on Windows.
HANDLE GetCurrentProcess();
// The path of this program's executable (module 0): the characters written, without the NUL; the
// buffer's size when the path was cut to fit (ERROR_INSUFFICIENT_BUFFER). 0 for another module.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);
// With TH32CS_SNAPPROCESS: a snapshot of the process table. INVALID_HANDLE_VALUE when refused.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The entry's dwSize must be sizeof(PROCESSENTRY32) (else ERROR_BAD_LENGTH). False past the end
// (ERROR_NO_MORE_FILES).
bool Process32First(HANDLE snapshot, PROCESSENTRY32* entry);
bool Process32Next(HANDLE snapshot, PROCESSENTRY32* entry);
// Releases a snapshot.
bool CloseHandle(HANDLE handle);
// Recorded; for the current process the program is not ended here (the player ends it).
bool TerminateProcess(HANDLE process, std::uint32_t exitCode);
void GetSystemInfo(SYSTEM_INFO* info);
void GetSystemTimeAsFileTime(FILETIME* time);
// The current process's start, its zero exit time, and its kernel and user times.
bool GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);

// ---- psapi ----

// The current process's page faults, working set and committed memory, in bytes (capped at the
// 32-bit fields' range).
bool GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, std::uint32_t cb);

// ---- io (the build's native file library) ----

// Replaces the file whole (a failure is logged and leaves the old file).
void WriteFileAllBytes(const char* path, const void* data, std::int32_t length);
// The whole file in a buffer to give back with ReleaseFileBuffer; null and 0 when it cannot be read.
void ReadFileAllBytes(const char* path, void** data, std::int32_t* length);
void ReleaseFileBuffer(void* data);

// ---- the desktop's tables ----

class Desktop {
public:
    struct Window {
        HWND handle = 0;    // 0 when added: a fresh one
        DWORD processId = 0;
        HWND parent = 0;    // 0 when added: a top-level window (its parent is the desktop window)
        bool visible = true;
        bool minimised = false;
        bool active = false;  // at most one window is active
        DWORD threadId = 0;   // 0 when added: a fresh one
    };
    struct Process {
        DWORD id = 0;
        std::string exeName;
    };
    struct Command {
        HWND window;
        int command;
    };
    struct Message {
        HWND window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::string data;  // the COPYDATASTRUCT's bytes, when one came
        bool posted;
    };
    struct Launch {
        std::string operation, file, parameters, directory;
        int showCommand;
    };

    // The start-up session described above; every record and counter starts over.
    static void Reset();

    static HWND DesktopWindow();
    // The current process's own top-level window of the start-up session.
    static HWND GameWindow();

    // Adds the window in front of the others of its level; answers its handle.
    static HWND AddWindow(Window window);
    // Destroys the window with its children; false when there was none.
    static bool RemoveWindow(HWND handle);
    // Changes a window in place; false when there is none. Activating one deactivates the others.
    static bool EditWindow(HWND handle, const std::function<void(Window&)>& edit);
    static std::optional<Window> FindWindow(HWND handle);
    static std::vector<Window> Windows();
    // Makes the window the active one (0: none is).
    static void Activate(HWND handle);

    static void AddProcess(Process process);
    static bool RemoveProcess(DWORD id);
    static std::vector<Process> Processes();

    static std::vector<Command> Commands();
    static std::vector<Message> Messages();
    static std::vector<Launch> Launches();
    static std::vector<std::pair<HANDLE, std::uint32_t>> Terminations();
    static int EnumWindowsCalls();
    // Every call of the entry points above since the last Reset (a dormant shell makes none).
    static int CallCount();

    // Snapshots answer `answer` (and set ERROR_INVALID_HANDLE) while set; nullopt: they work.
    static void RefuseSnapshots(std::optional<HANDLE> answer);

    // The system clock: the machine's own unless pinned.
    static void SetSystemTime(std::optional<std::chrono::system_clock::time_point> time);
    static std::chrono::system_clock::time_point SystemTime();

    // The primary screen, in pixels.
    static void SetScreen(int width, int height);
};

}  // namespace win32
