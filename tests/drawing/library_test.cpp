// TcustomSymbols: loading the kinds of file, code checks, write-back rules,
// lookups and the changes that keep lines and codes in step.
#include <gtest/gtest.h>

#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {
struct Library : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("symbols");
  }
  std::string dir;
};

constexpr const char* star = "2000000=star;circle,0.00,0.00,95.00,0:0,2.50";
constexpr const char* flag = "3000000=flag;line,4.00,0,2,0.00,-100.00,0.00,100.00";
} // namespace

TEST_F(Library, textFilesWithAndWithoutHeader) {
  struct Case {
    const char* id;
    std::string text;
  } cases[] = {
      {"header", std::string("[symbols]\r\n") + star + "\r\n" + flag + "\r\n\r\n"},
      {"blank-first", std::string("\n") + star + "\n" + flag + "\n"},
      {"plain", std::string(star) + "\n" + flag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = dir + "custom symbols.txt";
    ASSERT_TRUE(kvtest::writeFile(file, c.text));
    TcustomSymbols s;
    s.loadFromTextFile(file);
    ASSERT_EQ(s.getcount(), 2);
    EXPECT_EQ(s.names, (TStrings{"2000000", "3000000"}));
    EXPECT_EQ(s.find(3000000)->name, "flag");
    EXPECT_EQ(kvtest::readFile(file), c.text); // nothing replaced: not rewritten
  }
}

TEST_F(Library, lowCodesAreReplacedAndTheFileRewritten) {
  const std::string file = dir + "custom symbols.txt";
  ASSERT_TRUE(kvtest::writeFile(file, "5=star;circle,0.00,0.00,95.00,0:0,2.50\nnonsense\n"));
  TcustomSymbols s;
  s.loadFromTextFile(file);
  ASSERT_EQ(s.getcount(), 2);
  const int32_t code = os.StrToInt(s.names[0]);
  EXPECT_GE(code, customSymbolBase);
  EXPECT_EQ(s.list[0].text, s.names[0] + "=star;circle,0.00,0.00,95.00,0:0,2.50");
  EXPECT_EQ(s.list[1].text, s.names[1] + "=");
  EXPECT_EQ(kvtest::readFile(file), s.list[0].text + "\r\n" + s.list[1].text + "\r\n");
}

TEST_F(Library, writeBackKeepsFilenameEntriesAndDropsEmptySymbols) {
  const std::string file = dir + "lib.symbols";
  ASSERT_TRUE(kvtest::writeFile(
      file,
      "[other]\r\nk=v\r\n\r\n[symbols]\r\nfilename=x.txt\r\n1000005=old;circle,0,0,1,0:0,1\r\n"));
  {
    TcustomSymbols s(file);
    EXPECT_EQ(s.getcount(), 2); // the filename line is a line of the store as well
    EXPECT_FALSE(s.changed);
    s.delete_(1);
    s.add("2000000", "star;circle,0.00,0.00,95.00,0:0,2.50");
    s.new_(); // never named, no elements: dropped on writing
  }
  TZQini ini(file, true);
  TStrings sec;
  ini.ReadSectionWithValues("symbols", sec);
  EXPECT_EQ(sec, (TStrings{"filename=x.txt", star})); // the entry is not doubled
  EXPECT_EQ(ini.readString("other", "k", ""), "v");
}

TEST_F(Library, plainLineLibraryIsSavedAsSettings) {
  os.setconfig(dir);
  ASSERT_TRUE(kvtest::writeFile(dir + "custom symbols.txt", std::string(star) + "\n"));
  {
    auto lib = TcustomSymbols::create();
    ASSERT_EQ(lib->getcount(), 1);
    EXPECT_FALSE(lib->changed);
    EXPECT_TRUE(lib->add("3000000", "flag;line,4.00,0,2,0.00,-100.00,0.00,100.00"));
    EXPECT_FALSE(lib->add("3000000", "again"));
  }
  TcustomSymbols back;
  back.loadFromTextFile(dir + "custom symbols.txt");
  EXPECT_EQ(back.names, (TStrings{"2000000", "3000000"}));
}

TEST_F(Library, invalidStyleFileIsReadButNeverWritten) {
  const std::string file = dir + "old.styles";
  const std::string text = std::string(star) + "\n" + flag + "\n";
  ASSERT_TRUE(kvtest::writeFile(file, text));
  {
    TcustomSymbols s(file);
    EXPECT_EQ(s.getcount(), 2);
    EXPECT_TRUE(s.fname.empty());
    s.add("x;circle,0,0,1,0:0,1");
  }
  EXPECT_EQ(kvtest::readFile(file), text);
}

TEST_F(Library, lookupsAndChanges) {
  TcustomSymbols s;
  TsymbolElements sym;
  sym.setdef(star);
  s.add(sym);
  s.add(sym);
  EXPECT_EQ(s.getcount(), 2);
  EXPECT_EQ(s.indexOf(s.find(2000000)), 0);
  EXPECT_EQ(s.getItem(2), nullptr);

  const int32_t k = s.add("rest;circle,0,0,1,0:0,1");
  EXPECT_EQ(k, 2);
  EXPECT_EQ(s.getItem(k)->name, "rest");
  TsymbolElements* unnamed = s.FindOrAdd(4000000);
  EXPECT_EQ(unnamed->code, 4000000);
  EXPECT_EQ(s.getcount(), 4);
  EXPECT_EQ(s.FindOrAdd(4000000), unnamed);

  unnamed->name = "edited";
  s.update(4000000);
  EXPECT_EQ(s.list[3].text, "4000000=edited");
  s.swap(0, 3);
  EXPECT_EQ(s.names[0], "4000000");
  EXPECT_EQ(s.list[0].text, "4000000=edited");

  TcustomSymbols other;
  EXPECT_EQ(other.copy(s, 123), -1);
  EXPECT_EQ(other.copy(s, 4000000), 0);
  EXPECT_EQ(other.list[0].text, "4000000=edited");

  // Lines from a drawing's settings join the user's library once.
  TZQini drawingIni;
  drawingIni.writestring("symbols", "5000000", "d;circle,0,0,1,0:0,1");
  TcustomSymbols lib;
  for (int pass = 0; pass < 2; ++pass) {
    TStrings lines;
    drawingIni.ReadSectionWithValues("symbols", lines);
    for (const std::string& l : lines) lib.add(l.substr(0, l.find('=')), l.substr(l.find('=') + 1));
  }
  EXPECT_EQ(lib.getcount(), 1);
  EXPECT_TRUE(lib.changed);
}

TEST_F(Library, settingsSectionsAndLongLines) {
  TZQini ini;
  ini.writestring("custom symbols", "7", "seven;circle,0,0,1,0:0,1");
  TcustomSymbols s;
  s.loadfromini(ini);
  ASSERT_EQ(s.getcount(), 1);
  EXPECT_GE(os.StrToInt(s.names[0]), customSymbolBase);
  TZQini out;
  s.savetoIni(out);
  TStrings sec;
  out.ReadSectionWithValues("symbols", sec);
  EXPECT_EQ(sec, (TStrings{s.list[0].text}));

  const std::string file = dir + "long.txt";
  ASSERT_TRUE(kvtest::writeFile(file, std::string(star) + "\n3000000=big;bitmap,0,0,1," +
                                          std::string((16u << 20) + 10, 'A') + "\n"));
  TcustomSymbols big(file);
  EXPECT_EQ(big.getcount(), 1); // the over-long line is dropped
}
