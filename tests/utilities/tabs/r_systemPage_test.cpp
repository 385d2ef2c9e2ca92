// The system page's options without a window: the UK panel's sizes by locale
// and data present, the preferences read and written (the settings file read
// back by Python's configparser), and the calibration over a two-entry
// monitor list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "layers/ui/r_projChoose.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/controls/r_edit_slider.h"
#include "uk/r_ukData.h"
#include "utilities/tabs/r_systemPage.h"

namespace korvane {

namespace {

struct SystemPageHome : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("systempage");
    keepDocs = os.documents;
    os.documents = dir + "Documents/";
    std::filesystem::create_directories(os.documents);
    settings().EraseSection("preferences");
    settings().EraseSection("libraries");
    settings().EraseValue("settings", "allow overwrite");
    const char* lang = getenv("LANG");
    keepLang = lang ? lang : "";
  }
  void TearDown() override {
    os.documents = keepDocs;
    setenv("LANG", keepLang.c_str(), 1);
    unsetenv("LC_ADDRESS");
  }
  void locale(const char* lang) {
    setenv("LANG", lang, 1);
    setenv("LC_ADDRESS", lang, 1);
  }
  // A value of the settings file as configparser reads it back.
  std::string stored(const std::string& section, const std::string& key) {
    settings().save();
    const auto r =
        kvtest::runTool({"python3", "-c",
                         "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,"
                         "delimiters=('=',))\nc.optionxform=str\nc.read(sys.argv[1])\n"
                         "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'))",
                         settings().filename(), section, key});
    std::string v = r.out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  std::string dir, keepDocs, keepLang;
};

} // namespace

// Hidden outside the UK (a C locale counts as the UK); 250 design pixels with both data sets
// missing, 190 with only Zoomstack missing (its block at the top), hidden with both.
TEST_F(SystemPageHome, TheUkPanelFollowsTheLocaleAndTheDataPresent) {
  struct Case {
    const char* id;
    const char* lang;
    bool terrain, zoomstack;
    bool shown;
    int32_t height;
    bool need;
  };
  const Case cases[] = {
      {"uk-1 C locale: the home market", "C", false, false, true, 250, true},
      {"uk-2 German locale", "de_DE.UTF-8", false, false, false, 0, false},
      {"uk-3 both missing", "en_GB.UTF-8", false, false, true, 250, true},
      {"uk-4 Zoomstack missing", "en_GB.UTF-8", true, false, true, 190, false},
      {"uk-5 terrain missing", "en_GB.UTF-8", false, true, true, 180, false},
      {"uk-6 both present", "en_GB.UTF-8", true, true, false, 0, false},
  };
  const std::string tiles = uklib::UKtilesDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    locale(c.lang);
    std::error_code ec;
    std::filesystem::remove(tiles + "GBterrain.db", ec);
    if (c.terrain) {
      std::filesystem::create_directories(tiles);
      kvtest::writeFile(tiles + "GBterrain.db", "db");
    }
    if (c.zoomstack) {
      kvtest::writeFile(dir + "zs.gpkg", "gpkg");
      settings().writestring("libraries", "zoomstack", dir + "zs.gpkg");
    } else {
      settings().EraseValue("libraries", "zoomstack");
    }
    TukHelpPanel p(nullptr);
    p.Show();
    p.reenter();
    EXPECT_EQ(p.Visible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(p.Height(), os.gp(c.height));
      EXPECT_EQ(p.terrainLink->Visible(), !c.terrain);
      EXPECT_EQ(p.zoomLink->Visible(), !c.zoomstack);
      if (!c.zoomstack) {
        EXPECT_EQ(p.zoomLink->Top(), os.gp(48) + os.gp(30) + (c.terrain ? 0 : os.gp(80)));
      }
    }
    EXPECT_EQ(p.needtoshow(), c.need);
  }
}

// The preferences as read and written: a start project that is gone shows
// "new empty project" and writes nothing; "show the open project menu" only
// with it; unticking the overwrite prompt writes "yes"; the projection is its
// text name and leaves the converter of the open project alone.
TEST_F(SystemPageHome, ThePreferencesReadAndWriteTheSettingsFile) {
  KV_NEED_TOOL("python3");
  settings().writestring("preferences", "start project", dir + "gone.geo");
  settings().save();
  TsystemPage page(nullptr);
  page.setOption(4);
  ASSERT_NE(page.noneBox, nullptr);
  EXPECT_TRUE(page.noneBox->checked());
  EXPECT_FALSE(page.namedBox->checked());
  EXPECT_TRUE(page.showmenuBox->enabled());
  EXPECT_TRUE(page.overwriteBox->checked());
  EXPECT_TRUE(page.maxBox->checked());
  EXPECT_EQ(stored("preferences", "start project"), dir + "gone.geo");

  page.lastBox->setchecked(true);
  page.doClick(page.lastBox);
  EXPECT_EQ(stored("preferences", "start project"), "last");
  EXPECT_EQ(stored("preferences", "maximized"), "yes");
  EXPECT_FALSE(page.showmenuBox->enabled());
  EXPECT_FALSE(page.noneBox->checked());
  page.doClick(page.noneBox);
  EXPECT_EQ(stored("preferences", "start project"), "none");
  EXPECT_TRUE(page.showmenuBox->enabled());
  page.showmenuBox->setchecked(false);
  page.doClick(page.showmenuBox);
  EXPECT_EQ(stored("preferences", "show project menu"), "no");
  page.overwriteBox->setchecked(false);
  page.doClick(page.overwriteBox);
  EXPECT_EQ(stored("settings", "allow overwrite"), "yes");
  page.maxBox->setchecked(false);
  page.doClick(page.maxBox);
  EXPECT_EQ(stored("preferences", "maximized"), "no");

  const int32_t before = getLL2().projType();
  page.prefLL->setEpsg(32630);
  page.doClick(page.projPanel);
  EXPECT_EQ(stored("preferences", "projection"), projString(p_epsg, 32630));
  EXPECT_EQ(getLL2().projType(), before);
  EXPECT_NE(page.prefLL.get(), &getLL2());

  // leaving and coming back shows every control again
  page.setOption(1);
  EXPECT_FALSE(page.noneBox->Visible());
  page.setOption(4);
  for (Tcontrol* c :
       {static_cast<Tcontrol*>(page.noneBox), static_cast<Tcontrol*>(page.showmenuBox),
        static_cast<Tcontrol*>(page.w3wEdit)})
    EXPECT_TRUE(c->Visible());
  // with one monitor the chooser stays hidden and "monitor" is not written
  EXPECT_FALSE(page.monitorBox->Visible());
  EXPECT_EQ(stored("settings", "monitor"), "<none>");
  // the key is masked until "show" is ticked
  EXPECT_NE(page.w3wEdit->PasswordChar, 0u);
  page.w3wShow->setchecked(true);
  page.doClick(page.w3wShow);
  EXPECT_EQ(page.w3wEdit->PasswordChar, 0u);
}

// The page writes "F1 =" to "F12 =" left of the function-key column, in the
// 40 design pixels before it: no other control of the preferences may lie
// over those labels (the "show" tick right of the key edit once covered
// "F11 =", leaving "1 =").
TEST_F(SystemPageHome, NoControlCoversTheFunctionKeyLabels) {
  TsystemPage page(nullptr);
  page.SetBounds(0, 0, os.gp(1000), os.gp(800));
  page.topY = os.gp(60);
  page.setOption(4);
  ASSERT_NE(page.fk[0], nullptr);
  for (int32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE("F" + std::to_string(i + 1));
    const TcomboBox* cb = page.fk[size_t(i)];
    const TRect label{cb->Left() - os.gp(40), cb->Top(), cb->Left(), cb->Top() + cb->Height()};
    for (int32_t k = 0; k < page.ControlCount(); ++k) {
      const Tcontrol* c = page.Controls(k);
      if (!c->Visible() || c == cb) continue;
      const TRect b = c->BoundsRect();
      const bool over = b.left < label.right && label.left < b.right && b.top < label.bottom &&
                        label.top < b.bottom;
      EXPECT_FALSE(over) << c->ClassName() << " at " << b.left << "," << b.top << " " << b.right
                         << "," << b.bottom;
    }
  }
}

// Over two monitors the chooser shows; a scaling stored under the monitor's
// full name wins over "ui magnification"; the notice follows the slider.
TEST_F(SystemPageHome, TheCalibrationOverTwoMonitors) {
  TsystemPage page(nullptr);
  page.monitorNames = {"1 left  (1920 x 1080)", "2 right  (1280 x 1024)"};
  const std::string mine = page.currentMonitorName();
  EXPECT_EQ(mine, "1 left  (1920 x 1080)");
  settings().writeFloat("preferences", "ui magnification", 110);
  settings().writeFloat("settings", mine, 1.25);
  settings().writeFloat("settings", "accuracy: " + mine, 104);
  page.setOption(2);
  ASSERT_NE(page.slider, nullptr);
  EXPECT_TRUE(page.monitorBox->Visible());
  EXPECT_DOUBLE_EQ(page.slider->getPos(), 125);
  EXPECT_DOUBLE_EQ(page.slider2->getPos(), 104);
  EXPECT_NEAR(page.rulerPpmm(), 1.04 * os.fRawPpmm, 1e-9);
  EXPECT_FALSE(page.changed);
  page.slider2->setPos(110);
  page.doClick(page.slider2);
  EXPECT_TRUE(page.changed);
  EXPECT_DOUBLE_EQ(settings().readFloat("settings", "accuracy: " + mine, 0), 110);
  page.slider2->setPos(104);
  page.doClick(page.slider2);
  EXPECT_FALSE(page.changed);
  settings().EraseValue("settings", mine);
  page.setOption(2);
  EXPECT_DOUBLE_EQ(page.slider->getPos(), 110);
}

} // namespace korvane
