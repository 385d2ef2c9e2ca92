#pragma once
// Units of measure and value texts: the process-wide `units` object holds the
// user's unit choices and decimal places, converts between metres (square
// metres, degrees) and any unit code, and writes lengths, areas, angles,
// latitudes and longitudes, coordinate pairs, British National Grid
// references, map scales, neat scales and grid spacings as texts.
//
// Values are metres, square metres or degrees unless a routine says otherwise.
// Texts go through the environment's number routines (user's separators) and
// the wording lookup (group "units"). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TZQini;

// Unit codes. A code above 1000 means "per" that unit (code - 1000).
constexpr int32_t u_metric_default = 0; // metric length, unit chosen by size
constexpr int32_t u_metric_km = 1;
constexpr int32_t u_metric_m = 2;
constexpr int32_t u_metric_cm = 3;
constexpr int32_t u_metric_mm = 4;
constexpr int32_t u_metric_microm = 5;
constexpr int32_t u_metric_nm = 6;
constexpr int32_t u_metric_pm = 7;
constexpr int32_t u_latlong = 30;
constexpr int32_t u_imperial_default = 50; // imperial length (and area text), chosen by size
constexpr int32_t u_imperial_mile = 51;
constexpr int32_t u_imperial_yd = 52;
constexpr int32_t u_imperial_ft = 53;
constexpr int32_t u_imperial_inch = 54;
constexpr int32_t u_imperial_point = 55;
constexpr int32_t u_imperial_feetInch = 56;
constexpr int32_t u_imperial_yardInch = 57;
constexpr int32_t u_imperial_mileYard = 58;
constexpr int32_t u_imperial_milefeet = 59;
constexpr int32_t u_imperial_milefeetinch = 60;
constexpr int32_t u_imperial_mileYardinch = 61;
constexpr int32_t u_imperial_surveyft = 62;
constexpr int32_t u_imperial_chains = 63;
constexpr int32_t u_custom_length = 79;
constexpr int32_t u_os4 = 80;       // grid reference, 1 km
constexpr int32_t u_os6 = 81;       // 100 m
constexpr int32_t u_os8 = 82;       // 10 m
constexpr int32_t u_os10 = 83;      // 1 m
constexpr int32_t u_os_parcel = 84; // land parcel number, 10 m
constexpr int32_t u_os6_gap = 85;   // "SV 123 456"
constexpr int32_t u_os8_gap = 86;
constexpr int32_t u_os10_gap = 87;
constexpr int32_t u_metric_default_area = 100;
constexpr int32_t u_metric_km2 = 101;
constexpr int32_t u_metric_ha = 102;
constexpr int32_t u_metric_m2 = 103;
constexpr int32_t u_metric_cm2 = 104;
constexpr int32_t u_metric_mm2 = 105;
constexpr int32_t u_metric_microm2 = 106;
constexpr int32_t u_metric_nm2 = 107;
constexpr int32_t u_metric_pm2 = 108;
constexpr int32_t u_metric_litre = 120;
constexpr int32_t u_imperial_default_area = 150;
constexpr int32_t u_imperial_mile2 = 151;
constexpr int32_t u_imperial_acre = 152;
constexpr int32_t u_imperial_yd2 = 153;
constexpr int32_t u_imperial_ft2 = 154;
constexpr int32_t u_imperial_inch2 = 155;
constexpr int32_t u_imperial_surveyft2 = 156;
constexpr int32_t u_custom_area = 199;
constexpr int32_t u_degrees = 200;
constexpr int32_t u_degreesmin = 201;
constexpr int32_t u_degreesminsec = 202;
constexpr int32_t u_radians = 203;
constexpr int32_t u_minutes = 204;
constexpr int32_t u_seconds = 205;
constexpr int32_t u_grads = 206;
constexpr int32_t u_pixels = 207;
constexpr int32_t u_entity = 250;
constexpr int32_t u_no_unit = -1000; // what unitNameToCode gives for an unknown name

// The user's unit choices and decimal places.
class TunitsRec {
public:
  TunitsRec() { clear(); }
  // Sets every field to its default.
  void clear();
  // Reads and writes the section "units" of a settings file.
  void loadFromIni(TZQini& ini);
  void saveToIni(TZQini& ini) const;
  // Appends "[units]", one key=value line per setting and an empty line.
  void saveToList(std::vector<std::string>& list) const;

  int32_t LinearUnits = 2;     // unit of lengths and coordinates
  int32_t LinearDecPlaces = 3; // decimal places of lengths
  int32_t PaperUnits = 4;      // unit of distances on paper
  int32_t FontUnits = 4;       // unit of font sizes
  int32_t FontDecplaces = 2;
  int32_t PaperDecplaces = 2;
  int32_t AreaUnits = 102; // unit of areas
  int32_t areaDecPlaces = 2;
  int32_t angleUnits = 200; // unit of angles
  int32_t angleDecPlaces = 2;
  int32_t latlongUnits = 200; // unit of latitudes and longitudes
  int32_t latlongDecPlaces = 6;
  int32_t altitudeUnits = 2; // unit of altitudes
  int32_t altitudeDecPlaces = 3;
  int32_t osdigits = 8; // digits of grid references (stored only)
};

class Tunits : public TunitsRec {
public:
  Tunits();

  // ---- names and codes ----
  std::string shortUnitName(int32_t code);
  std::string LongUnitName(int32_t code);
  std::string rawLongUnitsName(int32_t code) const; // plural, never translated
  std::string LongUnitsName(int32_t code);          // plural translated; "per ..." above 1000
  // Code of a unit name (any case; "per " names give 1000 + code); -1000 when none.
  int32_t unitNameToCode(const std::string& name) const;
  std::string LinearUnitStr() { return shortUnitName(LinearUnits); }
  std::string PaperUnitStr() { return shortUnitName(PaperUnits); }
  std::string fontUnitStr() { return shortUnitName(FontUnits); }

  // ---- conversions ----
  // Value in the unit to metres (square metres, degrees); automatic codes,
  // custom units and codes without a factor leave the value unchanged.
  double ToMetric(double value, int32_t code) const;
  // Metres (square metres, degrees) to the unit; automatic codes choose a
  // unit by size first and keep it in defaultUnit.
  double FromMetric(double value, int32_t code);
  double unitfactor(int32_t code) { return FromMetric(1, code); }
  bool isMetric(int32_t code) const { return code % 100 < 50; }
  bool LinearMetric() const { return LinearUnits >= 0 && LinearUnits <= 10; }
  int32_t autoUnit() const { return defaultUnit; }

  // Typed text (user's number format) in LinearUnits, AreaUnits, PaperUnits,
  // FontUnits to metres or square metres; 0 when not a number or when the
  // value in metres would not be finite.
  double LinearValue(const std::string& text) const;
  double AreaValue(const std::string& text) const;
  double PaperValue(const std::string& text) const;
  double FontValue(const std::string& text) const;

  // ---- texts ----
  // Thousands separators in the integer part of a number text.
  std::string commaize(const std::string& text) const;
  // Bare numbers with thousands separators; decplaces < 0 picks the fewest
  // (at most 2) places for lengths and 2 for areas.
  std::string simplelengthStrEx(double value, int32_t decplaces) const;
  std::string simpleareaStrEx(double value, int32_t decplaces) const;
  // A length in unit `code`; empty for the automatic metric unit below 1e-12 m.
  std::string LengthStrEx(double value, int32_t decplaces, int32_t code, bool withUnits);
  std::string LengthStrEx(double value, int32_t decplaces, bool withUnits) {
    return LengthStrEx(value, decplaces, LinearUnits, withUnits);
  }
  std::string LengthStr(double value, bool withUnits) {
    return LengthStrEx(value, LinearDecPlaces, LinearUnits, withUnits);
  }
  // A length with as few characters as possible.
  std::string LengthStrLeast(double value, bool withUnits);
  // An area in AreaUnits; empty for codes without an area text.
  std::string areaStrEx(double value, int32_t decplaces, bool withUnits);
  std::string areaStr(double value, bool withUnits) {
    return areaStrEx(value, areaDecPlaces, withUnits);
  }
  std::string altitudeStr(double value, bool withunits) {
    return LengthStrEx(value, altitudeDecPlaces, altitudeUnits, withunits);
  }
  std::string altitudeStr(double value, int32_t decplaces, bool withunits) {
    return LengthStrEx(value, decplaces, altitudeUnits, withunits);
  }
  // An angle in degrees written in angle unit `angleUnitCode`; empty for
  // an angle that is not finite.
  std::string anglestr(double value, int32_t decplaces, bool withUnits, int32_t angleUnitCode);
  std::string angleStr(double value, int32_t decplaces, bool withUnits) {
    return anglestr(value, decplaces, withUnits, angleUnits);
  }
  std::string anglestr(double value, bool withUnits) {
    return anglestr(value, angleDecPlaces, withUnits, angleUnits);
  }
  // Longitude / latitude in degrees with its direction ("1.500000° W");
  // empty for a value that is not finite.
  std::string EastWestStr(double value, int32_t latLongUnitCode, int32_t decplaces,
                          bool longformat);
  std::string NorthSouthStr(double value, int32_t latLongUnitCode, int32_t decplaces,
                            bool longformat);
  std::string EastWestStr(double value) {
    return EastWestStr(value, latlongUnits, latlongDecPlaces, false);
  }
  std::string NorthSouthStr(double value) {
    return NorthSouthStr(value, latlongUnits, latlongDecPlaces, false);
  }
  std::string EastWestStr(double value, int32_t decplaces) {
    return EastWestStr(value, latlongUnits, decplaces, false);
  }
  std::string NorthSouthStr(double value, int32_t decplaces) {
    return NorthSouthStr(value, latlongUnits, decplaces, false);
  }
  // A coordinate pair in `format` (a length unit, a grid-reference format
  // 80..87 or a degree format 200..202); scale, when not 0, sets the decimal
  // places that suit it.
  std::string CoordStr(double x, double y, double scale, int32_t format, bool withunits,
                       int32_t decplaces);
  std::string CoordStr(double x, double y, double scale, int32_t format, bool withunits) {
    return CoordStr(x, y, scale, format, withunits, 0);
  }
  std::string CoordStr(double x, double y, int32_t format, bool withunits) {
    return CoordStr(x, y, 0, format, withunits, 0);
  }
  std::string CoordStr(double x, double y, bool withunits) {
    return CoordStr(x, y, 0, coordinateFormat, withunits, 0);
  }
  std::string CoordStr(double x, double y) { return CoordStr(x, y, true); }
  // With LinearDecPlaces set to `decplaces` for the call.
  std::string CoordStr(double x, double y, int32_t decplaces);
  // A length in LinearUnits without unit name; trim drops trailing zeros.
  std::string LinearDim(double metres, int32_t decplaces, bool trim);
  std::string LinearDim(double metres, int32_t decplaces) {
    return LinearDim(metres, decplaces, false);
  }
  std::string LinearDim(double metres) { return LinearDim(metres, LinearDecPlaces, false); }
  std::string PaperDim(double metres) {
    return LengthStrEx(metres, PaperDecplaces, PaperUnits, false);
  }
  std::string FontDim(double metres) {
    return LengthStrEx(metres, FontDecplaces, FontUnits, false);
  }
  std::string imperialDim(double) const { return ""; }
  // A length or area in the metric unit that suits its size ("12.50km").
  std::string AppropriateLinearDim(double metres, int32_t decplaces, bool withUnits);
  std::string AppropriateAreaDim(double area, int32_t decplaces, bool withUnits);
  // A metric length unit and decimal places that suit a length.
  int32_t appropriateLengthUnits(double metres, int32_t& decplaces) const;

  // ---- the settings as a short text ----
  // key=value lines for the fields that differ from their defaults, each
  // ended by CR LF; empty for all defaults.
  std::string getdef();
  // Resets to the defaults, then reads key=value lines; unknown keys are ignored.
  void setdef(const std::string& text);

  // ---- grid references, map scales, neat scales, grid spacing ----
  // British National Grid reference of easting x, northing y (metres) in
  // format 80..87.
  std::string OrdnanceSurveyStr(double x, double y, int32_t format) const;
  // Reads a reference ("SV 123 456", "TG5110") into the south-west corner of
  // its square; false (x, y untouched) when it cannot be read, also when a
  // digit group's number is beyond a 64-bit float or outside the 100 km
  // square ("SV1e991e99").
  bool OrdnanceSurveyToXY(const std::string& name, double& x, double& y) const;
  // Irish Grid reference (one letter, then digits) of easting x, northing y
  // in format 80..87 (84 as 83).
  std::string IrishGridStr(double x, double y, int32_t format) const;
  bool IrishGridToXY(const std::string& name, double& x, double& y) const;
  // "1: " and the scale denominator with thousands separators.
  std::string scalestr(double scale) const;
  // The neat scale at or above `scale`; roundUp 1 one step more, -1 the one below.
  double NeatScale(double scale, int32_t roundUp = 0) const;
  double NextNeatScale(double currentNeatScale, bool goingUp) const;
  // A number rounded to a neat value by option 0..4.
  double NeatNumber(double number, int32_t NeatOption) const;
  // Grid spacing in metres for a map scale, at most maxmm on paper.
  double appropriateGrid(double scale, double maxmm, int32_t& subdivs) const;
  double appropriateGrid(double scale, double maxmm) const {
    int32_t s = 0;
    return appropriateGrid(scale, maxmm, s);
  }
  int32_t appropriateSubDivs(double step) const; // step > 0
  int32_t appropriateDecPlaces(double scale, bool fine = false) const;

  std::string definition() { return getdef(); }

  int32_t defaultUnit = 0;      // unit chosen by the last automatic conversion
  bool changed = false;         // reserved
  bool wantdecplaces = false;   // true while a coordinate text is built
  bool fixedDecimal = true;     // lengths keep their decimal places (else trailing zeros go)
  int32_t coordinateOption = 0; // reserved
  int32_t coordinateFormat = 0; // unit code of the default coordinate text
  double coordinateXplus = 0, coordinateYplus = 0; // reserved
  bool isUK = false, showTapeAngle = false;        // reserved
  double customLengthFactor = 0;                   // custom length units per metre
  double customAreaFactor = 0;                     // custom area units per square metre
  std::string customLengthUnit;                    // name of the custom length unit
  std::string customAreaUnit;                      // name of the custom area unit

private:
  double valueOfText(const std::string& text, int32_t code) const;
  // The unit suffix of a length code: a blank (two for miles and custom) and
  // the word; empty for codes without one.
  std::string lengthSuffix(int32_t code);
};

// The process-wide units object, made by the environment object's constructor.
extern std::unique_ptr<Tunits> units;

// The letter of a 100 km square of the National Grid inside its 500 km
// square (the Irish Grid's squares take the same letters): column 0..4 from
// the west, row 0..4 from the south, 'I' unused; '\0' outside 0..4.
char gridSquareLetter(int32_t col, int32_t row);
// Column and row of a square letter (capitals only); false for 'I' and any
// other character.
bool gridSquareOf(char letter, int32_t& col, int32_t& row);

} // namespace korvane
