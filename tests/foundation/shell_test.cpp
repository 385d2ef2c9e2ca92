// Shell services of the environment object and the application message hook.
#include "foundation/r_base.h"
#include "foundation/r_controlCore.h"
#include "foundation/r_fileTypes.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"

#include <SDL.h>

#include <vector>

using namespace korvane;
using namespace kvtest;

namespace {

struct Shell : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// A "ZQBLOB" header naming `name` (ASCII) with `n` as the stated length.
std::vector<uint8_t> zqblob(const std::string& name, int32_t n) {
  std::vector<uint8_t> b = bytes("ZQBLOB");
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(n) >> (8 * i)));
  for (char c : name) {
    b.push_back(uint8_t(c));
    b.push_back(0);
  }
  return b;
}

// A control of the program's own as the message hook sees it: a widget with
// the routing part second, so that the routed sender must be the whole object.
class TroutedControl : public Tcontrol, public TZQcontrolCore {};

class TeditBox : public TroutedControl {
public:
  const char* ClassName() const override { return "TEdit"; }
};

// Records the mouse events the hook writes into a control.
struct Recorder {
  std::vector<int32_t> events;
  void attach(TroutedControl& c) {
    c.onMouseEvent = [this](void* s) {
      events.push_back(static_cast<TroutedControl*>(s)->mouseEvent);
    };
  }
};

Tmsg message(const Tcontrol& c, uint32_t m, uintptr_t wParam, intptr_t lParam) {
  Tmsg msg;
  msg.hwnd = c.Handle();
  msg.message = m;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

} // namespace

TEST_F(Shell, hitboxStripsAndCursors) {
  const TRect box{10, 10, 110, 60};
  struct Case {
    int32_t x, y, result, cursor;
  } cases[] = {
      {10, 30, 514, crSizeWE},    {10, 10, 515, crSizeNWSE},  {60, 30, 512, crSizeAll},
      {200, 200, 0, crDefault},   {112, 30, 8, crSizeWE},     {60, 8, 1, crSizeNS},
      {108, 58, 524, crSizeNWSE}, {108, 12, 521, crSizeNESW}, {113, 30, 0, crDefault},
  };
  for (const Case& c : cases) {
    int32_t cursor = 99;
    EXPECT_EQ(os.hitbox(box, c.x, c.y, 3, cursor), c.result) << c.x << "," << c.y;
    EXPECT_EQ(cursor, c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(os.hitbox(box, c.x, c.y, 3), c.result);
  }
}

TEST_F(Shell, blobFormatSignatures) {
  std::string name = "stale";
  EXPECT_EQ(os.blobFormat(nullptr, name), 0);
  EXPECT_EQ(name, "");
  struct Case {
    std::vector<uint8_t> content;
    int32_t result;
    std::string name;
  } cases[] = {
      {bytes("%PDF-1.4 ..."), file_pdf, ""},
      {bytes("GIF89a......"), file_jpeg, ""},
      {{0xFF, 0xD8, 0xFF, 0xE0}, file_jpeg, ""},
      {bytes("BM6...."), file_bmp, ""},
      {bytes("\x89PNG\r\n\x1a\n"), file_png, ""},
      {bytes("ZQNOTE rest"), file_zqnotes, ""},
      {zqblob("photo.png", 9), file_png, "photo.png"},
      {zqblob("notes.xyzzy", 11), file_jpeg, "notes.xyzzy"},
      // stated lengths beyond the field, or negative, are not read
      {zqblob("photo.png", 400), file_jpeg, ""},
      {zqblob("photo.png", -2), file_jpeg, ""},
      {bytes("ZQBLO"), file_jpeg, ""},
      {{}, file_jpeg, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os.blobFormat(&c.content, name), c.result) << c.name;
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(Shell, blobsEqualComparesSizeThenBytes) {
  EXPECT_TRUE(os.BlobsEqual(bytes("0123456789"), bytes("0123456789")));
  EXPECT_FALSE(os.BlobsEqual(bytes("0123456789"), bytes("0123456789A")));
  EXPECT_FALSE(os.BlobsEqual(bytes("0123456789"), bytes("0123456780")));
  EXPECT_TRUE(os.BlobsEqual({}, {}));
  EXPECT_TRUE(os.isEqual("a", "b", 0));
}

TEST_F(Shell, webAddressesAndFileUrls) {
  EXPECT_EQ(os.fileUrlToPath("file:///C:/help/index%20page.htm#units"), "/C:/help/index page.htm");
  EXPECT_EQ(os.fileUrlToPath("FILE:///tmp/a%20B%20c.html"), "/tmp/a B c.html");
  // only http(s) addresses and existing local files are handed to the desktop
  EXPECT_FALSE(os.gotoWeb("javascript:alert(1)"));
  EXPECT_FALSE(os.gotoWeb("ftp://example.org/", "x"));
  EXPECT_FALSE(os.gotoWeb("/usr/bin/xterm"));
  EXPECT_FALSE(os.gotoWeb("file:///no/such/help.htm#top"));
}

TEST_F(Shell, programsGetArgumentsVerbatim) {
  const std::string dir = freshDir("exec");
  const std::string odd = dir + "a b; touch pwned $(id) `id`";
  EXPECT_TRUE(os.ExecAndWait({"touch", odd}));
  EXPECT_TRUE(os.FileExists(odd));
  EXPECT_EQ(os.FileCountWithSubdirs(dir, "*"), 1);
  EXPECT_FALSE(os.ExecAndWait({dir + "no-such-program"}));
  EXPECT_FALSE(os.ExecAndWait({}));
}

TEST_F(Shell, foldersAndShortcuts) {
  const std::string docs = os.LocationOf(csidl_personal);
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ(docs.back(), '/');
  EXPECT_EQ(os.LocationOf(12345), "");

  const std::string dir = freshDir("links");
  const std::string target = dir + "odd \"name\" $HOME\\x`y`.sh";
  ASSERT_TRUE(os.MakeShortcut(dir + "run.desktop", target, "--quiet"));
  EXPECT_EQ(os.GetShortcutTarget(dir + "run.desktop"), target);
  writeFile(dir + "web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
  EXPECT_EQ(os.GetShortcutTarget(dir + "web.desktop"), "https://example.org/");
  writeFile(dir + "plain.txt", "hello\n");
  EXPECT_EQ(os.GetShortcutTarget(dir + "plain.txt"), "");
  EXPECT_EQ(os.GetShortcutTarget(dir + "missing.desktop"), "");
}

TEST_F(Shell, soundsAbortAndMenuGap) {
  os.resourcedir = freshDir("res");
  writeFile(os.resourcedir + "sound_illegal.wav", "not a wave");
  EXPECT_EQ(os.soundFile(sound_illegal), ""); // always the system beep
  EXPECT_EQ(os.soundFile(sound_tada), os.resourcedir + "sound_tada.wav");
  EXPECT_EQ(os.soundFile(77), os.resourcedir + "sound_beep.wav");
  os.nosounds = true;
  os.sound(sound_tada);

  os.setabort(true);
  EXPECT_TRUE(os.getabort());
  EXPECT_TRUE(os.getabort()); // latched
  os.setabort(false);
  EXPECT_FALSE(os.getabort());

  EXPECT_TRUE(os.checkmenu()); // first call
  EXPECT_FALSE(os.checkmenu());
  os.delay(250);
  EXPECT_TRUE(os.checkmenu());
}

namespace {

void pushKey(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  SDL_PushEvent(&e);
}

void pushButton(uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
}

} // namespace

TEST_F(Shell, inputStateAtTheTimeOfTheCall) {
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
        pushKey(c.key, down);
      else
        pushButton(c.button, down);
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

TEST_F(Shell, everyHintIsCheckedAgainAfter50ms) {
  std::string text = "Zoom in";
  bool canShow = true;
  THintInfo info;
  os.doShowHint(text, canShow, info);
  EXPECT_EQ(info.ReshowTimeout, 50u);
  EXPECT_EQ(text, "Zoom in");
  EXPECT_TRUE(canShow);
}

TEST_F(Shell, hookRoutesMouseToControlUnderPointer) {
  TroutedControl a, b;
  Recorder ra, rb;
  ra.attach(a);
  rb.attach(b);
  std::vector<uintptr_t> activity;
  std::vector<int64_t> moving;
  os.onMouseActivity = [&](uintptr_t w) { activity.push_back(w); };
  os.onMouseMoving = [&](int64_t lp) { moving.push_back(lp); };
  bool handled = true;

  Tmsg m = message(a, WM_MOUSEMOVE, 0, MAKELPARAM(-5, 17));
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(ra.events, (std::vector<int32_t>{m_enter, m_move}));
  EXPECT_EQ(a.mousex, -5);
  EXPECT_EQ(a.mousey, 17);
  m = message(a, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2));
  os.MsgHandler(m, handled);
  m = message(b, WM_RBUTTONUP, 0, MAKELPARAM(3, 4));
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
  m = message(b, WM_SIZING, 2, 0);
  os.MsgHandler(m, handled);
  m = message(b, WM_LBUTTONUP, 0, 0);
  os.MsgHandler(m, handled);
  m = message(b, WM_LBUTTONUP, 0, 0);
  os.MsgHandler(m, handled);
  m = message(b, WM_SIZE, 0, MAKELPARAM(640, 480));
  os.MsgHandler(m, handled);
  EXPECT_EQ(rb.events, (std::vector<int32_t>{m_sizing, m_lup, m_sizingend, m_lup, m_resized}));
  EXPECT_EQ(b.mousex, 640);
  EXPECT_EQ(b.mousey, 480);
}

TEST_F(Shell, hookKeysAndWheel) {
  TroutedControl view;
  TeditBox edit;
  Recorder rv;
  rv.attach(view);
  int arrows = 0, wheels = 0;
  os.onArrowKey = [&](TzqObject*) { ++arrows; };
  os.onMouseWheel = [&](TzqObject*) { ++wheels; };
  bool handled = false;

  Tmsg m = message(view, WM_MOUSEMOVE, 0, 0);
  os.MsgHandler(m, handled);
  rv.events.clear();
  // the key goes to the control under the pointer; arrows are taken
  m = message(view, WM_KEYDOWN, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(os.arrowCode, VK_LEFT);
  EXPECT_EQ(view.mouseParam, VK_LEFT);
  m = message(view, WM_KEYUP, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(rv.events, (std::vector<int32_t>{m_keydown, m_keyup}));
  // in a text box the arrow passes through
  os.arrowCode = 0;
  m = message(edit, WM_KEYDOWN, VK_LEFT, 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(os.arrowCode, 0);
  m = message(view, WM_KEYDOWN, 'A', 0);
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(arrows, 1);

  // a wheel turn over no control of ours goes to os
  m = message(view, WM_MOUSEWHEEL, uintptr_t(uint32_t(WHEEL_DELTA) << 16),
              MAKELPARAM(-3000, -3000));
  os.MsgHandler(m, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(wheels, 1);
  EXPECT_TRUE(os.wheelPositive);
  EXPECT_EQ(os.wheelPosX, -3000);
  EXPECT_EQ(os.wheelCtrl, nullptr);
}

TEST_F(Shell, hookFiresRegisteredMessageAndIsInstalled) {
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

namespace {
class TZQbutton : public Tcontrol {
public:
  using Tcontrol::Tcontrol;
  const char* ClassName() const override { return "TZQbutton"; }
};
} // namespace

TEST_F(Shell, saveBitmapAndRescaleControl) {
  Tbitmap bm(3, 2);
  bm.Dib().fill(RGB(10, 20, 30));
  bm.Dib().setPixel(2, 1, RGB(200, 0, 0));
  std::vector<uint8_t> mem(5, 7);
  ASSERT_TRUE(os.SaveBitmap(bm, mem));
  ASSERT_EQ(mem.size(), 54u + 2u * 12u); // rows of 9 bytes padded to 12
  EXPECT_EQ(mem[0], 'B');
  EXPECT_EQ(mem[1], 'M');
  TdibSection back;
  ASSERT_TRUE(readImageMemory(mem.data(), mem.size(), back));
  EXPECT_EQ(back.pixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(back.pixel(2, 1), RGB(200, 0, 0));
  EXPECT_FALSE(os.SaveBitmap(Tbitmap(), mem));

  // buttons anywhere in the tree get the rescale message, other controls not
  Tcontrol root, panel(&root), plain(&root);
  TZQbutton top(&root), inner(&panel);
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
