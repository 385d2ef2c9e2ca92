// The progress manager: TwaitMan::setpercent and clear, and waitMan.
#include <cmath>

#include "ui/controls/r_edit.h"
#include "ui/controls/r_wait2.h"

namespace korvane {

void TwaitMan::setpercent(double value) {
  fpercentExact = value;
  TzqObject::setpercent(int32_t(std::nearbyint(value)));
  os.doPercent(this);
  waitPump();
}

void TwaitMan::clear() {
  setpercent(0);
  faborted = false;
}

TwaitMan& waitMan() {
  static TwaitMan* fwaitman = new TwaitMan(); // lives to the end of the process
  return *fwaitman;
}

} // namespace korvane
