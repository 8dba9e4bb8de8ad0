#pragma once

// Reading and replacing the files the programs keep: every reader takes only regular files of a
// bounded size, and every writer replaces a file in one step, so that a reader (this program or
// another) sees either the old or the new file, never a missing or half-written one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vdx {

/// The system's text for an errno value.
std::string systemReason(int error);

/// Opens a file for reading only when it is a regular file: a FIFO, a device or a folder is
/// refused without waiting on it. Returns the descriptor, or -1 with error set to the errno of the
/// failed open, or to 0 when the path names something that is not a regular file.
int openRegularFile(const std::string& path, int& error);

/// A whole file read into memory, or why it was not.
struct FileBytes {
    enum class Status : uint8_t {
        Read,       ///< bytes hold the file
        Missing,    ///< there is no such file
        NotRegular, ///< a FIFO, a device, a folder ...
        TooLarge,   ///< larger than the limit the caller gave
        Failed,     ///< the open or a read failed: error holds its errno
    };
    Status status = Status::Failed;
    std::string bytes;
    int error = 0;
    uint64_t limit = 0;

    bool ok() const { return status == Status::Read; }
    /// Why the file was not read, as a sentence for a message ("Это не обычный файл.").
    std::string reason() const { return reasonOf(status, error, limit); }
    static std::string reasonOf(Status status, int error = 0, uint64_t limit = 0);
};

/// Reads a regular file of at most maxBytes bytes whole. Memory is bounded by the limit however
/// the file changes while it is read.
FileBytes readRegularFile(const std::string& path, uint64_t maxBytes);

/// Where a replacement of a file failed.
struct ReplaceFailure {
    enum class Stage : uint8_t {
        Create,  ///< the temporary file could not be made
        Write,   ///< it could not be written and flushed
        Replace, ///< it could not take the file's place
    };
    Stage stage = Stage::Create;
    std::string path; ///< the file it concerned: the temporary file, or the file being replaced
    int error = 0;
};

/// Replaces the file at path by bytes in one step. The bytes are written to a temporary file of a
/// name no other writer uses (temporaryPattern() of path) and flushed to disk; only then does it
/// take path's place. When backupPath is given, the file being replaced first becomes the backup:
/// it gets that second name while keeping its own, so path is never absent. A symbolic link at path
/// is followed and its target replaced. The new file keeps the mode of the one it replaces (0644
/// for a new one). A failure before the rename leaves path and the backup as they were.
std::optional<ReplaceFailure> replaceFile(const std::string& path, std::string_view bytes,
                                          const std::string& backupPath = {});

/// Writes bytes to a new file of the given name; fails with EEXIST rather than replace one. The
/// errno of the failure, else 0.
int writeNewFile(const std::string& path, std::string_view bytes);

/// Removes the temporary files of path that a writer left when it was killed ("name.XXXXXX.$$$",
/// and "name.$$$" of older writers). Only safe while the folder's lock is held, which every writer
/// of the folder takes. Returns how many were removed.
int removeStaleTemporaries(const std::string& path);

/// The path with its extension (from the last '.' of the file name) replaced; a name without one
/// gets the extension added.
std::string withExtension(const std::string& path, std::string_view extension);

} // namespace vdx
