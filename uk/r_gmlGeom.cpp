// Coordinate text of the GML readers (see r_gml_internal.h) and product
// detection.
#include <charconv>
#include <cmath>
#include <string>

#include "formats/r_xmlLite.h"
#include "uk/r_gml.h"
#include "uk/r_gml_internal.h"

namespace korvane {
namespace gmlgeo {

namespace {

inline bool gmlGeomBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Parses one number of [b, e); '.' or ',' as the decimal point.
bool gmlGeomParse(const char* b, const char* e, double& d) {
  d = 0;
  if (b == e) return true;
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, d);
  if (r.ec == std::errc() && r.ptr == e) return std::isfinite(d);
  if (r.ec == std::errc::result_out_of_range) return false;
  // A decimal comma, or text around the number.
  std::string t(b, e);
  for (char& c : t)
    if (c == ',') c = '.';
  double v = 0;
  auto r2 = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r2.ec == std::errc::result_out_of_range) return false;
  if (r2.ec != std::errc() || r2.ptr != t.data() + t.size()) {
    // Text that is no number at all counts as 0, but one that names an
    // infinity or NaN is not finite.
    for (char& c : t) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (t.find("nan") != std::string::npos || t.find("inf") != std::string::npos) return false;
    d = 0;
    return true;
  }
  d = v;
  return std::isfinite(d);
}

inline void gmlGeomAdd(Txyvalues& out, double x, double y) {
  if (!out.empty() && out.back().x == x && out.back().y == y) return;
  out.push_back({x, y});
}

} // namespace

std::string_view tagName(std::string_view token) {
  size_t b = 0;
  if (b < token.size() && token[b] == '<') ++b;
  if (b < token.size() && token[b] == '/') ++b;
  size_t e = b;
  while (e < token.size() && !gmlGeomBlank(token[e]) && token[e] != '>' && token[e] != '/') ++e;
  return token.substr(b, e - b);
}

int32_t srsDimension(TxmlLite& xml) {
  std::string v;
  if (!xml.hasAtt("srsDimension", v)) return 0;
  int32_t d = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || d == 0) return -1;
  return d;
}

bool number(std::string_view text, double& d) {
  size_t b = 0, e = text.size();
  while (b < e && gmlGeomBlank(text[b])) ++b;
  while (e > b && gmlGeomBlank(text[e - 1])) --e;
  return gmlGeomParse(text.data() + b, text.data() + e, d);
}

int32_t integer(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && gmlGeomBlank(text[b])) ++b;
  while (e > b && gmlGeomBlank(text[e - 1])) --e;
  if (b < e && text[b] == '+') ++b;
  int32_t i = 0;
  auto r = std::from_chars(text.data() + b, text.data() + e, i);
  if (r.ec != std::errc() || r.ptr != text.data() + e) return 0;
  return i;
}

bool posList(std::string_view text, int32_t dim, Txyvalues& out, std::vector<double>* zs) {
  if (dim == 0) dim = 2;
  if (dim < 2 || dim > 4) return false;
  const char* p = text.data();
  const char* end = p + text.size();
  double v[4] = {0, 0, 0, 0};
  int32_t k = 0;
  while (true) {
    while (p < end && gmlGeomBlank(*p)) ++p;
    if (p >= end) break;
    const char* s = p;
    while (p < end && !gmlGeomBlank(*p)) ++p;
    if (!gmlGeomParse(s, p, v[k])) return false;
    if (++k == dim) {
      gmlGeomAdd(out, v[0], v[1]);
      if (zs && dim >= 3) zs->push_back(v[2]);
      k = 0;
    }
  }
  return true;
}

bool coordinates(std::string_view text, Txyvalues& out, std::vector<double>* zs) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    while (p < end && gmlGeomBlank(*p)) ++p;
    if (p >= end) break;
    const char* s = p;
    while (p < end && !gmlGeomBlank(*p)) ++p;
    // "x,y" or "x,y,z": x before the first comma, y up to the next.
    const char* c1 = s;
    while (c1 < p && *c1 != ',') ++c1;
    const char* ys = c1 < p ? c1 + 1 : p;
    const char* c2 = ys;
    while (c2 < p && *c2 != ',') ++c2;
    double x = 0, y = 0;
    if (!gmlGeomParse(s, c1, x) || !gmlGeomParse(ys, c2, y)) return false;
    gmlGeomAdd(out, x, y);
    if (zs && c2 < p) {
      const char* ze = c2 + 1;
      while (ze < p && *ze != ',') ++ze;
      double z = 0;
      if (gmlGeomParse(c2 + 1, ze, z)) zs->push_back(z);
    }
  }
  return true;
}

bool pos(std::string_view text, Txyvalues& out, std::vector<double>* zs) {
  const char* p = text.data();
  const char* end = p + text.size();
  double v[3] = {0, 0, 0};
  int32_t k = 0;
  while (k < (zs ? 3 : 2)) {
    while (p < end && gmlGeomBlank(*p)) ++p;
    if (p >= end) break;
    const char* s = p;
    while (p < end && !gmlGeomBlank(*p)) ++p;
    if (!gmlGeomParse(s, p, v[k])) return false;
    ++k;
  }
  if (k < 2) return true;
  gmlGeomAdd(out, v[0], v[1]);
  if (zs && k == 3) zs->push_back(v[2]);
  return true;
}

bool nextText(TxmlLite& xml, std::string& s) {
  if (!xml.readNext(s)) return false;
  if (xml.xmlType() == xml_Content) return true;
  if (xml.xmlType() == xml_none) {
    s.clear();
    return true;
  }
  return false;
}

} // namespace gmlgeo

int32_t gmlDetect(const std::string& filename) {
  TxmlLite xml;
  if (!xml.setname(filename)) return gml_unknown;
  std::string s;
  int32_t starts = 0;
  while (xml.readNext(s)) {
    if (xml.xmlType() != xml_Start) continue;
    if (++starts < 2) continue;
    if (s.rfind("<omap:", 0) == 0) return gml_openmap;
    if (s.rfind("<osgb:", 0) == 0 || s.rfind("<os:", 0) == 0)
      return s.find("/local/") != std::string::npos ? gml_local : gml_master;
    return gml_unknown;
  }
  return gml_unknown;
}

} // namespace korvane
