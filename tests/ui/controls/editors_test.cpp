// The small modal editors: TstrEdit and TmemoEdit (placement, the plain box,
// the third button), TcoordEdit (reading both numbers, the work area) and
// TdistanceEdit (the red bar at the map's scale).
#include <functional>

#include "foundation/r_os_screen.h"
#include "platform/vcl/screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_editors.h"

using namespace korvane;

namespace {

class Editors : public kvui::UiTest {};

// Runs `during` once the form is shown modally, then ends it with `result`.
void endWith(Tform& f, TModalResult result, std::function<void()> during = {}) {
  Application().CallLater(20, [&f, result, during] {
    if (during) during();
    f.SetModalResult(result);
  });
}

int redPixelsInRow(const Tform& f, int y) {
  int n = 0;
  for (int x = 0; x < f.Width(); ++x)
    if (kvui::rgbAt(f, x, y) == 0xFF0000) ++n;
  return n;
}

} // namespace

TEST_F(Editors, coordEditReadsBothNumbersOnlyAfterOk) {
  const struct {
    const char* id;
    const char* x;
    const char* y;
    TModalResult end;
    bool answer;
    double xd, yd;
  } cases[] = {
      {"coord-1 both", "1234.5", "-20", mrOk, true, 1234.5, -20},
      {"coord-2 x not a number", "abc", "5", mrOk, false, 1, 2},
      {"coord-3 y not a number", "12.5", "abc", mrOk, false, 12.5, 2},
      {"coord-4 empty x", "", "5", mrOk, false, 1, 2},
      {"coord-5 cancel", "7", "8", mrCancel, false, 1, 2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TcoordEdit e(nullptr);
    double xd = 1, yd = 2;
    std::string shownX;
    endWith(e, t.end, [&] {
      shownX = e.xedit->text();
      e.xedit->setText(t.x);
      e.yedit->setText(t.y);
    });
    EXPECT_EQ(e.execute(xd, yd, 100, 100), t.answer);
    EXPECT_EQ(shownX, "1.00");
    EXPECT_DOUBLE_EQ(xd, t.xd);
    EXPECT_DOUBLE_EQ(yd, t.yd);
  }
}

TEST_F(Editors, numberEditorsStayInsideTheWorkArea) {
  const TRect wa = Screen().PrimaryMonitor().WorkareaRect;
  const struct {
    const char* id;
    int x, y;
    bool moved;
  } cases[] = {
      {"area-1 free", wa.left + 50, wa.top + 60, false},
      {"area-2 bottom right", wa.right - 10, wa.bottom - 10, true},
      {"area-3 above and left", wa.left - 40, wa.top - 40, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TdistanceEdit e(nullptr);
    TRect seen;
    endWith(e, mrCancel, [&] { seen = e.BoundsRect(); });
    double d = 5;
    EXPECT_FALSE(e.execute(d, 1, t.x, t.y));
    EXPECT_GE(seen.left, wa.left);
    EXPECT_GE(seen.top, wa.top);
    EXPECT_LE(seen.right, wa.right);
    EXPECT_LE(seen.bottom, wa.bottom);
    if (!t.moved) {
      EXPECT_EQ(seen.left, t.x);
      EXPECT_EQ(seen.top, t.y);
    }
  }
  // The text editors open exactly at the anchor.
  TstrEdit s;
  TRect seen;
  endWith(s, mrCancel, [&] { seen = s.BoundsRect(); });
  std::string text = "x";
  s.execute(text, wa.right - 10, wa.bottom - 10);
  EXPECT_EQ(seen.left, wa.right - 10);
  EXPECT_EQ(seen.top, wa.bottom - 10);
}

// 100 m at 2 m a pixel is a red bar 50 pixels long on two rows; a missing,
// zero or unreadable distance or a scale of 0 draws no bar.
TEST_F(Editors, distancePreviewAtTheMapScale) {
  const int base = osScreen().gp(50);
  const struct {
    const char* id;
    const char* text;
    double mp;
    int length;
  } cases[] = {
      {"dist-1 100 m", "100", 2, 50},
      {"dist-2 negative", "-100", 2, 50},
      {"dist-3 empty", "", 2, 0},
      {"dist-4 zero", "0", 2, 0},
      {"dist-5 not a number", "ab", 2, 0},
      {"dist-6 scale 0", "100", 0, 0},
      {"dist-7 past the edge", "5e9", 2, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TdistanceEdit e(nullptr);
    e.mp = t.mp;
    e.dedit->setText(t.text);
    showForm(e, e.Width(), e.Height(), 20, 20);
    e.Invalidate();
    kvui::pump();
    const int len =
        std::string(t.id) == "dist-7 past the edge" ? e.Width() - osScreen().gp(8) : t.length;
    EXPECT_EQ(redPixelsInRow(e, base), len);
    EXPECT_EQ(redPixelsInRow(e, base - 1), len);
    EXPECT_EQ(redPixelsInRow(e, base + 1), 0);
    if (len > 0) {
      EXPECT_EQ(kvui::rgbAt(e, osScreen().gp(8), base), 0xFF0000u);
    }
  }
}

TEST_F(Editors, strEditPlacesItselfAndWritesBackOnlyOnOk) {
  Tform host;
  auto* anchor = new Tcontrol(&host);
  anchor->SetBounds(30, 40, 100, 20);
  showForm(host, 300, 200, 100, 100);
  const TPoint last = anchor->ClientToScreen({99, 19});

  // Right-aligned on a control: the right edge on its last column, the top
  // on its last row; the plain box at 14 points carries the text.
  TstrEdit e;
  e.rightaligned = true;
  e.simple = true;
  TRect seen;
  bool plainShown = false, pickShown = true;
  int size = 0;
  endWith(e, mrOk, [&] {
    seen = e.BoundsRect();
    plainShown = e.simpleEdit->Visible();
    pickShown = e.edit->Visible();
    size = e.simpleEdit->Font.Size();
    e.simpleEdit->setText("new name");
  });
  std::string s = "old";
  EXPECT_TRUE(e.execute(s, anchor));
  EXPECT_EQ(seen.right, last.x);
  EXPECT_EQ(seen.top, last.y);
  EXPECT_TRUE(plainShown);
  EXPECT_FALSE(pickShown);
  EXPECT_EQ(size, 14);
  EXPECT_EQ(s, "new name");

  // Cancelled: the text is left as it was; the caption makes it taller.
  TstrEdit c;
  c.caption = "Save view as";
  const int h0 = c.Height();
  int h = 0;
  endWith(c, mrCancel, [&] {
    h = c.Height();
    c.edit->setText("other");
  });
  EXPECT_FALSE(c.execute(s, 10, 10));
  EXPECT_EQ(s, "new name");
  EXPECT_EQ(h, h0 + osScreen().gp(18));
  EXPECT_EQ(c.edit->Top(), osScreen().gp(22));
}

TEST_F(Editors, memoEditThirdButtonHandsTheTextToItsHandler) {
  // Without onAbort the third button stays hidden even with a caption.
  {
    TmemoEdit m;
    m.abortBut->setCaption("Insert");
    bool shown = true;
    endWith(m, mrOk, [&] {
      shown = m.abortBut->Visible();
      m.memo->setBartext("a|b|c");
    });
    std::string t = "x|y";
    EXPECT_TRUE(m.execute(t, 10, 10));
    EXPECT_FALSE(shown);
    EXPECT_EQ(t, "a|b|c");
  }
  TmemoEdit m;
  m.abortBut->setCaption("Insert");
  std::string inHandler;
  m.onAbort = [&](void* sender) { inHandler = static_cast<TmemoEdit*>(sender)->getBarText(); };
  bool shown = false;
  Application().CallLater(20, [&] {
    shown = m.abortBut->Visible();
    m.memo->setBartext("one|two");
    m.abortBut->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    m.abortBut->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  });
  std::string t = "x|y";
  EXPECT_FALSE(m.execute(t, 10, 10));
  EXPECT_TRUE(shown);
  EXPECT_EQ(t, "x|y");
  EXPECT_EQ(inHandler, "one|two");
}
