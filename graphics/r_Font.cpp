// The font manager and the process-local font registration.
#include "graphics/r_Font.h"

#include <algorithm>

#include "platform/gdi/font.h"

namespace korvane {

std::unique_ptr<TfontMan> fontman;

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// Proportions of Arial: top gap and baseline as fractions of the em, and
// millimetres per point for capital and lower-case letters.
constexpr double arialTopGap = 0.25;
constexpr double arialBaseline = 0.905;
constexpr double ptToMM = 25.4 / 72.0;

} // namespace

bool registerAppFont(const std::string& path) {
  return addProcessFont(path);
}

namespace {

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

// Byte 0: the first byte of the name; byte 1: the last; bytes 2-3: the sum of
// byte x ((7 x position) mod 37), positions from 1, modulo 65535.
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
    if (!n.empty() && n[0] != '@') fnames.push_back(std::move(n));
  std::sort(fnames.begin(), fnames.end());
  for (const std::string& n : fnames) fids.push_back(fontId(n));
  arialId = std::find(fnames.begin(), fnames.end(), "Arial") != fnames.end() ? fontId("Arial") : 0;
  fsans = installed("Open Sans") ? "Open Sans" : installed("Lato") ? "Lato" : "Tahoma";
  antialias = true;
}

TfontMan::~TfontMan() = default;

uint32_t TfontMan::fontID(const std::string& fontname) const {
  if (fontname == "Arial") return arialId;
  const std::string l = lower(fontname);
  for (size_t i = 0; i < fnames.size(); ++i)
    if (lower(fnames[i]) == l) return fids[i];
  return arialId;
}

std::string TfontMan::fontnameFromId(uint32_t id) const {
  if (id == arialId) return "Arial";
  for (size_t i = 0; i < fnames.size(); ++i)
    if (fids[i] == id) return fnames[i];
  return "Arial";
}

bool TfontMan::installed(const std::string& name) const {
  const std::string l = lower(name);
  for (const std::string& n : fnames)
    if (lower(n) == l) return true;
  return false;
}

std::string TfontMan::getFontName(const std::string& name) const {
  if (installed(name)) return name;
  if (installed(name + " Regular")) return name + " Regular";
  if (installed(name + " Rg")) return name + " Rg";
  if (!name.empty())
    for (const std::string& n : fnames)
      if (n.compare(0, name.size(), name) == 0) return n;
  if (installed("Arial")) return "Arial";
  return fnames.empty() ? std::string() : fnames.front();
}

double TfontMan::fontfactor(const std::string& fontname, double& topgap, double& baseline,
                            double& pttomm, double& pttommLower) {
  auto it = fcache.find(fontname);
  if (it == fcache.end())
    it = fcache
             .emplace(fontname,
                      Metrics{1.0, arialTopGap, arialBaseline, ptToMM * 0.716, ptToMM * 0.519})
             .first;
  topgap = it->second.topgap;
  baseline = it->second.baseline;
  pttomm = it->second.pttomm;
  pttommLower = it->second.pttommLower;
  return it->second.factor;
}

} // namespace korvane
