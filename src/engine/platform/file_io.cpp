/*
 * Reads and writes whole files through POSIX calls. readRegularFile opens only regular files and
 * holds them to a byte limit. replaceFile writes a uniquely named temporary beside the target,
 * syncs it, optionally keeps the old file as a backup, then renames the temporary over the target
 * and syncs the folder. writeNewFile creates a file that must not exist yet, and
 * removeStaleTemporaries deletes temporaries that interrupted writers left under the same stem.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx {

namespace {

namespace fs = std::filesystem;

// Its length tells mkostemps how many trailing characters follow the XXXXXX.
constexpr std::string_view kTemporaryExtension = ".$$$";
constexpr size_t kUniqueChars = 6; // the XXXXXX of mkstemps

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    /// Closes now; the errno of a failed close, else 0.
    int close() {
        // exchange leaves -1 behind, so the destructor does not close the descriptor a second
        // time.
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

// write may take only part of the buffer, so the loop repeats until every byte is written; an
// interrupted call is retried and any other failure returns its errno.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(size_t(n));
    }
    return 0;
}

// A bare file name has an empty parent, which becomes "." so open and opendir get the current
// folder.
std::string folderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Makes the renames in a folder durable; failures only cost durability and are ignored.
void syncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail unless folder is a directory; a failed open simply skips the
    // sync.
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// "name.XXXXXX.$$$" for a path "folder/name.ext".
std::string temporaryTemplate(const std::string& path) {
    // Example: "data/hosts.db" becomes "data/hosts.XXXXXX.$$$", whose X characters mkostemps fills
    // in.
    return withExtension(path, "." + std::string(kUniqueChars, 'X') + std::string(kTemporaryExtension));
}

// A new empty file of a name no other writer has, made from the template; -1 with errno on failure.
int createUnique(std::string& name) {
    // mkostemps rewrites the X characters inside the string itself, so name holds the created
    // file's name afterwards.
    return ::mkostemps(name.data(), int(kTemporaryExtension.size()), O_CLOEXEC);
}

// Gives the file at target a second name, backup, replacing whatever had that name. The file keeps
// its own name throughout. Where the file system has no second names, the backup is a copy.
void makeBackup(const std::string& target, const std::string& backup) {
    std::string linked = temporaryTemplate(backup);
    {
        const int fd = createUnique(linked);
        if (fd < 0) return;
        ::close(fd);
    }
    ::unlink(linked.c_str());
    // The reserved file was removed because link refuses an existing name; link then gives target
    // a second name under the unique one.
    if (::link(target.c_str(), linked.c_str()) != 0) {
        if (errno == ENOENT) return; // nothing to back up
        // The fallback copy is read with no size limit and written to its own temporary, so the
        // backup name appears only once the copy is complete and synced.
        const FileBytes copy = readRegularFile(target, UINT64_MAX);
        if (!copy.ok()) return;
        std::string copied = temporaryTemplate(backup);
        Descriptor fd(createUnique(copied));
        if (fd.get() < 0) return;
        const bool written = writeAll(fd.get(), copy.bytes) == 0 && ::fsync(fd.get()) == 0 && fd.close() == 0;
        if (!written || ::rename(copied.c_str(), backup.c_str()) != 0) ::unlink(copied.c_str());
        return;
    }
    // rename moves the second name onto backup in one step, replacing any older backup; on failure
    // the extra name is dropped.
    if (::rename(linked.c_str(), backup.c_str()) != 0) ::unlink(linked.c_str());
}

bool isUniquePart(std::string_view s) {
    // A unique part is exactly six ASCII letters or digits; any other text between stem and
    // extension is not taken for a temporary.
    if (s.size() != kUniqueChars) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

} // namespace

std::string systemReason(int error) {
    char buf[256];
    // The GNU strerror_r may return a static text instead of filling buf.
    const char* text = strerror_r(error, buf, sizeof buf);
    // A null result becomes an empty reason.
    return text ? std::string(text) : std::string();
}

std::string withExtension(const std::string& path, std::string_view extension) {
    const size_t slash = path.find_last_of('/');
    // A dot counts only after the last slash: "dir.v2/name" has no extension, so the new one is
    // appended whole.
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

int openRegularFile(const std::string& path, int& error) {
    error = 0;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    // A directory, FIFO or device is closed and reported as -1 with error still 0, which callers
    // read as not regular.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The non-blocking mode was switched off above, so reads on the returned descriptor wait for
    // data as usual.
    return fd;
}

std::string FileBytes::reasonOf(Status status, int error, uint64_t limit) {
    switch (status) {
    case Status::Read:
        return {};
    case Status::Missing:
        return systemReason(ENOENT);
    case Status::NotRegular:
        return "Это не обычный файл.";
    case Status::TooLarge:
        return "Файл больше допустимого размера (" + std::to_string(limit) + " байт).";
    case Status::Failed:
        return systemReason(error);
    }
    return {};
}

FileBytes readRegularFile(const std::string& path, uint64_t maxBytes) {
    FileBytes out;
    out.limit = maxBytes;
    int error = 0;
    Descriptor fd(openRegularFile(path, error));
    if (fd.get() < 0) {
        out.error = error;
        // openRegularFile leaves error 0 only for a file that exists but is not regular.
        out.status = error == ENOENT ? FileBytes::Status::Missing
                     : error == 0    ? FileBytes::Status::NotRegular
                                     : FileBytes::Status::Failed;
        return out;
    }
    struct stat st {};
    // A failed fstat skips this check; the read loop below still enforces the limit.
    if (::fstat(fd.get(), &st) == 0 && uint64_t(st.st_size) > maxBytes) {
        out.status = FileBytes::Status::TooLarge;
        return out;
    }
    // The reserve is only a size hint; the loop decides the final length.
    out.bytes.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            // A failed read discards the bytes read so far and reports its errno.
            out.bytes.clear();
            return out;
        }
        // A file that grows while it is read is held to the same limit.
        if (uint64_t(n) > maxBytes - out.bytes.size()) {
            out.status = FileBytes::Status::TooLarge;
            out.bytes.clear();
            return out;
        }
        // Appending only after the check keeps bytes.size() at most maxBytes, so the subtraction
        // above never wraps.
        out.bytes.append(buf, size_t(n));
    }
    out.status = FileBytes::Status::Read;
    return out;
}

std::optional<ReplaceFailure> replaceFile(const std::string& path, std::string_view bytes,
                                          const std::string& backupPath) {
    std::string target = path;
    std::error_code ec;
    // A symlink is followed to its final file, so the link stays and the file it points to is
    // replaced; if resolving fails the link path itself is used.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved.string();
    }
    struct stat st {};
    // exists decides whether the replacement takes the old file's permission bits or 0644.
    const bool exists = ::stat(target.c_str(), &st) == 0;

    ReplaceFailure failure;
    // The temporary sits in the target's folder, so the final rename stays on one file system.
    std::string temporary = temporaryTemplate(target);
    Descriptor fd(createUnique(temporary));
    if (fd.get() < 0) {
        failure.error = errno;
        failure.path = temporaryTemplate(target); // the name as it was asked for
        return failure;
    }
    int error = writeAll(fd.get(), bytes);
    if (!error && ::fchmod(fd.get(), exists ? (st.st_mode & 07777) : 0644) != 0) error = errno;
    // Syncing before the rename keeps the target name from ever naming contents that exist only in
    // the cache.
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    const int closeError = fd.close();
    // A close error counts only when writing, changing the mode and syncing all succeeded.
    if (!error) error = closeError;
    if (error) {
        ::unlink(temporary.c_str());
        return ReplaceFailure{ReplaceFailure::Stage::Write, temporary, error};
    }
    // The backup is taken while target still holds the old contents; its failures are silent and
    // do not stop the replacement.
    if (!backupPath.empty()) makeBackup(target, backupPath);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = ReplaceFailure{ReplaceFailure::Stage::Replace, target, errno};
        ::unlink(temporary.c_str());
        return failure;
    }
    syncFolder(folderOf(target));
    return std::nullopt;
}

int writeNewFile(const std::string& path, std::string_view bytes) {
    // O_EXCL makes the open fail when path already exists, so no file is overwritten.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    int error = writeAll(fd.get(), bytes);
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    const int closeError = fd.close();
    if (!error) error = closeError;
    // A partly written file is removed, so a failed write leaves nothing under path.
    if (error) ::unlink(path.c_str());
    return error;
}

int removeStaleTemporaries(const std::string& path) {
    // Example: for "data/hosts.db" the stem is "hosts", which matches "hosts.$$$" and
    // "hosts.a1B2c3.$$$".
    const std::string stem = fs::path(withExtension(path, "")).filename().string();
    const std::string folder = folderOf(path);
    // Names are collected first and unlinked after closedir, so the folder is not changed while
    // readdir walks it.
    std::vector<std::string> stale;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (!name.starts_with(stem) || !name.ends_with(kTemporaryExtension)) continue;
            name.remove_prefix(stem.size());
            name.remove_suffix(kTemporaryExtension.size());
            // "name.$$$" of older writers, or "name.XXXXXX.$$$".
            if (name.empty() || (name.front() == '.' && isUniquePart(name.substr(1))))
                stale.push_back(folder + "/" + entry->d_name);
        }
        ::closedir(dir);
    }
    int removed = 0;
    for (const std::string& file : stale)
        removed += ::unlink(file.c_str()) == 0;
    return removed;
}

} // namespace vdx
