#pragma once
// The body the GML reader targets share: the bytes written to a file, read
// by one reader (and, where it has one, its stream conversion), every
// object checked to hold finite coordinates, and a failure always carrying
// its cause.
#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

namespace gmlfuzz {

inline void checkDrawing(korvane::TgobArray* g, const std::string& file) {
  if (!g) return;
  for (int32_t i = 0; i < g->count(); ++i) {
    korvane::Tgob* ob = g->getItem(i);
    if (!ob) continue;
    if (ob->xy.empty() || ob->xy[0].empty())
      korvane::fuzz::fail("an object without coordinates", file);
    for (const auto& part : ob->xy)
      for (const auto& p : part)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
          korvane::fuzz::fail("a coordinate not finite", file);
  }
}

template <class Reader, class Read>
void run(const uint8_t* data, size_t size, const char* name, Read read) {
  const std::string file = korvane::fuzz::scratchFolder() + "/" + name + ".gml";
  korvane::fuzz::writeFile(file, data, size);
  Reader r;
  if (!read(r, file)) {
    if (r.err().empty()) korvane::fuzz::fail("a failed read without a cause", file);
    return;
  }
  checkDrawing(r.g(), file);
}

} // namespace gmlfuzz
