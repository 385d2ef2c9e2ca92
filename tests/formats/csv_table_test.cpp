// CSV files as attribute tables: the inferred types and widths, one edited
// cell written back with every other cell as read (judged by Python's csv
// module), the file's own encoding kept, long texts and decimals intact, a
// failed write keeping the original, and the table reached through Tdata.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "storage/r_dataBase.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The rows Python's csv module reads from a file, one line per row, cells
// joined by '|' and shown with repr.
std::string csvTableRows(const std::string& file, const char* encoding = "utf-8") {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import csv,sys\nfor row in csv.reader(open(sys.argv[1],newline='',encoding=sys.argv[2])):"
       "\n print('|'.join(repr(c) for c in row))",
       file, encoding});
  return r.exitCode == 0 ? r.out : "python failed: " + r.err;
}

} // namespace

TEST(CsvTable, TypesWidthsAndHeader) {
  const std::string dir = kvtest::freshDir("csvt-types");
  struct Case {
    const char* id;
    const char* text;
    std::vector<int32_t> types;
    std::vector<const char*> names;
    int32_t records;
  };
  const Case cases[] = {
      {"type-1",
       "name,count,price,open\na,1,2.5,yes\nb,2,3,no\n",
       {ftString, ftInteger, ftFloat, ftBoolean},
       {"name", "count", "price", "open"},
       2},
      {"type-2",
       "a,b,c,d\n1,1,1,yes\n1.5,x,,maybe\n",
       {ftFloat, ftString, ftString, ftString},
       {"a", "b", "c", "d"},
       2},
      {"head-1", "1,2\n3,4\n", {ftInteger, ftInteger}, {"A", "B"}, 2},
      {"head-2", "a,,c\nx,y,z\n", {ftString, ftString, ftString}, {"A", "B", "C"}, 2},
      {"short-1", "a,b\n1\n2,3\n", {ftInteger, ftString}, {"a", "b"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", c.text));
    Tcsv t;
    ASSERT_TRUE(t.setFilename(dir + "t.csv")) << t.err();
    ASSERT_EQ(t.columns().getcount(), int32_t(c.types.size()));
    for (size_t i = 0; i < c.types.size(); i++) {
      EXPECT_EQ(t.columns().getitem(int32_t(i))->datatype(), c.types[i]) << i;
      EXPECT_EQ(t.columns().getName(int32_t(i)), c.names[i]);
    }
    EXPECT_EQ(t.records(), c.records);
  }
  // text widths: the longest text + 10, at most 254
  ASSERT_TRUE(kvtest::writeFile(dir + "w.csv", "a,b\nabcdefg," + std::string(250, 'x') + "\n"));
  Tcsv t;
  ASSERT_TRUE(t.setFilename(dir + "w.csv"));
  EXPECT_EQ(t.columns().getitem(0)->dbfwidth, 17);
  EXPECT_EQ(t.columns().getitem(1)->dbfwidth, 254);
  EXPECT_FALSE(t.setFilename(dir + "missing.csv"));
  EXPECT_NE(t.err().find("no such file"), std::string::npos);
  EXPECT_EQ(t.records(), 0);
}

// One cell edited and written back: Python's rows of the old and new files
// differ in that cell alone, in files with quoted commas, doubled quotes,
// line breaks, a 300-character text, 1.2345, blanks kept, a short line and a
// missing final line break; UTF-8 with a mark, UTF-16 and Windows-1252 files
// keep their encoding.
TEST(CsvTable, AnEditChangesThatCellAlone) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("csvt-edit");
  const std::string longText(300, 'L');
  const std::string body = "name,value,note\n"
                           "\"Smith, J\",1.2345,\"said \"\"hi\"\"\"\n"
                           "\"two\nlines\",2," +
                           longText +
                           "\n"
                           " padded ,007,short\n"
                           "only\n"
                           "last,5,caf\xC3\xA9";
  struct Case {
    const char* id;
    std::string bytes;
    const char* pyEncoding;
  };
  std::string utf16 = "\xFF\xFE";
  for (unsigned char ch : std::string(body)) {
    // the body is ASCII but for one é (U+00E9)
    if (ch == 0xC3) continue;
    utf16 += char(ch == 0xA9 ? 0xE9 : ch);
    utf16 += '\0';
  }
  std::string cp1252 = body;
  cp1252.replace(cp1252.find("\xC3\xA9"), 2, "\xE9");
  const Case cases[] = {
      {"utf8", body, "utf-8"},
      {"utf8bom", "\xEF\xBB\xBF" + body, "utf-8-sig"},
      {"utf16", utf16, "utf-16"},
      {"cp1252", cp1252, "cp1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string file = dir + c.id + ".csv";
    ASSERT_TRUE(kvtest::writeFile(file, c.bytes));
    const std::string before = csvTableRows(file, c.pyEncoding);
    Tcsv t;
    ASSERT_TRUE(t.setFilename(file)) << t.err();
    ASSERT_EQ(t.records(), 5);
    EXPECT_EQ(t.getItem(0, 0), "Smith, J");
    EXPECT_EQ(t.getItem(2, 0), "said \"hi\"");
    EXPECT_EQ(t.getItem(0, 1), "two\nlines");
    EXPECT_EQ(t.getItem(2, 1), longText);
    EXPECT_EQ(t.getItem(1, 0), "1.2345");
    EXPECT_EQ(t.getItem(2, 4), "caf\xC3\xA9");
    ASSERT_TRUE(t.setItem(2, 2, "new, \"text\""));
    ASSERT_TRUE(t.updateOriginal()) << t.err();
    std::string expected = before;
    expected.replace(expected.find("' padded '|'007'|'short'"), 24,
                     "' padded '|'007'|'new, \"text\"'");
    EXPECT_EQ(csvTableRows(file, c.pyEncoding), expected);
    if (c.bytes.compare(0, 2, "\xFF\xFE") == 0) {
      EXPECT_EQ(kvtest::readFile(file).compare(0, 2, "\xFF\xFE"), 0);
    }
  }
  // the untouched cells of the UTF-8 file are byte for byte as read
  const std::string after = kvtest::readFile(dir + "utf8.csv");
  EXPECT_EQ(after.substr(0, 60), body.substr(0, 60));
  EXPECT_EQ(after.substr(after.size() - 10), body.substr(body.size() - 10));
}

TEST(CsvTable, AFailedWriteKeepsTheOriginalAndSaysSo) {
  const std::string dir = kvtest::freshDir("csvt-fail");
  std::string text = "a,b\n";
  for (int i = 0; i < 200; i++) text += std::to_string(i) + "," + std::string(60, 'v') + "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", text));
  Tcsv t;
  ASSERT_TRUE(t.setFilename(dir + "t.csv"));
  for (int i = 0; i < 200; i++) ASSERT_TRUE(t.setItem(1, i, std::string(120, 'w')));
  const bool ok = kvtest::underFileSizeLimit(16384, [&] { return t.updateOriginal(); });
  EXPECT_FALSE(ok);
  EXPECT_NE(t.err().find("File too large"), std::string::npos) << t.err();
  EXPECT_NE(t.err().find("left as it was"), std::string::npos) << t.err();
  EXPECT_EQ(kvtest::readFile(dir + "t.csv"), text);
  const auto files = std::distance(std::filesystem::directory_iterator(dir),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 1) << "no temporary file left beside it";
}

// The attribute table reaches a CSV file once the kind is registered, as the
// program does at start: cells, an edit written back, rows saved as CSV and
// as a dBase table.
TEST(CsvTable, ThroughTheAttributeTable) {
  KV_NEED_TOOL("python3");
  registerCsvTables();
  const std::string dir = kvtest::freshDir("csvt-data");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "name,n\r\n\"a,b\",1\r\nc,2\r\nd,3\r\n"));
  Tdata d;
  d.setname(dir + "t.csv");
  ASSERT_TRUE(d.source()) << d.err();
  EXPECT_EQ(d.getRecords(), 3);
  EXPECT_EQ(d.getcolumns().getName(1), "n");
  EXPECT_EQ(d.getRawItem(0, 0), "a,b");
  ASSERT_TRUE(d.setrawitem(1, 1, "20"));
  EXPECT_TRUE(d.changed());
  ASSERT_TRUE(d.updateOriginal()) << d.err();
  EXPECT_EQ(kvtest::readFile(dir + "t.csv"), "name,n\r\n\"a,b\",1\r\nc,20\r\nd,3\r\n");
  ASSERT_TRUE(d.saveAs(dir + "two.csv", TiList{2, 0})) << d.err();
  EXPECT_EQ(csvTableRows(dir + "two.csv"), "'name'|'n'\n'd'|'3'\n'a,b'|'1'\n");
  ASSERT_TRUE(d.saveAs(dir + "all.dbf")) << d.err();
  Tdata back;
  back.setname(dir + "all.dbf");
  ASSERT_TRUE(back.source()) << back.err();
  EXPECT_EQ(back.getRecords(), 3);
  EXPECT_EQ(back.getRawItem(0, 0), "a,b");
  EXPECT_EQ(back.getRawItem(1, 1), "20");
}
