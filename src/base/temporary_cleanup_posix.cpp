#include "temporary_cleanup_posix.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace brisolde::temporary_cleanup {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The handler may only read these: a slot's name is written while the slot
// is not in use.
struct Slot {
    std::atomic<bool> InUse{false};
    int Folder = -1;       // where Name is
    int PrivateFolder = -1;  // Name itself, for a private folder; -1 for a file
    char Name[256];
};
Slot g_slots[16];
int g_slotsInUse = 0;
// Slots are taken and given back from any thread; the handler only reads.
std::mutex g_slotsMutex;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];

extern "C" void RemoveTemporariesAndRaise(int signal)
{
    const int savedErrno = errno;
    for (Slot& slot : g_slots) {
        if (!slot.InUse.load())
            continue;
        if (slot.PrivateFolder < 0) {
            unlinkat(slot.Folder, slot.Name, 0);
            continue;
        }
        for (const char* name : kPrivateFileNames)
            unlinkat(slot.PrivateFolder, name, 0);
        unlinkat(slot.Folder, slot.Name, AT_REMOVEDIR);
    }
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            sigaction(signal, &g_previous[i], nullptr);
    // With the handler before ours back in place (normally the default,
    // which ends the process), the signal is raised again so that the
    // caller sees how the process ended.
    raise(signal);
    errno = savedErrno;
}

void InstallHandler()
{
    struct sigaction action{};
    action.sa_handler = RemoveTemporariesAndRaise;
    // Not deferred: the signal raised again inside the handler acts at once.
    action.sa_flags = SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN)
            continue;
        g_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers()
{
    for (int i = 0; i < kSignalCount; ++i)
        if (g_installed[i])
            sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

SignalBlock::SignalBlock()
{
    sigset_t block;
    sigemptyset(&block);
    for (int s : kSignals)
        sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &previous_);
}

SignalBlock::~SignalBlock()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

namespace {

int Take(int folder, const std::string& name, int privateFolder)
{
    if (name.size() >= sizeof g_slots[0].Name || name.find('\0') != std::string::npos)
        return -1;
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    for (int i = 0; i < static_cast<int>(sizeof g_slots / sizeof g_slots[0]); ++i) {
        Slot& slot = g_slots[i];
        if (slot.InUse.load())
            continue;
        slot.Folder = folder;
        slot.PrivateFolder = privateFolder;
        std::memcpy(slot.Name, name.c_str(), name.size() + 1);
        slot.InUse.store(true);
        if (g_slotsInUse++ == 0)
            InstallHandler();
        return i;
    }
    return -1;
}

}  // namespace

int Remember(int folder, const std::string& name)
{
    return Take(folder, name, -1);
}

int RememberFolder(int parent, const std::string& name, int folder)
{
    return folder < 0 ? -1 : Take(parent, name, folder);
}

void Forget(int slot)
{
    const std::lock_guard<std::mutex> lock(g_slotsMutex);
    if (slot < 0 || !g_slots[slot].InUse.load())
        return;
    g_slots[slot].InUse.store(false);
    if (--g_slotsInUse == 0)
        RestoreHandlers();
}

}  // namespace brisolde::temporary_cleanup
