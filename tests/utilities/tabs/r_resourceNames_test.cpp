// The names and prefixes the Resources tab's panels store: user field names
// that would not read back as one "field:" line are refused, and the
// automatic ID prefix keeps its blanks through its double quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "utilities/tabs/r_attPanel.h"
#include "utilities/tabs/r_copyPanel.h"

namespace korvane {

TEST(LiveFieldName, RefusesNamesThatWouldNotReadBack) {
  createOs(); // the refusals are worded through it
  struct Case {
    const char* id;
    std::string name;
    bool ok;
  };
  const std::vector<std::string> others = {"count", "Owner"};
  const Case cases[] = {
      {"name-1 plain", "height", true},
      {"name-2 blanks and letters outside ASCII", " Enw lle ŵ ", true},
      {"name-3 empty", "", false},
      {"name-4 equals sign", "a=b", false},
      {"name-5 comma", "a,b", false},
      {"name-6 bar", "a|b", false},
      {"name-7 line break", "a\nb", false},
      {"name-8 carriage return", "a\rb", false},
      {"name-9 system prefix", "ZQ:3", false},
      {"name-10 system prefix in lower case", "zq:3", false},
      {"name-11 ZQ without colon", "ZQ3", true},
      {"name-12 another field's name in other case", "Count", false},
      {"name-13 another field's name", "owner", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(liveFieldNameError(c.name, others).empty(), c.ok);
  }
}

TEST(AutoIdPrefix, KeepsItsBlanksBetweenQuotes) {
  struct Case {
    const char* id;
    std::string prefix, stored;
  };
  const Case cases[] = {
      {"prefix-1 blanks at both ends", " A ", "\" A \""},
      {"prefix-2 empty", "", "\"\""},
      {"prefix-3 plain", "OS", "\"OS\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(autoIdPrefixStored(c.prefix), c.stored);
    EXPECT_EQ(autoIdPrefixRead(c.stored), c.prefix);
  }
  // Stored without quotes (an older file): read as it stands; a lone quote
  // reads as empty.
  EXPECT_EQ(autoIdPrefixRead("OS"), "OS");
  EXPECT_EQ(autoIdPrefixRead("\""), "");
}

} // namespace korvane
