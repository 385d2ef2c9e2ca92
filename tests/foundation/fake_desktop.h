#pragma once
// A desktop that records what the environment object hands it (no window is
// made), for the tests of the environment's window operations.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_desktop.h"
#include "platform/vcl/application.h"

namespace kvtest {

struct TfakeDesktop : korvane::Tdesktop {
  std::vector<std::string> calls; // one line per call, in order
  korvane::Tos* attached = nullptr;
  bool edit = false;          // editActive's answer
  int32_t downKey = -1;       // the one key keyDownNow says is down
  double factor = 0;          // rescaleControls' last factor
  std::string fontName;       // rescaleControls' last font name
  bool handledOnEntry = true; // messageHook's handled as it came in

  void attach(korvane::Tos& o) override {
    calls.push_back("attach");
    attached = &o;
  }
  void detach(korvane::Tos&) override {
    calls.push_back("detach");
    attached = nullptr;
  }
  void messageHook(korvane::Tos&, korvane::Tmsg& msg, bool& handled) override {
    calls.push_back("hook " + std::to_string(msg.message));
    handledOnEntry = handled;
    handled = true;
  }
  void showHint(std::string& hintStr, bool&, korvane::THintInfo& hintInfo) override {
    calls.push_back("hint " + hintStr);
    hintInfo.ReshowTimeout = 7;
  }
  void processMessages() override { calls.push_back("process"); }
  void terminate() override { calls.push_back("terminate"); }
  bool terminated() const override { return false; }
  bool keyDownNow(int32_t vk) const override { return vk == downKey; }
  bool editActive() const override { return edit; }
  void absorbMouseUp(uintptr_t win) override { calls.push_back("absorb " + std::to_string(win)); }
  void clientToScreen(uintptr_t, int32_t& x, int32_t& y) const override {
    x += 100;
    y += 200;
  }
  uint64_t mainWindowHandle() override { return 77; }
  int32_t showBusyPointer() override {
    calls.push_back("busy");
    return 5;
  }
  void restorePointer(int32_t pointer) override {
    calls.push_back("restore " + std::to_string(pointer));
  }
  void rescaleControls(korvane::Tcontrol&, double f, const std::string& name) override {
    calls.push_back("rescale");
    factor = f;
    fontName = name;
  }
};

} // namespace kvtest
