#pragma once
// The list of display monitors and the current monitor's information.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/r_dpi.h"
#include "graphics/win_base.h"

namespace korvane {

class TzqObject;

class TmyMonitors {
public:
  // Reads the monitors and selects monitor 0 (which fires onChange).
  TmyMonitors();
  ~TmyMonitors();

  int32_t count() const { return int32_t(fitems.size()); }
  // The monitor record at `index`; the first monitor for an index out of range.
  const TmonitorRec& getItem(int32_t index) const;
  // Makes `index` the current monitor: si's magnify becomes 1, onChange fires.
  void select(int32_t index);
  // Reads the monitor list again and selects monitor 0.
  void refresh();

  std::unique_ptr<TscreenInfo> si;          // the current monitor's information
  int32_t findex = 0;                       // index of the current monitor
  std::function<void(TzqObject*)> onChange; // fired after every selection

private:
  std::vector<TmonitorRec> fitems;
};

} // namespace korvane
