// The option set of a library base-map layer and its keys (see
// r_layerPredefined.h).
#include "layers/r_layerPredefined.h"

#include <initializer_list>

#include "foundation/r_ini.h"

namespace korvane {

namespace {

bool lpdIn(int32_t code, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes)
    if (c == code) return true;
  return false;
}

// One key of the table: the codes that carry it and how it is written and read.
enum class TlpdKind { flag, number, whole, text };
struct TlpdKey {
  const char* key;
  std::initializer_list<int32_t> codes;
  TlpdKind kind;
  bool TpredefinedOptions::*flag = nullptr;
  double TpredefinedOptions::*number = nullptr;
  int32_t TpredefinedOptions::*whole = nullptr;
  std::string TpredefinedOptions::*text = nullptr;
  bool flagDefault = false;
  double numberDefault = 0;
};

const TlpdKey* lpdKeys(size_t& n) {
  using P = TpredefinedOptions;
  static const TlpdKey keys[] = {
      {"with terrain", {10, 11, 12}, TlpdKind::flag, &P::withTer},
      {"with contours", {10, 11, 12, 13, 24}, TlpdKind::flag, &P::withContours},
      {"with shade",
       {10, 11, 12, 13, 24},
       TlpdKind::flag,
       &P::withShade,
       nullptr,
       nullptr,
       nullptr,
       true},
      {"grey", {10, 11, 12}, TlpdKind::flag, &P::grey},
      {"with extra", {10, 11}, TlpdKind::flag, &P::withExtra, nullptr, nullptr, nullptr, true},
      {"with forest", {10, 11}, TlpdKind::flag, &P::withForest},
      {"with forest roads", {10, 11, 21}, TlpdKind::flag, &P::withForestRoads},
      {"contours",
       {10, 11, 12, 13, 24},
       TlpdKind::number,
       nullptr,
       &P::contourSpacing,
       nullptr,
       nullptr,
       false,
       10},
      {"shade",
       {10, 11, 12, 13, 24},
       TlpdKind::whole,
       nullptr,
       nullptr,
       &P::shadeIntensity,
       nullptr,
       false,
       30},
      {"intensity",
       {10, 11, 12, 13, 24},
       TlpdKind::whole,
       nullptr,
       nullptr,
       &P::intensity,
       nullptr,
       false,
       100},
      {"zoom factor", {16}, TlpdKind::number, nullptr, &P::zoomFactor, nullptr, nullptr, false, 1},
      {"with text", {17}, TlpdKind::flag, &P::withText, nullptr, nullptr, nullptr, true},
      {"with land registry ids", {20}, TlpdKind::flag, &P::withLandRegIds},
      {"dataset", {33}, TlpdKind::text, nullptr, nullptr, nullptr, &P::dataset},
      {"url", {33}, TlpdKind::text, nullptr, nullptr, nullptr, &P::url},
      {"dataset", {34}, TlpdKind::text, nullptr, nullptr, nullptr, &P::dataset},
  };
  n = sizeof keys / sizeof keys[0];
  return keys;
}

} // namespace

void TpredefinedOptions::clear() {
  withTer = false;
  withContours = false;
  withShade = true;
  withText = true;
  contourSpacing = 10;
  shadeIntensity = 30;
  intensity = 100;
  withForest = false;
  withForestRoads = false;
  withExtra = true;
  grey = false;
  zoomFactor = 1;
  dataset.clear();
  url.clear();
}

void TpredefinedOptions::SaveToIni(const std::string& group, TZQini& ini) const {
  size_t n = 0;
  const TlpdKey* keys = lpdKeys(n);
  for (size_t i = 0; i < n; i++) {
    const TlpdKey& k = keys[i];
    if (!lpdIn(predefined, k.codes)) continue;
    switch (k.kind) {
    case TlpdKind::flag:
      ini.writestring(group, k.key, this->*k.flag ? "yes" : "no");
      break;
    case TlpdKind::number:
      ini.writeFloatUK(group, k.key, this->*k.number);
      break;
    case TlpdKind::whole:
      ini.writeInteger(group, k.key, this->*k.whole);
      break;
    case TlpdKind::text:
      ini.writestring(group, k.key, this->*k.text);
      break;
    }
  }
}

void TpredefinedOptions::LoadFromIni(const std::string& group, const TZQini& ini) {
  size_t n = 0;
  const TlpdKey* keys = lpdKeys(n);
  for (size_t i = 0; i < n; i++) {
    const TlpdKey& k = keys[i];
    if (!lpdIn(predefined, k.codes)) continue;
    switch (k.kind) {
    case TlpdKind::flag:
      this->*k.flag = ini.readString(group, k.key, k.flagDefault ? "yes" : "no") == "yes";
      break;
    case TlpdKind::number:
      this->*k.number = ini.readFloatUK(group, k.key, k.numberDefault);
      break;
    case TlpdKind::whole:
      this->*k.whole = ini.readInteger(group, k.key, int32_t(k.numberDefault));
      break;
    case TlpdKind::text:
      this->*k.text = ini.readString(group, k.key, "");
      break;
    }
  }
}

} // namespace korvane
