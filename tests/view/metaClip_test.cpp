// The map mask: the mask bitmap of the outline polygons in view, the hatch
// outside the outline, the inner band and boundary line, and the keys of its
// settings group.
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "view/r_metaClip.h"
#include "view/r_siteMask.h"

using namespace korvane;

namespace {

// A view of the world box 0..100 x 0..100 at one metre per pixel, 4 px/mm.
struct MaskView {
  MaskView() {
    view.box = TRect{0, 0, 100, 100};
    view.setppmm(4);
    view.setmp(1);
    view.centrex = 50;
    view.centrey = 50;
    bm.Canvas().Brush.Color = clWhite;
    bm.Canvas().FillRect(TRect{0, 0, 100, 100});
    view.setbm(&bm);
  }
  Tview view;
  Tbitmap bm{100, 100, pf24bit};
};

// A mask file: the square 20..80 (in view), a square far outside the view,
// a line and a multipolygon, which are no outline.
std::string maskFile() {
  const std::string dir = kvtest::freshDir("mask");
  TgobArray g;
  g.add(o_polyGon, Txyvalues{{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}});
  g.add(o_polyGon, Txyvalues{{1000, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1100}, {1000, 1000}});
  g.add(o_line, Txyvalues{{0, 0}, {100, 100}});
  const std::string name = dir + "outline.dra";
  EXPECT_TRUE(SaveDraFile(g, name));
  return name;
}

uint8_t red(Tbitmap& bm, int32_t x, int32_t y) {
  return bm.ScanLine(y)[3 * x + 2];
}
uint8_t blue(Tbitmap& bm, int32_t x, int32_t y) {
  return bm.ScanLine(y)[3 * x];
}

bool maskWhite(Tbitmap& m, int32_t x, int32_t y) {
  return (m.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

TEST(MetaClip, OutlineInViewAndHatch) {
  MaskView v;
  TmetaClip m;
  EXPECT_FALSE(m.isActive());
  m.loadFromFile(maskFile());
  ASSERT_NE(m.clipG(), nullptr);
  EXPECT_NEAR(m.clipArea(), 3600 + 10000, 1e-6) << "both squares count, without a view too";
  EXPECT_EQ(m.getBm(), nullptr) << "no bitmap before a view";

  m.refreshClip(&v.view);
  ASSERT_TRUE(m.isActive());
  EXPECT_EQ(m.visibleClipG().count(), 1) << "only the square meeting the view";
  EXPECT_NEAR(m.clipArea(), 13600, 1e-6);
  Tbitmap* mono = m.getBm();
  ASSERT_NE(mono, nullptr);
  EXPECT_TRUE(maskWhite(*mono, 50, 50));
  EXPECT_TRUE(maskWhite(*mono, 25, 75));
  EXPECT_FALSE(maskWhite(*mono, 5, 5));
  EXPECT_FALSE(maskWhite(*mono, 90, 50));

  m.Draw(v.bm);
  EXPECT_EQ(red(v.bm, 0, 0), 255) << "no hatch while showclip is off";
  m.showclip = true;
  m.intensity = 40;
  m.Draw(v.bm);
  const struct {
    const char* id;
    int32_t x, y;
    uint8_t level;
  } px[] = {
      {"outside-on-hatch", 0, 0, 153},  {"outside-on-hatch-2", 9, 3, 153},
      {"outside-off-hatch", 1, 0, 255}, {"outside-off-hatch-2", 9, 4, 255},
      {"inside-on-hatch", 48, 48, 255}, {"inside-on-hatch-2", 50, 30, 255},
  };
  for (const auto& k : px) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(red(v.bm, k.x, k.y), k.level);
    EXPECT_EQ(blue(v.bm, k.x, k.y), k.level);
  }

  // The view moves away from the outline: the mask is remade and no longer in force.
  v.view.centrex = 500;
  m.refreshClip(&v.view);
  EXPECT_FALSE(m.isActive());
  EXPECT_EQ(m.visibleClipG().count(), 0);
  m.active = false;
  v.view.centrex = 50;
  m.refreshClip(&v.view);
  EXPECT_FALSE(m.isActive()) << "inactive";

  m.loadFromFile("");
  EXPECT_EQ(m.clipG(), nullptr);
  EXPECT_TRUE(m.clipFile().empty());
  m.loadFromFile(kvtest::freshDir("nomask") + "missing.dra");
  EXPECT_EQ(m.clipG(), nullptr);
}

TEST(MetaClip, BandAndBoundary) {
  const std::string file = maskFile();
  const struct {
    const char* id;
    double bandMM, boundaryMM;
    bool asMetres;
    int32_t bandedPx; // pixels inside the edge that change (0: none)
  } cases[] = {
      {"band-2mm", 2, 0, false, 8}, // 4 px/mm: 8 px band
      {"band-rounds-to-0", 0.05, 0, false, 1},
      {"band-0", 0, 0.5, false, 0},   // neither band nor line
      {"band-metres", 3, 0, true, 3}, // 1 m per pixel
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    MaskView v;
    TmetaClip m;
    m.loadFromFile(file);
    m.refreshClip(&v.view);
    m.showBoundary = true;
    m.bandMM = k.bandMM;
    m.boundaryMM = k.boundaryMM;
    m.asMetres = k.asMetres;
    m.bandColour = 255; // red
    m.bandPercent = 100;
    m.DrawBoundary(v.view);
    // Along row 50, the left edge of the square is at column 20.
    EXPECT_EQ(blue(v.bm, 10, 50), 255) << "outside the outline stays";
    if (k.bandedPx == 0) {
      EXPECT_EQ(blue(v.bm, 20, 50), 255);
      EXPECT_EQ(blue(v.bm, 21, 50), 255);
      continue;
    }
    EXPECT_LT(blue(v.bm, 20, 50), 255) << "the band is strongest on the outline";
    EXPECT_LT(blue(v.bm, 20 + k.bandedPx - 1, 50), 255);
    EXPECT_EQ(blue(v.bm, 20 + k.bandedPx + 2, 50), 255) << "the band ends";
    EXPECT_EQ(blue(v.bm, 50, 50), 255);
    EXPECT_LE(blue(v.bm, 20, 50), blue(v.bm, 20 + k.bandedPx - 1, 50));
  }
  // The boundary line: 1 mm at 4 px/mm, in its colour, on both sides of the edge.
  MaskView v;
  TmetaClip m;
  m.loadFromFile(file);
  m.refreshClip(&v.view);
  m.showBoundary = true;
  m.bandMM = 1;
  m.boundaryMM = 1;
  m.boundaryColour = 0; // black
  m.DrawBoundary(v.view);
  EXPECT_EQ(red(v.bm, 20, 50), 0);
  EXPECT_EQ(red(v.bm, 19, 50), 0);
  EXPECT_EQ(red(v.bm, 10, 50), 255);
}

TEST(MetaClip, SettingsKeys) {
  const std::string dir = kvtest::freshDir("maskini");
  const std::string file = maskFile();
  // Defaults from the program settings.
  settings().writestring("edit mask", "mask intensity", "60");
  settings().writestring("edit mask", "band width", "2.5");
  TmetaClip d;
  EXPECT_EQ(d.defintensity, 60);
  EXPECT_EQ(d.defbandMM, 2.5);
  EXPECT_EQ(d.defboundaryColour, 100);
  settings().EraseSection("edit mask");

  {
    TZQini ini(dir + "p.geo");
    TmetaClip m;
    m.SaveToIni("live", ini);
    EXPECT_FALSE(ini.sectionExists("live")) << "nothing without a mask";
    m.loadFromFile(file);
    m.SaveToIni("live", ini);
    TStrings keys;
    ini.ReadSection("live", keys);
    EXPECT_EQ(keys.size(), 1u) << "default settings write only \"mask\"";
    EXPECT_EQ(ini.readFilename("live", "mask", ""), file);
  }

  TZQini ini(dir + "q.geo");
  TmetaClip m;
  m.loadFromFile(file);
  m.active = false;
  m.showclip = true;
  m.intensity = 70;
  m.showBoundary = true;
  m.asMetres = true;
  m.bandMM = 1.25;
  m.bandPercent = 80;
  m.bandColour = 0x00FF00;
  m.boundaryMM = 0.75;
  m.boundaryColour = 0x123456;
  m.SaveToIni("live", ini);
  EXPECT_EQ(ini.readString("live", "mask active", ""), "no");
  EXPECT_EQ(ini.readFloat("live", "band width", 0), 1.25);
  TmetaClip r;
  r.loadFromIni("live", ini);
  EXPECT_EQ(r.clipFile(), file);
  EXPECT_NE(r.clipG(), nullptr);
  EXPECT_FALSE(r.active);
  EXPECT_TRUE(r.showclip);
  EXPECT_EQ(r.intensity, 70);
  EXPECT_TRUE(r.showBoundary);
  EXPECT_TRUE(r.asMetres);
  EXPECT_EQ(r.bandMM, 1.25);
  EXPECT_EQ(r.bandPercent, 80);
  EXPECT_EQ(r.bandColour, 0x00FF00);
  EXPECT_EQ(r.boundaryMM, 0.75);
  EXPECT_EQ(r.boundaryColour, 0x123456);

  // An empty group: defaults and no mask; "yes" only when exactly "yes".
  TZQini e;
  e.writestring("live", "show mask", "Yes");
  TmetaClip n;
  n.loadFromIni("live", e);
  EXPECT_EQ(n.clipG(), nullptr);
  EXPECT_FALSE(n.showclip);
  EXPECT_TRUE(n.active);
  EXPECT_EQ(n.intensity, 25);
  EXPECT_EQ(n.bandMM, 5);
  EXPECT_EQ(n.boundaryColour, 100);
}

TEST(MetaClip, InstalledFactory) {
  newMetaClip = nullptr;
  installMetaClip();
  auto m = newMetaClip();
  EXPECT_NE(dynamic_cast<TmetaClip*>(m.get()), nullptr);
  newMetaClip = nullptr;
}

// The layer editor's page edits the mask through TmaskEdit: a file chosen
// is the mask's outline, a value changed reaches the mask (which the project
// saves) at the next operation, and clearing leaves neither file nor outline.
TEST(MetaClip, SiteMaskPageEditsTheMaskItself) {
  MaskView mv;
  TmetaClip mask;
  mask.refreshClip(&mv.view);
  TmaskEdit edit;
  edit.bind(&mask);
  EXPECT_TRUE(edit.fclipfile.empty());
  EXPECT_EQ(edit.intensity, mask.intensity);

  const std::string file = maskFile();
  edit.loadFromFile(file);
  EXPECT_EQ(mask.clipFile(), file);
  EXPECT_EQ(edit.fclipfile, file);
  ASSERT_NE(edit.fclipG, nullptr);
  EXPECT_EQ(edit.fclipG, mask.clipG());
  EXPECT_NEAR(edit.fclipArea, 3600 + 10000, 1e-6);
  ASSERT_NE(mask.getBm(), nullptr) << "made for the view it knows";

  edit.intensity = 70;
  edit.showclip = true;
  edit.bandColour = 0x00FF00;
  edit.refreshClip();
  EXPECT_EQ(mask.intensity, 70);
  EXPECT_TRUE(mask.showclip);
  EXPECT_EQ(mask.bandColour, 0x00FF00);
  TZQini ini(kvtest::freshDir("sitemask") + "p.ini");
  mask.SaveToIni("live", ini);
  TmetaClip back;
  back.loadFromIni("live", ini);
  EXPECT_EQ(back.intensity, 70);
  EXPECT_TRUE(back.showclip);

  edit.clearMask();
  EXPECT_TRUE(mask.clipFile().empty());
  EXPECT_EQ(mask.clipG(), nullptr);
  EXPECT_EQ(edit.fclipG, nullptr);
  EXPECT_EQ(edit.intensity, 70) << "the settings stay";

  edit.bind(nullptr);
  edit.loadFromFile(file); // unbound: nothing to load into
  EXPECT_TRUE(edit.fclipfile.empty());
}

} // namespace
