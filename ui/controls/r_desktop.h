#pragma once
// The program's windows as the layers below them use them (Tdesktop,
// foundation/r_desktop.h): the application message hook that routes the
// mouse, the wheel and the keys to the program's own controls, the show-hint
// event, the main loop, the active form, the rescaling of control trees, the
// main window's handle, the clipboard and the busy pointer. The program
// installs windowDesktop() with setDesktop before it makes the environment
// object.
#include "foundation/r_desktop.h"

namespace korvane {

class TwindowDesktop : public Tdesktop {
public:
  void attach(Tos& o) override;
  void detach(Tos& o) override;
  void messageHook(Tos& o, Tmsg& msg, bool& handled) override;
  void showHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo) override;
  void processMessages() override;
  void terminate() override;
  bool terminated() const override;
  bool keyDownNow(int32_t vk) const override;
  bool editActive() const override;
  void absorbMouseUp(uintptr_t win) override;
  void clientToScreen(uintptr_t win, int32_t& x, int32_t& y) const override;
  void rescaleControls(Tcontrol& win, double factor, const std::string& fontName) override;
  uint64_t mainWindowHandle() override;
  bool copyBitmap(const TdibSection& bitmap) override;
  int32_t showBusyPointer() override;
  void restorePointer(int32_t pointer) override;
};

// The one desktop of the program's windows.
TwindowDesktop& windowDesktop();

} // namespace korvane
