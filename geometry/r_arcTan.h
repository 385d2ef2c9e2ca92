#pragma once
// The arc tangent of y / x in -pi..pi by the classic C mathematics library's
// method (the argument reduced to one of five ranges and an odd minimax
// polynomial; errors below one unit in the last place), with the same bits
// on every processor, and four at a time with AVX2 to the same bits. As
// Ttrig::arcTan, x = 0 gives pi / 2 for y >= 0 and -pi / 2 otherwise.
#include <cstdint>

namespace korvane {

double arcTanClassic(double y, double x);
// out[i] = arcTanClassic(y[i], x[i]); four at a time where the processor
// has AVX2.
void arcTanClassicMany(const double* y, const double* x, double* out, int32_t n);
// The same one at a time (the reference of the four-at-a-time form).
void arcTanClassicPlain(const double* y, const double* x, double* out, int32_t n);
// The four-at-a-time form alone; false (nothing written) without AVX2.
bool arcTanClassicAvx2(const double* y, const double* x, double* out, int32_t n);

} // namespace korvane
