// Image georeferencing: getCalibration (three forms), worldFileName,
// getWorldFile, MakeWorldFile, toReal48, fromReal48, ZQcalibrate,
// getZQcalibration, GetGeoTiff (two forms), OScalibration (three forms).
#include "graphics/r_georef.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "graphics/r_imageFiles.h"
#include "graphics/r_imageFiles_internal.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;
using imgfile::fail;

constexpr double kUsFoot = 0.304800609;
constexpr double kFoot = 0.3048;
constexpr uint8_t kMarker = 0xED;
constexpr int32_t kBlockDpi = 300;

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
  std::ifstream f(name, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Writes bytes to a temporary file beside target and renames it over target.
bool replaceFile(const std::string& target, const std::string& bytes) {
  const std::string tmp = target + ".kvtmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail("cannot create \"" + tmp + "\"");
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();
    if (!f) {
      std::error_code ec;
      fs::remove(tmp, ec);
      return fail("cannot write \"" + tmp + "\"");
    }
  }
  std::error_code ec;
  if (fs::exists(target, ec)) {
    const fs::perms p = fs::status(target, ec).permissions();
    if (!ec) fs::permissions(tmp, p | fs::perms::owner_write, ec);
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    std::error_code ec2;
    fs::remove(tmp, ec2);
    return fail("cannot replace \"" + target + "\": " + ec.message());
  }
  return true;
}

// ---- tile names ----

// South-west corner of a 100 km square named by two letters; false when they
// name none.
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
  if (b < 'A' || b > 'Z' || b == 'I') return false;
  const int idx = b - 'A' - (b > 'I' ? 1 : 0); // 0..24 in the 5 x 5 grid without I
  e += 100000.0 * (idx % 5);
  n += 100000.0 * (4 - idx / 5);
  return true;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The box of a tile reference: south-west corner and side in metres.
bool tileBox(const std::string& ref, double& e, double& n, double& side) {
  std::string r = ref;
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  const size_t len = r.size();
  if (len == 0 || len == 1 || len == 3 || len == 5) return false;
  if (isDigit(r[0])) {
    if (len != 8) return false;
    for (char c : r)
      if (!isDigit(c)) return false;
    e = std::stoi(r.substr(0, 4)) * 100.0;
    n = std::stoi(r.substr(4, 4)) * 100.0;
    side = 1000;
    return true;
  }
  if (len >= 9) r.resize(6);
  if (!square100(r[0], r[1], e, n)) return false;
  const size_t l = r.size();
  if (l == 2) {
    side = 100000;
    return true;
  }
  if (l == 4) {
    if (isDigit(r[2]) && isDigit(r[3])) {
      e += 10000.0 * (r[2] - '0');
      n += 10000.0 * (r[3] - '0');
      side = 10000;
      return true;
    }
    if ((r[2] != 'N' && r[2] != 'S') || (r[3] != 'E' && r[3] != 'W')) return false;
    if (r[2] == 'N') n += 50000;
    if (r[3] == 'E') e += 50000;
    side = 50000;
    return true;
  }
  // Six, seven or eight characters: the first six decide validity.
  if (!isDigit(r[2]) || !isDigit(r[3])) return false;
  const bool sixDigits = isDigit(r[4]) && isDigit(r[5]);
  if (!sixDigits) {
    if (l != 6 || (r[4] != 'N' && r[4] != 'S') || (r[5] != 'E' && r[5] != 'W')) return false;
    e += 10000.0 * (r[2] - '0');
    n += 10000.0 * (r[3] - '0');
    if (r[4] == 'N') n += 5000;
    if (r[5] == 'E') e += 5000;
    side = 5000;
    return true;
  }
  e += 10000.0 * (r[2] - '0') + 1000.0 * (r[3] - '0');
  n += 10000.0 * (r[4] - '0') + 1000.0 * (r[5] - '0');
  side = 1000;
  if (l == 6) return true;
  const char c7 = r[6], c8 = l > 7 ? r[7] : '\0';
  side = 500;
  if (l == 7) {
    if (c7 >= '0' && c7 <= '3') {
      if (c7 == '1' || c7 == '3') e += 500;
      if (c7 == '2' || c7 == '3') n += 500;
    }
    return true;
  }
  if (c7 >= '0' && c7 <= '3' && isDigit(c8) && c8 <= '3') {
    e += 250.0 * (c7 - '0');
    n += 250.0 * (c8 - '0');
    side = 250;
  } else if ((c7 == 'N' || c7 == 'S') && (c8 == 'E' || c8 == 'W')) {
    if (c7 == 'N') n += 500;
    if (c8 == 'E') e += 500;
  }
  return true;
}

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
  bool pixelIsPoint = false;
  std::string description;
};

bool readGeoTiff(const std::string& name, TgeoTiff& g) {
  std::ifstream f(name, std::ios::binary);
  if (!f) return fail("cannot open \"" + name + "\"");
  imgfile::Tsource src(f);
  imgfile::TtifWalker w(src);
  if (!w.begin()) return false;
  std::vector<imgfile::TtifEntry> entries;
  std::vector<double> v;
  bool atEnd = false, first = true, haveScale = false, haveTie = false, haveKeys = false;
  while (w.next(entries, atEnd)) {
    bool dirScale = false, dirTie = false;
    for (const auto& e : entries) {
      switch (e.tag) {
      case 256:
      case 257:
      case 258:
      case 277:
        if (!first) break;
        if (!w.numbers(e, v, 1)) return false;
        if (v[0] < 0 || v[0] > 0x7FFFFFFF) return fail("TIFF tag value out of range");
        if (e.tag == 256) g.width = int32_t(v[0]);
        if (e.tag == 257) g.height = int32_t(v[0]);
        if (e.tag == 258) g.bits = int32_t(v[0]);
        if (e.tag == 277) g.samples = int32_t(v[0]);
        break;
      case 270:
        if (first && !w.text(e, g.description)) return false;
        break;
      case 33550:
        if (haveScale) break;
        if (!w.numbers(e, v, 3)) return false;
        g.sx = v[0];
        g.sy = v.size() > 1 ? v[1] : 0;
        dirScale = true;
        break;
      case 33922:
        if (haveTie) break;
        if (!w.numbers(e, v, 6) || v.size() < 6) return fail("GeoTIFF tie point is incomplete");
        g.tie = v;
        dirTie = true;
        break;
      case 34735: {
        // Geo key directory: a 4-short header (version, revision, minor,
        // key count), then per key: id, tag location, count, value.
        if (haveKeys) break;
        if (!w.numbers(e, v, 4 + 4 * 64)) return false;
        haveKeys = true;
        const size_t keys = v.size() >= 4 ? size_t(v[3]) : 0;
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
    haveScale = haveScale || dirScale;
    haveTie = haveTie || dirTie;
    first = false;
  }
  return atEnd;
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

bool getWorldFile(const std::string& worldName, double& x1, double& y2, double& mp) {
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
  double a = v[0];
  if (a <= 0) a = 1;
  const double e = v[3] < 0 ? v[3] : -a;
  double cx1 = v[4] - a / 2, cy2 = v[5] - e / 2, cmp = a;
  const std::string prj =
      worldName.size() >= 3 ? worldName.substr(0, worldName.size() - 3) + "prj" : std::string();
  std::string p;
  if (!prj.empty() && fs::exists(prj, ec) && readAll(prj, p)) {
    if (p.find("UNIT[\"Feet_US\"") != std::string::npos)
      cx1 *= kUsFoot, cy2 *= kUsFoot, cmp *= kUsFoot;
    if (p.find("UNIT[\"Feet\"") != std::string::npos) cx1 *= kFoot, cy2 *= kFoot, cmp *= kFoot;
  }
  x1 = cx1;
  y2 = cy2;
  mp = cmp;
  imgfile::clearError();
  return true;
}

bool MakeWorldFile(const std::string& imageName, int32_t, int32_t height, double x1, double y1,
                   double mp) {
  const std::string wf = worldFileName(imageName);
  if (wf.empty()) return fail("no world file for the type of \"" + imageName + "\"");
  const double top = y1 + height * mp;
  std::string out;
  for (double v : {mp, 0.0, 0.0, -mp, x1 + mp / 2, top - mp / 2}) out += field20(v) + "\r\n";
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
  std::ifstream f(name, std::ios::binary);
  if (!f) return fail("cannot open \"" + name + "\"");
  imgfile::Tsource src(f);
  const int64_t n = src.size();
  uint8_t tail[2];
  if (!src.readAt(n - 2, tail, 2) || tail[1] != kMarker || tail[0] > 4 || tail[0] < 3)
    return fail("no calibration block in \"" + name + "\"");
  uint8_t b[24];
  if (tail[0] == 3) {
    if (!src.readAt(n - 22, b, 22)) return fail("calibration block cut short");
    const int32_t dpi = b[18] | b[19] << 8;
    if (dpi == 0) return fail("calibration block has no dpi");
    const double cmp = 25.4 / dpi * fromReal48(b + 12) / 1000;
    int32_t w = 0, h = 0;
    headerSize(name, w, h);
    x1 = fromReal48(b);
    y2 = fromReal48(b + 6) + h * cmp;
    mp = cmp;
  } else {
    if (!src.readAt(n - 24, b, 24)) return fail("calibration block cut short");
    const int32_t dpi = b[18] | b[19] << 8;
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
  if (read && g.sx > 0 && g.tie.size() >= 6) {
    const double sy = g.sy > 0 ? g.sy : g.sx;
    mp = g.sx;
    x1 = g.tie[3] - g.tie[0] * g.sx;
    y2 = g.tie[4] + g.tie[1] * sy;
    if (g.pixelIsPoint) {
      x1 -= g.sx / 2;
      y2 += sy / 2;
    }
    x2 = x1 + width * mp;
    y1 = y2 - height * mp;
    imgfile::clearError();
    return true;
  }
  if (read) fail("\"" + name + "\" has no GeoTIFF pixel scale");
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

// ---- tile names ----

bool OScalibration(const std::string& name, int32_t width, int32_t, double& x1, double& y1,
                   double& x2, double& y2, double& mp) {
  double e = 0, n = 0, side = 0;
  if (!tileBox(tileRef(name), e, n, side))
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

bool getCalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                    double& mp, int32_t& width, int32_t& height) {
  const int32_t type = getfiletype(name);
  double a = 0, b = 0, c = 0, d = 0, m = 1;
  auto finish = [&](double left, double top, double pm) {
    headerSize(name, width, height);
    x1 = left;
    y2 = top;
    mp = pm;
    x2 = x1 + width * mp;
    y1 = y2 - height * mp;
    return true;
  };
  if (type == 3 || type == 4 || type == 5) {
    const std::string wf = worldFileName(name);
    std::error_code ec;
    if (fs::exists(wf, ec) && getWorldFile(wf, a, d, m)) return finish(a, d, m);
  }
  if (OScalibration(name, 0, 0, a, b, c, d, m)) {
    x1 = a, y1 = b, x2 = c, y2 = d, mp = m;
    width = int32_t(std::nearbyint((x2 - x1) / mp));
    height = int32_t(std::nearbyint((y2 - y1) / mp));
    return true;
  }
  if (type == 4) {
    int32_t w = width, h = height;
    std::string desc;
    if (GetGeoTiff(name, a, b, c, d, m, w, h, desc)) {
      x1 = a, y1 = b, x2 = c, y2 = d, mp = m, width = w, height = h;
      return true;
    }
  }
  if (getZQcalibration(name, a, d, m)) return finish(a, d, m);
  headerSize(name, width, height);
  x1 = y1 = 0;
  x2 = width;
  y2 = height;
  mp = 1;
  imgfile::clearError();
  return false;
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
