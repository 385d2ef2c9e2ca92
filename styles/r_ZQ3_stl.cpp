// Old style files: Tstl's setSource, getname, getStyle, apply (lines, text
// and settings file), save (text file, settings file, style set).
//
// The file is a run of records of `size` bytes from offset 0; `size` is the
// i32 at offset 2 (the first record's). Each record starts with 180 bytes
// (integers little-endian; r48 a 6-byte real: byte 0 the exponent biased by
// 129, bytes 1-5 39 bits of fraction with the sign in the top bit of byte 5):
//   0 u8 signature 0xED   1 u8 ObType   2 i32 size   6 name (length byte + 13)
//   20 u8 lSymbolOrientation  21 u8 lrighteffect  22 u8 lrightedge
//   23 u8 llefteffect  24 u8 lleftedge  25 u8 lcentre  26 u8 lflags  27 u16 ledge
//   29 u16 hatchlinewidth  31 u16 lgap  33 u16 ldot  35 u16 ldash  37 u32 Lcolour
//   41 r48 Lwidth  47 r48 Lspace  53 u8 Lstyle  54 u8 Lcaption  55 u32 Scolour
//   59 u8 Stype  60 r48 Ssize  66 u8 Scaption  67 u32 Ccolour  71 r48 Csize
//   77 Cfont (length byte + 24)  102 u8 edge  103 u16 hatchgap  105 u16 hatch
//   107 u8 Lpercent  108 u8 Cbold  109 u8 Citalic  110 44 bytes special
//   154 u32 Fcolour  158 u8 Fstyle  159 u8 PCaption  160 u8 ArHead
//   161 u8 Copaque  162 u32 Cback  166 u8 Toutline  167 u8 flags  168 f32 score
//   172 u16 savedstyle  174 u8 Fwash  175 u8 hatchFlag  176 4 bytes BackColour (r, g, b, -)
// A record of more than 180 bytes continues with the style's name (length
// byte and text) that replaces the name field.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/r_ini.h"
#include "foundation/r_checked.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "graphics/r_Font.h"
#include "graphics/r_colour.h"
#include "platform/core/byte_order.h"
#include "styles/r_ZQ3.h"
#include "styles/r_ZQ3_internal.h"
#include "styles/r_styleMan.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr size_t stlHeadBytes = 180;

// A 6-byte real.
double stlReal48(const uint8_t* p) {
  if (p[0] == 0) return 0;
  uint64_t frac = 0;
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | p[i];
  const bool negative = (p[5] & 0x80) != 0;
  frac &= (uint64_t(1) << 39) - 1;
  const double v = std::ldexp(1.0 + double(frac) / double(uint64_t(1) << 39), int(p[0]) - 129);
  return negative ? -v : v;
}

// Fixed-point text with `decimals` decimals and '.', whatever the locale.
std::string stlFixed(double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string stlFixed2(double v) {
  return stlFixed(v, 2);
}

const char* stlShape(uint8_t t) {
  static const char* const shapes[] = {"empty square",   "solid square",    "empty circle",
                                       "solid circle",   "empty triangle",  "solid triangle",
                                       "empty star",     "solid star",      "deciduous tree",
                                       "deciduous tree", "coniferous tree", "coniferous tree",
                                       "pasture",        "pasture",         "rock",
                                       "rock",           "marsh",           "marsh",
                                       "radio tower",    "lighthouse",      "wind generator",
                                       "mound",          "airstrip",        "airport",
                                       "heliport",       "lightship",       "windmill",
                                       "battle",         "benchmark",       "flow arrow",
                                       "cross",          "boundary post",   "pylon",
                                       "flow direction"};
  if (t < std::size(shapes)) return shapes[t];
  if (t == 100) return "arrow";
  if (t == 255) return "none";
  return "solid circle";
}

void stlSymbolLines(TStrings& l, const styleRec& s, const std::string& P) {
  l.push_back(P + ".size=" + stlFixed(std::fabs(s.Ssize), 6));
  l.push_back(P + ".colour=" + TstyleMan::colourNameFromRGB(s.Scolour));
  l.push_back(P + ".type=" + stlShape(s.Stype));
}

void stlLineLines(TStrings& l, const styleRec& s, const std::string& P) {
  if (s.Lcolour != 0) l.push_back(P + ".colour=" + std::to_string(s.Lcolour));
  // A width stored as 0.2 (to the precision of the file's reals) is the default.
  if (std::fabs(s.Lwidth - 0.2) > 1e-9) l.push_back(P + ".width=" + stlFixed2(std::fabs(s.Lwidth)));
  static const char* const types[] = {nullptr,        "dots", "dashed", "dot dash",
                                      "dot dot dash", "none", "symbol"};
  if (s.Lstyle >= 1 && s.Lstyle <= 6) l.push_back(P + ".type=" + types[s.Lstyle]);
  if (s.Lstyle >= 2 && s.Lstyle <= 4) l.push_back(P + ".dash=" + stlFixed2(s.ldash / 100.0));
  if (s.Lstyle == 1 || s.Lstyle == 3 || s.Lstyle == 4)
    l.push_back(P + ".dot=" + stlFixed2(s.ldot / 100.0));
  if (s.Lstyle >= 1 && s.Lstyle <= 4) l.push_back(P + ".gap=" + stlFixed2(s.lgap / 100.0));
  if (s.Lstyle == 6) {
    l.push_back(P + ".spacing=" + stlFixed2(s.lgap / 100.0));
    const uint8_t o = s.lSymbolOrientation;
    const int32_t align = (o == 1 || o == 3) ? 2 : o == 2 ? 1 : 0;
    if (o < 5) l.push_back(P + ".symbol orientation=" + TstyleMan::alignmentName(align));
    stlSymbolLines(l, s, P + ".symbol");
  }
  static const char* const edges[] = {nullptr,  "solid",    "dots",
                                      "dashed", "dot dash", "dot dot dash"};
  if (s.lrightedge >= 1 && s.lrightedge <= 5) l.push_back(P + ".right.type=" + edges[s.lrightedge]);
  if (s.lleftedge >= 1 && s.lleftedge <= 5) l.push_back(P + ".left.type=" + edges[s.lleftedge]);
}

void stlCaptionLines(TStrings& l, const styleRec& s) {
  if (s.Copaque == 0) {
    l.push_back("caption.panel.type=none");
  } else {
    l.push_back("caption.panel.colour=" + std::to_string(s.Cback));
    if (s.Copaque == 3) l.push_back("caption.panel.shadow=1.2");
    if (s.Copaque != 2 && s.Copaque != 3 && s.Copaque != 5 && s.Copaque != 7)
      l.push_back("caption.panel.border.type=none");
    const char* op = (s.Copaque == 4 || s.Copaque == 5)   ? "80"
                     : (s.Copaque == 6 || s.Copaque == 7) ? "60"
                                                          : "100";
    l.push_back(std::string("caption.panel.opacity=") + op);
  }
  if (s.Cfont != "Arial") l.push_back("caption.font=" + s.Cfont);
  l.push_back("caption.height=" + stlFixed2(std::fabs(s.Csize)));
  if (s.Cbold) l.push_back("caption.bold=yes");
  if (s.Citalic) l.push_back("caption.italic=yes");
  if (s.Ccolour != 0) l.push_back("caption.colour=" + TstyleMan::colourNameFromRGB(s.Ccolour));
}

void stlTextLines(TStrings& l, const styleRec& s) {
  if (s.Cfont != "Arial") l.push_back("text.font=" + s.Cfont);
  if (s.Cbold) l.push_back("text.bold=yes");
  if (s.Citalic) l.push_back("text.italic=yes");
  if (s.Ccolour != 0) l.push_back("text.colour=" + TstyleMan::colourNameFromRGB(s.Ccolour));
  double factor = 1;
  if (s.Cfont != "Arial" && fontman) factor = fontman->fontfactor(s.Cfont);
  const int32_t percent =
      factor > 0 && std::isfinite(factor) ? roundToInt32Or(57 / factor, 57) : 57;
  l.push_back("text.percent size=" + std::to_string(percent));
}

void stlHatchPattern(TStrings& l, const styleRec& s, double dash, double gap, int dots) {
  if (dash == 0)
    l.push_back("fill.hatch.type=dots");
  else if (dots == 0)
    l.push_back("fill.hatch.type=dashed");
  else if (dots == 1)
    l.push_back("fill.hatch.type=dot dash");
  else
    l.push_back("fill.hatch.type=dot dot dash");
  if (dash == 0 || dots > 0) l.push_back("fill.hatch.dot=" + stlFixed2(s.hatchlinewidth / 100.0));
  if (dash > 0) l.push_back("fill.hatch.dash=" + stlFixed2(dash));
  l.push_back("fill.hatch.gap=" + stlFixed2(gap));
}

void stlFillLines(TStrings& l, const styleRec& s) {
  int32_t fstyle = s.Fstyle;
  if (fstyle == 6 || fstyle == 7 || fstyle == 9) {
    l.push_back("fill.colour=" + std::to_string(s.Fcolour));
  } else {
    if (s.Fwash != 0) {
      if (fstyle == 8) fstyle = 9;
      uint8_t r, g, b;
      FadeColour(255, 255, 255, s.BackColour[0], s.BackColour[1], s.BackColour[2], s.Fwash, r, g,
                 b);
      l.push_back("fill.colour=" +
                  std::to_string(int32_t(r) | (int32_t(g) << 8) | (int32_t(b) << 16)));
      const char* op = (s.hatchFlag & 0x20) ? "80" : (s.hatchFlag & 0x40) ? "100" : "60";
      l.push_back(std::string("fill.opacity=") + op);
    } else {
      l.push_back("fill.opacity=0");
    }
    if (fstyle != 200) l.push_back("fill.hatch.colour=" + std::to_string(s.Fcolour));
  }
  static const char* const plain[] = {"horizontal hatch", "vertical hatch", "right hatch",
                                      "left hatch",       "cross hatch",    "diamond hatch"};
  static const char* const byDirection[] = {"vertical hatch", "horizontal hatch", "left hatch",
                                            "right hatch",    "cross hatch",      "diamond hatch"};
  if (fstyle >= 0 && fstyle <= 5) {
    l.push_back(std::string("fill.type=") + plain[fstyle]);
  } else if (fstyle == 6 || fstyle == 7 || fstyle == 9) {
    l.push_back("fill.type=solid");
    if (fstyle == 6) l.push_back("fill.opacity=100");
    if (fstyle == 9) l.push_back("fill.opacity=80");
  } else if (fstyle == 8) {
    l.push_back("fill.type=empty");
  } else if (fstyle == 200) {
    if (s.hatchFlag & 0x10) {
      l.push_back("fill.type=dots");
      l.push_back("fill.dot size=" + stlFixed(s.ldot / 100.0, 6));
      l.push_back("fill.dot spacing=" + stlFixed(s.hatchgap / 100.0, 6));
      l.push_back("fill.dot colour=" + std::to_string(s.Fcolour));
    }
    if (s.hatchFlag & 0x02) {
      l.push_back("fill.type=symbols");
      l.push_back("fill.symbol.spacing=" + stlFixed2(s.hatchgap / 100.0));
      if (s.flags & 0x01) l.push_back("fill.symbols spill out=yes");
      stlSymbolLines(l, s, "fill.symbol");
    }
  } else if (fstyle == 201) {
    const int32_t dir = s.hatch / 100;
    if (dir <= 5) l.push_back(std::string("fill.type=") + byDirection[dir]);
    l.push_back("fill.hatch.width=" + stlFixed2(s.hatchlinewidth / 100.0));
    l.push_back("fill.hatch.spacing=" + stlFixed2(s.hatchgap / 100.0));
    l.push_back("fill.hatch.colour=" + std::to_string(s.Fcolour));
    const double gap = s.hatchgap / 100.0, g3 = gap / 3;
    const double wide = std::max(s.Lwidth * 2 / 100, g3);
    switch (s.hatch % 100) {
    case 1:
    case 3:
      stlHatchPattern(l, s, 0, wide, 1);
      break;
    case 2:
    case 4:
      stlHatchPattern(l, s, 3 * g3, 3 * g3, 0);
      break;
    case 5:
      stlHatchPattern(l, s, 5 * g3, 2.5 * g3, 0);
      break;
    case 6:
      stlHatchPattern(l, s, 3 * g3, wide, 1);
      break;
    case 7:
      stlHatchPattern(l, s, 3 * g3, g3, 2);
      break;
    default:
      break;
    }
    if (s.hatchFlag & 0x02) {
      l.push_back("fill.has second hatch=yes");
      l.push_back("fill.hatch2.colour=" + std::to_string(s.Scolour));
      l.push_back("fill.hatch2.spacing=" + stlFixed2(s.hatchgap / 100.0));
      l.push_back("fill.hatch2.width=" + stlFixed2(s.hatchlinewidth / 100.0));
    }
  }
}

int32_t stlNumberBase(int32_t obType) {
  return obType == 1 ? 20000 : obType == 2 ? 10000 : obType == 20 ? 30000 : 0;
}

} // namespace

Tstl::Tstl() : TzqObject("") {}

Tstl::~Tstl() = default;

std::string Tstl::recordName(size_t at) const {
  const uint8_t* r = mem.data() + at;
  if (size > int32_t(stlHeadBytes))
    return zq3detail::ansiToUtf8(r + stlHeadBytes + 1, r[stlHeadBytes]);
  return zq3detail::ansiToUtf8(r + 7, r[6]);
}

bool Tstl::setSource(const std::string& filename) {
  setproc("setSource");
  ProcGuard guard(*this);
  fnames.clear();
  fsource = filename;
  count = 0;
  size = 0;
  mem.clear();
  auto refuse = [&](const std::string& why) {
    mem.clear();
    fnames.clear();
    count = 0;
    size = 0;
    seterr(why);
    return guard.fail();
  };
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) return refuse("no file " + filename);
  if (!zq3detail::readWholeFile(filename, mem)) return refuse("cannot read " + filename);
  if (mem.size() < 6 || mem[0] != 0xED || mem[1] != 0x3C) return refuse("not a style file");
  const int32_t sz = loadLeI32(mem.data() + 2);
  // Every record holds at least the 180 bytes that are read from it.
  if (sz < int32_t(stlHeadBytes)) return refuse("record size below 180");
  size = sz;
  const size_t n = mem.size() / size_t(sz);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = mem.data() + i * size_t(sz);
    // Names, and the font name, must end inside their fields and the record.
    if (r[6] > 13 || r[77] > 24) return refuse("a name runs past its field");
    if (sz > int32_t(stlHeadBytes) && stlHeadBytes + 1 + r[stlHeadBytes] > size_t(sz))
      return refuse("a name runs past its record");
  }
  count = int32_t(n);
  for (size_t i = 0; i < n; ++i) fnames.push_back(recordName(i * size_t(sz)));
  return true;
}

std::string Tstl::getname(int32_t index) const {
  if (index < 0 || index >= count) return {};
  return fnames[size_t(index)];
}

bool Tstl::getStyle(styleRec& s, int32_t index) {
  if (index < 0 || index >= count) return false;
  const uint8_t* r = mem.data() + size_t(index) * size_t(size);
  s.signature = r[0];
  s.ObType = r[1];
  s.size = loadLeI32(r + 2);
  s.name = recordName(size_t(index) * size_t(size));
  s.lSymbolOrientation = r[20];
  s.lrightedge = r[22];
  s.lleftedge = r[24];
  s.hatchlinewidth = loadLe16(r + 29);
  s.lgap = loadLe16(r + 31);
  s.ldot = loadLe16(r + 33);
  s.ldash = loadLe16(r + 35);
  s.Lcolour = loadLeI32(r + 37);
  s.Lwidth = stlReal48(r + 41);
  s.Lstyle = r[53];
  s.Lcaption = r[54] != 0;
  s.Scolour = loadLeI32(r + 55);
  s.Stype = r[59];
  s.Ssize = stlReal48(r + 60);
  s.Scaption = r[66];
  s.Ccolour = loadLeI32(r + 67);
  s.Csize = stlReal48(r + 71);
  s.Cfont = zq3detail::ansiToUtf8(r + 78, r[77]);
  s.hatchgap = loadLe16(r + 103);
  s.hatch = loadLe16(r + 105);
  s.Lpercent = r[107];
  s.Cbold = r[108] != 0;
  s.Citalic = r[109] != 0;
  s.Fcolour = loadLeI32(r + 154);
  s.Fstyle = r[158];
  s.PCaption = r[159] != 0;
  s.Copaque = r[161];
  s.Cback = loadLeI32(r + 162);
  s.flags = r[167];
  s.Fwash = r[174];
  s.hatchFlag = r[175];
  std::copy(r + 176, r + 180, s.BackColour);
  // Corrections of values older versions wrote out of range.
  if (s.Lwidth > 20) s.Lwidth = 20;
  if (s.Csize > 20) s.Csize = 20;
  if (s.Ssize > 500) s.Ssize = 500;
  if (s.Lpercent < 20 || s.Lpercent > 80) s.Lpercent = 50;
  if (s.BackColour[0] == 0 && s.BackColour[1] == 0 && s.BackColour[2] == 0)
    s.BackColour[0] = s.BackColour[1] = s.BackColour[2] = 255;
  if (s.Cback == s.Ccolour) s.Cback = 0xFFFFFF;
  stylename = s.name;
  return true;
}

void Tstl::apply(TStrings& lines, int32_t obType, int32_t index) {
  styleRec s;
  if (!getStyle(s, index)) return;
  list.clear();
  list.push_back("name=" + s.name);
  list.push_back("type=" + TstyleMan::ObjectName(obType));
  if (s.Csize < 0 || s.Lwidth < 0 || s.Ssize < 0) list.push_back("size on ground=yes");
  switch (obType) {
  case 1:
    stlSymbolLines(list, s, "symbol");
    if (s.Scaption == 1)
      list.push_back("caption.location=no label");
    else
      stlCaptionLines(list, s);
    break;
  case 2:
    stlLineLines(list, s, "line");
    if (s.Lcaption)
      stlCaptionLines(list, s);
    else
      list.push_back("caption.location=no label");
    break;
  case 6:
    stlFillLines(list, s);
    stlLineLines(list, s, "line");
    if (s.PCaption)
      stlCaptionLines(list, s);
    else
      list.push_back("caption.location=no label");
    break;
  case 20:
    stlTextLines(list, s);
    break;
  default:
    break;
  }
  const std::string number = std::to_string(index + stlNumberBase(obType)) + ".";
  for (const std::string& l : list) lines.push_back(number + l);
}

void Tstl::applyText(std::string& text, int32_t obType, int32_t index) {
  TStrings lines;
  apply(lines, obType, index);
  for (const std::string& l : lines) text += l + "\r\n";
  text += "\r\n";
}

void Tstl::apply(TZQini& ini, int32_t obType, int32_t index) {
  TStrings lines;
  apply(lines, obType, index);
  for (const std::string& l : lines) ini.writestring("styles", l);
}

bool Tstl::save(const std::string& filename) {
  setproc("save");
  ProcGuard guard(*this);
  if (count == 0) return true;
  std::string text = "[styles]\r\n;0-9999 = polygons\r\n;10000-19999 = lines\r\n"
                     ";20000-29999 = points\r\n;30000-39999 = text\r\n\r\n";
  for (int32_t t : {6, 2, 1, 20})
    for (int32_t i = 0; i < count; ++i) applyText(text, t, i);
  // saved by rename: a failure leaves an existing file as it was
  std::string why;
  const bool ok = platform::saveFileBytes(filename, text, why);
  if (!ok) seterr("cannot write " + filename + ": " + why);
  return guard.result(ok);
}

void Tstl::save(TZQini& ini, const std::vector<int32_t>& obTypes) {
  if (count == 0) return;
  ini.EraseSection("styles");
  ini.getOrCreateSection("styles");
  for (int32_t t : {6, 2, 1, 20}) {
    if (std::find(obTypes.begin(), obTypes.end(), t) == obTypes.end()) continue;
    for (int32_t i = 0; i < count; ++i) apply(ini, t, i);
  }
  ini.save();
}

bool Tstl::save(TstyleSetReader& ssr, const std::vector<int32_t>& obTypes) {
  setproc("save");
  ProcGuard guard(*this);
  if (!osExists()) {
    seterr("no environment for a temporary file");
    return guard.fail();
  }
  const std::string tmp = osFiles().tempfilename("ZQstyle");
  bool ok = false;
  {
    TZQini ini(tmp);
    save(ini, obTypes);
  }
  ok = ssr.loadFromFile(tmp);
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  if (!ok) seterr("the style set could not read the converted styles");
  return guard.result(ok);
}

} // namespace korvane
