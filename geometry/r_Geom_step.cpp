// TstepLine: setA, setXy, start, getNext (world and screen), doGetNext,
// getNextLossless, setMinMax, gLength, gx, gy.
#include "geometry/r_Geom_step.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/r_Geom.h"
#include "geometry/r_Geom_internal.h"

namespace korvane {

namespace {

constexpr double defaultSpacing = 10;
constexpr uint32_t stepSeed = 99;

// The generator of random step lengths, shared by every stepper and reseeded
// at the start of each walk so that a line draws the same way every time.
std::mt19937& stepGenerator() {
  static std::mt19937 gen(stepSeed);
  return gen;
}

double nextRandom() {
  return std::uniform_real_distribution<double>(0, 1)(stepGenerator());
}

} // namespace

TstepLine::~TstepLine() {
  a.clear();
}

void TstepLine::setA(const Tpoints& line) {
  a = line;
  asInteger = true;
  start();
}

void TstepLine::setXy(const Txyvalues& line) {
  if (!geom::usable(line)) {
    fxy.clear();
    a.clear();
    geom::refuse(*this);
    return;
  }
  fxy = line;
  getLineman().eliminateDuplicates(fxy);
  asInteger = false;
  start();
}

int32_t TstepLine::gLength() const {
  return asInteger ? int32_t(a.size()) : int32_t(fxy.size());
}

double TstepLine::gx(int32_t index) const {
  const int32_t n = gLength();
  if (n == 0) return 0;
  const size_t i = size_t(std::clamp(index, 0, n - 1));
  return asInteger ? double(a[i].x) : fxy[i].x;
}

double TstepLine::gy(int32_t index) const {
  const int32_t n = gLength();
  if (n == 0) return 0;
  const size_t i = size_t(std::clamp(index, 0, n - 1));
  return asInteger ? double(a[i].y) : fxy[i].y;
}

void TstepLine::segment(int32_t first) {
  d = getTrig().getdistance(gx(first), gy(first), gx(first + 1), gy(first + 1));
  if (d > 0) {
    fsing = (gy(first + 1) - gy(first)) / d;
    fcosg = (gx(first + 1) - gx(first)) / d;
  }
}

void TstepLine::start() {
  remnant = 0;
  total = asInteger ? getLineman().linelength(a) : getLineman().linelength(fxy);
  // A spacing below 0 would walk backwards for ever: it is taken as unset too.
  if (!(fspacing > 0)) fspacing = defaultSpacing;
  if (startOffset) {
    const double q = total / fspacing;
    remnant = (q - std::trunc(q)) * fspacing / 2;
  }
  used = fpos = remnant;
  cnt = 0;
  fsing = fcosg = 0;
  segment(0);
  u = d > 0 ? remnant / d : 0;
  vcnt = 0;
  sCnt = -1;
  steps = 0;
}

bool TstepLine::doGetNext(double& x, double& y) {
  const int32_t n = gLength();
  if (n == 0 || !(total >= used)) return false;
  fpos = used;
  if (used == 0 && randomMode) stepGenerator().seed(stepSeed);
  x = gx(cnt) + u * (gx(cnt + 1) - gx(cnt));
  y = gy(cnt) + u * (gy(cnt + 1) - gy(cnt));
  foldsing = fsing;
  foldcosg = fcosg;
  double step = fspacing;
  if (randomMode)
    step = min + (max - min) * nextRandom();
  else if (vcnt % 2 == 1 && fspacing2 > 0)
    step = fspacing2;
  remnant += step;
  used += step;
  vcnt++;
  sCnt++;
  // A step that does not move forward would hand out points for ever.
  if (!(step > 0)) used = total + 1;
  while (remnant > d && total > used) {
    cnt++;
    if (cnt >= n - 1) {
      used = total + 1;
      break;
    }
    remnant -= d;
    segment(cnt);
  }
  u = d > 0 ? remnant / d : 0;
  return true;
}

bool TstepLine::getNext(double& x, double& y) {
  return doGetNext(x, y);
}

bool TstepLine::getNext(int32_t& xi, int32_t& yi) {
  double x = 0, y = 0;
  if (!doGetNext(x, y)) return false;
  xi = int32_t(std::nearbyint(x));
  yi = int32_t(std::nearbyint(y));
  return true;
}

bool TstepLine::getNextLossless(double& x, double& y) {
  const int32_t n = gLength();
  if (cnt >= n) return false;
  if (cnt == n - 1) {
    x = gx(cnt);
    y = gy(cnt);
    cnt++;
    return true;
  }
  x = gx(cnt) + u * (gx(cnt + 1) - gx(cnt));
  y = gy(cnt) + u * (gy(cnt + 1) - gy(cnt));
  foldsing = fsing;
  foldcosg = fcosg;
  if (u == 0) {
    if (cnt > 0) segment(cnt);
    const double q = d / fspacing;
    steps = int32_t(std::min(std::trunc(q), 1e9));
    if (q > std::trunc(q)) steps++;
    if (steps < 1) steps = 1; // a segment without length is one step
    vcnt = 0;
  }
  vcnt++;
  u = double(vcnt) / steps;
  if (vcnt >= steps) {
    u = 0;
    cnt++;
  }
  return true;
}

void TstepLine::setMinMax(double min_, double max_) {
  min = min_;
  max = max_;
  randomMode = min > 0 && max > 0;
}

} // namespace korvane
