// The RTF reader and writer of the program's rich text.
// Operations: rtfRead, rtfWrite, rtfEscape, rtfFromPlainText,
// TrtfDoc::plainText, TrtfDoc::empty.
//
// The reader walks the bytes once with an explicit stack of group states,
// so nesting depth costs memory in proportion to the input and never the
// C++ stack; groups deeper than kRtfMaxDepth share the state of the deepest
// kept level. Sizes, counts and table indices are clamped to small ranges.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "foundation/r_object.h"
#include "page/model/r_rtf.h"

namespace korvane {

namespace {

constexpr size_t kRtfMaxDepth = 4096;       // group levels with a state of their own
constexpr size_t kRtfMaxTable = 65536;      // font and colour table entries kept
constexpr size_t kRtfMaxFontName = 256;     // bytes of a face name kept
constexpr int32_t kRtfMaxHalfPoints = 3276; // 1638 pt

// Windows-1252 0x80..0x9F as code points (0: undefined).
constexpr uint16_t kRtfCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A NUL in rich text is no character of the text: it is kept as U+FFFD.
void rtfPutUtf8(std::string& out, uint32_t cp) {
  appendUtf8(out, cp == 0 ? char32_t(0xFFFD) : char32_t(cp));
}

uint32_t rtfCp1252(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) {
    const uint16_t c = kRtfCp1252High[b - 0x80];
    return c ? c : b;
  }
  return b;
}

// The byte of a code point in Windows-1252; 0 when it has none.
uint8_t rtfToCp1252(uint32_t cp) {
  if (cp >= 0xA0 && cp <= 0xFF) return uint8_t(cp);
  for (int i = 0; i < 32; ++i)
    if (kRtfCp1252High[i] != 0 && kRtfCp1252High[i] == cp) return uint8_t(0x80 + i);
  return 0;
}

// Next code point of UTF-8 text at i (advanced); a bad byte is U+FFFD.
uint32_t rtfNextCp(const std::string& s, size_t& i) {
  const uint8_t b = uint8_t(s[i]);
  int n = 0;
  uint32_t cp = 0;
  if (b < 0x80) {
    ++i;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    n = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3;
    cp = b & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    if (i + size_t(k) >= s.size() || (uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return 0xFFFD;
  }
  i += size_t(n) + 1;
  return cp;
}

// FNV-1a of a control word: words are told apart by their hash first.
constexpr uint32_t rtfHash(std::string_view w) {
  uint32_t h = 2166136261u;
  for (char c : w) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}
consteval uint32_t operator""_rw(const char* s, size_t n) {
  return rtfHash(std::string_view(s, n));
}

// Destinations whose text is not the document's, by the hashes of their
// words (sorted), each confirmed by its word.
constexpr const char* kRtfSkipped[] = {"info",
                                       "stylesheet",
                                       "pict",
                                       "object",
                                       "header",
                                       "headerl",
                                       "headerr",
                                       "headerf",
                                       "footer",
                                       "footerl",
                                       "footerr",
                                       "footerf",
                                       "footnote",
                                       "fldinst",
                                       "listtable",
                                       "listoverridetable",
                                       "rsidtbl",
                                       "generator",
                                       "xmlnstbl",
                                       "themedata",
                                       "colorschememapping",
                                       "latentstyles",
                                       "datastore",
                                       "pgdsctbl",
                                       "filetbl",
                                       "revtbl",
                                       "annotation",
                                       "atnid",
                                       "atnauthor",
                                       "bkmkstart",
                                       "bkmkend",
                                       "pn",
                                       "pntext",
                                       "listtext",
                                       "author",
                                       "operator",
                                       "title",
                                       "subject",
                                       "keywords",
                                       "comment",
                                       "doccomm",
                                       "template",
                                       "userprops",
                                       "nonshppict",
                                       "shppict",
                                       "shpinst",
                                       "background",
                                       "mmathPr",
                                       "ftnsep",
                                       "ftnsepc",
                                       "aftnsep",
                                       "aftnsepc",
                                       "ftncn",
                                       "aftncn",
                                       "fchars",
                                       "lchars",
                                       "pgptbl",
                                       "wgrffmtfilter",
                                       "defchp",
                                       "defpap",
                                       "passwordhash",
                                       "listpicture",
                                       "objdata",
                                       "docvar",
                                       "falt",
                                       "panose",
                                       "fname"};
constexpr size_t kRtfSkippedCount = std::size(kRtfSkipped);

struct TrtfSkippedTable {
  std::array<uint32_t, kRtfSkippedCount> hash{}; // ascending
  std::array<uint8_t, kRtfSkippedCount> word{};  // index into kRtfSkipped
  std::array<uint64_t, 16> bits{};               // bit h % 1024 set for each hash h
};

consteval TrtfSkippedTable rtfSkippedTable() {
  std::array<std::pair<uint32_t, uint8_t>, kRtfSkippedCount> t{};
  for (size_t k = 0; k < kRtfSkippedCount; ++k) t[k] = {rtfHash(kRtfSkipped[k]), uint8_t(k)};
  std::sort(t.begin(), t.end());
  TrtfSkippedTable r;
  for (size_t k = 0; k < kRtfSkippedCount; ++k) {
    r.hash[k] = t[k].first;
    r.word[k] = t[k].second;
    r.bits[(t[k].first >> 6) & 15] |= uint64_t(1) << (t[k].first & 63);
  }
  return r;
}
constexpr TrtfSkippedTable kRtfSkippedTable = rtfSkippedTable();

// Most control words are no skipped destination: the bitmap tells them at once.
bool rtfSkippedDestination(uint32_t h, std::string_view w) {
  const TrtfSkippedTable& t = kRtfSkippedTable;
  if (!((t.bits[(h >> 6) & 15] >> (h & 63)) & 1)) return false;
  const auto* it = std::lower_bound(t.hash.begin(), t.hash.end(), h);
  for (; it != t.hash.end() && *it == h; ++it)
    if (w == kRtfSkipped[t.word[size_t(it - t.hash.begin())]]) return true;
  return false;
}

// Control words that stand for one character.
struct TrtfSymbol {
  uint32_t hash;
  const char* word;
  uint32_t cp;
};
constexpr TrtfSymbol kRtfSymbols[] = {{"line"_rw, "line", '\n'},
                                      {"tab"_rw, "tab", '\t'},
                                      {"emdash"_rw, "emdash", 0x2014},
                                      {"endash"_rw, "endash", 0x2013},
                                      {"lquote"_rw, "lquote", 0x2018},
                                      {"rquote"_rw, "rquote", 0x2019},
                                      {"ldblquote"_rw, "ldblquote", 0x201C},
                                      {"rdblquote"_rw, "rdblquote", 0x201D},
                                      {"bullet"_rw, "bullet", 0x2022},
                                      {"emspace"_rw, "emspace", ' '},
                                      {"enspace"_rw, "enspace", ' '},
                                      {"qmspace"_rw, "qmspace", ' '}};

struct TrtfCharState {
  int32_t font = -1; // index into the font table; -1 the default
  int32_t halfPoints = 24;
  bool bold = false, italic = false, underline = false;
  int32_t colourIndex = 0;
};

enum TrtfDest : uint8_t { dest_text, dest_skip, dest_fonttbl, dest_colortbl, dest_fontname };

struct TrtfState {
  TrtfCharState ch;
  TrtfDest dest = dest_text;
  int32_t uc = 1; // fallback characters after \uN
};

struct TrtfFontEntry {
  int32_t number = 0;
  std::string name;
};

class TrtfReader {
public:
  TrtfReader(const std::string& b, TrtfDoc& d) : s(b), doc(d) {}
  void run();

private:
  const std::string& s;
  TrtfDoc& doc;
  size_t i = 0;
  std::vector<TrtfState> stack;
  size_t extraDepth = 0; // levels beyond kRtfMaxDepth
  TrtfState st;
  TrtfCharState runKey; // formatting of the paragraph's last run
  TrtfPara para;        // formatting of the paragraph being read (its runs too)
  std::vector<TrtfFontEntry> fonts;
  std::unordered_map<int32_t, size_t> fontAt; // font number -> index into fonts
  std::vector<int32_t> colours;               // index 0 may be "auto" (-1)
  int32_t cr = 0, cg = 0, cb = 0;
  bool colourSet = false;
  int32_t deff = 0;
  int32_t skipFallback = 0; // fallback characters still to skip after \uN
  uint32_t highSurrogate = 0;
  bool starPending = false; // \* seen at the start of this group
  bool groupStart = false;  // no control word yet in this group

  void push();
  void pop();
  void controlWord(std::string_view word, bool hasParam, int32_t param);
  void text(uint32_t cp);
  void endPara();
  const std::string& fontName(int32_t index) const;
  const std::string noFont; // the name of a font the table does not hold
};

void TrtfReader::push() {
  if (stack.size() >= kRtfMaxDepth) {
    ++extraDepth;
    return;
  }
  stack.push_back(st);
}

void TrtfReader::pop() {
  if (extraDepth > 0) {
    --extraDepth;
    return;
  }
  if (stack.empty()) return;
  st = stack.back();
  stack.pop_back();
}

const std::string& TrtfReader::fontName(int32_t index) const {
  if (index < 0) index = deff;
  if (fontAt.empty()) return noFont;
  const auto it = fontAt.find(index); // the last entry of a number holds
  return it == fontAt.end() ? noFont : fonts[it->second].name;
}

void TrtfReader::text(uint32_t cp) {
  if (skipFallback > 0) {
    --skipFallback;
    return;
  }
  if (st.dest == dest_fontname) {
    if (cp == ';') {
      st.dest = dest_fonttbl;
      return;
    }
    if (!fonts.empty() && fonts.back().name.size() < kRtfMaxFontName)
      rtfPutUtf8(fonts.back().name, cp);
    return;
  }
  if (st.dest == dest_colortbl) {
    if (cp == ';') {
      if (colours.size() < kRtfMaxTable)
        colours.push_back(colourSet ? (cr | (cg << 8) | (cb << 16)) : -1);
      cr = cg = cb = 0;
      colourSet = false;
    }
    return;
  }
  if (st.dest != dest_text) return;
  const bool same = !para.runs.empty() && runKey.font == st.ch.font &&
                    runKey.halfPoints == st.ch.halfPoints && runKey.bold == st.ch.bold &&
                    runKey.italic == st.ch.italic && runKey.underline == st.ch.underline &&
                    runKey.colourIndex == st.ch.colourIndex;
  if (!same) {
    TrtfRun& r = para.runs.emplace_back();
    r.font = fontName(st.ch.font);
    r.halfPoints = st.ch.halfPoints;
    r.bold = st.ch.bold;
    r.italic = st.ch.italic;
    r.underline = st.ch.underline;
    r.colour = st.ch.colourIndex > 0 && size_t(st.ch.colourIndex) < colours.size()
                   ? colours[size_t(st.ch.colourIndex)]
                   : -1;
    runKey = st.ch;
  }
  rtfPutUtf8(para.runs.back().text, cp);
}

void TrtfReader::endPara() {
  TrtfPara next;
  next.align = para.align;
  next.sl = para.sl;
  next.slmult = para.slmult;
  next.sb = para.sb;
  next.sa = para.sa;
  doc.paras.push_back(std::move(para));
  para = std::move(next);
}

void TrtfReader::controlWord(std::string_view w, bool hasParam, int32_t param) {
  const uint32_t h = rtfHash(w);
  const bool star = starPending;
  starPending = false;
  const bool first = groupStart;
  groupStart = false;
  if (st.dest == dest_skip) {
    if ((h == "bin"_rw && w == "bin") && hasParam && param > 0)
      i += std::min(size_t(param), s.size() - i);
    return;
  }
  if (rtfSkippedDestination(h, w)) {
    st.dest = dest_skip;
    return;
  }
  if (st.dest == dest_fonttbl || st.dest == dest_fontname) {
    if ((h == "f"_rw && w == "f") && hasParam) {
      if (fonts.size() < kRtfMaxTable) {
        fonts.push_back({param, std::string()});
        fontAt[param] = fonts.size() - 1;
      }
      st.dest = dest_fontname;
    }
    return;
  }
  if (st.dest == dest_colortbl) {
    if ((h == "red"_rw && w == "red"))
      cr = std::clamp(param, 0, 255), colourSet = true;
    else if ((h == "green"_rw && w == "green"))
      cg = std::clamp(param, 0, 255), colourSet = true;
    else if ((h == "blue"_rw && w == "blue"))
      cb = std::clamp(param, 0, 255), colourSet = true;
    return;
  }
  if ((h == "fonttbl"_rw && w == "fonttbl")) {
    st.dest = dest_fonttbl;
  } else if ((h == "colortbl"_rw && w == "colortbl")) {
    st.dest = dest_colortbl;
  } else if (star && first) {
    st.dest = dest_skip; // an unknown \* destination
  } else {
    switch (h) {
    case "bin"_rw:
      if (w == "bin" && hasParam && param > 0) i += std::min(size_t(param), s.size() - i);
      break;
    case "par"_rw:
      if (w == "par") endPara();
      break;
    case "pard"_rw:
      if (w == "pard") {
        para.align = 0;
        para.sl = 0;
        para.slmult = false;
        para.sb = para.sa = 0;
      }
      break;
    case "ql"_rw:
    case "qc"_rw:
    case "qr"_rw:
    case "qj"_rw: {
      // Left, centre, right and justified, in the order of TrtfPara::align.
      static constexpr std::string_view alignments[] = {"ql", "qc", "qr", "qj"};
      for (int32_t k = 0; k < 4; ++k)
        if (w == alignments[k]) para.align = k;
      break;
    }
    case "sl"_rw:
      if (w == "sl") para.sl = hasParam ? std::clamp(param, -31680, 31680) : 0;
      break;
    case "slmult"_rw:
      if (w == "slmult") para.slmult = hasParam && param != 0;
      break;
    case "sb"_rw:
      if (w == "sb") para.sb = std::clamp(param, 0, 31680);
      break;
    case "sa"_rw:
      if (w == "sa") para.sa = std::clamp(param, 0, 31680);
      break;
    case "plain"_rw:
      if (w == "plain") st.ch = TrtfCharState();
      break;
    case "b"_rw:
      if (w == "b") st.ch.bold = !hasParam || param != 0;
      break;
    case "i"_rw:
      if (w == "i") st.ch.italic = !hasParam || param != 0;
      break;
    case "ul"_rw:
    case "uld"_rw:
    case "uldb"_rw:
    case "ulw"_rw:
      if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw")
        st.ch.underline = !hasParam || param != 0;
      break;
    case "ulnone"_rw:
      if (w == "ulnone") st.ch.underline = false;
      break;
    case "fs"_rw:
      if (w == "fs") st.ch.halfPoints = hasParam ? std::clamp(param, 2, kRtfMaxHalfPoints) : 24;
      break;
    case "f"_rw:
      if (w == "f") st.ch.font = hasParam ? param : -1;
      break;
    case "cf"_rw:
      if (w == "cf") st.ch.colourIndex = hasParam ? std::max(0, param) : 0;
      break;
    case "deff"_rw:
      if (w == "deff") deff = param;
      break;
    case "uc"_rw:
      if (w == "uc") st.uc = std::clamp(hasParam ? param : 1, 0, 16);
      break;
    case "u"_rw:
      if (w == "u" && hasParam) {
        uint32_t cp = uint32_t(param < 0 ? param + 65536 : param) & 0xFFFF;
        if (cp >= 0xD800 && cp < 0xDC00) {
          highSurrogate = cp;
        } else {
          if (cp >= 0xDC00 && cp < 0xE000 && highSurrogate)
            cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
          highSurrogate = 0;
          skipFallback = 0;
          text(cp);
        }
        skipFallback = st.uc;
      }
      break;
    default:
      for (const TrtfSymbol& sym : kRtfSymbols)
        if (sym.hash == h && w == sym.word) {
          text(sym.cp);
          break;
        }
      break;
    }
  }
}

void TrtfReader::run() {
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == '{') {
      ++i;
      push();
      groupStart = true;
      starPending = false;
      skipFallback = 0;
    } else if (c == '}') {
      ++i;
      pop();
      skipFallback = 0;
    } else if (c == '\\') {
      ++i;
      if (i >= n) break;
      const char d = s[i];
      if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
        // The word's first 32 letters name it.
        const size_t from = i;
        while (i < n && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) ++i;
        const std::string_view word(s.data() + from, std::min<size_t>(i - from, 32));
        bool hasParam = false, neg = false;
        int64_t v = 0;
        if (i < n && s[i] == '-') {
          neg = true;
          ++i;
        }
        while (i < n && s[i] >= '0' && s[i] <= '9') {
          hasParam = true;
          if (v < 100000000) v = v * 10 + (s[i] - '0');
          ++i;
        }
        if (i < n && s[i] == ' ') ++i;
        const int32_t param = int32_t(std::clamp<int64_t>(neg ? -v : v, -100000000, 100000000));
        const bool counted = skipFallback > 0 && word != "u";
        if (counted) {
          --skipFallback; // a control word stands for one fallback character
          continue;
        }
        controlWord(word, hasParam, param);
      } else if (d == '\'') {
        ++i;
        int32_t v = 0, got = 0;
        while (got < 2 && i < n) {
          const char h = s[i];
          int32_t x = -1;
          if (h >= '0' && h <= '9')
            x = h - '0';
          else if (h >= 'a' && h <= 'f')
            x = h - 'a' + 10;
          else if (h >= 'A' && h <= 'F')
            x = h - 'A' + 10;
          if (x < 0) break;
          v = v * 16 + x;
          ++got;
          ++i;
        }
        groupStart = false;
        if (got > 0) text(rtfCp1252(uint8_t(v)));
      } else if (d == '*') {
        ++i;
        starPending = groupStart;
      } else {
        ++i;
        groupStart = false;
        if (d == '\\' || d == '{' || d == '}')
          text(uint8_t(d));
        else if (d == '~')
          text(0xA0);
        else if (d == '_')
          text(0x2011);
        else if (d == '\n' || d == '\r') {
          if (st.dest == dest_text && skipFallback == 0) endPara();
        }
      }
    } else {
      groupStart = false;
      if (c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      // Plain bytes: UTF-8 is taken as such, other high bytes as Windows-1252.
      const uint8_t b = uint8_t(c);
      if (b < 0x80 && b >= 0x20 && skipFallback == 0 && st.dest == dest_text) {
        // A stretch of plain ASCII text goes into the run at once.
        size_t e = i + 1;
        while (e < n && uint8_t(s[e]) >= 0x20 && uint8_t(s[e]) < 0x80 && s[e] != '\\' &&
               s[e] != '{' && s[e] != '}')
          ++e;
        text(b);
        para.runs.back().text.append(s, i + 1, e - i - 1);
        i = e;
      } else if (b < 0x80) {
        ++i;
        text(b);
      } else {
        size_t j = i;
        const uint32_t cp = rtfNextCp(s, j);
        if (cp != 0xFFFD) {
          i = j;
          text(cp);
        } else {
          ++i;
          text(rtfCp1252(b));
        }
      }
    }
  }
  if (!para.runs.empty()) endPara();
  // A document ending in \par has no empty last paragraph of its own.
  doc.defaultFont = fontName(-1);
}

void rtfWriteHex(std::string& out, uint8_t b) {
  static const char* hex = "0123456789abcdef";
  out += "\\'";
  out += hex[b >> 4];
  out += hex[b & 15];
}

} // namespace

std::string TrtfDoc::plainText() const {
  std::string s;
  for (size_t p = 0; p < paras.size(); ++p) {
    if (p) s += '\n';
    for (const TrtfRun& r : paras[p].runs) s += r.text;
  }
  return s;
}

bool TrtfDoc::empty() const {
  for (const TrtfPara& p : paras)
    for (const TrtfRun& r : p.runs)
      if (!r.text.empty()) return false;
  return true;
}

bool rtfRead(const std::string& bytes, TrtfDoc& doc, std::string& why) {
  doc = TrtfDoc();
  size_t k = 0;
  while (k < bytes.size() &&
         (bytes[k] == ' ' || bytes[k] == '\r' || bytes[k] == '\n' || bytes[k] == '\t'))
    ++k;
  if (bytes.compare(k, 5, "{\\rtf") != 0) {
    why = "the text is not rich text (it does not begin with {\\rtf)";
    return false;
  }
  TrtfReader r(bytes, doc);
  r.run();
  return true;
}

namespace {

void rtfAppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void rtfEscapeTo(std::string& out, const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    // A stretch of plain ASCII text goes out at once.
    size_t e = i;
    while (e < utf8.size() && uint8_t(utf8[e]) >= 0x20 && uint8_t(utf8[e]) < 0x80 &&
           utf8[e] != '\\' && utf8[e] != '{' && utf8[e] != '}')
      ++e;
    if (e > i) {
      out.append(utf8, i, e - i);
      i = e;
      continue;
    }
    const uint32_t cp = rtfNextCp(utf8, i);
    if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += char(cp);
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp == '\n') {
      out += "\\line ";
    } else if (cp == '\r') {
      // dropped
    } else if (cp < 0x20) {
      // control characters are not text
    } else if (cp < 0x80) {
      out += char(cp);
    } else if (const uint8_t b = rtfToCp1252(cp)) {
      rtfWriteHex(out, b);
    } else {
      auto unit = [&](uint32_t u) {
        const int32_t v = u > 32767 ? int32_t(u) - 65536 : int32_t(u);
        out += "\\u";
        rtfAppendInt(out, v);
        out += '?';
      };
      if (cp >= 0x10000) {
        const uint32_t c = cp - 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
}

} // namespace

std::string rtfEscape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  rtfEscapeTo(out, utf8);
  return out;
}

std::string rtfWrite(const TrtfDoc& doc) {
  std::vector<std::string> fonts;
  std::vector<int32_t> colours;
  static const std::string arial("Arial");
  const std::string& defaultName = doc.defaultFont.empty() ? arial : doc.defaultFont;
  auto fontIndex = [&](const std::string& f) {
    const std::string& name = f.empty() ? defaultName : f;
    for (size_t k = 0; k < fonts.size(); ++k)
      if (fonts[k] == name) return int32_t(k);
    fonts.push_back(name);
    return int32_t(fonts.size() - 1);
  };
  auto colourIndex = [&](int32_t c) {
    if (c < 0) return 0;
    for (size_t k = 0; k < colours.size(); ++k)
      if (colours[k] == c) return int32_t(k + 1);
    colours.push_back(c);
    return int32_t(colours.size());
  };
  fontIndex(doc.defaultFont);
  std::string body;
  for (const TrtfPara& p : doc.paras) {
    body += "\\pard";
    static const char* const al[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    body += al[std::clamp(p.align, 0, 3)];
    if (p.sl != 0) {
      body += "\\sl";
      rtfAppendInt(body, p.sl);
      body += p.slmult ? "\\slmult1" : "\\slmult0";
    }
    if (p.sb) {
      body += "\\sb";
      rtfAppendInt(body, p.sb);
    }
    if (p.sa) {
      body += "\\sa";
      rtfAppendInt(body, p.sa);
    }
    for (const TrtfRun& r : p.runs) {
      body += "\\plain\\f";
      rtfAppendInt(body, fontIndex(r.font));
      body += "\\fs";
      rtfAppendInt(body, std::clamp(r.halfPoints, 2, kRtfMaxHalfPoints));
      if (r.bold) body += "\\b";
      if (r.italic) body += "\\i";
      if (r.underline) body += "\\ul";
      const int32_t ci = colourIndex(r.colour);
      if (ci) {
        body += "\\cf";
        rtfAppendInt(body, ci);
      }
      body += ' ';
      rtfEscapeTo(body, r.text);
    }
    body += "\\par\n";
  }
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t k = 0; k < fonts.size(); ++k) {
    out += "{\\f";
    rtfAppendInt(out, int64_t(k));
    out += "\\fnil\\fcharset0 ";
    rtfEscapeTo(out, fonts[k]);
    out += ";}";
  }
  out += "}\n{\\colortbl ;";
  for (int32_t c : colours) {
    out += "\\red";
    rtfAppendInt(out, c & 255);
    out += "\\green";
    rtfAppendInt(out, (c >> 8) & 255);
    out += "\\blue";
    rtfAppendInt(out, (c >> 16) & 255);
    out += ';';
  }
  out += "}\n\\uc1\n";
  out.reserve(out.size() + body.size() + 2);
  out += body;
  out += "}\n";
  return out;
}

TrtfDoc rtfFromPlainText(const std::string& given, const std::string& font, int32_t halfPoints) {
  // Bytes that are not UTF-8 are taken as Windows-1252, as in RTF text.
  std::string utf8;
  utf8.reserve(given.size());
  for (size_t i = 0; i < given.size();) {
    size_t j = i;
    const uint32_t cp = rtfNextCp(given, j);
    if (cp == 0xFFFD && !(j - i == 3 && given.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
      rtfPutUtf8(utf8, rtfCp1252(uint8_t(given[i])));
      ++i;
    } else {
      utf8.append(given, i, j - i);
      i = j;
    }
  }
  TrtfDoc doc;
  doc.defaultFont = font;
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TrtfPara p;
    TrtfRun r;
    r.font = font;
    r.halfPoints = std::clamp(halfPoints, 2, kRtfMaxHalfPoints);
    r.text = line;
    p.runs.push_back(std::move(r));
    doc.paras.push_back(std::move(p));
    if (end == utf8.size()) break;
    start = end + 1;
  }
  return doc;
}

} // namespace korvane
