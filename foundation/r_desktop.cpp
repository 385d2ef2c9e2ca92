// The installed desktop, the answers of none, and the calls that reach it.
#include "foundation/r_desktop.h"

#include "foundation/r_appState.h"
#include "foundation/r_base.h"

namespace korvane {

void Tdesktop::attach(Tos&) {}
void Tdesktop::detach(Tos&) {}
void Tdesktop::messageHook(Tos&, Tmsg&, bool&) {}
void Tdesktop::showHint(std::string&, bool&, THintInfo&) {}
void Tdesktop::processMessages() {}
void Tdesktop::terminate() {}
bool Tdesktop::terminated() const {
  return false;
}
bool Tdesktop::keyDownNow(int32_t) const {
  return false;
}
bool Tdesktop::editActive() const {
  return false;
}
void Tdesktop::absorbMouseUp(uintptr_t) {}
void Tdesktop::clientToScreen(uintptr_t, int32_t&, int32_t&) const {}
void Tdesktop::rescaleControls(Tcontrol&, double, const std::string&) {}
uint64_t Tdesktop::mainWindowHandle() {
  return 0;
}
bool Tdesktop::copyBitmap(const TdibSection&) {
  return false;
}
int32_t Tdesktop::showBusyPointer() {
  return 0;
}
void Tdesktop::restorePointer(int32_t) {}

void setDesktop(Tdesktop* desktop) {
  Tdesktop*& installed = appState().desktop;
  if (desktop == installed) return;
  if (installed && osExists()) installed->detach(os);
  installed = desktop;
  if (installed && osExists()) installed->attach(os);
}

Tdesktop* installedDesktop() {
  return appState().desktop;
}

void desktopProcessMessages() {
  if (Tdesktop* desktop = installedDesktop()) desktop->processMessages();
}

uint64_t desktopMainWindowHandle() {
  Tdesktop* desktop = installedDesktop();
  return desktop ? desktop->mainWindowHandle() : 0;
}

bool desktopCopyBitmap(const TdibSection& bitmap) {
  Tdesktop* desktop = installedDesktop();
  return desktop && desktop->copyBitmap(bitmap);
}

TbusyPointer::TbusyPointer() : fdesktop(installedDesktop()) {
  if (fdesktop) fbefore = fdesktop->showBusyPointer();
}

TbusyPointer::~TbusyPointer() {
  if (fdesktop) fdesktop->restorePointer(fbefore);
}

} // namespace korvane
