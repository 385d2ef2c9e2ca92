// The window layer driven by synthetic events under SDL's dummy video driver:
// routing of mouse, key and wheel messages, capture, focus, the message hook,
// alignment, modal loops, timers and painting of invalid areas.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/gdi/canvas.h"
#include "platform/core/pl_error.h"
#include "platform/shell/sh_displays.h"
#include "platform/shell/sh_folders.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/hint.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/vcl_exception.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class Ui : public kvui::VclTest {
protected:
  void TearDown() override {
    Application().onMessage = nullptr;
    Application().onIdle = nullptr;
    Application().onThreadMessage = nullptr;
    Application().ProcessMessages();
    Application().ResetTerminated();
  }
  // A shown form of the given client size at the screen origin.
  static void showForm(Tform& f, int w = 400, int h = 300) {
    f.SetBounds(0, 0, w, h);
    f.Show();
    Application().ProcessMessages();
  }
};

// A control that records what reaches it.
struct Probe : Tcontrol {
  explicit Probe(Tcontrol* parent, const char* name, TRect r) : Tcontrol(parent), name(name) {
    SetBounds(r.left, r.top, r.width(), r.height());
    onClick = [this](Tcontrol&) { log += "click "; };
    onDblClick = [this](Tcontrol&) { log += "dbl "; };
    onMouseDown = [this](Tcontrol&, TMouseButton b, TShiftState, int x, int y) {
      log += (b == TMouseButton::mbLeft ? "down" : "rdown") + at(x, y);
    };
    onMouseUp = [this](Tcontrol&, TMouseButton, TShiftState, int x, int y) {
      log += "up" + at(x, y);
    };
    onMouseEnter = [this](Tcontrol&) { log += "enter "; };
    onMouseLeave = [this](Tcontrol&) { log += "leave "; };
  }
  static std::string at(int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  }
  std::string name;
  std::string log;
};

} // namespace

TEST_F(Ui, ClickReachesTopmostVisibleEnabledControl) {
  Tform f;
  Probe a(&f, "a", {0, 0, 200, 200});
  Probe b(&a, "b", {10, 10, 110, 110});
  Probe c(&a, "c", {50, 50, 100, 100}); // above b where they overlap
  Probe hidden(&a, "hidden", {0, 0, 200, 200});
  hidden.Hide();
  Probe off(&a, "off", {120, 120, 190, 190}); // above c, disabled
  off.SetEnabled(false);
  showForm(f);
  const struct {
    int x, y;
    Probe* want;
  } cases[] = {{20, 20, &b}, {60, 60, &c}, {140, 140, &a}, {5, 195, &a}, {130, 130, &a}};
  std::vector<Probe*> all{&a, &b, &c, &hidden, &off};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y) + " -> " + k.want->name);
    for (Probe* p : all) p->log.clear();
    kvui::click(f, k.x, k.y);
    Application().ProcessMessages();
    for (Probe* p : all) {
      const bool clicked = p->log.find("click") != std::string::npos;
      EXPECT_EQ(clicked, p == k.want) << p->name << ": " << p->log;
    }
  }
  // Coordinates are the control's own: c starts at (50,50) of a.
  c.log.clear();
  kvui::click(f, 60, 70);
  Application().ProcessMessages();
  EXPECT_EQ(c.log, "enter down(10,20) up(10,20) click ");
}

TEST_F(Ui, CaptureKeepsMouseUpOnTheControlThatSawMouseDown) {
  Tform f;
  Probe left(&f, "left", {0, 0, 100, 100});
  Probe right(&f, "right", {100, 0, 200, 100});
  showForm(f);
  int rightMoves = 0;
  right.onMouseMove = [&](Tcontrol&, TShiftState, int, int) { ++rightMoves; };
  kvui::move(f, 50, 50);
  kvui::button(f, 50, 50, true);
  kvui::move(f, 150, 50);
  kvui::button(f, 150, 50, false);
  Application().ProcessMessages();
  // Released outside: left gets the release in its own pixels, and no click.
  EXPECT_EQ(left.log, "enter down(50,50) leave up(150,50) ");
  EXPECT_EQ(right.log, "enter ");
  EXPECT_EQ(rightMoves, 0);
  EXPECT_EQ(Tcontrol::GetCapture(), nullptr);
  // Dragged out and back in: a click.
  left.log.clear();
  kvui::move(f, 50, 50);
  kvui::button(f, 50, 50, true);
  kvui::move(f, 150, 50);
  kvui::move(f, 60, 50);
  kvui::button(f, 60, 50, false);
  Application().ProcessMessages();
  EXPECT_NE(left.log.find("up(60,50) click"), std::string::npos) << left.log;
}

TEST_F(Ui, DoubleClickAndRightButton) {
  Tform f;
  Probe p(&f, "p", {0, 0, 100, 100});
  showForm(f);
  kvui::move(f, 5, 5);
  kvui::button(f, 5, 5, true);
  kvui::button(f, 5, 5, false);
  kvui::button(f, 5, 5, true, SDL_BUTTON_LEFT, 2);
  kvui::button(f, 5, 5, false);
  kvui::button(f, 6, 6, true, SDL_BUTTON_RIGHT);
  kvui::button(f, 6, 6, false, SDL_BUTTON_RIGHT);
  Application().ProcessMessages();
  EXPECT_EQ(p.log, "enter down(5,5) up(5,5) click dbl down(5,5) up(5,5) rdown(6,6) up(6,6) ");
}

TEST_F(Ui, FocusMovesInTabOrder) {
  Tform f;
  Tcontrol panel(&f);
  panel.SetBounds(0, 0, 200, 200);
  Tcontrol a(&f), b(&f), c(&panel), d(&panel), skip(&f), hidden(&f);
  std::string log;
  int n = 0;
  for (Tcontrol* x : {&a, &b, &c, &d, &skip, &hidden}) {
    x->SetBounds(0, 0, 10, 10);
    x->SetTabStop(x != &skip);
    const std::string name(1, char('a' + n++));
    x->onEnter = [&log, name](Tcontrol&) { log += "+" + name; };
    x->onExit = [&log, name](Tcontrol&) { log += "-" + name; };
  }
  hidden.Hide();
  // The panel comes first, then b, then a; inside the panel d before c.
  panel.SetTabOrder(0);
  b.SetTabOrder(1);
  a.SetTabOrder(2);
  d.SetTabOrder(0);
  c.SetTabOrder(1);
  showForm(f);
  for (int i = 0; i < 5; ++i) kvui::tap(f, SDLK_TAB);
  Application().ProcessMessages();
  EXPECT_EQ(log, "+d-d+c-c+b-b+a-a+d");
  log.clear();
  kvui::key(f, SDLK_LSHIFT, true);
  kvui::tap(f, SDLK_TAB);
  kvui::key(f, SDLK_LSHIFT, false);
  Application().ProcessMessages();
  EXPECT_EQ(log, "-d+a");
  EXPECT_TRUE(a.Focused());
  // Keys and typed text go to the focused control.
  std::string keys;
  a.onKeyDown = [&](Tcontrol&, uint16_t& k, TShiftState) { keys += "k" + std::to_string(k); };
  a.onTextInput = [&](Tcontrol&, const std::string& t) { keys += "[" + t + "]"; };
  kvui::tap(f, SDLK_LEFT);
  kvui::text(f, "é€");
  Application().ProcessMessages();
  EXPECT_EQ(keys, "k37[é][€]");
  // A focused control that is hidden loses the focus.
  a.Hide();
  EXPECT_EQ(f.ActiveControl(), nullptr);
}

TEST_F(Ui, HookSeesEveryEventFirstAndCanSwallowIt) {
  Tform f;
  Probe p(&f, "p", {0, 0, 100, 100});
  showForm(f);
  p.SetFocus();
  std::vector<uint32_t> seen;
  std::string order;
  bool swallowDown = true;
  Application().onMessage = [&](Tmsg& m, bool& handled) {
    seen.push_back(m.message);
    order += "hook ";
    if (m.message == WM_LBUTTONDOWN && swallowDown) handled = true;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) handled = true;
  };
  p.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int, int) { order += "control "; };
  int keysSeen = 0, wheelSeen = 0;
  p.onKeyDown = [&](Tcontrol&, uint16_t&, TShiftState) { ++keysSeen; };
  p.onMouseWheel = [&](Tcontrol&, TShiftState, int, TPoint, bool& h) { ++wheelSeen, h = true; };
  kvui::move(f, 10, 10);
  kvui::button(f, 10, 10, true);
  kvui::button(f, 10, 10, false);
  kvui::wheel(f, 10, 10, 1);
  kvui::tap(f, SDLK_ESCAPE);
  kvui::tap(f, SDLK_a);
  kvui::text(f, "a");
  Application().ProcessMessages();
  const std::vector<uint32_t> want = {CM_MOUSEENTER, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                      WM_MOUSEWHEEL, WM_KEYDOWN,   WM_KEYUP,       WM_KEYDOWN,
                                      WM_KEYUP,      WM_CHAR};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(order.find("control"), std::string::npos) << "the swallowed press reached the control";
  EXPECT_EQ(p.log.find("click"), std::string::npos);
  EXPECT_EQ(keysSeen, 1); // Escape was swallowed, "a" was not
  EXPECT_EQ(wheelSeen, 1);
  // Not swallowed: the hook runs before the control.
  swallowDown = false;
  order.clear();
  kvui::button(f, 10, 10, true);
  kvui::button(f, 10, 10, false);
  Application().ProcessMessages();
  EXPECT_EQ(order.substr(0, 13), "hook control ");
}

TEST_F(Ui, WheelGoesToControlUnderPointerAndUpToParents) {
  Tform f;
  Tcontrol outer(&f);
  outer.SetBounds(0, 0, 200, 200);
  Tcontrol inner(&outer), focused(&f);
  inner.SetBounds(10, 10, 50, 50);
  focused.SetBounds(300, 0, 50, 50);
  focused.SetTabStop(true);
  showForm(f);
  focused.SetFocus();
  std::vector<std::string> log;
  outer.onMouseWheel = [&](Tcontrol&, TShiftState, int delta, TPoint pos, bool& handled) {
    log.push_back("outer " + std::to_string(delta) + " at " + std::to_string(pos.x) + "," +
                  std::to_string(pos.y));
    handled = true;
  };
  focused.onMouseWheel = [&](Tcontrol&, TShiftState, int, TPoint, bool&) {
    log.push_back("focused");
  };
  Tmsg last;
  Application().onMessage = [&](Tmsg& m, bool&) {
    if (m.message == WM_MOUSEWHEEL) last = m;
  };
  f.SetBounds(100, 50, 400, 300);
  kvui::wheel(f, 20, 20, -2);
  Application().ProcessMessages();
  // inner has no handler: its parent takes the turn; positions are screen pixels.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "outer -240 at 120,70");
  EXPECT_EQ(last.hwnd, inner.Handle());
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(last.wParam), -240);
  EXPECT_EQ(GET_X_LPARAM(last.lParam), 120);
  EXPECT_EQ(GET_Y_LPARAM(last.lParam), 70);
}

TEST_F(Ui, AlignLaysOutNestedPanelsOnResize) {
  Tform f;
  Tcontrol top(&f), bottom(&f), left(&f), client(&f);
  top.SetHeight(40);
  bottom.SetHeight(30);
  left.SetWidth(80);
  top.SetAlign(TAlign::alTop);
  bottom.SetAlign(TAlign::alBottom);
  left.SetAlign(TAlign::alLeft);
  client.SetAlign(TAlign::alClient);
  Tcontrol side(&client), fill(&client), pinned(&client), stretch(&client);
  side.SetWidth(50);
  side.SetAlign(TAlign::alRight);
  fill.SetAlign(TAlign::alClient);
  showForm(f, 400, 300);
  pinned.SetBounds(200, 150, 20, 10); // client is 320 x 230
  pinned.SetAnchors(akRight | akBottom);
  stretch.SetBounds(10, 5, 100, 10);
  stretch.SetAnchors(akLeft | akTop | akRight);
  int clientResizes = 0;
  client.onResize = [&](Tcontrol&) { ++clientResizes; };

  f.SetBounds(0, 0, 600, 400);
  const struct {
    const char* name;
    Tcontrol* c;
    TRect want;
  } cases[] = {{"top", &top, {0, 0, 600, 40}},
               {"bottom", &bottom, {0, 370, 600, 400}},
               {"left", &left, {0, 40, 80, 370}},
               {"client", &client, {80, 40, 600, 370}},
               {"side", &side, {470, 0, 520, 330}},
               {"fill", &fill, {0, 0, 470, 330}},
               {"pinned", &pinned, {400, 250, 420, 260}},
               {"stretch", &stretch, {10, 5, 310, 15}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.c->BoundsRect(), k.want);
  }
  EXPECT_EQ(clientResizes, 1);
  // Hiding an aligned panel gives its room to the others.
  top.Hide();
  EXPECT_EQ(left.BoundsRect(), (TRect{0, 0, 80, 370}));
  EXPECT_EQ(client.BoundsRect(), (TRect{80, 0, 600, 370}));
}

TEST_F(Ui, ModalLoopReturnsItsResultWhileTimersKeepFiring) {
  Tform mainForm;
  Probe button(&mainForm, "button", {0, 0, 50, 50});
  showForm(mainForm);
  Tform dialog;
  dialog.SetBounds(50, 50, 200, 100);
  bool mainDisabledMeanwhile = false;
  // A timer on the main form closes the dialog at its third tick, which it
  // only reaches when the modal loop keeps timers running.
  Ttimer timer;
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](Ttimer&) {
    if (++ticks == 3 && dialog.Modal()) {
      mainDisabledMeanwhile = button.log.find("click") == std::string::npos;
      dialog.SetModalResult(mrOk);
    }
  });
  // A click on the main form while the dialog is modal does not reach it.
  dialog.onShow = [&](Tform&) { kvui::click(mainForm, 10, 10); };
  const uint64_t guard = Application().CallLater(5000, [&] { dialog.SetModalResult(mrAbort); });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  Application().CancelCall(guard);
  EXPECT_EQ(Application().ModalLevel(), 0);
  EXPECT_TRUE(mainDisabledMeanwhile);
  EXPECT_FALSE(dialog.Visible());
  // After the loop the main form takes input again.
  button.log.clear();
  kvui::click(mainForm, 10, 10);
  Application().ProcessMessages();
  EXPECT_NE(button.log.find("click"), std::string::npos) << button.log;
}

TEST_F(Ui, ModalCloseQueryAndNestedLoops) {
  Tform outer, inner;
  bool allow = false;
  int asked = 0;
  outer.onCloseQuery = [&](Tform&, bool& can) {
    ++asked;
    can = allow;
  };
  TModalResult innerResult = mrNone;
  Application().CallLater(10, [&] {
    Application().CallLater(10, [&] { inner.SetModalResult(mrYes); });
    innerResult = inner.ShowModal();
    EXPECT_EQ(Application().ModalLevel(), 1);
    outer.Close(); // refused by the close query: the loop goes on
    Application().CallLater(20, [&] {
      allow = true;
      outer.SetModalResult(mrAbort);
    });
  });
  EXPECT_EQ(outer.ShowModal(), mrAbort);
  EXPECT_EQ(innerResult, mrYes);
  EXPECT_EQ(asked, 2);
  // Terminate ends a modal loop with mrCancel.
  Application().CallLater(10, [] { Application().Terminate(); });
  EXPECT_EQ(inner.ShowModal(), mrCancel);
}

TEST_F(Ui, TimerAndPostedMessagesRunOnTheMainThread) {
  const auto mainId = std::this_thread::get_id();
  Ttimer timer;
  std::atomic<int> onMain{0}, offMain{0};
  timer.SetInterval(5);
  timer.SetOnTimer([&](Ttimer& t) {
    (std::this_thread::get_id() == mainId ? onMain : offMain)++;
    if (onMain >= 3) t.SetEnabled(false);
  });
  ASSERT_TRUE(kvui::pumpUntil([&] { return onMain >= 3; }));
  EXPECT_EQ(offMain, 0);
  EXPECT_FALSE(timer.Enabled());

  // Registered messages posted from other threads reach the hook on the main thread.
  const uint32_t wmKorvane = Application().RegisterWindowMessage("wm_korvane");
  EXPECT_GE(wmKorvane, WM_REGISTERED_FIRST);
  EXPECT_EQ(Application().RegisterWindowMessage("wm_korvane"), wmKorvane);
  EXPECT_NE(Application().RegisterWindowMessage("another"), wmKorvane);
  std::vector<intptr_t> got;
  bool allOnMain = true;
  Application().onMessage = [&](Tmsg& m, bool& handled) {
    if (m.message != wmKorvane) return;
    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
    got.push_back(m.lParam);
    handled = true;
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([i, wmKorvane] {
      for (int j = 0; j < 25; ++j) Application().PostMessage(0, wmKorvane, 1, i * 100 + j);
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(kvui::pumpUntil([&] { return got.size() == 100; }));
  EXPECT_TRUE(allOnMain);
  std::map<int, int> lastOfThread;
  for (intptr_t v : got) {
    EXPECT_GT(v % 100, lastOfThread.count(int(v / 100)) ? lastOfThread[int(v / 100)] - 1 : -1);
    lastOfThread[int(v / 100)] = int(v % 100);
  }
  // A delayed call can be cancelled; a timer destroyed before it fires never calls.
  bool ran = false;
  const uint64_t id = Application().CallLater(5, [&] { ran = true; });
  EXPECT_TRUE(Application().CancelCall(id));
  {
    Ttimer gone;
    gone.SetInterval(1);
    gone.SetOnTimer([&](Ttimer&) { ran = true; });
  }
  // Calls run in the order they fall due: once a later one has run, the
  // cancelled call and the timer would have.
  bool later = false;
  Application().CallLater(30, [&] { later = true; });
  ASSERT_TRUE(kvui::pumpUntil([&] { return later; }));
  EXPECT_FALSE(ran);
}

TEST_F(Ui, InvalidatedRectangleRepaintsOnlyTheControlsItTouches) {
  Tform f;
  f.SetColor(RGB(255, 255, 255));
  Tcontrol a(&f), b(&f), inner(&b);
  a.SetBounds(0, 0, 100, 100);
  b.SetBounds(200, 0, 100, 100);
  inner.SetBounds(10, 10, 20, 20);
  a.SetColor(RGB(255, 0, 0));
  b.SetColor(RGB(0, 0, 255));
  inner.SetColor(RGB(0, 255, 0));
  std::map<std::string, int> paints;
  a.onPaint = [&](Tcontrol&, Tcanvas&) { ++paints["a"]; };
  b.onPaint = [&](Tcontrol&, Tcanvas&) { ++paints["b"]; };
  inner.onPaint = [&](Tcontrol&, Tcanvas& c) {
    ++paints["inner"];
    // The canvas origin is the control's corner: (0,0) here is (210,10) of the form.
    c.Brush.Color = clBlack;
    c.FillRect({0, 0, 2, 2});
  };
  showForm(f);
  EXPECT_EQ(paints["a"], 1);
  EXPECT_EQ(paints["b"], 1);
  EXPECT_EQ(paints["inner"], 1);
  const TdibSection& buf = f.BackBuffer();
  EXPECT_EQ(buf.pixel(50, 50), RGB(255, 0, 0));
  EXPECT_EQ(buf.pixel(150, 50), RGB(255, 255, 255));
  EXPECT_EQ(buf.pixel(250, 50), RGB(0, 0, 255));
  EXPECT_EQ(buf.pixel(220, 20), RGB(0, 255, 0));
  EXPECT_EQ(buf.pixel(211, 11), clBlack);
  EXPECT_EQ(buf.pixel(212, 12), RGB(0, 255, 0));

  paints.clear();
  b.InvalidateRect({50, 50, 60, 60}); // in b, away from inner
  Application().ProcessMessages();
  EXPECT_EQ(paints, (std::map<std::string, int>{{"b", 1}}));
  paints.clear();
  inner.Invalidate();
  EXPECT_EQ(f.PaintNow(), 3); // the form, b under inner, and inner
  EXPECT_EQ(paints, (std::map<std::string, int>{{"b", 1}, {"inner", 1}}));
  // Moving a control repaints where it was and where it is.
  paints.clear();
  a.SetTop(150);
  Application().ProcessMessages();
  EXPECT_EQ(buf.pixel(50, 50), RGB(255, 255, 255));
  EXPECT_EQ(buf.pixel(50, 200), RGB(255, 0, 0));
  EXPECT_EQ(paints.count("b"), 0u);
}

TEST_F(Ui, CoordinatesStateAndScreen) {
  Tform f;
  f.SetBounds(100, 200, 300, 300);
  Tcontrol p(&f), c(&p);
  p.SetBounds(10, 20, 100, 100);
  c.SetBounds(5, 6, 10, 10);
  EXPECT_EQ(c.ClientToScreen({1, 2}), (TPoint{116, 228}));
  EXPECT_EQ(c.ScreenToClient({116, 228}), (TPoint{1, 2}));
  showForm(f, 300, 300);
  f.SetBounds(100, 200, 300, 300);
  // Key state follows the messages handled.
  kvui::key(f, SDLK_LSHIFT, true);
  Application().ProcessMessages();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_TRUE(GetShiftState() & ssShift);
  kvui::key(f, SDLK_LSHIFT, false);
  kvui::tap(f, SDLK_ESCAPE);
  Application().ProcessMessages();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // Escape went down and up since the last query: the low bit says so once.
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  kvui::move(f, 7, 8);
  Application().ProcessMessages();
  EXPECT_EQ(GetCursorPos(), (TPoint{107, 208}));
  // The dummy display is one 96-dpi monitor.
  Screen().Refresh();
  ASSERT_EQ(Screen().MonitorCount(), 1);
  const Tmonitor m = Screen().PrimaryMonitor();
  EXPECT_EQ(m.PixelsPerInch, 96);
  EXPECT_TRUE(m.Primary);
  EXPECT_EQ(m.BoundsRect.left, 0);
  EXPECT_GT(m.BoundsRect.width(), 0);
  EXPECT_EQ(Screen().MonitorFromPoint({-5000, -5000}).Handle, m.Handle);
  EXPECT_EQ(Screen().MonitorFromPoint({-5000, -5000}, MONITOR_DEFAULTTONULL).Handle, 0);
  EXPECT_EQ(Screen().MonitorFromWindow(&c).Handle, m.Handle);
}

// The display list's stand-in, which a process without a window layer sees,
// is what the window layer reads from SDL's dummy display.
TEST(Screen, DummyDisplayIsTheDisplayListsStandIn) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "not on the dummy display";
  Screen().Refresh();
  const std::vector<Tmonitor> desk = Screen().Monitors();
  platform::setDisplayReader(nullptr);
  const std::vector<Tmonitor> standIn = platform::displays();
  platform::setDisplayReader(&Tscreen::ReadDesktop);
  ASSERT_EQ(desk.size(), 1u);
  ASSERT_EQ(standIn.size(), 1u);
  const Tmonitor &a = desk[0], &b = standIn[0];
  EXPECT_EQ(a.Handle, b.Handle);
  EXPECT_EQ(a.MonitorNum, b.MonitorNum);
  EXPECT_EQ(a.BoundsRect, b.BoundsRect);
  EXPECT_EQ(a.WorkareaRect, b.WorkareaRect);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.PixelsPerInch, b.PixelsPerInch);
  EXPECT_EQ(a.ModeWidth, b.ModeWidth);
  EXPECT_EQ(a.ModeHeight, b.ModeHeight);
  EXPECT_DOUBLE_EQ(a.WidthMM, b.WidthMM);
  EXPECT_DOUBLE_EQ(a.HeightMM, b.HeightMM);
  EXPECT_EQ(a.BitsPerPixel, b.BitsPerPixel);
  EXPECT_EQ(a.RawHdpi, b.RawHdpi);
  EXPECT_EQ(a.RawVdpi, b.RawVdpi);
  EXPECT_EQ(a.Primary, b.Primary);
  EXPECT_EQ(Screen().Monitors().size(), 1u);
}

TEST_F(Ui, ClosingFormsAndReleasingThemInsideTheirEvents) {
  auto* f = new Tform;
  Probe* p = new Probe(f, "p", {0, 0, 50, 50});
  f->SetBounds(0, 0, 100, 100);
  f->Show();
  const HWND fh = f->Handle(), ph = p->Handle();
  bool closed = false;
  f->onClose = [&](Tform&, TCloseAction& a) {
    closed = true;
    a = TCloseAction::caFree;
  };
  // A click handler that closes (and frees) its own form.
  p->onClick = [f](Tcontrol&) { f->Close(); };
  Application().ProcessMessages();
  kvui::click(*f, 10, 10);
  Application().ProcessMessages();
  EXPECT_TRUE(closed);
  EXPECT_EQ(Tcontrol::FromHandle(fh), nullptr);
  EXPECT_EQ(Tcontrol::FromHandle(ph), nullptr);
  // It was the main form: closing it ends the application's run.
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(Ui, ModalPopUpTakesKeysAndCapturedClicksFromOtherForms) {
  Tform mainForm;
  Probe button(&mainForm, "button", {0, 0, 50, 50});
  showForm(mainForm);
  Tform menu(TWindowKind::wkPopup);
  menu.SetBounds(100, 100, 80, 60);
  std::string log;
  menu.onKeyDown = [&](Tcontrol&, uint16_t& k, TShiftState) {
    log += "key" + std::to_string(k) + " ";
  };
  menu.onMouseDown = [&](Tcontrol& c, TMouseButton, TShiftState, int x, int y) {
    log += "down" + Probe::at(x, y);
    if (!c.ClientRect().contains(x, y)) menu.SetModalResult(mrCancel);
  };
  menu.onShow = [&](Tform& f) {
    f.SetCapture();
    kvui::tap(mainForm, SDLK_DOWN); // the keyboard still sits on the main window
    kvui::click(mainForm, 10, 10);  // a click outside the menu closes it
  };
  EXPECT_EQ(menu.ShowModal(), mrCancel);
  EXPECT_EQ(log, "key40 down(-90,-90) ");
  EXPECT_EQ(button.log.find("click"), std::string::npos);
  Tcontrol::ReleaseCapture();
}

TEST_F(Ui, HintShowsAfterThePauseAndHidesOnLeave) {
  Tform f;
  Tcontrol withHint(&f), plain(&f);
  withHint.SetBounds(0, 0, 50, 50);
  plain.SetBounds(100, 0, 50, 50);
  withHint.SetHint("Zoom in");
  withHint.SetShowHint(true);
  ThintWindow* hint = nullptr;
  Application().HintPause = 30;
  Application().HintWindowClass = [&] {
    auto h = std::make_unique<ThintWindow>();
    hint = h.get();
    return h;
  };
  showForm(f);
  kvui::move(f, 10, 10);
  ASSERT_TRUE(kvui::pumpUntil([&] { return hint && hint->Visible(); }, 2000));
  EXPECT_EQ(hint->HintText(), "Zoom in");
  EXPECT_EQ(hint->Left(), 10);
  EXPECT_EQ(hint->Top(), 30);
  EXPECT_GT(hint->Width(), 10);
  kvui::move(f, 110, 10);
  Application().ProcessMessages();
  EXPECT_FALSE(hint->Visible());
  // No hint text: nothing shows, also once a call made now and due after
  // the hint pause has run (a hint's check would have come before it).
  bool past = false;
  Application().CallLater(Application().HintPause, [&] { past = true; });
  ASSERT_TRUE(kvui::pumpUntil([&] { return past; }));
  EXPECT_FALSE(hint->Visible());
  Application().HintWindowClass = nullptr;
  Application().HintPause = 500;
}

// A disabled control takes no input (its parent gets the pointer) but shows
// its own hint, which may say why it is disabled; one without a hint shows
// its parent's.
TEST_F(Ui, DisabledControlsShowTheirOwnHint) {
  Tform f;
  Tcontrol panel(&f);
  panel.SetBounds(0, 0, 200, 100);
  panel.SetHint("panel");
  panel.SetShowHint(true);
  Tcontrol waiting(&panel), silent(&panel), inner(&waiting);
  waiting.SetBounds(0, 0, 80, 50);
  waiting.SetHint("Printing is not available yet");
  waiting.SetShowHint(true);
  waiting.SetEnabled(false);
  inner.SetBounds(10, 10, 20, 20);
  silent.SetBounds(100, 0, 80, 50);
  silent.SetEnabled(false);
  std::string clicks;
  panel.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int, int) { clicks += "panel "; };
  waiting.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int, int) { clicks += "row "; };
  Application().HintPause = 30;
  auto shows = [&](const char* text) {
    return kvui::pumpUntil([&] {
      const ThintWindow* h = Application().HintWindow();
      return h && h->Visible() && h->HintText() == text;
    });
  };
  showForm(f);
  const struct {
    const char* id;
    int x, y;
    const char* hint;
  } cases[] = {{"disabled", 60, 30, "Printing is not available yet"},
               {"inside a disabled one", 15, 15, "Printing is not available yet"},
               {"disabled, no hint", 120, 30, "panel"},
               {"enabled parent", 60, 80, "panel"},
               {"back on the disabled one", 60, 30, "Printing is not available yet"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    kvui::move(f, c.x, c.y);
    EXPECT_TRUE(shows(c.hint));
  }
  kvui::click(f, 60, 30);
  Application().ProcessMessages();
  EXPECT_EQ(clicks, "panel ") << "the press goes past the disabled control";
  Application().HintPause = 500;
}

TEST_F(Ui, HintWithReshowTimeoutIsCheckedAgainWhileThePointerStays) {
  Tform f;
  Tcontrol c(&f);
  c.SetBounds(0, 0, 50, 50);
  c.SetHint("A");
  c.SetShowHint(true);
  Application().HintPause = 30;
  Application().HintHidePause = 300;
  int asked = 0;
  Application().onShowHint = [&](std::string&, bool&, THintInfo& info) {
    ++asked;
    EXPECT_EQ(info.HintControl, &c);
    EXPECT_EQ(info.HideTimeout, 300u);
    info.ReshowTimeout = 20;
  };
  auto shows = [&](const char* text) {
    return kvui::pumpUntil([&] {
      const ThintWindow* h = Application().HintWindow();
      return h && h->Visible() && h->HintText() == text;
    });
  };
  showForm(f);
  kvui::move(f, 10, 10);
  ASSERT_TRUE(shows("A"));
  ThintWindow* hint = Application().HintWindow();
  // A changed text shows while the pointer rests, without leaving the control.
  c.SetHint("B");
  EXPECT_TRUE(shows("B"));
  EXPECT_GE(asked, 2);
  // An emptied text hides the hint; a new one brings it back.
  c.SetHint("");
  EXPECT_TRUE(kvui::pumpUntil([&] { return !hint->Visible(); }));
  c.SetHint("C");
  EXPECT_TRUE(shows("C"));
  // After its hide time-out the hint stays hidden while its text stays the same.
  EXPECT_TRUE(kvui::pumpUntil([&] { return !hint->Visible(); }, 3000));
  const int hidden = asked;
  ASSERT_TRUE(kvui::pumpUntil([&] { return asked >= hidden + 2; })) << "checked twice more";
  EXPECT_FALSE(hint->Visible());
  c.SetHint("D");
  EXPECT_TRUE(shows("D"));
  // Leaving the control ends the checks.
  kvui::move(f, 200, 200);
  Application().ProcessMessages();
  EXPECT_FALSE(hint->Visible());
  const int before = asked;
  c.SetHint("E");
  // a check still pending would be due within its 20 ms, before this call
  bool past = false;
  Application().CallLater(20, [&] { past = true; });
  ASSERT_TRUE(kvui::pumpUntil([&] { return past; }));
  EXPECT_EQ(asked, before);
  EXPECT_FALSE(hint->Visible());
  Application().onShowHint = nullptr;
  Application().HintPause = 500;
  Application().HintHidePause = 2500;
}

// Needs a real pointer: runs in the end-to-end run under Xvfb.
TEST_F(Ui, PointerAndButtonsAreReadAnywhereOnTheScreen) {
  const char* driver = std::getenv("KV_UI_DRIVER");
  if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xdotool");
  Tform f;
  showForm(f, 200, 100);
  // Well away from the program's only window.
  ASSERT_EQ(kvtest::runTool({"xdotool", "mousemove", "900", "700"}).exitCode, 0);
  EXPECT_TRUE(kvui::pumpUntil(
      [] {
        return GetCursorPos() == TPoint{900, 700};
      },
      3000))
      << GetCursorPos().x << "," << GetCursorPos().y;
  ASSERT_EQ(kvtest::runTool({"xdotool", "mousedown", "1"}).exitCode, 0);
  EXPECT_TRUE(kvui::pumpUntil([] { return IsKeyDownNow(VK_LBUTTON); }, 3000));
  EXPECT_FALSE(IsKeyDownNow(VK_RBUTTON));
  ASSERT_EQ(kvtest::runTool({"xdotool", "mouseup", "1"}).exitCode, 0);
  EXPECT_TRUE(kvui::pumpUntil([] { return !IsKeyDownNow(VK_LBUTTON); }, 3000));
}

// A delayed call never runs before its delay has passed, although the clock
// it is kept by counts whole milliseconds.
TEST_F(Ui, DelayedCallsNeverRunEarly) {
  using Clock = std::chrono::steady_clock;
  int early = 0;
  for (uint32_t ms : {1u, 2u, 5u}) {
    for (int i = 0; i < 60; ++i) {
      bool done = false;
      Clock::duration took{};
      const Clock::time_point asked = Clock::now();
      Application().CallLater(ms, [&] {
        took = Clock::now() - asked;
        done = true;
      });
      // Handles messages without waiting, so the call runs as soon as the
      // loop finds it due.
      while (!done && Clock::now() - asked < std::chrono::seconds(2))
        Application().ProcessMessages();
      ASSERT_TRUE(done);
      if (took < std::chrono::milliseconds(ms)) ++early;
    }
  }
  EXPECT_EQ(early, 0) << "of 180 calls of 1, 2 and 5 ms";
}

// Clicks run into a double click only on one control, near the press
// before. SDL counts a press soon after and within 32 px (in window-relative
// places) of the last as the next click wherever it lands, so a press in a
// second window at the place of the first window's press, or on a menu row
// just shown below the row clicked, would come as a double click and raise
// no click. The time hint stretches the double-click time, so that a loaded
// machine's pace cannot part two presses; the radius is the usual 32 px.
TEST_F(Ui, ClicksRunIntoADoubleClickOnlyOnOneControlAndPlace) {
  if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xdotool");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "60000");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "32");
  struct ResetHints {
    ~ResetHints() {
      SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
      SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
    }
  } resetHints;
  Tform a, b;
  Probe pa(&a, "a", {0, 0, 200, 100});
  Probe pc(&a, "c", {200, 0, 300, 100}); // beside pa in the same window
  Probe pb(&b, "b", {0, 0, 200, 100});
  a.SetBounds(0, 0, 300, 100);
  b.SetBounds(400, 300, 200, 100);
  a.Show();
  b.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return a.Showing() && b.Showing(); }));
  ASSERT_TRUE(kvui::settle());
  const struct {
    const char* id;
    Probe* on;
    int x, y;
    const char* want; // "click" or "dbl"
  } steps[] = {
      {"clicks-1 first press", &pa, 20, 20, "click"},
      {"clicks-2 same place, other window", &pb, 20, 20, "click"},
      {"clicks-3 again there: a double click", &pb, 22, 21, "dbl"},
      {"clicks-4 a third press", &pb, 20, 20, "click"},
      {"clicks-5 a fourth press", &pb, 20, 20, "dbl"},
      {"clicks-6 back in the first window", &pa, 20, 20, "click"},
      {"clicks-7 beyond the radius", &pa, 120, 70, "click"},
      {"clicks-8 then near it", &pa, 121, 70, "dbl"},
      {"clicks-9 elsewhere", &pa, 190, 50, "click"},
      {"clicks-10 the control beside, 11 px on", &pc, 1, 50, "click"},
      {"clicks-11 19 px below: inside SDL's radius", &pc, 1, 69, "click"},
      {"clicks-12 there again", &pc, 1, 69, "dbl"},
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.id);
    pa.log.clear();
    pb.log.clear();
    pc.log.clear();
    const TPoint at = k.on->ClientToScreen({k.x, k.y});
    ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}));
    const std::string other = std::string(k.want) == "click" ? "dbl" : "click";
    EXPECT_NE(k.on->log.find(k.want), std::string::npos) << k.on->log;
    EXPECT_EQ(k.on->log.find(other), std::string::npos) << k.on->log;
  }
}

// A double click is timed by when its presses were made, not by when the
// program read them: two presses 150 ms apart are a double click though the
// first took 800 ms to handle, and two presses 700 ms apart are two clicks
// though both waited until the program read them together. SDL's own count
// gives the opposite in both (it stamps a press when it reads it).
TEST_F(Ui, DoubleClicksAreTimedByWhenThePressesWereMade) {
  if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xdotool");
  SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME); // 500 ms
  Tform f;
  Probe p(&f, "p", {0, 0, 200, 100});
  f.SetBounds(0, 0, 200, 100);
  f.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return f.Showing(); }));
  const TPoint at = p.ClientToScreen({50, 50});
  ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(at.x), std::to_string(at.y)}));
  ASSERT_TRUE(kvui::settle());
  const auto count = [&](const std::string& word) {
    size_t n = 0;
    for (size_t i = p.log.find(word); i != std::string::npos; i = p.log.find(word, i + 1)) ++n;
    return n;
  };
  {
    SCOPED_TRACE("presses 150 ms apart, the first handled slowly");
    p.log.clear();
    bool slow = true;
    p.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int, int) {
      if (std::exchange(slow, false)) std::this_thread::sleep_for(std::chrono::milliseconds(800));
    };
    ASSERT_TRUE(kvui::xdo({"click", "--repeat", "2", "--delay", "150", "1"}));
    ASSERT_TRUE(kvui::settle());
    EXPECT_EQ(count("click "), 1u) << p.log;
    EXPECT_EQ(count("dbl "), 1u) << p.log;
  }
  {
    SCOPED_TRACE("presses 700 ms apart, read together");
    p.log.clear();
    p.onMouseDown = nullptr;
    // Away from the presses before, so that the first press starts a run.
    const TPoint away = p.ClientToScreen({120, 50});
    ASSERT_TRUE(kvui::xdo({"mousemove", std::to_string(away.x), std::to_string(away.y)}));
    // Nothing is read while the tool runs: every press waits in the queue.
    bool sent = false;
    std::thread tool([&] {
      sent =
          kvtest::runTool({"xdotool", "click", "--repeat", "2", "--delay", "700", "1"}).exitCode ==
          0;
    });
    tool.join();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(kvui::settle());
    EXPECT_EQ(count("click "), 2u) << p.log;
    EXPECT_EQ(count("dbl "), 0u) << p.log;
  }
}

// A shown and painted form keeps the one X window it was shown in: tools that
// found the window by its title (xdotool, a screen grabber) still hold a live
// window after the first paint, and no second window bears the title.
TEST_F(Ui, PaintedFormKeepsItsXWindow) {
  if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xdotool");
  Tform f;
  f.SetCaption("kv one window");
  f.SetBounds(0, 0, 200, 100);
  const auto windows = [] {
    return kvtest::runTool({"xdotool", "search", "--name", "^kv one window$"}).out;
  };
  // Shown, not yet painted.
  f.Show();
  const std::string first = windows();
  ASSERT_FALSE(first.empty());
  Application().ProcessMessages();
  f.Invalidate();
  f.PaintNow();
  // every request of ours has reached the server, any window made with them
  ASSERT_TRUE(kvui::settle());
  const std::string after = windows();
  EXPECT_EQ(after, first);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
}

// An event sent to a window that is gone does not end the program. SDL sends
// such events itself when a thread wakes the event loop just as the loop
// closes the window it was waiting on; Xlib's default answer is to exit.
// The test makes the same request on a connection of its own (the error
// handler is the process's, whichever connection the error comes from).
TEST_F(Ui, EventSentToAGoneWindowIsNotFatal) {
  if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
  ASSERT_TRUE(Application().Initialize());
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  ASSERT_NE(xlib, nullptr);
  using Dpy = void*;
  using Xid = unsigned long;
  const auto fn = [xlib](const char* name) { return dlsym(xlib, name); };
  auto openDisplay = reinterpret_cast<Dpy (*)(const char*)>(fn("XOpenDisplay"));
  auto rootOf = reinterpret_cast<Xid (*)(Dpy)>(fn("XDefaultRootWindow"));
  auto create = reinterpret_cast<Xid (*)(Dpy, Xid, int, int, unsigned, unsigned, unsigned,
                                         unsigned long, unsigned long)>(fn("XCreateSimpleWindow"));
  auto destroy = reinterpret_cast<int (*)(Dpy, Xid)>(fn("XDestroyWindow"));
  auto sendEvent = reinterpret_cast<int (*)(Dpy, Xid, int, long, void*)>(fn("XSendEvent"));
  auto sync = reinterpret_cast<int (*)(Dpy, int)>(fn("XSync"));
  auto closeDisplay = reinterpret_cast<int (*)(Dpy)>(fn("XCloseDisplay"));
  ASSERT_TRUE(openDisplay && rootOf && create && destroy && sendEvent && sync && closeDisplay);
  Dpy d = openDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Xid w = create(d, rootOf(d), 0, 0, 10, 10, 0, 0, 0);
  destroy(d, w);
  sync(d, 0);
  // A client message (type 33) addressed to the destroyed window; an XEvent
  // is 24 longs.
  long event[24] = {};
  event[0] = 33;
  event[4] = long(w);
  event[6] = 32;
  sendEvent(d, w, 0, 0, event);
  sync(d, 0);
  closeDisplay(d);
  SUCCEED() << "still running";
}

// The thread that starts the application is its main thread, even when
// another thread (the instance channel's) reached the application object
// first. Runs in a fresh process, where nothing has touched it yet.
TEST(AppStart, MainThreadIsTheThreadThatStartsTheApplication) {
  if (!std::getenv("KV_APPSTART_CHILD")) {
    const auto r = kvtest::runTool({"env", "KV_APPSTART_CHILD=1", korvane::platform::programPath(),
                                    "--gtest_filter=AppStart.*"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    return;
  }
  bool otherIsMain = true;
  bool queuedOnMain = false;
  std::thread([&] {
    Application().Queue([&] { queuedOnMain = Application().IsMainThread(); });
    otherIsMain = Application().IsMainThread();
  }).join();
  EXPECT_FALSE(otherIsMain);
  Application().Initialize();
  EXPECT_TRUE(Application().IsMainThread());
  EXPECT_TRUE(kvui::pumpUntil([&] { return queuedOnMain; }));
  std::thread([&] { otherIsMain = Application().IsMainThread(); }).join();
  EXPECT_FALSE(otherIsMain);
}

TEST_F(Ui, ActivationFollowsShowHideAndWindowFocus) {
  Tform a, b;
  std::string log;
  a.onActivate = [&](Tform&) { log += "+a"; };
  a.onDeactivate = [&](Tform&) { log += "-a"; };
  b.onActivate = [&](Tform&) { log += "+b"; };
  b.onDeactivate = [&](Tform&) { log += "-b"; };
  showForm(a);
  showForm(b);
  b.Hide();
  Application().ProcessMessages();
  EXPECT_EQ(log, "+a-a+b-b+a");
  EXPECT_TRUE(a.Active());
  // The desktop takes the focus away and gives it back.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = a.WindowId();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  log.clear();
  Application().ProcessMessages();
  EXPECT_EQ(log, "-a+a");
}

TEST_F(Ui, ClipboardTextAndCursors) {
  ASSERT_TRUE(Clipboard().SetAsText("Grid ref: SU 1234 5678 – «ok»"));
  EXPECT_EQ(Clipboard().AsText(), "Grid ref: SU 1234 5678 – «ok»");
  // A cursor from our own bitmap, or a clean refusal where the driver has none.
  TdibSection arrow(16, 16, 32);
  arrow.fill(RGB(0, 0, 0));
  const TCursor c = Screen().AddCursor(arrow, 3, 3);
  if (c == 0)
    EXPECT_FALSE(korvane::platform::lastError().empty());
  else
    EXPECT_GT(c, 0);
  TdibSection grey(4, 4, 8);
  EXPECT_EQ(Screen().AddCursor(grey, 0, 0), 0);
  Screen().SetCursor(crHourGlass);
  Screen().SetCursor(crDefault);
}

TEST_F(Ui, MinimumSizeHoldsAgainstSetBounds) {
  Tform f;
  f.SetMinSize(200, 150);
  f.SetBounds(10, 20, 100, 400);
  EXPECT_EQ(f.BoundsRect(), (TRect{10, 20, 210, 420}));
  EXPECT_EQ(f.BackBuffer().width(), 200);
  EXPECT_EQ(f.BackBuffer().height(), 400);
}

// Needs a desktop clipboard for images: runs in the end-to-end run under Xvfb.
TEST_F(Ui, ClipboardBitmapRoundTrip) {
  const char* driver = std::getenv("KV_UI_DRIVER");
  if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xclip");
  TdibSection bm(7, 5, 32);
  bm.fill(RGB(10, 200, 30));
  bm.setPixel(3, 2, RGB(255, 0, 0));
  ASSERT_TRUE(Clipboard().SetAsBitmap(bm)) << korvane::platform::lastError();
  TdibSection back;
  ASSERT_TRUE(Clipboard().GetAsBitmap(back)) << korvane::platform::lastError();
  ASSERT_EQ(back.width(), 7);
  ASSERT_EQ(back.height(), 5);
  EXPECT_EQ(back.pixel(0, 0), RGB(10, 200, 30));
  EXPECT_EQ(back.pixel(3, 2), RGB(255, 0, 0));
}

TEST_F(Ui, DiscardAndAbsorbMessages) {
  Tform f;
  Probe p(&f, "p", {0, 0, 50, 50});
  showForm(f);
  kvui::move(f, 5, 5);
  Application().ProcessMessages();
  p.log.clear();
  kvui::button(f, 5, 5, true);
  kvui::move(f, 6, 6);
  kvui::button(f, 6, 6, false);
  EXPECT_TRUE(Application().AbsorbMouseUp(&f, 500));
  Application().ProcessMessages();
  EXPECT_EQ(p.log, "down(5,5) "); // the release was taken out, the rest stayed
  EXPECT_FALSE(Application().AbsorbMouseUp(&f, 20));
  Tcontrol::ReleaseCapture();
  kvui::button(f, 5, 5, true);
  EXPECT_TRUE(Application().DiscardMessage());
  Application().ProcessMessages();
  EXPECT_FALSE(Application().DiscardMessage());
  EXPECT_EQ(p.log, "down(5,5) ");
}

// An exception a control's handler lets escape reaches the application's
// exception event with the control as its source, and the loop goes on to the
// next message.
TEST_F(Ui, HandlerExceptionGoesToTheExceptionEventAndTheLoopGoesOn) {
  Tform f;
  showForm(f);
  struct Thrower : Tcontrol {
    using Tcontrol::Tcontrol;
    int seen = 0;
    void WndProc(Tmsg& m) override {
      if (m.message == WM_USER + 7) {
        ++seen;
        if (m.lParam == 1) throw std::runtime_error("handler failed");
        return;
      }
      Tcontrol::WndProc(m);
    }
  } t(&f);
  t.SetBounds(10, 10, 50, 20);
  Application().ProcessMessages();
  std::vector<std::string> reports;
  Tcontrol* source = nullptr;
  ApplicationOnException() = [&](Tcontrol* s, const std::exception& e) {
    source = s;
    reports.push_back(e.what());
  };
  ASSERT_TRUE(Application().PostMessage(t.Handle(), WM_USER + 7, 0, 1));
  ASSERT_TRUE(Application().PostMessage(t.Handle(), WM_USER + 7, 0, 2));
  Application().ProcessMessages();
  ApplicationOnException() = nullptr;
  EXPECT_EQ(t.seen, 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "handler failed");
  EXPECT_EQ(source, &t);
}
