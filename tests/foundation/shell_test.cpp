// Shell services of the environment object, and its window operations with
// and without a desktop (the program's own is tested in tests/ui/controls).
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_desktop.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_displays.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "tests/common/kvtest.h"
#include "tests/foundation/fake_desktop.h"

#include <vector>

using namespace korvane;
using namespace kvtest;

namespace {

struct Shell : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override {
    setDesktop(nullptr);
    freeOs();
  }
  TfakeDesktop fake; // a test installs it; it outlives TearDown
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
  osFiles().resourcedir = freshDir("res");
  writeFile(osFiles().resourcedir + "sound_illegal.wav", "not a wave");
  EXPECT_EQ(os.soundFile(sound_illegal), ""); // always the system beep
  EXPECT_EQ(os.soundFile(sound_tada), osFiles().resourcedir + "sound_tada.wav");
  EXPECT_EQ(os.soundFile(77), osFiles().resourcedir + "sound_beep.wav");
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

TEST_F(Shell, saveBitmap) {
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
}

namespace {

// What the environment's window operations answer, each asked once in this
// order: the hook with a mouse move, the edit state, Shift, Ctrl, Alt and the
// mouse button ("0100": only Ctrl down), the point (3, 4) of window 1 on the
// screen, the release absorbed over window 9, a rescale, a hint.
struct TwindowAnswers {
  bool handled = false;
  bool edit = false;
  std::string keys;
  int32_t x = 0, y = 0;
  uint32_t reshow = 0;
};

TwindowAnswers askWindowOperations() {
  TwindowAnswers a;
  Tmsg m;
  m.message = WM_MOUSEMOVE;
  a.handled = true;
  os.MsgHandler(m, a.handled);
  a.edit = os.isEditActive();
  for (bool down :
       {os.isShiftKeyDown(), os.isControlKeyDown(), os.isAltKeyDown(), os.isMouseButtonDown()})
    a.keys += down ? '1' : '0';
  a.x = 3;
  a.y = 4;
  os.toScreen(1, a.x, a.y);
  os.absorbMouseUp(9);
  os.RescaleControl(nullptr);
  Tcontrol root;
  os.RescaleControl(&root);
  std::string text = "Zoom in";
  bool canShow = true;
  THintInfo info;
  info.ReshowTimeout = 1;
  os.doShowHint(text, canShow, info);
  a.reshow = info.ReshowTimeout;
  return a;
}

} // namespace

// Without a desktop (a test, a headless run) there are no windows: the hook
// records and routes nothing, no key is down, no form is active, points stay
// as given and nothing is rescaled; the work area is the display's, as the
// window layer gives it, and a program is waited for without a main loop.
TEST_F(Shell, windowOperationsWithoutDesktop) {
  ASSERT_EQ(installedDesktop(), nullptr);
  os.lastWindowsMessage = 0;
  const TwindowAnswers a = askWindowOperations();
  EXPECT_FALSE(a.handled);
  EXPECT_EQ(os.lastWindowsMessage, 0);
  EXPECT_FALSE(a.edit);
  EXPECT_EQ(a.keys, "0000");
  EXPECT_EQ(a.x, 3);
  EXPECT_EQ(a.y, 4);
  EXPECT_EQ(a.reshow, 1u);
  EXPECT_EQ(os.workarea(), platform::primaryDisplay().WorkareaRect);
  EXPECT_EQ(os.workarea(), korvane::Screen().WorkAreaRect());
  EXPECT_TRUE(os.ExecAndWait({"true"}));
  EXPECT_EQ(desktopMainWindowHandle(), 0u);
  EXPECT_FALSE(desktopCopyBitmap(TdibSection()));
}

// The window operations go to the installed desktop with their arguments;
// installing or removing it while the environment exists attaches or
// detaches it, and so do making and freeing the environment.
TEST_F(Shell, windowOperationsReachTheDesktop) {
  TfakeDesktop& d = fake;
  setDesktop(&d);
  EXPECT_EQ(d.attached, &os);
  d.edit = true;
  d.downKey = VK_CONTROL;
  const TwindowAnswers a = askWindowOperations();
  EXPECT_FALSE(d.handledOnEntry);
  EXPECT_TRUE(a.handled);
  EXPECT_TRUE(a.edit);
  EXPECT_EQ(a.keys, "0100");
  EXPECT_EQ(a.x, 103);
  EXPECT_EQ(a.y, 204);
  EXPECT_EQ(a.reshow, 7u);
  EXPECT_EQ(d.factor, osScreen().fffontMagnification);
  EXPECT_EQ(d.fontName, os.fontname());
  // The engines' calls reach the same desktop.
  EXPECT_EQ(desktopMainWindowHandle(), 77u);
  { TbusyPointer busy; }
  freeOs();
  EXPECT_EQ(d.attached, nullptr);
  createOs();
  EXPECT_EQ(d.attached, &os);
  setDesktop(nullptr);
  EXPECT_EQ(d.attached, nullptr);
  EXPECT_EQ(d.calls,
            (std::vector<std::string>{"attach", "hook 512", "absorb 9", "rescale", "hint Zoom in",
                                      "busy", "restore 5", "detach", "attach", "detach"}));
}
