// Buffered reading and writing of byte-record files, and reading an outside
// memory block.
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_stream.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// A byte that depends on its offset, so misplaced reads show.
uint8_t pat(uint64_t i) {
  return uint8_t((i * 2654435761u) >> 13);
}

std::string patternFile(const std::string& name, uint64_t size) {
  std::string bytes(size, '\0');
  for (uint64_t i = 0; i < size; ++i) bytes[i] = char(pat(i));
  const std::string path = kvtest::freshDir("streams") + name;
  EXPECT_TRUE(kvtest::writeFile(path, bytes));
  return path;
}

// Changes the file under an open reader, so a later read shows whether it came
// from the buffer (old bytes) or from the file (new bytes).
void scribble(const std::string& path, uint64_t at, uint32_t n) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string x(n, 'X');
  ASSERT_EQ(::pwrite(fd, x.data(), n, off_t(at)), ssize_t(n));
  ::close(fd);
}

int64_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

void expectPattern(const std::vector<uint8_t>& got, uint64_t from, size_t n) {
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], pat(from + i)) << "byte " << from + i;
}

} // namespace

TEST(Treadstream, SmallRecordsAcrossBlocksDeliverTheFile) {
  const std::string path = patternFile("records.bin", 50000);
  Treadstream rs(path);
  ASSERT_TRUE(rs.opened());
  rs.setBufSize(4096); // many block crossings with 7-byte records
  EXPECT_EQ(rs.size(), 50000);
  std::vector<uint8_t> rec(7);
  uint64_t at = 0;
  while (at < 50000) {
    const uint32_t n = rs.read(rec.data(), 7);
    ASSERT_EQ(n, std::min<uint64_t>(7, 50000 - at)) << "at " << at;
    expectPattern(rec, at, n);
    at += 7;
    ASSERT_EQ(rs.position(), at);
  }
}

TEST(Treadstream, BlockEdges) {
  const std::string path = patternFile("two-million.bin", 2000000);
  Treadstream rs(path);
  ASSERT_EQ(rs.bufsize(), 1000000u);
  std::vector<uint8_t> v(10);

  // A request that crosses the block end is read from the file and leaves the
  // block of the new position loaded: later bytes come from the buffer.
  rs.setPos(999995);
  ASSERT_EQ(rs.read(v.data(), 10), 10u);
  expectPattern(v, 999995, 10);
  EXPECT_EQ(rs.position(), 1000005u);
  EXPECT_EQ(rs.bufPosition, 5u);
  EXPECT_EQ(rs.lastSize, 1000000u);
  scribble(path, 1000005, 10);
  ASSERT_EQ(rs.read(v.data(), 10), 10u);
  expectPattern(v, 1000005, 10);

  // Reading exactly to the end of a block loads the next block at once.
  Treadstream rs2(path);
  rs2.setPos(999990);
  ASSERT_EQ(rs2.read(v.data(), 10), 10u);
  EXPECT_EQ(rs2.position(), 1000000u);
  EXPECT_EQ(rs2.bufPosition, 0u);
  EXPECT_EQ(rs2.lastSize, 1000000u);
  scribble(path, 1000100, 10);
  rs2.setPos(1000100);
  ASSERT_EQ(rs2.read(v.data(), 10), 10u);
  expectPattern(v, 1000100, 10);

  // Past the end: the bytes that exist, and the position moves by the request.
  rs2.setPos(1999995);
  EXPECT_EQ(rs2.read(v.data(), 10), 5u);
  EXPECT_EQ(rs2.position(), 2000005u);
  EXPECT_EQ(rs2.read(v.data(), 10), 0u);

  // directread leaves position and buffer alone.
  rs2.setPos(10);
  EXPECT_EQ(rs2.directread(1999990, v.data(), 10), 10u);
  expectPattern(v, 1999990, 10);
  EXPECT_EQ(rs2.position(), 10u);
}

TEST(Treadstream, BufferSizeChangeAndRestingNeverUseStaleBytes) {
  const std::string path = patternFile("rest.bin", 10000);
  Treadstream rs(path);
  std::vector<uint8_t> v(16);
  rs.setPos(100);
  ASSERT_EQ(rs.read(v.data(), 16), 16u);
  rs.setBufSize(333);
  ASSERT_EQ(rs.read(v.data(), 16), 16u);
  expectPattern(v, 116, 16);
  rs.setBufSize(0); // kept at 1 byte: no division by zero
  ASSERT_EQ(rs.read(v.data(), 3), 3u);
  expectPattern(v, 132, 3);

  ASSERT_TRUE(rs.setrest(true));
  EXPECT_TRUE(rs.resting());
  EXPECT_EQ(rs.read(v.data(), 4), 0u);
  EXPECT_NE(rs.err().find("resting"), std::string::npos);
  ASSERT_TRUE(rs.setrest(false));
  EXPECT_EQ(rs.position(), 0u);
  ASSERT_EQ(rs.read(v.data(), 16), 16u);
  expectPattern(v, 0, 16);
}

TEST(Treadstream, EmptyAndMissingFiles) {
  const std::string dir = kvtest::freshDir("streams-empty");
  ASSERT_TRUE(kvtest::writeFile(dir + "empty.bin", ""));
  Treadstream empty(dir + "empty.bin");
  ASSERT_TRUE(empty.opened());
  EXPECT_GE(empty.bufsize(), 1u);
  char c[4];
  EXPECT_EQ(empty.read(c, 4), 0u);

  Treadstream missing(dir + "none.bin");
  EXPECT_FALSE(missing.opened());
  EXPECT_NE(missing.err().find("cannot open \"" + dir + "none.bin\""), std::string::npos);
  EXPECT_EQ(missing.read(c, 4), 0u);

  Treadstream folder(dir);
  EXPECT_FALSE(folder.opened());
}

TEST(Treadstream, ReadsBeyondFourGiBInASparseFile) {
  const std::string path = kvtest::freshDir("streams-sparse") + "sparse.bin";
  const uint64_t size = (uint64_t(5) << 30) + 17;
  const uint64_t at = (uint64_t(9) << 29) + 123; // 4.5 GiB + 123
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
  const char mark[] = "far away";
  ASSERT_EQ(::pwrite(fd, mark, 8, off_t(at)), 8);
  ::close(fd);

  Treadstream rs(path);
  ASSERT_TRUE(rs.opened());
  EXPECT_EQ(rs.size(), int64_t(size));
  char got[9] = {};
  rs.setPos(at);
  ASSERT_EQ(rs.read(got, 8), 8u);
  EXPECT_STREQ(got, "far away");
  EXPECT_EQ(rs.position(), at + 8);
  std::memset(got, 0, sizeof got);
  EXPECT_EQ(rs.directread(at, got, 8), 8u);
  EXPECT_STREQ(got, "far away");
  rs.setPos(size - 4);
  EXPECT_EQ(rs.read(got, 8), 4u);
}

TEST(TwriteStream, OneLargeWriteLeavesTheTailWaiting) {
  const std::string path = kvtest::freshDir("streams-write") + "big.bin";
  std::vector<uint8_t> data(25000000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = pat(i);
  {
    TwriteStream ws(path);
    ASSERT_TRUE(ws.opened());
    ASSERT_TRUE(ws.write(data.data(), uint32_t(data.size())));
    EXPECT_EQ(fileSize(path), 20000000);
    EXPECT_EQ(ws.waiting(), 5000000u);
    EXPECT_EQ(ws.getPos(), 25000000);
  }
  const std::string back = kvtest::readFile(path);
  ASSERT_EQ(back.size(), data.size());
  EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
}

TEST(TwriteStream, SetPosOverwritesInPlace) {
  const std::string path = kvtest::freshDir("streams-write") + "head.bin";
  ASSERT_TRUE(kvtest::writeFile(path, "old content that is emptied"));
  {
    TwriteStream ws(path);
    ASSERT_TRUE(ws.write("0123456789", 10));
    ASSERT_TRUE(ws.setPos(0));
    ASSERT_TRUE(ws.write("abcd", 4));
    EXPECT_EQ(ws.getPos(), 4);
  }
  EXPECT_EQ(kvtest::readFile(path), "abcd456789");
}

TEST(TwriteStream, ReportsFailures) {
  const std::string dir = kvtest::freshDir("streams-fail");
  TwriteStream nowhere(dir + "no/such/folder.bin");
  EXPECT_FALSE(nowhere.opened());
  EXPECT_NE(nowhere.err().find("cannot create"), std::string::npos);
  EXPECT_FALSE(nowhere.write("x", 1));
  EXPECT_FALSE(nowhere.close());

  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  TwriteStream full("/dev/full");
  ASSERT_TRUE(full.opened());
  EXPECT_TRUE(full.write("abc", 3)); // still waiting in the buffer
  EXPECT_FALSE(full.commit());
  EXPECT_NE(full.err().find("failed"), std::string::npos);
  EXPECT_FALSE(full.write("d", 1));
  EXPECT_FALSE(full.close());
}

TEST(TPtrStream, ReadsOnlyWhatTheBlockHolds) {
  const char block[] = "0123456789";
  TPtrStream s;
  s.SetPointer(block, 10);
  char got[11] = {};
  struct Case {
    const char* id;
    int64_t count, offset;
    bool ok;
  };
  const Case cases[] = {{"ptr-1 start", 4, 0, true},         {"ptr-2 to end", 3, 7, true},
                        {"ptr-3 empty at end", 0, 10, true}, {"ptr-4 past end", 4, 8, false},
                        {"ptr-5 negative", 1, -1, false},    {"ptr-6 beyond", 1, 11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::memset(got, 0, sizeof got);
    EXPECT_EQ(s.read(got, c.count, c.offset), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(got), std::string(block + c.offset, size_t(c.count)));
    }
  }
  EXPECT_EQ(s.Memory(), static_cast<const void*>(block));
  s.Seek(8);
  EXPECT_EQ(s.Read(got, 5), 2);
}
