/*
 * Tests the platform file helpers and the folder lock against a temporary folder. The file helpers
 * cover whole-file reads with a size limit and refusal reasons, replacing a file while keeping the
 * old one as its backup, creating files that must not exist yet, and removing stale temporaries.
 * The folder lock is exclusive, is counted within the process, and shows to other programs as a
 * flock on the folder itself.
 */
#include "config/folder_lock.h"
#include "log_fixture.h"
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdx::test {
namespace {

// Lists only the names directly in the folder, so a test can compare the complete set of files
// left behind.
std::set<std::string> namesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// --- reading -------------------------------------------------------------------------------------

TEST(RegularFileReading, ReadsAWholeFileUpToTheLimitAndRefusesEverythingElse) {
    TempDir dir;
    writeFileBytes(dir.file("f"), std::string("a\0b", 3));
    const FileBytes read = readRegularFile(dir.file("f"), 3);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, std::string("a\0b", 3));
    EXPECT_EQ(readRegularFile(dir.file("absent"), 3).status, FileBytes::Status::Missing);

    // Each kind the fixture makes must be refused with its own expected reason and must give back
    // no bytes.
    for (const Unreadable& c : unreadableThings(100)) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string("x-") + c.name);
        c.make(path);
        const FileBytes refused = readRegularFile(path, 100);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.reason(), c.reason);
        EXPECT_TRUE(refused.bytes.empty());
    }
}

// --- replacing -----------------------------------------------------------------------------------

TEST(FileReplacement, TheOldFileBecomesTheBackupAndNoTemporaryIsLeft) {
    TempDir dir;
    const std::string path = dir.file("filters.cs");
    writeFileBytes(path, "old");
    writeFileBytes(dir.file("filters.~cs"), "older");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(replaceFile(path, "new", dir.file("filters.~cs")), std::nullopt);
    EXPECT_EQ(readFileBytes(path), "new");
    EXPECT_EQ(readFileBytes(dir.file("filters.~cs")), "old");
    // The set holds exactly the target and its backup, so no temporary file is left beside them
    // after a successful replace.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"filters.cs", "filters.~cs"}));
    // The target was given mode 0640 before the replace, so this check shows whether the new file
    // takes the old file's permissions rather than default ones.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the mode of the old one";

    // A link is followed: the file it names is replaced, the link stays.
    fs::create_symlink(path, dir.file("link.cs"));
    // Here no backup path is given and the replace still succeeds.
    ASSERT_EQ(replaceFile(dir.file("link.cs"), "through the link"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.cs")));
    EXPECT_EQ(readFileBytes(path), "through the link");
}

TEST(FileReplacement, NewFilesNeverReplaceAnExistingOne) {
    TempDir dir;
    EXPECT_EQ(writeNewFile(dir.file("copy"), "first"), 0);
    // The second call reports EEXIST instead of truncating, so the first contents stay.
    EXPECT_EQ(writeNewFile(dir.file("copy"), "second"), EEXIST);
    EXPECT_EQ(readFileBytes(dir.file("copy")), "first");
}

TEST(FileReplacement, OnlyTheTemporaryFilesOfTheFileAreStale) {
    TempDir dir;
    const std::vector<std::pair<std::string, bool>> cases = {
        {"filters.$$$", true},        // the fixed name of older writers
        {"filters.a1B2c3.$$$", true}, // a unique name
        {"filters.cs", false},          {"filters.~cs", false},       {"filters.~cs1", false},
        {"filters.abc.$$$", false},     {"filters.a1B2c3.$$", false}, {"filters.a-B2c3.$$$", false},
        {"filtersX.a1B2c3.$$$", false}, {"price.a1B2c3.$$$", false},  {"filters.backup", false},
    };
    for (const auto& [name, stale] : cases)
        writeFileBytes(dir.file(name), "x");
    // Only the bare base.$$$ name and the base.<six letters or digits>.$$$ name count. Other
    // bases, other suffixes, a three-character or non-alphanumeric middle part, and the backup are
    // all kept.
    EXPECT_EQ(removeStaleTemporaries(dir.file("filters.cs")), 2);
    for (const auto& [name, stale] : cases)
        EXPECT_EQ(fs::exists(dir.file(name)), !stale) << name;
}

// --- the folder lock -----------------------------------------------------------------------------

// Another program's hold on a folder: a lock on a description of its own.
class OtherHolder {
public:
    // The folder is opened separately, so the flock sits on a new open file description and
    // conflicts with any lock this process holds through another descriptor.
    explicit OtherHolder(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~OtherHolder() { release(); }
    void release() {
        // Closing the descriptor drops its flock; setting it to -1 keeps the destructor from
        // closing it a second time.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    // Whether the other program could take the lock now.
    static bool couldTake(const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        // The probe's own descriptor is closed right after, which drops any lock it took, so
        // probing leaves the folder as it found it.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

private:
    int m_fd;
};

TEST(FolderLock, KeepsOtherProgramsOutUntilTheLastHolderHere) {
    TempDir dir;
    {
        // With a zero wait, a busy folder is refused at once, as the next test shows.
        FolderLock outer(dir.str(), std::chrono::milliseconds(0));
        ASSERT_TRUE(outer.held());
        EXPECT_TRUE(FolderLock::heldHere(dir.str()));
        {
            // Within the process the lock is counted, so a save inside a load-to-save span goes on.
            FolderLock inner(dir.str(), std::chrono::milliseconds(0));
            EXPECT_TRUE(inner.held());
        }
        // The inner lock has ended, yet the outer one still keeps other programs out.
        EXPECT_FALSE(OtherHolder::couldTake(dir.str()));
    }
    // Once the last holder in the process ends, the folder is neither held here nor locked for
    // others.
    EXPECT_FALSE(FolderLock::heldHere(dir.str()));
    EXPECT_TRUE(OtherHolder::couldTake(dir.str()));
}

TEST(FolderLock, ABusyFolderIsReportedOrWaitedFor) {
    TempDir dir;
    OtherHolder other(dir.str());
    FolderLock refused(dir.str(), std::chrono::milliseconds(0));
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.busy());
    // The failure text quotes the folder path as given.
    EXPECT_EQ(refused.failure(), "Папка \"" + dir.str() + "\" занята другой программой; повторите позже.");

    // holdFolder says that it waits, then waits until the other program lets go.
    int waits = 0;
    // The callback runs once when the folder is found busy; releasing the other holder inside it
    // is what lets the wait end.
    const FolderLock waited = holdFolder(dir.str(), [&] {
        ++waits;
        other.release();
    });
    EXPECT_TRUE(waited.held());
    EXPECT_EQ(waits, 1);

    // A folder that does not exist fails without counting as busy.
    FolderLock missing(dir.file("absent"), std::chrono::milliseconds(0));
    EXPECT_FALSE(missing.held());
    EXPECT_FALSE(missing.busy());
}

} // namespace
} // namespace vdx::test
