// Message dialogs under SDL's dummy video driver: sizes from the text, the
// close rules of yo, confirm and errmsg, dragging, the headless fallback,
// repeated messages within one operation, number texts and the hint window.
#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "foundation/r_base.h"
#include "foundation/r_base_yo.h"
#include "foundation/r_log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/clipboard.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/message_loop.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

int32_t g(int32_t v) {
  return osExists() ? os.gp(v) : v;
}

using kvui::button;
using kvui::click;
using kvui::move;
using kvui::tap;

TPoint centre(const TRect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

size_t logMarkMessages() {
  if (!r_log::log) r_log::log = std::make_unique<Tlog>(kvtest::freshDir("messages-log"));
  korvane::log("messages test mark");
  return r_log::log->lines() ? r_log::log->lines()->size() : 0;
}

std::string logSinceMessages(size_t from) {
  std::string s;
  const auto* lines = r_log::log->lines();
  for (size_t i = from; lines && i < lines->size(); ++i) s += (*lines)[i] + "\n";
  return s;
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

class Messages : public ::testing::Test {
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
          const TPoint p = centre(y->box1);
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

  Tyo* seen = nullptr;
  uint64_t fallback = 0;
  struct {
    int32_t left, top, width, height;
  } seenSize{};
  bool stayed = false;
};

} // namespace

TEST_F(Messages, DialogSizesFollowTheText) {
  Tyo probe;
  probe.setcaption("x");
  const int32_t line = probe.lab->lineHeight;
  ASSERT_GT(line, 5);
  // a short text: the label's least width
  EXPECT_EQ(probe.Width(), g(120) + g(12));
  EXPECT_EQ(probe.Height(), line + g(32));
  // an empty text still has one line and its button
  probe.setcaption("");
  EXPECT_EQ(probe.Height(), line + g(32));
  EXPECT_EQ(probe.lab->lines().size(), 1u);
  EXPECT_GT(probe.box1.width(), g(8));
  // a long text wraps at the label width: 240, or 500 for errors
  const std::string words =
      "The file could not be opened because another program holds it open for writing and "
      "the project cannot be saved until it is closed again by the user";
  for (int32_t wrap : {240, 500}) {
    SCOPED_TRACE(wrap);
    Tyo dlg;
    dlg.labelwidth = g(wrap);
    dlg.setcaption(words);
    EXPECT_LE(dlg.lab->Width(), g(wrap));
    EXPECT_GT(dlg.lab->Width(), g(wrap) * 2 / 3);
    EXPECT_GT(dlg.lab->lines().size(), 1u);
    EXPECT_EQ(dlg.Width(), dlg.lab->Width() + g(12));
    EXPECT_EQ(dlg.Height(), line * int32_t(dlg.lab->lines().size()) + g(32));
  }
  // one word longer than the wrap width is kept whole; CR breaks lines
  Tyo dlg;
  dlg.setcaption(std::string(80, 'W') + "\rsecond\r\nthird");
  ASSERT_EQ(dlg.lab->lines().size(), 3u);
  EXPECT_EQ(dlg.lab->lines()[0], std::string(80, 'W'));
  EXPECT_GT(dlg.lab->Width(), g(240));
  // buttons: first rightmost at the bottom right, the others to its left
  dlg.cap2 = "No";
  dlg.cap3 = "Maybe";
  dlg.layoutButtons();
  EXPECT_EQ(dlg.box1.right, dlg.Width() - g(4));
  EXPECT_EQ(dlg.box1.bottom, dlg.Height() - g(4));
  EXPECT_EQ(dlg.box1.height(), g(18));
  EXPECT_EQ(dlg.box2.right, dlg.box1.left - g(4));
  EXPECT_EQ(dlg.box3.right, dlg.box2.left - g(4));
  EXPECT_EQ(dlg.lab->Left(), g(6));
  EXPECT_EQ(dlg.lab->Top(), g(4));
}

TEST_F(Messages, PaintDrawsFramesAndButtons) {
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

TEST_F(Messages, CloseRulesReturnTheirResults) {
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
            p = centre(d.box1);
            break;
          case box2:
            p = {centre(d.box1).x - (d.box1.width() + g(8)), centre(d.box1).y};
            break;
          case box3:
            p = centre(d.box3);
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
          if (c.action == box2 && !d.cap2.empty()) p = centre(d.box2);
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
TEST_F(Messages, AQuestionOpensOverTheWindowAndWhollyOnScreen) {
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

TEST_F(Messages, DraggingMovesTheDialogWithoutClosingIt) {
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

TEST_F(Messages, HeadlessCallsLogAndReturnTheDefaultAtOnce) {
  for (TmessageMode mode : {TmessageMode::headless, TmessageMode::automatic}) {
    messageMode = mode;
    EXPECT_FALSE(messageWindowsPossible()); // the dummy driver and no main form
    const size_t mark = logMarkMessages();
    Clipboard().SetAsText("kept");
    const uint32_t start = Application().TickCount();
    yo("headless info");
    EXPECT_FALSE(confirm("headless question?"));
    errmsg("headless error");
    TzqObject sender;
    errmsg(&sender, "went wrong");
    EXPECT_LT(Application().TickCount() - start, 1000u);
    const std::string logged = logSinceMessages(mark);
    EXPECT_NE(logged.find("yo: headless info"), std::string::npos) << logged;
    EXPECT_NE(logged.find("confirm (answered no): headless question?"), std::string::npos);
    EXPECT_NE(logged.find("errmsg: headless error"), std::string::npos);
    // The window's text names no class; the log keeps the sender's.
    EXPECT_NE(logged.find("errmsg of TzqObject:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("errmsg: went wrong"), std::string::npos) << logged;
    EXPECT_EQ(Clipboard().AsText(), "kept");
  }
  // from another thread: logged, never shown, whatever the mode
  messageMode = TmessageMode::windows;
  const size_t mark = logMarkMessages();
  bool answer = true;
  std::thread worker([&] {
    yo("from a worker");
    answer = confirm("from a worker?");
  });
  worker.join();
  EXPECT_FALSE(answer);
  EXPECT_NE(logSinceMessages(mark).find("yo: from a worker"), std::string::npos);
}

TEST_F(Messages, TheSameMessageIsShownOncePerOperation) {
  messageMode = TmessageMode::headless;
  size_t mark = logMarkMessages();
  {
    TmessageOperation op;
    for (int i = 0; i < 50; ++i) {
      TmessageOperation inner; // nested scopes belong to the outer operation
      errmsg("cannot read row");
      yo("cannot read row"); // another routine is another message
    }
    errmsg("another failure");
  }
  errmsg("cannot read row"); // a new operation: shown again
  std::string logged = logSinceMessages(mark);
  EXPECT_EQ(count(logged, "errmsg: cannot read row"), 2u) << logged;
  EXPECT_EQ(count(logged, "yo: cannot read row"), 1u);
  EXPECT_EQ(count(logged, "errmsg: another failure"), 1u);

  // without a scope, the outermost procedure on the trace is the operation
  if (!osExists()) createOs();
  mark = logMarkMessages();
  TzqObject worker;
  for (int run = 0; run < 2; ++run) {
    worker.setproc("import");
    for (int i = 0; i < 10; ++i) {
      TzqObject part;
      part.setproc("row");
      yo("bad row");
      part.setproc("");
    }
    worker.setproc("");
  }
  // a procedure left on the trace by one message of the loop is not the
  // operation of the next: each posted call shows its message
  worker.setproc("left open");
  for (int i = 0; i < 2; ++i) Application().Queue([] { yo("a click's message"); });
  Application().ProcessMessages();
  worker.setproc("");
  // outside any operation every message shows
  yo("free");
  yo("free");
  logged = logSinceMessages(mark);
  EXPECT_EQ(count(logged, "yo: bad row"), 2u) << logged;
  EXPECT_EQ(count(logged, "yo: free"), 2u);
  EXPECT_EQ(count(logged, "yo: a click's message"), 2u);
  freeOs();

  // a repeated question gets the first answer without asking again
  messageMode = TmessageMode::windows;
  bool first = false, second = false;
  drive(
      [&] {
        TmessageOperation op;
        first = confirm("Overwrite all?");
        second = confirm("Overwrite all?");
      },
      [](Tyo& d) {
        const TPoint p = centre(d.box1);
        click(d, p.x, p.y);
      });
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(stayed);
}

TEST(MessageTexts, NumbersAndSystemErrors) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{2.5, "2.5"},
               {3, "3"},
               {0.1 + 0.2, "0.3"},
               {1e-12, "0.0000000000"},
               {-1.25, "-1.25"},
               {0, "0"},
               {-7, "-7"},
               {1.0 / 3, "0.3333333333"},
               {123456.000001, "123456.000001"},
               {1e20, "100000000000000000000"},
               {-0.5, "-0.5"},
               {std::numeric_limits<double>::infinity(), "inf"},
               {std::numeric_limits<double>::quiet_NaN(), "nan"}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.v), c.text) << c.v;

  messageMode = TmessageMode::headless;
  const size_t mark = logMarkMessages();
  YoNumbers("scale", 2.5);
  Numbers(3, 0.5);
  const std::string logged = logSinceMessages(mark);
  EXPECT_NE(logged.find("yo: scale\r2.5"), std::string::npos) << logged;
  EXPECT_NE(logged.find("yo: 3\r0.5"), std::string::npos);
  messageMode = TmessageMode::automatic;

  EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(systemErrorText(0), "");
  errno = EACCES;
  EXPECT_EQ(LastErrorMessage(), "Permission denied");
}

TEST(MessageIcon, TransparentPixelsAreMasked) {
  const std::string dir = kvtest::freshDir("makeicon");
  TdibSection bm(3, 2, 24);
  bm.fill(RGB(255, 0, 0));
  bm.setPixel(0, 0, RGB(0, 255, 0)); // top-left: the transparent colour
  ASSERT_TRUE(writeBmp(dir + "a.bmp", bm));
  ASSERT_TRUE(makeicon(dir + "a.bmp", dir + "a.ico", int32_t(RGB(0, 255, 0))));
  const std::string ico = kvtest::readFile(dir + "a.ico");
  ASSERT_EQ(ico.size(), 6u + 16u + 40u + 3u * 2u * 4u + 2u * 4u);
  auto byte = [&](size_t i) { return uint8_t(ico[i]); };
  EXPECT_EQ(byte(2), 1);           // type: icon
  EXPECT_EQ(byte(6), 3);           // width
  EXPECT_EQ(byte(7), 2);           // height
  EXPECT_EQ(byte(22 + 8), 4);      // header height: twice the picture's
  const size_t px = 22 + 40;       // bottom row first: the top row is the second
  EXPECT_EQ(byte(px + 3), 255);    // bottom-left opaque
  EXPECT_EQ(byte(px + 2), 255);    // red
  EXPECT_EQ(byte(px + 12 + 3), 0); // top-left transparent
  const size_t mask = px + 24;
  EXPECT_EQ(byte(mask), 0x00);
  EXPECT_EQ(byte(mask + 4), 0x80);
  EXPECT_FALSE(makeicon(dir + "missing.bmp", dir + "b.ico", 0));
}

TEST_F(Messages, HintWindowSizesToItsTextAndIsInstalledByOs) {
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
  EXPECT_EQ(hint.Width(), s.cx + g(9));
  EXPECT_EQ(hint.Height(), s.cy + g(2));
  hint.PaintNow();
  const TdibSection& b = hint.BackBuffer();
  EXPECT_EQ(b.pixel(0, 0) & 0xFFFFFF, RGB(128, 128, 128));
  EXPECT_EQ(b.pixel(hint.Width() - 2, 1) & 0xFFFFFF, RGB(255, 255, 220));
  hint.Hide();

  createOs();
  ASSERT_TRUE(Application().HintWindowClass);
  auto made = Application().HintWindowClass();
  EXPECT_NE(dynamic_cast<TZQhintWindow*>(made.get()), nullptr);
  made.reset();
  freeOs();
  EXPECT_FALSE(Application().HintWindowClass);
}

// A message window shows an error text without the chain of module and class
// names that the program's error texts begin with; other texts are unchanged.
TEST(MessageText, UserTextLeavesOutTheModuleAndClassChain) {
  const struct {
    const char* in;
    const char* shown;
  } cases[] = {
      {"r_Data.TgobArray.r_Dra.TwriteDra.cannot create /tmp/a b/x.dra",
       "cannot create /tmp/a b/x.dra"},
      {"r_project.Tproject.the project was not saved", "the project was not saved"},
      {"cannot open map.dra", "cannot open map.dra"},
      {"r_Data.dra is damaged", "r_Data.dra is damaged"}, // a file name, no class
      {"Roads.Tracks.shp", "Roads.Tracks.shp"},           // nothing after the chain: kept
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(userText(c.in), c.shown);
  }
}
