/*
 * Takes an exclusive lock on a folder so that only one program at a time works in it, and shares
 * that lock among every FolderLock of this process. The lock is a flock on a read-only descriptor
 * of the folder. A registry, guarded by one mutex, keeps one descriptor and a holder count per
 * folder identity. Each released holder lowers the count, and the last one closes the descriptor.
 * holdFolder first tries without waiting, reports the wait through onWait, then waits with
 * FolderLock::kNoLimit.
 */
#include "folder_lock.h"

#include "platform/file_io.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx {

namespace folder_lock_text {
std::string cannotOpen(const std::string& folder, const std::string& reason) {
    return "Не могу открыть папку \"" + folder + "\". " + reason;
}
std::string busy(const std::string& folder) {
    return "Папка \"" + folder + "\" занята другой программой; повторите позже.";
}
} // namespace folder_lock_text

namespace {

// The locks this process holds, by folder identity (device and inode).
struct Held {
    int fd = -1;
    int count = 0;
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, Held>& registry() {
    static std::map<std::string, Held> held;
    return held;
}

// The key is "device:inode", so two different paths to the same folder share one registry entry.
std::string identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Locks fd, waiting at most wait; true when locked or when the file system keeps no such locks.
bool lockDescriptor(int fd, std::optional<std::chrono::milliseconds> wait) {
    // With no limit the call blocks and retries after EINTR. Any error other than EWOULDBLOCK
    // counts as locked, because the file system keeps no such locks.
    if (!wait) {
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return errno != EWOULDBLOCK;
        return true;
    }
    // Polls every 20 ms. A wait of 0 makes exactly one attempt, then returns false on EWOULDBLOCK
    // because the deadline has already passed.
    const auto giveUp = std::chrono::steady_clock::now() + *wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true; // no locks on this file system
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

FolderLock::FolderLock(const std::string& folder, std::optional<std::chrono::milliseconds> wait) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_failure = folder_lock_text::cannotOpen(folder, systemReason(errno));
        return;
    }
    const std::string identity = identityOf(fd);
    {
        std::lock_guard guard(registryMutex());
        const auto it = registry().find(identity);
        // This process already holds the folder, so only the count rises. A second flock through
        // this new descriptor would conflict with our own lock.
        if (it != registry().end()) {
            ++it->second.count;
            ::close(fd);
            m_folder = identity;
            m_held = true;
            return;
        }
    }
    // Locked outside the registry mutex, so a long wait here does not stall other threads' locks
    // and releases.
    if (!lockDescriptor(fd, wait)) {
        ::close(fd);
        m_busy = true;
        m_failure = folder_lock_text::busy(folder);
        return;
    }
    std::lock_guard guard(registryMutex());
    Held& held = registry()[identity];
    // Two threads may both get past the lookup. The first one to register keeps its descriptor,
    // and the count covers both.
    if (held.count > 0) {
        ::close(fd); // another thread of this process took it meanwhile
    } else {
        held.fd = fd;
    }
    ++held.count;
    m_folder = identity;
    m_held = true;
}

FolderLock::~FolderLock() {
    release();
}

// The moved-from object ends with m_held false, so its destructor releases nothing.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : m_folder(std::move(other.m_folder)), m_held(std::exchange(other.m_held, false)), m_busy(other.m_busy),
      m_failure(std::move(other.m_failure)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        m_folder = std::move(other.m_folder);
        m_held = std::exchange(other.m_held, false);
        m_busy = other.m_busy;
        m_failure = std::move(other.m_failure);
    }
    return *this;
}

void FolderLock::release() {
    if (!m_held) return;
    // Cleared before the lookup, so a second release() does nothing.
    m_held = false;
    std::lock_guard guard(registryMutex());
    const auto it = registry().find(m_folder);
    if (it == registry().end()) return;
    if (--it->second.count == 0) {
        ::close(it->second.fd); // closing the last descriptor releases the lock
        registry().erase(it);
    }
}

FolderLock holdFolder(const std::string& folder, const std::function<void()>& onWait) {
    FolderLock lock(folder, std::chrono::milliseconds(0));
    if (!lock.busy()) return lock;
    if (onWait) onWait();
    return FolderLock(folder, FolderLock::kNoLimit);
}

bool FolderLock::heldHere(const std::string& folder) {
    // Opens the folder only to learn its identity. It takes no lock and reports only locks held by
    // this process.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string identity = identityOf(fd);
    ::close(fd);
    std::lock_guard guard(registryMutex());
    return registry().count(identity) != 0;
}

} // namespace vdx
