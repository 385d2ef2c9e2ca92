// Mapping a file read-only: its bytes in place (also after their memory is
// handed back), an empty file, and the files that cannot be mapped.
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
