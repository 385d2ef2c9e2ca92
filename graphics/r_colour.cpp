// Named colours and colour texts.
#include "graphics/r_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane {

namespace {

struct NamedColour {
  int32_t code;
  const char* name;
  int32_t value;
};

constexpr NamedColour named[] = {
    {2001, "blue", 16711680},
    {2002, "mid gray", 8421504},
    {2003, "gray", 12632256},
    {2004, "light gray", 14474460},
    {2005, "dark gray", 4210752},
    {2006, "dark blue", 8388608},
    {2007, "cyan", 16776960},
    {2008, "light cyan", 16777180},
    {2009, "dark green", 32768},
    {2010, "green", 65280},
    {2011, "light green", 14483420},
    {2012, "yellow", 65535},
    {2013, "light yellow", 14483455},
    {2014, "blue gray", 15386796},
    {2015, "pale blue", 16777180},
    {2016, "light blue", 16773340},
    {2017, "dark yellow", 32896},
    {2018, "orange", 13163775},
    {2019, "white", 16777215},
    {2020, "black", 0},
    {2021, "red", 255},
    {2022, "dark red", 128},
    {2023, "purple", 16581630},
};
constexpr int32_t lightGray = 14474460;

// Reads an integer: blanks, an optional sign, then hexadecimal digits (after
// "$", "x", "X", "0x" or "0X") or decimal digits, stopping at the first
// character that cannot continue it or before 32 bits overflow. valid: at least
// one digit and nothing after the number.
int32_t readInt(const std::string& s, bool& valid) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t v = 0;
  bool digits = false;
  for (; i < s.size(); ++i) {
    int d;
    const char c = s[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    const int64_t next = v * base + d;
    // hexadecimal texts may fill all 32 bits ($FFFFFFFF is -1)
    if (base == 16 ? next > 0xFFFFFFFFLL : next > (neg ? 2147483648LL : 2147483647LL)) break;
    v = next;
    digits = true;
  }
  valid = digits && i == s.size();
  if (base == 16) v = int64_t(int32_t(uint32_t(v)));
  return int32_t(neg ? -v : v);
}

int32_t readInt(const std::string& s) {
  bool valid;
  return readInt(s, valid);
}

std::string trimField(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '"')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '"')) --b;
  return s.substr(a, b - a);
}

// The colour part of a text split from an intensity after the first ":".
void splitIntensity(const std::string& text, std::string& part, int32_t& intensity, bool& given) {
  const size_t colon = text.find(':');
  given = colon != std::string::npos;
  intensity = given ? readInt(text.substr(colon + 1)) : 100;
  part = given ? text.substr(0, colon) : text;
}

// The three channels of a list "r, g, b[, p]"; rest is what follows the third field.
void readList(const std::string& part, int32_t ch[3], std::string& rest) {
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t comma = part.find(',', pos);
    const std::string field =
        part.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    ch[k] = readInt(trimField(field)) & 0xFF;
    pos = comma == std::string::npos ? part.size() : comma + 1;
  }
  rest = pos < part.size() ? trimField(part.substr(pos)) : "";
}

// Each channel of a colour value faded towards a target (0x00BBGGRR values).
int32_t fadeValue(int32_t colour, int32_t target, double percent) {
  const double p = std::clamp(percent, 0.0, 100.0);
  const uint8_t r = fadeByte(colour & 0xFF, target & 0xFF, p);
  const uint8_t g = fadeByte((colour >> 8) & 0xFF, (target >> 8) & 0xFF, p);
  const uint8_t b = fadeByte((colour >> 16) & 0xFF, (target >> 16) & 0xFF, p);
  return r + 256 * g + 65536 * b;
}

} // namespace

int32_t grayed(int32_t colour) {
  const int32_t m = ((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF)) / 3;
  return m * 65793;
}

void FadeColour(uint8_t red1, uint8_t green1, uint8_t blue1, uint8_t red2, uint8_t green2,
                uint8_t blue2, double percent, uint8_t& red, uint8_t& green, uint8_t& blue) {
  const double p = std::clamp(percent, 0.0, 100.0);
  red = fadeByte(red1, red2, p);
  green = fadeByte(green1, green2, p);
  blue = fadeByte(blue1, blue2, p);
}

int32_t colourCodeFromName(const std::string& name) {
  for (const auto& n : named)
    if (name == n.name) return n.code;
  return col_ltgray;
}

std::string colourNameFromCode(int32_t code) {
  for (const auto& n : named)
    if (n.code == code) return n.name;
  return "light gray";
}

int32_t colourFromCode(int32_t code) {
  for (const auto& n : named)
    if (n.code == code) return n.value;
  return lightGray;
}

std::string colourNameFromRGB(int32_t colour) {
  for (auto it = std::rbegin(named); it != std::rend(named); ++it)
    if (it->value == colour) return it->name;
  return std::to_string(colour);
}

int32_t colourFromName(const std::string& text, int32_t& base, int32_t& intensity) {
  if (text == "none") {
    base = -1;
    intensity = 100;
    return -1;
  }
  std::string part;
  bool given;
  splitIntensity(text, part, intensity, given);
  bool valid;
  const int32_t number = readInt(part, valid);
  if (valid) {
    base = number;
  } else if (part.find(',') == std::string::npos) {
    base = colourFromCode(colourCodeFromName(part));
  } else {
    int32_t ch[3];
    std::string rest;
    readList(part, ch, rest);
    base = ch[0] + 256 * ch[1] + 65536 * ch[2];
    bool restValid;
    const int32_t p = readInt(rest, restValid);
    if (restValid) intensity = p;
  }
  if (intensity < 100) return fadeValue(base, 0xFFFFFF, 100 - intensity);
  return base;
}

int32_t colourFromName(const std::string& text) {
  int32_t base, intensity;
  return colourFromName(text, base, intensity);
}

Trgbp RGBPfromName(const std::string& text) {
  Trgbp c;
  if (text == "none") {
    c.p = 0;
    return c;
  }
  std::string part;
  int32_t intensity;
  bool given;
  splitIntensity(text, part, intensity, given);
  c.p = uint8_t(intensity & 0xFF);
  bool valid;
  int32_t v = readInt(part, valid);
  if (!valid) {
    if (part.find(',') == std::string::npos) {
      v = colourFromCode(colourCodeFromName(part));
    } else {
      int32_t ch[3];
      std::string rest;
      readList(part, ch, rest);
      v = ch[0] + 256 * ch[1] + 65536 * ch[2];
    }
  }
  c.r = uint8_t(v & 0xFF);
  c.g = uint8_t((v >> 8) & 0xFF);
  c.b = uint8_t((v >> 16) & 0xFF);
  return c;
}

int32_t colourFromRGBP(const Trgbp& c) {
  if (c.p >= 100) return c.r + 256 * c.g + 65536 * c.b;
  auto ch = [&](uint8_t v) { return int32_t(std::nearbyint(255 - (c.p / 100.0) * (255 - v))); };
  return ch(c.r) + 256 * ch(c.g) + 65536 * ch(c.b);
}

std::string colourNameFromRGBP(int32_t colour, int32_t percent) {
  std::string s = colourNameFromRGB(colour);
  if (percent < 100) s += ":" + std::to_string(percent);
  return s;
}

// ---------------------------------------------------------------------------
int32_t TutilColour::colourCodeFromName(const std::string& name) const {
  return korvane::colourCodeFromName(name);
}

std::string TutilColour::colourNameFromCode(int32_t code) const {
  return korvane::colourNameFromCode(code);
}

int32_t TutilColour::colourFromCode(int32_t code) const {
  return korvane::colourFromCode(code);
}

std::string TutilColour::colourNameFromRGB(int32_t colour) const {
  return korvane::colourNameFromRGB(colour);
}

bool TutilColour::colourFromName(const std::string& text, int32_t& colour, int32_t& tint) const {
  if (text == "none") {
    colour = -1;
    tint = 100;
    return true;
  }
  std::string part;
  bool given;
  splitIntensity(text, part, tint, given);
  bool valid;
  const int32_t number = readInt(part, valid);
  if (valid) {
    colour = number;
  } else if (part.find(',') == std::string::npos) {
    colour = korvane::colourFromCode(korvane::colourCodeFromName(part));
  } else {
    int32_t ch[3];
    std::string rest;
    readList(part, ch, rest);
    colour = ch[0] + 256 * ch[1] + 65536 * ch[2];
  }
  return true;
}

int32_t TutilColour::colourFromName(const std::string& text) const {
  int32_t colour = -1, tint = 100;
  colourFromName(text, colour, tint);
  if (tint >= 100 || colour == -1) return colour;
  return fadeValue(0xFFFFFF, colour, tint);
}

int32_t TutilColour::colourCodeFromRGB(int32_t colour) const {
  for (auto it = std::rbegin(named); it != std::rend(named); ++it)
    if (it->value == colour) return it->code;
  return col_ltgray;
}

int32_t TutilColour::colourFromCMYK(double cyan, double magenta, double yellow, double black,
                                    uint8_t& red, uint8_t& green, uint8_t& blue) const {
  const double f = 1 - black / 100;
  // Percentages far out of range (or not numbers) are held to a range whose
  // products fit 32 bits; only the low byte is kept anyway.
  auto channel = [f](double p) {
    const double v = (1 - p / 100) * 255 * f;
    return uint8_t(int64_t(std::nearbyint(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0)) & 0xFF);
  };
  red = channel(cyan);
  green = channel(magenta);
  blue = channel(yellow);
  return red + 256 * green + 65536 * blue;
}

int32_t TutilColour::colourFromCMYK(double cyan, double magenta, double yellow,
                                    double black) const {
  uint8_t r, g, b;
  return colourFromCMYK(cyan, magenta, yellow, black, r, g, b);
}

} // namespace korvane
