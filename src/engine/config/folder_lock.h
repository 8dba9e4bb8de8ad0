#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vdx {

/// How long a writer waits for another program to release a folder before it gives up.
inline constexpr std::chrono::milliseconds kWriterLockWait{10000};

/// The advisory lock of a folder that several programs change: the data folder of the table files,
/// the folder of the settings file. Every writer of a file in the folder holds it while it writes,
/// and a program that changes tables holds it from loading them to saving them, so that two
/// programs never save over each other's rows. The lock belongs to the folder itself (no lock file
/// is left behind) and ends with the process that holds it, however that process ends.
///
/// Within one process the lock is counted: taking it where this process holds it already succeeds
/// at once, and the folder is released when the last holder lets go. A file system that keeps no
/// such locks lets every taker through.
class FolderLock {
public:
    /// Waits forever.
    static constexpr std::optional<std::chrono::milliseconds> kNoLimit = std::nullopt;

    /// Takes the lock of folder, waiting at most wait for another program to release it.
    FolderLock(const std::string& folder, std::optional<std::chrono::milliseconds> wait);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }
    /// True when another program kept the lock past the wait.
    bool busy() const { return m_busy; }
    /// Why the lock is not held: the folder cannot be opened, or another program kept it.
    const std::string& failure() const { return m_failure; }
    /// Lets go now.
    void release();

    /// True while this process holds the lock of folder.
    static bool heldHere(const std::string& folder);

private:
    std::string m_folder; // as the registry knows it
    bool m_held = false;
    bool m_busy = false;
    std::string m_failure;
};

/// Takes the lock of folder for as long as a change of its files takes, waiting on while another
/// program holds it; onWait runs once when the lock is not free at once (to say why nothing
/// happens). The lock is held unless the folder cannot be opened.
FolderLock holdFolder(const std::string& folder, const std::function<void()>& onWait);

/// Failure texts of the lock.
namespace folder_lock_text {
std::string cannotOpen(const std::string& folder, const std::string& reason);
std::string busy(const std::string& folder);
} // namespace folder_lock_text

} // namespace vdx
