// TwriteMif::write and TreadMif::read: MapInfo interchange (MIF/MID) pairs.
//
// MIF layout (text, one item a line):
//   Version 300
//   Charset "WindowsLatin1" | "UTF-8" (the bytes of every text of both files)
//   Delimiter ","              (the MID field separator; tab when absent)
//   CoordSys ... [Bounds (x1, y1) (x2, y2)]
//   Columns n, then n lines "name type": char(w), integer, smallint,
//     decimal(w,p), float, date, logical ...
//   Data, then the objects:
//     Point x y | Line x1 y1 x2 y2 | Pline n (n lines "x y") |
//     Pline Multiple k (per section: count line, points) |
//     Region k (per ring: count line, points) | objects without geometry here
//     (None, Text, Arc, Rect, RoundRect, Ellipse, Multipoint, Collection),
//     each followed by optional Pen, Brush, Symbol, Smooth and Center lines.
// MID: one row per object, values separated by the delimiter; text values in
// double quotes with inner double quotes doubled.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "drawing/r_Data.h"
#include "formats/r_dxf_internal.h"
#include "formats/r_mif.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

std::string mifTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A text value in double quotes, inner quotes doubled, a line break as
// "\n" (as GDAL writes one: a MID row is one line).
std::string mifQuote(const std::string& s) {
  std::string r = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') r += '"';
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r + "\"";
}

// Writes `text` to `name` through a temporary file renamed over it.
bool mifSave(const std::string& name, const std::string& text, std::string& why) {
  std::string cause;
  if (platform::saveFileBytes(name, text, cause)) return true;
  why = "cannot write " + name + ": " + cause;
  return false;
}

// A date in any form the drawing holds (readDateValue) as MID's yyyymmdd;
// empty (a null date) for text that is no date.
std::string mifDate(const std::string& v) {
  TdateValue d;
  if (!readDateValue(v, d)) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

// The value of column `c` as the object stores it (getcol rounds reals to
// the column's places), without the quotes around a value holding a comma.
std::string mifValue(Tgob& ob, int32_t c) {
  return ob.storedText(c);
}

// The decimal places a number is written with: 15 for an exponent form, 0
// for text that is no number.
int32_t mifPlaces(const std::string& v) {
  double d = 0;
  if (!dxftext::parseDouble(mifTrim(v), d)) return 0;
  if (v.find_first_of("eE") != std::string::npos) return 15;
  const size_t dot = v.find('.');
  if (dot == std::string::npos) return 0;
  size_t n = 0;
  for (size_t i = dot + 1; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) ++n;
  return int32_t(std::min<size_t>(n, 15));
}

// Whether every whole-number value of column `c` fits 32 bits.
bool mifFitsInt32(TgobArray& g, int32_t c) {
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    int64_t v = 0;
    if (ob && dxftext::parseInt(mifTrim(mifValue(*ob, c)), v) && (v < INT32_MIN || v > INT32_MAX))
      return false;
  }
  return true;
}

// Whether every value of column `c` is a number with at most `places`
// decimals, so that a Decimal column of those places holds it exactly.
bool mifFitsPlaces(TgobArray& g, int32_t c, int32_t places) {
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const std::string v = mifTrim(mifValue(*ob, c));
    size_t digits = 0, decimals = 0;
    bool point = false;
    for (char ch : v) {
      if (ch == '.' && !point) {
        point = true;
      } else if (std::isdigit(static_cast<unsigned char>(ch))) {
        ++digits;
        if (point) ++decimals;
      } else if (ch != '-' && ch != '+') {
        return false; // an exponent or other text: only Float keeps it
      }
    }
    if (decimals > size_t(places) || digits > 18) return false;
  }
  return true;
}

std::string mifReplaceExt(const std::string& name, const std::string& ext) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}

// The MID file beside a MIF file: the same name with the extension "mid" in
// any case; empty when there is none.
std::string mifFindMid(const std::string& mif) {
  const std::string want = mifReplaceExt(mif, ".mid");
  std::error_code ec;
  if (fs::is_regular_file(want, ec)) return want;
  const fs::path p(want);
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string target = asciiLower(p.filename().string());
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (asciiLower(e.path().filename().string()) == target && e.is_regular_file(ec))
      return (p.has_parent_path() ? (dir / e.path().filename()) : e.path().filename()).string();
  return "";
}

bool mifReadFile(const std::string& name, std::string& out) {
  // only a regular file: a pipe named as a table is never waited on
  std::string why;
  return platform::readRegularFile(name, out, why);
}

// Lines of a text held in memory.
class MifLines {
public:
  explicit MifLines(const std::string& t) : text(t) {}
  bool next(std::string& line) {
    if (pos >= text.size()) return false;
    size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    line.assign(text, pos, e - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = e + 1;
    return true;
  }
  // The next line that is not blank; false at the end.
  bool nextNonEmpty(std::string& line) {
    while (next(line))
      if (!mifTrim(line).empty()) return true;
    return false;
  }
  size_t left() const { return pos >= text.size() ? 0 : text.size() - pos; }

private:
  const std::string& text;
  size_t pos = 0;
};

// The items of a line split at blanks and commas, quote-aware.
std::vector<std::string> mifItems(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (std::isspace(static_cast<unsigned char>(line[i])) || line[i] == ','))
      ++i;
    if (i >= line.size()) break;
    std::string item;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') item += line[i++];
      ++i;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
             line[i] != ',')
        item += line[i++];
    }
    out.push_back(item);
  }
  return out;
}

// The values of a MID row split at `delim`; quoted values keep delimiters
// and give "" as one quote.
std::vector<std::string> mifRow(const std::string& line, char delim) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == delim) {
      out.push_back(wasQuoted ? cur : mifTrim(cur));
      cur.clear();
      wasQuoted = false;
    } else if (c == '"' && mifTrim(cur).empty()) {
      cur.clear();
      quoted = wasQuoted = true;
    } else {
      cur += c;
    }
  }
  out.push_back(wasQuoted ? cur : mifTrim(cur));
  return out;
}

} // namespace

// ---------------------------------------------------------------------------
// writing

bool TwriteMif::write(TgobArray& g, const std::string& filename, const std::string& projectionStr) {
  setproc("write");
  ProcGuard guard(*this);
  g.updateBounds();
  std::string clause = mifTrim(projectionStr);
  if (clause.empty()) clause = "CoordSys NonEarth Units \"m\"";
  const std::string lc = asciiLower(clause);
  decplaces = lc.find("earth projection 1,") != std::string::npos ||
                      lc.find("earth projection 1 ") != std::string::npos
                  ? 8
                  : 3; // grid metres to the millimetre, as the DXF writer gives them
  Tcolumns& cols = g.getColumns();
  // Every text the pair holds, to choose its character set.
  bool latin1 = true;
  std::string scratch;
  auto fits = [&](const std::string& s) {
    if (latin1 && !dxftext::plainAscii(s) && !dxftext::utf8ToCp1252(s, scratch)) latin1 = false;
  };
  for (int32_t c = 0; c < cols.count(); ++c) fits(cols.getName(c));
  for (int32_t i = 0; i < g.getcount() && latin1; ++i)
    if (Tgob* ob = g.getItem(i)) {
      fits(ob->getcaption());
      for (int32_t c = 0; c < cols.count(); ++c) fits(ob->getcol(c));
    }
  auto enc = [&](const std::string& s) {
    std::string out;
    if (latin1 && dxftext::utf8ToCp1252(s, out)) return out;
    return s;
  };
  auto num = [&](double v) { return dxftext::fixed(v, decplaces); };
  std::string mif, mid;
  mif += "Version 300\r\n";
  mif += std::string("Charset \"") + (latin1 ? "WindowsLatin1" : "UTF-8") + "\"\r\n";
  mif += "Delimiter \",\"\r\n";
  double x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
  if (!(x2 > x1)) x1 -= 1, x2 += 1;
  if (!(y2 > y1)) y1 -= 1, y2 += 1;
  const std::string noBounds =
      lc.find(" bounds") == std::string::npos ? clause : clause.substr(0, lc.find(" bounds"));
  mif += noBounds + " Bounds (" + num(x1) + ", " + num(y1) + ") (" + num(x2) + ", " + num(y2) +
         ")\r\n";
  mif += "Columns " + std::to_string(cols.count() + 2) + "\r\n";
  mif += "  zq_caption Char(200)\r\n  zq_style Integer\r\n";
  for (int32_t c = 0; c < cols.count(); ++c) {
    std::string name = cols.getName(c);
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    std::string type;
    switch (cols.getitem(c)->datatype()) {
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftAutoInc:
      // Integer holds 32 bits; wider values keep every digit in a Decimal
      // (GDAL 3.6 reads no LargeInt)
      type = mifFitsInt32(g, c) ? "Integer" : "Decimal(20,0)";
      break;
    case ftBoolean:
      type = "Logical";
      break;
    case ftFloat: {
      // The column's own places where every value fits them; else Float
      // (double precision), so that a reader keeps every written digit.
      const int32_t places = std::clamp(cols.getitem(c)->decplaces, 0, 15);
      type = mifFitsPlaces(g, c, places) ? "Decimal(20," + std::to_string(places) + ")" : "Float";
      break;
    }
    case ftDate:
      type = "Date";
      break;
    case ftString:
      type = "Char(200)";
      break;
    default:
      type = "Char(254)";
      break;
    }
    mif += "  " + enc(name) + " " + type + "\r\n";
  }
  mif += "Data\r\n\r\n";
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const int32_t t = ob->obType();
    if (t == o_point) {
      if (ob->xy.empty() || ob->xy[0].empty()) continue;
      mif += "Point " + num(ob->xy[0][0].x) + " " + num(ob->xy[0][0].y) + "\r\n";
      mif += "    Symbol (34,255,10)\r\n";
    } else if (t == o_line) {
      std::vector<const Txyvalues*> parts;
      for (const Txyvalues& p : ob->xy)
        if (p.size() >= 2) parts.push_back(&p);
      if (parts.empty()) continue;
      if (parts.size() == 1) {
        mif += "Pline " + std::to_string(parts[0]->size()) + "\r\n";
      } else {
        mif += "Pline Multiple " + std::to_string(parts.size()) + "\r\n";
      }
      for (const Txyvalues* p : parts) {
        if (parts.size() > 1) mif += "  " + std::to_string(p->size()) + "\r\n";
        for (const xyrec& q : *p) mif += num(q.x) + " " + num(q.y) + "\r\n";
      }
      mif += "    Pen (1,2,0)\r\n";
    } else if (t == o_polyGon) {
      std::vector<const Txyvalues*> rings;
      for (const Txyvalues& p : ob->xy)
        if (p.size() >= 3) rings.push_back(&p);
      if (rings.empty()) continue;
      mif += "Region " + std::to_string(rings.size()) + "\r\n";
      for (const Txyvalues* p : rings) {
        mif += "  " + std::to_string(p->size()) + "\r\n";
        for (const xyrec& q : *p) mif += num(q.x) + " " + num(q.y) + "\r\n";
      }
      mif += "    Pen (1,2,0)\r\n    Brush (2,12632256,12632256)\r\n";
    } else {
      continue;
    }
    mid += mifQuote(enc(ob->getcaption())) + "," + std::to_string(ob->styleNumber);
    for (int32_t c = 0; c < cols.count(); ++c) {
      const std::string v = mifValue(*ob, c);
      mid += ",";
      switch (cols.getitem(c)->datatype()) {
      case ftInteger:
      case ftSmallint:
      case ftWord:
      case ftAutoInc:
      case ftFloat: {
        double d = 0;
        if (dxftext::parseDouble(v, d)) mid += mifTrim(v);
        break;
      }
      case ftBoolean: {
        const std::string l = asciiLower(mifTrim(v));
        mid += l == "yes" || l == "true" || l == "1" || l == "y" || l == "t" ? "T" : "F";
        break;
      }
      case ftDate:
        mid += mifDate(v);
        break;
      default:
        mid += mifQuote(enc(v));
        break;
      }
    }
    mid += "\r\n";
  }
  std::string why;
  if (!mifSave(filename, mif, why) || !mifSave(mifReplaceExt(filename, ".mid"), mid, why)) {
    seterr(why);
    return guard.fail();
  }
  return true;
}

// ---------------------------------------------------------------------------
// reading

bool TreadMif::read(TgobArray& g, const std::string& source) {
  setproc("read");
  ProcGuard guard(*this);
  const std::string midName = mifFindMid(source);
  if (midName.empty()) {
    seterr("File missing: \"" + mifReplaceExt(source, ".mid") + "\"");
    return guard.fail();
  }
  std::string midText, mifText;
  if (!mifReadFile(midName, midText)) {
    seterr("cannot read " + midName);
    return guard.fail();
  }
  if (!mifReadFile(source, mifText)) {
    seterr("cannot read " + source);
    return guard.fail();
  }
  try {
    g.clear();
    fcoordstr.clear();
    ch = '\t';
    MifLines lines(mifText), rows(midText);
    std::string line;
    std::string charset;
    std::vector<std::pair<std::string, std::string>> declared; // name, type (lower, no blanks)
    bool data = false;
    while (!data && lines.nextNonEmpty(line)) {
      const std::string t = mifTrim(line);
      const size_t sp = t.find_first_of(" \t");
      const std::string key = asciiLower(t.substr(0, sp));
      const std::string rest = sp == std::string::npos ? "" : mifTrim(t.substr(sp));
      if (key == "coordsys") {
        std::string l = asciiLower(rest);
        const size_t b = l.find("bounds");
        fcoordstr = mifTrim(b == std::string::npos ? l : l.substr(0, b));
      } else if (key == "delimiter") {
        const size_t q = rest.find('"');
        if (q != std::string::npos && q + 1 < rest.size()) ch = rest[q + 1];
      } else if (key == "charset") {
        charset = mifTrim(rest);
        if (charset.size() >= 2 && charset.front() == '"')
          charset = charset.substr(1, charset.size() - 2);
      } else if (key == "columns") {
        int64_t n = 0;
        if (!dxftext::parseInt(rest, n) || n < 0 || n > 4096) {
          seterr("MIF: bad column count \"" + rest + "\"");
          return guard.fail();
        }
        for (int64_t k = 0; k < n; ++k) {
          if (!lines.nextNonEmpty(line)) break;
          const std::string d = mifTrim(line);
          const size_t s2 = d.find_first_of(" \t");
          std::string type = s2 == std::string::npos ? "" : d.substr(s2);
          type.erase(
              std::remove_if(type.begin(), type.end(),
                             [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
              type.end());
          declared.emplace_back(d.substr(0, s2), asciiLower(type));
        }
      } else if (key == "data") {
        data = true;
      }
    }
    dxftext::TcodePage cp(dxftext::mifCharsetToIconv(charset));
    // This program's own pairs carry the caption and style first.
    const bool own = declared.size() >= 2 && asciiLower(declared[0].first) == "zq_caption" &&
                     asciiLower(declared[1].first) == "zq_style";
    const size_t first = own ? 2 : 0;
    Tcolumns& cols = g.getColumns();
    std::vector<int32_t> types;
    // Float columns, shown with as many places as their values are written with
    std::vector<bool> floats(declared.size() - std::min(first, declared.size()), false);
    std::vector<int32_t> floatPlaces(floats.size(), 0);
    for (size_t k = first; k < declared.size(); ++k) {
      const std::string& type = declared[k].second;
      int32_t ft = ftString;
      Tcolumn* c = cols.Add(ftString, cp.toUtf8(declared[k].first));
      if (type.rfind("decimal", 0) == 0) {
        ft = ftFloat;
        const size_t comma = type.find(',');
        int64_t places = 0;
        if (comma != std::string::npos &&
            dxftext::parseInt(type.substr(comma + 1, type.find(')') - comma - 1), places))
          c->decplaces = int32_t(std::clamp<int64_t>(places, 0, 20));
      } else if (type.rfind("float", 0) == 0) {
        // places: the most any value is written with (set after the rows)
        ft = ftFloat;
        c->decplaces = 0;
        floats[k - first] = true;
      } else if (type.rfind("integer", 0) == 0 || type.rfind("smallint", 0) == 0 ||
                 type.rfind("largeint", 0) == 0) {
        ft = ftInteger;
      } else if (type.rfind("logical", 0) == 0) {
        ft = ftBoolean;
      } else if (type.rfind("date", 0) == 0 && type.rfind("datetime", 0) != 0) {
        ft = ftDate;
      }
      if (ft != ftString) {
        const int32_t places = c->decplaces;
        c->settype(ft);
        if (ft == ftFloat) c->decplaces = places;
      }
      types.push_back(ft);
    }
    if (!data) {
      seterr("MIF: the header of " + source + " has no Data line");
      return guard.fail();
    }
    // Points of one section: a count (given, or on the next line), then
    // one line per point.
    auto section = [&](int64_t count, Txyvalues& pts) -> bool {
      if (count < 0) {
        if (!lines.nextNonEmpty(line) || !dxftext::parseInt(mifTrim(line), count)) {
          seterr("MIF: a section without its point count");
          return false;
        }
      }
      // Each point takes at least four bytes ("0 0\n").
      if (count < 0 || uint64_t(count) > lines.left() / 4 + 1) {
        seterr("MIF: a section claims " + std::to_string(count) +
               " points, more than the file holds");
        return false;
      }
      pts.reserve(size_t(count));
      for (int64_t k = 0; k < count; ++k) {
        if (!lines.nextNonEmpty(line)) {
          seterr("MIF: the file ends inside a section");
          return false;
        }
        const std::vector<std::string> it = mifItems(line);
        xyrec p;
        if (it.size() < 2 || !dxftext::parseDouble(it[0], p.x) ||
            !dxftext::parseDouble(it[1], p.y)) {
          seterr("MIF: a point line \"" + mifTrim(line) + "\"");
          return false;
        }
        pts.push_back(p);
      }
      return true;
    };
    int64_t rowIndex = 0;
    while (lines.nextNonEmpty(line)) {
      const std::vector<std::string> it = mifItems(line);
      if (it.empty()) continue;
      const std::string key = asciiLower(it[0]);
      int32_t type = 0;
      TpolyXyValues parts;
      bool object = true;
      if (key == "point" && it.size() >= 3) {
        xyrec p;
        if (!dxftext::parseDouble(it[1], p.x) || !dxftext::parseDouble(it[2], p.y)) {
          seterr("MIF: a point \"" + mifTrim(line) + "\"");
          return guard.fail();
        }
        parts.push_back({p});
        type = o_point;
      } else if (key == "line" && it.size() >= 5) {
        xyrec a, b;
        if (!dxftext::parseDouble(it[1], a.x) || !dxftext::parseDouble(it[2], a.y) ||
            !dxftext::parseDouble(it[3], b.x) || !dxftext::parseDouble(it[4], b.y)) {
          seterr("MIF: a line \"" + mifTrim(line) + "\"");
          return guard.fail();
        }
        parts.push_back({a, b});
        type = o_line;
      } else if (key == "pline") {
        type = o_line;
        if (it.size() >= 2 && asciiLower(it[1]) == "multiple") {
          int64_t k = 1;
          if (it.size() >= 3 && !dxftext::parseInt(it[2], k)) k = 1;
          if (k < 0 || uint64_t(k) > lines.left() / 4 + 1) {
            seterr("MIF: a pline claims " + std::to_string(k) + " sections");
            return guard.fail();
          }
          for (int64_t s = 0; s < k; ++s) {
            parts.emplace_back();
            if (!section(-1, parts.back())) return guard.fail();
          }
        } else {
          int64_t n = -1;
          if (it.size() >= 2 && !dxftext::parseInt(it[1], n)) n = -1;
          parts.emplace_back();
          if (!section(n, parts.back())) return guard.fail();
        }
      } else if (key == "region") {
        type = o_polyGon;
        int64_t k = 1;
        if (it.size() >= 2 && !dxftext::parseInt(it[1], k)) k = 1;
        if (k < 0 || uint64_t(k) > lines.left() / 4 + 1) {
          seterr("MIF: a region claims " + std::to_string(k) + " polygons");
          return guard.fail();
        }
        for (int64_t s = 0; s < k; ++s) {
          parts.emplace_back();
          if (!section(-1, parts.back())) return guard.fail();
          Txyvalues& r = parts.back();
          if (!r.empty() && !(r.back() == r.front())) r.push_back(r.front());
        }
      } else if (key == "none" || key == "arc" || key == "text" || key == "rect" ||
                 key == "roundrect" || key == "ellipse" || key == "multipoint" ||
                 key == "collection") {
        object = false;
      } else {
        continue; // pen, brush, symbol, smooth, center, a text's string ...
      }
      // Every object, with geometry here or not, takes its MID row.
      std::string row;
      if (!rows.next(row)) {
        seterr("MIF: more objects than the MID file has rows (" + std::to_string(rowIndex) + ")");
        g.updateBounds();
        return guard.fail();
      }
      ++rowIndex;
      if (!object) continue;
      // Sections too short for their kind are left out; an object left
      // without any takes its row but adds nothing.
      const size_t least = type == o_polyGon ? 4 : type == o_line ? 2 : 1;
      parts.erase(std::remove_if(parts.begin(), parts.end(),
                                 [&](const Txyvalues& p) { return p.size() < least; }),
                  parts.end());
      if (parts.empty()) continue;
      const std::vector<std::string> v = mifRow(row, ch);
      const int32_t i = g.add(type, parts);
      Tgob* ob = g.getItem(i);
      size_t at = 0;
      if (own) {
        ob->fcaption = v.size() > 0 ? cp.toUtf8(v[0]) : "";
        int64_t s = 0;
        if (v.size() > 1 && !dxftext::parseInt(v[1], s)) {
          seterr("MID row " + std::to_string(rowIndex) + ": the style number \"" + v[1] +
                 "\" is not an integer");
          g.updateBounds();
          return guard.fail();
        }
        ob->styleNumber = int32_t(s);
        at = 2;
      }
      for (size_t k = 0; k < types.size(); ++k) {
        std::string val = at + k < v.size() ? cp.toUtf8(v[at + k]) : "";
        if (types[k] == ftDate && val.size() == 8)
          val = val.substr(0, 4) + "/" + val.substr(4, 2) + "/" + val.substr(6, 2);
        if (types[k] == ftBoolean && !val.empty())
          val = (val[0] == 'T' || val[0] == 't' || val[0] == '1' || val[0] == 'Y' || val[0] == 'y')
                    ? "yes"
                    : "no";
        if (floats[k]) floatPlaces[k] = std::max(floatPlaces[k], mifPlaces(val));
        ob->setcol(int32_t(k), val);
      }
    }
    for (size_t k = 0; k < floats.size(); ++k)
      if (Tcolumn* c = floats[k] ? cols.getitem(int32_t(k)) : nullptr)
        c->decplaces = floatPlaces[k];
    g.updateBounds();
    if (g.getcount() == 0) {
      seterr("MIF: no objects in " + source);
      return guard.fail();
    }
    return true;
  } catch (const std::bad_alloc&) {
    seterr("out of memory reading " + source);
    return guard.fail();
  }
}

} // namespace korvane
