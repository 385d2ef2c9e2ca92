#include "foundation/r_base.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_desktop.h"

#include <cstdlib>

namespace kvui {

using namespace korvane;

void UiTest::SetUp() {
  setDesktop(&windowDesktop());
  createOs();
  VclTest::SetUp();
}

void UiTest::TearDown() {
  Application().onMessage = nullptr;
  Application().ProcessMessages();
  Tcontrol::ReleaseCapture();
  freeOs();
  setDesktop(nullptr);
}

void UiTest::showForm(Tform& f, int w, int h, int x, int y) {
  f.SetBounds(x, y, w, h);
  f.Show();
  pump();
}

void MainFormTest::SetUp() {
  UiTest::SetUp();
  main = std::make_unique<Tform>();
  showForm(*main, 800, 600);
  Application().SetMainForm(main.get());
}

void MainFormTest::TearDown() {
  Application().SetMainForm(nullptr);
  main.reset();
  UiTest::TearDown();
}

bool onX11() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

void pump() {
  Application().ProcessMessages();
}

uint32_t rgbAt(const Tform& f, int x, int y) {
  const TColorRef c = f.BackBuffer().pixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace kvui
