// TlineMan::StitchLines: joining pieces end to end.
#include <exception>

#include "geometry/r_Geom_internal.h"

namespace korvane {

void TlineMan::StitchLines(TpolyXyValues& lines) {
  if (lines.size() < 2) return;
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].empty()) lines.erase(lines.begin() + i);
  try {
    auto isClosed = [&](const Txyvalues& l) { return l.size() >= 2 && equal(l.front(), l.back()); };
    bool changed = true;
    while (changed) {
      changed = false;
      for (size_t i = 0; i < lines.size() && !changed; i++) {
        if (isClosed(lines[i])) continue;
        for (int end = 0; end < 2 && !changed; end++) {
          const xyrec pt = end == 0 ? lines[i].front() : lines[i].back();
          size_t match = 0;
          int found = 0;
          bool matchAtStart = false;
          for (size_t j = 0; j < lines.size(); j++) {
            if (j == i || isClosed(lines[j])) continue;
            const bool s = equal(lines[j].front(), pt), e = equal(lines[j].back(), pt);
            if (s || e) {
              found++;
              match = j;
              matchAtStart = s;
            }
          }
          if (found != 1) continue;
          Txyvalues other = lines[match];
          Txyvalues& line = lines[i];
          if (end == 1) {
            if (!matchAtStart) std::reverse(other.begin(), other.end());
            line.insert(line.end(), other.begin() + 1, other.end());
          } else {
            if (matchAtStart) std::reverse(other.begin(), other.end());
            other.insert(other.end(), line.begin() + 1, line.end());
            line = std::move(other);
          }
          lines.erase(lines.begin() + match);
          changed = true;
        }
      }
    }
    for (Txyvalues& l : lines)
      if (l.size() >= 3 && isClosed(l)) l.back() = l.front();
  } catch (const std::exception&) {
    geom::report("Stitch lines error");
  }
}

} // namespace korvane
