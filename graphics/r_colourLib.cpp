// TcolourLibrary: named colours and quick colours kept in "colours.ini".
#include "graphics/r_colourLib.h"

#include <algorithm>

#include "foundation/r_fileBase.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_save.h"

namespace korvane {

std::unique_ptr<TcolourLibrary> colourLibrary;

namespace {

constexpr const char* secColours = "colours";
constexpr const char* secQuick = "quick colours";

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '"')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '"')) --b;
  return s.substr(a, b - a);
}

int32_t intOr0(const std::string& s) {
  const std::string t = trimmed(s);
  if (t.empty()) return 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  return *end == 0 ? int32_t(v) : 0;
}

// Splits "colour:intensity;fill;name" into its fields.
void splitQuick(const std::string& value, std::string& colourPart, std::string& fill,
                std::string& name) {
  const size_t a = value.find(';');
  colourPart = value.substr(0, a);
  fill.clear();
  name.clear();
  if (a == std::string::npos) return;
  const size_t b = value.find(';', a + 1);
  fill = value.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos) name = trimmed(value.substr(b + 1));
}

int32_t fadeTo(int32_t colour, int32_t target, double percent) {
  Tbgr out;
  FadeColour(bgr(colour), bgr(target), percent, out);
  return colouri(out);
}

std::string keyOf(const std::string& line) {
  return line.substr(0, line.find('='));
}
std::string valueOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? "" : line.substr(eq + 1);
}

} // namespace

TcolourLibrary::TcolourLibrary() : TzqObject("") {
  ini = std::make_unique<TZQini>(osFiles().configdir() + "colours.ini");
}

TcolourLibrary::~TcolourLibrary() {
  quick.clear();
  ini.reset();
}

int32_t TcolourLibrary::count() const {
  TiniLines* s = const_cast<TZQini&>(*ini).getSection(secColours);
  return s ? s->count() : 0;
}

TiniLines& TcolourLibrary::colours() {
  return *ini->getOrCreateSection(secColours);
}

std::string TcolourLibrary::getname(int32_t index) {
  return keyOf(colours()[index]);
}

void TcolourLibrary::setname(int32_t index, const std::string& value) {
  colours().set(index, value + "=" + valueOf(colours()[index]));
  ini->changed = true;
}

Trgbp TcolourLibrary::getcolour(int32_t index) {
  return RGBPfromName(valueOf(colours()[index]));
}

void TcolourLibrary::setcolour(int32_t index, const Trgbp& c) {
  const int32_t value = c.r + 256 * c.g + 65536 * c.b;
  colours().set(index, getname(index) + "=" + colourNameFromRGBP(value, c.p));
  ini->changed = true;
}

int32_t TcolourLibrary::add(const std::string& name, int32_t colour, int32_t percent) {
  TiniLines& lines = colours();
  lines.add(name + "=" + colourNameFromRGBP(colour, percent));
  ini->changed = true;
  return lines.count() - 1;
}

void TcolourLibrary::deleteColour(int32_t index) {
  colours().del(index);
  ini->changed = true;
}

bool TcolourLibrary::getQuickColour(int32_t index, int32_t& colour, int32_t& intensity,
                                    int32_t& fillType, std::string& name) {
  const std::string value = ini->readString(secQuick, std::to_string(index), "");
  if (!value.empty()) {
    std::string colourPart, fill;
    splitQuick(value, colourPart, fill, name);
    const size_t colon = colourPart.find(':');
    colour = colourFromName(trimmed(colourPart.substr(0, colon)));
    const std::string it = colon == std::string::npos ? "" : trimmed(colourPart.substr(colon + 1));
    intensity = it.empty() ? 100 : intOr0(it);
    fillType = intOr0(fill);
    return true;
  }
  const int32_t c = index % 10, r = index / 10;
  const int32_t red = 255, blue = 255 << 16, green = 255 << 8;
  colour = fadeTo(red, blue, c / 9.0 * 100);
  colour = fadeTo(colour, green, r / 5.0 * 100);
  colour = fadeTo(colour, 0xFFFFFF, (c / 9.0) * r / 5.0 * 100);
  intensity = 100;
  fillType = 1;
  name = osText().wd("styles", "colour") + " " + std::to_string(index);
  return true;
}

bool TcolourLibrary::getQuickColour(int32_t index, int32_t& colour, int32_t& fillType,
                                    std::string& name) {
  int32_t intensity;
  getQuickColour(index, colour, intensity, fillType, name);
  colour = fadeTo(0xFFFFFF, colour, intensity);
  return true;
}

void TcolourLibrary::refreshQuickList() {
  quick.clear();
  TiniLines* s = ini->getSection(secQuick);
  if (!s) return;
  for (const std::string& line : s->strings()) {
    std::string colourPart, fill, name;
    splitQuick(valueOf(line), colourPart, fill, name);
    if (name.empty()) continue;
    if (std::any_of(quick.begin(), quick.end(), [&](const TquickRec& q) { return q.name == name; }))
      continue;
    quick.push_back(TquickRec{name, colourFromName(trimmed(colourPart)), intOr0(fill)});
  }
}

std::string TcolourLibrary::quickColourName(int32_t colour, int32_t fillType) const {
  for (const auto& q : quick)
    if (q.colour == colour && q.fillType == fillType) return q.name;
  return "";
}

void TcolourLibrary::exportQuickColours(const std::string& filename) {
  TiniLines* s = ini->getSection(secQuick);
  if (!s || s->empty()) return;
  std::string text = "[quick colours]\r\n";
  for (const std::string& line : s->strings()) text += line + "\r\n";
  std::string why;
  if (!platform::saveFileBytes(filename, text, why))
    seterr("cannot write " + filename + ": " + why);
}

bool TcolourLibrary::importQuickColours(const std::string& filename) {
  if (!r_fileBase::FileExists(filename)) return false;
  TZQini source(filename, true);
  TiniLines* s = source.getSection(secQuick);
  if (!s || s->empty()) return false;
  ini->getOrCreateSection(secQuick)->assign(s->strings());
  ini->changed = true;
  refreshQuickList();
  return true;
}

} // namespace korvane
