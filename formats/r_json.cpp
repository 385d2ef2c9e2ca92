// GeoJSON reader (Tjson): a streaming JSON parse (RapidJSON's SAX reader over
// the file's bytes in place, numbers handed over as text and read with
// std::from_chars, nesting bounded by the handler before it recurses)
// that follows the GeoJSON object structure of RFC 7946 and turns each
// geometry into drawing objects when its object closes, so that "type" may
// come before or after "coordinates".
#include "formats/r_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"

namespace korvane {

namespace {

// Geometry type codes while reading (the object types of the drawing model
// where one exists).
enum TjsonType : int32_t {
  jtNone = 0,
  jtPoint = 1,
  jtLineString = 2,
  jtPolygon = 6,
  jtMultiPoint = 10,
  jtMultiLineString = 11,
  jtMultiPolygon = 12
};

int32_t jsonTypeCode(std::string_view s) {
  if (s == "Point") return jtPoint;
  if (s == "LineString") return jtLineString;
  if (s == "Polygon") return jtPolygon;
  if (s == "MultiPoint") return jtMultiPoint;
  if (s == "MultiLineString") return jtMultiLineString;
  if (s == "MultiPolygon") return jtMultiPolygon;
  return jtNone;
}

// What a JSON value means to the reader.
enum TjsonRole : uint8_t {
  jrSkip,      // passed over with everything inside
  jrContainer, // a feature collection, feature or geometry object
  jrFeatures,  // the array of a collection's features, or of a geometry collection's members
  jrCoords,    // an array inside "coordinates"
  jrType,      // the string value of a container's "type"
};

// One coordinate event: a position (at its array depth) or an array closing.
struct TjsonEvent {
  double x, y;
  int32_t depth;
  bool position;
};

struct TjsonFrame {
  TjsonRole role;
  TjsonRole next = jrSkip; // containers: the role of the value after the key
  int32_t type = jtNone;   // containers: the geometry type read
  size_t events = 0;       // containers: where their coordinate events begin
  int32_t depth = 0;       // coordinates: 1 for the outer array
  int32_t numbers = 0;     // coordinates: numbers directly inside
  bool nested = false;     // coordinates: an array directly inside
  bool bad = false;        // coordinates: a number out of range
  double x = 0, y = 0;
};

class TjsonHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TjsonHandler> {
public:
  TjsonHandler(TgobArray& g, int32_t maxDepth) : fg(g), fmaxDepth(maxDepth) {}

  bool tooDeep = false;

  // The role a value takes from where it stands.
  TjsonRole roleHere() {
    if (fstack.empty()) return jrContainer; // the root
    TjsonFrame& f = fstack.back();
    switch (f.role) {
    case jrContainer: {
      const TjsonRole r = f.next;
      f.next = jrSkip;
      return r;
    }
    case jrFeatures:
      return jrContainer;
    case jrCoords:
      return jrCoords;
    default:
      return jrSkip;
    }
  }

  bool push(TjsonRole role, bool isArray) {
    if (int32_t(fstack.size()) >= fmaxDepth) {
      tooDeep = true;
      return false;
    }
    TjsonFrame f{role};
    if (!fstack.empty() && fstack.back().role == jrCoords) {
      fstack.back().nested = true;
      f.depth = fstack.back().depth + 1;
    } else {
      f.depth = 1;
    }
    // an array where an object is meant, or the reverse, is passed over
    if ((role == jrContainer && isArray) || ((role == jrFeatures || role == jrCoords) && !isArray))
      f.role = jrSkip;
    if (role == jrType) f.role = jrSkip;
    f.events = fevents.size();
    fstack.push_back(f);
    return true;
  }

  bool scalar() {
    roleHere();
    return true;
  }

  bool Null() { return scalar(); }
  bool Bool(bool) { return scalar(); }
  bool Int(int) { return scalar(); }
  bool Uint(unsigned) { return scalar(); }
  bool Int64(int64_t) { return scalar(); }
  bool Uint64(uint64_t) { return scalar(); }
  bool Double(double) { return scalar(); }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
    const TjsonRole r = roleHere();
    if (r != jrCoords) return true;
    TjsonFrame& f = fstack.back();
    double v = 0;
    const auto res = std::from_chars(s, s + len, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != s + len) f.bad = true;
    if (f.numbers == 0) f.x = v;
    if (f.numbers == 1) f.y = v;
    f.numbers++;
    return true;
  }
  bool String(const char* s, rapidjson::SizeType len, bool) {
    const TjsonRole r = roleHere();
    if (r == jrType) fstack.back().type = jsonTypeCode(std::string_view(s, len));
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType len, bool) {
    TjsonFrame& f = fstack.back();
    if (f.role != jrContainer) return true;
    const std::string_view k(s, len);
    f.next = k == "type"          ? jrType
             : k == "coordinates" ? jrCoords
             : k == "geometry"    ? jrContainer
             : k == "features"    ? jrFeatures
             : k == "geometries"  ? jrFeatures
                                  : jrSkip;
    return true;
  }
  bool StartObject() { return push(roleHere(), false); }
  bool StartArray() { return push(roleHere(), true); }
  bool EndObject(rapidjson::SizeType) {
    const TjsonFrame f = fstack.back();
    fstack.pop_back();
    if (f.role == jrContainer) {
      geometry(f.type, f.events);
      fevents.resize(f.events);
    }
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    const TjsonFrame f = fstack.back();
    fstack.pop_back();
    if (f.role == jrCoords) {
      if (f.numbers >= 2 && !f.nested && !f.bad)
        fevents.push_back({f.x, f.y, f.depth, true});
      else
        fevents.push_back({0, 0, f.depth, false});
    }
    return true;
  }

private:
  // The objects of one geometry from its coordinate events. Positions stand
  // at depth 1 (Point), 2 (LineString, MultiPoint), 3 (Polygon,
  // MultiLineString) or 4 (MultiPolygon); a closing array one level up ends
  // a line or ring, two levels up a polygon.
  void geometry(int32_t type, size_t from) {
    if (type == jtNone) return;
    const int32_t posDepth = type == jtPoint                                  ? 1
                             : type == jtLineString || type == jtMultiPoint   ? 2
                             : type == jtPolygon || type == jtMultiLineString ? 3
                                                                              : 4;
    Txyvalues part;
    TpolyXyValues rings;
    for (size_t i = from; i < fevents.size(); i++) {
      const TjsonEvent& e = fevents[i];
      if (e.position) {
        if (e.depth != posDepth) continue;
        if (type == jtPoint) {
          fg.addPoint(e.x, e.y);
          return; // one position
        }
        if (type == jtMultiPoint)
          fg.addPoint(e.x, e.y);
        else
          part.push_back({e.x, e.y});
        continue;
      }
      if (type == jtLineString || type == jtMultiLineString) {
        if (e.depth == posDepth - 1) {
          if (part.size() >= 2) fg.add(o_line, part);
          part.clear();
        }
      } else if (type == jtPolygon || type == jtMultiPolygon) {
        if (e.depth == posDepth - 1) {
          if (part.size() >= 4) rings.push_back(part);
          part.clear();
        } else if (e.depth == posDepth - 2) {
          if (!rings.empty()) fg.add(o_polyGon, rings);
          rings.clear();
        }
      }
    }
  }

  TgobArray& fg;
  int32_t fmaxDepth;
  std::vector<TjsonFrame> fstack;
  std::vector<TjsonEvent> fevents;
};

// Whether the number of `t` from `i` (outside strings) is one the parser
// refuses as too large: more than 308 digits before the point, or a
// positive exponent above 308. `end` receives where the number ends.
bool jsonHugeNumber(const std::string& t, size_t i, size_t& end) {
  const size_t n = t.size();
  size_t k = i;
  if (k < n && t[k] == '-') ++k;
  const size_t digitsFrom = k;
  while (k < n && t[k] >= '0' && t[k] <= '9') ++k;
  bool huge = k - digitsFrom > 308;
  if (k < n && t[k] == '.') {
    ++k;
    while (k < n && t[k] >= '0' && t[k] <= '9') ++k;
  }
  if (k < n && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    bool minus = false;
    if (k < n && (t[k] == '+' || t[k] == '-')) minus = t[k++] == '-';
    int64_t e = 0;
    for (; k < n && t[k] >= '0' && t[k] <= '9'; ++k)
      e = std::min<int64_t>(e * 10 + (t[k] - '0'), 100000);
    huge = huge || (!minus && e > 308);
  }
  end = k;
  return huge;
}

// Mends in place, keeping every byte's offset, what the parser would refuse
// although the value may be one the reader never uses: an escaped lone
// surrogate ("\ud800") becomes U+FFFD ("\ufffd"), and a number too large
// for the parser becomes its value when that is finite, else null (padded
// with blanks). A null where a coordinate stands leaves its position
// unread, as any number out of range does.
void jsonMendText(std::string& t) {
  const size_t n = t.size();
  auto hex4 = [&](size_t at, uint32_t& v) {
    if (at + 4 > n) return false;
    v = 0;
    for (size_t k = at; k < at + 4; ++k) {
      const char c = t[k];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      v = v * 16 + uint32_t(d);
    }
    return true;
  };
  bool inString = false;
  for (size_t i = 0; i < n;) {
    const char c = t[i];
    if (inString) {
      if (c == '"') {
        inString = false;
        ++i;
      } else if (c == '\\' && i + 1 < n && t[i + 1] == 'u') {
        uint32_t v = 0, w = 0;
        if (!hex4(i + 2, v)) {
          i += 2;
          continue;
        }
        if (v >= 0xD800 && v <= 0xDBFF && i + 12 <= n && t[i + 6] == '\\' && t[i + 7] == 'u' &&
            hex4(i + 8, w) && w >= 0xDC00 && w <= 0xDFFF) {
          i += 12; // a whole pair
          continue;
        }
        if (v >= 0xD800 && v <= 0xDFFF) t.replace(i + 2, 4, "fffd");
        i += 6;
      } else if (c == '\\') {
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = i;
      if (jsonHugeNumber(t, i, end)) {
        double v = 0;
        const auto r = std::from_chars(t.data() + i, t.data() + end, v);
        char b[32];
        const auto w = std::to_chars(b, b + sizeof b, v);
        std::string_view put = "null";
        if (r.ec == std::errc() && r.ptr == t.data() + end && std::isfinite(v) &&
            size_t(w.ptr - b) <= end - i)
          put = std::string_view(b, size_t(w.ptr - b));
        t.replace(i, put.size(), put);
        std::fill(t.begin() + std::ptrdiff_t(i + put.size()), t.begin() + std::ptrdiff_t(end), ' ');
      }
      i = std::max(end, i + 1);
    } else {
      ++i;
    }
  }
}

// In place: strings and numbers are handed over from the buffer itself, so
// the reader never grows a stack of its own; the recursion is as deep as the
// nesting, which the handler stops at maxDepth.
constexpr unsigned kJsonParseFlags = rapidjson::kParseInsituFlag |
                                     rapidjson::kParseNumbersAsStringsFlag |
                                     rapidjson::kParseStopWhenDoneFlag;

// Runs the reader over `text` (changed in place); false with the cause in
// `why`. A NUL byte ends the text.
bool jsonParse(std::string& text, TgobArray& g, int32_t maxDepth, std::string& why) {
  jsonMendText(text);
  TjsonHandler h(g, maxDepth);
  rapidjson::InsituStringStream in(text.data());
  rapidjson::Reader reader;
  const rapidjson::ParseResult r = reader.Parse<kJsonParseFlags>(in, h);
  if (r) return true;
  if (r.Code() == rapidjson::kParseErrorDocumentEmpty) return true; // an empty file
  if (h.tooDeep)
    why = "nested deeper than " + std::to_string(maxDepth) + " levels at byte " +
          std::to_string(r.Offset());
  else
    why = std::string("not JSON at byte ") + std::to_string(r.Offset()) + ": " +
          rapidjson::GetParseError_En(r.Code());
  return false;
}

} // namespace

Tjson::Tjson() : TzqObject("json"), g(std::make_unique<TgobArray>()) {}

Tjson::~Tjson() = default;

bool Tjson::doImportText(TgobArray& target, std::string_view text) {
  setproc("doImportText");
  ProcGuard guard(*this);
  target.clear();
  if (text.size() > maxBytes) return seterr("the text is larger than the limit"), guard.fail();
  std::string buf(text);
  std::string why;
  const bool ok = jsonParse(buf, target, maxDepth, why);
  target.updateBounds();
  if (!ok) seterr(why);
  return guard.result(ok);
}

bool Tjson::doImport(TgobArray& target, const std::string& filename) {
  setproc("doImport");
  ProcGuard guard(*this);
  target.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec))
    return seterr("no such file: " + filename), guard.fail();
  const uint64_t size = std::filesystem::file_size(filename, ec);
  if (ec) return seterr("cannot read " + filename), guard.fail();
  if (size > maxBytes)
    return seterr(filename + " is larger than " + std::to_string(maxBytes >> 20) + " MiB"),
           guard.fail();
  std::string text;
  std::FILE* f = std::fopen(filename.c_str(), "rb");
  if (!f) return seterr("cannot open " + filename), guard.fail();
  text.resize(size_t(size));
  const size_t got = size ? std::fread(text.data(), 1, text.size(), f) : 0;
  const bool readOk = got == text.size() && !std::ferror(f);
  std::fclose(f);
  if (!readOk) return seterr("cannot read " + filename), guard.fail();
  std::string why;
  const bool ok = jsonParse(text, target, maxDepth, why);
  target.updateBounds();
  if (!ok) seterr(filename + ": " + why);
  return guard.result(ok);
}

bool Tjson::loadfromfile(const std::string& filename) {
  const bool ok = doImport(*g, filename);
  return ok;
}

bool Tjson::saveTo(const std::string& filename) {
  setproc("saveTo");
  ProcGuard guard(*this);
  TwriteDra w;
  if (!w.write(*g, filename)) return seterr(w.err()), guard.fail();
  return true;
}

} // namespace korvane
