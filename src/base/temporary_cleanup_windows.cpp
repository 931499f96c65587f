#include "temporary_cleanup_windows.h"

#include <mutex>

#include <windows.h>

namespace brisolde::temporary_cleanup {

namespace {

struct Slot {
    bool InUse = false;
    bool Folder = false;
    std::wstring Path;
};
Slot g_slots[16];
int g_slotsInUse = 0;
bool g_installed = false;
// The console's handler runs on a thread of its own, so a lock is enough.
std::mutex g_slotsMutex;

BOOL WINAPI RemoveTemporaries(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // The lock is kept: nothing new is named, nor a slot forgotten, while
    // the process ends.
    g_slotsMutex.lock();
    for (Slot& slot : g_slots) {
        if (!slot.InUse)
            continue;
        if (!slot.Folder) {
            DeleteFileW(slot.Path.c_str());
            continue;
        }
        for (const char* name : kPrivateFileNames) {
            std::wstring file = slot.Path + L'\\';
            for (const char* c = name; *c; ++c)
                file += static_cast<wchar_t>(*c);
            DeleteFileW(file.c_str());
        }
        RemoveDirectoryW(slot.Path.c_str());
    }
    // Not handled: the next handler, normally the one that ends the
    // process, does what it would have done.
    return FALSE;
}

int Take(const std::wstring& path, bool folder)
{
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return -1;
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    for (int i = 0; i < static_cast<int>(sizeof g_slots / sizeof g_slots[0]); ++i) {
        Slot& slot = g_slots[i];
        if (slot.InUse)
            continue;
        slot.Path = path;
        slot.Folder = folder;
        slot.InUse = true;
        if (g_slotsInUse++ == 0 && !g_installed)
            g_installed = SetConsoleCtrlHandler(RemoveTemporaries, TRUE) != 0;
        return i;
    }
    return -1;
}

}  // namespace

int Remember(const std::wstring& path)
{
    return Take(path, false);
}

int RememberFolder(const std::wstring& path)
{
    return Take(path, true);
}

void Forget(int slot)
{
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    if (slot < 0 || !g_slots[slot].InUse)
        return;
    g_slots[slot].InUse = false;
    g_slots[slot].Path.clear();
    --g_slotsInUse;
}

}  // namespace brisolde::temporary_cleanup
