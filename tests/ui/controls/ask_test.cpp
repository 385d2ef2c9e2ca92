// TpopMessage2 (answers, size and place of a question, its painting, the
// key/value list) and TmessageBox2 (nothing without lines, line alignment,
// ended by a click).
#include <algorithm>
#include <functional>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/vcl/screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_ask.h"

using namespace korvane;

namespace {

class Ask : public kvui::UiTest {
protected:
  // Runs `look` once the pop-up is up, then `end` to close it.
  void whenShown(Tform& f, std::function<void()> look, std::function<void()> end) {
    Application().CallLater(30, [&f, look, end] {
      kvui::pumpUntil([&] { return f.Showing(); }, 2000);
      f.PaintNow();
      if (look) look();
      end();
    });
  }
  static void press(Tbutton* b) {
    b->Perform(WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    b->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  // Columns of white ink in a band of rows of the form: first and last x, -1 when none.
  static std::pair<int, int> inkColumns(const Tform& f, int y0, int y1) {
    int first = -1, last = -1;
    for (int x = 0; x < f.Width(); ++x)
      for (int y = y0; y < y1; ++y)
        if (kvui::rgbAt(f, x, y) == 0xFFFFFF) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

} // namespace

TEST_F(Ask, questionsAnswerTrueOnlyForYes) {
  const struct {
    const char* id;
    int how; // 0 Yes, 1 No, 2 ended another way
    bool answer;
  } cases[] = {{"ask-1 yes", 0, true}, {"ask-2 no", 1, false}, {"ask-3 other", 2, false}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TpopMessage2 p;
    std::string yes, no;
    bool noShown = false;
    TPoint pointer, yesCentre;
    whenShown(
        p,
        [&] {
          pointer = GetCursorPos();
          yesCentre = p.okbut->ClientToScreen({p.okbut->Width() / 2, p.okbut->Height() / 2});
          yes = p.okbut->caption();
          no = p.cancelBut->caption();
          noShown = p.cancelBut->Visible();
        },
        [&] {
          if (t.how == 0) press(p.okbut);
          if (t.how == 1) press(p.cancelBut);
          if (t.how == 2) p.SetModalResult(mrAbort);
        });
    EXPECT_EQ(p.areYouSure(50, 60, "Delete the layer"), t.answer);
    EXPECT_EQ(yes, "Yes");
    EXPECT_EQ(no, "No");
    EXPECT_TRUE(noShown);
    EXPECT_EQ(pointer, yesCentre) << "the pointer waits on Yes";
  }
}

TEST_F(Ask, questionSizeAndPlace) {
  const int32_t points = osScreen().fontsize(10.0);
  const std::string longQ(60, 'W');
  const int32_t longW = fontman->TextWidth(osScreen().ffontname, points, longQ);
  ASSERT_GT(longW, osScreen().gp(200));
  const int32_t sw = Screen().Width(), sh = Screen().Height();
  const struct {
    const char* id;
    int x, y;
    std::string q;
    int w; // expected width
    bool centred;
  } cases[] = {
      {"size-1 short", 40, 50, "Continue", osScreen().gp(200), false},
      {"size-2 empty", 40, 50, "", osScreen().gp(200), false},
      {"size-3 long", 40, 50, longQ, longW + osScreen().gp(16), false},
      {"place-1 zero", 0, 500, "Continue", osScreen().gp(200), true},
      {"place-2 negative", -5, 500, "Continue", osScreen().gp(200), true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TpopMessage2 p;
    TRect seen;
    whenShown(
        p, [&] { seen = p.BoundsRect(); }, [&] { press(p.cancelBut); });
    p.question(t.x, t.y, t.q);
    EXPECT_EQ(seen.width(), t.w);
    EXPECT_EQ(seen.height(), osScreen().gp(75));
    EXPECT_EQ(seen.left, t.centred ? (sw - t.w) / 2 : t.x);
    EXPECT_EQ(seen.top, t.centred ? sh / 3 : t.y);
  }
  // Without a control: the left edge at screen width / 2 - 120, whatever the width.
  for (const std::string& q : {std::string("Continue"), longQ}) {
    TpopMessage2 p;
    TRect seen;
    whenShown(
        p, [&] { seen = p.BoundsRect(); }, [&] { press(p.okbut); });
    EXPECT_TRUE(p.areYouSure(nullptr, q));
    EXPECT_EQ(seen.left, sw / 2 - 120);
    EXPECT_EQ(seen.top, sh / 3);
  }
  // Beside a control: its right edge, at its top.
  Tform host;
  showForm(host, 300, 200, 100, 80);
  auto* ctl = new TZQcontrol(&host);
  ctl->SetBounds(10, 20, 50, 20);
  TpopMessage2 p;
  TRect seen;
  whenShown(
      p, [&] { seen = p.BoundsRect(); }, [&] { press(p.okbut); });
  p.question(ctl, "Continue");
  const TPoint corner = ctl->ClientToScreen({50, 0});
  EXPECT_EQ(seen.left, corner.x);
  EXPECT_EQ(seen.top, corner.y);
}

TEST_F(Ask, questionPaintsWhiteOnMaroonWithItsTitle) {
  for (bool withTitle : {true, false}) {
    SCOPED_TRACE(withTitle ? "ask-title" : "question");
    TpopMessage2 p;
    int maroon = 0;
    std::pair<int, int> titleInk, questionInk;
    whenShown(
        p,
        [&] {
          for (int y = 2; y < p.Height() - 2; ++y)
            for (int x = 2; x < p.Width() - 2; ++x) maroon += kvui::rgbAt(p, x, y) == 0x800000;
          titleInk = inkColumns(p, osScreen().gp(6), osScreen().gp(18));
          questionInk = inkColumns(p, osScreen().gp(24), osScreen().gp(36));
        },
        [&] { press(p.cancelBut); });
    if (withTitle)
      p.areYouSure(40, 40, "Overwrite the file");
    else
      p.question(40, 40, "Overwrite the file");
    EXPECT_GT(maroon, p.Width() * p.Height() / 2);
    EXPECT_EQ(titleInk.first >= 0, withTitle);
    if (withTitle) {
      EXPECT_NEAR(titleInk.first, osScreen().gp(8), 3);
    }
    // The question is centred on the middle.
    ASSERT_GE(questionInk.first, 0);
    EXPECT_NEAR((questionInk.first + questionInk.second) / 2, p.Width() / 2, 3);
  }
}

TEST_F(Ask, keyValueList) {
  TStrings lines = {"Count=12", "\"Mean\" = 3.5", "no value here"};
  const TStrings before = lines;
  std::string k, v;
  TpopMessage2::splitKeyValue(lines[1], k, v);
  EXPECT_EQ(k, "Mean");
  EXPECT_EQ(v, "3.5");
  TpopMessage2::splitKeyValue(lines[2], k, v);
  EXPECT_EQ(k, "no value here");
  EXPECT_EQ(v, "");

  TpopMessage2 p;
  std::string ok;
  bool cancelShown = true;
  TRect seen;
  std::pair<int, int> row3;
  whenShown(
      p,
      [&] {
        ok = p.okbut->caption();
        cancelShown = p.cancelBut->Visible();
        seen = p.BoundsRect();
        row3 = inkColumns(p, osScreen().gp(4) + 2 * osScreen().gp(18),
                          osScreen().gp(4) + 2 * osScreen().gp(18) + osScreen().gp(12));
      },
      [&] { press(p.okbut); });
  p.showKeyValueList(30, 30, &lines);
  EXPECT_EQ(ok, "Clear");
  EXPECT_FALSE(cancelShown);
  const int32_t points = osScreen().fontsize(10.0);
  const int32_t keyW = fontman->TextWidth(osScreen().ffontname, points, "no value here");
  const int32_t valW = std::max(fontman->TextWidth(osScreen().ffontname, points, "3.5"),
                                fontman->TextWidth(osScreen().ffontname, points, "12"));
  EXPECT_EQ(p.x1, keyW + osScreen().gp(8));
  EXPECT_EQ(seen.width(), p.x1 + valW + osScreen().gp(16));
  EXPECT_EQ(seen.height(), 3 * osScreen().gp(18) + osScreen().gp(32));
  // The line without "=" ends with its ":" at x1 and has nothing after it.
  EXPECT_NEAR(row3.second, p.x1, 3);
  EXPECT_EQ(lines, before);
  EXPECT_EQ(p.list, &lines);
}

TEST_F(Ask, messageBox) {
  {
    TmessageBox2 m; // no lines: returns at once, never shown
    bool shown = false;
    const uint64_t guard = Application().CallLater(500, [&] {
      shown = m.Showing();
      m.SetModalResult(mrOk);
    });
    m.execute();
    EXPECT_FALSE(m.Showing());
    Application().CancelCall(guard);
    EXPECT_FALSE(shown);
  }
  const struct {
    const char* id;
    int alignment;
  } cases[] = {{"box-1 left", 0}, {"box-2 right", 2}, {"box-3 centred", 6}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    TmessageBox2 m;
    m.lines = {"The project was zipped", "into the documents folder"};
    m.alignment = t.alignment;
    std::pair<int, int> ink;
    TRect seen;
    whenShown(
        m,
        [&] {
          seen = m.BoundsRect();
          // The second line, clear of the close cross.
          ink = inkColumns(m, osScreen().gp(20) + osScreen().gp(24),
                           osScreen().gp(20) + 2 * osScreen().gp(24));
        },
        [&] {
          kvui::click(m, 5, m.Height() - 3); // anywhere ends it
        });
    m.execute();
    const int32_t sw = Screen().Width(), sh = Screen().Height();
    EXPECT_EQ(seen.left, (sw - seen.width()) / 2);
    EXPECT_EQ(seen.top, (sh - seen.height()) / 3);
    EXPECT_EQ(seen.height(), 2 * osScreen().gp(24) + osScreen().gp(30));
    ASSERT_GE(ink.first, 0);
    if (t.alignment == 0) {
      EXPECT_NEAR(ink.first, osScreen().gp(30), 3);
    }
    if (t.alignment == 2) {
      EXPECT_NEAR(ink.second, seen.width() - osScreen().gp(30), 3);
    }
    if (t.alignment == 6) {
      EXPECT_NEAR((ink.first + ink.second) / 2, seen.width() / 2, 3);
    }
  }
}
