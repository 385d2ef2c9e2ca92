#pragma once
// Helpers shared by the record sources of the resolved legacy style.
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyVocab.h"

namespace korvane::r_style::sdef {

inline double num(const std::string& v) {
  return osNumbers().StrToDoubleUK(v);
}
inline int32_t integer(const std::string& v) {
  return osNumbers().StrToInt(v);
}
inline bool boolean(const std::string& v) {
  return osNumbers().StrAsBool(v);
}
inline void colour(const std::string& v, int32_t& c, int32_t& t) {
  styleman().colourFromName(v, c, t);
}
// A manager default with at most six decimals.
inline std::string dec(double d) {
  return osNumbers().DoubleToString(d, 6);
}
// Appends "parent.key=text" (or "key=text") with the id.
inline void list(TidStrings& out, const std::string& parent, const std::string& key,
                 const std::string& text, int64_t id) {
  osText().addListID(out, (parent.empty() ? key : parent + "." + key) + "=" + text, id);
}
inline std::string join(const std::string& a, const std::string& b) {
  return a.empty() ? b : a + "." + b;
}
// A number moved towards the value by percent.
inline void slideNum(double& field, const std::string& value, double percent) {
  const double v = num(value);
  const double r = field + (v - field) * percent / 100.0;
  if (std::isfinite(r)) field = r;
}
// A colour faded towards the value (a colour number) by percent.
inline void slideColour(int32_t& field, const std::string& value, double percent) {
  double v = std::nearbyint(num(value));
  if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) v = -1;
  field = osBlend().FadeColour(field, int32_t(v), percent);
}
// Splits a dotted key at its first "."; false when it has none.
inline bool split(const std::string& key, std::string& prefix, std::string& rest) {
  if (key.find('.') == std::string::npos) return false;
  rest = key;
  prefix = osText().GetnextEx(rest, '.');
  return true;
}
// The names of a family's codes lo..hi that have a word of their own,
// joined by ", ".
inline std::string names(Tvocab family, int32_t lo, int32_t hi) {
  std::string out;
  const std::string other = vocabOtherName(family);
  for (int32_t c = lo; c <= hi; ++c) {
    const std::string n = vocabName(family, c);
    if (n.empty() || (n == other && vocabCode(family, n) != c)) continue;
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

} // namespace korvane::r_style::sdef
