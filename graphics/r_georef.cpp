// Image georeferencing: getCalibration (three forms), worldFileName,
// getWorldFile, MakeWorldFile, toReal48, fromReal48, ZQcalibrate,
// getZQcalibration, GetGeoTiff (two forms), OScalibration (three forms).
#include "graphics/r_georef.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_units.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_imageFiles_internal.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_stream.h"
#include "platform/imaging/image_codec.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;
using imgfile::fail;

constexpr double kUsFoot = 0.304800609;
constexpr double kFoot = 0.3048;
constexpr uint8_t kMarker = 0xED;
constexpr int32_t kBlockDpi = 300;

// Where an image lies: its top-left outer corner and the ground width and
// height of one pixel (both positive, rows running downwards).
struct Tplace {
  double x1 = 0, y2 = 0, mp = 1, mpy = 1;
};

// Size from the header of a BMP, TIFF or JPEG image; false for other types or
// an unreadable header (outputs untouched then).
bool headerSize(const std::string& name, int32_t& width, int32_t& height) {
  int32_t w = 0, h = 0, d = 0;
  bool ok = false;
  switch (getfiletype(name)) {
  case 3:
    ok = GetBmpSize(name, w, h, d);
    break;
  case 4:
    ok = GetTifSize(name, w, h, d);
    break;
  case 5:
    ok = GetJPGSize(name, w, h);
    break;
  default:
    return false;
  }
  if (!ok) return false;
  width = w;
  height = std::abs(h);
  return true;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool parseNumber(const std::string& text, double& v) {
  std::string t = trim(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  const char* e = t.data() + t.size();
  const auto r = std::from_chars(t.data(), e, v);
  return !t.empty() && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// A number right-aligned in 20 characters with 8 decimals, wider when needed.
std::string field20(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
  std::string s(buf, r.ptr);
  if (s.size() < 20) s.insert(0, 20 - s.size(), ' ');
  return s;
}

bool readAll(const std::string& name, std::string& out) {
  platform::TregularFileIn f(name);
  if (!f) return fail("cannot open \"" + name + "\": " + f.why());
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Saves bytes as the whole of target, by rename.
bool replaceFile(const std::string& target, const std::string& bytes) {
  std::string why;
  if (!platform::saveFileBytes(target, bytes, why))
    return fail("cannot write \"" + target + "\": " + why);
  return true;
}

// ---- tile names ----

// South-west corner of a 100 km square named by two letters; false when they
// name none (tile names in the O and J squares are not recognised).
bool square100(char a, char b, double& e, double& n) {
  switch (a) {
  case 'H':
    e = 0, n = 1000000;
    break;
  case 'N':
    e = 0, n = 500000;
    break;
  case 'S':
    e = 0, n = 0;
    break;
  case 'T':
    e = 500000, n = 0;
    break;
  default:
    return false;
  }
  int32_t col = 0, row = 0;
  if (!gridSquareOf(b, col, row)) return false;
  e += 100000.0 * col;
  n += 100000.0 * row;
  return true;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isQuadrant(char ns, char ew) {
  return (ns == 'N' || ns == 'S') && (ew == 'E' || ew == 'W');
}

} // namespace

bool gridTileBox(const std::string& name, double& e, double& n, double& side, double cell,
                 bool longForms) {
  std::string r = name;
  asciiUpperInPlace(r);
  if (longForms && r.size() >= 9 && !isDigit(r[0])) r.resize(6); // a suffixed 1 km or 5 km name
  const size_t len = r.size();
  if (len == 0 || len == 1 || len == 3 || len == 5) return false;
  if (!longForms && len != 2 && len != 4 && len != 6 && len != 8) return false;
  double we = 0, wn = 0, ws = 0; // worked on, written only on success
  if (isDigit(r[0])) {
    if (!longForms || len != 8) return false;
    for (char c : r)
      if (!isDigit(c)) return false;
    e = std::stoi(r.substr(0, 4)) * 100.0;
    n = std::stoi(r.substr(4, 4)) * 100.0;
    side = 1000;
    return true;
  }
  if (!square100(r[0], r[1], we, wn)) return false;
  if (len == 2) {
    ws = 100000;
  } else if (len == 4) {
    if (isDigit(r[2])) {
      if (!isDigit(r[3])) return false;
      we += 10000.0 * (r[2] - '0');
      wn += 10000.0 * (r[3] - '0');
      ws = cell;
    } else {
      if (!isQuadrant(r[2], r[3])) return false;
      if (r[2] == 'N') wn += 50000;
      if (r[3] == 'E') we += 50000;
      ws = 50000;
    }
  } else {
    // Six characters or more: the first six decide validity.
    if (!isDigit(r[2]) || !isDigit(r[3])) return false;
    if (!isDigit(r[4])) {
      if (len != 6 || !isQuadrant(r[4], r[5])) return false;
      we += 10000.0 * (r[2] - '0');
      wn += 10000.0 * (r[3] - '0');
      if (r[4] == 'N') wn += 5000;
      if (r[5] == 'E') we += 5000;
      ws = 5000;
    } else {
      if (!isDigit(r[5])) return false;
      we += 10000.0 * (r[2] - '0') + 1000.0 * (r[3] - '0');
      wn += 10000.0 * (r[4] - '0') + 1000.0 * (r[5] - '0');
      ws = 1000;
      const char c7 = len > 6 ? r[6] : '\0', c8 = len > 7 ? r[7] : '\0';
      if (len == 7) {
        // The 500 m quarter numbered 0 (south-west) to 3 (north-east); any
        // other last character names the south-west 500 m square.
        if (c7 == '1' || c7 == '3') we += 500;
        if (c7 == '2' || c7 == '3') wn += 500;
        ws = 500;
      } else if (len == 8) {
        if (c7 >= '0' && c7 <= '3' && c8 >= '0' && c8 <= '3') {
          if (!longForms) return false;
          we += 250.0 * (c7 - '0');
          wn += 250.0 * (c8 - '0');
          ws = 250;
        } else {
          // The 500 m quarter named by its letters: N and E each move it.
          if (!longForms && !isQuadrant(c7, c8)) return false;
          if (c7 == 'N') wn += 500;
          if (c8 == 'E') we += 500;
          ws = 500;
        }
      }
    }
  }
  e = we;
  n = wn;
  side = ws;
  return true;
}

namespace {

std::string tileRef(const std::string& name) {
  std::string base = fs::path(name).filename().string();
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

// ---- GeoTIFF ----

struct TgeoTiff {
  int32_t width = 0, height = 0;
  int32_t samples = 1, bits = 24;
  double sx = 0, sy = 0;   // pixel scale
  std::vector<double> tie; // first tie point: I, J, K, X, Y, Z
  std::vector<double> mt;  // model transformation, 16 doubles row by row; empty when absent
  bool pixelIsPoint = false;
  std::string description;
};

bool finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Reads the tags of the first directory, the one every GeoTIFF reader takes
// (later ones hold overviews or further pages and are not looked at). A tag
// that is damaged fails the read, except the description, which is only
// text: a bad one is left empty.
bool readGeoTiff(const std::string& name, TgeoTiff& g) {
  platform::TregularFileIn f(name);
  if (!f) return fail("cannot open \"" + name + "\": " + f.why());
  imgfile::Tsource src(f);
  imgfile::TtifWalker w(src);
  if (!w.begin()) return false;
  std::vector<imgfile::TtifEntry> entries;
  std::vector<double> v;
  imgfile::TtifLayout layout;
  layout.bits = 24;
  bool atEnd = false, haveScale = false, haveTie = false, haveKeys = false, haveMt = false;
  if (!w.next(entries, atEnd)) {
    if (atEnd) return fail("TIFF has no image directory");
    return false;
  }
  {
    for (const auto& e : entries) {
      if (imgfile::tifLayoutTag(e.tag)) {
        if (!w.numbers(e, v, 1) || !layout.take(e.tag, v[0])) return false;
        continue;
      }
      switch (e.tag) {
      case 270:
        if (!w.text(e, g.description)) g.description.clear();
        break;
      case 33550:
        if (haveScale) break;
        if (!w.numbers(e, v, 3)) return false;
        if (!finite(v)) return fail("GeoTIFF pixel scale is not a finite number");
        g.sx = v[0];
        g.sy = v.size() > 1 ? v[1] : 0;
        haveScale = true;
        break;
      case 33922:
        if (haveTie) break;
        if (!w.numbers(e, v, 6) || v.size() < 6) return fail("GeoTIFF tie point is incomplete");
        if (!finite(v)) return fail("GeoTIFF tie point is not a finite number");
        g.tie = v;
        haveTie = true;
        break;
      case 34264:
        if (haveMt) break;
        if (!w.numbers(e, v, 16) || v.size() < 16)
          return fail("GeoTIFF model transformation is incomplete");
        if (!finite(v)) return fail("GeoTIFF model transformation is not a finite number");
        g.mt = v;
        haveMt = true;
        break;
      case 34735: {
        // Geo key directory: a 4-short header (version, revision, minor,
        // key count), then per key: id, tag location, count, value.
        if (haveKeys) break;
        if (!w.numbers(e, v, 4 + 4 * 64)) return false;
        haveKeys = true;
        const double nk = v.size() >= 4 ? v[3] : 0;
        if (!(nk >= 0 && nk <= 65535)) return fail("GeoTIFF key directory has a bad key count");
        const size_t keys = size_t(nk);
        for (size_t k = 0; k < keys && 4 + 4 * k + 3 < v.size(); ++k) {
          const double* key = v.data() + 4 + 4 * k;
          if (key[0] == 1025 && key[1] == 0) g.pixelIsPoint = key[3] == 2;
        }
        break;
      }
      default:
        break;
      }
    }
  }
  g.width = layout.width < 0 ? 0 : layout.width;
  g.height = layout.height < 0 ? 0 : layout.height;
  g.samples = layout.samples;
  g.bits = layout.bits;
  return true;
}

// True when two placings of one image differ by more than a thousandth of a
// pixel in a corner or a pixel size.
bool georefDisagree(const Tplace& a, const Tplace& b) {
  const double tol = 1e-3 * std::max(std::abs(a.mp), std::abs(a.mpy));
  return !(std::abs(a.x1 - b.x1) <= tol && std::abs(a.y2 - b.y2) <= tol &&
           std::abs(a.mp - b.mp) <= 1e-6 * std::abs(a.mp) &&
           std::abs(a.mpy - b.mpy) <= 1e-6 * std::abs(a.mpy));
}

// The GeoTIFF's georeference as the left and top edges and the pixel width
// and height (both positive). False with the cause recorded when it has none,
// or when it is rotated, sheared or flipped, which the program cannot place.
bool geoTiffPlace(const std::string& name, const TgeoTiff& g, Tplace& p) {
  if (!g.mt.empty()) {
    // X = a I + b J + d, Y = e I + f J + h for raster column I and row J.
    const double a = g.mt[0], b = g.mt[1], d = g.mt[3], e = g.mt[4], f = g.mt[5], h = g.mt[7];
    if (b != 0 || e != 0)
      return fail("\"" + name + "\" is rotated or sheared; rotated images are not supported");
    if (!(a > 0) || !(f < 0))
      return fail("\"" + name + "\" is flipped; flipped images are not supported");
    p.x1 = d, p.y2 = h, p.mp = a, p.mpy = -f;
  } else {
    if (!(g.sx > 0) || g.tie.size() < 6) return fail("\"" + name + "\" has no GeoTIFF pixel scale");
    const double sy = g.sy > 0 ? g.sy : g.sx;
    if (g.sy < 0) return fail("\"" + name + "\" is flipped; flipped images are not supported");
    p.mp = g.sx;
    p.mpy = sy;
    p.x1 = g.tie[3] - g.tie[0] * g.sx;
    p.y2 = g.tie[4] + g.tie[1] * sy;
  }
  if (g.pixelIsPoint) {
    p.x1 -= p.mp / 2;
    p.y2 += p.mpy / 2;
  }
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
std::string worldFileName(const std::string& imageName) {
  const char* ext = nullptr;
  switch (getfiletype(imageName)) {
  case 3:
    ext = "bpw";
    break;
  case 4:
    ext = "tfw";
    break;
  case 5:
    ext = "jgw";
    break;
  default:
    return "";
  }
  const size_t slash = imageName.find_last_of('/');
  const size_t dot = imageName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return imageName + "." + ext;
  return imageName.substr(0, dot + 1) + ext;
}

namespace {

// Lower-case letters and digits of a unit name, the rest dropped: "US survey
// foot", "Foot_US" and "foot_survey_us" become "ussurveyfoot", "footus" and
// "footsurveyus".
std::string unitKey(const std::string& name) {
  std::string k;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) k += asciiFold(c);
  return k;
}

// Metres in one unit of a projection file's linear unit, by the unit's name.
// Degrees (a geographic system) keep the numbers as they are. 0 for a name
// that is not known.
double unitFactor(const std::string& name) {
  static const struct {
    const char* key;
    double factor;
  } units[] = {
      {"metre", 1},
      {"meter", 1},
      {"metres", 1},
      {"meters", 1},
      {"m", 1},
      {"degree", 1},
      {"degrees", 1},
      {"foot", kFoot},
      {"feet", kFoot},
      {"ft", kFoot},
      {"internationalfoot", kFoot},
      {"footinternational", kFoot},
      {"footus", kUsFoot},
      {"feetus", kUsFoot},
      {"usfoot", kUsFoot},
      {"ussurveyfoot", kUsFoot},
      {"ussurveyfeet", kUsFoot},
      {"footsurveyus", kUsFoot},
      {"usft", kUsFoot},
  };
  const std::string k = unitKey(name);
  for (const auto& u : units)
    if (k == u.key) return u.factor;
  return 0;
}

// The linear unit of a projection file's WKT: the last UNIT (or LENGTHUNIT)
// of the text, which in a projected system follows the geographic system's
// angular unit. True with an empty name when the text names no unit.
bool prjUnit(const std::string& text, std::string& unit) {
  unit.clear();
  size_t at = std::string::npos;
  for (size_t p = text.find("UNIT["); p != std::string::npos; p = text.find("UNIT[", p + 5)) at = p;
  if (at == std::string::npos) return true;
  const size_t q1 = text.find('"', at + 5);
  const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
  if (q2 == std::string::npos) return false;
  unit = text.substr(q1 + 1, q2 - q1 - 1);
  return true;
}

// Reads a world file: A (line 1), D and B (lines 2 and 3, rotation terms), E
// (line 4), C and F (lines 5 and 6, the centre of the top-left pixel). A of 0
// or less is read as 1; E of 0 as -A. Rotation terms other than 0 and a
// positive E (rows running upwards) are refused: such an image cannot be
// placed axis-parallel. A projection file beside it converts feet to metres;
// a unit it does not know is refused.
bool readWorldFile(const std::string& worldName, Tplace& out) {
  std::error_code ec;
  if (!fs::exists(worldName, ec)) return fail("no world file \"" + worldName + "\"");
  std::string text;
  if (!readAll(worldName, text)) return fail("cannot read \"" + worldName + "\"");
  std::vector<std::string> lines;
  std::istringstream ss(text);
  for (std::string line; std::getline(ss, line);)
    if (!trim(line).empty()) lines.push_back(line);
  if (lines.size() < 6) return fail("world file \"" + worldName + "\" has fewer than six lines");
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!parseNumber(lines[size_t(i)], v[i]))
      return fail("world file \"" + worldName + "\" line " + std::to_string(i + 1) +
                  " is not a number");
  if (v[1] != 0 || v[2] != 0)
    return fail("world file \"" + worldName + "\" is rotated; rotated images are not supported");
  if (v[3] > 0)
    return fail("world file \"" + worldName +
                "\" has rows running upwards; flipped images are not supported");
  const double a = v[0] <= 0 ? 1 : v[0];
  const double e = v[3] < 0 ? v[3] : -a;
  Tplace p;
  p.mp = a;
  p.mpy = -e;
  p.x1 = v[4] - a / 2;
  p.y2 = v[5] - e / 2;
  const std::string prj =
      worldName.size() >= 3 ? worldName.substr(0, worldName.size() - 3) + "prj" : std::string();
  std::string wkt, unit;
  if (!prj.empty() && fs::exists(prj, ec) && readAll(prj, wkt)) {
    if (!prjUnit(wkt, unit)) return fail("cannot read the unit of \"" + prj + "\"");
    if (!unit.empty()) {
      const double k = unitFactor(unit);
      if (k == 0)
        return fail("\"" + prj + "\" gives the unit \"" + unit + "\", which is not known");
      p.x1 *= k, p.y2 *= k, p.mp *= k, p.mpy *= k;
    }
  }
  out = p;
  return true;
}

} // namespace

bool getWorldFile(const std::string& worldName, double& x1, double& y2, double& mp) {
  Tplace p;
  if (!readWorldFile(worldName, p)) return false;
  x1 = p.x1;
  y2 = p.y2;
  mp = p.mp;
  imgfile::clearError();
  return true;
}

bool getWorldFile(const std::string& worldName, double& x1, double& y2, double& mp, double& mpy) {
  Tplace p;
  if (!readWorldFile(worldName, p)) return false;
  x1 = p.x1;
  y2 = p.y2;
  mp = p.mp;
  mpy = p.mpy;
  imgfile::clearError();
  return true;
}

bool MakeWorldFile(const std::string& imageName, int32_t width, int32_t height, double x1,
                   double y1, double mp) {
  return MakeWorldFile(imageName, width, height, x1, y1, mp, mp);
}

bool MakeWorldFile(const std::string& imageName, int32_t, int32_t height, double x1, double y1,
                   double mp, double mpy) {
  const std::string wf = worldFileName(imageName);
  if (wf.empty()) return fail("no world file for the type of \"" + imageName + "\"");
  const double top = y1 + height * mpy;
  std::string out;
  for (double v : {mp, 0.0, 0.0, -mpy, x1 + mp / 2, top - mpy / 2}) out += field20(v) + "\r\n";
  return replaceFile(wf, out);
}

// ---- 48-bit reals ----

bool toReal48(double value, uint8_t out[6]) {
  std::memset(out, 0, 6);
  if (!std::isfinite(value)) return fail("number cannot be stored in 48 bits");
  if (value == 0) return true;
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const bool neg = bits >> 63;
  int32_t exp = int32_t((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  if (exp == 0) {
    // Subnormal doubles lie far below the 48-bit range.
    return true;
  }
  uint64_t f39 = frac >> 13;
  if ((frac & 0x1FFF) >= 0x1000) ++f39;
  int32_t e = exp - 1023 + 129;
  if (f39 >> 39) {
    f39 = 0;
    ++e;
  }
  if (e < 1) return true;
  if (e > 255) return fail("number too large for 48 bits");
  out[0] = uint8_t(e);
  for (int i = 0; i < 5; ++i) out[1 + i] = uint8_t(f39 >> (8 * i));
  if (neg) out[5] |= 0x80;
  return true;
}

double fromReal48(const uint8_t in[6]) {
  if (in[0] == 0) return 0;
  uint64_t f = 0;
  for (int i = 0; i < 5; ++i) f |= uint64_t(in[1 + i]) << (8 * i);
  f &= (uint64_t(1) << 39) - 1;
  const double m = 1 + double(f) / double(uint64_t(1) << 39);
  const double v = std::ldexp(m, int(in[0]) - 129);
  return (in[5] & 0x80) ? -v : v;
}

// ---- calibration block ----
// Version 4, the last 24 bytes, little-endian: x1 (48-bit real), y2 (48-bit
// real), Originalscale = mp x dpi / 25.4 x 1000 (48-bit real), dpi (16 bits),
// height (16 bits, low half), code 4, signature 0xED. Before it, the 26-byte
// extra block: rotation and three spare 48-bit reals, code, signature.
// Version 3, the last 22 bytes: x1, bottom y, Originalscale, dpi, code 3, 0xED.

bool ZQcalibrate(const std::string& name, int32_t, int32_t height, double x1, double y2,
                 double mp) {
  uint8_t block[50] = {};
  block[24] = 4;
  block[25] = kMarker;
  uint8_t* m = block + 26;
  if (!toReal48(x1, m) || !toReal48(y2, m + 6) || !toReal48(mp * kBlockDpi / 25.4 * 1000, m + 12))
    return false;
  m[18] = uint8_t(kBlockDpi & 0xFF);
  m[19] = uint8_t(kBlockDpi >> 8);
  m[20] = uint8_t(height & 0xFF);
  m[21] = uint8_t((height >> 8) & 0xFF);
  m[22] = 4;
  m[23] = kMarker;
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return fail("no image file \"" + name + "\" to calibrate");
  std::string bytes;
  if (!readAll(name, bytes)) return fail("cannot read \"" + name + "\"");
  size_t at = bytes.size();
  const size_t n = bytes.size();
  if (n >= 24 && uint8_t(bytes[n - 2]) == 4 && uint8_t(bytes[n - 1]) == kMarker) {
    at = n - 24;
    if (n >= 50 && uint8_t(bytes[n - 26]) == 4 && uint8_t(bytes[n - 25]) == kMarker) at = n - 50;
  }
  bytes.resize(at);
  bytes.append(reinterpret_cast<const char*>(block), 50);
  if (!replaceFile(name, bytes)) return false;
  imgfile::clearError();
  return true;
}

bool getZQcalibration(const std::string& name, double& x1, double& y2, double& mp) {
  platform::TregularFileIn f(name);
  if (!f) return fail("cannot open \"" + name + "\": " + f.why());
  imgfile::Tsource src(f);
  const int64_t n = src.size();
  uint8_t tail[2];
  if (!src.readAt(n - 2, tail, 2) || tail[1] != kMarker || tail[0] > 4 || tail[0] < 3)
    return fail("no calibration block in \"" + name + "\"");
  uint8_t b[24];
  if (tail[0] == 3) {
    if (!src.readAt(n - 22, b, 22)) return fail("calibration block cut short");
    const int32_t dpi = loadLe16(b + 18);
    if (dpi == 0) return fail("calibration block has no dpi");
    const double cmp = 25.4 / dpi * fromReal48(b + 12) / 1000;
    int32_t w = 0, h = 0;
    headerSize(name, w, h);
    x1 = fromReal48(b);
    y2 = fromReal48(b + 6) + h * cmp;
    mp = cmp;
  } else {
    if (!src.readAt(n - 24, b, 24)) return fail("calibration block cut short");
    const int32_t dpi = loadLe16(b + 18);
    if (dpi == 0) return fail("calibration block has no dpi");
    x1 = fromReal48(b);
    y2 = fromReal48(b + 6);
    mp = 25.4 / dpi * fromReal48(b + 12) / 1000;
  }
  imgfile::clearError();
  return true;
}

// ---- GeoTIFF ----

bool GetGeoTiff(const std::string& name, double& x1, double& y1, double& x2, double& y2, double& mp,
                int32_t& width, int32_t& height, std::string& description) {
  TgeoTiff g;
  const bool read = readGeoTiff(name, g);
  width = g.width;
  height = g.height;
  description = g.description;
  lastDepth = g.samples * g.bits;
  Tplace p;
  if (read && geoTiffPlace(name, g, p)) {
    mp = p.mp;
    x1 = p.x1;
    y2 = p.y2;
    x2 = x1 + width * p.mp;
    y1 = y2 - height * p.mpy;
    imgfile::clearError();
    return true;
  }
  x1 = y1 = 0;
  x2 = width;
  y2 = height;
  mp = 1;
  return false;
}

bool GetGeoTiff(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                double& mp) {
  int32_t w = 0, h = 0;
  std::string d;
  return GetGeoTiff(name, x1, y1, x2, y2, mp, w, h, d);
}

std::vector<TtiffTag> geoTiffTags(double x1, double y2, double mpx, double mpy, int32_t epsg) {
  // GeoKeyDirectory: a header (version 1, revision 1.0, key count), then
  // one entry of key id, location 0 (the value itself), count 1, value.
  std::vector<double> keys = {1, 1, 0, 0};
  auto key = [&](double id, double v) {
    keys.insert(keys.end(), {id, 0, 1, v});
    keys[3] += 1;
  };
  const bool geographic = epsg == 4326;
  if (epsg > 0) key(1024, geographic ? 2 : 1); // GTModelTypeGeoKey
  key(1025, 1);                                // GTRasterTypeGeoKey: PixelIsArea
  if (geographic) {
    key(2048, 4326); // GeographicTypeGeoKey
    key(2054, 9102); // GeogAngularUnitsGeoKey: degrees
  } else if (epsg > 0 && epsg <= 65535) {
    key(3072, epsg); // ProjectedCSTypeGeoKey
  }
  return {{33550, TtiffTagType::doubleFloat, {mpx, mpy, 0}, ""},
          {33922, TtiffTagType::doubleFloat, {0, 0, 0, x1, y2, 0}, ""},
          {34735, TtiffTagType::shortInt, keys, ""}};
}

// ---- tile names ----

bool OScalibration(const std::string& name, int32_t width, int32_t, double& x1, double& y1,
                   double& x2, double& y2, double& mp) {
  double e = 0, n = 0, side = 0;
  if (!gridTileBox(tileRef(name), e, n, side))
    return fail("\"" + tileRef(name) + "\" is not a National Grid tile name");
  int32_t w = width;
  if (w == 0) {
    int32_t h = 0;
    if (!headerSize(name, w, h) || w <= 0) return fail("pixel width of \"" + name + "\" unknown");
  }
  x1 = e;
  y1 = n;
  x2 = e + side;
  y2 = n + side;
  if (w > 0) mp = side / w;
  imgfile::clearError();
  return true;
}

bool OScalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                   double& mp) {
  return OScalibration(name, 0, 0, x1, y1, x2, y2, mp);
}

bool OScalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2) {
  double mp = 0;
  return OScalibration(name, -1, 0, x1, y1, x2, y2, mp);
}

// ---- the search ----

// A source that is found but refused (a rotated world file or GeoTIFF, a
// projection unit that is not known) ends the search: the image is left
// uncalibrated with the cause in imageFileError() rather than placed by a
// source of lower rank or as if unrotated.
bool getCalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                    double& mp, int32_t& width, int32_t& height) {
  const int32_t type = getfiletype(name);
  double a = 0, b = 0, c = 0, d = 0, m = 1;
  auto finish = [&](const Tplace& p) {
    headerSize(name, width, height);
    x1 = p.x1;
    y2 = p.y2;
    mp = p.mp;
    x2 = x1 + width * p.mp;
    y1 = y2 - height * p.mpy;
    imgfile::clearError();
    return true;
  };
  auto uncalibrated = [&](bool keepCause) {
    const std::string cause = imageFileError();
    headerSize(name, width, height);
    x1 = y1 = 0;
    x2 = width;
    y2 = height;
    mp = 1;
    if (keepCause)
      fail(cause);
    else
      imgfile::clearError();
    return false;
  };
  Tplace p;
  if (type == 3 || type == 4 || type == 5) {
    const std::string wf = worldFileName(name);
    std::error_code ec;
    if (fs::exists(wf, ec)) {
      // A TIFF's own GeoTIFF tags win over a world file beside it, as in
      // GDAL; a world file that places it elsewhere is noted in the log.
      TgeoTiff g;
      Tplace t;
      if (type == 4 && readGeoTiff(name, g) && geoTiffPlace(name, g, t)) {
        Tplace w;
        if (readWorldFile(wf, w) && georefDisagree(t, w))
          korvane::log("\"" + wf + "\" disagrees with the GeoTIFF tags of \"" + name +
                       "\"; the tags are used (world file left " + std::to_string(w.x1) + " top " +
                       std::to_string(w.y2) + ", tags left " + std::to_string(t.x1) + " top " +
                       std::to_string(t.y2) + ")");
        lastDepth = g.samples * g.bits;
        x1 = t.x1, y2 = t.y2, mp = t.mp, width = g.width, height = g.height;
        x2 = x1 + width * t.mp;
        y1 = y2 - height * t.mpy;
        imgfile::clearError();
        return true;
      }
      if (readWorldFile(wf, p)) return finish(p);
      return uncalibrated(true);
    }
  }
  if (OScalibration(name, 0, 0, a, b, c, d, m)) {
    x1 = a, y1 = b, x2 = c, y2 = d, mp = m;
    width = int32_t(std::nearbyint((x2 - x1) / mp));
    height = int32_t(std::nearbyint((y2 - y1) / mp));
    return true;
  }
  if (type == 4) {
    TgeoTiff g;
    if (readGeoTiff(name, g)) {
      if (geoTiffPlace(name, g, p)) {
        lastDepth = g.samples * g.bits;
        x1 = p.x1, y2 = p.y2, mp = p.mp, width = g.width, height = g.height;
        x2 = x1 + width * p.mp;
        y1 = y2 - height * p.mpy;
        imgfile::clearError();
        return true;
      }
      if (g.sx > 0 || !g.mt.empty()) return uncalibrated(true);
    }
  }
  if (getZQcalibration(name, a, d, m)) {
    p.x1 = a, p.y2 = d, p.mp = p.mpy = m;
    return finish(p);
  }
  return uncalibrated(false);
}

bool getCalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                    double& mp) {
  int32_t w = 0, h = 0;
  return getCalibration(name, x1, y1, x2, y2, mp, w, h);
}

bool getCalibration(const std::string& name, double& x1, double& y2, double& mp) {
  double y1 = 0, x2 = 0;
  if (getCalibration(name, x1, y1, x2, y2, mp)) return true;
  x1 = y2 = 0;
  mp = 1;
  return false;
}

} // namespace korvane
