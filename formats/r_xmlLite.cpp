// TxmlLite: the streaming XML tokenizer, and the text helpers of the XML
// readers and writers (xmlDecodeText, xmlEscape, xmlCdata).
//
// The file is read in blocks of `bufsize` bytes into one buffer; a block
// refill keeps the bytes not yet consumed at the front, so a look-ahead of a
// few bytes ("<![CDATA[", an entity name) works across block ends. Content
// and tags are scanned in runs between the bytes that matter to them.
#include "formats/r_xmlLite.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "foundation/r_stream.h"
#include "foundation/r_utf8.h"

namespace korvane {

namespace {

constexpr size_t xmlLiteSlack = 64; // bytes kept beyond a block for the look-ahead

bool xmlLiteSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes that end a run of plain content or of plain tag text.
struct XmlLiteTables {
  bool content[256] = {};
  bool tagText[256] = {};
  XmlLiteTables() {
    for (unsigned char c : {'<', '&', '\r', '\n'}) content[c] = true;
    for (unsigned char c : {'>', '"', '\'', '\r', '\n', '\t'}) tagText[c] = true;
  }
};
const XmlLiteTables xmlLiteTables;

// The character that the reference name (between '&' and ';') stands for,
// appended to out; false when it is no predefined entity or valid numeric
// reference.
bool xmlLiteReference(std::string_view name, std::string& out) {
  if (name == "amp") return out.push_back('&'), true;
  if (name == "lt") return out.push_back('<'), true;
  if (name == "gt") return out.push_back('>'), true;
  if (name == "quot") return out.push_back('"'), true;
  if (name == "apos") return out.push_back('\''), true;
  if (name.size() < 2 || name[0] != '#') return false;
  uint32_t v = 0;
  const char* b = name.data() + 1;
  const char* e = name.data() + name.size();
  int base = 10;
  if (*b == 'x') ++b, base = 16;
  if (b == e) return false;
  auto r = std::from_chars(b, e, v, base);
  if (r.ec != std::errc() || r.ptr != e) return false;
  // Characters XML allows: TAB, LF, CR and from U+0020 on, without surrogates
  // and the two non-characters U+FFFE, U+FFFF.
  if (!(v == 9 || v == 10 || v == 13 || (v >= 0x20 && v <= 0xD7FF) ||
        (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF)))
    return false;
  appendUtf8(out, char32_t(v));
  return true;
}

// Attribute parsing over a tag's inner text: name, '=', a quoted (either
// quote) or unquoted value. Calls f(name, raw value) for each.
template <class F> void xmlLiteEachAttribute(std::string_view t, F&& f) {
  size_t i = 0;
  const size_t n = t.size();
  // skip the element name
  while (i < n && !xmlLiteSpace(t[i]) && t[i] != '/') ++i;
  while (i < n) {
    while (i < n && (xmlLiteSpace(t[i]) || t[i] == '/')) ++i;
    if (i >= n) break;
    const size_t ns = i;
    while (i < n && !xmlLiteSpace(t[i]) && t[i] != '=' && t[i] != '/') ++i;
    std::string_view name = t.substr(ns, i - ns);
    while (i < n && xmlLiteSpace(t[i])) ++i;
    std::string_view value;
    if (i < n && t[i] == '=') {
      ++i;
      while (i < n && xmlLiteSpace(t[i])) ++i;
      if (i < n && (t[i] == '"' || t[i] == '\'')) {
        const char q = t[i++];
        const size_t vs = i;
        while (i < n && t[i] != q) ++i;
        value = t.substr(vs, i - vs);
        if (i < n) ++i;
      } else {
        const size_t vs = i;
        while (i < n && !xmlLiteSpace(t[i])) ++i;
        value = t.substr(vs, i - vs);
        if (!value.empty() && value.back() == '/' && i >= n) value.remove_suffix(1);
      }
    }
    if (!name.empty()) {
      if (!f(name, value)) return;
    } else if (i == ns) {
      ++i; // a stray '=' or similar: move on
    }
  }
}

// Decodes references in `text` (no UTF-8 check): the shared part of
// xmlDecodeText and the attribute values.
void xmlLiteDecodeInto(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    const size_t semi = text.find(';', amp + 1);
    if (semi != std::string_view::npos && semi - amp <= 12 &&
        xmlLiteReference(text.substr(amp + 1, semi - amp - 1), out)) {
      i = semi + 1;
    } else {
      out.push_back('&');
      i = amp + 1;
    }
  }
}

} // namespace

std::string xmlDecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  xmlLiteDecodeInto(text, out);
  repairUtf8(out);
  return out;
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '\n': // kept in attribute values too, where a raw one reads as a blank
      out += "&#10;";
      break;
    case '\r':
      out += "&#13;";
      break;
    default:
      out.push_back(c);
    }
  }
  return out;
}

std::string xmlCdata(std::string_view text) {
  std::string out = "<![CDATA[";
  size_t i = 0;
  for (;;) {
    const size_t k = text.find("]]>", i);
    if (k == std::string_view::npos) break;
    // "]]" ends one section, ">" begins the next
    out.append(text.substr(i, k + 2 - i));
    out += "]]><![CDATA[";
    i = k + 2;
  }
  out.append(text.substr(i));
  out += "]]>";
  return out;
}

// ---------------------------------------------------------------------------

struct TxmlLite::Impl {
  std::unique_ptr<Treadstream> f;
  std::unique_ptr<char[]> buf{new char[bufsize + xmlLiteSlack]};
  size_t cnt = 0;        // next unread byte in buf
  size_t size = 0;       // valid bytes in buf
  uint64_t bufStart = 0; // file offset of buf[0]
  uint64_t readPos = 0;  // file offset of the next block to read
  uint64_t fileSize = 0; // bytes in the file
  bool held = false;     // a tag's '<' has been consumed; the next token is that tag
  bool ended = false;    // the end of the file was met
  TxmlLite* owner = nullptr;

  // Refills so that at least `want` bytes from cnt are held when the file
  // has them. False when no byte is left at cnt.
  bool fill(size_t want = 1) {
    if (size - cnt >= want) return true;
    if (!f) return false;
    const size_t keep = size - cnt;
    if (keep && cnt) std::memmove(buf.get(), buf.get() + cnt, keep);
    bufStart += cnt;
    cnt = 0;
    size = keep;
    while (size < want && readPos < fileSize) {
      const size_t room = bufsize + xmlLiteSlack - size;
      const uint32_t n =
          f->directread(readPos, buf.get() + size, uint32_t(std::min<uint64_t>(room, bufsize)));
      if (n == 0) {
        fileSize = readPos; // the file shrank or cannot be read further
        break;
      }
      size += n;
      readPos += n;
      if (fileSize) {
        const int32_t pc = int32_t((readPos * 100) / fileSize);
        if (owner->onPercent)
          owner->setpercent(pc);
        else
          owner->fpercent = pc;
      }
    }
    return size > cnt;
  }
  int peek(size_t k) { // byte k from cnt, -1 past the end
    if (!fill(k + 1)) return -1;
    return size - cnt > k ? static_cast<unsigned char>(buf[cnt + k]) : -1;
  }
  bool startsWith(const char* t) {
    const size_t n = std::strlen(t);
    if (!fill(n) || size - cnt < n) return false;
    return std::memcmp(buf.get() + cnt, t, n) == 0;
  }
  uint64_t offset() const { return bufStart + cnt; }
};

TxmlLite::TxmlLite() : fimpl(std::make_unique<Impl>()) {
  fimpl->owner = this;
}

TxmlLite::~TxmlLite() = default;

bool TxmlLite::setname(const std::string& filename) {
  Impl& m = *fimpl;
  fname = filename;
  m.f = std::make_unique<Treadstream>(filename);
  if (!m.f->opened()) {
    const std::string why = m.f->err();
    m.f.reset();
    ffailed = true;
    seterr("cannot open " + filename + (why.empty() ? "" : ": " + why));
    return false;
  }
  m.f->setBufSize(1); // the tokenizer reads whole blocks itself
  m.fileSize = uint64_t(std::max<int64_t>(m.f->size(), 0));
  ffailed = false;
  return returnToStart();
}

bool TxmlLite::returnToStart() {
  Impl& m = *fimpl;
  if (!m.f) return false;
  m.cnt = m.size = 0;
  m.bufStart = m.readPos = 0;
  m.fileSize = uint64_t(std::max<int64_t>(m.f->size(), 0));
  m.held = m.ended = false;
  levels.clear();
  last.clear();
  ftag.clear();
  fatt.clear();
  fattParsed = false;
  fxmlType = lastType = xml_none;
  fcdata = ffailed = false;
  if (!err().empty()) seterr("");
  m.fill();
  return true;
}

uint64_t TxmlLite::position() const {
  return fimpl->offset();
}

bool TxmlLite::stop(const std::string& what) {
  ffailed = true;
  fimpl->ended = true;
  fxmlType = xml_none;
  seterr(what + " at byte " + std::to_string(fimpl->offset()) + " of " + fname);
  return false;
}

bool TxmlLite::readNext(std::string& s) {
  s.clear();
  fatt.clear();
  fattParsed = false;
  fcdata = false;
  fxmlType = xml_none;
  Impl& m = *fimpl;
  if (ffailed || m.ended || !m.f) {
    last.clear();
    return false;
  }
  const size_t cap = maxToken;

  if (!m.held) {
    // Content: up to the next '<' that opens a tag. Comments and DOCTYPE are
    // passed over, CDATA sections taken whole.
    size_t keepFrom = std::string::npos, keepTo = 0; // CDATA range, not trimmed
    uint64_t consumed = 0; // bytes of this token read, skipped parts included
    bool atTag = false;
    while (!atTag) {
      if (!m.fill()) break;
      const char* b = m.buf.get();
      size_t i = m.cnt;
      const size_t end = m.size;
      while (i < end && !xmlLiteTables.content[static_cast<unsigned char>(b[i])]) ++i;
      if (i > m.cnt) {
        consumed += i - m.cnt;
        if (consumed > cap) return stop("a text longer than " + std::to_string(cap) + " bytes");
        s.append(b + m.cnt, i - m.cnt);
        m.cnt = i;
      }
      if (i >= end) continue;
      const char c = b[i];
      if (c == '\r' || c == '\n') {
        ++m.cnt;
        ++consumed;
        if (c == '\r' && m.peek(0) == '\n') ++m.cnt, ++consumed;
        s.push_back(' ');
      } else if (c == '&') {
        // A reference: its name up to ';' within a few bytes.
        size_t k = 1;
        int ch;
        char name[16];
        while (k < 14 && (ch = m.peek(k)) >= 0 && ch != ';' && ch != '<' && ch != '&' &&
               !xmlLiteSpace(static_cast<unsigned char>(ch)))
          name[k - 1] = char(ch), ++k;
        if (k < 14 && m.peek(k) == ';' && xmlLiteReference(std::string_view(name, k - 1), s)) {
          m.cnt += k + 1;
          consumed += k + 1;
        } else {
          s.push_back('&');
          ++m.cnt;
          ++consumed;
        }
      } else { // '<'
        const int n1 = m.peek(1);
        if (n1 != '!') {
          m.cnt += 1; // the '<' of a tag
          atTag = true;
          break;
        }
        if (m.startsWith("<!--")) {
          m.cnt += 4;
          consumed += 4;
          for (;;) {
            if (!m.fill(3)) return stop("the file ends inside a comment");
            if (m.size - m.cnt < 3) {
              m.cnt = m.size;
              return stop("the file ends inside a comment");
            }
            const char* p =
                static_cast<const char*>(std::memchr(m.buf.get() + m.cnt, '-', m.size - m.cnt - 2));
            const size_t at = p ? size_t(p - m.buf.get()) : m.size - 2;
            consumed += at - m.cnt;
            m.cnt = at;
            if (consumed > cap)
              return stop("a comment longer than " + std::to_string(cap) + " bytes");
            if (p && p[1] == '-' && p[2] == '>') {
              m.cnt += 3;
              consumed += 3;
              break;
            }
            if (p) ++m.cnt, ++consumed;
          }
        } else if (m.startsWith("<![CDATA[")) {
          m.cnt += 9;
          consumed += 9;
          fcdata = true;
          if (keepFrom == std::string::npos) keepFrom = s.size();
          for (;;) {
            if (!m.fill(3) || m.size - m.cnt < 3) {
              m.cnt = m.size;
              return stop("the file ends inside a CDATA section");
            }
            const char ch = m.buf[m.cnt];
            if (ch == ']' && m.buf[m.cnt + 1] == ']' && m.buf[m.cnt + 2] == '>') {
              m.cnt += 3;
              consumed += 3;
              break;
            }
            ++m.cnt;
            ++consumed;
            if (ch == '\r') {
              if (m.peek(0) == '\n') ++m.cnt, ++consumed;
              s.push_back(' ');
            } else if (ch == '\n') {
              s.push_back(' ');
            } else {
              s.push_back(ch);
            }
            if (consumed > cap)
              return stop("a CDATA section longer than " + std::to_string(cap) + " bytes");
          }
          keepTo = s.size();
        } else {
          // DOCTYPE or another declaration: up to its '>' outside quotes and
          // outside the internal subset's brackets. Nothing in it is used.
          m.cnt += 2;
          consumed += 2;
          int depth = 0;
          char quote = 0;
          for (;;) {
            const int ch = m.peek(0);
            if (ch < 0) return stop("the file ends inside a declaration");
            ++m.cnt;
            if (++consumed > cap)
              return stop("a declaration longer than " + std::to_string(cap) + " bytes");
            if (quote) {
              if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
              quote = char(ch);
            } else if (ch == '[') {
              ++depth;
            } else if (ch == ']') {
              if (depth) --depth;
            } else if (ch == '>' && depth == 0) {
              break;
            }
          }
        }
      }
    }
    // Trim white space and control characters, never into a CDATA section.
    size_t b = 0, e = s.size();
    const size_t bLimit = keepFrom == std::string::npos ? e : keepFrom;
    while (b < bLimit && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > std::max(b, keepTo) && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    if (b || e < s.size()) s = s.substr(b, e - b);
    if (!atTag) {
      m.ended = true;
      fxmlType = xml_none;
      lastType = xml_none;
      if (!s.empty() || fcdata) {
        s.clear();
        return stop("the file ends inside text");
      }
      last.clear();
      if (onPercent)
        setpercent(100);
      else
        fpercent = 100;
      return false;
    }
    if (!s.empty() || fcdata || lastType != xml_End) {
      repairUtf8(s);
      m.held = true;
      fxmlType = (s.empty() && !fcdata) ? xml_none : xml_Content;
      lastType = fxmlType;
      last.clear();
      return true;
    }
  }

  // A tag: up to its '>' outside quotes; its '<' is consumed.
  m.held = false;
  std::string& t = last;
  t.clear();
  char quote = 0;
  for (;;) {
    if (!m.fill()) return stop("the file ends inside a tag");
    const char* b = m.buf.get();
    size_t i = m.cnt;
    const size_t end = m.size;
    if (!quote) {
      while (i < end && !xmlLiteTables.tagText[static_cast<unsigned char>(b[i])]) ++i;
    } else {
      while (i < end && b[i] != quote && b[i] != '\r' && b[i] != '\n' && b[i] != '\t') ++i;
    }
    if (i > m.cnt) {
      if (t.size() + (i - m.cnt) > cap)
        return stop("a tag longer than " + std::to_string(cap) + " bytes");
      t.append(b + m.cnt, i - m.cnt);
      m.cnt = i;
    }
    if (i >= end) continue;
    const char c = b[i];
    ++m.cnt;
    if (c == '\r') {
      if (m.peek(0) == '\n') ++m.cnt;
      t.push_back(' ');
    } else if (c == '\n' || c == '\t') {
      t.push_back(' ');
    } else if (c == '>' && !quote) {
      break;
    } else if (c == quote) {
      quote = 0;
      t.push_back(c);
    } else if (!quote && (c == '"' || c == '\'')) {
      quote = c;
      t.push_back(c);
    } else {
      t.push_back(c);
    }
    if (t.size() > cap) return stop("a tag longer than " + std::to_string(cap) + " bytes");
  }
  repairUtf8(t);
  // trim the inner text
  size_t b = 0, e = t.size();
  while (b < e && xmlLiteSpace(static_cast<unsigned char>(t[b]))) ++b;
  while (e > b && xmlLiteSpace(static_cast<unsigned char>(t[e - 1]))) --e;
  if (b || e < t.size()) t = t.substr(b, e - b);

  auto nameOf = [](std::string_view v) {
    size_t k = 0;
    while (k < v.size() && !xmlLiteSpace(static_cast<unsigned char>(v[k])) && v[k] != '/' &&
           !(k > 0 && v[k] == '?' && v[0] == '?'))
      ++k;
    return std::string(v.substr(0, k));
  };
  if (!t.empty() && t[0] == '/') {
    fxmlType = xml_End;
    std::string_view v(t);
    v.remove_prefix(1);
    while (!v.empty() && xmlLiteSpace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    ftag = nameOf(v);
    if (!levels.empty()) levels.pop_back();
  } else if (!t.empty() && t[0] == '?') {
    ftag = nameOf(t);
    if (ftag == "?xml") {
      fxmlType = xml_Start;
      levels.push_back(t);
    } else {
      fxmlType = xml_complete;
    }
  } else if (!t.empty() && t.back() == '/') {
    fxmlType = xml_complete;
    ftag = nameOf(t);
  } else {
    fxmlType = xml_Start;
    ftag = nameOf(t);
    levels.push_back(t);
  }
  s.reserve(t.size() + 2);
  s.push_back('<');
  s.append(t);
  s.push_back('>');
  lastType = fxmlType;
  return true;
}

std::string TxmlLite::getname() const {
  if (fxmlType == xml_Start || fxmlType == xml_complete || fxmlType == xml_End) return ftag;
  return {};
}

void TxmlLite::parseAttributes() {
  fattParsed = true;
  fatt.clear();
  if (fxmlType != xml_Start && fxmlType != xml_complete) return;
  std::string_view t(last);
  if (!t.empty() && t[0] == '?') {
    t.remove_prefix(1);
    if (!t.empty() && t.back() == '?') t.remove_suffix(1);
  }
  xmlLiteEachAttribute(t, [&](std::string_view name, std::string_view value) {
    std::string line(name);
    line.push_back('=');
    xmlLiteDecodeInto(value, line);
    fatt.push_back(std::move(line));
    return true;
  });
}

const TStrings& TxmlLite::attributes() {
  if (!fattParsed) parseAttributes();
  return fatt;
}

bool TxmlLite::hasAtt(std::string_view name, std::string& value) {
  value.clear();
  if (fxmlType != xml_Start && fxmlType != xml_complete) return false;
  bool found = false;
  std::string_view t(last);
  if (!t.empty() && t[0] == '?') t.remove_prefix(1);
  xmlLiteEachAttribute(t, [&](std::string_view n, std::string_view v) {
    if (n != name) return true;
    found = true;
    xmlLiteDecodeInto(v, value);
    return false;
  });
  return found;
}

std::string TxmlLite::getAttValue(std::string_view name) {
  std::string v;
  hasAtt(name, v);
  return v;
}

namespace {
// A number with '.' or ',' as decimal point and nothing else around it but
// white space.
bool xmlLiteNumber(std::string v, double& d) {
  size_t b = 0, e = v.size();
  while (b < e && xmlLiteSpace(static_cast<unsigned char>(v[b]))) ++b;
  while (e > b && xmlLiteSpace(static_cast<unsigned char>(v[e - 1]))) --e;
  if (b == e) return false;
  std::replace(v.begin() + b, v.begin() + e, ',', '.');
  if (v[b] == '+') ++b;
  double r = 0;
  auto res = std::from_chars(v.data() + b, v.data() + e, r);
  if (res.ec != std::errc() || res.ptr != v.data() + e) return false;
  d = r;
  return true;
}
} // namespace

bool TxmlLite::getAttDouble(std::string_view name, double& d) {
  std::string v;
  if (!hasAtt(name, v)) return false;
  return xmlLiteNumber(std::move(v), d);
}

double TxmlLite::getAttValueD(std::string_view name) {
  double d = 0;
  return getAttDouble(name, d) ? d : 0;
}

std::string TxmlLite::dotLevel(int32_t index) const {
  std::string r;
  if (index < 0) index = 0;
  for (size_t i = size_t(index); i < levels.size(); ++i) {
    if (i > size_t(index)) r.push_back('.');
    r += levels[i];
  }
  return r;
}

bool TxmlLite::readInteger(int32_t& i) {
  std::string s;
  if (!readNext(s) || fxmlType != xml_Content) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  int32_t v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  i = v;
  return true;
}

bool TxmlLite::readDouble(double& d) {
  std::string s;
  if (!readNext(s) || fxmlType != xml_Content) return false;
  return xmlLiteNumber(std::move(s), d);
}

void TxmlLite::saveToList(TStrings& list) {
  list.clear();
  std::string s;
  while (readNext(s)) list.push_back(s);
}

} // namespace korvane
