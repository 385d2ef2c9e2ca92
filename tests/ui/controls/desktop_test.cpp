// The program's desktop for the environment object (TwindowDesktop): the
// application message hook that routes the mouse, the wheel and the keys to
// the program's own controls, the show-hint event, the keys' state and the
// rescale message.
#include <SDL.h>

#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "ui/controls/r_zqControls.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_desktop.h"

using namespace korvane;

namespace {

class Desktop : public kvui::UiTest {};

class TdeskEditBox : public TZQcontrol {
public:
  const char* ClassName() const override { return "TEdit"; }
};

// Records the mouse events the hook writes into a control.
struct TdeskRecorder {
  std::vector<int32_t> events;
  void attach(TZQcontrol& c) {
    c.onMouseEvent = [this](void* s) { events.push_back(static_cast<TZQcontrol*>(s)->mouseEvent); };
  }
};

Tmsg deskMessage(const Tcontrol& c, uint32_t m, uintptr_t wParam, intptr_t lParam) {
  Tmsg msg;
  msg.hwnd = c.Handle();
  msg.message = m;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

void pushDeskKey(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  SDL_PushEvent(&e);
}

void pushDeskButton(uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
}

class TdeskButton : public Tcontrol {
public:
  using Tcontrol::Tcontrol;
  const char* ClassName() const override { return "TZQbutton"; }
};

} // namespace

TEST_F(Desktop, inputStateAtTheTimeOfTheCall) {
  Application().Initialize();
  Application().ProcessMessages();
  using Query = bool (Tos::*)() const;
  const Query queries[4] = {&Tos::isShiftKeyDown, &Tos::isControlKeyDown, &Tos::isAltKeyDown,
                            &Tos::isMouseButtonDown};
  struct Case {
    const char* id;
    SDL_Keycode key; // 0: a mouse button
    uint8_t button;  // SDL button when key is 0
    int down;        // index of the query that must say down; -1: none
  };
  const Case cases[] = {
      {"input-1.1 left shift", SDLK_LSHIFT, 0, 0},
      {"input-1.2 right shift", SDLK_RSHIFT, 0, 0},
      {"input-1.3 right ctrl", SDLK_RCTRL, 0, 1},
      {"input-1.4 left alt", SDLK_LALT, 0, 2},
      {"input-1.5 left button", 0, SDL_BUTTON_LEFT, 3},
      {"input-1.6 right button is not the mouse button", 0, SDL_BUTTON_RIGHT, -1},
      {"input-1.7 other key", SDLK_a, 0, -1},
  };
  auto states = [&] {
    std::string s;
    for (Query q : queries) s += (os.*q)() ? '1' : '0';
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string want = "0000";
    if (c.down >= 0) want[size_t(c.down)] = '1';
    auto press = [&](bool down) {
      if (c.key)
        pushDeskKey(c.key, down);
      else
        pushDeskButton(c.button, down);
    };
    ASSERT_EQ(states(), "0000");
    // Down from the moment the press happened, before its message is handled.
    press(true);
    EXPECT_EQ(states(), want);
    Application().ProcessMessages();
    EXPECT_EQ(states(), want);
    // Up from the moment of the release.
    press(false);
    EXPECT_EQ(states(), "0000");
    Application().ProcessMessages();
    EXPECT_EQ(states(), "0000");
  }
}

TEST_F(Desktop, everyHintIsCheckedAgainAfter50ms) {
  // the show-hint event is the message windows' (YoDialog tests); it calls this
  std::string text = "Zoom in";
  bool canShow = true;
  THintInfo info;
  os.doShowHint(text, canShow, info);
  EXPECT_EQ(info.ReshowTimeout, 50u);
  EXPECT_EQ(text, "Zoom in");
  EXPECT_TRUE(canShow);
}

TEST_F(Desktop, hookRoutesMouseToControlUnderPointer) {
  TZQcontrol a, b;
  TdeskRecorder ra, rb;
  ra.attach(a);
  rb.attach(b);
  std::vector<uintptr_t> activity;
  std::vector<int64_t> moving;
  os.onMouseActivity = [&](uintptr_t w) { activity.push_back(w); };
  os.onMouseMoving = [&](int64_t lp) { moving.push_back(lp); };
  bool handled = true;

  Tmsg m = deskMessage(a, WM_MOUSEMOVE, 0, MAKELPARAM(-5, 17));
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(ra.events, (std::vector<int32_t>{m_enter, m_move}));
  EXPECT_EQ(a.mousex, -5);
  EXPECT_EQ(a.mousey, 17);
  m = deskMessage(a, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2));
  os.MsgHandler(m, handled);
  m = deskMessage(b, WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
  os.MsgHandler(m, handled);
  EXPECT_EQ(ra.events, (std::vector<int32_t>{m_enter, m_move, m_ldown, m_leave}));
  EXPECT_EQ(rb.events, (std::vector<int32_t>{m_enter, m_rup}));
  EXPECT_EQ(activity, (std::vector<uintptr_t>{a.Handle(), a.Handle()}));
  EXPECT_EQ(moving, (std::vector<int64_t>{MAKELPARAM(-5, 17)}));
  ASSERT_TRUE(os.lastMsg);
  EXPECT_EQ(os.lastMsg->hwnd, a.Handle());
  EXPECT_EQ(os.lastWindowsMessage, int32_t(WM_RBUTTONUP));

  // a sizing message, then the left button's release: sizing end follows
  rb.events.clear();
  m = deskMessage(b, WM_SIZING, 2, 0);
  os.MsgHandler(m, handled);
  m = deskMessage(b, WM_LBUTTONUP, 0, 0);
  os.MsgHandler(m, handled);
  m = deskMessage(b, WM_LBUTTONUP, 0, 0);
  os.MsgHandler(m, handled);
  m = deskMessage(b, WM_SIZE, 0, MAKELPARAM(640, 480));
  os.MsgHandler(m, handled);
  EXPECT_EQ(rb.events, (std::vector<int32_t>{m_sizing, m_lup, m_sizingend, m_lup, m_resized}));
  EXPECT_EQ(b.mousex, 640);
  EXPECT_EQ(b.mousey, 480);
}

TEST_F(Desktop, hookKeysAndWheel) {
  TZQcontrol view;
  TdeskEditBox edit;
  TdeskRecorder rv;
  rv.attach(view);
  int arrows = 0, wheels = 0;
  os.onArrowKey = [&](TzqObject*) { ++arrows; };
  os.onMouseWheel = [&](TzqObject*) { ++wheels; };
  bool handled = false;

  Tmsg m = deskMessage(view, WM_MOUSEMOVE, 0, 0);
  os.MsgHandler(m, handled);
  rv.events.clear();
  // the key goes to the control under the pointer; arrows are taken
  m = deskMessage(view, WM_KEYDOWN, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(os.arrowCode, VK_LEFT);
  EXPECT_EQ(view.mouseParam, VK_LEFT);
  m = deskMessage(view, WM_KEYUP, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(rv.events, (std::vector<int32_t>{m_keydown, m_keyup}));
  // in a text box the arrow passes through
  os.arrowCode = 0;
  m = deskMessage(edit, WM_KEYDOWN, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(os.arrowCode, 0);
  m = deskMessage(view, WM_KEYDOWN, 'A', 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(arrows, 1);

  // a wheel turn over no control of ours goes to os
  m = deskMessage(view, WM_MOUSEWHEEL, uintptr_t(uint32_t(WHEEL_DELTA) << 16),
                  MAKELPARAM(-3000, -3000));
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(wheels, 1);
  EXPECT_TRUE(os.wheelPositive);
  EXPECT_EQ(os.wheelPos.x, -3000);
  EXPECT_EQ(os.wheelCtrl, nullptr);
}

TEST_F(Desktop, hookFiresRegisteredMessageAndIsInstalled) {
  int fired = 0;
  os.onWmKorvane = [&](TzqObject* s) {
    EXPECT_EQ(s, &os);
    ++fired;
  };
  ASSERT_NE(appState().wm_korvane, 0u);
  Tmsg m;
  m.message = appState().wm_korvane;
  m.wParam = 7;
  m.lParam = 9;
  bool handled = true;
  ASSERT_TRUE(bool(Application().onMessage));
  Application().onMessage(m, handled);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(handled);
  EXPECT_EQ(os.lastwparam, 7);
  EXPECT_EQ(os.lastLparam, 9);
}

// Buttons anywhere in the tree get the rescale message, other controls not.
TEST_F(Desktop, rescalePostsToButtons) {
  Tcontrol root, panel(&root), plain(&root);
  TdeskButton top(&root), inner(&panel);
  std::vector<std::string> got;
  for (Tcontrol* c : std::initializer_list<Tcontrol*>{&top, &inner, &plain, &panel})
    c->onMessage = [&got](Tcontrol& self, Tmsg& m) {
      if (m.message == wm_rescale) got.push_back(self.ClassName());
    };
  os.RescaleControl(&root);
  os.RescaleControl(nullptr);
  Application().ProcessMessages();
  EXPECT_EQ(got, (std::vector<std::string>{"TZQbutton", "TZQbutton"}));
}
