// Tmask: its settings keys written and read back in every settings form,
// requiresmask, the mask file, and the loaded settings changing pixels.
#include "layers/r_layerMask.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"

namespace korvane {
namespace {

struct LayerMask : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("layermask");
    maskFile = dir + "mask.dra";
    TgobArray g;
    g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    ASSERT_TRUE(SaveDraFile(g, maskFile));
  }
  // The lines of `group` as "key=value" joined by '|', in written order.
  static std::string groupText(TZQini& ini, const std::string& group) {
    TStrings lines;
    ini.ReadSectionWithValues(group, lines);
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
    return s;
  }
  std::string dir, maskFile;
};

// Settings written by savetoIni and read back by a fresh mask in the current
// form; the file name keeps its folder token.
TEST_F(LayerMask, SavedKeysReadBackEqual) {
  struct Case {
    const char* id;
    bool withFile;
    maskRec m;
    const char* keys; // the group as written ("<file>" stands for the mask file key)
  };
  maskRec plain, inside, outside, tints;
  inside.opacity = 40, inside.intensity = 70, inside.grey = true, inside.whiteIsTransparent = true;
  outside.outerOpacity = 30, outside.outerIntensity = 60, outside.outergrey = true;
  outside.outMonoColour = 0x00FF00;
  tints.monoColour = 0x0000FF, tints.intensity = 100, tints.opacity = 99;
  const Case cases[] = {
      {"mask-save-1 defaults, no file", false, plain, ""},
      {"mask-save-2 inside values, no file", false, inside,
       "opacity=40|intensity=70|grey=yes|transparent=yes"},
      {"mask-save-3 inside values with file", true, inside,
       "<file>|mask inside=40|mask intensity=70|mask inside grey=yes|transparent=yes"},
      {"mask-save-4 outside values with file", true, outside,
       "<file>|mask outside=30|mask outside intensity=60|mask outside grey=yes|"
       "outside mono colour=65280"},
      {"mask-save-5 tint, intensity 100 not written", true, tints,
       "<file>|mask inside=99|mono colour=255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tmask a;
    if (c.withFile) a.setName(maskFile);
    a.m = c.m;
    TZQini ini(dir + std::string(c.id, 11) + ".ini");
    a.savetoIni("layer", ini);
    std::string want = c.keys;
    if (c.withFile) want.replace(0, 6, "mask file=<root>mask.dra");
    EXPECT_EQ(groupText(ini, "layer"), want);

    Tmask b;
    b.LoadFromIni("layer", ini);
    EXPECT_EQ(b.filename(), c.withFile ? maskFile : "");
    EXPECT_EQ(b.polys() != nullptr, c.withFile);
    EXPECT_EQ(b.m.opacity, c.m.opacity);
    EXPECT_EQ(b.m.intensity, c.m.intensity);
    EXPECT_EQ(b.m.grey, c.m.grey);
    EXPECT_EQ(b.m.monoColour, c.m.monoColour);
    EXPECT_EQ(b.m.whiteIsTransparent, c.m.whiteIsTransparent);
    if (c.withFile) {
      EXPECT_EQ(b.m.outerOpacity, c.m.outerOpacity);
      EXPECT_EQ(b.m.outerIntensity, c.m.outerIntensity);
      EXPECT_EQ(b.m.outergrey, c.m.outergrey);
      EXPECT_EQ(b.m.outMonoColour, c.m.outMonoColour);
    }
  }
}

// Groups of the older forms and of odd values, read into a fresh mask.
TEST_F(LayerMask, ReadsEveryForm) {
  struct Case {
    const char* id;
    int32_t version;
    bool withFile;
    const char* group; // lines joined by '|'
    int32_t opacity, intensity, outerOpacity, outerIntensity;
    bool grey, outergrey, white;
  };
  const Case cases[] = {
      {"mask-read-3.1 blend halves to even", 3, false, "intensity=50|blend=5|opaque=yes", 2, 100,
       100, 100, false, false, false},
      {"mask-read-3.2 blend 7*50", 3, false, "intensity=7|blend=50|grayscale=yes", 4, 100, 100, 100,
       true, false, true},
      {"mask-read-3.3 no keys: white transparent", 3, false, "name=x", 100, 100, 100, 100, false,
       false, true},
      {"mask-read-3.4 colours not normal", 3, false, "colours=16", 100, 100, 100, 100, false, false,
       false},
      {"mask-read-3.5 mask 1: nothing outside", 3, true, "mask=1|mask intensity=60", 100, 100, 0,
       100, false, false, false},
      {"mask-read-3.6 mask 2: only outside", 3, true, "mask=2|intensity=80|blend=50|grayscale=yes",
       0, 100, 40, 100, true, true, false},
      {"mask-read-3.7 mask 4: grey outside", 3, true, "mask=4|mask intensity=60", 100, 100, 60, 100,
       false, true, false},
      {"mask-read-4.1 with mask outside", 4, true,
       "opacity=70|mask outside=20|mask inside grey=yes|grey scale=yes", 70, 100, 20, 100, true,
       false, false},
      {"mask-read-4.2 without mask outside", 4, true, "opacity=70|grey scale=yes", 70, 100, 100,
       100, true, false, false},
      {"mask-read-4.3 no file", 4, false, "opacity=60|grey scale=yes|transparent=yes", 60, 100, 100,
       100, true, false, true},
      {"mask-read-5.1 opacity key is the outside", 5, true,
       "mask inside=50|opacity=20|intensity=30|grey=yes|mask outside=90", 50, 100, 20, 30, false,
       true, false},
      {"mask-read-5.2 mask outside keys", 5, true,
       "mask outside=25|mask outside intensity=35|mask outside grey=yes|transparent=yes", 100, 100,
       25, 35, false, true, true},
      {"mask-read-5.3 only yes is true", 5, false, "grey=Yes|transparent=true", 100, 100, 100, 100,
       false, false, false},
      {"mask-read-5.4 empty number reads 0", 5, false, "opacity=", 0, 100, 100, 100, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string text = "[layer]\n";
    if (c.withFile) text += "mask file=" + maskFile + "\n";
    for (char ch : std::string(c.group)) text += ch == '|' ? '\n' : ch;
    auto ini = TZQini::fromText(text + "\n");
    ASSERT_TRUE(ini);
    Tmask mk;
    mk.projectVersion = c.version;
    mk.LoadFromIni("layer", *ini);
    EXPECT_EQ(mk.filename().empty(), !c.withFile);
    EXPECT_EQ(mk.m.opacity, c.opacity);
    EXPECT_EQ(mk.m.intensity, c.intensity);
    EXPECT_EQ(mk.m.outerOpacity, c.outerOpacity);
    EXPECT_EQ(mk.m.outerIntensity, c.outerIntensity);
    EXPECT_EQ(mk.m.grey, c.grey);
    EXPECT_EQ(mk.m.outergrey, c.outergrey);
    EXPECT_EQ(mk.m.whiteIsTransparent, c.white);
  }
}

TEST_F(LayerMask, RequiresMaskWhenSettingsChangePixels) {
  int32_t fileClass = file_class_bitmap;
  Tmask mk;
  mk.layerFileClass = [&] { return fileClass; };
  EXPECT_FALSE(mk.requiresmask());
  mk.m.whiteIsTransparent = true;
  EXPECT_TRUE(mk.requiresmask()) << "white transparency on a raster layer";
  fileClass = 1;
  EXPECT_FALSE(mk.requiresmask()) << "white transparency on a vector layer";
  mk.m.whiteIsTransparent = false;
  mk.m.outMonoColour = 0x00FF00;
  EXPECT_FALSE(mk.requiresmask()) << "outside tint without polygons";
  mk.setName(maskFile);
  ASSERT_NE(mk.polys(), nullptr);
  EXPECT_EQ(mk.polys()->count(), 1);
  EXPECT_TRUE(mk.requiresmask()) << "outside tint with polygons";
  mk.m.outMonoColour = -5;
  EXPECT_FALSE(mk.requiresmask()) << "a negative outside tint is none";
  mk.m.monoColour = -5;
  EXPECT_TRUE(mk.requiresmask()) << "any inside tint but 0 counts";
}

TEST_F(LayerMask, MaskFileIsForgottenWhenMissingAndRereadWhenNewer) {
  Tmask mk;
  mk.setName(maskFile);
  ASSERT_EQ(mk.filename(), maskFile);
  const double first = mk.datewhenloaded;
  EXPECT_GT(first, 0);

  TgobArray g;
  g.add(o_polyGon, Txyvalues{{0, 0}, {5, 0}, {5, 5}, {0, 0}});
  g.add(o_polyGon, Txyvalues{{6, 0}, {9, 0}, {9, 5}, {6, 0}});
  ASSERT_TRUE(SaveDraFile(g, maskFile));
  const auto t = std::filesystem::last_write_time(maskFile);
  std::filesystem::last_write_time(maskFile, t + std::chrono::seconds(5));
  mk.UpdateFromFile();
  EXPECT_EQ(mk.polys()->count(), 2);
  EXPECT_GT(mk.datewhenloaded, first);

  std::filesystem::remove(maskFile);
  mk.UpdateFromFile();
  EXPECT_EQ(mk.polys()->count(), 2) << "a vanished file is not reread";
  mk.setName(maskFile);
  EXPECT_EQ(mk.polys(), nullptr);
  EXPECT_EQ(mk.filename(), "");
  mk.setName(dir + "nothing.dra");
  EXPECT_EQ(mk.polys(), nullptr);
}

// Settings read back from their text decide the drawn pixel: a red pixel over
// white through a half-opaque grey mask, and through a fully opaque one.
TEST_F(LayerMask, LoadedSettingsDrawThroughTheMask) {
  Tmask a;
  a.m.opacity = 50;
  a.m.grey = true;
  TZQini ini(dir + "draw.ini");
  a.savetoIni("layer", ini);
  auto back = TZQini::fromText(ini.asText());
  Tmask b;
  b.LoadFromIni("layer", *back);
  EXPECT_TRUE(b.requiresmask());

  TmaskBase mb;
  mb.m = b.m;
  mb.start();
  uint8_t r = 255, g = 0, bl = 0;
  mb.ProcessPixel(0, 0, 255, 255, 255, r, g, bl);
  EXPECT_EQ(r, g) << "grey";
  EXPECT_EQ(g, bl);
  EXPECT_GT(r, 76) << "lighter than grey red alone (half opacity over white)";
  EXPECT_LT(r, 255);

  TmaskBase plain;
  plain.start();
  r = 255, g = 0, bl = 0;
  plain.ProcessPixel(0, 0, 255, 255, 255, r, g, bl);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
}

} // namespace
} // namespace korvane
