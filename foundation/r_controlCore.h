#pragma once
// The part of the program's own controls (TZQcontrol, ui/controls) that the
// environment object reaches without the window layer: the progress it
// relays (Tos::doPercent) and the mouse, wheel, key and size events its
// message hook routes to the control.
#include <cstdint>
#include <functional>

namespace korvane {

// An event of a control: called with the object that reports (the control
// itself, or `os` when the environment relays progress).
using TZQevent = std::function<void(void* sender)>;

class TZQcontrolCore {
public:
  virtual ~TZQcontrolCore();

  // The control as the sender of its events: the whole object, as the
  // control itself passes `this`, not this part of it.
  void* eventSender() { return dynamic_cast<void*>(this); }

  int32_t fpercent = 0;
  TZQevent onPercent;     // after every progress change
  TZQevent onMouseWheel2; // for descendants' wheel routing; never called here
  TZQevent onMouseEvent;  // for descendants' mouse routing; never called here
  // the last routed event (an m_* code of r_baseGlobals.h), its position in
  // client pixels and its parameter (wheel direction, key, size kind)
  int32_t mouseEvent = 0, mousex = 0, mousey = 0, mouseParam = 0;

protected:
  TZQcontrolCore() = default;
  TZQcontrolCore(const TZQcontrolCore&) = delete;
  TZQcontrolCore& operator=(const TZQcontrolCore&) = delete;
};

} // namespace korvane
