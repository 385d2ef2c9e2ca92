#pragma once
// The desktop clipboard: plain text (UTF-8), and bitmaps as PNG images where
// the desktop has a clipboard tool for them (xclip under X11, wl-copy and
// wl-paste under Wayland).
#include <string>

#include "platform/gdi/dib.h"

namespace korvane {

class Tclipboard {
public:
  // Puts text on the clipboard; false when there is no desktop clipboard.
  bool SetAsText(const std::string& utf8);
  // The clipboard's text; empty when it holds none.
  std::string AsText();
  bool HasText();
  // Puts a bitmap on the clipboard as a PNG image; false (with the cause in
  // platform::lastError) when the desktop offers no way to do so.
  bool SetAsBitmap(const TdibSection& bitmap);
  // Reads a PNG image from the clipboard into a 32-bit bitmap; false when none.
  bool GetAsBitmap(TdibSection& out);
  void Clear() { SetAsText(""); }
};

Tclipboard& Clipboard();

} // namespace korvane
