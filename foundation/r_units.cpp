// Units of measure and value texts: TunitsRec (clear, saveToList, loadFromIni,
// saveToIni), Tunits names and codes (shortUnitName, LongUnitName,
// rawLongUnitsName, LongUnitsName, unitNameToCode), conversions (ToMetric,
// FromMetric, LinearValue, AreaValue, PaperValue, FontValue), texts
// (commaize, simplelengthStrEx, simpleareaStrEx, LengthStrEx, LengthStrLeast,
// areaStrEx, anglestr, EastWestStr, NorthSouthStr, CoordStr, LinearDim,
// AppropriateLinearDim, AppropriateAreaDim, appropriateLengthUnits) and the
// definition text (getdef, setdef).
#include "foundation/r_units.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_ini.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "platform/core/text_case.h"

namespace korvane {

std::unique_ptr<Tunits> units;

namespace {

constexpr double kYard = 0.9144;            // metres per yard
constexpr double kMile = 1609.344;          // metres per mile
constexpr double kSurveyFoot = 0.304800609; // metres per US survey foot
constexpr double kChain = 20.1168;          // metres per chain
constexpr double kSqYard = 0.83612736;      // square metres per square yard
constexpr double kSqMile = 2589988.110336;  // square metres per square mile
constexpr double kAcre = 4046.8564224;      // square metres per acre
constexpr double kSqSurveyFoot = 0.092903411;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr const char* kInchMark = "\"";

struct UnitNames {
  int32_t code;
  const char* shortName; // none: the long singular name
  const char* longName;  // none: empty
  const char* plural;    // none: empty
  bool longAsIs;         // the long name is not translated
};

constexpr UnitNames kUnitNames[] = {
    {0, nullptr, "metric (automatic)", "metric", false},
    {1, "km", "Kilometre", "Kilometres", false},
    {2, "m", "metre", "metres", false},
    {3, "cm", "centimetre", "centimetres", false},
    {4, "mm", "millimetre", "millimetres", false},
    {5, "µm", "micrometre", "micrometres", false},
    {6, "nm", "nanometre", "nanometres", false},
    {7, "pm", "picometre", "picometres", false},
    {50, nullptr, "imperial (automatic)", "imperial", false},
    {51, "miles", "mile", "miles", false},
    {52, "yd", "yard", "yards", false},
    {53, "ft", "foot", "feet", false},
    {54, "inches", "inch", "inches", false},
    {55, "pt", "point", "points", false},
    {56, nullptr, "feet and inches", "feet and inches", true},
    {57, nullptr, "yards and inches", "yards and inches", true},
    {58, nullptr, "miles and yards", "miles and yards", true},
    {59, nullptr, "miles and feet", "miles and feet", true},
    {60, nullptr, "miles, feet and inches", "miles, feet and inches", true},
    {61, nullptr, "miles, yards and inches", "miles, yards and inches", true},
    {62, "survey ft", "US survey foot", "US survey feet", false},
    {63, "chains", "chain", "chains", false},
    {80, nullptr, nullptr, "uk national grid - km", false},
    {81, nullptr, nullptr, "uk national grid - 100m", false},
    {82, nullptr, nullptr, "uk national grid - 10m", false},
    {83, nullptr, nullptr, "uk national grid - metres", false},
    {84, nullptr, nullptr, "ordnance survey land parcel", false},
    {100, nullptr, "metric (automatic)", "metric area", false},
    {101, "km²", "square kilometre", "square kilometres", false},
    {102, "ha", "hectare", "hectares", false},
    {103, "m²", "square metre", "square metres", false},
    {104, "cm²", "square centimetre", "square centimetres", false},
    {105, "mm²", "square millimetre", "square millimetres", false},
    {106, "µm²", "square micrometre", "square micrometres", false},
    {107, "nm²", "square nanometre", "square nanometres", false},
    {150, nullptr, "imperial (automatic)", "imperial area", false},
    {151, "mile²", "square mile", "square miles", false},
    {152, "acre", "acre", "acres", false},
    {153, "yd²", "square yard", "square yards", false},
    {154, "ft²", "square foot", "square feet", false},
    {155, "inch²", "square inch", "square inches", false},
    {156, "survey ft²", "square survey foot", "square survey feet", false},
    {200, "°", "degree", "degrees", false},
    {201, nullptr, "degrees and minutes", "degrees and minutes", false},
    {202, nullptr, "degrees, minutes, and seconds", "degrees, minutes and seconds", false},
    {203, "rad", "radian", "radians", false},
    {204, "'", "minute", "minutes", false},
    {205, "\"", "second", "seconds", false},
    {206, "gon", "grad", "grads", false},
    {207, "px", "pixel", "pixels", false},
    {250, "object", "object", "objects", false},
};

const UnitNames* namesOf(int32_t code) {
  for (const auto& n : kUnitNames)
    if (n.code == code) return &n;
  return nullptr;
}

// Short names that are written as they stand (symbols).
bool shortAsIs(int32_t code) {
  return code >= 200 && code <= 207;
}

// Names read by unitNameToCode, in the order they are compared.
struct NameCode {
  const char* name;
  int32_t code;
};
constexpr NameCode kAreaNames[] = {
    {"metric", 0},
    {"metric area", 100},
    {"imperial", 50},
    {"imperial area", 150},
    {"objects", 250},
    {"none", 250},
    {"square kilometres", 101},
    {"hectares", 102},
    {"ha", 102},
    {"square metres", 103},
    {"square centimetres", 104},
    {"square millimetres", 105},
    {"square micrometres", 106},
    {"square nanometres", 107},
    {"square miles", 151},
    {"acres", 152},
    {"square yards", 153},
    {"square feet", 154},
    {"square survey feet", 156},
    {"square inches", 155},
};
constexpr NameCode kLengthNames[] = {
    {"kilometres", 1},
    {"km", 1},
    {"metres", 2},
    {"m", 2},
    {"centimetres", 3},
    {"cm", 3},
    {"millimetres", 4},
    {"mm", 4},
    {"micrometres", 5},
    {"nanometres", 6},
    {"picometres", 7},
    {"miles", 51},
    {"yards", 52},
    {"yd", 52},
    {"feet", 53},
    {"ft", 53},
    {"'", 53},
    {"inches", 54},
    {"\"", 54},
    {"points", 55},
    {"pt", 55},
    {"feet and inches", 56},
    {"yards and inches", 57},
    {"miles and yards", 58},
    {"miles and feet", 59},
    {"miles, feet and inches", 60},
    {"miles, yards and inches", 61},
    {"us survey feet", 62},
    {"uk national grid - metres", 83},
    {"uk national grid - 10m", 82},
    {"uk national grid - 100m", 81},
    {"uk national grid - km", 80},
    {"ordnance survey land parcel", 84},
};
constexpr NameCode kAngleNames[] = {
    {"degrees", 200},
    {"minutes", 204},
    {"seconds", 205},
    {"degrees and minutes", 201},
    {"degrees, minutes and seconds", 202},
    {"radians", 203},
    {"grads", 206},
    {"pixels", 207},
};

// Keys of the settings: settings-file key, definition key, the field, and
// whether it holds a unit code (else a count) with its default.
struct SettingKey {
  const char* fileKey;
  const char* defKey;
  int32_t TunitsRec::*field;
  bool isUnit;
  int32_t def;
};
constexpr SettingKey kKeys[] = {
    {"linear", "linear", &TunitsRec::LinearUnits, true, 2},
    {"linear dec places", "linear places", &TunitsRec::LinearDecPlaces, false, 3},
    {"area", "area", &TunitsRec::AreaUnits, true, 102},
    {"area dec places", "area places", &TunitsRec::areaDecPlaces, false, 2},
    {"angle", "angle", &TunitsRec::angleUnits, true, 200},
    {"angle dec places", "angle places", &TunitsRec::angleDecPlaces, false, 2},
    {"lat long", "latlong", &TunitsRec::latlongUnits, true, 200},
    {"lat long dec places", "latlong places", &TunitsRec::latlongDecPlaces, false, 6},
    {"paper", "paper", &TunitsRec::PaperUnits, true, 4},
    {"paper dec places", "paper places", &TunitsRec::PaperDecplaces, false, 2},
    {"font", "font", &TunitsRec::FontUnits, true, 4},
    {"font dec places", "font places", &TunitsRec::FontDecplaces, false, 2},
    {"altitude", "altitude", &TunitsRec::altitudeUnits, true, 2},
    {"altitude dec places", "altitude places", &TunitsRec::altitudeDecPlaces, false, 3},
    {"OS digits", "os digits", &TunitsRec::osdigits, false, 8},
};

// Plural name of a unit code as settings store it (no object needed).
std::string pluralOf(int32_t code) {
  const UnitNames* n = namesOf(code);
  return n && n->plural ? n->plural : "";
}

// Reads a unit name without the custom units (settings never hold them).
int32_t codeOfName(const std::string& name) {
  static Tunits plain;
  return plain.unitNameToCode(name);
}

double frac(double v) {
  return v - std::floor(v);
}

// Splits `value` of a large unit into whole large units and the rest in small
// units (`per` small units to one large), carrying when the rest would be
// written as a whole large unit at `places` decimals (so 2 ft 12.0 inches is
// written 3 ft 0.0 inches).
void splitUnits(double value, double per, int32_t places, double& whole, double& rest) {
  whole = std::floor(value);
  rest = frac(value) * per;
  if (osNumbers().StrToDoubleUK(osNumbers().DoubleToStrUK(rest, places)) >= per) {
    whole += 1;
    rest = std::max(0.0, rest - per);
  }
}

// The separators that commaize and the trimming routines use.
std::string decimalInUse() {
  return osNumbers().UKformatDecimals ? "." : osNumbers().decimalseparator;
}
std::string thousandInUse() {
  return osNumbers().UKformatDecimals ? "," : osNumbers().thousandseparator;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return !tail.empty() && s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Settings record

void TunitsRec::clear() {
  for (const auto& k : kKeys) this->*k.field = k.def;
}

void TunitsRec::saveToList(std::vector<std::string>& list) const {
  list.push_back("[units]");
  for (const auto& k : kKeys) {
    const int32_t v = this->*k.field;
    list.push_back(std::string(k.fileKey) + "=" + (k.isUnit ? pluralOf(v) : std::to_string(v)));
  }
  list.push_back("");
}

void TunitsRec::loadFromIni(TZQini& ini) {
  for (const auto& k : kKeys) {
    if (k.isUnit)
      this->*k.field = codeOfName(ini.readString("units", k.fileKey, pluralOf(k.def)));
    else
      this->*k.field = ini.readInteger("units", k.fileKey, k.def);
  }
}

void TunitsRec::saveToIni(TZQini& ini) const {
  for (const auto& k : kKeys) {
    const int32_t v = this->*k.field;
    if (k.isUnit)
      ini.writestring("units", k.fileKey, pluralOf(v));
    else
      ini.writeInteger("units", k.fileKey, v);
  }
}

// ---------------------------------------------------------------------------
// Names and codes

Tunits::Tunits() {
  setdef("");
}

std::string Tunits::LongUnitName(int32_t code) {
  if (code == u_custom_length)
    return customLengthUnit.empty() ? "" : osText().wd("units", customLengthUnit);
  if (code == u_custom_area)
    return customAreaUnit.empty() ? "" : osText().wd("units", customAreaUnit);
  const UnitNames* n = namesOf(code);
  if (!n || !n->longName) return "";
  return n->longAsIs ? n->longName : osText().wd("units", n->longName);
}

std::string Tunits::shortUnitName(int32_t code) {
  if (code == u_custom_length || code == u_custom_area) return LongUnitName(code);
  const UnitNames* n = namesOf(code);
  if (!n || !n->shortName) return LongUnitName(code);
  return shortAsIs(code) ? n->shortName : osText().wd("units", n->shortName);
}

std::string Tunits::rawLongUnitsName(int32_t code) const {
  if (code == u_custom_length) return customLengthUnit;
  if (code == u_custom_area) return customAreaUnit;
  return pluralOf(code);
}

std::string Tunits::LongUnitsName(int32_t code) {
  if (code > 1000) {
    std::string singular = LongUnitName(code - 1000);
    return singular.empty() ? "" : "per " + singular;
  }
  std::string plural = rawLongUnitsName(code);
  if (plural.empty() || code == u_custom_length || code == u_custom_area) return plural;
  return osText().wd("units", plural);
}

int32_t Tunits::unitNameToCode(const std::string& name) const {
  std::string n = asciiLower(name.empty() ? std::string("metres") : name);
  if (n.rfind("per ", 0) == 0) {
    const std::string rest = n.substr(4);
    if (rest == "foot") return 1053;
    if (rest == "square foot") return 1154;
    if (rest == "square survey foot") return 1156;
    if (rest == "inch") return 1054;
    if (rest == "square inch") return 1155;
    // "per hectare" reads the plural "hectares"; a rest that names no unit
    // gives no unit rather than 1000 + -1000.
    const int32_t code = unitNameToCode(rest + "s");
    return code == u_no_unit ? u_no_unit : 1000 + code;
  }
  size_t colon = n.find(':');
  if (colon != std::string::npos) n = n.substr(colon + 1);
  n = osText().Trim(n);
  for (const auto& e : kAreaNames)
    if (n == e.name) return e.code;
  if (!customAreaUnit.empty() && n == asciiLower(customAreaUnit)) return u_custom_area;
  for (const auto& e : kLengthNames)
    if (n == e.name) return e.code;
  if (!customLengthUnit.empty() && n == asciiLower(customLengthUnit)) return u_custom_length;
  for (const auto& e : kAngleNames)
    if (n == e.name) return e.code;
  return u_no_unit;
}

// ---------------------------------------------------------------------------
// Conversions

double Tunits::ToMetric(double value, int32_t code) const {
  switch (code) {
  case 1:
    return value * 1000;
  case 3:
    return value / 100;
  case 4:
    return value / 1000;
  case 5:
  case 105:
    return value / 1e6;
  case 6:
    return value / 1e9;
  case 7:
  case 106:
    return value / 1e12;
  case 51:
  case 58:
  case 59:
  case 60:
  case 61:
    return value * kMile;
  case 52:
  case 57:
    return value * kYard;
  case 53:
  case 56:
    return (value * kYard) / 3;
  case 54:
    return (value * kYard) / 36;
  case 55:
    return (value * kYard) / 2592;
  case 62:
    return value * kSurveyFoot;
  case 63:
    return value * kChain;
  case 101:
    return value * 1e6;
  case 102:
    return value * 10000;
  case 104:
    return value / 10000;
  case 151:
    return value * kSqMile;
  case 152:
    return value * kAcre;
  case 153:
    return value * kSqYard;
  case 154:
    return (value * kSqYard) / 9;
  case 155:
    return (value * kSqYard) / 1296;
  case 156:
    return value * kSqSurveyFoot;
  case 203:
    return value * kDegPerRad;
  case 206:
    return value * 360 / 400;
  default:
    return value;
  }
}

double Tunits::FromMetric(double value, int32_t code) {
  switch (code) {
  case 0:
    code = value >= 1000    ? 1
           : value >= 1     ? 2
           : value >= 0.001 ? 4
           : value >= 1e-6  ? 5
           : value >= 1e-9  ? 6
           : value >= 1e-12 ? 7
                            : 0;
    defaultUnit = code;
    break;
  case 100:
    code = value >= 1e6 ? 101 : value >= 10000 ? 102 : value >= 1 ? 103 : value >= 1e-6 ? 105 : 106;
    defaultUnit = code;
    break;
  case 50:
    code = value >= 1760 / kYard      ? 51
           : value >= 1 / kYard       ? 52
           : value >= 1 / (3 * kYard) ? 53
                                      : 54;
    defaultUnit = code;
    break;
  case 150:
    code = value >= 3097600 / kSqYard ? 151
           : value >= 4840 / kSqYard  ? 152
           : value >= 1 / kSqYard     ? 153
           : value >= 1 / (9 * kYard) ? 154
                                      : 155;
    defaultUnit = code;
    break;
  default:
    break;
  }
  switch (code) {
  case 1:
    return value / 1000;
  case 3:
    return value * 100;
  case 4:
    return value * 1000;
  case 5:
  case 105:
    return value * 1e6;
  case 6:
    return value * 1e9;
  case 7:
  case 106:
    return value * 1e12;
  case 51:
  case 58:
  case 59:
  case 60:
  case 61:
    return value / kMile;
  case 52:
  case 57:
    return value / kYard;
  case 53:
  case 56:
    return value * 3 / kYard;
  case 54:
    return value * 36 / kYard;
  case 55:
    return value * 2592 / kYard;
  case 62:
    return value / kSurveyFoot;
  case 63:
    return value / kChain;
  case 79:
    return value * customLengthFactor;
  case 101:
    return value / 1e6;
  case 102:
    return value / 10000;
  case 104:
    return value * 10000;
  case 151:
    return value / kSqMile;
  case 152:
    return value / kAcre;
  case 153:
    return value / kSqYard;
  case 154:
    return value * 9 / kSqYard;
  case 155:
    return value * 1296 / kSqYard;
  case 156:
    return value / kSqSurveyFoot;
  case 199:
    return value * customAreaFactor;
  case 203:
    return value * kRadPerDeg;
  case 206:
    return value * 400 / 360;
  default:
    return value;
  }
}

// A typed number in unit `code` to metres (square metres); 0 when the text
// is not a number or its value in metres is beyond a 64-bit float ("1e308"
// kilometres), so no infinity reaches the caller.
double Tunits::valueOfText(const std::string& text, int32_t code) const {
  const double v = ToMetric(osNumbers().StrToDouble(text), code);
  return std::isfinite(v) ? v : 0;
}

double Tunits::LinearValue(const std::string& text) const {
  return valueOfText(text, LinearUnits);
}
double Tunits::AreaValue(const std::string& text) const {
  return valueOfText(text, AreaUnits);
}
double Tunits::PaperValue(const std::string& text) const {
  return valueOfText(text, PaperUnits);
}
double Tunits::FontValue(const std::string& text) const {
  return valueOfText(text, FontUnits);
}

// ---------------------------------------------------------------------------
// Texts

std::string Tunits::commaize(const std::string& text) const {
  if (text.size() <= 2) return text;
  const std::string dec = decimalInUse(), thou = thousandInUse();
  std::string sign, rest = text;
  if (rest[0] == '-') {
    sign = "-";
    rest.erase(0, 1);
  }
  size_t p = dec.empty() ? std::string::npos : rest.find(dec);
  if (p == std::string::npos) p = rest.size();
  std::string out;
  for (size_t i = 0; i < p; ++i) {
    if (i > 0 && (p - i) % 3 == 0) out += thou;
    out += rest[i];
  }
  out.append(rest, p, std::string::npos);
  return sign + out;
}

std::string Tunits::simplelengthStrEx(double value, int32_t decplaces) const {
  if (decplaces < 0) decplaces = osNumbers().getdecplaces(value, 2);
  return commaize(fixedDecimal ? osNumbers().DoubleToStr(value, decplaces)
                               : osNumbers().DoubleToString(value, decplaces));
}

std::string Tunits::simpleareaStrEx(double value, int32_t decplaces) const {
  return commaize(osNumbers().DoubleToStr(value, decplaces < 0 ? 2 : decplaces));
}

std::string Tunits::lengthSuffix(int32_t code) {
  switch (code) {
  case 1:
    return " " + osText().wd("units", "km");
  case 2:
    return " " + osText().wd("units", "m");
  case 3:
    return " " + osText().wd("units", "cm");
  case 4:
    return " " + osText().wd("units", "mm");
  case 5:
    return " " + osText().wd("units", "µm");
  case 6:
    return " " + osText().wd("units", "nm");
  case 7:
    return " " + osText().wd("units", "pm");
  case 51:
    return "  " + osText().wd("units", "miles");
  case 52:
    return " " + osText().wd("units", "yd");
  case 53:
    return " " + osText().wd("units", "ft");
  case 54:
    return std::string(" ") + kInchMark;
  case 55:
    return " " + osText().wd("units", "pt");
  case 62:
    return " " + osText().wd("units", "ft US");
  case 79:
    return "  " + customLengthUnit;
  default:
    return "";
  }
}

std::string Tunits::LengthStrEx(double value, int32_t decplaces, int32_t code, bool withUnits) {
  const bool negative = value < 0;
  const double v = std::fabs(value);
  auto suffix = [&](int32_t c) { return withUnits ? lengthSuffix(c) : std::string(); };
  auto word = [&](const char* w) {
    return withUnits ? " " + osText().wd("units", w) : std::string();
  };
  std::string t;
  switch (code) {
  case 0:
    if (v >= 1000) {
      int32_t dp = wantdecplaces ? decplaces : (v >= 100000 ? 0 : 3);
      t = simplelengthStrEx(v / 1000, dp) + suffix(1);
    } else if (v >= 1) {
      t = simplelengthStrEx(v, decplaces) + suffix(2);
    } else if (v >= 0.001) {
      t = simplelengthStrEx(v * 1000, decplaces) + suffix(4);
    } else if (v >= 1e-6) {
      t = simplelengthStrEx(v * 1e6, decplaces) + suffix(5);
    } else if (v >= 1e-9) {
      t = simplelengthStrEx(v * 1e9, decplaces) + suffix(6);
    } else if (v >= 1e-12) {
      t = simplelengthStrEx(v * 1e12, decplaces) + suffix(7);
    }
    break;
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 51:
  case 52:
  case 53:
  case 54:
  case 55:
  case 62:
  case 63:
    t = simplelengthStrEx(FromMetric(v, code), decplaces) + suffix(code);
    break;
  case 50: {
    const double y = v / kYard;
    if (y >= 176000)
      t = simplelengthStrEx(y / 1760, 0) + word("miles");
    else if (y >= 1760)
      t = simplelengthStrEx(y / 1760, decplaces) + word("miles");
    else if (3 * y >= 100)
      t = simplelengthStrEx(y, decplaces) + word("yds");
    else if (3 * y >= 1)
      t = simplelengthStrEx(3 * y, decplaces) + word("ft");
    else
      t = simplelengthStrEx(36 * y, decplaces) + (withUnits ? std::string(" ") + kInchMark : "");
    break;
  }
  case 56: {
    double feet = 0, inches = 0;
    splitUnits(v * 3 / kYard, 12, decplaces, feet, inches);
    const std::string ft = simplelengthStrEx(feet, 0), in = simplelengthStrEx(inches, decplaces);
    t = withUnits ? ft + " ft " + in + " " + kInchMark : ft + ":" + in;
    break;
  }
  case 57: {
    double yards = 0, inches = 0;
    splitUnits(v / kYard, 36, decplaces, yards, inches);
    t = simplelengthStrEx(yards, 0) + " " + osText().wd("units", "yd") + " " +
        simplelengthStrEx(inches, decplaces) + kInchMark;
    break;
  }
  case 58:
  case 59: {
    double miles = 0, part = 0;
    splitUnits(v / kMile, code == 58 ? 1760 : 5280, decplaces, miles, part);
    const std::string mi = simplelengthStrEx(miles, 0), pt = simplelengthStrEx(part, decplaces);
    t = withUnits ? mi + " miles" + pt + (code == 58 ? " yd" : " ft") : mi + ":" + pt;
    break;
  }
  case 60:
  case 61: {
    const double per = code == 60 ? 5280 : 1760, inchesPer = code == 60 ? 12 : 36;
    const double m = v / kMile;
    double miles = std::floor(m), middle = 0, inches = 0;
    splitUnits(frac(m) * per, inchesPer, decplaces, middle, inches);
    if (middle >= per) {
      middle -= per;
      miles += 1;
    }
    const std::string mi = simplelengthStrEx(miles, 0), md = simplelengthStrEx(middle, 0);
    const std::string in = simplelengthStrEx(inches, decplaces);
    t = withUnits ? mi + " miles" + md + (code == 60 ? " ft" : " yd") + in + kInchMark
                  : mi + ":" + md + ":" + in;
    break;
  }
  case 79:
    t = simpleareaStrEx(v * customLengthFactor, decplaces) + suffix(79);
    break;
  case 200:
  case 201:
  case 202:
    t = anglestr(v * kDegPerRad, withUnits);
    break;
  case 203:
  case 206:
    t = anglestr(v, withUnits);
    break;
  default:
    t = simplelengthStrEx(v, decplaces);
    break;
  }
  return negative && !t.empty() ? "-" + t : t;
}

std::string Tunits::LengthStrLeast(double value, bool withUnits) {
  const std::string full = LengthStr(value, withUnits);
  std::string number = full, unit;
  if (withUnits) {
    size_t blank = full.find(' ');
    if (blank != std::string::npos) {
      number = full.substr(0, blank);
      unit = full.substr(blank + 1);
    }
  }
  const std::string dec = decimalInUse();
  while (!dec.empty() && number.find(dec) != std::string::npos &&
         (endsWith(number, "0") || endsWith(number, dec))) {
    number.erase(number.size() - (endsWith(number, dec) ? dec.size() : 1));
  }
  if (LinearUnits == u_metric_m && value > 0 && withUnits &&
      value / 1000 == std::floor(value / 1000) && endsWith(number, "000")) {
    number.erase(number.size() - 3);
    if (endsWith(number, thousandInUse())) number.erase(number.size() - thousandInUse().size());
    unit = "Km";
  }
  return withUnits ? number + " " + unit : number;
}

std::string Tunits::areaStrEx(double value, int32_t decplaces, bool withUnits) {
  auto word = [&](const std::string& w) {
    return withUnits ? " " + osText().wd("units", w) : std::string();
  };
  switch (AreaUnits) {
  case 0:
  case 100:
    if (value >= 1e8) return simpleareaStrEx(value / 1e6, 0) + word("km²");
    if (value >= 1e6) return simpleareaStrEx(value / 1e6, 2) + word("km²");
    if (value >= 1000) return simpleareaStrEx(value / 10000, decplaces) + word("ha");
    if (value >= 1) return simpleareaStrEx(value, decplaces) + word("m²");
    if (value >= 1e-4) return simpleareaStrEx(value * 10000, decplaces) + word("cm²");
    if (value >= 1e-6) return simpleareaStrEx(value * 1e6, decplaces) + word("mm²");
    if (value >= 1e-12) return simpleareaStrEx(value * 1e12, decplaces) + word("µm²");
    if (value >= 1e-18) return simpleareaStrEx(value * 1e18, decplaces) + word("nm²");
    return "";
  case 50: {
    const double y = value / kSqYard;
    if (y > 3.0976e8) return simpleareaStrEx(y / 3097600, 0) + word("mile²");
    if (y > 3097600) return simpleareaStrEx(y / 3097600, 2) + word("mile²");
    if (y > 4840) return simpleareaStrEx(y / 4840, decplaces) + word("acres");
    if (y > 1) return simpleareaStrEx(y, decplaces) + word("yd²");
    if (9 * y > 1) return simpleareaStrEx(9 * y, decplaces) + word("ft²");
    return simpleareaStrEx(1296 * y, decplaces) + word("inch²");
  }
  case 101:
    return simpleareaStrEx(value / 1e6, decplaces) + word("km²");
  case 102:
    return simpleareaStrEx(value / 10000, decplaces) + word("ha");
  case 103:
    return simpleareaStrEx(value, decplaces) + word("m²");
  case 104:
    return simpleareaStrEx(value * 10000, decplaces) + word("cm²");
  case 105:
    return simpleareaStrEx(value * 1e6, decplaces) + word("mm²");
  case 106:
    return simpleareaStrEx(value * 1e12, decplaces) + word("µm²");
  case 107:
    return simpleareaStrEx(value * 1e18, decplaces) + word("nm²");
  case 151:
    return simpleareaStrEx(value / kSqMile, decplaces) + word("mile²");
  case 152:
    return simpleareaStrEx(value / kAcre, decplaces) + word("acres");
  case 153:
    return simpleareaStrEx(value / kSqYard, decplaces) + word("yd²");
  case 154:
    return simpleareaStrEx(value * 9 / kSqYard, decplaces) + word("ft²");
  case 155:
    return simpleareaStrEx(value * 1296 / kSqYard, decplaces) + word("inch²");
  case 156:
    return simpleareaStrEx(value / kSqSurveyFoot, decplaces) + word("ft² US");
  case 199:
    return simpleareaStrEx(value * customAreaFactor, decplaces) +
           (withUnits ? " " + customAreaUnit : std::string());
  default:
    return "";
  }
}

std::string Tunits::anglestr(double value, int32_t decplaces, bool withUnits,
                             int32_t angleUnitCode) {
  if (!std::isfinite(value)) return ""; // no angle to write
  const bool negative = value < 0;
  const double v = std::fabs(value);
  std::string t;
  switch (angleUnitCode) {
  case 200:
    t = osNumbers().DoubleToStr(v, decplaces) + (withUnits ? "°" : "");
    break;
  case 202: {
    // whole minutes stay a float: no value converts to int
    double d = std::floor(v);
    const double mf = (v - d) * 60;
    double m = std::floor(mf);
    std::string s = osNumbers().DoubleToStr((mf - m) * 60, decplaces);
    if (s.rfind("60", 0) == 0) {
      s = osNumbers().DoubleToStr(0, decplaces);
      if (++m >= 60) {
        m = 0;
        d += 1;
      }
    }
    const std::string deg = osNumbers().DoubleToStr(d, 0);
    const std::string min = (m < 10 ? "0" : "") + osNumbers().DoubleToStr(m, 0, ".");
    t = withUnits ? deg + "° " + min + "' " + s + kInchMark : deg + ":" + min + ":" + s;
    break;
  }
  case 203:
    t = osNumbers().DoubleToStr(v * kRadPerDeg, decplaces) +
        (withUnits ? " " + osText().wd("units", "radians") : "");
    break;
  case 206:
    t = osNumbers().DoubleToStr(v * 400 / 360, decplaces) +
        (withUnits ? " " + osText().wd("units", "grads") : "");
    break;
  default: {
    double d = std::floor(v);
    std::string m = osNumbers().DoubleToStr((v - d) * 60, decplaces);
    if (m.rfind("60", 0) == 0) {
      m = osNumbers().DoubleToStr(0, decplaces);
      d += 1;
    }
    const std::string deg = osNumbers().DoubleToStr(d, 0);
    t = withUnits ? deg + "°" + m + "'" : deg + ":" + m;
    break;
  }
  }
  return negative ? "-" + t : t;
}

std::string Tunits::EastWestStr(double value, int32_t latLongUnitCode, int32_t decplaces,
                                bool longformat) {
  if (!std::isfinite(value)) return ""; // no direction either
  const int32_t saved = angleUnits;
  angleUnits = latLongUnitCode;
  const std::string t = angleStr(std::fabs(value), decplaces, true);
  angleUnits = saved;
  std::string dir = osText().wd("units", value >= 0 ? "East" : "West");
  if (!longformat && !dir.empty()) {
    size_t len = 1;
    while (len < dir.size() && (static_cast<unsigned char>(dir[len]) & 0xC0) == 0x80) ++len;
    dir.erase(len);
  }
  return t + " " + dir;
}

std::string Tunits::NorthSouthStr(double value, int32_t latLongUnitCode, int32_t decplaces,
                                  bool longformat) {
  if (!std::isfinite(value)) return ""; // no direction either
  const int32_t saved = angleUnits;
  angleUnits = latLongUnitCode;
  const std::string t = angleStr(std::fabs(value), decplaces, true);
  angleUnits = saved;
  std::string dir = osText().wd("units", value >= 0 ? "North" : "South");
  if (!longformat && !dir.empty()) {
    size_t len = 1;
    while (len < dir.size() && (static_cast<unsigned char>(dir[len]) & 0xC0) == 0x80) ++len;
    dir.erase(len);
  }
  return t + " " + dir;
}

std::string Tunits::CoordStr(double x, double y, double scale, int32_t format, bool withunits,
                             int32_t decplaces) {
  wantdecplaces = true;
  const int32_t savedPlaces = LinearDecPlaces;
  if (decplaces != 0)
    LinearDecPlaces = decplaces;
  else if (scale != 0)
    LinearDecPlaces = appropriateDecPlaces(scale);
  if (LinearDecPlaces < 0) LinearDecPlaces = 0;
  std::string t;
  if (format >= u_os4 && format <= u_os10_gap) {
    t = OrdnanceSurveyStr(x, y, format);
  } else if (format < u_degrees || format > u_degreesminsec) {
    t = LengthStr(x, withunits) + ", " + LengthStr(y, withunits);
  } else {
    const int32_t savedUnits = latlongUnits, savedLlPlaces = latlongDecPlaces;
    latlongUnits = format;
    latlongDecPlaces = decplaces;
    t = EastWestStr(x) + ",  " + NorthSouthStr(y);
    latlongUnits = savedUnits;
    latlongDecPlaces = savedLlPlaces;
  }
  LinearDecPlaces = savedPlaces;
  wantdecplaces = false;
  return t;
}

std::string Tunits::CoordStr(double x, double y, int32_t decplaces) {
  const int32_t saved = LinearDecPlaces;
  LinearDecPlaces = decplaces;
  std::string t = CoordStr(x, y, 0, coordinateFormat, true, 0);
  LinearDecPlaces = saved;
  return t;
}

std::string Tunits::LinearDim(double metres, int32_t decplaces, bool trim) {
  std::string t = LengthStrEx(metres, decplaces, LinearUnits, false);
  const std::string dec = decimalInUse();
  if (trim && decplaces > 1 && !dec.empty() && t.find(dec) != std::string::npos) {
    while (endsWith(t, "0")) t.pop_back();
    if (endsWith(t, dec)) t.erase(t.size() - dec.size());
  }
  return t;
}

std::string Tunits::AppropriateLinearDim(double metres, int32_t decplaces, bool withUnits) {
  FromMetric(metres, u_metric_default);
  const int32_t saved = LinearUnits;
  LinearUnits = defaultUnit;
  std::string t = LinearDim(metres, decplaces);
  if (withUnits) t += LinearUnitStr();
  LinearUnits = saved;
  return t;
}

std::string Tunits::AppropriateAreaDim(double area, int32_t decplaces, bool withUnits) {
  FromMetric(area, u_metric_default_area);
  const int32_t saved = AreaUnits;
  AreaUnits = defaultUnit;
  std::string t = areaStrEx(area, decplaces, withUnits);
  AreaUnits = saved;
  return t;
}

int32_t Tunits::appropriateLengthUnits(double metres, int32_t& decplaces) const {
  decplaces = 0;
  if (metres < 1) {
    if (metres < 0.1) decplaces = 1;
    if (metres < 0.05) decplaces = 2;
    return u_metric_mm;
  }
  if (metres > 1000) {
    if (metres < 100000) decplaces = 1;
    if (metres < 50000) decplaces = 2;
    if (metres < 10000) decplaces = 3;
    return u_metric_km;
  }
  if (metres < 100) decplaces = 1;
  if (metres < 50) decplaces = 2;
  if (metres < 10) decplaces = 3;
  return u_metric_m;
}

// ---------------------------------------------------------------------------
// Definition text

std::string Tunits::getdef() {
  std::string t;
  for (const auto& k : kKeys) {
    const int32_t v = this->*k.field;
    if (v == k.def) continue;
    t +=
        std::string(k.defKey) + "=" + (k.isUnit ? rawLongUnitsName(v) : std::to_string(v)) + "\r\n";
  }
  return t;
}

void Tunits::setdef(const std::string& text) {
  clear();
  fixedDecimal = true;
  if (text.empty()) return;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    for (const auto& k : kKeys) {
      if (key != k.defKey) continue;
      if (!k.isUnit)
        this->*k.field = osNumbers().StrToInt(value);
      else if (value.empty() &&
               (k.field == &TunitsRec::LinearUnits || k.field == &TunitsRec::AreaUnits))
        this->*k.field = k.def;
      else
        this->*k.field = unitNameToCode(value);
      break;
    }
  }
}

} // namespace korvane
