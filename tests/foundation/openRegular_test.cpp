// Files are opened for reading only when regular: a pipe, a device or a
// folder named where a file is expected is refused at once with a message,
// never waited on.
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_fileBase.h"
#include "foundation/r_stream.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_map.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(OpenRegular, PipesDevicesAndFoldersAreRefusedAtOnce) {
  createOs();
  const std::string dir = kvtest::freshDir("openregular");
  const std::string fifo = dir + "layer.dra", plain = dir + "plain.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(kvtest::writeFile(plain, "hello\nworld\n"));
  struct Case {
    const char* id;
    std::string path;
    const char* why; // empty: opens
  } cases[] = {
      {"open-1.1 regular", plain, ""},
      {"open-1.2 pipe", fifo, "not a regular file: a pipe"},
      {"open-1.3 device", "/dev/null", "not a regular file: a device"},
      {"open-1.4 folder", dir, "not a regular file: a folder"},
      {"open-1.5 missing", dir + "gone", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string why;
    const int fd = platform::openRegularFile(c.path, O_RDONLY, why);
    EXPECT_EQ(fd >= 0, std::string(c.why).empty());
    if (fd >= 0) {
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the no-wait mode is cleared";
      ::close(fd);
    } else {
      EXPECT_EQ(why, c.why);
    }
  }

  // The readers on top of it, each given the pipe.
  kvtest::returnsWithoutWaitingOnPipe(fifo, "Treadstream", [&] {
    Treadstream s(fifo);
    EXPECT_FALSE(s.opened());
    EXPECT_NE(s.err().find("not a regular file: a pipe"), std::string::npos) << s.err();
  });
  kvtest::returnsWithoutWaitingOnPipe(fifo, "fileOpen", [&] {
    int32_t f = -1;
    EXPECT_FALSE(r_fileBase::fileOpen(f, fifo));
  });
  kvtest::returnsWithoutWaitingOnPipe(fifo, "ReadTextFile",
                                      [&] { EXPECT_EQ(os.ReadTextFile(fifo), ""); });
  kvtest::returnsWithoutWaitingOnPipe(fifo, "TmappedFile", [&] {
    platform::TmappedFile m;
    EXPECT_FALSE(m.open(fifo, false));
  });
  kvtest::returnsWithoutWaitingOnPipe(dir + "photo.xyz", "file type", [&] {
    ASSERT_EQ(::mkfifo((dir + "photo.xyz").c_str(), 0600), 0);
    os.getFileType(dir + "photo.xyz");
  });
  EXPECT_EQ(os.ReadTextFile(plain), "hello\nworld\n");
}
