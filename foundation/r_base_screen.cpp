// Screen scaling and font sizes of the environment object, read through its
// graphics services (monitor list, font manager, screen information) when
// the graphics module installed them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"

namespace korvane {

namespace {
int32_t roundEvenScreen(double v) {
  return int32_t(std::nearbyint(v));
}

bool isSepScreen(char c) {
  return c == '/' || c == '\\';
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The graphics services of the environment object the topic is part of; none
// without them.
TosGraphics* graphicsOf(TosScreen& topic) {
  return envOf(topic).fgraphics.get();
}
} // namespace

void Tos::loadFont(const std::string&, const std::string& filename) {
  if (fgraphics && isFile(filename)) fgraphics->registerFont(filename);
}

double TosScreen::ffontMagnification() {
  getdpi();
  TosGraphics* g = graphicsOf(*this);
  return g ? fffontMagnification * g->monitorFactor() : fffontMagnification;
}

double TosScreen::gpd(double p) {
  const double a = fauto != 0 ? std::fabs(fauto) : 1.0;
  return p * ffontMagnification() / fcorrect * userFontMagnification * a;
}

int32_t TosScreen::gp(double pixels) {
  return roundEvenScreen(gpd(pixels));
}

int32_t TosScreen::shrinkPixels(int32_t p) {
  return roundEvenScreen(p / ffontMagnification() * fcorrect);
}

double TosScreen::getppmm() {
  getdpi();
  return fppmm / fcorrect;
}

int32_t TosScreen::pixels(double mms) {
  const int32_t v = roundEvenScreen(mms * getppmm());
  return v == 0 && mms > 0 ? 1 : v;
}

double TosScreen::getdpi() {
  if (ffdpi == 0) {
    TosGraphics* g = graphicsOf(*this);
    ffdpi = std::max(g ? g->primaryDpi() : 96, 96);
    fffontMagnification = ffdpi / 96;
    fRawPpmm = ffdpi / 25.4;
    fppmm = fRawPpmm;
  }
  return std::max(ffdpi, 96.0) / fcorrect;
}

void TosScreen::setdesignWidth(int32_t value) {
  TosGraphics* g = graphicsOf(*this);
  const int32_t w = g ? g->screenWidth() : 0;
  fauto = value > 0 ? w / 1920.0 : 0;
}

void TosScreen::UseWindowsfontScaling() {
  // the desktop's text scaling as a dpi (96 = 100 percent)
  double applied = 96;
  if (const char* f = std::getenv("GDK_SCALE")) {
    const double v = std::atof(f);
    if (v > 0) applied = 96 * v;
  }
  fauto = -applied / 96;
}

void TosScreen::chooseDialogFont() {
  fdialogFontPending = false;
  TosGraphics* g = graphicsOf(*this);
  if (g && g->haveFonts()) fdeffontname = g->sansSerif();
  setfontname("");
}

void TosScreen::setfontname(const std::string& value) {
  settleDialogFont();
  TosGraphics* g = graphicsOf(*this);
  TosGraphics* fonts = g && g->haveFonts() ? g : nullptr;
  std::string v = value;
  const bool have = fonts && !v.empty() && fonts->fontInstalled(v);
  if (!have) {
    if (!fdeffontname.empty()) v = fdeffontname;
    if (fonts) {
      v = fonts->nearestFont(v);
      if (!fonts->fontInstalled(v)) v = fonts->sansSerif();
    }
  }
  ffontname = v;
  fontTypeFactor = fonts ? fonts->fontFactor(v, fontTypeTopFactor, fontTypeBaseline) : 1.0;
}

int32_t TosScreen::fontsize(double fonttypefactor, double height) {
  return int32_t(std::trunc(fonttypefactor * height * ffontMagnification() / fcorrect *
                            userFontMagnification));
}

int32_t TosScreen::fontsize(double height) {
  settleDialogFont();
  const bool wider = ffontname == "Lato" || ffontname == "Tahoma";
  return fontsize(wider ? fontTypeFactor * 1.05 : fontTypeFactor, height);
}

int32_t TosScreen::fontsize() {
  return std::max(fontsize(8.0), 5);
}

int32_t TosScreen::fontsize(const std::string& name, double height) {
  settleDialogFont();
  const std::string keep = ffontname;
  setfontname(name);
  const int32_t v = fontsize(height);
  setfontname(keep);
  return v;
}

int32_t TosScreen::ArialFontSize(double height) {
  const double a = fauto != 0 ? std::fabs(fauto) : 1.0;
  return int32_t(std::trunc(height * ffontMagnification() / fcorrect * userFontMagnification * a));
}

// The name is split into its root (leading separators, or a drive "C:" with
// its separator), its folder names and the file name. Candidates drop one more
// leading folder each, in its place "..." and the path's separator; after the
// last folder the root goes too. The first candidate that fits is returned,
// else the last (".../name").
std::string TosScreen::shortenedFilename(Tcanvas& canvas, int32_t maxwidth,
                                         const std::string& filename) {
  if (filename.empty() || canvas.TextWidth(filename) <= maxwidth) return filename;
  const size_t last = filename.find_last_of("/\\");
  if (last == std::string::npos) return filename;
  const char sep = filename[last];
  const std::string name = filename.substr(last + 1);
  size_t start = 0;
  while (start <= last && isSepScreen(filename[start])) ++start;
  if (start == 0 && last >= 2 && filename[1] == ':' && isSepScreen(filename[2])) start = 3;
  const std::string root = filename.substr(0, start);
  // the folders between the root and the name, each with the separator after it
  std::vector<std::string> folders;
  for (size_t i = start; i <= last;) {
    size_t j = i;
    while (j <= last && !isSepScreen(filename[j])) ++j;
    folders.push_back(filename.substr(i, j + 1 - i));
    i = j + 1;
  }
  if (folders.empty()) return filename;
  const std::string dots = std::string("...") + sep;
  std::string rest = name;
  std::vector<std::string> candidates;
  for (size_t k = folders.size(); k-- > 1;) {
    rest = folders[k] + rest;
    candidates.push_back(root + dots + rest);
  }
  std::reverse(candidates.begin(), candidates.end());
  candidates.push_back(root + dots + name);
  if (!root.empty()) candidates.push_back(dots + name);
  for (const std::string& c : candidates)
    if (canvas.TextWidth(c) <= maxwidth) return c;
  return candidates.back();
}

} // namespace korvane
