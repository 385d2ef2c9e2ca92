// Split by field: a shapefile made by ogr2ogr split on a text column whose
// values would escape the folder, differ only in case, are empty, long or
// hold a line break, judged against ogrinfo's counts; the built-in fields
// (style number without its type offset, justification, text height); the
// names made of values; and a write that fails half-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "platform/vcl/controls.h"
#include "selection/ui/r_fieldSelectPage.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

class FieldSelectPage : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("fieldselect");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 400, 400);
    page = new TfieldSelectPage(form.get());
    page->SetBounds(0, 0, 400, 400);
  }
  // Every drawing file of `folder`, by file name.
  std::map<std::string, std::unique_ptr<TgobArray>> files(const std::string& folder) {
    std::map<std::string, std::unique_ptr<TgobArray>> out;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() != ".dra" || !e.is_regular_file()) continue;
      auto g = std::make_unique<TgobArray>();
      EXPECT_TRUE(readDrawingFile(*g, e.path().string())) << e.path();
      out[e.path().filename().string()] = std::move(g);
    }
    return out;
  }
  std::string dir;
  std::unique_ptr<Tform> form;
  TfieldSelectPage* page = nullptr;
};

std::string unhexFSP(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

Txyvalues squareFSP(double x) {
  return {{x, 0}, {x, 10}, {x + 10, 10}, {x + 10, 0}, {x, 0}};
}

} // namespace

TEST_F(FieldSelectPage, AShapefileSplitsIntoOneFileInsideTheFolderPerExactValue) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::vector<std::string> names = {"../../escape", "a/b",  "C:x",  "",
                                          "Wood",         "wood", "Wood", std::string(300, 'x'),
                                          "line\nbreak",  "a/b",  "a_b",  ".hidden"};
  std::string csv = "NAME,WKT\n";
  for (size_t i = 0; i < names.size(); ++i) {
    const int x = int(i) * 20;
    csv += "\"" + names[i] + "\",\"POLYGON ((" + std::to_string(x) + " 0," + std::to_string(x) +
           " 10," + std::to_string(x + 10) + " 10," + std::to_string(x + 10) + " 0," +
           std::to_string(x) + " 0))\"\n";
  }
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", csv));
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csvt", "\"String(254)\",\"String\"\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "t.shp", dir + "t.csv", "-oo",
                       "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"})
          .exitCode,
      0);
  const kvtest::ToolResult peer =
      kvtest::runTool({"ogrinfo", "-q", "-dialect", "sqlite", "-sql",
                       "SELECT hex(NAME) AS h, COUNT(*) AS n FROM t GROUP BY NAME", dir + "t.shp"});
  // The counts per exact value; an empty value splits as "blank".
  std::map<std::string, int> want;
  {
    std::istringstream in(peer.out);
    std::string line, value;
    while (std::getline(in, line)) {
      if (line.find("h (String) =") != std::string::npos) {
        std::string h = line.substr(line.find('=') + 1);
        while (!h.empty() && h.front() == ' ') h.erase(0, 1);
        value = unhexFSP(h);
        if (value.empty()) value = "blank";
      }
      if (line.find("n (Integer) =") != std::string::npos)
        want[value] = std::stoi(line.substr(line.find('=') + 2));
    }
  }
  ASSERT_EQ(want.size(), 10u) << peer.out;

  TgobArray g;
  ASSERT_TRUE(GetVectors(g, dir + "t.shp"));
  ASSERT_EQ(g.count(), int32_t(names.size()));
  std::vector<uint32_t> uids, indices;
  for (int32_t i = 0; i < g.count(); ++i) {
    uids.push_back(g.getItem(i)->uid);
    indices.push_back(g.getItem(i)->index);
  }
  page->setg(&g);
  EXPECT_EQ(page->fieldId(), col_stylenum);
  ASSERT_TRUE(page->chooseField(g.getColumns().indexOf("NAME")));
  EXPECT_EQ(page->values().size(), want.size());
  const std::string out = dir + "out/";
  fs::create_directories(out);
  std::string why;
  ASSERT_TRUE(page->save(out, "parcels", why)) << why;

  // Nothing outside the folder, and nothing but files in it.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename().string().rfind("t.", 0) == 0 || e.path().string() + "/" == out)
        << e.path();
  for (const auto& e : fs::directory_iterator(out)) EXPECT_TRUE(e.is_regular_file()) << e.path();
  const auto written = files(out);
  EXPECT_EQ(written.size(), want.size());
  std::map<std::string, int> got;
  for (const auto& [file, d] : written) {
    SCOPED_TRACE(file);
    EXPECT_EQ(file.rfind("parcels-", 0), 0u);
    EXPECT_LE(file.size(), std::string("parcels-").size() + kSplitNameChars + 8);
    ASSERT_GT(d->count(), 0);
    const int32_t col = d->getColumns().indexOf("NAME");
    std::string value = d->getItem(0)->getcol(col);
    if (value.empty()) value = "blank";
    for (int32_t i = 0; i < d->count(); ++i) {
      std::string v = d->getItem(i)->getcol(col);
      EXPECT_EQ(v.empty() ? "blank" : v, value);
    }
    got[value] += d->count();
  }
  EXPECT_EQ(got, want);
  EXPECT_TRUE(written.count("parcels-Wood.dra"));
  EXPECT_TRUE(written.count("parcels-wood.dra"));
  EXPECT_TRUE(written.count("parcels-a_b.dra"));
  EXPECT_TRUE(written.count("parcels-a_b (2).dra"));
  EXPECT_TRUE(written.count("parcels-_hidden.dra"));
  for (int32_t i = 0; i < g.count(); ++i) {
    EXPECT_EQ(g.getItem(i)->uid, uids[size_t(i)]);
    EXPECT_EQ(g.getItem(i)->index, indices[size_t(i)]);
  }
}

// The built-in fields: style numbers lose their type offset, justification
// reads as words (other codes as digits), heights with two decimals, empty
// captions as "blank"; the text rows only for drawings with texts.
TEST_F(FieldSelectPage, BuiltInFieldsGiveTheirValueTexts) {
  TgobArray g;
  const int32_t p = g.add(o_polyGon, TpolyXyValues{squareFSP(0)});
  g.getItem(p)->styleNumber = 3;
  const int32_t l = g.add(o_line, Txyvalues{{0, 0}, {5, 5}});
  g.getItem(l)->styleNumber = 10003;
  const int32_t pt = g.addPoint(1, 1);
  g.getItem(pt)->styleNumber = 20003;
  page->setg(&g);
  for (int i = 0; i < page->fieldBox->Count(); ++i)
    EXPECT_TRUE(page->fieldBox->getID(i) != col_hjustify &&
                page->fieldBox->getID(i) != col_textHeight &&
                page->fieldBox->getID(i) != col_textrotation)
        << "no text rows without texts: row " << i;
  EXPECT_EQ(page->fieldId(), col_stylenum);
  EXPECT_EQ(page->values(), std::vector<std::string>{"3"});
  std::string why;
  ASSERT_TRUE(page->save(dir, "parcels", why)) << why;
  auto one = files(dir);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.begin()->first, "parcels-3.dra");
  EXPECT_EQ(one.begin()->second->count(), 3);
  ASSERT_TRUE(page->chooseField(col_caption));
  EXPECT_EQ(page->values(), std::vector<std::string>{"blank"});

  struct Text {
    int32_t justify;
    double height;
  } const texts[] = {{0, 2.5}, {6, 2.499999}, {2, 3}, {32, 3}, {64, 3}, {0, 4}};
  TgobArray t;
  for (const Text& x : texts) {
    Tgob* ob = t.getItem(t.add(o_text, Txyvalues{{10, 10}}));
    ob->fcaption = "t";
    ob->setHjustify(x.justify);
    ob->textheight = x.height;
  }
  page->setg(&t);
  EXPECT_TRUE(page->withText);
  ASSERT_TRUE(page->chooseField(col_hjustify));
  EXPECT_EQ(page->values(), (std::vector<std::string>{"left", "centre", "right", "stretch", "64"}));
  ASSERT_TRUE(page->chooseField(col_textHeight));
  EXPECT_EQ(page->values(), (std::vector<std::string>{"2.50", "3.00", "4.00"}));
  const std::string out = dir + "texts/";
  fs::create_directories(out);
  ASSERT_TRUE(page->save(out, "parcels", why)) << why;
  const auto byHeight = files(out);
  ASSERT_TRUE(byHeight.count("parcels-2.50.dra"));
  EXPECT_EQ(byHeight.at("parcels-2.50.dra")->count(), 2);
}

// A file that cannot be written (a folder stands in its place) is named
// with its value; the other values' files are written whole, and an
// existing file of a value is replaced.
TEST_F(FieldSelectPage, AFailedWriteNamesItsValueAndTheOthersAreWritten) {
  TgobArray g;
  const char* captions[] = {"a", "b", "c", "b"};
  for (int i = 0; i < 4; ++i)
    g.getItem(g.add(o_polyGon, TpolyXyValues{squareFSP(20.0 * i)}))->fcaption = captions[i];
  ASSERT_TRUE(kvtest::writeFile(dir + "p-c.dra", "old"));
  fs::create_directories(dir + "p-b.dra");
  page->setg(&g);
  ASSERT_TRUE(page->chooseField(col_caption));
  std::string why;
  EXPECT_FALSE(page->save(dir, "p", why));
  EXPECT_NE(why.find("\"b\""), std::string::npos) << why;
  EXPECT_EQ(why.find("\"a\""), std::string::npos) << why;
  EXPECT_EQ(why.find("\"c\""), std::string::npos) << why;
  const auto written = files(dir);
  ASSERT_TRUE(written.count("p-a.dra"));
  ASSERT_TRUE(written.count("p-c.dra"));
  EXPECT_EQ(written.at("p-c.dra")->count(), 1);
  EXPECT_EQ(written.at("p-a.dra")->count(), 1);
}

// Names made of values: what is replaced, the cut, and that no value names
// a file outside the folder.
TEST(SplitNames, ValuesBecomeNamesInsideTheFolder) {
  struct Case {
    const char* id;
    std::string value, want;
  } const cases[] = {
      {"plain", "Wood", "Wood"},
      {"separators", "a/b\\c", "a_b_c"},
      {"parent", "../../x", "_._.._x"},
      {"drive", "C:x", "C_x"},
      {"controls", std::string("a\nb\tc\x7f", 6), "a_b_c_"},
      {"refused", "<>\"|?*", "______"},
      {"dot", ".", "_"},
      {"trailing", "name. ", "name__"},
      {"utf8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"bad-utf8", "a\xFF\xC3", "a__"},
      {"long", std::string(300, 'x'), std::string(100, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(splitNamePart(c.value), c.want);
  }
  // The cut counts characters, not bytes.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(splitNamePart(accents), accents.substr(0, 200));
  const auto names = splitFileNames("/f/", "p", {"a/b", "a_b", "a:b", "x"});
  EXPECT_EQ(names, (std::vector<std::string>{"/f/p-a_b.dra", "/f/p-a_b (2).dra", "/f/p-a_b (3).dra",
                                             "/f/p-x.dra"}));
}
