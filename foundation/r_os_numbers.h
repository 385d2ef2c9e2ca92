#pragma once
// The environment object's number topic: number, boolean and key=value
// texts in the user's and in the files' forms.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <string>
#include <type_traits>

#include "foundation/r_object.h"

namespace korvane {

class TosNumbers {
public:
  // Numbers written for the user ("locale forms") use decimalseparator and read
  // thousandseparator; the "UK" forms, for files, write '.' and read '.' or ','.
  // No form writes a thousands separator. Readers never throw: bad text gives
  // false, 0 or the default as each routine says.
  std::string decimalseparator = ".";  // the user's decimal separator, one character (UTF-8)
  std::string thousandseparator = ","; // the user's thousands separator, one character (UTF-8)
  bool UKformatDecimals = false;       // the locale forms behave as the '.' forms

  // True when |a - b| < snap (strictly); snap 1e-6 by default.
  bool isEqual(double a, double b, double snap = 1e-6) const;

  // Fixed-point text of d with exactly `places` decimals (clamped to 0..1000),
  // rounded half away from zero on the value's first 18 significant digits; no
  // decimal point when places is 0; '-' for every negative d, also when the
  // digits round to zero. Infinities and NaN give "INF", "-INF" and "NAN".
  std::string DoubleToStr(double d, int32_t places, const std::string& separator) const;
  std::string DoubleToStr(double d, int32_t places) const;
  std::string DoubleToStr(double d) const { return DoubleToStr(d, 6); }
  std::string DoubleToStr(double d, const std::string& separator) const {
    return DoubleToStr(d, 6, separator);
  }
  // A character separator would be taken for a count of places: pass it as text.
  template <class C, std::enable_if_t<std::is_same_v<C, char>, int> = 0>
  std::string DoubleToStr(double d, C separator) const = delete;
  std::string DoubleToStrUK(double d, int32_t places = 6) const;
  // Decimals that d needs, at most `max` (0 for whole numbers or max <= 0).
  int32_t getdecplaces(double d, int32_t max = 10) const;
  // As many decimals as needed, at most maxdecplaces; no point for whole numbers.
  std::string DoubleToString(double d, int32_t maxdecplaces, const std::string& separator) const;
  std::string DoubleToString(double d, int32_t maxdecplaces) const;
  std::string DoubleToStringUK(double d, int32_t maxdecplaces) const;
  std::string CardinalToStr(uint32_t c) const { return std::to_string(c); }

  // Locale form: thousandseparator dropped, decimalseparator read as '.'.
  // False (d untouched) for empty or non-numeric text.
  bool StrToDouble(const std::string& s, double& d) const;
  double StrToDouble(const std::string& s) const; // 0 when not a number
  bool IsNumeric(const std::string& s) const;
  // '.' form: every ',' read as '.'.
  bool StrToDoubleUK(const std::string& s, double& d) const;
  double StrToDoubleUK(const std::string& s) const; // 0 when not a number
  // Integer texts: blanks before, optional sign, decimal digits or hex digits
  // after "$", "0x" or "x"; nothing after. Out of range is not a number.
  int32_t StrToInt(const std::string& s) const; // 0 when not a number
  // Stores the value, or -99999999 when not a number; true when it stored
  // something else than -99999999.
  bool StrToInt(const std::string& s, int32_t& i) const;
  // Low 32 bits of a 64-bit integer text; 0 when not a number.
  uint32_t StrToCardinal(const std::string& s) const;
  // True and the low 32 bits in c for an integer text of a value >= 0; false,
  // c untouched, otherwise.
  bool StrToCardinal(const std::string& s, uint32_t& c) const;

  // Colour of "r,g,b" (red in bits 0..7); empty or missing fields give 0.
  int32_t strToRGB(const std::string& s) const;
  std::string BoolAsStr(bool b) const { return b ? "yes" : "no"; }
  // True for "yes", "true", "1", "y", "t" in any letter case (no trimming).
  bool StrAsBool(const std::string& s) const;
  // Fuzzy boolean: 0 no, 1 yes, 2 unknown, 3 maybe.
  std::string fuzzyBoolAsStr(uint8_t v) const;
  uint8_t StrAsFuzzyBool(const std::string& s) const;

  // Key=value lines: a line's key is the text before its first '=', trimmed of
  // characters below code 33 and compared with A..Z folded to lower case; its
  // value is the text after the first '='. The first matching line wins.
  int32_t IndexOfKey(const TStrings& list, const std::string& key) const;     // -1 when none
  int32_t IndexOfValue(const TStrings& list, const std::string& value) const; // -1 when none
  void clearKey(TStrings& list, const std::string& key) const;
  // The trimmed value of the key; `def` unchanged when no line matches.
  std::string ReadS(const TStrings& list, const std::string& key, const std::string& def) const;
  // The same on the lines of `text` (split at CR LF, LF or CR).
  std::string ReadS(const std::string& text, const std::string& key, const std::string& def) const;
  // A present but empty or non-numeric value reads as 0.
  int32_t ReadI(const TStrings& list, const std::string& key, int32_t def) const;
  // A present value that is not a whole number >= 0 gives `def`.
  uint32_t ReadC(const TStrings& list, const std::string& key, uint32_t def) const;
  double ReadD(const TStrings& list, const std::string& key, double def) const;
  double ReadDUK(const TStrings& list, const std::string& key, double def) const;
  // Missing key gives black; an empty field takes the byte of `def`.
  int32_t readRGB(const TStrings& list, const std::string& key, int32_t def) const;
  // Replaces the first matching line by key=value, or appends it.
  void WriteS(TStrings& list, const std::string& key, const std::string& value) const;
  // The same on the lines of `text`, rebuilt with CR LF after every line.
  void WriteS(std::string& text, const std::string& key, const std::string& value) const;
  void WriteI(TStrings& list, const std::string& key, int32_t value) const;
  void WriteDUK(TStrings& list, const std::string& key, double value) const;
  // Numbers first (ascending), then the other texts, sorted without regard
  // to case when alphaSort; number entries are rewritten.
  void numberSort(TStrings& list, bool alphaSort) const;
  // ---- end number texts ----

protected:
  TosNumbers() = default;
  ~TosNumbers() = default;
  TosNumbers(const TosNumbers&) = delete;
  TosNumbers& operator=(const TosNumbers&) = delete;
};

// The numbers topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosNumbers& osNumbers();

} // namespace korvane
