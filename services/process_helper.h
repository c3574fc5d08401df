#pragma once
// The process-snapshot entry points of kernel32 that the Windows shell walks the process list
// with, and their record.
#include "platform/win32/win32.h"

class ProcessHelper {
public:
    using PROCESSENTRY32 = win32::PROCESSENTRY32;

    static win32::HANDLE CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t processId) {
        return win32::CreateToolhelp32Snapshot(flags, processId);
    }
    static bool Process32First(win32::HANDLE snapshot, PROCESSENTRY32* entry) {
        return win32::Process32First(snapshot, entry);
    }
    static bool Process32Next(win32::HANDLE snapshot, PROCESSENTRY32* entry) {
        return win32::Process32Next(snapshot, entry);
    }
    static bool CloseHandle(win32::HANDLE handle) { return win32::CloseHandle(handle); }
};
