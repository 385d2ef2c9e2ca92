// Data links: key and serial links between drawing objects and dBase rows,
// link texts (quoted file names, refused kinds), settings groups, and the
// pairing of two tables.
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class DataLinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tos& o = createOs();
    dir = kvtest::freshDir("links");
    o.setAppDir(dir);
    o.documents = dir + "docs/";
  }
  void TearDown() override { freeRecent(); }
  // CODE, NAME with rows (A1, Ash), (b2, Birch), (C3, Cedar), (d4, Deal), (E5, Elm).
  std::string table(const std::string& name) {
    const std::string file = dir + name;
    TdbfMake m;
    m.add("code", 'C', 6, 0);
    m.add("name", 'C', 10, 0);
    EXPECT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    const char* rows[][2] = {
        {"A1", "Ash"}, {"b2", "Birch"}, {"C3", "Cedar"}, {"d4", "Deal"}, {"E5", "Elm"}};
    for (auto& row : rows) {
      const int32_t r = t.addrow();
      t.setStringValue(0, r, row[0]);
      t.setStringValue(1, r, row[1]);
    }
    return file;
  }
  // Six points with ids c3, a1, zz, B2, e5, x and an attribute "ref".
  void drawing(TgobArray& g) {
    g.addColumn("ref", "", ftString);
    const char* ids[] = {"c3", "a1", "zz", "B2", "e5", "x"};
    for (int k = 0; k < 6; ++k) {
      Tgob* ob = g.getItem(g.addPoint(k, k));
      ob->setcol(col_id, ids[k]);
      ob->setcol(0, ids[5 - k]);
    }
  }
  std::string dir;
};

} // namespace

TEST_F(DataLinksTest, KeyAndSerialLinks) {
  const std::string file = table("roads.dbf");
  TgobArray g;
  drawing(g);
  TdataLinkLite link;
  link.loadFromStr("file=" + file + ",ext field=CODE,field=col_id");
  ASSERT_TRUE(link.data);
  EXPECT_FALSE(link.serialOrder());
  EXPECT_EQ(link.internalCol(), col_id);
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "Cedar"); // ids match ignoring case
  EXPECT_EQ(link.getValue(g.getItem(3), 1), "Birch");
  EXPECT_TRUE(link.found());
  EXPECT_EQ(link.getValue(g.getItem(2), 1), "");
  EXPECT_FALSE(link.found());

  // by an attribute column; once that column is gone the id is used
  link.setInternal("REF");
  EXPECT_EQ(link.getValue(g.getItem(1), 1), "Elm"); // ref of object 1 is "e5"
  g.DeleteColumn(0);
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "Cedar");
  EXPECT_EQ(link.internalCol(), col_id);

  // writing goes to the matched row; unknown keys write nothing
  EXPECT_TRUE(link.setValue(g.getItem(1), 1, "Aspen"));
  EXPECT_EQ(link.getValueOfKey("a1", 1), "Aspen");
  EXPECT_FALSE(link.setValueOfKey("none", 1, "x"));

  // new rows for new keys of a dBase link
  EXPECT_EQ(link.newRow("A1"), -1);
  EXPECT_EQ(link.newRow(""), -1);
  EXPECT_EQ(link.newRow("F6"), 5);
  EXPECT_EQ(link.getValueOfKey("f6", 0), "F6");

  // serial: object n is row n
  link.setSerial(true);
  EXPECT_TRUE(link.idList.empty());
  EXPECT_EQ(link.getValue(g.getItem(4), 1), "Elm");
  EXPECT_EQ(link.getValue(g.getItem(5), 0), "F6");
  link.setSerial(false);
  EXPECT_EQ(link.getValue(g.getItem(0), 1), "Cedar");
}

// The hashed key index finds what a search of the keys one by one, letter
// case aside, finds first: repeated keys, Unicode case, bytes that are not
// UTF-8, empty keys, keys added by newRow and keys read again.
TEST_F(DataLinksTest, KeyIndexFindsTheFirstRowAsASearchWould) {
  const std::string file = dir + "keys.dbf";
  TdbfMake m;
  m.allowLowerCase = true;
  m.add("code", 'C', 12, 0);
  ASSERT_TRUE(m.save(file));
  {
    Tdbf t;
    t.setfname(file);
    for (int k = 0; k < 3000; ++k) t.setStringValue(0, t.addrow(), "k" + std::to_string(k % 2500));
  }
  TdataLinkLite link;
  link.loadFromStr("file=" + file + ",ext field=CODE,field=col_id");
  ASSERT_EQ(link.idList.size(), 3000u);
  // keys the table cannot hold as such are put in the list, as a caller may
  link.idList[10] = "STRASSE";
  link.idList[11] = "stra\xc3\x9f"
                    "e"; // straße, full case folding: strasse
  link.idList[12] = "\xe9"
                    "t\xe9"; // not UTF-8: Latin-1 "été"
  link.idList[13] = "";
  link.idList[14] = "\xce\xa3\xce\xb1"; // Σα
  const auto search = [&](const std::string& key) {
    for (size_t i = 0; i < link.idList.size(); ++i)
      if (createOs().StrEqual(link.idList[i], key)) return int32_t(i);
    return -1;
  };
  const std::vector<std::string> keys = {"k7",
                                         "K7",
                                         "k2499",
                                         "k2500",
                                         "k0",
                                         "strasse",
                                         "STRAßE",
                                         "\xc3\x89"
                                         "T\xc3\x89",
                                         "\xe9"
                                         "t\xe9",
                                         "",
                                         "\xcf\x83\xce\x91",
                                         "none",
                                         "k10",
                                         "k11"};
  for (const std::string& k : keys) {
    SCOPED_TRACE(k);
    EXPECT_EQ(link.rowOfKey(k), search(k));
  }
  EXPECT_EQ(link.rowOfKey("k7"), 7);
  EXPECT_EQ(link.rowOfKey("straße"), 10);
  // a new key is found at once; reading the keys again forgets the old ones
  EXPECT_EQ(link.newRow("NEW"), 3000);
  EXPECT_EQ(link.rowOfKey("new"), 3000);
  link.makeIndex();
  EXPECT_EQ(link.rowOfKey("straße"), -1);
  EXPECT_EQ(link.rowOfKey("k10"), 10);
  EXPECT_EQ(link.rowOfKey("NEW"), 3000);
  link.setSerial(true);
  EXPECT_EQ(link.rowOfKey("k1"), -1);
}

TEST_F(DataLinksTest, LinkTexts) {
  const std::string file = table("a, b.dbf");
  TdataLinkLite link;
  link.setfname(file);
  ASSERT_TRUE(link.data);
  EXPECT_TRUE(link.serialOrder());
  EXPECT_TRUE(link.allownewRow());
  // a serial link writes no field keys; a name with a comma is quoted
  EXPECT_EQ(link.saveToStr(nullptr), "file=\"" + file + "\"");
  link.setInternal("col_caption");
  link.setExternal("");
  EXPECT_EQ(link.externalField(), "CODE");
  const std::string text = link.saveToStr(nullptr);
  EXPECT_EQ(text, "file=\"" + file + "\",ext field=CODE,field=col_caption");

  TdataLinkLite back;
  back.loadFromStr(text);
  ASSERT_TRUE(back.data);
  EXPECT_EQ(back.filename(), file);
  EXPECT_EQ(back.idList.size(), 5u);
  EXPECT_EQ(back.internalCol(), col_caption);

  // "close", a missing file and kinds a link cannot open leave no table
  back.loadFromStr("close");
  EXPECT_FALSE(back.data);
  back.loadFromStr("file=" + dir + "x.gpkg,table=t");
  EXPECT_FALSE(back.data);
  for (const char* text : {"table=t", "ext field=CODE,field=col_id", "file&roads.dbf"}) {
    SCOPED_TRACE(text);
    back.loadFromStr(text); // no file item
    EXPECT_FALSE(back.data);
    EXPECT_EQ(back.saveToStr(nullptr), "");
  }
  // the items in another order make the same link
  back.loadFromStr("ext field=CODE,field=col_caption,file=\"" + file + "\"");
  EXPECT_EQ(back.idList.size(), 5u);
  EXPECT_EQ(back.saveToStr(nullptr), text);

  // key names ending with a blank (a CSV header "code ,name") or a control
  // character keep it
  TdataLinkLite blanks;
  blanks.setfname(file);
  blanks.setInternal("ref\t");
  blanks.setExternal("code ");
  back.loadFromStr(blanks.saveToStr(nullptr));
  EXPECT_EQ(back.externalField(), "code ");
  EXPECT_EQ(back.internalField(), "ref\t");
  EXPECT_EQ(back.saveToStr(nullptr), blanks.saveToStr(nullptr));

  TdataLinkLite missing;
  missing.setInternal("col_id");
  missing.setfname(dir + "missing.dbf[sheet]");
  EXPECT_FALSE(missing.data);
  EXPECT_TRUE(missing.serialOrder());
  EXPECT_TRUE(missing.internalField().empty());
  EXPECT_EQ(missing.getValue(0, 0), "");
  EXPECT_FALSE(missing.found());
  EXPECT_EQ(missing.newRow("k"), -1);
  EXPECT_EQ(missing.saveToStr(nullptr), "");

  TdataLinkLite copy;
  copy.fieldOptions = {"old=1"};
  link.fieldOptions = {"ZQ:caption=yes"};
  copy.assign(link, true);
  EXPECT_FALSE(link.data);
  ASSERT_TRUE(copy.data);
  EXPECT_EQ(copy.externalField(), "CODE");
  EXPECT_EQ(copy.fieldOptions, (TStrings{"ZQ:caption=yes"}));
}

// A link to an SQLite table, as the data link page makes it, reads back from
// its link text with its table and keys (the file made by the sqlite3 shell).
TEST_F(DataLinksTest, AnSqliteTableLinkReadsBackFromItsText) {
  KV_NEED_TOOL("sqlite3");
  const std::string file = dir + "trees.db";
  const kvtest::ToolResult made =
      kvtest::runTool({"sqlite3", file,
                       "CREATE TABLE other(x TEXT); CREATE TABLE t(code TEXT, name TEXT);"
                       "INSERT INTO t VALUES('A1','Ash'),('b2','Birch'),('C3','Cedar');"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  TdataLinkLite link;
  link.setfname(file + "[t]");
  ASSERT_TRUE(link.data);
  link.setInternal("col_id");
  link.setExternal("code");
  const std::string text = link.saveToStr(nullptr);
  EXPECT_EQ(text, "file=" + file + ",table=t,ext field=code,field=col_id");

  TdataLinkLite back;
  back.loadFromStr(text);
  ASSERT_TRUE(back.data) << back.err();
  EXPECT_EQ(back.data->table(), "t");
  EXPECT_EQ(back.idList, (TStrings{"A1", "b2", "C3"}));
  const int32_t name = back.data->getcolumns().indexOf("name");
  ASSERT_GE(name, 0);
  EXPECT_EQ(back.getValueOfKey("c3", name), "Cedar");
  EXPECT_EQ(back.saveToStr(nullptr), text);
}

TEST_F(DataLinksTest, SettingsGroups) {
  createOs().MakeDirectory(dir + "maps/");
  const std::string file = table("maps/roads.dbf");
  TZQini project(dir + "project.ini");
  {
    TdataLinkLite link;
    link.setfname(file);
    link.setExternal("code");
    link.setInternal("ref");
    link.fieldOptions = {"caption=yes"};
    Tcolumns cols;
    cols.Add(ftString, "ref")->width = 90;
    link.saveToIni("layer 1", project, &cols);
  }
  // the file is stored against the settings file's folder
  const std::string text = project.readString("layer 1", "external data", "");
  EXPECT_EQ(text.find(dir), std::string::npos) << text;
  EXPECT_NE(text.find("ext field=code,field=ref"), std::string::npos) << text;
  EXPECT_EQ(project.readString("layer 1", "field:ZQ:caption", ""), "yes");

  TdataLinkLite back;
  Tcolumns cols;
  cols.Add(ftString, "ref");
  back.loadfromIni("layer 1", project, &cols);
  ASSERT_TRUE(back.data);
  EXPECT_EQ(back.filename(), file);
  EXPECT_FALSE(back.serialOrder());
  EXPECT_EQ(back.getValueOfKey("D4", 1), "Deal");
  EXPECT_EQ(back.fieldOptions, (TStrings{"caption=yes"}));
  EXPECT_EQ(cols.getitem(0)->width, 90);
  TdataLinkLite noColumns;
  noColumns.loadfromIni("layer 1", project, nullptr);
  EXPECT_EQ(noColumns.fieldOptions, (TStrings{"caption=yes"}));

  // the older project form
  project.writestring("old", "database", file);
  project.writestring("old", "link column", "CODE");
  TdataLinkLite old;
  old.projectVersion = 3;
  old.loadfromIni("old", project, nullptr);
  ASSERT_TRUE(old.data);
  EXPECT_EQ(old.internalField(), "zq_id");
  EXPECT_EQ(old.externalField(), "CODE");
}

TEST_F(DataLinksTest, PairedTables) {
  const std::string a = table("a.dbf"), b = dir + "b.dbf";
  {
    TdbfMake m;
    m.add("key", 'C', 6, 0);
    ASSERT_TRUE(m.save(b));
    Tdbf t;
    t.setfname(b);
    for (const char* k : {"x", "C3", "A1", "C3"}) t.setStringValue(0, t.addrow(), k);
  }
  Tdata d1, d2;
  d1.setname(a);
  d2.setname(b);
  TdataLink pair;
  pair.setData1(&d1, "code");
  EXPECT_TRUE(pair.rowList.empty());
  pair.setData2(&d2, "KEY");
  EXPECT_EQ(pair.rowList, (TiList{2, -1, 1, -1, -1}));
  EXPECT_EQ(pair.getRow2(2), 1);
  EXPECT_EQ(pair.getRow2(9), -1);
}

TEST_F(DataLinksTest, LiveLayerGroup) {
  const std::string file = table("live.dbf");
  Trecent& r = createRecent();
  createOs().MakeDirectory(createOs().documents);
  TZQini settings(createOs().documents + "live.ini");
  Tcolumns cols;
  cols.Add(ftInteger, "count")->width = 70;
  {
    TdataLinkLite link;
    link.setfname(file);
    link.fieldOptions = {"caption=yes"};
    link.saveToIni("live", settings, &cols);
  }
  EXPECT_EQ(r.dataSettings().readString("live field options", "field:caption", ""), "yes");
  EXPECT_EQ(r.dataSettings().readString("live field options", "column 1", ""), cols.columnDef(0));
  EXPECT_FALSE(settings.valueExists("live", "field:count"));
  EXPECT_FALSE(settings.readString("live", "external data", "").empty());

  // the built-in columns and default columns of a new live layer come from section "live"
  r.dataSettings().writestring("live", "field:ZQ:3", "yes");
  r.dataSettings().writestring("live", "field:ZQ:10", "no");
  r.dataSettings().writestring("live", "column 1", cols.columnDef(0));
  Tcolumns back;
  TdataLinkLite link;
  link.loadfromIni("live", settings, &back);
  ASSERT_TRUE(link.data);
  Tcolumns& dra = r.getDefaultCols();
  ASSERT_EQ(dra.getcount(), 2);
  EXPECT_EQ(dra.getitem(0)->tag, col_obtype);
  EXPECT_FALSE(dra.getitem(0)->hidden);
  EXPECT_TRUE(dra.getitem(0)->readOnly);
  EXPECT_EQ(dra.getitem(1)->tag, col_caption);
  EXPECT_TRUE(dra.getitem(1)->hidden);
  EXPECT_FALSE(dra.getitem(1)->readOnly);
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.getName(0), "count");
}

// A live column's shown flag, width and pick list, set in the field options,
// come back with the link from a project saved in the documents folder (the
// column settings file keeps them) and from one saved elsewhere (the project
// keeps them); a file without them reads as before.
TEST_F(DataLinksTest, LiveColumnSettingsOutlastASaveAndReopen) {
  Trecent& r = createRecent();
  createOs().MakeDirectory(createOs().documents);
  createOs().MakeDirectory(dir + "elsewhere/");
  const TStrings options = {"kind=yes,120,Coed ŵ=ŷ", "note=no,90", "ZQ:obtype=no,80"};
  for (const std::string& project :
       {createOs().documents + "live.geo", dir + "elsewhere/live.geo"}) {
    SCOPED_TRACE(project);
    TZQini settings(project);
    Tcolumns cols;
    cols.Add(ftString, "kind");
    cols.Add(ftString, "note");
    cols.Add(ftInteger, "count");
    {
      TdataLinkLite link;
      link.fieldOptions = options;
      link.saveToIni("live", settings, &cols);
    }
    Tcolumns back;
    back.Add(ftString, "kind");
    back.Add(ftString, "note");
    back.Add(ftInteger, "count")->width = 70;
    TdataLinkLite link;
    link.loadfromIni("live", settings, &back);
    EXPECT_EQ(link.fieldOptions, options);
    EXPECT_EQ(back.getitem(0)->pickListName, "Coed ŵ=ŷ");
    EXPECT_EQ(back.getitem(0)->width, 120);
    EXPECT_FALSE(back.getitem(0)->hidden);
    EXPECT_TRUE(back.getitem(1)->hidden);
    EXPECT_EQ(back.getitem(1)->width, 90);
    EXPECT_FALSE(back.getitem(2)->hidden);
    EXPECT_TRUE(back.getitem(2)->pickListName.empty());
  }
  // the switches of the data options beside them are kept as they were
  r.dataSettings().writestring("live field options", "ZQ:obtype", "no");
  TZQini settings(createOs().documents + "live.geo");
  TdataLinkLite link;
  link.fieldOptions = options;
  link.saveToIni("live", settings, nullptr);
  EXPECT_EQ(r.dataSettings().readString("live field options", "ZQ:obtype", ""), "no");

  // without them, nothing is read and the columns stay as they are
  const TStrings kept = r.dataSettings().getSection("live field options")->strings();
  for (const std::string& line : kept)
    if (line.rfind("field:", 0) == 0)
      r.dataSettings().EraseValue("live field options", line.substr(0, line.find('=')));
  Tcolumns old;
  old.Add(ftString, "kind")->width = 60;
  TdataLinkLite before;
  before.loadfromIni("live", settings, &old);
  EXPECT_TRUE(before.fieldOptions.empty());
  EXPECT_EQ(old.getitem(0)->width, 60);
  EXPECT_TRUE(old.getitem(0)->pickListName.empty());
}
