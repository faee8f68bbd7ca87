/*
 * Checks RegularFile::Open, ReadRegularFile and NotRegularKind against each kind of non-regular
 * entry the test support makes, and against a plain file. Each open mode on a non-regular entry
 * fails at once, with a reason that names its kind. A plain file opens blocking and close-on-exec,
 * with the mode given, and reads back through a symbolic link.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/not_regular.h"
#include "support/temp_folder.h"

namespace tallix::files {
namespace {
namespace fs = std::filesystem;
using tallix::testing::kNotRegular;

// Each open would block (a FIFO with no other end) or fail with a puzzling
// error (a socket: "No such device or address") without the look first.
TEST(RegularFile, ReadingOrWritingWhatIsNoFileIsRefusedAtOnceNamingIt) {
  tallix::testing::TempFolder temp("tallix_regular");
  for (const auto& what : kNotRegular) {
    SCOPED_TRACE(what.label);
    const fs::path path = temp.Path() / what.label;
    tallix::testing::MakeNotRegular(what, path);
    // Read-only, append-with-create and read-write must all be refused. O_CREAT without O_EXCL
    // opens an existing entry rather than making a file in its place.
    for (const int flags : {O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, O_RDWR}) {
      const RegularFile file = RegularFile::Open(path.string(), flags);
      EXPECT_FALSE(file.Ok());
      EXPECT_TRUE(file.NotRegular());
      EXPECT_EQ(file.Why(), std::string(what.kind) + ", not a regular file");
    }
    std::string contents, why;
    EXPECT_FALSE(ReadRegularFile(path.string(), contents, why));
    EXPECT_EQ(why, std::string(what.kind) + ", not a regular file");
    // The same kind text serves the open, the whole-file read and the plain lookup.
    EXPECT_EQ(NotRegularKind(path.string()), what.kind);
  }
  // A character device is refused even when it is opened only for writing.
  EXPECT_EQ(RegularFile::Open("/dev/null", O_WRONLY).Why(),
            "a character device, not a regular file");
}

TEST(RegularFile, ARegularFileIsReadAndWrittenBlockingAsUsual) {
  tallix::testing::TempFolder temp("tallix_regular");
  const std::string path = (temp.Path() / "log.txt").string();
  std::string contents, why;
  // A missing path fails with the system's own error text. NotRegularKind gives an empty string
  // for it, since nothing stands there.
  EXPECT_FALSE(ReadRegularFile(path, contents, why));
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_EQ(NotRegularKind(path), "");

  // Mode 0600 applies only because the file is created here.
  RegularFile created = RegularFile::Open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  ASSERT_TRUE(created.Ok()) << created.Why();
  // Blocking mode and close-on-exec are checked on the descriptor the call returns.
  EXPECT_EQ(::fcntl(created.Fd(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(created.Fd(), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_EQ(::write(created.Fd(), "line\n", 5), 5);
  // Masking with perms::all drops the file-type and special bits before the comparison.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(ReadRegularFile(path, contents, why)) << why;
  EXPECT_EQ(contents, "line\n");
  // A symbolic link to a regular file is that file.
  fs::create_symlink(path, temp.Path() / "link");
  ASSERT_TRUE(ReadRegularFile((temp.Path() / "link").string(), contents, why)) << why;
  EXPECT_EQ(contents, "line\n");
}

}  // namespace
}  // namespace tallix::files
