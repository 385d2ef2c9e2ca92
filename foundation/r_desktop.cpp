// The application's desktop and the calls that reach it.
#include "foundation/r_desktop.h"

namespace korvane {

namespace {
Tdesktop* gdesktop = nullptr;
} // namespace

void setDesktop(Tdesktop* desktop) {
  gdesktop = desktop;
}

void desktopProcessMessages() {
  if (gdesktop) gdesktop->processMessages();
}

uint64_t desktopMainWindowHandle() {
  return gdesktop ? gdesktop->mainWindowHandle() : 0;
}

bool desktopCopyBitmap(const TdibSection& bitmap) {
  return gdesktop && gdesktop->copyBitmap(bitmap);
}

TbusyPointer::TbusyPointer() : fdesktop(gdesktop) {
  if (fdesktop) fbefore = fdesktop->showBusyPointer();
}

TbusyPointer::~TbusyPointer() {
  if (fdesktop) fdesktop->restorePointer(fbefore);
}

} // namespace korvane
