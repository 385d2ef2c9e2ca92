// The cursor-over panel: the rows of a polygon, a line and a point, a
// caption of two lines drawn as a taller row, the picker's highlight, the
// empty panel, the style name from the style choice and the rows of a linked
// table, each painted into the panel's bitmap and read back by pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/stdctrls.h"
#include "layers/r_styleChoice.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"
#include "styles/r_microStyle.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_overPanel.h"

using namespace korvane;

namespace {

class OverPanel : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    g.columns().Add(ftString, "owner");
    g.columns().Add(ftString, "secret")->hidden = true;
    g.columns().Add(ftString, "use");
    panel = std::make_unique<ToverPanel>(nullptr);
    panel->SetBounds(0, 0, 300, 240);
  }
  Tgob* make(int32_t type, const Txyvalues& xy, const std::string& caption) {
    Tgob* ob = g.getItem(g.add(type, xy));
    ob->setcol(col_caption, caption);
    ob->setcol(col_id, "17");
    ob->styleNumber = 3;
    ob->setcol(0, "Ann");
    ob->setcol(1, "hidden value");
    ob->setcol(2, "grazing");
    return ob;
  }
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const ToverRow& r : panel->values) out.push_back(r.id);
    return out;
  }
  TColor px(int32_t x, int32_t y) { return panel->bm->Canvas().Pixel(x, y); }
  // The number of pixels of one colour in a box.
  int count(const TRect& r, TColor c) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) n += px(x, y) == c;
    return n;
  }
  // Rows (y) of a box that hold at least one pixel of a colour.
  std::vector<int32_t> inkRows(const TRect& r, TColor c) {
    std::vector<int32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
      if (count(TRect{r.left, y, r.right, y + 1}, c) > 0) out.push_back(y);
    return out;
  }
  TgobArray g;
  std::unique_ptr<ToverPanel> panel;
};

constexpr TColor kNavy = 0x00800000, kBlue = 0x00FF0000, kLight = 0x00DCDCDC;

} // namespace

TEST_F(OverPanel, RowsFollowTheObjectType) {
  // 200 m by 100 m: 2 hectares, 600 m round; the line 300 m long.
  Tgob* poly = make(o_polyGon, Txyvalues{{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}}, "Field");
  Tgob* line = make(o_line, Txyvalues{{0, 0}, {300, 0}}, "Lane");
  Tgob* point = make(o_point, Txyvalues{{5, 5}}, "Gate");
  struct Case {
    const char* id;
    Tgob* ob;
    std::vector<std::string> names;
    std::vector<int32_t> ids;
  } const cases[] = {
      {"over-1.1 polygon",
       poly,
       {"caption", "id", "style number", "style name", "hectares", "acres", "perimeter (m)",
        "owner", "use"},
       {col_caption, col_id, col_stylenum, col_stylename, col_hectares, col_acres, col_length, 0,
        2}},
      {"over-1.2 line",
       line,
       {"caption", "id", "style number", "style name", "length (m)", "owner", "use"},
       {col_caption, col_id, col_stylenum, col_stylename, col_length, 0, 2}},
      {"over-1.3 point",
       point,
       {"caption", "id", "style number", "style name", "owner", "use"},
       {col_caption, col_id, col_stylenum, col_stylename, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    panel->doHover(c.ob);
    EXPECT_EQ(panel->fgob, c.ob);
    EXPECT_EQ(panel->priorGob, c.ob);
    std::vector<std::string> names;
    for (const ToverRow& r : panel->values) names.push_back(r.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(ids(), c.ids);
    ASSERT_GE(panel->values.size(), 4u);
    EXPECT_EQ(panel->values[0].value, c.ob->caption());
    EXPECT_EQ(panel->values[1].value, "17");
    EXPECT_EQ(panel->values[2].value, "3");
    EXPECT_EQ(panel->values[3].value, ""); // no style choice: no style name
    EXPECT_EQ(panel->values[names.size() - 2].value, "Ann");
    EXPECT_EQ(panel->values.back().value, "grazing");
    // Header outline blue with an object; built-in values navy, attribute
    // values blue, split by a light line above the first attribute row.
    EXPECT_EQ(px(0, 0), kBlue);
    const int32_t firstAttr = 20 + 13 * int32_t(names.size() - 2);
    EXPECT_GT(count(TRect{1, 20, 299, firstAttr - 2}, kNavy), 20);
    EXPECT_EQ(count(TRect{1, 20, 299, firstAttr - 2}, kBlue), 0);
    EXPECT_GT(count(TRect{1, firstAttr, 299, firstAttr + 26}, kBlue), 10);
    EXPECT_EQ(count(TRect{1, firstAttr - 2, 299, firstAttr - 1}, kLight), 298);
  }
  // Size rows carry the object's measures.
  panel->doHover(poly);
  EXPECT_EQ(osNumbers().StrToDoubleUK(panel->values[4].value), 2.0);
  EXPECT_EQ(osNumbers().StrToDoubleUK(panel->values[6].value), 600.0);
  panel->doHover(line);
  EXPECT_EQ(osNumbers().StrToDoubleUK(panel->values[4].value), 300.0);
}

TEST_F(OverPanel, BuiltInRowsTheStoreDoesNotWantAreLeftOut) {
  Trecent& rec = createRecent();
  rec.dataSettings().writestring("live field options", "ZQ:acres", "no");
  Tgob* poly = make(o_polyGon, Txyvalues{{0, 0}, {200, 0}, {200, 100}, {0, 0}}, "Field");
  panel->doHover(poly);
  rec.dataSettings().writestring("live field options", "ZQ:acres", "yes");
  const std::vector<int32_t> want = {
      col_caption, col_id, col_stylenum, col_stylename, col_hectares, col_length, 0, 2};
  EXPECT_EQ(ids(), want);
  EXPECT_TRUE(rec.getDefaultCols().findOnTag(col_acres)->hidden);
  panel->doHover(poly);
  EXPECT_FALSE(rec.getDefaultCols().findOnTag(col_acres)->hidden);
}

TEST_F(OverPanel, TwoLineCaptionIsATallerRowWithALineUnder) {
  Tgob* ob = make(o_point, Txyvalues{{5, 5}}, "North Lodge|Home Farm");
  panel->doHover(ob);
  ASSERT_EQ(panel->values[0].id, col_caption);
  const int32_t h = panel->values[0].height;
  EXPECT_GT(h, 13);
  // The caption's value column holds two lines of navy text: its ink is
  // more than half as tall again as the one-line id value's, and a light
  // line lies at y + height - 3.
  int32_t x = 0;
  for (int32_t i = 0; i < 300 && !x; ++i)
    if (count(TRect{i, 20, i + 1, 20 + h}, kNavy) > 0) x = i;
  ASSERT_GT(x, 0);
  const std::vector<int32_t> two = inkRows(TRect{x, 18, 299, 18 + h - 3}, kNavy);
  const std::vector<int32_t> one = inkRows(TRect{x, 20 + h, 299, 20 + h + 11}, kNavy);
  ASSERT_FALSE(two.empty());
  ASSERT_FALSE(one.empty());
  EXPECT_GT((two.back() - two.front() + 1) * 2, (one.back() - one.front() + 1) * 3);
  EXPECT_GT(count(TRect{x, 20 + h - 3, 299, 20 + h - 2}, kLight), 200);
  // The next row starts below it.
  EXPECT_EQ(panel->values[1].name, "id");
  EXPECT_GT(count(TRect{x, 20 + h, 299, 20 + h + 13}, kNavy), 5);
}

TEST_F(OverPanel, PickerUnderEditTintsThePickedFields) {
  TListBox pick;
  pick.SetMultiSelect(true);
  pick.Add("caption", col_caption);
  pick.Add("id", col_id);
  pick.Add("owner", 0);
  pick.SetSelected(0, true);
  pick.SetSelected(2, true);
  panel->pickBox = &pick;
  panel->tool = over_pickerTool;
  Tgob* ob = make(o_point, Txyvalues{{5, 5}}, "Gate");
  ob->state = 4;
  panel->doHover(ob);
  const TColor back = 0x00D7E6FF; // (255, 230, 215)
  const TColor valueTint = osBlend().FadeColour(back, 0x000000FF, 8);
  const TColor nameTint = osBlend().FadeColour(back, 0x000000FF, 4);
  EXPECT_EQ(px(10, 10), osBlend().FadeColour(back, 0, 3)); // header band
  EXPECT_GT(count(TRect{1, 120, 299, 239}, osBlend().FadeColour(back, 0, 3)), 500);
  // Caption (row 0) and owner picked: tinted; id (row 1) plain.
  EXPECT_EQ(px(297, 20), valueTint);
  EXPECT_EQ(px(2, 20), nameTint);
  EXPECT_EQ(px(297, 33), back);
  const int32_t ownerY = 20 + 13 * 4 + 2; // below the light line
  EXPECT_EQ(px(297, ownerY), valueTint);
  // Picked values blue, the others silver.
  EXPECT_GT(count(TRect{1, 20, 299, 31}, kBlue), 5);
  EXPECT_GT(count(TRect{1, 33, 299, 44}, 0x00C0C0C0), 5);
  EXPECT_EQ(count(TRect{1, 34, 299, 44}, kBlue), 0);

  // Not under edit: the usual light blue background and a blue tint.
  ob->state = 0;
  panel->doHover(ob);
  EXPECT_EQ(px(297, 33), TColor(0x00FFFAF5));
  EXPECT_EQ(px(297, 20), osBlend().FadeColour(0x00FFFAF5, 0x00FF0000, 8));
}

TEST_F(OverPanel, NoObjectLeavesTheHatchAndSilverOutline) {
  panel->doHover(make(o_point, Txyvalues{{5, 5}}, "Gate"));
  panel->doHover(nullptr);
  EXPECT_EQ(panel->fgob, nullptr);
  EXPECT_EQ(panel->priorGob, nullptr);
  EXPECT_TRUE(panel->values.empty());
  EXPECT_EQ(px(0, 0), TColor(0x00C0C0C0));
  const TColor hatch = osBlend().FadeColour(0x00F5F5F5, 0, 3);
  EXPECT_GT(count(TRect{1, 17, 299, 239}, hatch), 500);
  EXPECT_EQ(count(TRect{1, 17, 299, 239}, kNavy), 0);
}

TEST_F(OverPanel, StyleNameComesFromTheStyleChoice) {
  TstyleChoice sc;
  sc.externalStyles = std::make_unique<TmicroStyle>("");
  TmicroLibrary& lib = sc.externalStyles->library();
  TmicroLibraryItem* item = lib.getItem(lib.add(o_polyGon));
  item->UserStyleNum = 3;
  item->name = "Pasture";
  panel->styleChoice = &sc;
  Tgob* poly = make(o_polyGon, Txyvalues{{0, 0}, {200, 0}, {200, 100}, {0, 0}}, "Field");
  panel->doHover(poly);
  EXPECT_EQ(panel->fstyleName, "Pasture");
  EXPECT_EQ(panel->values[3].id, col_stylename);
  EXPECT_EQ(panel->values[3].value, "Pasture");
  // A line of the same number has no style of its type; none is shown.
  panel->doHover(make(o_line, Txyvalues{{0, 0}, {300, 0}}, "Lane"));
  EXPECT_EQ(panel->fstyleName, "");
  EXPECT_EQ(panel->values[3].value, "");
}

TEST_F(OverPanel, LinkedTableRowsFollowTheAttributes) {
  const std::string file = kvtest::freshDir("over-link") + "owners.dbf";
  {
    TdbfMake m;
    m.add("code", 'C', 4, 0);
    m.add("holder", 'C', 10, 0);
    ASSERT_TRUE(m.save(file));
    Tdbf t;
    t.setfname(file);
    for (const char* holder : {"Smith", "Jones"}) t.setStringValue(1, t.addrow(), holder);
  }
  TdataLinkLite link;
  link.loadFromStr("file=" + file);
  ASSERT_TRUE(link.data);
  link.setSerial(true); // object n is row n
  panel->dataLink = &link;
  make(o_point, Txyvalues{{5, 5}}, "Gate");
  Tgob* second = make(o_point, Txyvalues{{9, 9}}, "Stile");
  panel->doHover(second);
  ASSERT_EQ(panel->values.size(), 8u);
  EXPECT_EQ(panel->values[6].id, 1000);
  EXPECT_EQ(panel->values[6].name, "CODE"); // dBase field names are upper case
  EXPECT_EQ(panel->values[7].id, 1001);
  EXPECT_EQ(panel->values[7].name, "HOLDER");
  EXPECT_EQ(panel->values[7].value, "Jones");
  // Light lines above the first attribute row and the first linked row.
  const int32_t firstLinked = 20 + 13 * 6;
  EXPECT_EQ(count(TRect{1, firstLinked - 2, 299, firstLinked - 1}, kLight), 298);
  EXPECT_EQ(count(TRect{1, firstLinked - 15, 299, firstLinked - 14}, kLight), 0);
}
