// Text routines and the wording lookup of the environment object:
// wd, setLanguage, Trim, stripWhere, CompareText, FoldCase, IsWideString, GetnextEx,
// getLast, UniqueName (list and folder forms), encodeToHTML, decodeFromHTML,
// Bartext, deBarText, hexFromStr, hexToStr, hexFromMem, memFromHex, toolname,
// toolcode.
//
// Texts are UTF-8; where a routine works on characters it decodes code points.
#include "foundation/r_base.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/r_fileTypes.h"
#include "foundation/r_utf8.h"
#include "platform/core/byte_order.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// Next code point of UTF-8 text at i, advancing i; a byte that does not start
// a valid sequence stands for itself (0x80..0xFF).
char32_t nextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = s[i];
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len <= 1 || i + len > s.size()) return s[i++] & 0xFF;
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return s[i++] & 0xFF;
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

// Next code point of UTF-8 text at i, advancing i, by the strict rules of
// UTF-8 (no overlong forms, surrogates or codes beyond U+10FFFF); a byte
// that does not start a valid sequence stands for the Latin-1 character of
// its value.
char32_t nextStrict(const std::string& s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  char32_t cp = 0, least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
    least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    least = 0x10000;
  }
  if (len == 0 || len > s.size() - i) {
    i++;
    return c;
  }
  for (size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      i++;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    i++;
    return c;
  }
  i += len;
  return cp;
}

// The text of s from byte `from` on, full case folded by the root locale's
// rules (Unicode's default folding: "ß" gives "ss", final sigma "σ", the
// Turkish dotted capital I "i" with a combining dot above).
icu::UnicodeString foldedTail(const std::string& s, size_t from) {
  icu::UnicodeString u;
  for (size_t i = from; i < s.size();) u.append(static_cast<UChar32>(nextStrict(s, i)));
  u.foldCase(U_FOLD_CASE_DEFAULT);
  return u;
}

void replaceChar(std::string& s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
}

std::string keyOfText(const std::string& line) {
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int hexDigitText(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

// Reads "&#...;" at i (s[i] == '&', s[i+1] == '#', `semi` the next ';'): the
// whole number at the start, decimal or hex after 'x'; 0 when none.
uint32_t referenceCode(const std::string& s, size_t i, size_t semi) {
  size_t j = i + 2;
  uint32_t code = 0; // wraps modulo 2^32 on absurd lengths
  if (j < semi && (s[j] == 'x' || s[j] == 'X')) {
    for (++j; j < semi && hexDigitText(static_cast<unsigned char>(s[j])) >= 0; ++j)
      code = code * 16 + hexDigitText(static_cast<unsigned char>(s[j]));
  } else {
    for (; j < semi && s[j] >= '0' && s[j] <= '9'; ++j) code = code * 10 + (s[j] - '0');
  }
  return code;
}

struct ToolName {
  int32_t code;
  const char* name;
};

// Names written for the tool codes.
constexpr ToolName kToolNames[] = {
    {tool_none, "none"},
    {tool_pan, "pan"},
    {tool_zoom, "zoom"},
    {tool_data, "data"},
    {tool_rect, "rectangle"},
    {tool_polygon, "polygon"},
    {tool_line, "line"},
    {tool_point, "point"},
    {tool_circle, "circle"},
    {tool_ellipse, "ellipse"},
    {tool_text, "text"},
    {tool_edit, "edit"},
    {tool_rotate, "rotate"},
    {tool_tape, "tape"},
    {tool_cutter, "cutter"},
    {tool_paintbrush, "paintbrush"},
    {tool_select, "select"},
    {tool_reparent, "reparent"},
    {tool_image, "image"},
    {tool_Vline, "vertical line"},
    {tool_Hline, "horizontal line"},
    {tool_ref1, "reference point"},
    {tool_edit_hit, "edit hit"},
    {tool_edit_drag, "edit drag"},
    {tool_cutter_no, "no cutter"},
    {tool_snap, "snap"},
    {tool_join, "join"},
    {tool_cutter_hit, "hit cutter"},
    {tool_paintadd, "add"},
    {tool_painterase, "erase"},
    {tool_paintmodify, "modify"},
    {tool_paintplot, "plot"},
    {tool_flood, "flood-fill"},
};

} // namespace

void appendUtf8(std::string& out, char32_t cp) {
  char b[4];
  char* w = b;
  putUtf8(w, cp);
  out.append(b, size_t(w - b));
}

std::string utf16BytesToUtf8(const char* p, size_t bytes, bool bigEndian) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  const auto unit = [&](size_t i) -> char32_t {
    return bigEndian ? loadBe16(b + i) : loadLe16(b + i);
  };
  std::string out;
  out.reserve(bytes);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes) {
      const char32_t v = unit(i + 2);
      if (v >= 0xDC00 && v < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        i += 2;
      }
    }
    appendUtf8(out, u); // an unpaired surrogate is written as U+FFFD
  }
  return out;
}

std::string TosText::wd(const std::string& group, const std::string& term) {
  std::string marked = term;
  replaceChar(marked, '"', '~');
  if (onLingua) {
    linguaGroup = group;
    linguaTerm = marked;
    onLingua(&envOf(*this));
    std::string answer = linguaTerm;
    replaceChar(answer, '~', '"');
    return answer;
  }
  if (!flingua) return term;
  const std::string key = group.empty() ? marked : group + "." + marked;
  std::string answer = term;
  auto hit = std::find_if(flingua->begin(), flingua->end(), [&](const std::string& line) {
    return line.find('=') != std::string::npos && CompareText(keyOfText(line), key) == 0;
  });
  if (hit == flingua->end()) {
    flingua->push_back(key + "=\"" + marked + "\"");
  } else {
    answer = hit->substr(hit->find('=') + 1);
    if (answer.size() >= 2 && answer.front() == '"' && answer.back() == '"')
      answer = answer.substr(1, answer.size() - 2);
  }
  replaceChar(answer, '~', '"');
  return answer;
}

void TosText::setLanguage(const std::string& filename) {
  flingua = std::make_unique<TStrings>();
  flinguafile = filename;
  std::ifstream in(filename, std::ios::binary);
  if (!in) return;
  std::ostringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      flingua->push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) flingua->push_back(line);
}

std::string TosText::Trim(const std::string& s) const {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) < 33) --b;
  return s.substr(a, b - a);
}

std::string TosText::stripWhere(const std::string& s,
                                const std::function<bool(char32_t)>& drop) const {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t c = nextCodePoint(s, i);
    if (!drop(c)) r.append(s, start, i - start);
  }
  return r;
}

// Letters of ASCII compare byte by byte; from the first byte beyond ASCII
// on, the rest of both texts is folded through ICU and compared by code
// points. Full folding maps every code point on its own to a non-empty
// text, so an equal ASCII prefix leaves the order to the rests.
int32_t TosText::CompareText(const std::string& a, const std::string& b) const {
  size_t i = 0;
  const size_t n = std::min(a.size(), b.size());
  for (; i < n; ++i) {
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x80 || cb >= 0x80) break;
    const char la = asciiFold(char(ca)), lb = asciiFold(char(cb));
    if (la != lb) return la < lb ? -1 : 1;
  }
  if (i == a.size() || i == b.size()) return a.size() == b.size() ? 0 : i == a.size() ? -1 : 1;
  const int8_t r = foldedTail(a, i).compareCodePointOrder(foldedTail(b, i));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

std::string TosText::FoldCase(const std::string& s) const {
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  for (; i < s.size() && static_cast<unsigned char>(s[i]) < 0x80; ++i) r += asciiFold(s[i]);
  if (i < s.size()) foldedTail(s, i).toUTF8String(r);
  return r;
}

bool TosText::IsWideString(const std::string& s) const {
  for (size_t i = 0; i < s.size();)
    if (nextCodePoint(s, i) > 255) return true;
  return false;
}

// Fields run up to the separator; a field opened by a double quote runs on
// over separators to its closing quote, and so does a key whose value is
// quoted (key="a,b"). After a quoted field the rest begins behind the next
// separator, so text between the closing quote and that separator is dropped.
std::string TosText::GetnextEx(std::string& s, char ch, bool removeQuotes) const {
  if (s.empty()) return "";
  if (s.front() == ' ' || s.back() == ' ') s = Trim(s);
  std::string field;
  const size_t i = s.find(ch);
  if (i == std::string::npos) {
    field = Trim(s);
    s.clear();
  } else {
    size_t restFrom = i + 1; // where the rest of s begins
    if (i > 0) {
      field = s.substr(0, i);
      size_t closing = std::string::npos;
      if (const size_t open = field.find("=\""); open != std::string::npos) {
        // The closing quote comes after the opening one, also when the
        // quoted text begins with the separator.
        closing = s.find('"', std::max(i - 1, open + 2));
        if (closing != std::string::npos) field = s.substr(0, closing + 1);
      } else if (field.front() == '"' && (field.size() == 1 || field.back() != '"')) {
        closing = s.find('"', i + 1);
        if (closing == std::string::npos) {
          field = s + "\"";
          restFrom = s.size();
        } else {
          field = s.substr(0, closing + 1);
        }
      }
      if (closing != std::string::npos) {
        size_t sep = s.find(ch, closing + 1);
        restFrom = sep == std::string::npos ? s.size() : sep + 1;
      }
      field = Trim(field);
    }
    s = restFrom < s.size() ? Trim(s.substr(restFrom)) : std::string();
  }
  if (removeQuotes) field.erase(std::remove(field.begin(), field.end(), '"'), field.end());
  return field;
}

std::string TosText::getLast(std::string& s, char ch) const {
  size_t p = s.rfind(ch);
  std::string r;
  if (p == std::string::npos) {
    r.swap(s);
  } else {
    r = s.substr(p + 1);
    s.erase(p);
  }
  return r;
}

int32_t TosText::addListID(TidStrings& list, const std::string& item, int64_t id) const {
  list.push_back({item, id});
  return int32_t(list.size()) - 1;
}

int64_t TosText::ListID(const TidStrings& list, int32_t index) const {
  return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].id : 0;
}

int32_t TosText::ListIndexOfID(const TidStrings& list, int64_t id) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return int32_t(i);
  return -1;
}

bool TosText::AmendListID(TidStrings& list, int32_t index, int64_t id) const {
  if (index < 0 || size_t(index) >= list.size()) return false;
  list[size_t(index)].id = id;
  return true;
}

std::string TosText::UniqueName(const TStrings& list, const std::string& rawname,
                                int32_t option) const {
  const bool keyed = !list.empty() && list.front().find('=') != std::string::npos;
  auto holds = [&](const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) {
      return CompareText(keyed ? keyOfText(e) : e, name) == 0;
    });
  };
  if (!holds(rawname)) return rawname;
  for (int32_t n = 1;; ++n) {
    std::string suffix = option == 1   ? "_" + std::to_string(n)
                         : option == 2 ? std::to_string(n)
                                       : " (" + std::to_string(n) + ")";
    if (!holds(rawname + suffix)) return rawname + suffix;
  }
}

std::string TosText::UniqueName(const std::string& dir, const std::string& rawname) const {
  const size_t slash = rawname.find_last_of('/');
  const size_t dot = rawname.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = hasExt ? rawname.substr(0, dot) : rawname;
  const std::string ext = hasExt ? asciiLower(rawname.substr(dot + 1)) : std::string();
  TStrings names; // base names of the folder's files with that extension
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    size_t d = name.rfind('.');
    std::string e = d == std::string::npos ? std::string() : asciiLower(name.substr(d + 1));
    if (e == ext) names.push_back(d == std::string::npos ? name : name.substr(0, d));
  }
  std::string unique = UniqueName(names, base);
  return ext.empty() ? unique : unique + "." + ext;
}

std::string TosText::encodeToHTML(const std::string& s) const {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t c = nextCodePoint(s, i);
    if (c >= 256)
      r += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    else
      r.append(s, start, i - start);
  }
  return r;
}

// One pass from left to right: what a reference decodes to is copied out and
// never looked at again, so "&amp;#65;" gives "&#65;". A pair of references
// to UTF-16 surrogates gives the one character they stand for.
std::string TosText::decodeFromHTML(const std::string& s) const {
  static const struct {
    const char* ref;
    char ch;
  } named[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      r += s[i++];
      continue;
    }
    if (s.compare(i, 2, "&#") == 0) {
      size_t semi = s.find(';', i + 2);
      if (semi != std::string::npos) {
        char32_t code = referenceCode(s, i, semi);
        if (code > 0x10FFFF) code %= 65536;
        size_t next = semi + 1;
        if (code >= 0xD800 && code <= 0xDBFF && s.compare(next, 2, "&#") == 0) {
          size_t semi2 = s.find(';', next + 2);
          if (semi2 != std::string::npos) {
            char32_t low = referenceCode(s, next, semi2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
              next = semi2 + 1;
            }
          }
        }
        appendUtf8(r, code);
        i = next;
        continue;
      }
    }
    bool done = false;
    for (const auto& n : named) {
      size_t len = std::char_traits<char>::length(n.ref);
      if (s.compare(i, len, n.ref) == 0) {
        r += n.ch;
        i += len;
        done = true;
        break;
      }
    }
    if (!done) r += s[i++];
  }
  return r;
}

std::string TosText::Bartext(const std::string& s) const {
  std::string r;
  r.reserve(s.size());
  if (s.find("\r\n") != std::string::npos) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
        r += '|';
        ++i;
      } else {
        r += s[i];
      }
    }
  } else if (s.find('\n') == std::string::npos) {
    r = s;
    replaceChar(r, '\r', '|');
  } else {
    for (char c : s)
      if (c != '\r') r += c == '\n' ? '|' : c;
  }
  return r;
}

std::string TosText::deBarText(const std::string& s) const {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    if (c == '|')
      r += "\r\n";
    else
      r += c;
  }
  return r;
}

std::string TosText::hexFromStr(const std::string& s) const {
  std::string r;
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(nextCodePoint(s, i)));
    r += buf;
  }
  return r;
}

std::string TosText::hexToStr(const std::string& hex) const {
  std::vector<char32_t> cps;
  for (size_t i = 0; i < hex.size();) cps.push_back(nextCodePoint(hex, i));
  std::string r;
  for (size_t k = 0; k + 1 < cps.size(); k += 2) {
    int hi = hexDigitText(cps[k]), lo = hexDigitText(cps[k + 1]);
    appendUtf8(r, hi < 0 || lo < 0 ? 0 : char32_t(hi * 16 + lo));
  }
  return r;
}

std::string TosText::hexFromMem(const std::vector<uint8_t>& mem) const {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(mem.size() * 2);
  for (uint8_t b : mem) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  return r;
}

void TosText::memFromHex(std::vector<uint8_t>& mem, const std::string& s, int32_t offset) const {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  if (offset < 0) offset = 0;
  const size_t n = static_cast<size_t>(offset) < s.size() ? (s.size() - offset) / 2 : 0;
  mem.assign(n, 0);
  for (size_t k = 0; k < n; ++k)
    mem[k] = static_cast<uint8_t>(digit(s[offset + 2 * k]) * 16 + digit(s[offset + 2 * k + 1]));
}

std::string TosText::toolname(int32_t code) const {
  for (const auto& t : kToolNames)
    if (t.code == code) return t.name;
  return "none";
}

int32_t TosText::toolcode(const std::string& name) const {
  // The data tool is read as the select tool, and the reference point tool
  // is not read back at all.
  if (name == "data" || name == "data query") return tool_select;
  for (const auto& t : kToolNames)
    if (t.code != tool_ref1 && name == t.name) return t.code;
  return tool_none;
}

} // namespace korvane
