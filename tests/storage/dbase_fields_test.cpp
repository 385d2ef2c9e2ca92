// dBase field operations (exchange, move, insert, delete, rename, amend,
// append), the value conversion of amended fields, field definitions,
// extracts by identifier and updates and deletions from list files.
#include <sys/stat.h>

#include <cstdio>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class DbaseFieldsTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("dbfields");
  }
  // C NAME 12, N NUM 6, L OK 1, D DAY 8 with three rows:
  // ("Ash", 1, Y, 20200102), ("Birch", 0, N, 20210304), ("Cedar, old", 25, Y, 20221231).
  std::string sample(const std::string& name = "t.dbf") {
    const std::string file = dir + name;
    TdbfMake m;
    m.allowLowerCase = true;
    m.add("name", 'C', 12, 0);
    m.add("num", 'N', 6, 0);
    m.add("ok", 'L', 1, 0);
    m.add("day", 'D', 8, 0);
    EXPECT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    const char* names[] = {"Ash", "Birch", "Cedar, old"};
    const int nums[] = {1, 0, 25};
    for (int i = 0; i < 3; ++i) {
      const int32_t r = t.addrow();
      t.setStringValue(0, r, names[i]);
      t.setIntegerValue(1, r, nums[i]);
      t.setBooleanValue(2, r, i != 1);
      t.setDateValue(3, r, 2020 + i, 1 + 2 * i + (i == 2 ? 7 : 0), 2 + 2 * i + (i == 2 ? 25 : 0));
    }
    return file;
  }
  static std::string names(Tdbf& t) {
    std::string s;
    for (int32_t c = 0; c < t.getcols(); ++c) s += (c ? "," : "") + t.ColumnName(c);
    return s;
  }
  static std::string row(Tdbf& t, int32_t r) {
    std::string s;
    for (int32_t c = 0; c < t.getcols(); ++c) s += (c ? "|" : "") + t.getString(c, r);
    return s;
  }
  std::string dir;
};

} // namespace

TEST_F(DbaseFieldsTest, AmendValueConversionTable) {
  struct Case {
    const char* old;
    char from, to;
    int width, decimals;
    const char* want;
  } cases[] = {
      {"Hello     ", 'C', 'C', 8, 0, "Hello   "},
      {"Hello     ", 'C', 'C', 3, 0, "Hel"},
      {"yes       ", 'C', 'L', 1, 0, "Y"},
      {"Yes       ", 'C', 'L', 1, 0, "Y"},
      {"Oui       ", 'C', 'L', 1, 0, "N"},
      {"          ", 'C', 'L', 1, 0, "N"},
      {" 12.5     ", 'C', 'N', 8, 2, "   12.50"},
      {"abc       ", 'C', 'N', 6, 1, "   0.0"},
      {"Y", 'L', 'C', 5, 0, "Yes  "},
      {"N", 'L', 'C', 5, 0, "No   "},
      {"T", 'L', 'C', 5, 0, "No   "},
      {"Y", 'L', 'N', 5, 2, " 1.00"},
      {" ", 'L', 'N', 3, 0, "  0"},
      {"   -3.25", 'N', 'L', 1, 0, "Y"},
      {"    0.00", 'N', 'L', 1, 0, "N"},
      {"   3.14159", 'N', 'N', 6, 2, "  3.14"},
      {"      12", 'N', 'N', 8, 3, "  12.000"},
      {"   xx", 'N', 'N', 4, 0, "   0"},
      // other pairs keep the text; a right-aligned number keeps its digits
      {"    3.14", 'N', 'C', 4, 0, "3.14"},
      {"20200102", 'D', 'C', 10, 0, "20200102  "},
      {"Y", 'L', 'L', 1, 0, "Y"},
      {"20200102", 'C', 'D', 8, 0, "20200102"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tdbf::AmendValue(c.old, c.from, c.to, c.width, c.decimals), c.want)
        << c.old << " " << c.from << "->" << c.to;
}

TEST_F(DbaseFieldsTest, AmendColumnRebuildsOrRewritesTheDescription) {
  Tdbf t;
  t.setfname(sample());
  // a wider text field from the logical field: values become Yes / No
  ASSERT_TRUE(t.AmendColumn(2, ftString, 5, 0, "ok text"));
  EXPECT_EQ(names(t), "NAME,NUM,OK_TEXT,DAY");
  EXPECT_EQ(t.ColumnWidth(2), 5);
  EXPECT_EQ(t.getString(2, 0), "Yes");
  EXPECT_EQ(t.getString(2, 1), "No");
  // text back to logical with a new width (a logical field is width 1)
  ASSERT_TRUE(t.AmendColumn(2, ftBoolean, 4, 0, "ok"));
  EXPECT_EQ(t.ColumnWidth(2), 1);
  EXPECT_TRUE(t.getBoolean(2, 0));
  EXPECT_FALSE(t.getBoolean(2, 1));
  // integer to float: width decimals + 12, values keep their number
  ASSERT_TRUE(t.AmendColumn(1, ftFloat, 0, 2, "num"));
  EXPECT_EQ(t.ColumnWidth(1), 14);
  EXPECT_EQ(t.ColumnType(1), ftFloat);
  EXPECT_EQ(t.getString(1, 2), "25.00");
  EXPECT_EQ(t.getString(3, 2), "2022 " + createDateMan().MonthName(11) + " 31");
  // same width: only the description changes, the stored bytes stay
  const std::string before = kvtest::readFile(t.filename());
  ASSERT_TRUE(t.AmendColumn(0, ftString, 12, 0, "title"));
  const std::string after = kvtest::readFile(t.filename());
  EXPECT_EQ(names(t), "TITLE,NUM,OK,DAY");
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(before.substr(t.headersize), after.substr(t.headersize));
  EXPECT_EQ(t.records(), 3);
}

TEST_F(DbaseFieldsTest, AmendTextHoldingYesIntoLogical) {
  TdbfMake m;
  m.add("answer", 'C', 10, 0);
  ASSERT_TRUE(m.save(dir + "a.dbf"));
  Tdbf t;
  t.setfname(dir + "a.dbf");
  t.setStringValue(0, t.addrow(), "yes");
  t.setStringValue(0, t.addrow(), "Oui");
  ASSERT_TRUE(t.AmendColumn(0, ftBoolean, 1, 0, "answer"));
  const std::string raw = kvtest::readFile(t.filename());
  EXPECT_EQ(raw.substr(t.headersize), " Y N");
}

TEST_F(DbaseFieldsTest, InsertDeleteAndMoveFields) {
  Tdbf t;
  t.setfname(sample());
  // lower-case names of the table are upper-cased by a rebuild
  ASSERT_TRUE(t.InsertColumn(0, ftString, 15, 0, "notes"));
  EXPECT_EQ(names(t), "NOTES,NAME,NUM,OK,DAY");
  ASSERT_TRUE(t.InsertColumn(-1, ftFloat, 0, 3, "area"));
  EXPECT_EQ(t.ColumnWidth(5), 15);
  EXPECT_EQ(t.ColumnDecPlaces(5), 3);
  ASSERT_TRUE(t.AddColumn(ftInteger, 0, 0, "count"));
  ASSERT_TRUE(t.InsertColumn(1, ftBoolean, 0, 0, "flag"));
  EXPECT_EQ(names(t), "NOTES,FLAG,NAME,NUM,OK,DAY,AREA,COUNT");
  EXPECT_EQ(t.records(), 3);
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(t.getString(0, r), "");
    EXPECT_EQ(t.getString(1, r), "N");
    EXPECT_EQ(t.getString(6, r), "0.000");
    EXPECT_EQ(t.getString(7, r), "0");
  }
  EXPECT_EQ(row(t, 2).substr(0, 18), "|N|Cedar, old|25|Y");

  // moves at the edges change nothing
  const std::string before = kvtest::readFile(t.filename());
  EXPECT_FALSE(t.MoveColumnLeft(0));
  EXPECT_FALSE(t.MoveColumnRight(t.getcols() - 1));
  EXPECT_EQ(kvtest::readFile(t.filename()), before);
  ASSERT_TRUE(t.MoveColumnRight(2)); // NAME after NUM
  ASSERT_TRUE(t.swapColumns(0, 7));
  EXPECT_EQ(names(t), "COUNT,FLAG,NUM,NAME,OK,DAY,AREA,NOTES");
  EXPECT_EQ(t.getString(3, 2), "Cedar, old");
  EXPECT_EQ(t.getInteger(2, 2), 25);

  // DeleteColumn keeps deletion flags; DeleteColumns makes every record valid
  std::string raw = kvtest::readFile(t.filename());
  raw[t.headersize + t.recordsize] = '*';
  kvtest::writeFile(t.filename(), raw);
  t.setfname(t.filename());
  ASSERT_TRUE(t.DeleteColumn(0));
  EXPECT_FALSE(t.validRow(1));
  EXPECT_EQ(names(t), "FLAG,NUM,NAME,OK,DAY,AREA,NOTES");
  ASSERT_TRUE(t.DeleteColumns({0, 5, 6, 42}));
  EXPECT_EQ(names(t), "NUM,NAME,OK,DAY");
  EXPECT_TRUE(t.validRow(1));
  EXPECT_EQ(row(t, 1), "0|Birch|N|2021 " + createDateMan().MonthName(2) + " 04");
  EXPECT_FALSE(t.DeleteColumns({0, 1, 2, 3})); // a table keeps one field
  EXPECT_EQ(t.getcols(), 4);
}

TEST_F(DbaseFieldsTest, RenameAndReadOnlyTables) {
  Tdbf t;
  t.setfname(sample());
  ASSERT_TRUE(t.renameColumn(1, "house number"));
  EXPECT_EQ(names(t), "name,HOUSE_NUMBE,ok,day");
  const std::string raw = kvtest::readFile(t.filename());
  EXPECT_EQ(raw.substr(64, 11), "HOUSE_NUMBE");

  Tdbf ro;
  ro.readonly = true;
  ro.setfname(t.filename());
  EXPECT_TRUE(ro.renameColumn(0, "other"));
  EXPECT_EQ(ro.ColumnName(0), "OTHER");
  EXPECT_FALSE(ro.InsertColumn(0, ftString, 5, 0, "x"));
  EXPECT_FALSE(ro.DeleteColumn(0));
  EXPECT_FALSE(ro.AmendColumn(0, ftString, 30, 0, "x"));
  EXPECT_EQ(kvtest::readFile(t.filename()), raw);
}

TEST_F(DbaseFieldsTest, FailedRebuildKeepsTheTable) {
  ::mkdir((dir + "a").c_str(), 0755);
  const std::string file = sample("a/t.dbf");
  Tdbf t;
  t.setfname(file);
  const std::string before = kvtest::readFile(file);
  // the folder moves away under the open table: no temporary file can be
  // made beside it, and the table must stay as it was
  ASSERT_EQ(std::rename((dir + "a").c_str(), (dir + "b").c_str()), 0);
  EXPECT_FALSE(t.InsertColumn(0, ftString, 5, 0, "x"));
  EXPECT_FALSE(t.err().empty());
  EXPECT_EQ(kvtest::readFile(dir + "b/t.dbf"), before);
  EXPECT_EQ(t.getcols(), 4);
  EXPECT_EQ(t.getString(0, 2), "Cedar, old");
}

TEST_F(DbaseFieldsTest, CodePageOfTheTableIsKept) {
  const std::string file = sample();
  std::string raw = kvtest::readFile(file);
  raw[29] = 0x03; // code page 1252
  kvtest::writeFile(file, raw);
  Tdbf t;
  t.setfname(file);
  ASSERT_TRUE(t.setStringValue(0, 0, "café"));
  ASSERT_TRUE(t.InsertColumn(0, ftString, 10, 0, "é name"));
  EXPECT_EQ(t.codePage(), 1252);
  EXPECT_EQ(t.getString(1, 0), "café");
  EXPECT_EQ(t.ColumnName(0), "é_NAME");
  EXPECT_EQ(uint8_t(kvtest::readFile(file)[32]), 0xE9); // é in 1252
}

TEST_F(DbaseFieldsTest, AppendColumnsAndDefinitions) {
  Tdbf t;
  t.setfname(sample());
  const std::string def = dir + "def.txt";
  // "NUM" and "num" both name an existing field
  kvtest::writeFile(def, "num,5,N,0\r\nwidth,8,N,2\r\nWHEN,8,D,0\r\nNUM,4,C,0\r\n");
  ASSERT_TRUE(t.appendcolumns(def));
  EXPECT_EQ(names(t), "NAME,NUM,OK,DAY,WIDTH,WHEN");
  EXPECT_EQ(t.getString(4, 1), "0.00");
  EXPECT_TRUE(t.getDate(5, 1) > 0 && t.validValue);
  EXPECT_EQ(t.getString(0, 2), "Cedar, old");

  // the definition of the table, with a field replaced, inserted or left out
  const std::string out = dir + "out.txt";
  EXPECT_EQ(t.generateDefinition(out, 10001, ftDateTime, 19, 0, "STAMP"), 19);
  EXPECT_EQ(kvtest::readFile(out), "NAME,12,C,0\nSTAMP,19,C,0\nOK,1,L,0\nDAY,8,D,0\n"
                                   "WIDTH,8,N,2\nWHEN,8,D,0\n");
  EXPECT_EQ(t.generateDefinition(out, 0, ftFloat, 0, 1, "F"), 13);
  EXPECT_EQ(kvtest::readFile(out).substr(0, 21), "F,13,N,1\nNAME,12,C,0\n");
  EXPECT_EQ(t.generateDefinition(out, 6, ftInteger, 0, 0, "I"), 12);
  EXPECT_EQ(kvtest::readFile(out).substr(kvtest::readFile(out).size() - 10), "\nI,12,N,0\n");
  EXPECT_EQ(t.generateDefinition(out, 1, -1, 0, 0, ""), 0);
  EXPECT_EQ(kvtest::readFile(out).substr(0, 23), "NAME,12,C,0\nOK,1,L,0\nDA");
}

TEST_F(DbaseFieldsTest, GdalReadsRebuiltTables) {
  KV_NEED_TOOL("ogrinfo");
  Tdbf t;
  t.setfname(sample());
  ASSERT_TRUE(t.InsertColumn(1, ftFloat, 0, 2, "area"));
  ASSERT_TRUE(t.setDoubleValue(1, 2, -12.25));
  ASSERT_TRUE(t.AmendColumn(2, ftFloat, 9, 1, "num"));
  ASSERT_TRUE(t.swapColumns(0, 4));
  const auto r = kvtest::runTool({"ogrinfo", "-al", "-q", t.filename()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string last = r.out.substr(r.out.rfind("OGRFeature"));
  EXPECT_NE(last.find("DAY (Date) = 2022/12/31"), std::string::npos) << r.out;
  EXPECT_NE(last.find("AREA (Real) = -12.25"), std::string::npos) << r.out;
  EXPECT_NE(last.find("NUM (Real) = 25"), std::string::npos) << r.out;
  EXPECT_NE(last.find("NAME (String) = Cedar, old"), std::string::npos) << r.out;
}

TEST_F(DbaseFieldsTest, ExtractsAndListsByIdentifier) {
  Tdbf t;
  t.setfname(sample());
  const std::string ids = dir + "ids.txt";
  kvtest::writeFile(ids, "cedar, OLD\r\nnobody\r\nash\r\n\r\nASH\r\n");
  // identifiers with commas are whole lines
  ASSERT_TRUE(t.makeExtract(dir + "x.dbf", ids, 0));
  Tdbf x;
  x.setfname(dir + "x.dbf");
  ASSERT_EQ(x.records(), 3);
  EXPECT_EQ(x.getString(0, 0), "Cedar, old");
  EXPECT_EQ(x.getString(0, 1), "Ash");
  EXPECT_EQ(x.getString(0, 2), "Ash");
  EXPECT_FALSE(t.makeExtract(dir + "none.dbf", TStrings{}, 0));

  ASSERT_TRUE(t.listValues(ids, 0, dir + "list.txt", "num,nothing,name"));
  EXPECT_EQ(kvtest::readFile(dir + "list.txt"), "25,\"Cedar, old\"\n1,Ash\n1,Ash\n");
  ASSERT_TRUE(t.listValues("", 0, dir + "all.txt", ""));
  const std::string first = "Ash,1,Y,2020 " + createDateMan().MonthName(0) + " 02\n";
  EXPECT_EQ(kvtest::readFile(dir + "all.txt").substr(0, first.size()), first);
}

TEST_F(DbaseFieldsTest, UpdateAndDeleteFromListFiles) {
  Tdbf t;
  t.setfname(sample());
  const std::string upd = dir + "upd.txt";
  kvtest::writeFile(upd, "BIRCH,7,\"Birch, grey\"\nnobody,1,x\n\"Cedar, old\",9,Cedar\n");
  EXPECT_EQ(t.updateData(upd, "num,name", 0), 2);
  EXPECT_EQ(t.getInteger(1, 1), 7);
  EXPECT_EQ(t.getString(0, 1), "Birch, grey");
  EXPECT_EQ(t.getString(0, 2), "Cedar");
  EXPECT_EQ(t.updateData(dir + "missing.txt", "num", 0), -1);

  // a deleted record is not matched; a repeated identifier takes the next row
  t.insertRowAsCopy(0);
  std::string raw = kvtest::readFile(t.filename());
  raw[t.headersize + 2 * t.recordsize] = '*'; // "Birch, grey" marked deleted
  kvtest::writeFile(t.filename(), raw);
  t.setfname(t.filename());
  const std::string del = dir + "del.txt";
  kvtest::writeFile(del, "ash\nASH\nash\nbirch, grey\n");
  EXPECT_EQ(t.deleteData(del, 0), 2);
  ASSERT_EQ(t.records(), 2);
  EXPECT_EQ(t.getString(0, 0), "Birch, grey");
  EXPECT_FALSE(t.validRow(0));
  EXPECT_EQ(t.getString(0, 1), "Cedar");
  EXPECT_EQ(t.numOfRecords, 2);
}
