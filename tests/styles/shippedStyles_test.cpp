// The program's default style set (resources/styles.ini) as the program
// reads it: the file loads, every type a map needs has styles, every style
// has a name unique within its type, and every style draws an object of its
// type with ink on a white bitmap. A second save writes the same styles.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "styles/r_microStyle.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

const std::string kShipped = std::string(KORVANE_SOURCE_DIR) + "/resources/styles.ini";

// Non-white pixels after drawing `ob` with `style` into a fresh 80 x 80 view
// at 4 px/mm and 1 m a pixel.
int32_t inkOf(TmicroStyle& ms, Tgob& ob, Tpoints& style) {
  Tview v;
  Tbm24 bm;
  bm.setsize(80, 80);
  bm.fillWhite();
  v.box = TRect{0, 0, 80, 80};
  v.setppmm(4);
  v.setmp(1);
  v.centrex = v.centrey = 40;
  v.setbm24(&bm);
  if (!ms.Draw(v, ob, false, &style)) return -1;
  int32_t n = 0;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const uint8_t* p = bm.rowPt(y) + 3 * x;
      n += p[0] != 255 || p[1] != 255 || p[2] != 255;
    }
  return n;
}

void shapeFor(Tgob& ob, int32_t type) {
  ob.fobtype = type;
  ob.xy.clear();
  Txyvalues part;
  if (type == o_polyGon)
    part = {{10, 10}, {70, 10}, {70, 70}, {10, 70}, {10, 10}};
  else if (type == o_line)
    part = {{5, 40}, {75, 40}};
  else
    part = {{40, 40}};
  ob.xy.push_back(part);
  if (type == o_text) {
    ob.fcaption = "Abc";
    ob.textheight = 20;
  }
  ob.updateBounds(false);
}

} // namespace

TEST(ShippedStyles, EveryStyleReadsHasANameAndDraws) {
  createOs();
  TmicroStyle ms("");
  TmicroLibrary& lib = ms.library();
  ASSERT_TRUE(lib.loadfromfile(kShipped)) << lib.err();
  std::map<int32_t, std::set<std::string>> names;
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    TmicroLibraryItem& s = *lib.getItem(i);
    if (s.isDefault()) continue;
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.name.empty());
    EXPECT_TRUE(names[s.obtype].insert(s.name).second) << "name used twice";
    EXPECT_FALSE(s.codes.empty());
    Tgob ob;
    shapeFor(ob, s.obtype);
    Tpoints style = s.codes;
    EXPECT_GT(inkOf(ms, ob, style), 0);
  }
  for (int32_t type : {o_polyGon, o_line, o_point, o_text})
    EXPECT_GE(names[type].size(), 4u) << "type " << type;
  EXPECT_TRUE(names[o_polyGon].count("Woodland") && names[o_polyGon].count("Water") &&
              names[o_polyGon].count("Building"));
  EXPECT_TRUE(names[o_line].count("A road") && names[o_line].count("Railway") &&
              names[o_line].count("Contour") && names[o_line].count("Administrative boundary"));
  EXPECT_TRUE(names[o_point].count("Point of interest"));
  EXPECT_TRUE(names[o_text].count("Town name"));

  // Saved again, the set reads back with the same styles in the same order.
  const std::string again = kvtest::freshDir("shippedstyles") + "again.ini";
  ASSERT_TRUE(lib.savetofile(again)) << lib.err();
  TmicroStyle ms2("");
  ASSERT_TRUE(ms2.library().loadfromfile(again));
  ASSERT_EQ(ms2.library().getcount(), lib.getcount());
  for (int32_t i = 0; i < lib.getcount(); ++i) {
    EXPECT_EQ(ms2.library().getItem(i)->uid, lib.getItem(i)->uid);
    EXPECT_EQ(ms2.library().getItem(i)->codes, lib.getItem(i)->codes);
  }
}
