// One client per data folder: the lock a client takes on its folder, what
// a second taker meets, and that a refused taker changes nothing. Another
// process's hold is stood in for by a second open file description, which
// flock(2) keeps apart the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "linux/FolderLock.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

TEST(FolderLock, OneHolderAtATimeAndTheRefusedOneTouchesNothing) {
    test::ScratchDir dir;
    const std::string file = dir.Write(FolderLockName(), "4242\n");
    const int other = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    std::string detail;
    EXPECT_EQ(LockFolder(dir.path(), &detail), FolderLockResult::kBusy);
    EXPECT_EQ(detail, "pid 4242") << "the holder is named";
    EXPECT_EQ(test::ScratchDir::ReadAll(file), "4242\n") << "the refused taker wrote nothing";

    ::close(other);  // the holder ends
    ASSERT_EQ(LockFolder(dir.path(), &detail), FolderLockResult::kTaken) << detail;
    EXPECT_EQ(test::ScratchDir::ReadAll(file), std::to_string(::getpid()) + "\n");
    const int late = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(late, 0);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0) << "held for the rest of the process";
    ::close(late);
    EXPECT_EQ(LockFolder(dir.path(), &detail), FolderLockResult::kTaken) << "asked again, still this process's";
}

TEST(FolderLock, ALockFileThatCannotBeMadeIsReported) {
    test::ScratchDir dir;
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / FolderLockName()).c_str()), 0);
    struct Case {
        const char* name;
        std::string folder;
        std::string detail;
    };
    const Case cases[] = {
        {"no folder", dir / "missing", "cannot open " + dir / "missing/client.lock" + ": No such file or directory"},
        // A link in its place is not followed: the lock stays in the folder.
        {"a link", dir.path(), "cannot open " + dir / "client.lock" + ": Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string detail;
        EXPECT_EQ(LockFolder(c.folder, &detail), FolderLockResult::kFailed);
        EXPECT_EQ(detail, c.detail);
    }
}

}  // namespace
}  // namespace kite
