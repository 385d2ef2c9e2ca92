#pragma once
// Text helpers shared by the DXF and MIF/MID readers and writers: code-page
// conversion through iconv, DXF's \U+xxxx escapes and control codes, and
// numbers written without the locale.
#include <cstdint>
#include <memory>
#include <string>

namespace korvane::dxftext {

// Converts text of one code page to UTF-8. A name iconv does not know falls
// back to Windows-1252; a byte sequence that does not convert becomes
// U+FFFD per byte, so the result is always valid UTF-8.
class TcodePage {
public:
  // `iconvName` as iconv spells it ("CP1252", "UTF-8"); empty means CP1252;
  // "NEUTRAL" keeps well-formed UTF-8 and reads other text as CP1252.
  explicit TcodePage(const std::string& iconvName);
  ~TcodePage();
  TcodePage(const TcodePage&) = delete;
  TcodePage& operator=(const TcodePage&) = delete;
  std::string toUtf8(const std::string& bytes);
  const std::string& name() const { return fname; }

private:
  struct Impl;
  std::unique_ptr<Impl> fimpl;
  std::string fname;
};

// The iconv name of a DXF $DWGCODEPAGE value ("ANSI_1252" -> "CP1252",
// "DOS850" -> "CP850", "UTF-8"); "CP1252" for an unknown one.
std::string dwgCodePageToIconv(const std::string& value);
// The iconv name of a MIF Charset value ("WindowsLatin1" -> "CP1252");
// "NEUTRAL" for "Neutral" or none: UTF-8 where the bytes are, else CP1252.
std::string mifCharsetToIconv(const std::string& value);

// Whether every byte is below 0x80.
bool plainAscii(const std::string& s);
// Whether `s` is well-formed UTF-8.
bool validUtf8(const std::string& s);
// UTF-8 text as Windows-1252 bytes; false (out untouched) when some
// character has no Windows-1252 byte.
bool utf8ToCp1252(const std::string& s, std::string& out);
// UTF-8 text as Windows-1252 bytes, characters without one written as
// \U+xxxx (upper-case hex, 4 digits, more for code points above U+FFFF).
std::string utf8ToCp1252Escaped(const std::string& s);
// Decodes \U+xxxx escapes (4 to 6 hex digits) and the %%d, %%p, %%c, %%%
// codes of DXF text (%%u and %%o, underline and overline toggles, go).
std::string decodeDxfText(const std::string& s);

// A number with `decimals` places and '.' as the decimal point.
std::string fixed(double v, int32_t decimals);
// The text of a number, or false when the whole text is not one (blanks
// around it allowed).
bool parseDouble(const std::string& s, double& v);
bool parseInt(const std::string& s, int64_t& v);

} // namespace korvane::dxftext
