// Mapping a file read-only: its bytes in place (also after their memory is
// handed back), an empty file, and the files that cannot be mapped.
#include <filesystem>
#include <string>

#include "platform/core/pl_error.h"
#include "platform/core/pl_map.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

TEST(MappedFile, ShowsTheFileOrSaysWhyNot) {
  const std::string dir = kvtest::freshDir("map");
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  ASSERT_TRUE(kvtest::writeFile(dir + "full", bytes));
  ASSERT_TRUE(kvtest::writeFile(dir + "empty", ""));
  struct Case {
    const char* id;
    std::string path;
    bool populate;
    bool ok;
    std::string bytes; // the mapped bytes when ok
    std::string error; // the start of the error text when not
  } cases[] = {
      {"map-1 whole file", dir + "full", false, true, bytes, ""},
      {"map-2 populated", dir + "full", true, true, bytes, ""},
      {"map-3 empty", dir + "empty", false, true, "", ""},
      {"map-4 missing", dir + "none", false, false, "", "cannot open " + dir + "none: "},
      {"map-5 folder", dir, false, false, "", "cannot map " + dir + ": not a file"},
  };
  TmappedFile m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    clearLastError();
    EXPECT_EQ(m.open(c.path, c.populate), c.ok);
    if (c.ok) {
      ASSERT_EQ(m.size(), c.bytes.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), c.bytes);
      m.release(100, m.size()); // pages handed back read the file again
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), c.bytes);
    } else {
      EXPECT_EQ(m.size(), 0u); // the earlier mapping is gone
      EXPECT_EQ(lastError().substr(0, c.error.size()), c.error);
    }
  }
}

// A file cut short in place while mapped: its lost pages read as zeros, and
// the mapping says it was cut, where the read would otherwise kill the
// process with a bus error. A cut within the last page faults nowhere; the
// file's size tells it.
TEST(MappedFile, AFileCutShortWhileMappedReadsZerosAndSaysSo) {
  const std::string dir = kvtest::freshDir("mapcut");
  const size_t page = 4096;
  std::string bytes(page * 3, 'a');
  ASSERT_TRUE(kvtest::writeFile(dir + "f", bytes));
  TmappedFile m;
  ASSERT_TRUE(m.open(dir + "f"));
  EXPECT_FALSE(m.lost());
  EXPECT_FALSE(m.shrunk());
  std::filesystem::resize_file(dir + "f", page * 3 - 10);
  EXPECT_FALSE(m.lost());
  EXPECT_TRUE(m.shrunk());
  std::filesystem::resize_file(dir + "f", page);
  EXPECT_EQ(m.data()[0], 'a');
  EXPECT_EQ(m.data()[page * 2 + 5], 0);
  EXPECT_TRUE(m.lost());
  EXPECT_TRUE(m.shrunk());
  // Mapped again, the file is whole at its new size.
  ASSERT_TRUE(m.open(dir + "f"));
  EXPECT_FALSE(m.lost());
  EXPECT_EQ(m.size(), page);
}
