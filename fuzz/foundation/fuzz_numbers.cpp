// Number, unit and grid-reference texts on arbitrary text, as typed by the
// user or read from files. Every reader runs; where a writer exists, what it
// writes of a value that was read must read back to that value: numbers
// exactly, lengths to their decimal places, grid references to the metre,
// the unit settings text to itself.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_units.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

// Decimals enough for the 18 significant digits of any finite double.
constexpr int32_t kAllPlaces = 345;

void numbers(const std::string& s) {
  double d = 0;
  if (osNumbers().StrToDouble(s, d) && std::isfinite(d)) {
    double back = 0;
    if (!osNumbers().StrToDouble(osNumbers().DoubleToStr(d, kAllPlaces), back) || back != d)
      std::abort();
    if (!osNumbers().StrToDoubleUK(osNumbers().DoubleToStrUK(d, kAllPlaces), back) || back != d)
      std::abort();
    osNumbers().DoubleToString(d, 10);
    osNumbers().getdecplaces(d);
  }
  osNumbers().StrToDoubleUK(s, d);
  osNumbers().IsNumeric(s);
  int32_t i = 0;
  if (osNumbers().StrToInt(s, i)) {
    int32_t back = 0;
    if (!osNumbers().StrToInt(std::to_string(i), back) || back != i) std::abort();
  }
  uint32_t c = 0;
  if (osNumbers().StrToCardinal(s, c)) {
    uint32_t back = 0;
    if (!osNumbers().StrToCardinal(std::to_string(c), back) || back != c) std::abort();
  }
  osNumbers().StrToCardinal(s);
  osNumbers().strToRGB(s);
  osNumbers().StrAsBool(s);
  const uint8_t fuzzy = osNumbers().StrAsFuzzyBool(s);
  if (osNumbers().StrAsFuzzyBool(osNumbers().fuzzyBoolAsStr(fuzzy)) != fuzzy) std::abort();
  // The text as key=value lines.
  TStrings list;
  list.push_back(s);
  const size_t eq = s.find('=');
  const std::string key = eq == std::string::npos ? s : s.substr(0, eq);
  osNumbers().ReadS(s, key, "");
  osNumbers().ReadI(list, key, 0);
  osNumbers().ReadC(list, key, 0);
  osNumbers().ReadD(list, key, 0);
  osNumbers().readRGB(list, key, 0);
}

void unitTexts(const std::string& s) {
  Tunits& u = *units;
  u.clear();
  const double m = u.LinearValue(s);
  u.AreaValue(s);
  u.PaperValue(s);
  u.FontValue(s);
  // A length written to 3 decimals of a metre reads back to them.
  if (std::fabs(m) < 1e12) {
    const double back = u.LinearValue(u.LengthStrEx(m, 3, u_metric_m, false));
    if (!(std::fabs(back - m) <= 0.0005 + std::fabs(m) * 1e-12)) std::abort();
  }
  const int32_t code = u.unitNameToCode(s);
  if (code != u_no_unit) {
    u.shortUnitName(code);
    u.LongUnitsName(code);
  }
  // The settings text reads back to itself. A unit name that is not known
  // leaves a code without a name, written as an empty value, which reads as
  // metres: only texts of named units are compared.
  u.setdef(s);
  const std::string def = u.getdef();
  u.setdef(def);
  if (def.find("=\r\n") == std::string::npos && u.getdef() != def) std::abort();
  u.clear();
}

void gridRefs(const std::string& s) {
  const Tunits& u = *units;
  double x = 0, y = 0;
  if (u.OrdnanceSurveyToXY(s, x, y) && x >= 0 && x < 700000 && y >= 0 && y < 1300000) {
    double bx = -1, by = -1;
    const std::string ref = u.OrdnanceSurveyStr(x, y, u_os10);
    if (!u.OrdnanceSurveyToXY(ref, bx, by) || std::fabs(bx - x) > 0.5 || std::fabs(by - y) > 0.5)
      std::abort();
  }
  if (u.IrishGridToXY(s, x, y) && x >= 0 && x < 499999.5 && y >= 0 && y < 499999.5) {
    double bx = -1, by = -1;
    const std::string ref = u.IrishGridStr(x, y, u_os10);
    if (!u.IrishGridToXY(ref, bx, by) || std::fabs(bx - x) > 0.5 || std::fabs(by - y) > 0.5)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string s(reinterpret_cast<const char*>(data), size);
  numbers(s);
  unitTexts(s);
  gridRefs(s);
  return 0;
}
