// Grid references, map scales, neat scales and grid spacing of Tunits:
// OrdnanceSurveyStr, OrdnanceSurveyToXY, IrishGridStr, IrishGridToXY,
// scalestr, NeatScale, NextNeatScale, NeatNumber, appropriateGrid,
// appropriateSubDivs, appropriateDecPlaces; the square letters gridSquareLetter
// and gridSquareOf.
//
// Grid references follow the lettering of the Ordnance Survey National Grid
// (500 km and 100 km squares) and of the Irish Grid (100 km squares only).
#include <charconv>
#include <cmath>

#include "foundation/r_os_numbers.h"
#include "foundation/r_units.h"

namespace korvane {

namespace {

// Letters of the 100 km squares inside a 500 km square (and of the Irish
// Grid), by row from the south (0..4) and column from the west (0..4).
constexpr const char* kSquareRows[5] = {"VWXYZ", "QRSTU", "LMNOP", "FGHJK", "ABCDE"};

// The fourteen steps of the neat series per power of ten.
constexpr double kNeatSeries[] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9, 10};

struct Resolution {
  int64_t metres; // size of the square the digits name
  int width;      // digits per coordinate
};

// Metres and digits per coordinate of a grid-reference format.
Resolution resolutionOf(int32_t format) {
  switch (format) {
  case u_os4:
    return {1000, 2};
  case u_os6:
  case u_os6_gap:
    return {100, 3};
  case u_os8:
  case u_os8_gap:
    return {10, 4};
  default:
    return {1, 5};
  }
}

std::string padded(int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Reads a number from the start of `half` (sign, digits, fraction, exponent)
// as far as it goes, 0 when nothing can be read; false when what is read is
// not a finite 64-bit float ("9e999", "NAN").
bool leadingNumber(const std::string& half, double& v) {
  const char* p = half.data();
  const char* end = p + half.size();
  if (p < end && *p == '+') ++p;
  v = 0;
  auto res = std::from_chars(p, end, v, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) {
    v = 0;
    return true;
  }
  return res.ec == std::errc() && std::isfinite(v);
}

// Splits the digits of a reference into easting and northing inside their
// square; false when each half is not minHalf to 5 characters long, or a
// half's number is not finite or lies 100 km or more from the square's corner.
bool readDigits(const std::string& rest, size_t minHalf, double& e, double& n) {
  const size_t half = rest.size() / 2;
  if (half < minHalf || half > 5) return false;
  const double scale = std::pow(10.0, 5 - static_cast<double>(half));
  double de = 0, dn = 0;
  if (!leadingNumber(rest.substr(0, half), de) || !leadingNumber(rest.substr(half, half), dn))
    return false;
  de *= scale;
  dn *= scale;
  if (!(std::fabs(de) < 100000) || !(std::fabs(dn) < 100000)) return false;
  e = de;
  n = dn;
  return true;
}

// Upper case without blanks; a tab counts as a blank.
std::string upperNoBlanks(const std::string& name) {
  std::string s;
  for (char c : name) {
    if (c == ' ' || c == '\t') continue;
    s += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return s;
}

} // namespace

char gridSquareLetter(int32_t col, int32_t row) {
  if (col < 0 || col > 4 || row < 0 || row > 4) return '\0';
  return kSquareRows[row][col];
}

bool gridSquareOf(char letter, int32_t& col, int32_t& row) {
  for (row = 0; row < 5; ++row)
    for (col = 0; col < 5; ++col)
      if (kSquareRows[row][col] == letter) return true;
  return false;
}

// Each coordinate is rounded to the resolution of the format first (halves to
// even), so a position that rounds up to the edge of its 100 km square is
// written in the next square and the digit groups keep their width.
std::string Tunits::OrdnanceSurveyStr(double x, double y, int32_t format) const {
  // Beyond any grid (or not a number): no reference.
  if (!(std::fabs(x) < 1e12) || !(std::fabs(y) < 1e12)) return "";
  const Resolution res = resolutionOf(format);
  const bool negX = x < 0, negY = y < 0;
  const int64_t e = static_cast<int64_t>(std::nearbyint(std::fabs(x) / res.metres)) * res.metres;
  const int64_t n = static_cast<int64_t>(std::nearbyint(std::fabs(y) / res.metres)) * res.metres;
  std::string letters;
  letters += n < 500000    ? (e < 500000 ? 'S' : 'T')
             : n < 1000000 ? (e < 500000 ? 'N' : 'O')
                           : (e < 500000 ? 'H' : 'J');
  const int col = static_cast<int>((e % 500000) / 100000),
            row = static_cast<int>((n % 500000) / 100000);
  letters += kSquareRows[row][col];
  std::string de = (negX ? "-" : "") + padded((e % 100000) / res.metres, res.width);
  std::string dn = (negY ? "-" : "") + padded((n % 100000) / res.metres, res.width);
  if (format == u_os_parcel) return de.substr(2, 2) + dn.substr(2, 2);
  if (format >= u_os6_gap && format <= u_os10_gap) return letters + " " + de + " " + dn;
  return letters + de + dn;
}

// Blanks and tabs are ignored; the digits after the two letters split into
// halves of 2 to 5 (1 km to 1 m squares), so "SV12" and "S1234" are refused.
bool Tunits::OrdnanceSurveyToXY(const std::string& name, double& x, double& y) const {
  if (name.empty()) return false;
  const std::string s = upperNoBlanks(name);
  double ox = 0, oy = 0;
  switch (s[0]) {
  case 'H':
    oy = 1000000;
    break;
  case 'N':
    oy = 500000;
    break;
  case 'S':
    break;
  case 'T':
    ox = 500000;
    break;
  default:
    return false;
  }
  int32_t col = 0, row = 0;
  if (s.size() > 1 && gridSquareOf(s[1], col, row)) {
    ox += col * 100000.0;
    oy += row * 100000.0;
  }
  double e = 0, n = 0;
  if (!readDigits(s.size() > 2 ? s.substr(2) : std::string(), 2, e, n)) return false;
  x = ox + e;
  y = oy + n;
  return true;
}

std::string Tunits::IrishGridStr(double x, double y, int32_t format) const {
  if (!(std::fabs(x) < 1e12) || !(std::fabs(y) < 1e12)) return "";
  const Resolution res = resolutionOf(format);
  const int64_t e = static_cast<int64_t>(std::nearbyint(x / res.metres)) * res.metres;
  const int64_t n = static_cast<int64_t>(std::nearbyint(y / res.metres)) * res.metres;
  if (e < 0 || n < 0 || e >= 500000 || n >= 500000) return "";
  const char letter = kSquareRows[n / 100000][e / 100000];
  const std::string de = padded((e % 100000) / res.metres, res.width);
  const std::string dn = padded((n % 100000) / res.metres, res.width);
  if (format >= u_os6_gap && format <= u_os10_gap)
    return std::string(1, letter) + " " + de + " " + dn;
  return letter + de + dn;
}

bool Tunits::IrishGridToXY(const std::string& name, double& x, double& y) const {
  const std::string s = upperNoBlanks(name);
  int32_t col = 0, row = 0;
  if (s.empty() || !gridSquareOf(s[0], col, row)) return false;
  double e = 0, n = 0;
  if (!readDigits(s.substr(1), 1, e, n)) return false;
  x = col * 100000.0 + e;
  y = row * 100000.0 + n;
  return true;
}

std::string Tunits::scalestr(double scale) const {
  const int32_t places = scale < 0.5   ? 6
                         : scale < 1   ? 5
                         : scale < 4   ? 4
                         : scale < 10  ? 3
                         : scale < 40  ? 2
                         : scale < 100 ? 1
                                       : 0;
  return "1: " + commaize(osNumbers().DoubleToString(scale, places));
}

double Tunits::NeatScale(double scale, int32_t roundUp) const {
  if (!std::isfinite(scale)) return scale;
  double d = 0.001, p = 0.001;
  int k = 0;
  auto step = [&] {
    d *= kNeatSeries[k % 14 + 1] / kNeatSeries[k % 14];
    if (d >= 100) d = std::nearbyint(d);
    ++k;
  };
  while (scale > d) {
    p = d;
    step();
  }
  if (roundUp > 0) step();
  return roundUp < 0 ? p : d;
}

double Tunits::NextNeatScale(double currentNeatScale, bool goingUp) const {
  if (!(currentNeatScale > 0) || !std::isfinite(currentNeatScale)) return currentNeatScale;
  double m = currentNeatScale;
  int e = 0;
  while (m <= 1) {
    m *= 10;
    --e;
  }
  while (m > 10) {
    m /= 10;
    ++e;
  }
  static constexpr int kTenths[] = {0, 15, 20, 25, 30, 35, 40, 50, 60, 70, 75, 80, 90, 100};
  const int tenths = static_cast<int>(std::nearbyint(m * 10));
  int i = 0;
  for (int k = 1; k < 14; ++k)
    if (kTenths[k] == tenths) i = k;
  i += goingUp ? 1 : -1;
  if (i < 0) {
    i = 13;
    --e;
  } else if (i > 13) {
    i = 0;
    ++e;
  }
  double r = kNeatSeries[i + 1];
  for (; e > 0; --e) r *= 10;
  for (; e < 0; ++e) r /= 10;
  return r;
}

double Tunits::NeatNumber(double number, int32_t NeatOption) const {
  auto round7 = [](double v) { return std::nearbyint(v * 1e7) / 1e7; };
  if (!std::isfinite(number)) return number;
  switch (NeatOption) {
  case 0:
    return NeatScale(number, 0);
  case 1: {
    static constexpr double kSteps[] = {1.25,      1.5 / 1.25, 2 / 1.5, 2.5 / 2,
                                        3.5 / 2.5, 5 / 3.5,    7.5 / 5, 10 / 7.5};
    double a = 0.001;
    for (int k = 0; a < number; ++k) {
      a *= kSteps[k % 8];
      if (a >= 100) a = std::nearbyint(a);
    }
    return a;
  }
  case 2:
  case 3: {
    static constexpr double kSteps[] = {1.25, 2.5 / 1.25, 5 / 2.5, 10 / 5.0};
    double a = NeatOption == 2 ? 1e-6 : 0.001, last = 0;
    for (int k = 0; a < number; ++k) {
      last = a;
      a *= kSteps[k % 4];
    }
    return round7(NeatOption == 2 ? a : last);
  }
  case 4: {
    static constexpr double kSteps[] = {2.5, 2, 2};
    double a = 0.001, last = 0;
    for (int k = 0; a < number; ++k) {
      last = a;
      a *= kSteps[k % 3];
    }
    return round7(last);
  }
  default:
    return 0.001;
  }
}

double Tunits::appropriateGrid(double scale, double maxmm, int32_t& subdivs) const {
  double spacing = 500000;
  subdivs = 5;
  if (!(scale > 0) || !(maxmm > 0)) return spacing;
  for (int k = 0; spacing / scale * 1000 > maxmm; ++k) {
    switch (k % 4) {
    case 0:
      spacing /= 2, subdivs = 5;
      break;
    case 1:
      spacing *= 0.8, subdivs = 4;
      break;
    case 2:
      spacing /= 2, subdivs = 10;
      break;
    default:
      spacing /= 2, subdivs = 5;
      break;
    }
  }
  return spacing;
}

int32_t Tunits::appropriateSubDivs(double step) const {
  if (!(step > 0) || !std::isfinite(step)) return 1;
  while (step < 50) step *= 10;
  while (step >= 500) step /= 10;
  switch (static_cast<int>(std::nearbyint(step))) {
  case 50:
  case 125:
  case 250:
    return 5;
  case 100:
    return 10;
  case 120:
  case 200:
  case 400:
    return 4;
  case 150:
  case 300:
    return 3;
  default:
    return 1;
  }
}

int32_t Tunits::appropriateDecPlaces(double scale, bool fine) const {
  int32_t a = fine ? (scale < 2.5    ? 4
                      : scale < 25   ? 3
                      : scale < 500  ? 2
                      : scale < 5000 ? 1
                                     : 0)
                   : (scale < 1      ? 4
                      : scale < 10   ? 3
                      : scale < 100  ? 2
                      : scale < 1000 ? 1
                                     : 0);
  switch (LinearUnits) {
  case u_metric_default:
    a = 3;
    break;
  case u_metric_km:
    a += 3;
    break;
  case u_metric_cm:
    a -= 2;
    break;
  case u_metric_mm:
    a -= 3;
    break;
  case u_imperial_default:
    a = 2;
    break;
  case u_imperial_ft:
    a -= 1;
    break;
  default:
    break;
  }
  return a < 0 ? 0 : a;
}

} // namespace korvane
