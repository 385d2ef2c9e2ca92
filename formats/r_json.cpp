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
#include <limits>
#include <system_error>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_readNotes.h"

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
  jrCrs,       // the root's "crs" object, and its "properties" object
  jrCrsName,   // the string value of the crs properties' "name"
  jrProps,     // a feature's "properties" object
  jrValue,     // one value of a feature's properties
};

// The most property columns a drawing takes (its schema holds fewer than 250).
constexpr int32_t kJsonMostColumns = 249;

// The decimals a number's text needs: its digits after the point less its
// exponent ("1.25e-07" needs 9), at most 20.
int32_t jsonDecimals(std::string_view t) {
  const size_t e = t.find_first_of("eE");
  const std::string_view mant = t.substr(0, e);
  const size_t dot = mant.find('.');
  int32_t places = dot == std::string_view::npos ? 0 : int32_t(mant.size() - dot - 1);
  if (e != std::string_view::npos) {
    int32_t x = 0;
    const std::string_view ex = t.substr(e + 1);
    const size_t skip = !ex.empty() && ex[0] == '+' ? 1 : 0;
    std::from_chars(ex.data() + skip, ex.data() + ex.size(), x);
    places -= std::clamp(x, -400, 400);
  }
  return std::clamp(places, 0, 20);
}

// One coordinate event: a position (at its array depth) or an array closing.
struct TjsonEvent {
  double x, y;
  int32_t depth;
  bool position;
  double z = 0;
  bool hasZ = false; // a third number: the position's height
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
  double x = 0, y = 0, z = 0;
  int32_t firstObject = 0; // containers: the drawing's object count when they opened
  size_t props = 0;        // containers: where their property values begin
  std::string key{};       // properties: the key of the value under way
  bool feature = false;    // containers: of type "Feature"
};

// A property value as read: its key, its kind and its text.
enum TjsonKind : uint8_t { jkNull, jkBool, jkInteger, jkReal, jkString };
struct TjsonValue {
  std::string key, text;
  TjsonKind kind;
};

class TjsonHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TjsonHandler> {
public:
  TjsonHandler(TgobArray& g, int32_t maxDepth) : fg(g), fmaxDepth(maxDepth) {}

  bool tooDeep = false;
  int32_t leftOut = 0;   // features that gave no object
  int32_t flattened = 0; // geometries whose heights vary, drawn flat

  // The role a value takes from where it stands.
  TjsonRole roleHere() {
    if (fstack.empty()) return jrContainer; // the root
    TjsonFrame& f = fstack.back();
    switch (f.role) {
    case jrContainer:
    case jrCrs:
    case jrProps: {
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
    if ((role == jrCrs || role == jrProps) && isArray) f.role = jrSkip;
    // a nested value of the properties is passed over, as are the strings'
    // roles where an object or array stands
    if (role == jrType || role == jrCrsName || role == jrValue) f.role = jrSkip;
    f.events = fevents.size();
    f.firstObject = fg.count();
    f.props = fvalues.size();
    fstack.push_back(f);
    return true;
  }

  // The top-level "crs" member's name ("urn:ogc:def:crs:EPSG::27700");
  // empty when the file has none.
  std::string crsName;
  // The property columns in the order first met, with the kinds seen.
  struct Tcol {
    std::string name;
    bool kinds[5] = {};
    int32_t decimals = 0; // the most a real value needs
  };
  std::vector<Tcol> fcols;

  bool scalar(TjsonKind kind, std::string_view text) {
    if (roleHere() == jrValue) value(kind, text);
    return true;
  }

  bool Null() { return scalar(jkNull, {}); }
  bool Bool(bool b) { return scalar(jkBool, b ? "yes" : "no"); }
  bool Int(int) { return scalar(jkNull, {}); }
  bool Uint(unsigned) { return scalar(jkNull, {}); }
  bool Int64(int64_t) { return scalar(jkNull, {}); }
  bool Uint64(uint64_t) { return scalar(jkNull, {}); }
  bool Double(double) { return scalar(jkNull, {}); }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
    const TjsonRole r = roleHere();
    if (r == jrValue) {
      const std::string_view t(s, len);
      // an integer has no point or exponent and fits 64 bits, as GDAL reads it
      int64_t iv = 0;
      const auto ir = std::from_chars(s, s + len, iv);
      const bool integer = ir.ec == std::errc() && ir.ptr == s + len;
      value(integer ? jkInteger : jkReal, t);
      return true;
    }
    if (r != jrCoords) return true;
    TjsonFrame& f = fstack.back();
    double v = 0;
    const auto res = std::from_chars(s, s + len, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != s + len) f.bad = true;
    if (f.numbers == 0) f.x = v;
    if (f.numbers == 1) f.y = v;
    if (f.numbers == 2) f.z = v;
    f.numbers++;
    return true;
  }
  bool String(const char* s, rapidjson::SizeType len, bool) {
    const TjsonRole r = roleHere();
    if (r == jrType) {
      fstack.back().type = jsonTypeCode(std::string_view(s, len));
      fstack.back().feature = std::string_view(s, len) == "Feature";
    }
    if (r == jrCrsName) crsName.assign(s, len);
    if (r == jrValue) value(jkString, std::string_view(s, len));
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType len, bool) {
    TjsonFrame& f = fstack.back();
    const std::string_view k(s, len);
    if (f.role == jrCrs) {
      // {"type":"name","properties":{"name":"..."}}
      f.next = fstack.size() == 2 && k == "properties" ? jrCrs
               : fstack.size() == 3 && k == "name"     ? jrCrsName
                                                       : jrSkip;
      return true;
    }
    if (f.role == jrProps) {
      f.key.assign(k);
      f.next = jrValue;
      return true;
    }
    if (f.role != jrContainer) return true;
    f.next = k == "type"                        ? jrType
             : k == "coordinates"               ? jrCoords
             : k == "geometry"                  ? jrContainer
             : k == "features"                  ? jrFeatures
             : k == "geometries"                ? jrFeatures
             : k == "properties"                ? jrProps
             : k == "crs" && fstack.size() == 1 ? jrCrs
                                                : jrSkip;
    return true;
  }
  bool StartObject() { return push(roleHere(), false); }
  bool StartArray() { return push(roleHere(), true); }
  bool EndObject(rapidjson::SizeType) {
    const TjsonFrame f = fstack.back();
    fstack.pop_back();
    if (f.role == jrContainer) {
      const int32_t before = fg.count();
      geometry(f.type, f.events);
      heights(f.type, f.events, before);
      // a feature whose geometry is null, empty or gave no object
      if (f.feature && fg.count() == f.firstObject) ++leftOut;
      fevents.resize(f.events);
      // the feature's properties go to every object its geometry made
      if (fvalues.size() > f.props) {
        if (f.feature)
          for (int32_t i = f.firstObject; i < fg.count(); ++i)
            if (Tgob* ob = fg.getItem(i))
              for (size_t v = f.props; v < fvalues.size(); ++v) setValue(*ob, fvalues[v]);
        fvalues.resize(f.props);
      }
    }
    return true;
  }

  // Gives each property column the type its values share, as GDAL does:
  // integers (64-bit when one needs it), reals where integers and reals
  // mix, booleans alone, else text; a column of nulls only is text.
  void typeColumns() {
    Tcolumns& cols = fg.getColumns();
    for (const Tcol& c : fcols) {
      const int32_t at = cols.indexOf(c.name);
      if (at < 0) continue;
      Tcolumn* col = cols.getitem(at);
      const bool b = c.kinds[jkBool], i = c.kinds[jkInteger], r = c.kinds[jkReal],
                 t = c.kinds[jkString];
      col->settype(t || (b && (i || r)) || (!b && !i && !r) ? ftString
                   : b                                      ? ftBoolean
                   : r                                      ? ftFloat
                                                            : ftInteger);
      if (col->fttype == ftInteger && wideInteger(at)) col->dbfwidth = 20;
      // a real column shows as many decimals as its values need, 2 at least
      if (col->fttype == ftFloat) col->decplaces = std::max(2, c.decimals);
    }
  }
  bool EndArray(rapidjson::SizeType) {
    const TjsonFrame f = fstack.back();
    fstack.pop_back();
    if (f.role == jrCoords) {
      if (f.numbers >= 2 && !f.nested && !f.bad)
        fevents.push_back({f.x, f.y, f.depth, true, f.z, f.numbers >= 3});
      else
        fevents.push_back({0, 0, f.depth, false});
    }
    return true;
  }

private:
  void value(TjsonKind kind, std::string_view text) {
    const TjsonFrame& f = fstack.back();
    if (f.role != jrProps || f.key.empty()) return;
    fvalues.push_back({f.key, std::string(text), kind});
    size_t c = 0;
    while (c < fcols.size() && fcols[c].name != f.key) ++c;
    if (c == fcols.size()) fcols.push_back({f.key});
    fcols[c].kinds[kind] = true;
    if (kind == jkReal) fcols[c].decimals = std::max(fcols[c].decimals, jsonDecimals(text));
  }
  void setValue(Tgob& ob, const TjsonValue& v) {
    Tcolumns& cols = fg.getColumns();
    int32_t at = cols.indexOf(v.key);
    if (at < 0) {
      if (cols.count() >= kJsonMostColumns) return;
      cols.Add(ftString, v.key);
      at = cols.count() - 1;
    }
    if (v.kind != jkNull)
      ob.setcol(at, v.text);
    else
      ob.setnull(at);
  }
  // Whether a column's integers go beyond 32 bits.
  bool wideInteger(int32_t at) {
    for (int32_t i = 0; i < fg.count(); ++i)
      if (Tgob* ob = fg.getItem(i)) {
        const std::string v = ob->getcol(at);
        int64_t n = 0;
        if (!v.empty() && std::from_chars(v.data(), v.data() + v.size(), n).ec == std::errc() &&
            (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min()))
          return true;
      }
    return false;
  }

  // A geometry's heights: kept as its objects' height when every position
  // has the same one, else counted as flattened.
  void heights(int32_t type, size_t from, int32_t firstNew) {
    if (type == jtNone || fg.count() == firstNew) return;
    bool any = false, same = true;
    double z = 0;
    for (size_t i = from; i < fevents.size(); i++) {
      const TjsonEvent& e = fevents[i];
      if (!e.position) continue;
      if (!e.hasZ) {
        same = same && !any;
        continue;
      }
      if (any && e.z != z) same = false;
      z = e.z;
      any = true;
    }
    if (!any) return;
    if (!same || !std::isfinite(z)) {
      ++flattened;
      return;
    }
    for (int32_t i = firstNew; i < fg.count(); ++i)
      if (Tgob* ob = fg.getItem(i)) ob->z = z;
  }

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
  std::vector<TjsonValue> fvalues; // the properties of the features open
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
bool jsonParse(std::string& text, TgobArray& g, int32_t maxDepth, std::string& crs,
               TStrings& warnings, std::string& why) {
  jsonMendText(text);
  TjsonHandler h(g, maxDepth);
  rapidjson::InsituStringStream in(text.data());
  rapidjson::Reader reader;
  const rapidjson::ParseResult r = reader.Parse<kJsonParseFlags>(in, h);
  h.typeColumns();
  crs = h.crsName;
  warnings.clear();
  addCountedNote(warnings, h.leftOut, " feature without a geometry was left out",
                 " features without a geometry were left out");
  addCountedNote(warnings, h.flattened, " geometry whose heights vary was flattened",
                 " geometries whose heights vary were flattened");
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
  const bool ok = jsonParse(buf, target, maxDepth, crsName, warnings, why);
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
  const bool ok = jsonParse(text, target, maxDepth, crsName, warnings, why);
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
