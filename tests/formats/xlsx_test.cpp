// Excel workbook reader: fixtures of xlsxwriter (shared strings), openpyxl
// (inline strings, no spans) and openpyxl files edited with zipfile (rich
// text runs, sheet parts numbered out of order) read as openpyxl reads them;
// a workbook of ogr2ogr read as ogrinfo reads it; hostile archives refused
// with nothing written anywhere; the sheets through the attribute table.
#include <csignal>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "formats/r_xlsx.h"
#include "foundation/r_base.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The Python that has openpyxl and xlsxwriter: the system's, where a user's
// interpreter stands first on the path.
std::string xlsxTestPython() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    const kvtest::ToolResult r = kvtest::runTool({p, "-c", "import openpyxl, xlsxwriter"});
    if (r.exitCode == 0) return p;
  }
  return "";
}

// Every file under a folder, with its size.
std::set<std::string> xlsxTestFiles(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    out.insert(it->path().string());
  return out;
}

// What openpyxl read from the fixtures (make_fixtures.py's report).
struct TxlsxTestCell {
  char kind = '-'; // '-' empty, 's' text, 'd' number
  std::string text;
  double number = 0;
};
struct TxlsxTestBook {
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::vector<TxlsxTestCell>>> sheets;
};

std::vector<std::string> xlsxTestSplit(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    out.push_back(line.substr(from, tab - from));
  out.push_back(line.substr(from));
  return out;
}

std::map<std::string, TxlsxTestBook> xlsxTestReport(const std::string& text) {
  std::map<std::string, TxlsxTestBook> books;
  TxlsxTestBook* book = nullptr;
  std::vector<std::vector<TxlsxTestCell>>* rows = nullptr;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = xlsxTestSplit(line);
    if (f[0] == "book") book = &books[f[1]];
    if (f[0] == "names") book->names.assign(f.begin() + 1, f.end());
    if (f[0] == "sheet") rows = &book->sheets[f[1]];
    if (f[0] != "row") continue;
    rows->emplace_back();
    for (size_t i = 1; i < f.size(); i++) {
      TxlsxTestCell c;
      c.kind = f[i][0];
      if (c.kind == 'd') c.number = std::stod(f[i].substr(2));
      if (c.kind == 's')
        for (size_t k = 2; k < f[i].size(); k++) {
          char ch = f[i][k];
          if (ch == '\\' && k + 1 < f[i].size()) {
            const char e = f[i][++k];
            ch = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
          }
          c.text += ch;
        }
      rows->back().push_back(c);
    }
  }
  return books;
}

// A cell as openpyxl gave it, compared with ours.
void xlsxTestCell(const TxlsxTestCell& want, const std::string& got) {
  if (want.kind == '-') {
    EXPECT_EQ(got, "");
  } else if (want.kind == 's') {
    EXPECT_EQ(got, want.text);
  } else {
    double v = 0;
    ASSERT_TRUE(createOs().StrToDoubleUK(got, v)) << got;
    EXPECT_NEAR(v, want.number, 1e-12 * std::max(1.0, std::fabs(want.number)));
  }
}

} // namespace

class Xlsx : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    python = xlsxTestPython();
    if (python.empty()) return;
    dir = kvtest::freshDir("xlsx-fixtures");
    const kvtest::ToolResult r =
        kvtest::runTool({python, kvtest::sourceDir() + "tests/formats/xlsx/make_fixtures.py", dir});
    if (r.exitCode != 0) {
      python.clear();
      FAIL() << r.err;
    }
    report = xlsxTestReport(r.out);
    kvtest::writeFile(dir + "notzip.xlsx", "name,count\n");
  }
  void SetUp() override {
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl and xlsxwriter is not installed";
  }
  static std::string python, dir;
  static std::map<std::string, TxlsxTestBook> report;
};
std::string Xlsx::python, Xlsx::dir;
std::map<std::string, TxlsxTestBook> Xlsx::report;

TEST_F(Xlsx, SheetsAndCellsAsOpenpyxlReadsThem) {
  for (const char* f : {"xw.xlsx", "opx.xlsx", "rich.xlsx", "order.xlsx"}) {
    SCOPED_TRACE(f);
    const TxlsxTestBook& book = report[f];
    TxlsxRead r(dir + f);
    ASSERT_EQ(r.sheets().size(), book.names.size()) << r.err();
    std::vector<std::string> names;
    names.push_back("left over");
    ASSERT_TRUE(TxlsxRead::getSheets(dir + f, names));
    EXPECT_EQ(names, book.names) << "the list holds the names alone, in workbook order";
    EXPECT_EQ(std::vector<std::string>(r.sheets().begin(), r.sheets().end()), book.names);
    for (const std::string& sheet : r.sheets()) {
      SCOPED_TRACE(sheet);
      ASSERT_TRUE(r.setSheet(sheet)) << r.err();
      EXPECT_TRUE(r.complete);
      const auto& rows = book.sheets.at(sheet);
      ASSERT_EQ(r.records(), int32_t(rows.size()) - 1);
      ASSERT_TRUE(r.columns());
      ASSERT_EQ(r.columns()->getcount(), int32_t(rows[0].size()));
      for (size_t c = 0; c < rows[0].size(); c++)
        EXPECT_EQ(r.columns()->getName(int32_t(c)), rows[0][c].text);
      for (size_t row = 1; row < rows.size(); row++)
        for (size_t c = 0; c < rows[row].size(); c++) {
          SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(c));
          xlsxTestCell(rows[row][c], r.getItem(int32_t(c), int32_t(row - 1)));
        }
    }
  }
  // the first data row's text column is text, the numbers' column a number
  TxlsxRead r(dir + "opx.xlsx");
  ASSERT_TRUE(r.setSheet("First"));
  EXPECT_EQ(r.columns()->getitem(0)->datatype(), ftInteger);
  EXPECT_EQ(r.columns()->getitem(1)->datatype(), ftString);
  EXPECT_EQ(r.columns()->getitem(2)->datatype(), ftFloat);
  EXPECT_TRUE(r.columns()->getitem(0)->readOnly);
  EXPECT_EQ(r.getItem(1, 2), std::string(300, 'x'));
  // saved as CSV, the listed rows in order
  ASSERT_TRUE(r.saveToCsv(dir + "first.csv", TiList{2, 0}));
  EXPECT_EQ(kvtest::readFile(dir + "first.csv"), "\"id\",\"text\",\"value\"\r\n3,\"" +
                                                     std::string(300, 'x') +
                                                     "\",1.2345\r\n1,\"alpha\",1.5\r\n");
}

TEST_F(Xlsx, AgreesWithOgrinfo) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string d = kvtest::freshDir("xlsx-ogr");
  ASSERT_TRUE(kvtest::writeFile(d + "one.csv",
                                "name,n,x,when,at\n\"a, b\",1,1.5,2024-02-29,2024-02-29 13:45:30\n"
                                "\"said \"\"hi\"\"\",2,-0.25,1900-03-01,1999-12-31 "
                                "23:59:59\nc,,3,,\n"));
  ASSERT_TRUE(kvtest::writeFile(d + "two.csv", "code,label\nK1,first\nK2,second\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "XLSX", "-oo", "AUTODETECT_TYPE=YES", "-nln",
                             "Sheet one", d + "book.xlsx", d + "one.csv"})
                .exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-update", "-oo", "AUTODETECT_TYPE=YES", "-nln", "Later",
                             d + "book.xlsx", d + "two.csv"})
                .exitCode,
            0);
  const kvtest::ToolResult info = kvtest::runTool(
      {"ogrinfo", "-ro", "-al", "--config", "OGR_XLSX_HEADERS", "FORCE", d + "book.xlsx"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // "Layer name: X" and then each feature's "  field (Type) = value" lines;
  // ogrinfo leaves out the fields of empty cells
  std::vector<std::string> layers;
  std::vector<std::vector<std::map<std::string, std::string>>> values;
  std::istringstream in(info.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Layer name: ", 0) == 0) {
      layers.push_back(line.substr(12));
      values.emplace_back();
    } else if (line.rfind("OGRFeature(", 0) == 0) {
      values.back().emplace_back();
    } else if (line.rfind("  ", 0) == 0 && line.find(") = ") != std::string::npos &&
               !values.empty() && !values.back().empty()) {
      const std::string field = line.substr(2, line.find(" (") - 2);
      std::string v = line.substr(line.find(") = ") + 4);
      // ogrinfo writes dates "yyyy/mm/dd hh:mm:ss"; ours are ISO 8601
      if (line.find(" (Date) = ") != std::string::npos ||
          line.find(" (DateTime) = ") != std::string::npos)
        for (char& ch : v) ch = ch == '/' ? '-' : ch == ' ' ? 'T' : ch;
      values.back().back()[field] = v;
    }
  }
  TxlsxRead r(d + "book.xlsx");
  ASSERT_EQ(std::vector<std::string>(r.sheets().begin(), r.sheets().end()), layers);
  for (size_t s = 0; s < layers.size(); s++) {
    SCOPED_TRACE(layers[s]);
    ASSERT_TRUE(r.setSheet(layers[s]));
    ASSERT_EQ(size_t(r.records()), values[s].size());
    for (size_t row = 0; row < values[s].size(); row++)
      for (int32_t c = 0; c < r.columns()->getcount(); c++) {
        const auto it = values[s][row].find(r.columns()->getName(c));
        const std::string want = it == values[s][row].end() ? "" : it->second;
        const std::string got = r.getItem(c, int32_t(row));
        double a = 0, b = 0;
        if (createOs().StrToDoubleUK(want, a) && createOs().StrToDoubleUK(got, b))
          EXPECT_DOUBLE_EQ(a, b);
        else
          EXPECT_EQ(got, want);
      }
  }
}

// Date cells: numbers in a built-in or custom date format, also in a 1904
// workbook, read as ISO dates; a time-only format and a plain number stay
// numbers.
TEST_F(Xlsx, DateCellsReadAsDates) {
  const std::string d = kvtest::freshDir("xlsx-dates");
  for (const bool from1904 : {false, true}) {
    SCOPED_TRACE(from1904 ? "1904" : "1900");
    const std::string book = d + (from1904 ? "b1904.xlsx" : "b1900.xlsx");
    const kvtest::ToolResult r = kvtest::runTool(
        {python, "-c",
         "import openpyxl, sys, datetime\n"
         "b = openpyxl.Workbook(); s = b.active; s.title = 'Dates'\n"
         "b.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904 if sys.argv[2] == '1' else "
         "b.epoch\n"
         "s.append(['builtin', 'custom', 'stamp', 'time', 'plain'])\n"
         "s.append([datetime.date(2024, 2, 29), datetime.date(1900, 1, 1), "
         "datetime.datetime(2024, 2, 29, 13, 45, 30), datetime.time(6, 30), 45351])\n"
         "s['A2'].number_format = 'yyyy-mm-dd'; s['B2'].number_format = '[$-809]dd\\\\ mmmm "
         "yyyy;@'\n"
         "s['C2'].number_format = 'dd/mm/yy hh:mm:ss'; s['D2'].number_format = 'hh:mm'\n"
         "b.save(sys.argv[1])\n",
         book, from1904 ? "1" : "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TxlsxRead x(book);
    ASSERT_TRUE(x.setSheet("Dates")) << x.err();
    ASSERT_EQ(x.records(), 1);
    EXPECT_EQ(x.getItem(0, 0), "2024-02-29");
    // a 1904 workbook holds 1900 as a negative number, which no date format shows
    EXPECT_EQ(x.getItem(1, 0), from1904 ? "-1460" : "1900-01-01");
    EXPECT_EQ(x.getItem(2, 0), "2024-02-29T13:45:30");
    EXPECT_EQ(x.getItem(3, 0), "0.2708333333333333");
    EXPECT_EQ(x.getItem(4, 0), "45351");
  }
}

TEST_F(Xlsx, HostileArchivesFailClearlyAndWriteNothing) {
  // the environment makes the program's own folders on first use: made
  // before the listing, so that the test runs alike alone and in the suite
  createOs();
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  const std::set<std::string> homeBefore = xlsxTestFiles(home), tmpBefore = xlsxTestFiles(tmp);
  struct Case {
    const char* id;
    const char* file;
    bool opens;
    const char* error;
  };
  const Case cases[] = {
      {"dotdot", "hostile-dotdot.xlsx", false, "holds an entry named \"../x\""},
      {"absolute", "hostile-absolute.xlsx", false, "holds an entry named \"/tmp/abs.xml\""},
      {"backslash", "hostile-backslash.xlsx", false, "holds an entry named \"xl\\..\\..\\x\""},
      {"bomb", "hostile-bomb.xlsx", true, "past the limit of 512 MiB"},
      {"wide", "hostile-wide.xlsx", true, "past the last column XFD"},
      {"not-zip", "notzip.xlsx", false, "not a workbook"},
  };
  // the process's highest resident size so far, MiB
  auto peakMiB = [] {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const double peakBefore = peakMiB();
    TxlsxRead r(dir + c.file);
    EXPECT_EQ(!r.sheets().empty(), c.opens) << r.err();
    if (c.opens) {
      EXPECT_FALSE(r.setSheet(r.sheets().front()) && r.complete);
      EXPECT_LE(r.records(), 3);
    }
    // a part is read a segment at a time: the gigabyte of the bomb never
    // comes near memory
    EXPECT_LT(peakMiB() - peakBefore, 128) << "MiB more at the peak";
    EXPECT_NE(r.err().find(c.error), std::string::npos) << r.err();
    std::vector<std::string> names{"x"};
    if (!c.opens) {
      EXPECT_FALSE(TxlsxRead::getSheets(dir + c.file, names));
      EXPECT_TRUE(names.empty());
    }
  }
  // a sheet whose XML breaks off keeps the rows read before and says so
  TxlsxRead cut(dir + "broken.xlsx");
  ASSERT_TRUE(cut.setSheet("First")) << cut.err();
  EXPECT_FALSE(cut.complete);
  EXPECT_EQ(cut.records(), 2);
  EXPECT_NE(cut.err().find("the sheet breaks off"), std::string::npos) << cut.err();
  // "spans" claiming a million columns change nothing: columns come from the cells
  TxlsxRead s(dir + "spans.xlsx");
  ASSERT_TRUE(s.setSheet("First")) << s.err();
  EXPECT_EQ(s.columns()->getcount(), 3);
  EXPECT_EQ(s.records(), 3);
  EXPECT_EQ(xlsxTestFiles(home), homeBefore);
  EXPECT_EQ(xlsxTestFiles(tmp), tmpBefore);
}

// The sheet's table is a file in the temporary folder: a table larger than
// the database's page cache that meets a file size limit (a full disk
// alike) fails the load with SQLite's cause.
TEST_F(Xlsx, ASheetWhoseTableMeetsAFileSizeLimitFailsClearly) {
  const std::string d = kvtest::freshDir("xlsx-limit");
  const kvtest::ToolResult made = kvtest::runTool(
      {python, "-c",
       "import openpyxl, sys\n"
       "b = openpyxl.Workbook(); s = b.active\n"
       "for i in range(40000): s.append(['row %d' % i, 'text ' * 20 + str(i), i * 0.5])\n"
       "b.save(sys.argv[1])\n",
       d + "big.xlsx"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  {
    TxlsxRead whole(d + "big.xlsx");
    ASSERT_TRUE(whole.setSheet(whole.sheets().front())) << whole.err();
    EXPECT_EQ(whole.records(), 39999);
  }
  const kvtest::ToolResult child = kvtest::runInChild([&] {
    signal(SIGXFSZ, SIG_IGN); // as the program: a write past the limit fails with EFBIG
    // room for the parts' segments, not for the table beyond its page cache
    struct rlimit lim {
      1 << 20, 1 << 20
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    TxlsxRead r(d + "big.xlsx");
    const bool ok = r.setSheet(r.sheets().front()) && r.complete;
    return (ok ? "1" : "0") + r.err();
  });
  ASSERT_EQ(child.exitCode, 0);
  const std::string& got = child.out;
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], '0') << got;
  EXPECT_NE(got.find("cannot store the sheet: "), std::string::npos) << got;
  EXPECT_TRUE(got.find("full") != std::string::npos || got.find("I/O") != std::string::npos) << got;
}

// The attribute table opens a workbook once the kind is registered, as the
// program does at start: the sheets as its tables, a chosen sheet's cells,
// read only.
TEST_F(Xlsx, SheetsThroughTheAttributeTable) {
  registerWorkbookTables();
  Tdata d;
  d.setname(dir + "xw.xlsx");
  ASSERT_TRUE(d.source()) << d.err();
  ASSERT_TRUE(d.tables());
  EXPECT_EQ(*d.tables(), (TStrings{"Zeta", "Alpha", "Middle"}));
  d.setTable("Alpha");
  EXPECT_EQ(d.getRecords(), 3);
  EXPECT_EQ(d.getRawItem(0, 0), "Alpha one");
  EXPECT_EQ(d.getRawItem(3, 1), "no");
  EXPECT_FALSE(d.setrawitem(0, 0, "changed"));
  EXPECT_NE(d.err().find("read only"), std::string::npos);
  ASSERT_TRUE(d.saveAs(dir + "alpha.csv", TiList{1})) << d.err();
  EXPECT_NE(kvtest::readFile(dir + "alpha.csv").find("\"two, \"\"quoted\"\"\",4,0.125,no"),
            std::string::npos)
      << kvtest::readFile(dir + "alpha.csv");
}

// A sheet and shared strings many times the reader's segment, the sheet's
// elements once plain and once with a namespace prefix, and "</row>" inside
// CDATA, a comment and a processing instruction, where no row ends: every
// row reads whole, however the part is cut.
TEST_F(Xlsx, LargePartsReadWholeAcrossSegments) {
  const std::string d = kvtest::freshDir("xlsx-large");
  constexpr int32_t kRows = 40000, kStrings = 30000;
  auto sharedText = [](int32_t i) {
    return "shared string " + std::to_string(i) + std::string(size_t(i % 40), '.');
  };
  auto thirdCell = [](int32_t i) -> std::string {
    if (i % 997 == 0) return "cdata </row> <row> " + std::to_string(i);
    return "  inline " + std::to_string(i) + " ";
  };
  std::string strings = "<?xml version=\"1.0\"?><sst xmlns=\"ns\">";
  for (int32_t i = 0; i < kStrings; i++)
    strings += i % 3 ? "<si><t>" + sharedText(i) + "</t></si>"
                     : "<si><r><t>" + sharedText(i).substr(0, 7) + "</t></r><r><t>" +
                           sharedText(i).substr(7) + "</t></r></si>";
  strings += "</sst>";
  for (const std::string p : {"", "x:"}) {
    std::string sheet = "<?xml version=\"1.0\"?><" + p + "worksheet xmlns:x=\"ns\"><" + p +
                        "sheetData><" + p + "row r=\"1\"><" + p + "c r=\"A1\" t=\"inlineStr\"><" +
                        p + "is><" + p + "t>id</" + p + "t></" + p + "is></" + p + "c><" + p +
                        "c r=\"B1\" t=\"inlineStr\"><" + p + "is><" + p + "t>text</" + p + "t></" +
                        p + "is></" + p + "c><" + p + "c r=\"C1\" t=\"inlineStr\"><" + p + "is><" +
                        p + "t>third</" + p + "t></" + p + "is></" + p + "c></" + p + "row>";
    for (int32_t i = 1; i <= kRows; i++) {
      const std::string r = std::to_string(i + 1);
      sheet += "<" + p + "row r=\"" + r + "\">";
      if (i % 1009 == 0) sheet += "<!-- </row> -- -> -->";
      if (i % 1013 == 0) sheet += "<?note </row> ?>";
      // now and then the attributes spaced out and in single quotes
      sheet +=
          i % 1013 == 0 ? "<" + p + "c\n r = 'A" + r + "' ><" : "<" + p + "c r=\"A" + r + "\"><";
      sheet += p + "v>" + std::to_string(i) + "</" + p + "v></" + p + "c>";
      sheet += "<" + p + "c r=\"B" + r + "\" t=\"s\" note='a>b'><" + p + "v>" +
               std::to_string(i % kStrings) + "</" + p + "v></" + p + "c>";
      const std::string third = thirdCell(i);
      sheet += "<" + p + "c r=\"C" + r + "\" t=\"inlineStr\"><" + p + "is><" + p + "t>" +
               (i % 997 == 0 ? "<![CDATA[" + third + "]]>" : third) + "</" + p + "t></" + p +
               "is></" + p + "c></" + p + "row>";
    }
    sheet += "</" + p + "sheetData></" + p + "worksheet>";
    ASSERT_GT(sheet.size(), size_t(3) << 20);
    ASSERT_TRUE(kvtest::writeFile(d + "sheet" + (p.empty() ? "1" : "2") + ".xml", sheet));
  }
  ASSERT_GT(strings.size(), size_t(1) << 20);
  ASSERT_TRUE(kvtest::writeFile(d + "strings.xml", strings));
  const std::string zip = R"(
import sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "big.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="Plain" r:id="rId1"/>'
               '<sheet name="Prefixed" r:id="rId2"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships>'
               '<Relationship Id="rId1" Target="worksheets/sheet1.xml"/>'
               '<Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>')
    z.write(d + "strings.xml", "xl/sharedStrings.xml")
    z.write(d + "sheet1.xml", "xl/worksheets/sheet1.xml")
    z.write(d + "sheet2.xml", "xl/worksheets/sheet2.xml")
)";
  const kvtest::ToolResult made = kvtest::runTool({python, "-c", zip, d});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  TxlsxRead r(d + "big.xlsx");
  ASSERT_EQ(r.sheets(), (TStrings{"Plain", "Prefixed"})) << r.err();
  for (const std::string& sheet : r.sheets()) {
    SCOPED_TRACE(sheet);
    ASSERT_TRUE(r.setSheet(sheet)) << r.err();
    EXPECT_TRUE(r.complete) << r.err();
    ASSERT_EQ(r.records(), kRows);
    ASSERT_EQ(r.columns()->getcount(), 3);
    EXPECT_EQ(r.columns()->getName(2), "third");
    int32_t wrong = 0;
    for (int32_t i = 1; i <= kRows && wrong < 5; i++) {
      const bool ok = r.getItem(0, i - 1) == std::to_string(i) &&
                      r.getItem(1, i - 1) == sharedText(i % kStrings) &&
                      r.getItem(2, i - 1) == thirdCell(i);
      if (!ok) {
        wrong++;
        ADD_FAILURE() << "row " << i << ": " << r.getItem(0, i - 1) << " | " << r.getItem(1, i - 1)
                      << " | " << r.getItem(2, i - 1);
      }
    }
    // out of order, and after an edit, rows read as well as in order
    EXPECT_EQ(r.getItem(0, 100), "101");
    EXPECT_EQ(r.getItem(0, 7), "8");
    EXPECT_EQ(r.getItem(0, 8), "9");
    ASSERT_TRUE(r.setItem(2, 9, "edited"));
    EXPECT_EQ(r.getItem(0, 9), "10");
    EXPECT_EQ(r.getItem(2, 9), "edited");
    EXPECT_EQ(r.getItem(0, 10), "11");
    EXPECT_EQ(r.getItem(0, kRows - 1), std::to_string(kRows));
  }
}

// A workbook rewritten under a loaded sheet: the refresh reads the new cells
// through the new shared strings, keeps the sheet by name or falls back to
// the first, and keeps the table it had while the file cannot be read.
TEST_F(Xlsx, RefreshFollowsTheRewrittenWorkbook) {
  const std::string d = kvtest::freshDir("xlsx-refresh");
  const std::string book = d + "book.xlsx";
  // each version: sheets in order, each "name:cell,cell;cell,cell" rows
  const std::string write = R"(
import sys, xlsxwriter
path, sheets = sys.argv[1], sys.argv[2]
wb = xlsxwriter.Workbook(path)
for sheet in sheets.split("|"):
    name, rows = sheet.split(":")
    ws = wb.add_worksheet(name)
    for r, row in enumerate(rows.split(";")):
        for c, v in enumerate(row.split(",")):
            ws.write_string(r, c, v)
wb.close()
)";
  int32_t version = 0;
  auto rewrite = [&](const std::string& sheets) {
    const kvtest::ToolResult r = kvtest::runTool({python, "-c", write, book, sheets});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // a distinct modification time for every version, however fast they come
    std::filesystem::last_write_time(book, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(++version));
  };
  auto cells = [](TxlsxRead& r) {
    std::string out;
    for (int32_t row = 0; row < r.records(); row++)
      for (int32_t c = 0; c < r.columns()->getcount(); c++)
        out += r.getItem(c, row) + (c + 1 < r.columns()->getcount() ? "," : ";");
    return out;
  };
  rewrite("One:h1,h2;a,b|Two:k,v;x,first;y,second");
  TxlsxRead r(book);
  ASSERT_TRUE(r.setSheet("Two")) << r.err();
  EXPECT_EQ(cells(r), "x,first;y,second;");
  EXPECT_FALSE(r.OriginalChanged());

  // new order, new strings first: every shared string index moves
  rewrite("Two:k,v;new,row;x,changed;y,second|Three:a;b");
  EXPECT_TRUE(r.OriginalChanged());
  ASSERT_TRUE(r.refreshFromOriginal()) << r.err();
  EXPECT_EQ(r.sheet(), "Two");
  EXPECT_EQ(r.sheets(), (TStrings{"Two", "Three"}));
  EXPECT_EQ(cells(r), "new,row;x,changed;y,second;");
  EXPECT_FALSE(r.OriginalChanged());

  // a file that is no workbook now: the table stays, tried once
  ASSERT_TRUE(kvtest::writeFile(book, "half written"));
  std::filesystem::last_write_time(book, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(++version));
  EXPECT_TRUE(r.OriginalChanged());
  EXPECT_FALSE(r.refreshFromOriginal());
  EXPECT_NE(r.err().find("not a workbook"), std::string::npos) << r.err();
  EXPECT_FALSE(r.OriginalChanged());
  ASSERT_TRUE(r.columns());
  EXPECT_EQ(cells(r), "new,row;x,changed;y,second;");

  // the loaded sheet gone: the first sheet
  rewrite("Only:c1,c2;p,q");
  EXPECT_TRUE(r.OriginalChanged());
  ASSERT_TRUE(r.refreshFromOriginal()) << r.err();
  EXPECT_EQ(r.sheet(), "Only");
  EXPECT_EQ(r.columns()->getName(1), "c2");
  EXPECT_EQ(cells(r), "p,q;");
}

// A layer's link to a sheet, keyed on the object ids: before the layer
// draws, a workbook changed on disk is read again, the same schema object
// refilled and the key index rebuilt (the rows moved); an unchanged or
// unreadable file keeps the table read before.
TEST_F(Xlsx, ALinkedSheetIsReadAgainBeforeTheLayerDraws) {
  registerWorkbookTables();
  const std::string d = kvtest::freshDir("xlsx-linkredraw");
  const std::string book = d + "book.xlsx";
  int32_t version = 0;
  auto rewrite = [&](const std::string& rows) {
    const kvtest::ToolResult r = kvtest::runTool(
        {python, "-c",
         "import sys, xlsxwriter\nwb = xlsxwriter.Workbook(sys.argv[1])\n"
         "wb.add_worksheet('One').write_row(0, 0, ['h'])\nws = wb.add_worksheet('Two')\n"
         "for r, row in enumerate(sys.argv[2].split(';')):\n"
         "    ws.write_row(r, 0, row.split(','))\nwb.close()",
         book, rows});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::filesystem::last_write_time(book, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(++version));
  };
  rewrite("k,v;x,first;y,second");
  TgobArray g;
  g.add(o_point, Txyvalues{{1, 2}});
  g.getItem(0)->setcol(col_id, "y");
  TdataLinkLite link;
  link.setfname(book + "[Two]");
  ASSERT_TRUE(link.data) << "no table";
  link.setInternal("col_id");
  link.setExternal("k");
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "second");
  Tcolumns* schema = &link.data->getcolumns();

  link.StartRedraw(); // unchanged: nothing read
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "second");

  rewrite("k,v,w;new,row,1;y,moved,2;x,first,3");
  link.StartRedraw();
  EXPECT_EQ(&link.data->getcolumns(), schema);
  ASSERT_EQ(schema->getcount(), 3);
  EXPECT_EQ(schema->getName(2), "w");
  EXPECT_EQ(link.data->getRecords(), 3);
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "moved");
  EXPECT_EQ(link.getValue(g.getItem(0), 2), "2");

  ASSERT_TRUE(kvtest::writeFile(book, "half written"));
  std::filesystem::last_write_time(book, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(++version));
  link.StartRedraw();
  EXPECT_NE(link.data->err().find("not a workbook"), std::string::npos) << link.data->err();
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "moved");
}
