// The display list, its reader and its stand-in.
#include "platform/shell/sh_displays.h"

namespace korvane::platform {

namespace {

struct TdisplayState {
  TdisplayReader reader;
  std::vector<Tmonitor> list;
  bool read = false; // list holds the reader's (or the stand-in's) answer
};

TdisplayState& displayState() {
  static TdisplayState s;
  return s;
}

// The one display of a virtual desktop without a window layer.
std::vector<Tmonitor> standInDisplays() {
  Tmonitor m;
  m.Handle = 1;
  m.BoundsRect = m.WorkareaRect = {0, 0, 1024, 768};
  m.Name = "0";
  m.WidthMM = 1024 * 25.4 / 96;
  m.HeightMM = 768 * 25.4 / 96;
  m.Primary = true;
  return {m};
}

} // namespace

void setDisplayReader(TdisplayReader reader) {
  TdisplayState& s = displayState();
  s.reader = std::move(reader);
  s.read = false;
}

void refreshDisplays() {
  TdisplayState& s = displayState();
  s.list = s.reader ? s.reader() : standInDisplays();
  s.read = true;
}

const std::vector<Tmonitor>& displays() {
  if (!displayState().read) refreshDisplays();
  return displayState().list;
}

Tmonitor primaryDisplay() {
  for (const Tmonitor& m : displays())
    if (m.Primary) return m;
  Tmonitor m;
  m.Handle = 1;
  m.BoundsRect = m.WorkareaRect = {0, 0, 1920, 1080};
  m.ModeWidth = 1920;
  m.ModeHeight = 1080;
  m.WidthMM = 1920 * 25.4 / 96;
  m.HeightMM = 1080 * 25.4 / 96;
  m.Primary = true;
  return m;
}

} // namespace korvane::platform
