// dBase tables: the builder's bytes, cells by type and code page, row
// operations, read-only files, damaged files, and GDAL as judge both ways.
#include "foundation/r_base.h"
#include "storage/r_dbase.h"
#include "storage/r_dataBase.h"

#include <sys/stat.h>

#include <functional>

#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class DbaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("dbase");
  }
  // A table of C NAME 20, N COUNT 8.2, L FLAG 1, D WHEN 8, N NUM 6 with `rows` rows.
  std::string sample(int rows) {
    const std::string file = dir + "sample.dbf";
    TdbfMake m;
    m.add("name", 'C', 20, 0);
    m.add("count", 'N', 8, 2);
    m.add("flag", 'L', 1, 0);
    m.add("when", 'D', 8, 0);
    m.add("num", 'N', 6, 0);
    EXPECT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (int i = 0; i < rows; ++i) {
      const int32_t r = t.addrow();
      t.setStringValue(0, r, "row " + std::to_string(i));
      t.setIntegerValue(4, r, i);
    }
    return file;
  }
  std::string dir;
};

uint16_t u16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

} // namespace

TEST_F(DbaseTest, BuilderWritesTheExactLayout) {
  Tcolumns cols;
  cols.Add(ftString, "road name");
  const std::string file = dir + "road.dbf";
  TdbfMake m;
  m.add(cols);
  ASSERT_TRUE(m.save(file));
  const std::string b = kvtest::readFile(file);
  ASSERT_EQ(b.size(), 65u);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(u16(b, 8), 65);
  EXPECT_EQ(u16(b, 10), 41);
  EXPECT_EQ(b.substr(32, 11), std::string("ROAD_NAME\0\0", 11));
  EXPECT_EQ(b[43], 'C');
  EXPECT_EQ(uint8_t(b[48]), 40);
  EXPECT_EQ(b[49], 0);
  EXPECT_EQ(b[64], 0x0D);
  EXPECT_EQ(m.reclength, 41);
  EXPECT_FALSE(m.save(file)); // a builder makes one table

  // lower case kept on request; long names cut to 11 with no NUL; widths over 255
  TdbfMake m2;
  m2.allowLowerCase = true;
  EXPECT_EQ(m2.add("road name", 'C', 10, 0), 0);
  EXPECT_EQ(m2.add("averyveryverylongname", 'C', 300, 0), 1);
  ASSERT_TRUE(m2.save(dir + "lower.dbf"));
  const std::string b2 = kvtest::readFile(dir + "lower.dbf");
  EXPECT_EQ(b2.substr(32, 11), std::string("road_name\0\0", 11));
  EXPECT_EQ(b2.substr(64, 11), "averyveryve");
  EXPECT_EQ(uint8_t(b2[64 + 16]), 44);
  EXPECT_EQ(u16(b2, 10), 1 + 10 + 44);

  // widths and decimals from a schema; the caller's columns are not changed
  Tcolumns s;
  s.Add(ftBoolean, "b");
  s.Add(ftFloat, "f");
  Tcolumn* dt = s.Add(ftDateTime, "dt"); // its own width and decimals
  dt->dbfwidth = 19;
  dt->decplaces = 2;
  s.Add(ftInteger, "i");
  TdbfMake m3;
  m3.add(s);
  ASSERT_TRUE(m3.save(dir + "types.dbf"));
  Tdbf t;
  t.setfname(dir + "types.dbf");
  ASSERT_EQ(t.getcols(), 4);
  const struct {
    int32_t width, dec, type;
  } want[] = {{4, 0, ftBoolean}, {16, 2, ftFloat}, {19, 2, ftDate}, {10, 0, ftInteger}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.ColumnWidth(i), want[i].width);
    EXPECT_EQ(t.ColumnDecPlaces(i), want[i].dec);
    EXPECT_EQ(t.ColumnType(i), want[i].type);
    EXPECT_EQ(t.columns.getitem(i)->width, 8 * want[i].width);
  }
  EXPECT_EQ(dt->dbfwidth, 19);

  // no fields: nothing written, an existing file untouched
  kvtest::writeFile(dir + "keep.dbf", "keep");
  TdbfMake empty;
  EXPECT_FALSE(empty.save(dir + "keep.dbf"));
  EXPECT_EQ(kvtest::readFile(dir + "keep.dbf"), "keep");
}

TEST_F(DbaseTest, CellsByType) {
  Tdbf t;
  t.setfname(sample(2));
  ASSERT_EQ(t.records(), 2);
  EXPECT_EQ(t.ColumnFromName("COUNT"), 1);
  EXPECT_EQ(t.ColumnFromName("when"), 3);
  // empty cells by type
  EXPECT_EQ(t.getString(1, 0), os.DoubleToStr(0.0, 2));
  EXPECT_EQ(t.getString(2, 0), "N");
  EXPECT_EQ(t.getRow(0), (TStrings{"row 0", os.DoubleToStr(0.0, 2), "no", "", "0"}));
  EXPECT_EQ(t.getInteger(4, 1), 1);

  ASSERT_TRUE(t.setDoubleValue(1, 0, 3.14159));
  std::string raw = kvtest::readFile(t.filename());
  EXPECT_EQ(raw.substr(t.headersize + 21, 8), "    3.14");
  EXPECT_DOUBLE_EQ(t.getDouble(1, 0), 3.14);
  EXPECT_TRUE(t.validValue);

  const struct {
    const char* id;
    const char* written;
    const char* stored;
  } dates[] = {{"read form", "2024 March 05", "20240305"},
               {"iso with time", "2023-11-09 10:30:00", "20231109"},
               {"digits", "19991231", "19991231"},
               {"unknown month", "2024 Foo 05", "20240005"}};
  for (const auto& c : dates) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(t.setStringValue(3, 1, c.written));
    t.wantRawDate = true;
    EXPECT_EQ(t.getString(3, 1), c.stored);
    t.wantRawDate = false;
  }
  t.setDateValue(3, 1, 2024, 3, 5);
  EXPECT_EQ(t.getString(3, 1), "2024 March 05");
  const double d = t.getDate(3, 1);
  EXPECT_TRUE(t.validValue);
  t.setDateValue(3, 0, d);
  EXPECT_EQ(t.getString(3, 0), "2024 March 05");
  t.Str2Date("20230230");
  EXPECT_FALSE(t.validValue);

  const struct {
    const char* text;
    bool value, valid;
  } bools[] = {{"yes", true, true}, {"T", true, true}, {"n", false, true}, {"1", false, false}};
  for (const auto& c : bools) {
    SCOPED_TRACE(c.text);
    t.setStringValue(0, 0, c.text);
    EXPECT_EQ(t.getBoolean(0, 0), c.value);
    EXPECT_EQ(t.validValue, c.valid);
  }
  t.setStringValue(0, 0, "abc");
  EXPECT_EQ(t.getInteger(0, 0), 0);
  EXPECT_FALSE(t.validValue);
  // longer texts are cut at the width; rows outside the table are refused
  t.setStringValue(0, 1, std::string(30, 'x'));
  EXPECT_EQ(t.getString(0, 1), std::string(20, 'x'));
  EXPECT_FALSE(t.setStringValue(0, 2, "x"));
  EXPECT_EQ(t.getString(0, 5), "");
  EXPECT_EQ(t.findRowFromValue(4, "1"), 1);
  EXPECT_EQ(t.findRowFromValue(0, "nothing"), -1);
}

TEST_F(DbaseTest, TextCellsUseTheDeclaredCodePage) {
  Tdbf t;
  t.setfname(sample(1));
  ASSERT_EQ(t.codePage(), 850);
  ASSERT_TRUE(t.setStringValue(0, 0, "£5 café"));
  const std::string raw = kvtest::readFile(t.filename());
  const std::string cell = raw.substr(t.headersize + 1, 7);
  EXPECT_EQ(uint8_t(cell[0]), 0x9C);
  EXPECT_EQ(uint8_t(cell[6]), 0x82); // é
  EXPECT_EQ(t.getString(0, 0), "£5 café");
  // a letter code page 850 has no place for is refused, whatever the switch
  t.supressOEM = true;
  EXPECT_FALSE(t.setStringValue(0, 0, "£5 Ŵ café"));
  EXPECT_NE(t.err().find("Ŵ"), std::string::npos) << t.err();
  EXPECT_EQ(kvtest::readFile(t.filename()), raw);
  EXPECT_EQ(t.getString(0, 0), "£5 café");
  // a builder refuses such a name in the same way
  TdbfMake m;
  m.add("ŵyn", 'C', 5, 0);
  EXPECT_FALSE(m.save(dir + "name.dbf"));
  EXPECT_FALSE(os.FileExists(dir + "name.dbf"));
}

TEST_F(DbaseTest, NullNumbersWideNumbersAndOddHeaders) {
  const std::string file = sample(2);
  std::string raw = kvtest::readFile(file);
  const size_t rec = 65 + 32 * 4; // header length of the sample
  // GDAL writes a null number as a field full of "*"
  raw.replace(rec + 21, 8, "********");
  raw.replace(rec + 38, 6, "******");
  kvtest::writeFile(file, raw);
  {
    Tdbf t;
    t.setfname(file);
    EXPECT_EQ(t.getString(1, 0), "");
    EXPECT_EQ(t.getString(4, 0), "");
    EXPECT_EQ(t.getInteger(4, 0), 0);
    EXPECT_FALSE(t.validValue);
    TreadDbf r;
    r.setfname(file);
    EXPECT_EQ(r.getString(1, 0), "");
    EXPECT_EQ(r.getString(4, 0), "");

    // a number too wide for its field is refused, the cell kept
    const std::string before = kvtest::readFile(file);
    const struct {
      const char* id;
      std::function<bool()> write;
    } wide[] = {
        {"wide-1 float", [&] { return t.setDoubleValue(1, 1, 123456789.5); }},
        {"wide-2 integer", [&] { return t.setIntegerValue(4, 1, 1234567); }},
        {"wide-3 text", [&] { return t.setStringValue(4, 1, "1234567"); }},
        {"wide-4 negative", [&] { return t.setDoubleValue(1, 1, -12345.678); }},
    };
    for (const auto& c : wide) {
      SCOPED_TRACE(c.id);
      EXPECT_FALSE(c.write());
      EXPECT_NE(t.err().find("too wide"), std::string::npos) << t.err();
      EXPECT_EQ(kvtest::readFile(file), before);
    }
    EXPECT_TRUE(t.setDoubleValue(1, 1, 12345.67)); // exactly 8 wide
    EXPECT_DOUBLE_EQ(t.getDouble(1, 1), 12345.67);
  }

  // a 0x30 table's header holds a back-link area after the 0x0D byte
  std::string vfp = raw.substr(0, 32 + 32 * 5 + 1) + std::string(263, '\0');
  vfp[0] = 0x30;
  const uint16_t hl = uint16_t(vfp.size());
  vfp[8] = char(hl & 0xFF);
  vfp[9] = char(hl >> 8);
  vfp += raw.substr(rec);
  kvtest::writeFile(dir + "vfp.dbf", vfp);
  Tdbf v;
  v.setfname(dir + "vfp.dbf");
  EXPECT_EQ(v.getcols(), 5);
  EXPECT_EQ(v.records(), 2);
  EXPECT_EQ(v.getString(0, 1), "row 1");
  TreadDbf vr;
  vr.setfname(dir + "vfp.dbf");
  EXPECT_EQ(vr.getcols(), 5);

  // a field of width 0 makes no table, for reading or writing
  std::string zero = raw;
  zero[32 + 32 * 2 + 16] = 0;
  kvtest::writeFile(dir + "zero.dbf", zero);
  Tdbf z;
  z.setfname(dir + "zero.dbf");
  EXPECT_FALSE(z.isOpen());
  EXPECT_NE(z.err().find("width of 0"), std::string::npos) << z.err();
  TreadDbf zr;
  zr.setfname(dir + "zero.dbf");
  EXPECT_EQ(zr.getcols(), 0);
  TStrings row;
  zr.getRow(row);
  EXPECT_TRUE(row.empty());
  TdbfMake m;
  m.add("empty", 'C', 0, 0);
  EXPECT_FALSE(m.save(dir + "zero2.dbf"));
}

// Tables GDAL writes in each code page read back equal, and what we write
// into them reads back equal in ogrinfo.
TEST_F(DbaseTest, CodePagesOfGdalTablesBothWays) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string full = "£5 café Über ñ ŵ";
  const std::string latin = "£5 café Über ñ";
  const struct {
    const char* id;
    const char* encoding;
    int32_t codepage;
    std::string text; // what the code page can hold
  } cases[] = {
      {"cp-1 ldid 0x57", "LDID/87", 1252, latin}, {"cp-2 cp850", "CP850", 850, latin},
      {"cp-3 cp437", "CP437", 437, latin},        {"cp-4 cp1252", "CP1252", 1252, latin},
      {"cp-5 utf8", "UTF-8", 65001, full},        {"cp-6 latin1", "ISO-8859-1", 28591, latin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string sub = dir + std::to_string(&c - cases) + "/";
    const std::string csv = dir + "cp" + std::to_string(&c - cases) + ".csv";
    kvtest::writeFile(csv, "id,name\n1,\"" + c.text + "\"\n2,x\n");
    auto r = kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-lco",
                              std::string("ENCODING=") + c.encoding, sub, csv});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dbf = sub + "cp" + std::to_string(&c - cases) + ".dbf";
    Tdbf t;
    t.setfname(dbf);
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.codePage(), c.codepage);
    const int32_t name = t.ColumnFromName("name");
    EXPECT_EQ(t.getString(name, 0), c.text);
    TreadDbf rd;
    rd.setfname(dbf);
    EXPECT_EQ(rd.getString(name, 0), c.text);

    // written by us, read by GDAL
    const std::string back = "ñ Über " + c.text;
    ASSERT_TRUE(t.setStringValue(name, 1, back)) << t.err();
    r = kvtest::runTool({"ogrinfo", "-al", "-q", dbf});
    EXPECT_NE(r.out.find("name (String) = " + back), std::string::npos) << r.out;
    // a letter the code page cannot hold is refused
    if (c.codepage != 65001) {
      EXPECT_FALSE(t.setStringValue(name, 1, "ŵ"));
      EXPECT_EQ(t.getString(name, 1), back);
    }
    t.setfname("");

    // the attribute table's working copy keeps the code page of the user's
    // file, ".cpg" included, and so do its extracts
    Tdata d;
    d.setname(dbf);
    ASSERT_EQ(d.getRawItem(name, 0), c.text);
    ASSERT_TRUE(d.setrawitem(name, 0, "Über " + c.text)) << d.err();
    ASSERT_TRUE(d.updateOriginal()) << d.err();
    ASSERT_TRUE(d.saveAs(sub + "extract.dbf", {0}));
    for (const std::string& f : {dbf, sub + "extract.dbf"}) {
      r = kvtest::runTool({"ogrinfo", "-al", "-q", f});
      EXPECT_NE(r.out.find("name (String) = Über " + c.text), std::string::npos) << f << r.out;
    }
  }
}
TEST_F(DbaseTest, RowOperations) {
  Tdbf t;
  t.setfname(sample(3));
  ASSERT_TRUE(t.Swaprows(0, 1));
  EXPECT_EQ(t.getString(0, 0), "row 1");
  EXPECT_FALSE(t.Swaprows(0, 3));
  EXPECT_TRUE(t.MoveRowDown(0));
  EXPECT_EQ(t.getString(0, 1), "row 1");

  ASSERT_TRUE(t.insertRowAsCopy(1));
  EXPECT_EQ(t.records(), 4);
  EXPECT_EQ(t.getString(0, 1), "row 1");
  EXPECT_EQ(t.getString(0, 2), "row 1");
  EXPECT_FALSE(t.insertRow(4));

  // a record marked deleted leaves the stated count alone when it fits
  std::string raw = kvtest::readFile(t.filename());
  raw[t.headersize + 3 * t.recordsize] = '*';
  kvtest::writeFile(t.filename(), raw);
  t.setfname(t.filename());
  EXPECT_FALSE(t.validRow(3));
  EXPECT_EQ(t.findRowFromValue(0, "row 2"), -1);
  ASSERT_TRUE(t.deleteRow(3));
  EXPECT_EQ(t.records(), 3);
  EXPECT_EQ(t.numOfRecords, 3);
  ASSERT_TRUE(t.deleteRow(0));
  EXPECT_FALSE(t.deleteRow(2));
  t.setfname(t.filename());
  EXPECT_EQ(t.records(), 2);
  EXPECT_EQ(t.numOfRecords, 2);
  EXPECT_EQ(kvtest::readFile(t.filename()).size(), size_t(t.headersize + 2 * t.recordsize));
}

// Rows read one after another come in blocks: every row still reads as
// stored, across block ends, and after the table's own edits, deletions and
// appends.
TEST_F(DbaseTest, RowsReadOnFollowTheTablesOwnEdits) {
  Tdbf t;
  t.setfname(sample(3000)); // 44-byte records: three blocks of read-ahead
  for (int32_t r = 0; r < t.records(); ++r)
    ASSERT_EQ(t.getString(0, r), "row " + std::to_string(r)) << r;
  for (int32_t r = 0; r < 10; ++r) t.getString(0, r);
  ASSERT_TRUE(t.setStringValue(0, 5, "changed"));
  EXPECT_EQ(t.getString(0, 5), "changed");
  EXPECT_EQ(t.getString(0, 6), "row 6");
  ASSERT_TRUE(t.deleteRow(3));
  EXPECT_EQ(t.getString(0, 3), "row 4");
  EXPECT_EQ(t.getString(0, 4), "changed");
  const int32_t added = t.addrow();
  ASSERT_TRUE(t.setStringValue(0, added, "last"));
  for (int32_t r = added - 3; r <= added; ++r) t.getString(0, r);
  EXPECT_EQ(t.getString(0, added - 1), "row 2999");
  EXPECT_EQ(t.getString(0, added), "last");
  // Reading on past the last row reads nothing.
  EXPECT_EQ(t.getString(0, added + 1), "");
}

TEST_F(DbaseTest, RecordCountsComeFromTheFileSize) {
  const std::string file = sample(3);
  std::string raw = kvtest::readFile(file);
  Tdbf t;
  const struct {
    const char* id;
    std::string bytes;
    int32_t rows, stated;
  } cases[] = {
      {"extra byte", raw + "\x1A", 3, 3},
      {"count too high", raw.substr(0, 4) + "\x09" + raw.substr(5), 3, 3},
      {"count too low", raw.substr(0, 4) + "\x01" + raw.substr(5), 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kvtest::writeFile(file, c.bytes);
    t.setfname(file);
    EXPECT_EQ(t.records(), c.rows);
    EXPECT_EQ(t.numOfRecords, c.stated);
  }
  // every cut of the file opens cleanly or not at all
  for (size_t n = 0; n < raw.size(); ++n) {
    kvtest::writeFile(file, raw.substr(0, n));
    t.setfname(file);
    if (t.isOpen())
      for (int32_t r = 0; r < t.records(); ++r) t.getRow(r);
  }
  kvtest::writeFile(file, std::string(40, '\0'));
  t.setfname(file);
  EXPECT_FALSE(t.isOpen());
  EXPECT_EQ(t.getcols(), 0);
}

TEST_F(DbaseTest, ReadOnlyFileRefusesEditsOpenly) {
  const std::string file = sample(1);
  chmod(file.c_str(), 0444);
  if (access(file.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore modes";
  const std::string before = kvtest::readFile(file);
  Tdbf t;
  t.setfname(file);
  ASSERT_TRUE(t.isOpen());
  EXPECT_TRUE(t.readonly);
  EXPECT_NE(t.err().find("read only"), std::string::npos);
  t.setStringValue(0, 0, "changed");
  t.addrow();
  EXPECT_EQ(kvtest::readFile(file), before);
  EXPECT_EQ(t.getString(0, 0), "row 0");
}

// A pipe named as a table, or standing as the ".cpg" beside one, is never
// waited on: the table is not opened, or is read with its own code page.
TEST_F(DbaseTest, APipeAsTheTableOrItsCodePageFileIsNotWaitedOn) {
  const std::string file = sample(1);
  ASSERT_EQ(::mkfifo((dir + "pipe.dbf").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir + "sample.cpg").c_str(), 0600), 0);
  kvtest::returnsWithoutWaitingOnPipe(dir + "pipe.dbf", "a pipe as the table", [&] {
    Tdbf t;
    t.setfname(dir + "pipe.dbf");
    EXPECT_FALSE(t.isOpen());
  });
  kvtest::returnsWithoutWaitingOnPipe(dir + "sample.cpg", "a pipe as its .cpg", [&] {
    Tdbf t;
    t.setfname(file);
    ASSERT_TRUE(t.isOpen()) << t.err();
    EXPECT_EQ(t.getString(0, 0), "row 0");
  });
}

TEST_F(DbaseTest, ExportHookAndGdalReadsOurTables) {
  registerDbaseExport();
  ASSERT_TRUE(exportHooks.saveDbf);
  const std::string file = dir + "export.dbf";
  ASSERT_TRUE(exportHooks.saveDbf(file, {{"NAME", 'C', 20, 0}, {"AREA", 'N', 12, 3}},
                                  {{"Llandudno £", "12.500"}, {"Bangor", "-3.250"}}, false));
  Tdbf t;
  t.setfname(file);
  ASSERT_EQ(t.records(), 2);
  EXPECT_EQ(t.getString(0, 0), "Llandudno £");
  EXPECT_DOUBLE_EQ(t.getDouble(1, 1), -3.25);

  KV_NEED_TOOL("ogrinfo");
  const auto r = kvtest::runTool({"ogrinfo", "-al", "-q", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("NAME (String) = Llandudno £"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("AREA (Real) = -3.25"), std::string::npos) << r.out;

  // text that code page 850 cannot hold makes a UTF-8 table named by a
  // ".cpg" file, as the column export always does
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    const std::string w = dir + (utf8 ? "w1.dbf" : "w0.dbf");
    // a long UTF-8 name is cut before a letter, not inside one
    ASSERT_TRUE(exportHooks.saveDbf(w, {{"NAME", 'C', 20, 0}, {"ABCDEFGHIJŴ", 'C', 5, 0}},
                                    {{"Ŵyddgrug £", "x"}}, utf8));
    EXPECT_EQ(kvtest::readFile(dir + (utf8 ? "w1.cpg" : "w0.cpg")), "UTF-8\n");
    const auto rw = kvtest::runTool({"ogrinfo", "-al", "-q", w});
    EXPECT_NE(rw.out.find("NAME (String) = Ŵyddgrug £"), std::string::npos) << rw.out;
    Tdbf t;
    t.setfname(w);
    EXPECT_EQ(t.ColumnName(1), "ABCDEFGHIJ");
  }
}

// An export over a table whose ".cpg" names its code page: the new table
// reads back whatever the old one held, by us and by GDAL, and a ".cpg" that
// already names UTF-8 stays, so that only the table changes.
TEST_F(DbaseTest, ExportOverATableWithACodePageFileKeepsTheSetConsistent) {
  registerDbaseExport();
  const std::vector<TexportHooks::Field> fields = {{"NAME", 'C', 20, 0}};
  const struct {
    const char* id;
    const char* oldCpg; // beside the old table; nullptr: none
    const char* cpgFile;
    const char* newCpg; // after the export; nullptr: none
  } cases[] = {{"utf8-kept", "UTF-8\n", "a.cpg", "UTF-8\n"},
               {"upper-kept", "UTF-8", "b.CPG", "UTF-8"},
               {"other-rewritten", "1252\n", "c.cpg", "UTF-8\n"},
               {"none", nullptr, "d.cpg", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string table = dir + c.cpgFile;
    const std::string file = table.substr(0, table.size() - 4) + ".dbf";
    ASSERT_TRUE(exportHooks.saveDbf(file, fields, {{"old"}}, false));
    if (c.oldCpg) {
      ASSERT_TRUE(kvtest::writeFile(table, c.oldCpg));
    }
    // text that code page 850 holds
    ASSERT_TRUE(exportHooks.saveDbf(file, fields, {{"Llandudno £"}}, false)) << exportHooks.error;
    Tdbf t;
    t.setfname(file);
    ASSERT_EQ(t.records(), 1);
    EXPECT_EQ(t.getString(0, 0), "Llandudno £");
    std::vector<std::string> cpgs;
    for (const char* ext : {".cpg", ".CPG"}) {
      const std::string f = table.substr(0, table.size() - 4) + ext;
      if (std::filesystem::exists(f)) cpgs.push_back(kvtest::readFile(f));
    }
    EXPECT_EQ(cpgs, c.newCpg ? std::vector<std::string>{c.newCpg} : std::vector<std::string>{});
    if (kvtest::haveTool("ogrinfo")) {
      const auto r = kvtest::runTool({"ogrinfo", "-al", "-q", file});
      EXPECT_NE(r.out.find("NAME (String) = Llandudno £"), std::string::npos) << r.out;
    }
  }
}

TEST_F(DbaseTest, ReadsTablesGdalWrites) {
  KV_NEED_TOOL("ogr2ogr");
  const std::string csv = dir + "in.csv";
  kvtest::writeFile(csv, "name,count,ratio,day,ok\n"
                         "\"Caernarfon, £ café\",42,3.125,2021/06/30,true\n"
                         "" + std::string(200, 'L') +
                             ",-7,0.5,1999/01/02,false\n");
  kvtest::writeFile(dir + "in.csvt", "String(254),Integer(9),Real(10.3),Date,Integer(Boolean)\n");
  const struct {
    const char* id;
    std::vector<std::string> extra;
    int32_t codepage;
  } cases[] = {{"default", {}, 1252}, {"cp850", {"-lco", "ENCODING=CP850"}, 850}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string out = dir + std::string(c.id) + "/";
    std::vector<std::string> args = {"ogr2ogr", "-f", "ESRI Shapefile", out, csv};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = kvtest::runTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Tdbf t;
    t.setfname(out + "in.dbf");
    ASSERT_EQ(t.records(), 2);
    EXPECT_EQ(t.codePage(), c.codepage);
    EXPECT_EQ(t.getString(t.ColumnFromName("name"), 0), "Caernarfon, £ café");
    EXPECT_EQ(t.getString(t.ColumnFromName("name"), 1), std::string(200, 'L'));
    EXPECT_EQ(t.getInteger(t.ColumnFromName("count"), 1), -7);
    EXPECT_DOUBLE_EQ(t.getDouble(t.ColumnFromName("ratio"), 0), 3.125);
    t.wantRawDate = true;
    EXPECT_EQ(t.getString(t.ColumnFromName("day"), 0), "20210630");
    EXPECT_EQ(t.getInteger(t.ColumnFromName("ok"), 0), 1);
  }
}

TEST_F(DbaseTest, ReadOnlyScanner) {
  const std::string file = sample(3);
  {
    Tdbf t;
    t.setfname(file);
    t.setStringValue(0, 2, "row 0");
    t.setStringValue(0, 1, "Bryn £");
  }
  TreadDbf r;
  r.setfname(file);
  ASSERT_EQ(r.records(), 3);
  EXPECT_EQ(r.ColumnName(0), "NAME");
  EXPECT_EQ(r.ColumnFromName("num"), 4);
  ASSERT_TRUE(r.gotorow(0));
  TStrings row;
  r.getRow(row);
  EXPECT_EQ(row, (TStrings{"row 0", os.DoubleToStr(0.0, 2), "N", "", "0"}));
  EXPECT_EQ(r.GoToNextRow(), 1);
  r.getRow(row);
  EXPECT_EQ(row[0], "Bryn £");
  EXPECT_EQ(row[4], "1");
  EXPECT_FALSE(r.gotorow(3));
  EXPECT_EQ(r.getString(4, 2), "2");
  EXPECT_EQ(r.getString(4, 3), "");
  TiList rows;
  EXPECT_TRUE(r.findRowsFromValue(0, "ROW 0", rows));
  EXPECT_EQ(rows, (TiList{0, 2}));
  EXPECT_EQ(r.findRowFromValue(0, "bryn £"), 1);
  r.setfname(dir + "missing.dbf");
  EXPECT_EQ(r.getcols(), 0);
}

TEST_F(DbaseTest, ExtractsAndCsv) {
  Tdbf t;
  t.setfname(sample(3));
  t.setStringValue(0, 1, "Smith, \"Jo\"");
  ASSERT_TRUE(t.makeExtractFromRowNumbers(dir + "x.dbf", {2, 0}));
  Tdbf x;
  x.setfname(dir + "x.dbf");
  ASSERT_EQ(x.records(), 2);
  EXPECT_EQ(x.numOfRecords, 2);
  EXPECT_EQ(x.getString(0, 0), "row 2");
  EXPECT_EQ(x.getString(0, 1), "row 0");
  EXPECT_FALSE(t.makeExtractFromRowNumbers(dir + "bad.dbf", {0, 3}));
  EXPECT_FALSE(os.FileExists(dir + "bad.dbf"));

  ASSERT_TRUE(t.saveAsCSV(dir + "t.csv", true, {1}));
  EXPECT_EQ(kvtest::readFile(dir + "t.csv"), "NAME,COUNT,FLAG,WHEN,NUM\r\n\"Smith, \"\"Jo\"\"\"," +
                                                 os.DoubleToStr(0.0, 2) + ",N,,1\r\n");
  KV_NEED_TOOL("ogrinfo");
  ASSERT_TRUE(t.saveAsCSV(dir + "all.csv", true, {}));
  const auto r = kvtest::runTool({"ogrinfo", "-al", "-q", dir + "all.csv"});
  EXPECT_NE(r.out.find("NAME (String) = Smith, \"Jo\""), std::string::npos) << r.out;
}
