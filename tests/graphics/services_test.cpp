// The graphics services the environment object makes: monitor list, screen
// information, blending work bitmaps and the dpi query.
#include "graphics/r_Font.h"
#include "graphics/r_Monitors.h"
#include "graphics/r_blend.h"
#include "graphics/r_dpi.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Monitors, selectResetsFactorAndNotifies) {
  TmyMonitors m;
  ASSERT_GE(m.count(), 1);
  ASSERT_TRUE(m.si);
  int changes = 0;
  m.onChange = [&](TzqObject*) { ++changes; };
  m.si->fmagnify = 1.5;
  m.select(0);
  EXPECT_EQ(m.findex, 0);
  EXPECT_EQ(m.si->fmagnify, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.si->pixelWidth(), m.getItem(0).box.width());
  EXPECT_EQ(m.getItem(99).scalefactor, m.getItem(0).scalefactor);
}

TEST(Monitors, screenInformationAndDpi) {
  TscreenInfo2 si;
  EXPECT_GT(si.width, 0);
  EXPECT_GT(si.mmwidth, 0);
  EXPECT_DOUBLE_EQ(si.ppmm, si.pixwidth / si.mmwidth);
  // the one display under tests is a 96-dpi display
  EXPECT_NEAR(si.ppmm, 96 / 25.4, 1e-9);
  TmonitorRec unknown;
  unknown.dpi = 0;
  EXPECT_EQ(getdPI(unknown), 96);
  EXPECT_EQ(getdPI(intptr_t(12345)), 96); // no such monitor
  si.width = 0;
  si.doRefresh(nullptr);
  EXPECT_GT(si.pixwidth, 0);
}

TEST(Blend, workBitmaps) {
  Tblend b;
  ASSERT_TRUE(b.work);
  EXPECT_EQ(b.work->width(), 200);
  EXPECT_EQ(b.work->height(), 200);
  EXPECT_EQ(b.work->bitCount(), 24);
  EXPECT_EQ(b.sizeLimit, 25000000);
}

TEST(FontMan, fontIdsFromNames) {
  const struct {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"Arial", 0x2A006C41u}, {"Open Sans", 0x3AFD734Fu}, {"Tahoma", 0x2D126154u}, {"", 0u},
      {"A", 0x01C74141u}, // 65 x 7 = 455
  };
  for (const auto& k : cases) EXPECT_EQ(TfontMan::fontId(k.name), k.id) << k.name;
  // characters outside the single-byte code page count as '?'
  EXPECT_EQ(TfontMan::fontId("\xe4\xb8\xad"), TfontMan::fontId("?"));
  EXPECT_EQ(TfontMan::fontId("\xc3\xa9"), 0x065FE9E9u); // U+00E9 as the byte 233
  EXPECT_EQ(TfontMan::fontId(std::string(300, 'a')), TfontMan::fontId(std::string(255, 'a')));
}

TEST(FontMan, idsOfInstalledFonts) {
  TfontMan fm;
  ASSERT_FALSE(fm.fonts().empty());
  const std::string first = fm.fonts().front();
  EXPECT_EQ(fm.fontnameFromId(fm.fontID(first)), first);
  EXPECT_EQ(fm.fontID("Zzz no such face"), fm.arialId);
  EXPECT_EQ(fm.fontnameFromId(0x12345678u == fm.arialId ? 1u : 0x12345678u), "Arial");
  EXPECT_EQ(fm.fontnameFromId(fm.arialId), "Arial");
  if (fm.installed("Arial")) {
    EXPECT_EQ(fm.arialId, 0x2A006C41u);
    EXPECT_EQ(fm.fontID("arial"), 0x2A006C41u);
  }
}
