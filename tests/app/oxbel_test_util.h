#pragma once
// Shared by the main window's tests.
#include <memory>
#include <string>

#include "coords/r_OStn15.h"
#include "tests/common/kvtest.h"

namespace kvoxbel {

// OSTN15 shift files of zero shifts: the grid converts without the shared
// data folder, a hundred metres or so from the true shift, well inside the
// two decimal places of a degree that the read-out shows.
inline void flatOstn() {
  const std::string folder = kvtest::freshDir("flat-ostn");
  const std::string zeros(size_t(701) * 1251 * 2, '\0');
  kvtest::writeFile(folder + "ostn_east_shift_82140", zeros);
  kvtest::writeFile(folder + "ostn_north_shift_-84180", zeros);
  korvane::ostn = std::make_unique<korvane::Tostn15>(folder);
}

} // namespace kvoxbel
