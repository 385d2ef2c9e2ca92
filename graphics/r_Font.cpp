// The font manager: the font list and ids, adding font files, measuring fonts
// against Arial and the size conversions built on those measurements.
#include "graphics/r_Font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/r_object.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/core/text_case.h"

namespace korvane {

TfontManHolder fontman;

TfontMan* TfontManHolder::get() const {
  if (!fp && farmed) {
    farmed = false;
    fp = std::make_unique<TfontMan>();
  }
  return fp.get();
}

namespace {

constexpr int32_t refPoints = 100; // size at which fonts are measured
constexpr double screenDpi = 96;   // resolution of every raster canvas

// Letter case ignored; names that differ only by it in byte order.
bool lessNoCase(const std::string& a, const std::string& b) {
  const int c = compareTextIgnoringCase(a, b);
  return c != 0 ? c < 0 : a < b;
}

int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}

// The name as single-byte Western (Windows-1252 order) text: UTF-8 decoded,
// code points up to U+00FF kept as their byte, others '?'; at most 255 bytes.
std::string ansiBytes(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size() && out.size() < 255;) {
    const unsigned char c = (unsigned char)utf8[i];
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xC0 && c < 0xE0) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    if (len > 1) {
      if (i + len > utf8.size()) break;
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | ((unsigned char)utf8[i + k] & 0x3F);
    }
    out += cp <= 0xFF ? char(cp) : '?';
    i += len;
  }
  return out;
}

} // namespace

bool registerAppFont(const std::string& path) {
  return addProcessFont(path);
}

uint32_t TfontMan::fontId(const std::string& name) {
  const std::string s = ansiBytes(name);
  if (s.empty()) return 0;
  uint32_t c = 0;
  for (size_t i = 0; i < s.size(); ++i)
    c += uint32_t((unsigned char)s[i]) * uint32_t((7 * (i + 1)) % 37);
  return uint32_t((unsigned char)s.front()) | (uint32_t((unsigned char)s.back()) << 8) |
         ((c % 65535u) << 16);
}

TfontMan::TfontMan() {
  for (std::string& n : installedFontFamilies())
    if (!n.empty() && n[0] != '@') ffonts.push_back(std::move(n));
  std::sort(ffonts.begin(), ffonts.end(), lessNoCase);
  for (const std::string& n : ffonts) {
    ffontId.push_back(fontId(n));
    if (n == "Arial") arialId = ffontId.back();
  }
  frecs.resize(ffonts.size());
  index();
  fsans = installed("Open Sans") ? "Open Sans" : installed("Lato") ? "Lato" : "Tahoma";
  antiAlias = true;
}

TfontMan::~TfontMan() = default;

void TfontMan::index() {
  fslots.clear();
  for (size_t i = 0; i < ffonts.size(); ++i) fslots.emplace(asciiLower(ffonts[i]), i);
}

size_t TfontMan::slotOf(const std::string& name) const {
  const auto it = fslots.find(asciiLower(name));
  return it == fslots.end() ? ffonts.size() : it->second;
}

uint32_t TfontMan::fontID(const std::string& fontname) const {
  if (fontname == "Arial") return arialId;
  const size_t i = slotOf(fontname);
  return i < ffonts.size() ? ffontId[i] : arialId;
}

std::string TfontMan::fontnameFromId(uint32_t id) const {
  if (id == arialId) return "Arial";
  for (size_t i = 0; i < ffonts.size(); ++i)
    if (ffontId[i] == id) return ffonts[i];
  return "Arial";
}

bool TfontMan::installed(const std::string& name) const {
  return slotOf(name) < ffonts.size();
}

std::string TfontMan::getFontName(const std::string& name) const {
  if (installed(name)) return name;
  if (installed(name + " Regular")) return name + " Regular";
  if (installed(name + " Rg")) return name + " Rg";
  if (!name.empty())
    for (const std::string& n : ffonts)
      if (n.compare(0, name.size(), name) == 0) return n;
  if (installed("Arial")) return "Arial";
  return ffonts.empty() ? std::string() : ffonts.front();
}

bool TfontMan::addTTF(const std::string& filename, const std::string& name) {
  if (installed(name)) return true;
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(filename, ec)) return false;
  if (!addProcessFont(filename)) return false;
  // insert in sorted position, keeping ids and measurements paired with their names
  const auto at = std::upper_bound(ffonts.begin(), ffonts.end(), name, lessNoCase);
  const size_t i = size_t(at - ffonts.begin());
  ffonts.insert(at, name);
  ffontId.insert(ffontId.begin() + ptrdiff_t(i), fontId(name));
  frecs.insert(frecs.begin() + ptrdiff_t(i), nullptr);
  index();
  return true;
}

Tbitmap& TfontMan::ref() {
  if (!refbm) {
    refbm = std::make_unique<Tbitmap>(1, 1);
    refbm->Canvas().Pen.Width = 1;
  }
  return *refbm;
}

// The region box of the outline of `s` drawn at (0, 0), top-left aligned, in
// the reference canvas's current font. False when the text leaves no outline.
bool TfontMan::inkBox(const std::string& s, TRect& box) {
  Tcanvas& c = ref().Canvas();
  c.applyFont();
  Tdc* dc = c.Handle();
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetBkMode(TRANSPARENT);
  dc->BeginPath();
  dc->TextOut(0, 0, s);
  dc->EndPath();
  Trgn rgn;
  if (!dc->PathToRegion(rgn) || rgn.isEmpty()) return false;
  rgn.box(box);
  return true;
}

double TfontMan::fontfactor(const std::string& fontname, double& topgap, double& baseline,
                            double& pttomm, double& pttommLower) {
  const size_t slot = slotOf(fontname);
  if (slot < ffonts.size() && frecs[slot]) {
    const TfontRec& r = *frecs[slot];
    topgap = r.top;
    baseline = r.baseline;
    pttomm = r.pttomm;
    pttommLower = r.pttommLower;
    return r.height;
  }
  ++measurements;
  Tcanvas& c = ref().Canvas();
  // The name may be the reference canvas's own font name (an extent by name
  // measures on that canvas), and that caller reads the canvas font on after:
  // measure a copy of the name and give the canvas its font back.
  const std::string name = fontname;
  const TcanvasFont kept = c.Font;
  c.Pen.Width = 1;
  c.Font = TcanvasFont{}; // plain style, unturned, whatever the last caller left
  c.Font.SetSize(refPoints);
  c.Font.Name = "Arial";
  TRect a0, m0;
  inkBox("A", a0);
  inkBox("m", m0);
  const double capArial = (a0.bottom - a0.top) / double(refPoints);
  c.Font.Name = name;
  TRect a = a0, m = m0;
  double factor = 1;
  if (inkBox("A", a)) {
    if (a.bottom != a.top) factor = capArial / ((a.bottom - a.top) / double(refPoints));
    if (!inkBox("m", m)) m = TRect{};
  } else {
    a = a0;
    m = m0;
  }
  dpi = int32_t(screenDpi);
  const double perPoint = dpi * double(refPoints) / 25.4;
  topgap = a.top / double(refPoints);
  baseline = a.bottom / double(refPoints);
  pttomm = (a.bottom - a.top) / perPoint;
  pttommLower = (m.bottom - m.top) / perPoint;
  c.Font = kept;
  if (slot < ffonts.size())
    frecs[slot] =
        std::make_unique<TfontRec>(TfontRec{topgap, baseline, pttomm, pttommLower, factor});
  return factor;
}

double TfontMan::fontfactor(const std::string& fontname, double& topgap) {
  double b, p, pl;
  return fontfactor(fontname, topgap, b, p, pl);
}

double TfontMan::fontfactor(const std::string& fontname) {
  double t;
  return fontfactor(fontname, t);
}

double TfontMan::fontsize(const std::string& fontname, double mms) {
  double t, b, p, pl;
  fontfactor(fontname, t, b, p, pl);
  return p > 0 ? mms / p : 0;
}

int32_t TfontMan::fontsizePx(const std::string& fontname, double mms) {
  return roundEven(fontsize(fontname, mms));
}

double TfontMan::fontsizemm(const std::string& fontname, double points) {
  double t, b, p, pl;
  fontfactor(fontname, t, b, p, pl);
  return points * p;
}

double TfontMan::MMtoPoints(const std::string& fontname) {
  return fontsize(fontname, 1);
}

double TfontMan::ppmm(const Tcanvas&) const {
  return screenDpi / 25.4;
}

int32_t TfontMan::fontHeight(const Tcanvas&, const std::string& fontname, double mms) {
  return -roundEven(fontsize(fontname, mms) * screenDpi / 72);
}

int32_t TfontMan::fontHeight(const Tcanvas&, const std::string& fontname, double ppmm, double mms) {
  return -roundEven(fontsize(fontname, mms) * ppmm * 25.4 / 72);
}

int32_t TfontMan::fontHeight(Tcanvas& canvas, double visualHeight) {
  return -roundEven(fontsize(canvas.Font.Name, visualHeight / ppmm(canvas)) * screenDpi / 72);
}

double TfontMan::VisualFontHeight(const Tcanvas& canvas) {
  double t, b, p, pl;
  fontfactor(canvas.Font.Name, t, b, p, pl);
  // the point size of the font's pixel height, unrounded
  const double points = std::abs(canvas.Font.Height) * 72.0 / screenDpi;
  return std::abs(points * p * ppmm(canvas)) * dpi / screenDpi;
}

std::optional<TlogFont> TfontMan::anglefont(int32_t height, int32_t angle10, bool bold, bool italic,
                                            const std::string& font) const {
  std::string name = font;
  const size_t br = name.find('[');
  if (br != std::string::npos) name = name.substr(0, br > 0 ? br - 1 : 0);
  if (name.empty()) return std::nullopt;
  TlogFont lf;
  lf.faceName = name;
  lf.height = -height;
  lf.escapement = lf.orientation = angle10 != 0 ? -angle10 : 0;
  lf.weight = bold ? FW_BOLD : FW_NORMAL;
  lf.italic = italic;
  return lf;
}

void TfontMan::DisableAntiAliasing(TcanvasFont& font) {
  font.Quality = NONANTIALIASED_QUALITY;
}

Tcanvas& TfontMan::refCanvas(const std::string& fontname, int32_t fontsize) {
  Tcanvas& c = ref().Canvas();
  c.Font.SetSize(fontsize);
  c.Font.Name = fontname;
  return c;
}

int32_t TfontMan::TextWidth(const std::string& fontname, int32_t fontsize, const std::string& s) {
  return refCanvas(fontname, fontsize).TextWidth(s);
}

int32_t TfontMan::CharactersInFont(Tcanvas& canvas) {
  charsInFont.clear();
  canvas.applyFont();
  Tdc* dc = canvas.Handle();
  if (!dc) return 0;
  std::string text;
  for (const auto& [first, count] : dc->font().unicodeRanges())
    for (uint32_t code = first; code < first + count; ++code) {
      if (code <= 32) continue;
      text.clear();
      appendUtf8(text, char32_t(code));
      if (canvas.TextWidth(text) > 0) charsInFont.push_back(int32_t(code));
    }
  return int32_t(charsInFont.size());
}

} // namespace korvane
