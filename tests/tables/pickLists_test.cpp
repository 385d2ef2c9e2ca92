// The pick-list manager: the pick-list file read and written back, the list
// operations, and the delayed write that keeps edits through a crash.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "tables/r_pickLists.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/message_loop.h"

using namespace korvane;

namespace {

std::string plFile(const std::string& name, const std::string& text) {
  const std::string f = kvtest::freshDir("picklists-" + name) + "pickLists.txt";
  EXPECT_TRUE(kvtest::writeFile(f, text));
  return f;
}

TStrings plValues(TpickListMan& m, const std::string& name) {
  const int32_t i = m.find(name);
  return i < 0 ? TStrings{"<none>"} : *m.getitem(i);
}

} // namespace

// The reading rules over small files: the list each gives, its auto flag,
// and the lists dropped.
TEST(PickLists, ReadsTheSectionsOfTheFile) {
  struct Case {
    const char* text;
    const char* name;
    TStrings values;
    bool autoAdd;
    int32_t lists;
  };
  const Case cases[] = {
      {"[pick list:Roads]\r\nauto=yes\r\n0=A1\r\n1=B2\r\n2=\r\n\r\n",
       "Roads",
       {"A1", "B2"},
       true,
       1},
      {"[old pick list:  Rivers  ]\r\n0=Thames\r\n\r\n", "Rivers", {"Thames"}, false, 1},
      {"[pick list:Empty]\r\n0=\r\n1=  \r\n\r\n[other]\r\n0=x\r\n", "Empty", {"<none>"}, false, 0},
      // A value whose escape gives an empty text is dropped as an empty one,
      // as saving drops it.
      {"[pick list:Escaped]\r\n0=<esc>\r\n\r\n", "Escaped", {"<none>"}, false, 0},
      {"[pick list:Mixed]\r\n0=<esc>\r\n1=x\r\n\r\n", "Mixed", {"x"}, false, 1},
      {"[pick list:Case]\r\nauto=Yes\r\nAuto=z\r\n\r\n", "Case", {"z"}, false, 1},
      {"[pick list:Order]\r\n5=five\r\n1=one\r\n1=one\r\n\r\n",
       "Order",
       {"five", "one", "one"},
       false,
       1},
      {"[pick list:Quoted]\r\n\"0\" = spaced out \r\nnoequals\r\n\r\n",
       "Quoted",
       {"spaced out"},
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TpickListMan m(plFile("read", c.text));
    EXPECT_EQ(m.count(), c.lists);
    EXPECT_EQ(plValues(m, c.name), c.values);
    if (m.find(c.name) >= 0) {
      EXPECT_EQ(m.getAuto(m.find(c.name)), c.autoAdd);
    }
  }
}

// Written back, a list keeps its values in order and loses the empty ones;
// texts that would not read back as they are come back exact, Welsh letters
// included; lists without values are not written; names stay sorted.
TEST(PickLists, WritesWhatReadsBackExactly) {
  const std::string f = plFile("roundtrip", "[pick list:Roads]\r\nauto=yes\r\n0=A1\r\n1=\r\n\r\n");
  const TStrings hostile = {"Ffordd yr Ŵyn", " edge blanks ", "[bracketed",
                            "two\nlines",    "<esc>literal",  "back\\slash"};
  {
    TpickListMan m(f);
    m.addItems("Roads", {"B2", "a1"}); // a1 is A1 letter case aside: not added
    m.addItems("Names ] odd", hostile);
    m.findOrAdd("Nothing yet");
    m.addItem("Llŷn", "Aberdaron");
    EXPECT_TRUE(m.save());
  }
  const std::string text = kvtest::readFile(f);
  EXPECT_NE(text.find("[pick list:Roads]\r\nauto=yes\r\n0=A1\r\n1=B2\r\n\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Nothing yet"), std::string::npos) << text;
  TpickListMan again(f);
  EXPECT_EQ(again.names(), (TStrings{"Llŷn", "Names ] odd", "Roads"}));
  EXPECT_EQ(plValues(again, "Names ] odd"), hostile);
  EXPECT_EQ(plValues(again, "Llŷn"), TStrings{"Aberdaron"});
  EXPECT_TRUE(again.getAuto(again.find("roads")));
}

// A file of the older form, in the Windows code page, reads as its letters.
TEST(PickLists, ReadsAnOlderFileInTheWindowsCodePage) {
  TpickListMan m(plFile("ansi", "[pick list:Caf\xe9s]\r\n0=Cr\xeape\r\n\r\n"));
  EXPECT_EQ(m.names(), TStrings{"Cafés"});
  EXPECT_EQ(plValues(m, "cafés"), TStrings{"Crêpe"});
}

// The operations as the table views and the editor page use them.
TEST(PickLists, ListOperations) {
  TpickListMan m(kvtest::freshDir("picklists-ops") + "pickLists.txt");
  m.addItems("L", {"a", "b"});
  m.insertItems("L", {"x", "a", "y"}, 1);
  EXPECT_EQ(plValues(m, "L"), (TStrings{"a", "x", "y", "b"}));
  m.insertItems("L", {"z"}, 99);
  EXPECT_EQ(plValues(m, "L").back(), "z");

  m.deleteItem("Missing", "v");
  EXPECT_GE(m.find("missing"), 0) << "a missing list is made, empty";

  const int32_t n1 = m.NewList();
  const int32_t n2 = m.NewList();
  const int32_t n3 = m.NewList();
  const std::string base = m.getname(m.find(m.getname(n1)));
  EXPECT_EQ(m.getname(n2), base + " 1");
  EXPECT_EQ(m.getname(n3), base + " 2");

  // A name another list has, letter case aside, is refused.
  const int32_t l = m.find("L");
  EXPECT_FALSE(m.setname(l, "MISSING"));
  EXPECT_EQ(m.getname(m.find("L")), "L");
  EXPECT_TRUE(m.setname(l, "Zed"));
  const int32_t zed = m.find("zed");
  ASSERT_GE(zed, 0);
  TStrings* values = m.getitem(zed);
  EXPECT_TRUE(m.stillValid(values));
  EXPECT_EQ(m.listName(values), "Zed");
  m.UpdateList(values, "c");
  EXPECT_EQ(*values, (TStrings{"a", "b", "c", "x", "y", "z"}));
  m.del(zed);
  EXPECT_FALSE(m.stillValid(values));
  EXPECT_EQ(m.current, -1);
}

// A manager that never changed leaves even a missing file missing; one made
// read-only (the headless road's) never writes; a failed write says why and
// keeps the lists changed.
TEST(PickLists, WritesOnlyWhatChangedAndReportsFailures) {
  const std::string dir = kvtest::freshDir("picklists-writes");
  { TpickListMan m(dir + "pickLists.txt"); }
  EXPECT_FALSE(std::filesystem::exists(dir + "pickLists.txt"));
  {
    TpickListMan m(dir + "pickLists.txt", true);
    m.addItem("L", "v");
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "pickLists.txt"));

  // A folder that is gone by the time of the write.
  const std::string gone = kvtest::freshDir("picklists-gone");
  TpickListMan m(gone + "pickLists.txt");
  m.addItem("L", "v");
  std::filesystem::remove_all(gone);
  EXPECT_FALSE(m.save());
  EXPECT_NE(m.err().find("pickLists.txt"), std::string::npos) << m.err();
  EXPECT_TRUE(m.changed());
  std::filesystem::create_directories(gone);
  EXPECT_TRUE(m.save());
  EXPECT_FALSE(m.changed());
}

// An edit reaches the file shortly after it is made, through the message
// loop, with no exit: a crash later keeps it.
TEST(PickLists, AnEditIsWrittenSoonAfterwards) {
  const std::string f = kvtest::freshDir("picklists-delayed") + "pickLists.txt";
  TpickListMan m(f);
  m.addItem("Surfaces", "gravel");
  EXPECT_FALSE(std::filesystem::exists(f));
  kvtest::pump(60000, [&] { return !m.changed(); });
  EXPECT_NE(kvtest::readFile(f).find("0=gravel"), std::string::npos);
}

namespace {
long plPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
} // namespace

// Hostile files read in bounded memory: a 10 MB line with no line break, and
// a million section lines, half of them lists with one value. The peak grows
// by a fixed multiple of the file, and every list with a value is there.
TEST(PickLists, HugeLinesAndMillionsOfSectionsReadInBoundedMemory) {
  const std::string dir = kvtest::freshDir("picklists-huge");
  std::string line(10u << 20, 'x');
  line.replace(0, 16, "[pick list:wide]");
  ASSERT_TRUE(kvtest::writeFile(dir + "line.txt", line));
  std::string many;
  many.reserve(30u << 20);
  for (int i = 0; i < 1000000; ++i) {
    many += "[pick list:l" + std::to_string(i) + "]\n";
    if (i % 2 == 0) many += "0=v\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "many.txt", many));
  const size_t manyBytes = many.size();
  many = std::string();
  line = std::string();
  const long before = plPeakKb();
  {
    TpickListMan m(dir + "line.txt", true);
    EXPECT_EQ(m.count(), 0);
  }
  {
    TpickListMan m(dir + "many.txt", true);
    EXPECT_EQ(m.count(), 500000);
    EXPECT_EQ(plValues(m, "l999998"), TStrings{"v"});
  }
  const long grownMb = (plPeakKb() - before) / 1024;
  // About 14 times the file in the release build (every line, section and
  // list held at once), twice that under the address sanitizer.
  EXPECT_LT(grownMb, long(40 * manyBytes >> 20)) << manyBytes;
}
