// The display-monitor list and the monitors' display names.
#include "graphics/r_Monitors.h"

#include "platform/shell/sh_displays.h"

namespace korvane {

namespace {

const TmyMonitor& standIn() {
  static const TmyMonitor m{0, TRect{0, 0, 1920, 960}, 96, 1920, 960, 1, true, ""};
  return m;
}

} // namespace

intptr_t getPrimaryMonitor() {
  return platform::primaryDisplay().Handle;
}

void getMonitorRect(int32_t index, TRect& rect) {
  TmyMonitors list;
  rect = list.getBox(index);
}

std::string GetMonitorName(intptr_t monitor, bool& primary) {
  for (const Tmonitor& m : platform::displays())
    if (m.Handle == monitor) {
      primary = m.Primary;
      return m.Name;
    }
  return "";
}

TmyMonitors::TmyMonitors() : si(std::make_unique<TscreenInfo>()) {
  refresh();
  setIndex(0);
}

TmyMonitors::~TmyMonitors() {
  clear();
}

void TmyMonitors::refresh() {
  clear();
  platform::refreshDisplays();
  const Tmonitor def = platform::primaryDisplay();
  for (const Tmonitor& m : platform::displays()) {
    TmyMonitor r;
    r.handle = m.Handle;
    r.box = m.BoundsRect;
    r.name = GetMonitorName(m.Handle, r.primary);
    r.dpi = getdPI(m.Handle);
    // every monitor is compared with the default display's current mode
    r.rawwidth = def.ModeWidth > 0 ? def.ModeWidth : def.BoundsRect.width();
    r.rawheight = def.ModeHeight > 0 ? def.ModeHeight : def.BoundsRect.height();
    r.scalefactor = r.box.width() > 0 ? double(r.rawwidth) / r.box.width() : 1;
    a.push_back(r);
  }
  if (findex >= getcnt()) setIndex(0);
}

void TmyMonitors::clear() {
  a.clear();
}

void TmyMonitors::setIndex(int32_t index) {
  findex = index;
  if (index >= 0 && index < getcnt()) si->update(a[size_t(index)]);
  if (onChange) onChange(nullptr);
}

const TmyMonitor& TmyMonitors::getItem(int32_t index) const {
  if (a.empty()) return standIn();
  return index >= 0 && index < getcnt() ? a[size_t(index)] : a.front();
}

int32_t TmyMonitors::getwidth() const {
  if (a.empty()) return 1920;
  return getItem(findex).box.width();
}

TRect TmyMonitors::getBox(int32_t index) const {
  TRect b = getItem(index).box;
  if (b.width() < 500) b.right = b.left + 500;
  if (b.height() < 400) b.bottom = b.top + 400;
  return b;
}

std::string TmyMonitors::getName(int32_t index) const {
  return getItem(index).name;
}

std::string TmyMonitors::getFullName(int32_t index) const {
  const int32_t i = index >= 0 && index < getcnt() ? index : 0;
  const TmyMonitor& m = getItem(i);
  return std::to_string(i + 1) + " " + m.name + "  (" + std::to_string(m.box.width()) + " x " +
         std::to_string(m.box.height()) + ")";
}

int32_t TmyMonitors::findFromFullName(const std::string& name) const {
  for (int32_t i = 0; i < getcnt(); ++i)
    if (getFullName(i) == name) return i;
  const size_t blank = name.find(' ');
  const std::string rest = blank == std::string::npos ? name : name.substr(blank + 1);
  for (int32_t i = 0; i < getcnt(); ++i)
    if (getFullName(i).find(rest) != std::string::npos) return i;
  return 0;
}

int32_t TmyMonitors::findPrimary() const {
  const intptr_t p = getPrimaryMonitor();
  int32_t found = 0;
  for (int32_t i = 0; i < getcnt(); ++i)
    if (a[size_t(i)].handle == p) found = i;
  return found;
}

int32_t TmyMonitors::findLeftmost() const {
  int32_t found = 0;
  for (int32_t i = 0; i < getcnt(); ++i)
    if (a[size_t(i)].box.left == 0) found = i;
  return found;
}

} // namespace korvane
