#pragma once
// Helpers shared by the XML formats' readers and writers (GPX, KML,
// OpenStreetMap, the KMZ overlay): numbers written and read without the
// locale, the current time, and documents saved by rename.
#include <charconv>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>

#include "coords/r_LL.h"
#include "foundation/r_object.h"

namespace korvane {

// The vendor's web site, named in the files the program writes.
inline constexpr const char* xmlVendorSite = "https://www.korvane.example/";

// `v` with exactly `places` decimals and '.' as decimal point; never "-0.0".
inline std::string xmlNumber(double v, int places) {
  if (!std::isfinite(v)) v = 0;
  char b[64];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, places);
  std::string s(b, r.ptr);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// `v` with at most `places` decimals, trailing zeros (and a bare '.') dropped.
inline std::string xmlShortNumber(double v, int places) {
  std::string s = xmlNumber(v, places);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// A number with '.' (or ',') as decimal point and only white space around
// it; false (d untouched) otherwise.
inline bool xmlParseNumber(std::string_view t, double& d) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  if (t.empty()) return false;
  std::string v(t);
  for (char& c : v)
    if (c == ',') c = '.';
  size_t b = v[0] == '+' ? 1 : 0;
  double r = 0;
  auto res = std::from_chars(v.data() + b, v.data() + v.size(), r);
  if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(r)) return false;
  d = r;
  return true;
}

// Now in UTC as a date-time number (days since 30 December 1899).
inline double xmlNowUtc() {
  return double(std::time(nullptr)) / 86400.0 + 25569.0;
}

// "yyyy-mm-ddThh:nn:ssZ" of a date-time number in UTC.
inline std::string xmlDateTime(double dt) {
  const double secs = std::round((dt - 25569.0) * 86400.0);
  std::time_t t = std::isfinite(secs) ? std::time_t(secs) : 0;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "1970-01-01T00:00:00Z";
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return b;
}

// Every point from the converter's grid to longitude/latitude, in place (the
// caller's copy); false when a point falls outside the degree ranges.
inline bool xmlToLongLat(TlatLong2& ll, Txyvalues& pts) {
  for (xyrec& p : pts) {
    double lon = p.x, lat = p.y;
    ll.getLL(p.x, p.y, lon, lat);
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180 || std::fabs(lat) > 90)
      return false;
    p.x = lon, p.y = lat;
  }
  return true;
}

// The lines joined, CR LF after each, the last one included.
inline std::string xmlJoinLines(const TStrings& lines) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.size() + 2;
  std::string text;
  text.reserve(n);
  for (const std::string& l : lines) text.append(l).append("\r\n");
  return text;
}

} // namespace korvane
