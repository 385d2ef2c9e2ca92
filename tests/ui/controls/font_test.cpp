// TfontPick (fallback names, recent fonts at the top, code versus user
// choices, the separator row), TfontPreview (measured heights and labels) and
// TfontSimple (size typing).
#include <memory>

#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_font.h"

using namespace korvane;

namespace {

// A recent-fonts store that keeps more than six, so that the picker's own
// limit shows.
class FakeRecent : public TrecentFonts {
public:
  std::vector<std::string> fonts() override { return list; }
  void addfont(const std::string& name) override {
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    list.insert(list.begin(), name);
  }
  std::vector<std::string> list;
};

class Font : public kvui::MainFormTest {
protected:
  void SetUp() override {
    kvui::MainFormTest::SetUp();
    setRecentFonts(&store);
  }
  void TearDown() override {
    setRecentFonts(nullptr);
    kvui::MainFormTest::TearDown();
  }
  // The user picks a row as the drop-down list reports it.
  static void pick(TfontPick& p, const std::string& name) {
    p.SetItemIndex(p.IndexOf(name));
    p.TComboBox::onSelect(p);
  }
  static std::string rows(TfontPick& p, int n) {
    std::string s;
    for (int i = 0; i < n && i < p.Count(); ++i)
      s += p.Strings(i) + "/" + std::to_string(p.getID(i)) + " ";
    return s;
  }
  FakeRecent store;
  const std::vector<std::string> fonts{"Alpha", "Arial", "Beta",  "Delta",
                                       "Gamma", "Kappa", "Omega", "Sigma"};
};

} // namespace

TEST_F(Font, namesByCodeFallBackAndRaiseNothing) {
  const struct {
    const char* id;
    bool withArial;
    const char* name;
    const char* chosen;
  } cases[] = {
      {"name-1 listed", true, "Gamma", "Gamma"},
      {"name-2 unknown", true, "No Such Font", "Arial"},
      {"name-3 no arial", false, "No Such Font", "Alpha"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> list = fonts;
    if (!c.withArial) list.erase(list.begin() + 1);
    TfontPick p(main.get());
    p.reducedList = &list;
    int events = 0;
    p.onClick = [&](void*) { ++events; };
    p.onChange = [&](void*) { ++events; };
    p.setname(c.name);
    EXPECT_EQ(p.fontname(), c.chosen);
    EXPECT_EQ(p.Strings(p.ItemIndex()), c.chosen);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(store.list.empty());
  }
}

TEST_F(Font, chosenFontsComeFirstAtDropDown) {
  TfontPick p(main.get());
  p.SetBounds(10, 10, 250, p.Height());
  p.reducedList = &fonts;
  p.setname("Arial");
  int clicks = 0, changes = 0;
  p.onChange = [&](void*) { ++changes; };
  pick(p, "Gamma");
  pick(p, "Beta");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.fontname(), "Beta");
  EXPECT_EQ(store.list, (std::vector<std::string>{"Beta", "Gamma"}));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    p.SetDroppedDown(true);
    kvui::pump();
    EXPECT_EQ(rows(p, 4), "Beta/1 Gamma/2 Alpha/0 Arial/0 ");
    EXPECT_EQ(p.Count(), int(fonts.size()) + 2);
    EXPECT_EQ(p.ItemIndex(), 0);
    p.SetDroppedDown(false);
    kvui::pump();
  }

  // A row picked from the recent part fires onClick (set) instead of onChange.
  p.onClick = [&](void*) { ++clicks; };
  pick(p, "Gamma");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 2);

  // The separator under the last recent row.
  Tbitmap bm(250, 24);
  const TRect r{0, 0, 250, 24};
  p.drawRow(bm.Canvas(), 1, r, 0);
  int black = 0;
  for (int x = 0; x < 250; ++x) black += bm.Canvas().Pixel(x, 23) == 0;
  EXPECT_GT(black, 240);
  p.drawRow(bm.Canvas(), 0, r, 0);
  black = 0;
  for (int x = 0; x < 250; ++x) black += bm.Canvas().Pixel(x, 23) == 0;
  EXPECT_LT(black, 10);

  // At most six recent rows.
  for (const std::string& f : fonts) pick(p, f);
  EXPECT_EQ(store.list.size(), fonts.size());
  p.SetDroppedDown(true);
  kvui::pump();
  int recent = 0;
  for (int i = 0; i < p.Count(); ++i) recent += p.getID(i) > 0;
  EXPECT_EQ(recent, 6);
  EXPECT_EQ(p.getID(5), font_lastRecent);
  EXPECT_EQ(p.Strings(0), "Sigma");
  p.SetDroppedDown(false);
}

TEST_F(Font, previewMeasuresAndLabels) {
  if (!fontman || !fontman->installed("DejaVu Sans")) GTEST_SKIP() << "needs DejaVu Sans";
  TfontPreview v(main.get());
  v.SetBounds(10, 10, 240, 120);
  v.fontname = "DejaVu Sans";
  v.sizemm = 6;
  v.draw();
  EXPECT_LT(v.capBox.top, v.capBox.bottom);
  EXPECT_GT(v.yBox.bottom, v.capBox.bottom + 2);
  EXPECT_GT(v.yBox.top, v.capBox.top);
  EXPECT_GT(v.lowerMM, 0.5 * 6 * 0.7);
  EXPECT_LT(v.lowerMM, 6);
  EXPECT_GT(v.descenderMM, 0.5);
  ASSERT_TRUE(units);
  EXPECT_EQ(v.sizeLabel, units->PaperDim(0.006) + units->PaperUnitStr());
  EXPECT_EQ(v.descenderLabel, units->PaperDim(v.descenderMM / 1000) + units->PaperUnitStr());
  v.sizeMode = 0;
  v.draw();
  EXPECT_EQ(v.sizeLabel, "100%");
  // Ink of the letters and blue dimension lines in the picture.
  int ink = 0, blue = 0;
  for (int y = 0; y < v.bm->Height(); ++y)
    for (int x = 0; x < v.bm->Width(); ++x) {
      const TColor c = v.bm->Canvas().Pixel(x, y);
      ink += c == 0;
      blue += c == 0xFF0000;
    }
  EXPECT_GT(ink, 50);
  EXPECT_GT(blue, 100);
}

TEST_F(Font, simpleChooserKeepsSizeOnBadTyping) {
  TfontSimple s(main.get());
  s.SetBounds(10, 10, 300, 80);
  int changes = 0;
  s.onChange = [&](void*) { ++changes; };
  EXPECT_DOUBLE_EQ(s.sizeMM(), 2.7);
  EXPECT_EQ(s.edit->text(), "2.7");
  const struct {
    const char* id;
    const char* text;
    double size;
  } cases[] = {{"size-1 number", "4.5", 4.5}, {"size-2 zero", "0", 4.5}, {"size-3 text", "x", 4.5}};
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    s.edit->setText(c.text);
    s.edit->ForceChange();
    EXPECT_DOUBLE_EQ(s.sizeMM(), c.size);
    EXPECT_EQ(changes, ++expected);
  }
  s.setSize(3.125);
  EXPECT_EQ(s.edit->text(), "3.13");
  EXPECT_EQ(changes, expected);
}
