#pragma once
// The list of map views the user has seen (TviewHistory), so that the
// navigation can step back to the previous view. The project owns one for
// the whole run and empties it when the project is cleared.
#include <cstdint>

#include "foundation/r_types.h"

namespace korvane {

class TviewHistory {
public:
  // Appends (x, y, scale) unless the last entry is exactly the same view.
  void add(double x, double y, double scale);
  // With two or more entries: drops the last (the view on screen), sets the
  // outputs to the one before it, which stays as the last, and returns true.
  // Otherwise false with the list and the outputs untouched.
  bool getPrevious(double& x, double& y, double& scale);
  int32_t getcount() const { return int32_t(xyz.size()); }
  int32_t count() const { return getcount(); }
  void clear() { xyz.clear(); }

  Txyzvalues xyz; // views oldest first: centre in x, y (world units), scale in z
};

} // namespace korvane
