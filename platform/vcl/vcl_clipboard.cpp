// Tclipboard: text through SDL; PNG images through the desktop's clipboard tools.
#include "platform/core/pl_error.h"
#include "platform/imaging/image_codec.h"
#include "platform/shell/sh_process.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/vcl_internal.h"

#include <cstdlib>

namespace korvane {

namespace {

constexpr int32_t kToolTimeoutMs = 3000;

bool wayland() {
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return w && *w;
}

} // namespace

Tclipboard& Clipboard() {
  static Tclipboard c;
  return c;
}

bool Tclipboard::SetAsText(const std::string& utf8) {
  Application().Initialize();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return platform::fail("no desktop clipboard");
  if (SDL_SetClipboardText(utf8.c_str()) != 0)
    return platform::fail(std::string("cannot set the clipboard: ") + SDL_GetError());
  return true;
}

std::string Tclipboard::AsText() {
  Application().Initialize();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
  char* t = SDL_GetClipboardText();
  std::string s = t ? t : "";
  SDL_free(t);
  return s;
}

bool Tclipboard::HasText() {
  Application().Initialize();
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText();
}

bool Tclipboard::SetAsBitmap(const TdibSection& bitmap) {
  std::vector<uint8_t> png;
  if (!encodeImage(TimageFormat::png, bitmap, png)) return false;
  const std::string bytes(png.begin(), png.end());
  std::vector<std::string> args;
  if (wayland())
    args = {"wl-copy", "--type", "image/png"};
  else if (std::getenv("DISPLAY"))
    args = {"xclip", "-selection", "clipboard", "-t", "image/png", "-i"};
  else
    return platform::fail("no desktop clipboard for images");
  if (platform::findProgram(args[0]).empty())
    return platform::fail(args[0] + " is not installed: images cannot go to the clipboard");
  platform::TrunResult r;
  if (!platform::runAndCapture(args, bytes, r, kToolTimeoutMs)) return false;
  if (r.exitCode != 0) return platform::fail(args[0] + " failed: " + r.err);
  return true;
}

bool Tclipboard::GetAsBitmap(TdibSection& out) {
  std::vector<std::string> args;
  if (wayland())
    args = {"wl-paste", "--no-newline", "--type", "image/png"};
  else if (std::getenv("DISPLAY"))
    args = {"xclip", "-selection", "clipboard", "-t", "image/png", "-o"};
  else
    return platform::fail("no desktop clipboard for images");
  if (platform::findProgram(args[0]).empty()) return platform::fail(args[0] + " is not installed");
  platform::TrunResult r;
  if (!platform::runAndCapture(args, "", r, kToolTimeoutMs)) return false;
  if (r.exitCode != 0 || r.out.empty()) return platform::fail("the clipboard holds no image");
  return readImageMemory(reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size(), out);
}

} // namespace korvane
