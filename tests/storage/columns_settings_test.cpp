// Column settings per data file, the built-in column set, default attribute
// columns and the tidying of old column settings.
#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "storage/r_File.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class ColumnsSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Tos& o = createOs();
    dir = kvtest::freshDir("columns");
    o.setAppDir(dir);
    o.documents = dir + "docs/";
  }
  std::string dir;
};

} // namespace

TEST_F(ColumnsSettingsTest, StoresOnlyWhatDiffersFromTheDefaults) {
  Trecent r;
  Tcolumns cols;
  cols.setname = "/data/roads.dbf";
  Tcolumn* c = cols.Add(ftString, "name");
  c->width = 200;
  r.updateCol(*c);
  EXPECT_FALSE(r.dataSettings().valueExists("/data/roads.dbf", "name"));
  c->width = 150;
  r.updateCol(*c);
  EXPECT_EQ(r.dataSettings().readString("/data/roads.dbf", "name", ""), "yes,150");
  c->hidden = true;
  c->pickListName = "road names";
  r.updateCol(*c);
  EXPECT_EQ(r.dataSettings().readString("/data/roads.dbf", "name", ""), "no,150,road names");
  c->hidden = false;
  c->width = 200;
  c->pickListName.clear();
  r.updateCol(*c);
  EXPECT_FALSE(r.dataSettings().valueExists("/data/roads.dbf", "name"));

  // read back into a schema; a width that is not a number gives 0
  r.dataSettings().writestring("/data/roads.dbf", "name", "no,150,road names");
  r.dataSettings().writestring("/data/roads.dbf", "count", "yes,wide");
  Tcolumns back;
  back.Add(ftString, "NAME");
  back.Add(ftInteger, "count");
  back.Add(ftInteger, "other")->width = 33;
  r.getcolumns("/data/roads.dbf", back);
  EXPECT_TRUE(back.getitem(0)->hidden);
  EXPECT_EQ(back.getitem(0)->width, 150);
  EXPECT_EQ(back.getitem(0)->pickListName, "road names");
  EXPECT_TRUE(back.getitem(0)->customWidth);
  EXPECT_EQ(back.getitem(1)->width, 0);
  EXPECT_EQ(back.getitem(2)->width, 33);
  EXPECT_FALSE(back.getitem(2)->customWidth);

  // a caller's own list in place of the file
  TStrings list;
  r.updateCol(&list, "", "ZQ:area", ftDouble, 0, false);
  EXPECT_EQ(list, (TStrings{"ZQ:area=no,80"}));
  EXPECT_FALSE(r.ColVisible(&list, "", "ZQ:area"));
  r.updateCol(&list, "", "ZQ:area", ftDouble, 80, true);
  EXPECT_TRUE(list.empty());
}

TEST_F(ColumnsSettingsTest, VisibilityDefaultsOfBuiltInColumns) {
  Trecent r;
  EXPECT_FALSE(r.ColVisible("/data/a.dbf", "ZQ:stylename"));
  EXPECT_FALSE(r.ColVisible("/data/a.dbf", "ZQ:datafirst"));
  EXPECT_TRUE(r.ColVisible("/data/a.dbf", "ZQ:area"));
  EXPECT_TRUE(r.ColVisible("/data/a.dbf", "anything"));
  r.dataSettings().writestring("data options", "ZQ:area", "no");
  EXPECT_FALSE(r.ColVisible("/data/a.dbf", "ZQ:area"));
  r.dataSettings().writestring("/data/a.dbf", "ZQ:area", "yes,80");
  EXPECT_TRUE(r.ColVisible("/data/a.dbf", "ZQ:area"));

  // the built-in set: hidden unless section "live" says "yes"
  Tcolumns& dra = r.getDefaultCols();
  ASSERT_EQ(dra.getcount(), 9);
  EXPECT_EQ(dra.getName(0), "object type");
  EXPECT_EQ(dra.getitem(8)->tag, col_stylename);
  EXPECT_EQ(dra.getitem(1)->fdisplay, "area in|square metres");
  for (int32_t i = 0; i < dra.getcount(); ++i) EXPECT_TRUE(dra.getitem(i)->hidden) << i;
  r.dataSettings().writestring("live", "field:ZQ:3", "yes");
  Tcolumns fresh;
  fresh.Add(ftString, "object type")->tag = col_obtype;
  fresh.Add(ftString, "id")->tag = col_id;
  r.getcolumns("dra default", fresh);
  EXPECT_FALSE(fresh.getitem(0)->hidden);
  EXPECT_TRUE(fresh.getitem(1)->hidden);

  EXPECT_TRUE(r.want(dra.getitem(0)));
  r.dataSettings().writestring("live field options", "ZQ:obtype", "no");
  EXPECT_FALSE(r.want(dra.getitem(0)));
  EXPECT_FALSE(r.want(nullptr));
}

TEST_F(ColumnsSettingsTest, DefaultAttributesRoundTrip) {
  Trecent r;
  TZQini ini(dir + "project.ini");
  ini.writestring("layer", "field:OLD", "string,yes,10,");
  ini.writestring("layer", "keep", "me");
  Tcolumns cols;
  Tcolumn* c = cols.Add(ftString, "Surveyor");
  c->width = 120;
  c->default_ = "Smith, J, \"senior\"";
  Tcolumn* d = cols.Add(ftDate, "Visited");
  d->hidden = true;
  d->width = 90;
  ASSERT_TRUE(r.saveDefaultAttributes(ini, "layer", &cols, {"datafirst=yes"}));
  EXPECT_FALSE(ini.valueExists("layer", "field:OLD"));
  EXPECT_EQ(ini.readString("layer", "keep", ""), "me");
  EXPECT_EQ(ini.readString("layer", "field:Surveyor", ""), "string,yes,120,Smith, J, \"senior\"");
  EXPECT_EQ(ini.readString("layer", "field:ZQ:datafirst", ""), "yes");

  Tcolumns back;
  back.Add(ftInteger, "gone");
  TStrings options;
  r.getDefaultAttributes(ini, "layer", back, options);
  ASSERT_EQ(back.getcount(), 2);
  EXPECT_EQ(back.getitem(0)->fttype, ftString);
  EXPECT_FALSE(back.getitem(0)->hidden);
  EXPECT_EQ(back.getitem(0)->width, 120);
  EXPECT_EQ(back.getitem(0)->default_, "Smith, J, \"senior\"");
  EXPECT_EQ(back.getitem(1)->fttype, ftDate);
  EXPECT_TRUE(back.getitem(1)->hidden);
  EXPECT_EQ(options, (TStrings{"datafirst=yes"}));

  Tcolumns existing;
  existing.Add(ftInteger, "visited");
  r.getExistingDefaultAttributes(ini, "layer", existing, options);
  ASSERT_EQ(existing.getcount(), 1);
  EXPECT_EQ(existing.getitem(0)->fttype, ftInteger);
  EXPECT_TRUE(existing.getitem(0)->hidden);
  EXPECT_EQ(existing.getitem(0)->width, 90);

  Tcolumns none;
  EXPECT_FALSE(r.saveDefaultAttributes(ini, "other", &none, {}));
  EXPECT_FALSE(r.saveDefaultAttributes(ini, "other", nullptr, {}));
  EXPECT_FALSE(ini.sectionExists("other"));

  TiList vis;
  r.getVisibleFields(ini, "", vis);
  EXPECT_EQ(vis, (TiList{-3, -4, -10, -2, -16, -5, -8, -6}));
  ini.writestring("default attributes", "ZQ:5", "yes");
  ini.writestring("default attributes", "ZQ:16", "yes");
  ini.writestring("default attributes", "ZQ:123", "yes");
  r.getVisibleFields(ini, "", vis);
  EXPECT_EQ(vis, (TiList{-5, -16}));
}

TEST_F(ColumnsSettingsTest, TidyingKeepsTheProgramsOwnSections) {
  TdateMan& dm = createDateMan();
  const std::string file = Trecent::settingsFileName("columns.ini");
  {
    TZQini ini(file);
    ini.writestring("/old.dbf", "a", "no,10");
    ini.writestring("/old.dbf", "last viewed", dm.SQLdatestamp(dm.NowJD() - 181));
    ini.writestring("/recent.dbf", "a", "no,10");
    ini.writestring("/recent.dbf", "last viewed", dm.SQLdatestamp(dm.NowJD() - 100));
    ini.writestring("/undated.dbf", "a", "no,10");
    ini.writestring("/undated.dbf", "b", "no,10");
    ini.writestring("/single.dbf", "a", "no,10");
    ini.writestring("data options", "ZQ:area", "no");
    ini.writestring("live field options", "ZQ:id", "no");
    ini.writestring("live", "field:ZQ:3", "yes");
    ini.writestring("dra default", "length", "no,80");
    ASSERT_TRUE(ini.save());
  }
  {
    Trecent r;
    TZQini& ini = r.dataSettings();
    EXPECT_FALSE(ini.sectionExists("/old.dbf"));
    EXPECT_FALSE(ini.sectionExists("/single.dbf"));
    EXPECT_TRUE(ini.sectionExists("/recent.dbf"));
    EXPECT_EQ(ini.readString("/undated.dbf", "last viewed", ""), dm.SQLdatestamp());
    for (const char* s : {"data options", "live field options", "live", "dra default"}) {
      EXPECT_TRUE(ini.sectionExists(s)) << s;
      EXPECT_FALSE(ini.valueExists(s, "last viewed")) << s;
    }
    // a file whose settings are read this run is dated when recent is freed
    Tcolumns cols;
    cols.Add(ftString, "a");
    r.getcolumns("/recent.dbf", cols);
  }
  TZQini after(file);
  EXPECT_EQ(after.readString("/recent.dbf", "last viewed", ""), dm.SQLdatestamp());
  EXPECT_TRUE(after.sectionExists("live"));
}
