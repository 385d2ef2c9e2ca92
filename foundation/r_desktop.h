#pragma once
// What engines ask of the desktop: a turn of the main loop while they work,
// the main window's handle for a helper program, the clipboard for a bitmap
// and the busy pointer. The window layer hands its desktop in when the program starts
// (app/); without one (a test, a library use) nothing is pumped, there is no
// main window and no clipboard. Engines include this header, never a widget's.
//
// Main thread only.
#include <cstdint>

namespace korvane {

class TdibSection;

// The desktop of the window layer.
class Tdesktop {
public:
  virtual ~Tdesktop() = default;
  // Handles the messages waiting in the main thread's queue, then returns.
  virtual void processMessages() = 0;
  // The native handle of the program's main window; 0 when there is none.
  virtual uint64_t mainWindowHandle() = 0;
  // Puts a copy of the bitmap on the clipboard; false when the clipboard
  // takes no bitmap (platform::lastError says why) or there is no desktop.
  virtual bool copyBitmap(const TdibSection& bitmap) = 0;
  // Shows the busy pointer; answers the pointer shown before, for
  // restorePointer.
  virtual int32_t showBusyPointer() = 0;
  virtual void restorePointer(int32_t pointer) = 0;
};

// The application's desktop; none goes back to no desktop.
void setDesktop(Tdesktop* desktop);

// The calls of the desktop set, or the answers of none: nothing done, 0, false.
void desktopProcessMessages();
uint64_t desktopMainWindowHandle();
bool desktopCopyBitmap(const TdibSection& bitmap);

// The busy pointer for the length of a scope (none without a desktop).
class TbusyPointer {
public:
  TbusyPointer();
  ~TbusyPointer();
  TbusyPointer(const TbusyPointer&) = delete;
  TbusyPointer& operator=(const TbusyPointer&) = delete;

private:
  Tdesktop* fdesktop;
  int32_t fbefore = 0;
};

} // namespace korvane
