// The message dialog Tyo under SDL's dummy video driver, shown by the
// message routines through its presenter: sizes from the text, painting, the
// close rules of yo, confirm and errmsg, a question's place, dragging, a
// repeated question, and the hint window and its install.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "tests/common/kvtest.h"
#include "foundation/r_desktop.h"
#include "ui/controls/r_desktop.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_yoDialog.h"

using namespace korvane;

namespace {

int32_t yoGp(int32_t v) {
  return osExists() ? os.gp(v) : v;
}

using kvui::button;
using kvui::click;
using kvui::move;
using kvui::tap;

TPoint boxCentre(const TRect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class YoDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Application().Initialize());
    Application().ResetTerminated();
    messageMode = TmessageMode::windows;
  }
  void TearDown() override { messageMode = TmessageMode::automatic; }

  // Runs `show` while `act` works on the dialog once it is up. When the
  // dialog is still open 150 ms after acting, box 1 is clicked and `stayed`
  // is set; a dialog still open after 3 s ends the application's loops.
  void drive(const std::function<void()>& show, const std::function<void(Tyo&)>& act) {
    stayed = false;
    seen = nullptr;
    Application().CallLater(30, [this, act] {
      seen = dynamic_cast<Tyo*>(Application().ActiveForm());
      if (!seen) return;
      seenSize = {seen->Left(), seen->Top(), seen->Width(), seen->Height()};
      act(*seen);
      fallback = Application().CallLater(150, [this] {
        fallback = 0;
        if (auto* y = dynamic_cast<Tyo*>(Application().ActiveForm())) {
          stayed = true;
          const TPoint p = boxCentre(y->box1);
          click(*y, p.x, p.y);
        }
      });
    });
    const uint64_t guard = Application().CallLater(3000, [] { Application().Terminate(); });
    show();
    Application().CancelCall(guard);
    if (fallback) Application().CancelCall(fallback);
    fallback = 0;
    ASSERT_FALSE(Application().Terminated()) << "the dialog did not close";
  }

  TmessageWindows windows; // the presenter and the hint window, as the program has them
  Tyo* seen = nullptr;
  uint64_t fallback = 0;
  struct {
    int32_t left, top, width, height;
  } seenSize{};
  bool stayed = false;
};

} // namespace

TEST_F(YoDialog, DialogSizesFollowTheText) {
  Tyo probe;
  probe.setcaption("x");
  const int32_t line = probe.lab->lineHeight;
  ASSERT_GT(line, 5);
  // a short text: the label's least width
  EXPECT_EQ(probe.Width(), yoGp(120) + yoGp(12));
  EXPECT_EQ(probe.Height(), line + yoGp(32));
  // an empty text still has one line and its button
  probe.setcaption("");
  EXPECT_EQ(probe.Height(), line + yoGp(32));
  EXPECT_EQ(probe.lab->lines().size(), 1u);
  EXPECT_GT(probe.box1.width(), yoGp(8));
  // a long text wraps at the label width: 240, or 500 for errors
  const std::string words =
      "The file could not be opened because another program holds it open for writing and "
      "the project cannot be saved until it is closed again by the user";
  for (int32_t wrap : {240, 500}) {
    SCOPED_TRACE(wrap);
    Tyo dlg;
    dlg.labelwidth = yoGp(wrap);
    dlg.setcaption(words);
    EXPECT_LE(dlg.lab->Width(), yoGp(wrap));
    EXPECT_GT(dlg.lab->Width(), yoGp(wrap) * 2 / 3);
    EXPECT_GT(dlg.lab->lines().size(), 1u);
    EXPECT_EQ(dlg.Width(), dlg.lab->Width() + yoGp(12));
    EXPECT_EQ(dlg.Height(), line * int32_t(dlg.lab->lines().size()) + yoGp(32));
  }
  // one word longer than the wrap width is kept whole; CR breaks lines
  Tyo dlg;
  dlg.setcaption(std::string(80, 'W') + "\rsecond\r\nthird");
  ASSERT_EQ(dlg.lab->lines().size(), 3u);
  EXPECT_EQ(dlg.lab->lines()[0], std::string(80, 'W'));
  EXPECT_GT(dlg.lab->Width(), yoGp(240));
  // buttons: first rightmost at the bottom right, the others to its left
  dlg.cap2 = "No";
  dlg.cap3 = "Maybe";
  dlg.layoutButtons();
  EXPECT_EQ(dlg.box1.right, dlg.Width() - yoGp(4));
  EXPECT_EQ(dlg.box1.bottom, dlg.Height() - yoGp(4));
  EXPECT_EQ(dlg.box1.height(), yoGp(18));
  EXPECT_EQ(dlg.box2.right, dlg.box1.left - yoGp(4));
  EXPECT_EQ(dlg.box3.right, dlg.box2.left - yoGp(4));
  EXPECT_EQ(dlg.lab->Left(), yoGp(6));
  EXPECT_EQ(dlg.lab->Top(), yoGp(4));
}

TEST_F(YoDialog, PaintDrawsFramesAndButtons) {
  Tyo dlg;
  dlg.colour = clNavy;
  dlg.fontcolour = clWhite;
  dlg.cap2 = "No";
  dlg.setcaption("Paint me");
  dlg.Show();
  dlg.PaintNow();
  const TdibSection& b = dlg.BackBuffer();
  auto at = [&](int32_t x, int32_t y) { return b.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), RGB(0, 0, 0)); // the outer black frame
  EXPECT_EQ(at(dlg.Width() - 1, 5), RGB(0, 0, 0));
  EXPECT_EQ(at(1, 1), RGB(255, 255, 255));            // the inner frame in the text colour
  EXPECT_EQ(at(3, dlg.Height() - 3), RGB(0, 0, 128)); // the background
  for (const TRect& box : {dlg.box1, dlg.box2}) {
    EXPECT_EQ(at(box.left, box.top), RGB(255, 255, 255));
    EXPECT_EQ(at(box.right - 2, box.top + 1), RGB(0, 0, 128));
  }
  // the caption of box 1 is written inside it in the text colour
  int32_t text = 0;
  for (int32_t y = dlg.box1.top + 1; y < dlg.box1.bottom - 1; ++y)
    for (int32_t x = dlg.box1.left + 1; x < dlg.box1.right - 1; ++x)
      text += at(x, y) != RGB(0, 0, 128);
  EXPECT_GT(text, 5);
  dlg.Hide();
}

TEST_F(YoDialog, CloseRulesReturnTheirResults) {
  enum Action { box1, box2, box3, outside, rightClick, enterKey, escapeKey };
  enum Routine { rYo, rConfirm, rErrmsg };
  const struct {
    const char* id;
    Routine routine;
    Action action;
    bool closes; // the action itself closes the dialog
    bool answer; // confirm's answer
    bool copied; // errmsg put the text on the clipboard
  } cases[] = {
      {"confirm-yes", rConfirm, box1, true, true, false},
      {"confirm-no", rConfirm, box2, true, false, false},
      {"confirm-right", rConfirm, rightClick, true, false, false},
      {"confirm-enter", rConfirm, enterKey, true, false, false},
      {"confirm-escape", rConfirm, escapeKey, true, false, false},
      {"confirm-outside", rConfirm, outside, false, true, false},
      {"yo-box2-absent", rYo, box2, false, false, false},
      {"yo-ok", rYo, box1, true, false, false},
      {"yo-key", rYo, escapeKey, true, false, false},
      {"errmsg-ok", rErrmsg, box1, true, false, false},
      {"errmsg-copy", rErrmsg, box2, true, false, true},
      {"errmsg-right", rErrmsg, rightClick, true, false, true},
      {"errmsg-key", rErrmsg, enterKey, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Clipboard().SetAsText("before");
    const std::string text = std::string("Message for ") + c.id;
    bool answer = false;
    drive(
        [&] {
          TmessageOperation op; // each case is its own operation
          if (c.routine == rYo) yo(text);
          if (c.routine == rConfirm) answer = confirm(text, 40, 30);
          if (c.routine == rErrmsg) errmsg(text);
        },
        [&](Tyo& d) {
          TPoint p{};
          switch (c.action) {
          case box1:
            p = boxCentre(d.box1);
            break;
          case box2:
            p = {boxCentre(d.box1).x - (d.box1.width() + yoGp(8)), boxCentre(d.box1).y};
            break;
          case box3:
            p = boxCentre(d.box3);
            break;
          case outside:
            p = {2, 2};
            break;
          case rightClick:
            p = {d.Width() / 2, d.Height() / 2};
            break;
          case enterKey:
            tap(d, SDLK_RETURN);
            return;
          case escapeKey:
            tap(d, SDLK_ESCAPE);
            return;
          }
          if (c.action == box2 && !d.cap2.empty()) p = boxCentre(d.box2);
          click(d, p.x, p.y, c.action == rightClick ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
        });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(stayed, !c.closes);
    if (c.routine == rConfirm) {
      EXPECT_EQ(answer, c.answer);
      EXPECT_EQ(seenSize.left, 40); // placed, not centred
      EXPECT_EQ(seenSize.top, 30);
    }
    EXPECT_EQ(Clipboard().AsText(), c.copied ? text : std::string("before"));
  }
}

// A question asked with no position opens centred over the main window; one
// asked at a position near the screen's edge is moved wholly onto it.
TEST_F(YoDialog, AQuestionOpensOverTheWindowAndWhollyOnScreen) {
  Tform main(TWindowKind::wkNormal);
  main.SetBounds(200, 150, 600, 400);
  main.Show();
  Application().SetMainForm(&main);
  const TRect area = Screen().WorkAreaRect();
  const struct {
    const char* id;
    int32_t x, y;
    bool centred;
  } cases[] = {
      {"confirm-no-position", 0, 0, true},
      {"confirm-bottom-right", area.right - 10, area.bottom - 10, false},
      {"confirm-left-above", area.left - 50, area.top - 50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TmessageOperation op;
    drive([&] { confirm(std::string("Question ") + c.id, c.x, c.y); },
          [](Tyo& d) { tap(d, SDLK_ESCAPE); });
    ASSERT_NE(seen, nullptr);
    EXPECT_GE(seenSize.left, area.left);
    EXPECT_GE(seenSize.top, area.top);
    EXPECT_LE(seenSize.left + seenSize.width, area.right);
    EXPECT_LE(seenSize.top + seenSize.height, area.bottom);
    if (c.centred) {
      EXPECT_NEAR(seenSize.left + seenSize.width / 2, 200 + 600 / 2, 1);
      EXPECT_NEAR(seenSize.top + seenSize.height / 2, 150 + 400 / 2, 1);
    }
  }
  Application().SetMainForm(nullptr);
}

TEST_F(YoDialog, DraggingMovesTheDialogWithoutClosingIt) {
  drive([] { yo("Drag me"); },
        [](Tyo& d) {
          move(d, 5, 5);
          button(d, 5, 5, true, SDL_BUTTON_LEFT);
          move(d, 25, 15);
          button(d, 25, 15, false, SDL_BUTTON_LEFT);
          Application().CallLater(50, [&d, left = d.Left(), top = d.Top()] {
            EXPECT_EQ(d.Left(), left + 20);
            EXPECT_EQ(d.Top(), top + 10);
            EXPECT_FALSE(d.dragging);
          });
        });
  EXPECT_TRUE(stayed);
}

TEST_F(YoDialog, ARepeatedQuestionGetsTheFirstAnswerWithoutAsking) {
  bool first = false, second = false;
  drive(
      [&] {
        TmessageOperation op;
        first = confirm("Overwrite all?");
        second = confirm("Overwrite all?");
      },
      [](Tyo& d) {
        const TPoint p = boxCentre(d.box1);
        click(d, p.x, p.y);
      });
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(stayed);
}

TEST_F(YoDialog, HintWindowSizesToItsTextAndIsInstalledByOs) {
  TZQhintWindow hint;
  hint.SetBounds(30, 40, 100, 100);
  hint.setcaption("");
  EXPECT_EQ(hint.Width(), 1);
  EXPECT_EQ(hint.Height(), 1);
  hint.ActivateHint({30, 40, 200, 80}, "Zoom in");
  EXPECT_EQ(hint.caption(), "Zoom in");
  EXPECT_EQ(hint.Left(), 30);
  EXPECT_EQ(hint.Top(), 40);
  TdibSection one(1, 1, 32);
  Tcanvas c(&one);
  c.Font.Name = osExists() ? os.fontname() : "Open Sans";
  c.Font.SetSize(osExists() ? os.fontsize(9.0) : 9);
  const TSize s = c.TextExtent("Zoom in");
  EXPECT_EQ(hint.Width(), s.cx + yoGp(9));
  EXPECT_EQ(hint.Height(), s.cy + yoGp(2));
  hint.PaintNow();
  const TdibSection& b = hint.BackBuffer();
  EXPECT_EQ(b.pixel(0, 0) & 0xFFFFFF, RGB(128, 128, 128));
  EXPECT_EQ(b.pixel(hint.Width() - 2, 1) & 0xFFFFFF, RGB(255, 255, 220));
  hint.Hide();

  // every environment made while the windows are installed puts in the hint
  // window and the show-hint event, and its end takes them out again; the
  // event reaches the desktop the program installs beside them
  setDesktop(&windowDesktop());
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    createOs();
    ASSERT_TRUE(Application().HintWindowClass);
    auto made = Application().HintWindowClass();
    EXPECT_NE(dynamic_cast<TZQhintWindow*>(made.get()), nullptr);
    made.reset();
    ASSERT_TRUE(bool(Application().onShowHint));
    std::string text = "Zoom in";
    bool canShow = true;
    THintInfo info;
    Application().onShowHint(text, canShow, info);
    EXPECT_EQ(info.ReshowTimeout, 50u);
    freeOs();
    EXPECT_FALSE(Application().HintWindowClass);
    EXPECT_FALSE(bool(Application().onShowHint));
  }
  setDesktop(nullptr);
}
