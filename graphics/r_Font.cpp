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

uint32_t TfontMan::fontId(const std::string& name) {
  uint32_t h = 2166136261u; // FNV-1a over the name's bytes
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

TfontMan::TfontMan() {
  for (std::string& n : installedFontFamilies())
    if (!n.empty() && n[0] != '@') fnames.push_back(std::move(n));
  std::sort(fnames.begin(), fnames.end());
  for (const std::string& n : fnames) fids.push_back(fontId(n));
  arialId = fontId("Arial");
  fsans = installed("Open Sans") ? "Open Sans" : installed("Lato") ? "Lato" : "Tahoma";
  antialias = true;
}

TfontMan::~TfontMan() = default;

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
