// Numbers in style texts that do not fit the style's integer values read as
// unreadable values (0), never as whatever an overflowing conversion gives.
#include <gtest/gtest.h>

#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(StyleNumbers, ValuesBeyondTheIntegerRangeReadAsZero) {
  const std::string dir = kvtest::freshDir("stylenumbers");
  struct Case {
    const char* id;
    const char* text; // fill.dot size, a value in hundredths
    int32_t value;
  } cases[] = {
      {"num-1.1 ordinary", "2.5", 250},
      {"num-1.2 the largest that fits", "21474836.47", 2147483647},
      {"num-1.3 the record's value", "1.7e40", 0},
      {"num-1.4 just past", "21474836.48", 0},
      {"num-1.5 far negative", "-1e300", 0},
      {"num-1.6 not a number", "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string f = dir + "s.ZQstyles";
    ASSERT_TRUE(kvtest::writeFile(f, std::string("[styles]\n3.name=heath\n3.fill.dot size=") +
                                         c.text + "\n"));
    TmicroStyle ms("");
    TmicroLibrary& lib = ms.library();
    ASSERT_TRUE(lib.loadfromfile(f)) << lib.err();
    ASSERT_EQ(lib.getcount(), 5);
    EXPECT_EQ(lib.getItem(4)->getvalue(606), c.value);
  }
}
