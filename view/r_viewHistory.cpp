// TviewHistory: add and getPrevious.
#include "view/r_viewHistory.h"

namespace korvane {

void TviewHistory::add(double x, double y, double scale) {
  const xyzrec v{x, y, scale};
  if (!xyz.empty() && xyz.back() == v) return;
  xyz.push_back(v);
}

bool TviewHistory::getPrevious(double& x, double& y, double& scale) {
  if (xyz.size() < 2) return false;
  xyz.pop_back();
  x = xyz.back().x;
  y = xyz.back().y;
  scale = xyz.back().z;
  return true;
}

} // namespace korvane
