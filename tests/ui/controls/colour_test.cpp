// The colour chooser and button: palette cells with whiteness and blackness,
// the RGB and hexadecimal texts, lighter and darker, the colour's texts,
// colour files (a failed save keeps the old file), the button's swatch, and
// choices made in the chooser's dialog.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_colourLib.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/file_test_util.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// #RRGGBB as the platform's colour value (red in the low byte).
int32_t colourRgb(uint32_t hex) {
  return int32_t(((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16));
}

std::string colourSlurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Colour : public kvui::MainFormTest {
protected:
  void SetUp() override {
    kvui::MainFormTest::SetUp();
    keepNotice = fileNotice;
    fileNotice = [this](const std::string& t) { notices.push_back(t); };
  }
  void TearDown() override {
    if (pollCall) Application().CancelCall(pollCall);
    legacyColours.lastcolour = nullptr;
    setRecentFiles(nullptr);
    onColourPickShowing = nullptr;
    r_edit::onFileButtonShowing = nullptr;
    fileNotice = keepNotice;
    kvui::MainFormTest::TearDown();
  }
  // Runs act once the button's menu shows (polled every 10 ms for 3 s).
  void whenMenuShows(r_edit::TopenFileButton& b, std::function<void(TpopUpMenu3&)> act) {
    const uint32_t until = Application().TickCount() + 3000;
    poll = [this, &b, act, until] {
      pollCall = 0;
      if (b.popup && b.popup->menu->LevelWindow(0)) {
        act(*b.popup);
        return;
      }
      if (Application().TickCount() < until) pollCall = Application().CallLater(10, poll);
    };
    pollCall = Application().CallLater(10, poll);
  }
  std::function<void(const std::string&)> keepNotice;
  std::vector<std::string> notices;
  std::function<void()> poll;
  uint64_t pollCall = 0;
};

// A recent-files store in memory.
struct ColourRecent : TrecentFiles {
  std::vector<std::string> files;
  std::vector<std::string> getGroup(const std::string&) override { return files; }
  void add(const std::string&, const std::string&) override {}
  void addMultifile(const std::string&, const std::string&) override {}
};

TEST_F(Colour, paletteCellsWithWhitenessAndBlackness) {
  TcolourPick p(nullptr);
  p.whiteness = p.blackness = 0;
  struct Case {
    const char* id;
    int32_t col, row, white, black;
    uint32_t want; // #RRGGBB
  } cases[] = {
      {"pal-1 black", 0, 0, 0, 0, 0x000000},         {"pal-2 white", 24, 4, 0, 0, 0xFFFFFF},
      {"pal-3 blue", 4, 0, 0, 0, 0x0000FF},          {"pal-4 green", 20, 0, 0, 0, 0x00FF00},
      {"pal-5 red", 0, 4, 0, 0, 0xFF0000},           {"pal-6 grey", 12, 2, 0, 0, 0x808080},
      {"pal-7 whiteness 50", 0, 0, 50, 0, 0x808080}, {"pal-8 blackness 20", 24, 4, 0, 20, 0xCCCCCC},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    p.whiteness = t.white;
    p.blackness = t.black;
    EXPECT_EQ(p.determineColour(t.col, t.row), colourRgb(t.want));
    // The painted palette holds the same colour in the middle of the cell.
    p.redraw();
    const int32_t x = int32_t((t.col + 0.5) * p.bm->Width() / 25);
    const int32_t y = int32_t((t.row + 0.5) * p.bm->Height() / 5);
    EXPECT_EQ(int32_t(colorToRGB(p.bm->Canvas().Pixel(x, y))), colourRgb(t.want));
  }
  // The spot is the cell of the colour; a colour off the palette has none.
  p.whiteness = p.blackness = 0;
  p.setcolour(colourRgb(0x808080));
  EXPECT_EQ(p.spotx, 12);
  EXPECT_EQ(p.spoty, 2);
  p.setcolour(colourRgb(0x123456));
  EXPECT_EQ(p.spotx, -1);
  // A click in the palette takes the cell's colour and keeps the intensity.
  p.setintensity(70);
  const TRect& b = p.palBox;
  p.pointerUp(b.left + (b.right - b.left) * 4 / 25 + 2, b.top + 2);
  EXPECT_EQ(p.colour(), colourRgb(0x0000FF));
  EXPECT_EQ(p.intensity(), 70);
}

TEST_F(Colour, typedTextsAreTakenOrMarkedMaroon) {
  TcolourPick p(nullptr);
  int changes = 0;
  p.onChange = [&](void*) { ++changes; };
  struct Case {
    const char* id;
    bool hex;
    const char* text;
    bool ok;
    uint32_t want; // #RRGGBB when ok
  } cases[] = {
      {"txt-1 hex lower case", true, "ff8000", true, 0xFF8000},
      {"txt-2 hex upper case", true, "00FF7F", true, 0x00FF7F},
      {"txt-3 hex too short", true, "FF80", false, 0},
      {"txt-4 hex not digits", true, "GG0000", false, 0},
      {"txt-5 rgb", false, "255:128:0", true, 0xFF8000},
      {"txt-6 rgb above 255", false, "256:0:0", false, 0},
      {"txt-7 rgb with commas", false, "255,128,0", false, 0},
      {"txt-8 rgb two fields", false, "255:128", false, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    p.setintensity(40);
    p.setcolour(colourRgb(0x102030));
    changes = 0;
    Tedit* e = t.hex ? p.hexedit : p.rgbEdit;
    e->setText(t.text);
    p.dochange(e);
    if (t.ok) {
      EXPECT_EQ(p.colour(), colourRgb(t.want));
      EXPECT_EQ(p.intensity(), 100);
      EXPECT_EQ(e->fontcolour, 0xFF0000) << "blue";
      EXPECT_EQ(changes, 1);
    } else {
      EXPECT_EQ(p.colour(), colourRgb(0x102030));
      EXPECT_EQ(p.intensity(), 40);
      EXPECT_EQ(e->fontcolour, 0x000080) << "maroon";
      EXPECT_EQ(changes, 0);
    }
  }
}

TEST_F(Colour, stepsAndTextForms) {
  TcolourPick p(nullptr);
  p.setintensity(100);
  p.setcolour(0);
  p.dochange(p.upBut);
  EXPECT_EQ(p.colour(), colourRgb(0x050505)) << "2 % of 255, rounded";
  p.setcolour(colourRgb(0xFFFFFF));
  p.dochange(p.downBut);
  EXPECT_EQ(p.colour(), colourRgb(0xFAFAFA));

  p.setcolour(colourRgb(0xFF8000));
  EXPECT_EQ(p.RGBstr(), "255:128:0");
  EXPECT_EQ(p.Hexstr(), "FF8000");
  EXPECT_EQ(p.rgbEdit->text(), "255:128:0");
  EXPECT_EQ(p.hexedit->text(), "FF8000");
  // The texts show the colour at its intensity.
  p.setintensity(50);
  EXPECT_EQ(p.Hexstr(), "FFC080");
  // A colour that is not a named one is written as its value, then the intensity.
  p.setintensity(60);
  EXPECT_EQ(p.getstr(), std::to_string(colourRgb(0xFF8000)) + ":60");
  Trgbp packed = p.getRGBP();
  EXPECT_EQ(packed.r, 255);
  EXPECT_EQ(packed.g, 128);
  EXPECT_EQ(packed.p, 60);
  p.setstr("0,0,255:30");
  EXPECT_EQ(p.colour(), colourRgb(0x0000FF));
  EXPECT_EQ(p.intensity(), 30);
  p.setstr("none");
  EXPECT_TRUE(p.NoColour());
  EXPECT_EQ(p.getstr(), "none");
  EXPECT_EQ(p.RGBstr(), "255:255:255");
  EXPECT_FALSE(p.rslide->Enabled());
  EXPECT_FALSE(p.openBut->enabled());
}

TEST_F(Colour, colourFilesRoundTripAndAFailedSaveKeepsTheOldFile) {
  const std::string d = kvtest::freshDir("colourfiles");
  const std::string f = d + "orange.ZQcolour";
  ASSERT_TRUE(saveColourFile(f, colourRgb(0xFF8000), 60));
  int32_t c = 0, t = 0;
  ASSERT_TRUE(loadColourFile(f, c, t));
  EXPECT_EQ(c, colourRgb(0xFF8000));
  EXPECT_EQ(t, 60);
  TZQini check(f, true);
  EXPECT_EQ(check.readInteger("unnamed colour", "red", -1), 255);
  EXPECT_EQ(check.readInteger("unnamed colour", "blue", -1), 0);
  // Files that are not colour files are refused.
  kvui::makeFixture(d, {{"junk.ZQcolour", 40}});
  EXPECT_FALSE(loadColourFile(d + "junk.ZQcolour", c, t));
  EXPECT_FALSE(loadColourFile(d + "missing.ZQcolour", c, t));

  // A write that fails part way (the file-size limit) leaves the old file whole.
  const std::string before = colourSlurp(f);
  struct rlimit keep {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
  auto oldSig = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = keep;
  tiny.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool ok = saveColourFile(f, colourRgb(0x0000FF), 100);
  setrlimit(RLIMIT_FSIZE, &keep);
  signal(SIGXFSZ, oldSig);
  EXPECT_FALSE(ok);
  EXPECT_EQ(colourSlurp(f), before);
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(d)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2); // orange and junk
}

TEST_F(Colour, chooserSavesAndLoadsColourFilesThroughItsButtons) {
  const std::string d = kvtest::freshDir("colourbuttons");
  kvui::GroupStore folders;
  folders.folders[colour_fileGroup] = d;
  kvui::makeFixture(d, {{"keep.ZQcolour", 0}});
  ASSERT_TRUE(saveColourFile(d + "keep.ZQcolour", colourRgb(0x00FF00), 80));
  TcolourPick p(nullptr);
  int changes = 0;
  p.onChange = [&](void*) { ++changes; };
  std::string typed;
  r_edit::onFileButtonShowing = [&](TfilePicker& fp) {
    fp.edit->setText(typed);
    fp.click(fp.edit);
    fp.okClicked();
    if (fp.dlg->ModalResult() == mrNone) fp.dlg->cancel();
  };
  fileQuestion = [](const std::string&) { return true; };
  p.setintensity(45);
  p.setcolour(colourRgb(0x336699));
  typed = "mine";
  p.saveBut->click();
  EXPECT_EQ(changes, 0) << "saving is no change";
  int32_t c = 0, t = 0;
  ASSERT_TRUE(loadColourFile(d + "mine.ZQcolour", c, t));
  EXPECT_EQ(c, colourRgb(0x336699));
  EXPECT_EQ(t, 45);
  typed = "keep";
  p.openBut->click();
  EXPECT_EQ(p.colour(), colourRgb(0x00FF00));
  EXPECT_EQ(p.intensity(), 80);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(Colour, fileMenuRowsShowTheirColourAndTheMapColourCanBeLoaded) {
  const std::string d = kvtest::freshDir("colourmenu");
  ASSERT_TRUE(saveColourFile(d + "keep.ZQcolour", colourRgb(0x00FF00), 80));
  ColourRecent store;
  store.files = {d + "keep.ZQcolour"};
  setRecentFiles(&store);
  legacyColours.lastcolour = [] { return colourRgb(0x123456); };
  TcolourPick p(nullptr);
  p.setintensity(30);
  uint32_t upper = 0, lower = 0;
  std::vector<std::string> captions;
  whenMenuShows(*p.openBut, [&](TpopUpMenu3& m) {
    for (auto& it : m.root->items) captions.push_back(it->caption);
    Tform* w = m.menu->LevelWindow(0);
    kvui::pump();
    // The recent file's row is the last one: a swatch at its left.
    const TRect r = m.menu->ItemScreenRect(0, int32_t(m.root->items.size()) - 1);
    const TPoint tl = w->ScreenToClient({r.left, r.top});
    const int32_t s = r.bottom - r.top - 2;
    upper = kvui::rgbAt(*w, tl.x + 1 + s / 2, tl.y + 1 + s / 4);
    lower = kvui::rgbAt(*w, tl.x + 1 + s / 2, tl.y + 1 + 3 * s / 4);
    // Then the map's colour is chosen (the first row).
    const TRect first = m.menu->ItemScreenRect(0, 0);
    const TPoint c =
        w->ScreenToClient({(first.left + first.right) / 2, (first.top + first.bottom) / 2});
    kvui::move(*w, c.x, c.y);
    kvui::button(*w, c.x, c.y, true);
    kvui::button(*w, c.x, c.y, false);
  });
  p.openBut->click();
  ASSERT_EQ(captions.size(), 4u);
  EXPECT_EQ(captions[0], "Colour selected from map");
  EXPECT_EQ(captions[3], d + "keep.ZQcolour");
  EXPECT_EQ(upper, 0x00FF00u) << "the file's base colour";
  EXPECT_EQ(lower, 0x33FF33u) << "at the file's intensity of 80";
  EXPECT_EQ(p.colour(), colourRgb(0x123456));
  EXPECT_EQ(p.intensity(), 100);
}

TEST_F(Colour, libraryColoursAreListedAndChosen) {
  {
    TcolourPick plain(nullptr);
    EXPECT_EQ(plain.listBox, nullptr);
    EXPECT_EQ(plain.Height(), osScreen().gp(228) + osScreen().gp(24));
    EXPECT_TRUE(plain.openBut->Visible());
    EXPECT_FALSE(plain.saveBut2->Visible());
  }
  // The library's file is kept in the run's own folder.
  colourLibrary = std::make_unique<TcolourLibrary>();
  colourLibrary->settings().setname(kvtest::freshDir("colourlib") + "colours.ini");
  colourLibrary->settings().EraseAll();
  colourLibrary->add("sea", colourRgb(0x0000FF), 60);
  colourLibrary->add("sand", colourRgb(0xF4A460), 100);
  {
    TcolourPick p(nullptr);
    ASSERT_NE(p.listBox, nullptr);
    EXPECT_EQ(p.listBox->Count(), 2);
    EXPECT_EQ(p.Height(), osScreen().gp(228) + p.listBox->Height());
    EXPECT_FALSE(p.openBut->Visible());
    EXPECT_TRUE(p.saveBut2->Visible());
    p.listBox->SetItemIndex(0);
    p.dochange(p.listBox);
    EXPECT_EQ(p.colour(), colourRgb(0x0000FF));
    EXPECT_EQ(p.intensity(), 60);
    EXPECT_EQ(p.listBox->ItemIndex(), -1) << "the row is not kept selected";
  }
  colourLibrary.reset();
}

TEST_F(Colour, buttonSwatchAndSettings) {
  auto* b = new TcolourButton(main.get());
  b->setCaption("Fill");
  b->setBounds(10, 10, 120, 24);
  kvui::pump();
  main->Repaint();
  kvui::pump();
  const int cx = 10 + 120 - 12, cy = 10 + 12;
  EXPECT_EQ(b->selectedColour, 0);
  EXPECT_EQ(b->selectedTint, 50);
  EXPECT_EQ(kvui::rgbAt(*main, cx, cy), 0x808080u) << "black at tint 50";
  // No colour: a silver hatch on white.
  b->setcolour(-1, 100);
  main->Repaint();
  kvui::pump();
  bool silver = false, grey = false;
  for (int dx = -5; dx <= 5; ++dx)
    for (int dy = -5; dy <= 5; ++dy) {
      silver |= kvui::rgbAt(*main, cx + dx, cy + dy) == 0xC0C0C0u;
      grey |= kvui::rgbAt(*main, cx + dx, cy + dy) == 0x808080u;
    }
  EXPECT_TRUE(silver);
  EXPECT_FALSE(grey);
  EXPECT_EQ(b->getcolI(), -1);
  b->setstr("red:50");
  EXPECT_EQ(b->selectedColour, colourRgb(0xFF0000));
  EXPECT_EQ(b->selectedTint, 50);
  EXPECT_EQ(b->getcolI(), colourRgb(0xFF8080));
  EXPECT_EQ(b->colourstr(), "red:50");
  b->setcoli(colourRgb(0x00FF00));
  EXPECT_EQ(b->selectedTint, 100);
  b->setVarious(true);
  EXPECT_EQ(b->caption(), "Fill - Various");
  b->setVarious(true);
  EXPECT_EQ(b->caption(), "Fill - Various") << "the caption is kept once";
  b->setVarious(false);
  EXPECT_EQ(b->caption(), "Fill");
}

TEST_F(Colour, dialogChoicesReachTheButton) {
  auto* b = new TcolourButton(main.get());
  b->setBounds(10, 10, 120, 24);
  b->withNoColour = true;
  b->returnCursor = false;
  int selects = 0;
  b->onSelect = [&](void*) { ++selects; };
  struct Case {
    const char* id;
    std::function<void(TcolourPick&)> act;
    int32_t colour, tint;
    int selects;
  } cases[] = {
      {"dlg-1 palette cell and OK",
       [](TcolourPick& p) {
         const TRect& r = p.palBox;
         p.pointerUp(r.left + (r.right - r.left) * 20 / 25 + 2, r.top + 2);
         p.dlg->ok();
       },
       colourRgb(0x00FF00), 50, 1},
      {"dlg-2 cancel keeps it", [](TcolourPick& p) { p.dlg->cancel(); }, colourRgb(0x00FF00), 50,
       1},
      {"dlg-3 no colour", [](TcolourPick& p) { p.dlg->SetModalResult(mrNo); }, -1, 100, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.id);
    int count = modalControlCount;
    bool noButShown = false;
    onColourPickShowing = [&](TcolourPick& p) {
      noButShown = p.dlg->noBut->Visible();
      count = modalControlCount;
      t.act(p);
    };
    b->doExecute();
    EXPECT_EQ(b->selectedColour, t.colour);
    EXPECT_EQ(b->selectedTint, t.tint);
    EXPECT_EQ(selects, t.selects);
    EXPECT_TRUE(noButShown);
    EXPECT_EQ(count, modalControlCount + 1) << "one more while the chooser lives";
  }
  EXPECT_EQ(b->colourstr(), "none");
}

TEST_F(Colour, whitenessIsKeptInTheSettings) {
  {
    TcolourPick p(nullptr);
    p.whiteSlide->setPos(50);
    p.dochange(p.whiteSlide);
    EXPECT_EQ(p.determineColour(0, 0), colourRgb(0x808080));
  }
  TcolourPick again(nullptr);
  EXPECT_EQ(again.whiteness, 50);
  EXPECT_EQ(settings().readInteger("preferences", "whiteness", -1), 50);
  again.whiteSlide->setPos(0);
  again.dochange(again.whiteSlide);
  EXPECT_EQ(settings().readInteger("preferences", "whiteness", -1), 0);
}

} // namespace
