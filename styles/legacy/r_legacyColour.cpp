// Legacy colour texts: legacyColourFromName, legacyTinted, legacyColourToGray,
// legacyColourCodeFromRGB and Tcolour's text forms.
#include "styles/legacy/r_legacyColour.h"

#include <algorithm>

#include "graphics/r_colour.h"
#include "styles/legacy/r_legacyStyleMan.h"

namespace korvane::r_style {

namespace {

// Blanks, an optional sign, then decimal digits; the value of the leading
// digits (0 without any), held to the 32-bit range. whole: digits and
// nothing after them.
int32_t legacyColourInt(const std::string& s, bool& whole) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  const size_t first = i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (v <= 2147483648LL) v = v * 10 + (s[i] - '0');
  whole = i > first && i == s.size();
  if (neg) v = -v;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t legacyColourInt(const std::string& s) {
  bool whole;
  return legacyColourInt(s, whole);
}

// The next field up to a comma, blanks trimmed and double quotes removed;
// pos moves past the comma (to the end when there is none).
std::string legacyColourField(const std::string& s, size_t& pos) {
  size_t end = s.find(',', pos);
  if (end == std::string::npos) end = s.size();
  std::string f;
  for (size_t i = pos; i < end; ++i)
    if (s[i] != '"') f += s[i];
  pos = end < s.size() ? end + 1 : s.size();
  size_t a = 0, b = f.size();
  while (a < b && f[a] == ' ') ++a;
  while (b > a && f[b - 1] == ' ') --b;
  return f.substr(a, b - a);
}

} // namespace

bool legacyColourFromName(const std::string& text, int32_t& colour, int32_t& tint, bool grayscale) {
  tint = 100;
  if (text == "none") {
    colour = -1;
    return true;
  }
  std::string part = text;
  if (const size_t colon = text.find(':'); colon != std::string::npos) {
    tint = legacyColourInt(text.substr(colon + 1));
    part = text.substr(0, colon);
  }
  bool whole;
  const int32_t number = legacyColourInt(part, whole);
  if (whole) {
    colour = number;
  } else if (part.find(',') != std::string::npos) {
    size_t pos = 0;
    int32_t ch[3];
    for (int32_t& c : ch) c = legacyColourInt(legacyColourField(part, pos)) & 0xFF;
    if (pos < part.size()) {
      const int32_t t = legacyColourInt(legacyColourField(part, pos), whole);
      // Only a whole number is a tint; "10,20,30,x" keeps the tint it had.
      if (whole) tint = t;
    }
    colour = ch[0] + 256 * ch[1] + 65536 * ch[2];
  } else {
    colour = colourFromCode(colourCodeFromName(part));
  }
  // "No colour" has no grey: only real colours are greyed.
  if (grayscale && colour != -1) colour = legacyColourToGray(colour);
  return true;
}

int32_t legacyTinted(int32_t colour, int32_t tint) {
  if (colour == -1) return -1;
  const int32_t t = std::clamp(tint, 0, 100);
  // In hundredths, so that halves are exact and go to the even neighbour.
  auto ch = [t](int32_t c) {
    const int32_t num = 25500 + (c - 255) * t;
    int32_t q = num / 100;
    const int32_t r = num % 100;
    if (r > 50 || (r == 50 && (q & 1))) ++q;
    return std::min(255, q);
  };
  return ch(colour & 0xFF) + 256 * ch((colour >> 8) & 0xFF) + 65536 * ch((colour >> 16) & 0xFF);
}

int32_t legacyColourToGray(int32_t colour) {
  const int32_t g = ((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF)) / 3;
  return g + 256 * g + 65536 * g;
}

int32_t legacyColourCodeFromRGB(int32_t colour) {
  for (int32_t code = col_max; code >= col_blue; --code)
    if (colourFromCode(code) == colour) return code;
  return col_ltgray;
}

std::string Tcolour::getS() const {
  if (base == -1) return "none";
  std::string s = std::to_string(base);
  if (tint != 100) s += ":" + std::to_string(tint);
  return s;
}

void Tcolour::setS(const std::string& text) {
  styleman().colourFromName(text, base, tint);
}

} // namespace korvane::r_style
