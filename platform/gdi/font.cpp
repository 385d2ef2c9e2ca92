// Fonts over fontconfig and FreeType. Defines: installedFontFamilies,
// addProcessFont, Tfont (construction, metrics, textExtent, partialExtents,
// outline).
//
// One process-wide store holds the FreeType library, the faces (shared by file
// and face index, never closed), the fonts already resolved from a TlogFont and
// each font's glyph cache. FreeType faces are not thread-safe and fonts may be
// measured from a worker thread, so every use of FreeType and fontconfig, and
// every glyph-cache access, holds the store's mutex.
//
// Sizes follow GDI: glyphs are scaled from font units by one factor (pixels per
// font unit) chosen from the height's sign, advances are whole pixels per glyph,
// kerning is off, and missing bold or italic faces are synthesised.
#include "platform/gdi/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#ifdef KORVANE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/core/pl_error.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kDefaultCellHeight = 16; // pixels, for a height of 0
constexpr int32_t kMaxHeight = 100000;     // pixels; larger heights are clamped
constexpr double kObliqueShear = 0.2126;   // synthetic italic: x shift per unit of height
constexpr double kFlattenTolerance = 0.1;  // pixels between a curve and its chords
constexpr size_t kFontCacheLimit = 512;    // resolved fonts kept before the cache is cleared
constexpr size_t kHintedGlyphLimit = 4096; // hinted glyphs a font keeps before it forgets them
constexpr uint32_t kReplacementChar = 0xFFFD;

// Families served by metric-compatible twins: the name programs ask for and the
// families fontconfig may substitute for it.
struct Twin {
  const char* name;
  const char* twins[3];
};
constexpr Twin kTwins[] = {
    {"Arial", {"Liberation Sans", "Arimo", nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", nullptr}},
    {"Courier New", {"Liberation Mono", "Cousine", nullptr}},
    {"Tahoma", {"DejaVu Sans", nullptr, nullptr}},
};

// Code points of a UTF-8 text; each byte of a malformed sequence becomes U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr uint32_t minCp[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < minCp[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(kReplacementChar);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The process-wide font store; see the file comment. Allocated once and never
// destroyed, so fonts held in static objects stay usable until exit.
struct FontStore {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool fcReady = false;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::map<std::string, std::shared_ptr<const Tfont::Impl>> fonts; // by TlogFont key
};

// fontconfig keeps its configuration and cache for the life of the process
// and holds parts of them through pointers the leak checker cannot follow.
// Releasing them at exit (FcFini) is no cure: fontconfig aborts there when
// another library still holds fonts from its cache. So in sanitizer builds
// the calls that fill them (FcInit, and adding a font file) run with the leak
// checker off for the calling thread: their allocations are left out of the
// leak report. (Matching such an allocation to a suppression
// at exit instead made each process that drew text start a symbolizer on its
// own executable, about 0.2 s.)
class FontconfigCall {
public:
  FontconfigCall() {
#ifdef KORVANE_SANITIZE
    __lsan_disable();
#endif
  }
  ~FontconfigCall() {
#ifdef KORVANE_SANITIZE
    __lsan_enable();
#endif
  }
  FontconfigCall(const FontconfigCall&) = delete;
  FontconfigCall& operator=(const FontconfigCall&) = delete;
};

FontStore& store() {
  static FontStore* s = new FontStore();
  return *s;
}

// Both need the store's mutex held.
bool ensureFontconfig(FontStore& s) {
  if (!s.fcReady) {
    FontconfigCall call;
    s.fcReady = FcInit() == FcTrue;
  }
  return s.fcReady;
}

FT_Face loadFace(FontStore& s, const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  auto it = s.faces.find(key);
  if (it != s.faces.end()) return it->second;
  if (!s.library && FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 &&
      FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0 && face->num_charmaps > 0)
    FT_Set_Charmap(face, face->charmaps[0]);
  s.faces.emplace(key, face);
  return face;
}

std::string patternString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* v = nullptr;
  if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v) return {};
  return reinterpret_cast<const char*>(v);
}

// A font file chosen by fontconfig for a family, weight and slant.
struct Match {
  std::string file;
  int index = 0;
  std::string family; // the matched font's family name
};

// Needs the store's mutex held. False when fontconfig finds no outline font.
bool matchFont(FontStore& s, const std::string& family, int32_t weight, bool italic, Match& m) {
  if (!ensureFontconfig(s)) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!found) return false;
  FcBool outline = FcFalse;
  bool ok = FcPatternGetBool(found, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
  m.file = patternString(found, FC_FILE);
  ok = ok && !m.file.empty();
  if (FcPatternGetInteger(found, FC_INDEX, 0, &m.index) != FcResultMatch) m.index = 0;
  // A font may carry several family names ("Lato" and "Lato Black"): report the
  // one asked for when the font has it, else its first.
  m.family = patternString(found, FC_FAMILY);
  for (int i = 0;; ++i) {
    std::string f = patternString(found, FC_FAMILY, i);
    if (f.empty()) break;
    if (sameTextIgnoringCase(f, family)) {
      m.family = f;
      break;
    }
  }
  FcPatternDestroy(found);
  return ok;
}

// True when fontconfig serves `name` by one of its metric twins.
bool twinInstalled(FontStore& s, const Twin& t) {
  Match m;
  if (!matchFont(s, t.name, FW_NORMAL, false, m)) return false;
  if (sameTextIgnoringCase(m.family, t.name)) return true;
  for (const char* twin : t.twins)
    if (twin && sameTextIgnoringCase(m.family, twin)) return true;
  return false;
}

std::string logFontKey(const TlogFont& lf) {
  char buf[160];
  snprintf(buf, sizeof buf, "|%d|%d|%d|%d|%d|%d%d%d|%d", lf.height, lf.width, lf.escapement,
           lf.orientation, lf.weight, lf.italic, lf.underline, lf.strikeOut, lf.quality);
  return lf.faceName + buf;
}

// Collects flattened contours in pixels from a FreeType outline in font units.
struct OutlineSink {
  double sx, sy; // pixels per font unit, horizontally and vertically
  double shear;  // synthetic italic: x += shear * height above the baseline
  double ox;     // pen position of the glyph, pixels
  std::vector<std::vector<TPointF>>* contours;
  TPointF last;

  TPointF map(const FT_Vector* v) const {
    double y = double(v->y);
    return {ox + double(v->x) * sx + shear * y * sy, -y * sy};
  }
  void lineTo(TPointF p) {
    contours->back().push_back(p);
    last = p;
  }
};

int segmentsFor(double deviation, double factor) {
  double n = std::ceil(std::sqrt(deviation * factor / kFlattenTolerance));
  return int(std::clamp(n, 1.0, 100.0));
}

int moveToCb(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->contours->emplace_back();
  s->lineTo(s->map(to));
  return 0;
}

int lineToCb(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->lineTo(s->map(to));
  return 0;
}

int conicToCb(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  TPointF p0 = s->last, p1 = s->map(control), p2 = s->map(to);
  double d = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
  int n = segmentsFor(d, 0.25);
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    s->lineTo({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
               u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  return 0;
}

int cubicToCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  TPointF p0 = s->last, p1 = s->map(c1), p2 = s->map(c2), p3 = s->map(to);
  double d = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                      std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  int n = segmentsFor(d, 0.75);
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    s->lineTo(
        {a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
  }
  return 0;
}

double signedArea(const std::vector<TPointF>& c) {
  double a = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const TPointF& p = c[i];
    const TPointF& q = c[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

} // namespace

// A resolved font: the face, the scale and the metrics, shared by every Tfont
// made from an equal TlogFont.
struct Tfont::Impl {
  TlogFont lf;
  std::string family;        // the family actually used
  FT_Face face = nullptr;    // owned by the store; null when no face could be loaded
  double scale = 0;          // pixels per font unit, vertical
  double xscale = 1;         // horizontal stretch from lfWidth
  bool fakeBold = false;     // no bold face: outlines emboldened
  bool fakeItalic = false;   // no italic face: outlines sheared
  FT_Pos boldStrength = 0;   // font units added to stems and advances when fakeBold
  bool symbolMap = false;    // the face has only a symbol character map (U+F020..U+F0FF)
  bool outerPositive = true; // outer contours have a positive area in y-down pixels
  TtextMetric tm;

  // A glyph: the face that has it (this font's, or a fallback face for a
  // character this one lacks), its index there and its advance in pixels.
  struct Glyph {
    FT_Face face = nullptr;
    uint32_t index = 0;
    int32_t advance = 0;
    double scale = 0; // pixels per font unit of `face`
  };
  // Glyphs by code point; guarded by the store's mutex.
  mutable std::unordered_map<uint32_t, Glyph> glyphs;
  // Hinted one-colour bitmaps by code point (`pen` unused), made as texts
  // ask for them, and the code points whose glyphs cannot be hinted.
  // Guarded by the store's mutex.
  mutable std::unordered_map<uint32_t, ThintedGlyph> hinted;
  mutable std::unordered_set<uint32_t> hintedFailed;
  // Bold hinted thin: at small sizes the hints may leave a bold face's stems
  // one pixel wide, as the regular face's, and then each glyph whose strokes
  // are one pixel wide is widened by a pixel to the right, as synthesised
  // bold is. -1 not yet known.
  mutable int8_t hintedSmear = -1;

  // Needs the store's mutex held.
  Glyph glyph(FontStore& s, uint32_t cp) const;
};

namespace {

// A face that has a glyph for `cp`, chosen by fontconfig close to the family,
// weight and slant asked for; null when no installed font has one. Needs the
// store's mutex held.
FT_Face fallbackFace(FontStore& s, const Tfont::Impl& f, uint32_t cp) {
  if (!ensureFontconfig(s)) return nullptr;
  FcCharSet* cs = FcCharSetCreate();
  FcPattern* pat = FcPatternCreate();
  FT_Face face = nullptr;
  if (cs && pat && FcCharSetAddChar(cs, cp)) {
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.family.c_str()));
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(f.tm.tmWeight));
    FcPatternAddInteger(pat, FC_SLANT, f.lf.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pat, &res)) {
      FcCharSet* has = nullptr;
      int index = 0;
      std::string file = patternString(found, FC_FILE);
      if (FcPatternGetInteger(found, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      if (FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && has &&
          FcCharSetHasChar(has, cp) && !file.empty())
        face = loadFace(s, file, index);
      FcPatternDestroy(found);
    }
  }
  if (pat) FcPatternDestroy(pat);
  if (cs) FcCharSetDestroy(cs);
  if (face && FT_Get_Char_Index(face, cp) == 0) face = nullptr;
  return face;
}

} // namespace

Tfont::Impl::Glyph Tfont::Impl::glyph(FontStore& s, uint32_t cp) const {
  auto it = glyphs.find(cp);
  if (it != glyphs.end()) return it->second;
  Glyph g;
  if (face) {
    g.face = face;
    g.scale = scale;
    uint32_t code = symbolMap && cp >= 0x20 && cp < 0x100 ? cp + 0xF000 : cp;
    g.index = FT_Get_Char_Index(face, code);
    // A character this face lacks comes from another face at the same em size,
    // as GDI's font linking does, rather than as the missing-glyph box.
    if (g.index == 0 && cp >= 0x20 && !symbolMap) {
      if (FT_Face other = fallbackFace(s, *this, cp)) {
        g.face = other;
        g.index = FT_Get_Char_Index(other, cp);
        g.scale = scale * face->units_per_EM / std::max<double>(other->units_per_EM, 1);
      }
    }
    FT_Fixed a = 0;
    if (FT_Get_Advance(g.face, g.index, FT_LOAD_NO_SCALE, &a) == 0) {
      double bold = fakeBold ? g.face->units_per_EM / 24.0 : 0.0;
      g.advance = int32_t(std::lround((double(a) + bold) * g.scale * xscale));
    }
  }
  glyphs.emplace(cp, g);
  return g;
}

namespace {

// Builds a font for a TlogFont. Needs the store's mutex held. A font without a
// face (no font installed) keeps metrics from its cell height and measures 0.
std::shared_ptr<Tfont::Impl> buildFont(FontStore& s, const TlogFont& lf) {
  auto f = std::make_shared<Tfont::Impl>();
  f->lf = lf;
  int32_t weight = lf.weight <= 0 ? FW_NORMAL : std::min(lf.weight, 1000);
  std::string name = lf.faceName.empty() ? std::string("Arial") : lf.faceName;
  Match m;
  bool found = matchFont(s, name, weight, lf.italic, m);
  if (found) f->face = loadFace(s, m.file, m.index);
  if (!f->face && !sameTextIgnoringCase(name, "Arial") &&
      matchFont(s, "Arial", weight, lf.italic, m))
    f->face = loadFace(s, m.file, m.index);
  f->family = f->face ? m.family : name;

  int32_t h = std::clamp(lf.height, -kMaxHeight, kMaxHeight);
  if (h == 0) h = kDefaultCellHeight;
  TtextMetric& tm = f->tm;
  tm.tmWeight = weight;
  tm.tmItalic = lf.italic;
  tm.tmUnderlined = lf.underline;
  tm.tmStruckOut = lf.strikeOut;
  FT_Face face = f->face;
  if (!face) {
    tm.tmHeight = std::abs(h);
    tm.tmAscent = (tm.tmHeight * 4 + 2) / 5;
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    return f;
  }

  // Whether the face itself is bold or italic is read from the face, not from
  // fontconfig's answer: its configuration rewrites the weight and slant of a
  // match that it would synthesise.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  bool faceBold = os2 && os2->usWeightClass > 0 ? os2->usWeightClass >= 600
                                                : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  std::string style = face->style_name ? face->style_name : "";
  bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ||
                    style.find("Italic") != std::string::npos ||
                    style.find("Oblique") != std::string::npos;
  f->fakeBold = weight >= 600 && !faceBold;
  f->fakeItalic = lf.italic && !faceItalic;
  f->symbolMap = face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  f->boldStrength = FT_Pos(upem / 24);

  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double winAscent =
      os2 && (os2->usWinAscent + os2->usWinDescent) > 0 ? os2->usWinAscent : double(face->ascender);
  double winDescent = os2 && (os2->usWinAscent + os2->usWinDescent) > 0 ? os2->usWinDescent
                                                                        : -double(face->descender);
  if (winAscent + winDescent <= 0) {
    winAscent = upem * 0.8;
    winDescent = upem * 0.2;
  }
  // Negative height: the em square is |h| pixels; positive: the cell
  // (ascent + descent) is h pixels.
  if (h < 0) {
    f->scale = -h / upem;
    tm.tmAscent = int32_t(std::lround(winAscent * f->scale));
    tm.tmDescent = int32_t(std::lround(winDescent * f->scale));
  } else {
    f->scale = h / (winAscent + winDescent);
    tm.tmAscent = int32_t(std::lround(winAscent * f->scale));
    tm.tmDescent = h - tm.tmAscent;
  }
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - int32_t(std::lround(upem * f->scale)));
  if (hhea) {
    double gap =
        hhea->Line_Gap - ((winAscent + winDescent) - (double(hhea->Ascender) - hhea->Descender));
    tm.tmExternalLeading = std::max(0, int32_t(std::lround(gap * f->scale)));
  }

  double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0;
  if (avgUnits <= 0) {
    FT_Fixed a = 0;
    if (FT_Get_Advance(face, FT_Get_Char_Index(face, 'x'), FT_LOAD_NO_SCALE, &a) == 0)
      avgUnits = double(a);
  }
  if (lf.width != 0 && avgUnits > 0)
    f->xscale = std::min(std::fabs(double(lf.width)), double(kMaxHeight)) / (avgUnits * f->scale);
  tm.tmAveCharWidth = int32_t(std::lround(avgUnits * f->scale * f->xscale));
  tm.tmMaxCharWidth = int32_t(std::lround(
      (face->max_advance_width + (f->fakeBold ? f->boldStrength : 0)) * f->scale * f->xscale));

  double ulThick = face->underline_thickness > 0 ? face->underline_thickness : upem / 14;
  double ulCentre = face->underline_position < 0 ? -double(face->underline_position) : upem / 10;
  tm.underlineThickness = std::max(1, int32_t(std::lround(ulThick * f->scale)));
  tm.underlinePosition =
      std::max(0, int32_t(std::lround(ulCentre * f->scale - tm.underlineThickness / 2.0)));
  double soSize = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : ulThick;
  double soPos = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : winAscent * 0.3;
  tm.strikeoutThickness = std::max(1, int32_t(std::lround(soSize * f->scale)));
  tm.strikeoutPosition = int32_t(std::lround(soPos * f->scale));

  // TrueType outlines run clockwise (in font units, y up); PostScript ones anticlockwise.
  FT_Orientation o = FT_ORIENTATION_TRUETYPE;
  uint32_t probe = FT_Get_Char_Index(face, f->symbolMap ? 0xF04F : 'O');
  if (probe && FT_Load_Glyph(face, probe, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    o = FT_Outline_Get_Orientation(&face->glyph->outline);
  f->outerPositive = o != FT_ORIENTATION_POSTSCRIPT;
  return f;
}

} // namespace

std::vector<std::string> installedFontFamilies() {
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::string> names;
  if (!ensureFontconfig(s)) return names;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pat && os) {
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
      for (int i = 0; i < set->nfont; ++i)
        for (int k = 0;; ++k) {
          std::string f = patternString(set->fonts[i], FC_FAMILY, k);
          if (f.empty()) break;
          if (f[0] != '@') names.push_back(f);
        }
      FcFontSetDestroy(set);
    }
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  for (const Twin& t : kTwins)
    if (twinInstalled(s, t)) names.emplace_back(t.name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lessTextIgnoringCase(a, b) || (!lessTextIgnoringCase(b, a) && a < b);
  });
  names.erase(std::unique(names.begin(), names.end(), sameTextIgnoringCase), names.end());
  return names;
}

bool addProcessFont(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return platform::fail("font file not found: " + path);
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!ensureFontconfig(s)) return platform::fail("fontconfig could not be initialised");
  bool added = false;
  {
    FontconfigCall call;
    added =
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
  }
  if (!added) return platform::fail("not a usable font file: " + path);
  // Fonts resolved before may now have a better match.
  s.fonts.clear();
  return true;
}

Tfont::Tfont() : Tfont(TlogFont{}) {}

Tfont::Tfont(const TlogFont& lf) {
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string key = logFontKey(lf);
  auto it = s.fonts.find(key);
  if (it != s.fonts.end()) {
    fimpl = it->second;
    return;
  }
  auto f = buildFont(s, lf);
  if (s.fonts.size() >= kFontCacheLimit) s.fonts.clear();
  s.fonts.emplace(key, f);
  fimpl = std::move(f);
}

Tfont::Tfont(const Tfont&) = default;
Tfont& Tfont::operator=(const Tfont&) = default;
Tfont::~Tfont() = default;

const TlogFont& Tfont::logFont() const {
  return fimpl->lf;
}

std::string Tfont::actualFamily() const {
  return fimpl->family;
}

TtextMetric Tfont::metrics() const {
  return fimpl->tm;
}

TSize Tfont::textExtent(const std::string& utf8) const {
  return textExtent(utf8, 0);
}

TSize Tfont::textExtent(const std::string& utf8, int32_t charExtra) const {
  std::vector<int32_t> ends = partialExtents(utf8, charExtra);
  return {ends.empty() ? 0 : ends.back(), fimpl->tm.tmHeight};
}

std::vector<int32_t> Tfont::partialExtents(const std::string& utf8) const {
  return partialExtents(utf8, 0);
}

std::vector<int32_t> Tfont::partialExtents(const std::string& utf8, int32_t charExtra) const {
  std::vector<uint32_t> cps = decodeUtf8(utf8);
  std::vector<int32_t> ends;
  ends.reserve(cps.size());
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  int64_t x = 0;
  for (uint32_t cp : cps) {
    x += fimpl->glyph(s, cp).advance + int64_t(charExtra);
    ends.push_back(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)));
  }
  return ends;
}

std::vector<std::pair<uint32_t, uint32_t>> Tfont::unicodeRanges() const {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  FT_Face face = fimpl->face;
  if (!face) return ranges;
  FT_UInt index = 0;
  for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0 && cp <= 0xFFFF;
       cp = FT_Get_Next_Char(face, cp, &index)) {
    if (!ranges.empty() && ranges.back().first + ranges.back().second == cp)
      ++ranges.back().second;
    else
      ranges.emplace_back(uint32_t(cp), 1u);
  }
  return ranges;
}

bool Tfont::outline(const std::string& utf8, TglyphOutline& out, int32_t charExtra) const {
  out.contours.clear();
  out.advance = 0;
  const Impl& f = *fimpl;
  if (!f.face) return platform::fail("no font face for " + f.lf.faceName);
  std::vector<uint32_t> cps = decodeUtf8(utf8);
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  FT_Outline_Funcs funcs{};
  funcs.move_to = moveToCb;
  funcs.line_to = lineToCb;
  funcs.conic_to = conicToCb;
  funcs.cubic_to = cubicToCb;
  OutlineSink sink{f.scale * f.xscale, f.scale, f.fakeItalic ? kObliqueShear : 0.0, 0,
                   &out.contours,      {}};
  double pen = 0;
  for (uint32_t cp : cps) {
    Impl::Glyph g = f.glyph(s, cp);
    if (FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
            0 &&
        g.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline* o = &g.face->glyph->outline;
      if (f.fakeBold) FT_Outline_Embolden(o, FT_Pos(g.face->units_per_EM / 24));
      sink.sx = g.scale * f.xscale;
      sink.sy = g.scale;
      sink.ox = pen;
      size_t first = out.contours.size();
      FT_Outline_Decompose(o, &funcs, &sink);
      // Drop the closing point that repeats the first, and degenerate contours.
      for (size_t i = first; i < out.contours.size();) {
        auto& c = out.contours[i];
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
        if (c.size() < 3)
          out.contours.erase(out.contours.begin() + long(i));
        else
          ++i;
      }
    }
    pen += g.advance + charExtra;
  }
  out.advance = pen;

  // Underline and strike-out as rectangles wound like the glyphs' outer contours,
  // so the non-zero rule joins them with the glyphs they cross.
  auto addRect = [&](double top, double height) {
    if (pen <= 0) return;
    std::vector<TPointF> r = {{0, top}, {pen, top}, {pen, top + height}, {0, top + height}};
    if ((signedArea(r) > 0) != f.outerPositive) std::reverse(r.begin(), r.end());
    out.contours.push_back(std::move(r));
  };
  if (f.lf.underline) addRect(f.tm.underlinePosition, f.tm.underlineThickness);
  if (f.lf.strikeOut) addRect(-f.tm.strikeoutPosition, f.tm.strikeoutThickness);
  return true;
}

namespace {

// A glyph hinted and rendered in one colour at the font's size; false when
// FreeType cannot. Needs the store's mutex held.
bool renderHinted(const Tfont::Impl& f, const Tfont::Impl::Glyph& g, ThintedGlyph& out) {
  FT_Face face = g.face;
  if (!face || face->units_per_EM == 0) return false;
  const double em = g.scale * face->units_per_EM;
  // Only small text comes here; a size beyond this is a caller's mistake.
  if (!(em > 0) || em > 256) return false;
  const FT_F26Dot6 h = FT_F26Dot6(std::lround(em * 64)),
                   w = FT_F26Dot6(std::lround(em * f.xscale * 64));
  if (h <= 0 || w <= 0 || FT_Set_Char_Size(face, w, h, 72, 72) != 0) return false;
  // Where the unhinted outline's ink is across, in pixels from the pen: the
  // hinted glyph's ink is centred there, so that hints that move a glyph's
  // sides do not open gaps or close them between its neighbours.
  const FT_Matrix shear{0x10000, FT_Fixed(std::lround(kObliqueShear * 0x10000)), 0, 0x10000};
  double inkMid = 0;
  bool haveInk = false;
  if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
    if (f.fakeItalic) FT_Outline_Transform(&face->glyph->outline, &shear);
    FT_BBox box;
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) == 0) {
      inkMid = (double(box.xMin) + double(box.xMax)) / 128.0;
      haveInk = true;
    }
  }
  // A face's own instructions, except those of the metric twins' upright
  // faces: they bend round letters out of shape at one-colour sizes, so
  // FreeType's own hinter does those.
  const bool twin = face->family_name && std::strncmp(face->family_name, "Liberation", 10) == 0 &&
                    !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  if (FT_Load_Glyph(face, g.index,
                    FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP |
                        (twin ? FT_LOAD_FORCE_AUTOHINT : 0)) != 0)
    return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (f.fakeItalic) FT_Outline_Transform(&slot->outline, &shear);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& b = slot->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO && b.rows > 0) return false;
  out.left = slot->bitmap_left;
  if (haveInk && b.width > 0) out.left = int32_t(std::floor(inkMid - double(b.width) / 2 + 0.5));
  out.top = slot->bitmap_top;
  out.width = int32_t(b.width);
  out.height = int32_t(b.rows);
  out.bits.assign(size_t(out.width) * size_t(out.height), 0);
  for (int32_t r = 0; r < out.height; ++r) {
    const unsigned char* row = b.pitch >= 0
                                   ? b.buffer + size_t(r) * size_t(b.pitch)
                                   : b.buffer + size_t(out.height - 1 - r) * size_t(-b.pitch);
    for (int32_t c = 0; c < out.width; ++c)
      out.bits[size_t(r) * size_t(out.width) + size_t(c)] = (row[c >> 3] >> (7 - (c & 7))) & 1;
  }
  return true;
}

// Widens a glyph's ink by a pixel to the right, unless the hints already
// gave most of its strokes two pixels or more.
void smearHinted(ThintedGlyph& g) {
  if (g.width <= 0 || g.height <= 0) return;
  int32_t runs = 0, thin = 0;
  for (int32_t r = 0; r < g.height; ++r) {
    const uint8_t* row = g.bits.data() + size_t(r) * size_t(g.width);
    for (int32_t c = 0; c < g.width;) {
      if (!row[c]) {
        ++c;
        continue;
      }
      const int32_t first = c;
      while (c < g.width && row[c]) ++c;
      ++runs;
      thin += c - first == 1;
    }
  }
  if (thin * 2 <= runs) return;
  const int32_t w = g.width + 1;
  std::vector<uint8_t> bits(size_t(w) * size_t(g.height), 0);
  for (int32_t r = 0; r < g.height; ++r) {
    const uint8_t* row = g.bits.data() + size_t(r) * size_t(g.width);
    for (int32_t c = 0; c < w; ++c)
      bits[size_t(r) * size_t(w) + size_t(c)] =
          uint8_t((c < g.width && row[c]) || (c > 0 && row[c - 1]));
  }
  g.bits = std::move(bits);
  g.width = w;
}

// Whether a bold font's hinted glyphs need widening: its "l" (or "I") comes
// out with a stem one pixel wide in most rows. Needs the store's mutex held.
bool boldNeedsSmear(const Tfont::Impl& f, FontStore& s) {
  if (f.tm.tmWeight < 600) return false;
  if (f.fakeBold) return true;
  for (const uint32_t cp : {uint32_t('l'), uint32_t('I')}) {
    const Tfont::Impl::Glyph g = f.glyph(s, cp);
    ThintedGlyph probe;
    if (g.index == 0 || !renderHinted(f, g, probe) || probe.height == 0) continue;
    int32_t thin = 0, rows = 0;
    for (int32_t r = 0; r < probe.height; ++r) {
      int32_t ink = 0;
      for (int32_t c = 0; c < probe.width; ++c)
        ink += probe.bits[size_t(r) * size_t(probe.width) + size_t(c)];
      if (ink == 0) continue;
      ++rows;
      thin += ink <= 1;
    }
    return rows > 0 && thin * 2 > rows;
  }
  return false;
}

} // namespace

bool Tfont::hintedGlyphs(const std::string& utf8, std::vector<ThintedGlyph>& out, int32_t charExtra,
                         int64_t& advance) const {
  out.clear();
  advance = 0;
  const Impl& f = *fimpl;
  if (!f.face) return false;
  const std::vector<uint32_t> cps = decodeUtf8(utf8);
  FontStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Each glyph at the pen the text is measured with (`outline`'s advances),
  // so that the text fills the room it was measured for.
  int64_t pen = 0;
  out.reserve(cps.size());
  for (const uint32_t cp : cps) {
    const Impl::Glyph g = f.glyph(s, cp);
    if (f.hintedFailed.count(cp)) return false;
    auto it = f.hinted.find(cp);
    if (it == f.hinted.end()) {
      // Texts of many different characters (a file's captions) hint them
      // afresh rather than keep them all.
      if (f.hinted.size() + f.hintedFailed.size() >= kHintedGlyphLimit) {
        f.hinted.clear();
        f.hintedFailed.clear();
      }
      ThintedGlyph made;
      if (f.hintedSmear < 0) f.hintedSmear = boldNeedsSmear(f, s) ? 1 : 0;
      if (!renderHinted(f, g, made)) {
        f.hintedFailed.insert(cp);
        return false;
      }
      if (f.hintedSmear > 0) smearHinted(made);
      it = f.hinted.emplace(cp, std::move(made)).first;
    }
    out.push_back(it->second);
    out.back().pen = int32_t(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
    pen += int64_t(g.advance) + charExtra;
  }
  advance = pen;
  return true;
}

} // namespace korvane

#ifdef KORVANE_SANITIZE
// What fontconfig keeps for the process is left out of the leak report where
// it is allocated (FontconfigCall); this catches any of it allocated through
// another library. libdbus (loaded with the window system's services) keeps
// its per-process data likewise and frees it at no exit. A leak whose stack
// holds neither library still fails.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
#endif
