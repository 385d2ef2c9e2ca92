#pragma once
// The shading traces' rounding and trigonometry: the same bits on every
// processor, so a picture never depends on the machine that drew it.
#include <cmath>
#include <cstdint>

namespace korvane {

// std::nearbyint in the default rounding mode (halves to even), inline:
// adding and taking away 2^52 leaves the nearest integer.
inline double slopeRint(double v) {
  constexpr double k = 4503599627370496.0;
  if (!(std::fabs(v) < k)) return v;
  return v >= 0 ? (v + k) - k : -((k - v) - k);
}

// Sine and cosine of an angle together: the argument reduced by pi / 2 (in
// three parts below 1e5, exactly with 192 bits of 2 / pi up to 2^53) and the
// minimax kernels of the classic C mathematics library (errors below one
// unit in the last place). Larger angles and others go to the library.
void slopeSinCos(double x, double& s, double& c);
// slopeSinCos of n angles, one at a time.
void slopeSinCosPlain(const double* x, double* s, double* c, int32_t n);
// The same four at a time with AVX2, to the same bits; false (nothing
// written) where the processor lacks it.
bool slopeSinCosAvx2(const double* x, double* s, double* c, int32_t n);
// slopeSinCos of n angles, four at a time where the processor has AVX2.
void slopeSinCosMany(const double* x, double* s, double* c, int32_t n);

// A row of the shading model made from its answers: the row's w places (x,
// y) and answers (z, slope, bearing, the plane a, b, c, ok), the sines and
// cosines of the bearings and slopes, the row's nodes to fill and, with
// probes, where the places of the curvature probes (two a node, R either
// side across the slope) go.
struct TslopeRow {
  int32_t w = 0;
  const double *x = nullptr, *y = nullptr, *z = nullptr, *slope = nullptr, *bearing = nullptr;
  const double *a = nullptr, *b = nullptr, *c = nullptr;
  const uint8_t* ok = nullptr;
  const double *sinB = nullptr, *cosB = nullptr, *sinS = nullptr, *cosS = nullptr;
  double *nodeZ = nullptr, *nodeSlope = nullptr, *nodeBearing = nullptr, *nodeCurve = nullptr;
  double *nodeA = nullptr, *nodeB = nullptr, *nodeC = nullptr;
  uint8_t* nodeValid = nullptr;
  float* traceNodes = nullptr; // (slope, bearing) a node
  bool probes = false;
  double R = 0;
  double *probeX = nullptr, *probeY = nullptr, *probeZ = nullptr;
  uint8_t* probeOk = nullptr;
  int32_t* probed = nullptr; // the node of each pair of probes, at the pair's first
};
// The row's nodes from c on, four at a time with AVX2 while every answer of
// the four has ground, to the same bits as the plain form of the model; np
// counts the probes placed. Returns where it stopped: a group with a place
// without ground, fewer than four places left, or (without AVX2) c.
int32_t slopeRowAvx2(const TslopeRow& row, int32_t c, int32_t& np);
// The curvatures of a row's probed nodes from the answers of their probes
// (row.probeZ and row.probeOk, np of them), from pair i on, four pairs at a
// time with AVX2 where their nodes are four neighbours: each (z - (z1 +
// z2) / 2) / R, a probe without an answer taking the node's height z.
// Returns the pair it stopped at (i, or without AVX2 unchanged).
int32_t slopeCurvesAvx2(const TslopeRow& row, int32_t i, int32_t np);

// The slope and bearing between the nodes of a model of w x h nodes, each
// node a (slope, bearing) pair of floats, at n places (u[i], v[i]) in
// nodes: the four nodes around a place weighed by its distances to them,
// each bearing read across the turn nearest the first node's. done[i] is 0
// (s[i] and b[i] left) where the place has not four nodes around it.
void slopeMeasurePlain(const float* nodes, int32_t w, int32_t h, const double* u, const double* v,
                       double* s, double* b, uint8_t* done, int32_t n);
// The same four at a time with AVX2, to the same bits; false (nothing
// written) where the processor lacks it.
bool slopeMeasureAvx2(const float* nodes, int32_t w, int32_t h, const double* u, const double* v,
                      double* s, double* b, uint8_t* done, int32_t n);

} // namespace korvane
