#pragma once
// The display monitors: each monitor's box, raw dpi, description and scale
// factor, the selected monitor with its screen information, and the display
// names ("2 Model  (1920 x 1080)") by which the main window remembers its
// monitor in the settings file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/r_dpi.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TzqObject;

// One display monitor.
struct TmyMonitor {
  intptr_t handle = 0;    // the platform's monitor handle
  TRect box;              // virtual-screen pixels
  int32_t dpi = 96;       // raw dpi; 96 when unknown
  int32_t rawwidth = 0;   // pixel width of the default display's current mode
  int32_t rawheight = 0;  // pixel height of that mode
  double scalefactor = 1; // rawwidth / box width
  bool primary = false;   // the platform's primary monitor
  std::string name;       // the monitor's description; empty when unknown
};

// The platform's primary monitor: the one holding the virtual-screen point (0, 0).
intptr_t getPrimaryMonitor();
// The box of monitor `index` (as TmyMonitors::getBox) from a fresh list.
void getMonitorRect(int32_t index, TRect& rect);
// The description of a monitor and its primary flag; empty and `primary`
// untouched when no monitor has the handle.
std::string GetMonitorName(intptr_t monitor, bool& primary);

class TmyMonitors {
public:
  // Reads the monitors and selects monitor 0 (which fires onChange).
  TmyMonitors();
  ~TmyMonitors();
  TmyMonitors(const TmyMonitors&) = delete;
  TmyMonitors& operator=(const TmyMonitors&) = delete;

  // Reads the monitors again; an index now beyond the list selects monitor 0.
  void refresh();
  void clear();
  // findex = index; updates `si` from that monitor when it exists; fires onChange.
  void setIndex(int32_t index);
  // The environment object's name for setIndex.
  void select(int32_t index) { setIndex(index); }
  int32_t currentIndex() const { return findex; }
  int32_t getcnt() const { return int32_t(a.size()); }
  int32_t count() const { return getcnt(); }
  // The monitor at `index`; monitor 0 for an index out of range, a 1920 x 960
  // stand-in when the list is empty.
  const TmyMonitor& getItem(int32_t index) const;
  // Box width of the selected monitor (monitor 0 for a bad index; 1920 for none).
  int32_t getwidth() const;
  int32_t widthPx() const { return getwidth(); }
  // Box of a monitor (monitor 0 beyond the count; 0, 0, 1920, 960 for none),
  // widened to at least 500 x 400 pixels.
  TRect getBox(int32_t index) const;
  std::string getName(int32_t index) const;
  // "<index + 1> <name>  (<width> x <height>)", for monitor 0 beyond the count.
  std::string getFullName(int32_t index) const;
  // The monitor whose display name equals `name`, else the first whose display
  // name contains `name` without its leading number, else 0.
  int32_t findFromFullName(const std::string& name) const;
  // The last monitor that is the primary one (0 when none).
  int32_t findPrimary() const;
  // The last monitor whose box starts at x = 0 (0 when none).
  int32_t findLeftmost() const;
  TscreenInfo& screenInfo() { return *si; }

  std::vector<TmyMonitor> a;                // the monitors in the platform's order
  std::unique_ptr<TscreenInfo> si;          // screen information of the selected monitor
  int32_t findex = 0;                       // index of the selected monitor
  std::function<void(TzqObject*)> onChange; // fired by every setIndex
};

} // namespace korvane
