// Screen scaling and font sizes of the environment object.
#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_Monitors.h"
#include "graphics/r_dpi.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/fake_desktop.h"

using namespace korvane;

namespace {

struct Screen : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

} // namespace

TEST_F(Screen, ninetySixDpiDefaults) {
  EXPECT_EQ(os.getdpi(), 96);
  EXPECT_DOUBLE_EQ(osScreen().fRawPpmm, 96 / 25.4);
  EXPECT_DOUBLE_EQ(osScreen().fppmm, osScreen().fRawPpmm);
  EXPECT_EQ(os.gp(10), 10);
  EXPECT_EQ(os.gp(2.5), 2); // halves to even
  EXPECT_EQ(os.gp(3.5), 4);
  EXPECT_EQ(os.pixels(0.01), 1); // a positive length never gives 0
  EXPECT_EQ(os.pixels(0), 0);
  EXPECT_EQ(os.pixels(25.4), 96);
  EXPECT_EQ(os.shrinkPixels(10), 10);
}

TEST_F(Screen, correctionMagnificationAndAutomaticFactor) {
  os.setcorrect(0.5); // magnify 2
  EXPECT_EQ(os.gp(10), 20);
  EXPECT_EQ(os.shrinkPixels(20), 10);
  EXPECT_EQ(os.getdpi(), 192);
  os.setcorrect(1);
  osScreen().fauto = -1.5; // only the absolute value counts
  EXPECT_EQ(os.gp(10), 15);
  osScreen().fauto = 2;
  EXPECT_EQ(os.ArialFontSize(8), 16);
  EXPECT_EQ(os.fontsize(1.0, 8), 8);
  osScreen().fauto = 0;
  osScreen().userFontMagnification = 0.01;
  EXPECT_EQ(os.fontsize(), 5); // never below 5
  osScreen().userFontMagnification = 1;
  os.setdesignWidth(1);
  EXPECT_DOUBLE_EQ(osScreen().fauto, os.screenInfo()->width / 1920.0);
  os.setdesignWidth(0);
  EXPECT_EQ(osScreen().fauto, 0);
}

// The dpi is read on first use: settings made before that are kept.
TEST_F(Screen, settingsMadeBeforeTheDpiIsReadStay) {
  os.setMagnify(1.5);
  os.setcorrect(0.5);
  EXPECT_DOUBLE_EQ(os.ffontMagnification(), 1.5);
  EXPECT_EQ(os.gp(10), 30);
  EXPECT_EQ(os.pixels(25.4), 192);
  EXPECT_DOUBLE_EQ(osScreen().fRawPpmm, 96 / 25.4); // the display's, whatever the correction
}

TEST_F(Screen, monitorFactorJoinsMagnification) {
  ASSERT_TRUE(os.monitors());
  os.monitors()->si->fmagnify = 1.25;
  EXPECT_DOUBLE_EQ(os.ffontMagnification(), 1.25);
  EXPECT_EQ(os.gp(8), 10);
  os.monitors()->select(0); // selecting a monitor resets its factor
  EXPECT_EQ(os.monitors()->si->fmagnify, 1);
}

TEST_F(Screen, dialogFontFallsBackToInstalledFace) {
  ASSERT_TRUE(fontman);
  EXPECT_EQ(osScreen().defFontName(), fontman->SansSerif());
  os.setfontname("No Such Font Anywhere");
  EXPECT_TRUE(fontman->installed(os.fontname())) << os.fontname();
  if (fontman->installed("Open Sans")) {
    EXPECT_EQ(fontman->SansSerif(), "Open Sans");
    os.setfontname("open sans");
    EXPECT_EQ(os.fontname(), "open sans");
  }
  osScreen().fontTypeFactor = 1;
  const int32_t plain = os.fontsize(10.0);
  os.ffontname = "Lato";
  EXPECT_EQ(os.fontsize(10.0), int32_t(10 * 1.05));
  os.ffontname = "lato"; // exact name only
  EXPECT_EQ(os.fontsize(10.0), plain);
}

TEST(FontMan, nearestInstalledName) {
  TfontMan fm;
  ASSERT_FALSE(fm.fonts().empty());
  const std::string first = fm.fonts().front();
  EXPECT_EQ(fm.getFontName(first), first);
  if (fm.installed("DejaVu Sans")) {
    EXPECT_EQ(fm.getFontName("DejaVu Sa"), "DejaVu Sans");
  }
  const std::string fallback = fm.getFontName("Zzz no such face");
  EXPECT_EQ(fallback, fm.installed("Arial") ? "Arial" : first);
  for (const std::string& n : fm.fonts()) EXPECT_NE(n[0], '@');
  EXPECT_EQ(TfontMan::fontId("Arial"), fm.arialId);
}

// Leading folders give way to "..." one at a time until the text fits; the
// file name itself is never cut. Widths are measured in the canvas's font, so
// each case's limit is the width of the text it expects.
TEST_F(Screen, shortenedFilenameDropsLeadingFolders) {
  TdibSection dib(10, 10, 24);
  Tcanvas c(&dib);
  c.Font.Name = "DejaVu Sans";
  c.Font.Height = -12;
  const std::string unix_ = "/home/ann/maps/area/roads.dra", win = "C:\\data\\maps\\roads.dra";
  struct Case {
    const char* id;
    std::string name;
    std::string fits; // maxwidth := the width of this text (empty: 1 pixel)
    int32_t less;     // pixels taken off that width
    std::string expect;
  };
  const Case cases[] = {
      {"short-1 empty", "", "", 0, ""},
      {"short-2 fits whole", unix_, unix_, 0, unix_},
      {"short-3 one folder", unix_, "/.../ann/maps/area/roads.dra", 0,
       "/.../ann/maps/area/roads.dra"},
      {"short-4 next folder", unix_, "/.../ann/maps/area/roads.dra", 1, "/.../maps/area/roads.dra"},
      {"short-5 last folder", unix_, "/.../roads.dra", 0, "/.../roads.dra"},
      {"short-6 root goes last", unix_, "/.../roads.dra", 1, ".../roads.dra"},
      {"short-7 name never cut", unix_, "", 0, ".../roads.dra"},
      {"short-8 bare name", "roads.dra", "", 0, "roads.dra"},
      {"short-9 drive kept", win, "C:\\...\\maps\\roads.dra", 0, "C:\\...\\maps\\roads.dra"},
      {"short-10 drive dropped", win, "", 0, "...\\roads.dra"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const int32_t maxwidth = k.fits.empty() ? 1 : c.TextWidth(k.fits) - k.less;
    EXPECT_EQ(os.shortenedFilename(c, maxwidth, k.name), k.expect);
  }
  // the same limit in a larger font leaves fewer folders
  const int32_t limit = c.TextWidth("/.../maps/area/roads.dra");
  c.Font.Height = -24;
  EXPECT_NE(os.shortenedFilename(c, limit, unix_), "/.../maps/area/roads.dra");
}

// Every program that links the graphics library has its maker registered
// before main; an environment made without one still scales the screen (at
// 96 dpi, no monitor factor, no desktop width) and keeps the dialog font it
// is given, as there is no font manager to check it against.
TEST(ScreenNoGraphics, environmentWithoutGraphicsServices) {
  freeOs();
  const TosGraphicsMaker installed = setOsGraphics(nullptr);
  ASSERT_TRUE(installed) << "the graphics library registered no maker";
  createOs();
  EXPECT_FALSE(os.blend());
  EXPECT_FALSE(os.monitors());
  EXPECT_FALSE(os.screenInfo());
  EXPECT_EQ(os.getdpi(), 96);
  EXPECT_DOUBLE_EQ(os.ffontMagnification(), 1);
  EXPECT_EQ(os.gp(10), 10);
  EXPECT_EQ(osScreen().defFontName(), "");
  os.setfontname("No Such Font Anywhere");
  EXPECT_EQ(os.fontname(), "No Such Font Anywhere");
  EXPECT_EQ(osScreen().fontTypeFactor, 1);
  os.setdesignWidth(1);
  EXPECT_EQ(osScreen().fauto, 0);
  os.loadFont("none", "/no/such/font.ttf"); // ignored
  freeOs();
  EXPECT_EQ(setOsGraphics(installed), nullptr);
  createOs();
  EXPECT_TRUE(os.blend() && os.monitors() && os.screenInfo());
  freeOs();
}

// Making the environment reads no fonts: the font manager and the dialog
// font are made by the first call that asks for them, and give the same
// answers as when they were made at start.
TEST(ScreenLazyFonts, fontManagerMadeOnFirstUse) {
  freeOs();
  EXPECT_FALSE(fontman) << "the font manager outlived its environment";
  createOs();
  EXPECT_FALSE(fontman.made()) << "fonts read at start";
  EXPECT_TRUE(fontman) << "no font manager to be made";
  const std::string dialog = os.fontname();
  EXPECT_TRUE(fontman.made());
  EXPECT_EQ(osScreen().defFontName(), fontman->SansSerif());
  os.setfontname("");
  EXPECT_EQ(os.fontname(), dialog);
  const double factor = osScreen().fontTypeFactor;
  EXPECT_GT(factor, 0);
  // A fresh environment whose first font call sets a name chooses the same.
  freeOs();
  createOs();
  os.setfontname("No Such Font Anywhere");
  EXPECT_EQ(os.fontname(), dialog);
  EXPECT_EQ(osScreen().fontTypeFactor, factor);
}

// A control tree rescaled before anything asked for the dialog font gets the
// dialog font, not an empty name.
TEST(ScreenLazyFonts, rescaledListGetsDialogFont) {
  freeOs();
  createOs();
  if (!fontman) GTEST_SKIP() << "no font manager";
  kvtest::TfakeDesktop desktop;
  setDesktop(&desktop);
  Tcontrol root;
  os.RescaleControl(&root);
  setDesktop(nullptr);
  EXPECT_FALSE(desktop.fontName.empty());
  EXPECT_EQ(desktop.fontName, os.fontname());
}
