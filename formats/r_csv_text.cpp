// The CSV text layer: encodings, RFC 4180 records, quoting and the number
// rule (see r_csv_internal.h).
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "formats/r_csv_internal.h"
#include "foundation/r_object.h"
#include "platform/core/pl_file.h"

namespace korvane::csvtext {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kCsvCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code point at `i` of valid-or-not UTF-8, advancing `i`; U+FFFD and one
// byte for a malformed sequence.
char32_t csvNextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + size_t(len) > s.size()) {
    i++;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; k++) {
    const auto c = static_cast<unsigned char>(s[i + size_t(k)]);
    if ((c >> 6) != 2) {
      i++;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    i++;
    return 0xFFFD;
  }
  i += size_t(len);
  return cp;
}

bool csvValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (i + 8 <= s.size()) { // eight ASCII bytes at a time
      uint64_t w = 0;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i++;
      continue;
    }
    const size_t at = i;
    if (csvNextCodePoint(s, i) == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD"))
      return false;
  }
  return true;
}

void csvPutUtf16(std::string& out, char16_t u, bool bigEndian) {
  const char hi = char(u >> 8), lo = char(u & 0xFF);
  out += bigEndian ? hi : lo;
  out += bigEndian ? lo : hi;
}

void csvAppendCp1252(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else if (b < 0xA0)
      appendUtf8(out, kCsvCp1252High[b - 0x80] ? kCsvCp1252High[b - 0x80] : char32_t(b));
    else
      appendUtf8(out, b);
  }
}

// The length of the part of `s` before a UTF-8 sequence that its last bytes
// begin but do not finish (s.size() when none is cut short).
size_t csvWholeSequences(std::string_view s) {
  for (size_t k = 1; k <= 3 && k <= s.size(); k++) {
    const auto b = static_cast<unsigned char>(s[s.size() - k]);
    if (b < 0x80) return s.size();
    if (b >= 0xC0) {
      const size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      return len > k ? s.size() - k : s.size();
    }
  }
  return s.size();
}

bool csvIsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool csvIsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The usual notation, read completely: digits with an optional fraction
// (or a fraction alone) and an optional exponent. No sign, no "inf".
bool csvPlainNumber(std::string_view s, double& value) {
  if (s.empty() || !(csvIsDigit(s[0]) || (s[0] == '.' && s.size() > 1 && csvIsDigit(s[1]))))
    return false;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == end;
}

} // namespace

std::string decode(std::string_view bytes, Tencoding& enc) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    enc = Tencoding::utf8bom;
    return std::string(bytes.substr(3));
  }
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    const bool big = bytes[0] == '\xFE';
    enc = big ? Tencoding::utf16be : Tencoding::utf16le;
    return utf16BytesToUtf8(bytes.data() + 2, bytes.size() - 2, big);
  }
  if (csvValidUtf8(bytes)) {
    enc = Tencoding::utf8;
    return std::string(bytes);
  }
  enc = Tencoding::cp1252;
  return cp1252ToUtf8(bytes);
}

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  csvAppendCp1252(out, bytes);
  return out;
}

std::string encode(std::string_view utf8, Tencoding enc) {
  switch (enc) {
  case Tencoding::utf8:
    return std::string(utf8);
  case Tencoding::utf8bom:
    return "\xEF\xBB\xBF" + std::string(utf8);
  case Tencoding::utf16le:
  case Tencoding::utf16be: {
    const bool big = enc == Tencoding::utf16be;
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    out.reserve(2 + utf8.size() * 2);
    for (size_t i = 0; i < utf8.size();) {
      const char32_t cp = csvNextCodePoint(utf8, i);
      if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        csvPutUtf16(out, char16_t(0xD800 + (v >> 10)), big);
        csvPutUtf16(out, char16_t(0xDC00 + (v & 0x3FF)), big);
      } else {
        csvPutUtf16(out, char16_t(cp), big);
      }
    }
    return out;
  }
  case Tencoding::cp1252: {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
      const char32_t cp = csvNextCodePoint(utf8, i);
      if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out += char(cp);
        continue;
      }
      char b = '?';
      for (int k = 0; k < 32; k++)
        if (kCsvCp1252High[k] == cp || (kCsvCp1252High[k] == 0 && cp == char32_t(0x80 + k)))
          b = char(0x80 + k);
      out += b;
    }
    return out;
  }
  }
  return std::string(utf8);
}

bool nextRecord(std::string_view text, size_t& pos, std::vector<std::string>& fields, bool trim,
                std::vector<bool>* quoted) {
  fields.clear();
  if (quoted) quoted->clear();
  if (pos >= text.size()) return false;
  const size_t n = text.size();
  for (;;) {
    std::string field;
    bool wasQuoted = false;
    size_t i = pos;
    if (trim)
      while (i < n && csvIsBlank(text[i])) i++;
    if (i < n && text[i] == '"') {
      wasQuoted = true;
      i++;
      for (;;) {
        const size_t q = text.find('"', i);
        if (q == std::string_view::npos) {
          field.append(text.substr(i));
          i = n;
          break;
        }
        field.append(text.substr(i, q - i));
        if (q + 1 < n && text[q + 1] == '"') {
          field += '"';
          i = q + 2;
          continue;
        }
        i = q + 1;
        break;
      }
      // anything between the closing quote and the comma stays with the field
      size_t e = i;
      while (e < n && text[e] != ',' && text[e] != '\r' && text[e] != '\n') e++;
      std::string_view tail = text.substr(i, e - i);
      if (trim)
        while (!tail.empty() && csvIsBlank(tail.back())) tail.remove_suffix(1);
      if (!(trim && tail.find_first_not_of(" \t") == std::string_view::npos)) field.append(tail);
      i = e;
    } else {
      size_t e = i;
      while (e < n && text[e] != ',' && text[e] != '\r' && text[e] != '\n') e++;
      std::string_view v = text.substr(i, e - i);
      if (trim)
        while (!v.empty() && csvIsBlank(v.back())) v.remove_suffix(1);
      field.assign(v);
      i = e;
    }
    fields.push_back(std::move(field));
    if (quoted) quoted->push_back(wasQuoted);
    if (i < n && text[i] == ',') {
      pos = i + 1;
      continue;
    }
    if (i < n && text[i] == '\r') {
      i++;
      if (i < n && text[i] == '\n') i++;
    } else if (i < n && text[i] == '\n') {
      i++;
    }
    pos = i;
    return true;
  }
}

size_t csvScanRecord(std::string_view text, TcsvScan& at, bool more) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t& i = at.i;
  while (i < n) {
    if (at.inQuotes) {
      const void* q = std::memchr(p + i, '"', n - i);
      if (!q) {
        i = n;
        break;
      }
      i = size_t(static_cast<const char*>(q) - p);
      if (i + 1 == n && more) break; // a doubled quote, or the closing one?
      if (i + 1 < n && p[i + 1] == '"') {
        i += 2;
        continue;
      }
      at.inQuotes = false;
      i++;
      continue;
    }
    const char c = p[i];
    if (c == '"' && at.fieldStart) {
      at.inQuotes = true;
      at.fieldStart = false;
      i++;
    } else if (c == ',') {
      at.fieldStart = true;
      i++;
    } else if (c == '\r') {
      if (i + 1 == n && more) break; // a line feed may follow
      return i + 1 < n && p[i + 1] == '\n' ? i + 2 : i + 1;
    } else if (c == '\n') {
      return i + 1;
    } else {
      if (!csvIsBlank(c)) at.fieldStart = false;
      i++;
      // the rest of a plain field
      while (i < n && !at.fieldStart && p[i] != ',' && p[i] != '\r' && p[i] != '\n') i++;
    }
  }
  return std::string_view::npos;
}

size_t skipRecord(std::string_view text, size_t pos) {
  TcsvScan at{pos};
  const size_t end = csvScanRecord(text, at, false);
  return end == std::string_view::npos ? text.size() : end;
}

std::string quoteField(std::string_view field, bool always) {
  const bool need = always || field.find_first_of(",\"\r\n") != std::string_view::npos ||
                    (!field.empty() && (csvIsBlank(field.front()) || csvIsBlank(field.back())));
  if (!need) return std::string(field);
  std::string out;
  out.reserve(field.size() + 2);
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool numberRule(std::string_view text, double& value) {
  while (!text.empty() && csvIsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && csvIsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = false;
  if (text.size() >= 2 && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double v = 0;
  if (!csvPlainNumber(text, v)) {
    // digits with separators: the last ',' or '.' inside the text is the mark
    size_t mark = std::string_view::npos;
    if (text.size() >= 3)
      for (size_t i = text.size() - 2; i >= 1; i--)
        if (text[i] == ',' || text[i] == '.') {
          mark = i;
          break;
        }
    std::string rebuilt;
    rebuilt.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
      if (i == mark)
        rebuilt += '.';
      else if (csvIsDigit(text[i]))
        rebuilt += text[i];
    }
    if (rebuilt.find_first_of("0123456789") == std::string::npos) return false;
    if (rebuilt[0] == '.') rebuilt.insert(rebuilt.begin(), '0');
    if (rebuilt.back() == '.') rebuilt.pop_back();
    const char* end = rebuilt.data() + rebuilt.size();
    const auto r = std::from_chars(rebuilt.data(), end, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != end) return false;
  }
  value = negative ? -v : v;
  return true;
}

bool readFileBytes(const std::string& name, std::string& bytes, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) {
    why = "no such file: " + name;
    return false;
  }
  std::string cause;
  if (!platform::readRegularFile(name, bytes, cause)) {
    why = "cannot read " + name + ": " + cause;
    return false;
  }
  return true;
}

bool TcsvFileReader::open(const std::string& name, bool cp1252, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) {
    why = "no such file: " + name;
    return false;
  }
  fin.open(name, std::ios::binary);
  if (!fin) {
    why = "cannot open " + name;
    return false;
  }
  fname = name;
  fcp1252 = cp1252;
  if (!readBlock()) {
    why = fwhy;
    return false;
  }
  // the mark, as decode reads it
  std::string_view first = fraw;
  if (first.substr(0, 3) == "\xEF\xBB\xBF") {
    fenc = Tencoding::utf8bom;
    first.remove_prefix(3);
  } else if (first.substr(0, 2) == "\xFF\xFE" || first.substr(0, 2) == "\xFE\xFF") {
    fenc = first[0] == '\xFE' ? Tencoding::utf16be : Tencoding::utf16le;
    first.remove_prefix(2);
  } else {
    fenc = cp1252 ? Tencoding::cp1252 : Tencoding::utf8;
  }
  decodeBlock(first);
  return true;
}

bool TcsvFileReader::readBlock() {
  fraw.resize(kCsvReadBlockBytes);
  fin.read(fraw.data(), std::streamsize(fraw.size()));
  const auto got = size_t(fin.gcount());
  fraw.resize(got);
  fbytesRead += got;
  if (fin.bad()) {
    fwhy = "cannot read " + fname;
    return false;
  }
  if (got < kCsvReadBlockBytes) fend = true;
  return true;
}

void TcsvFileReader::decodeBlock(std::string_view data) {
  std::string joined;
  if (!fcarry.empty()) {
    joined = fcarry;
    joined.append(data);
    data = joined;
  }
  size_t use = data.size();
  switch (fenc) {
  case Tencoding::utf16le:
  case Tencoding::utf16be: {
    const bool big = fenc == Tencoding::utf16be;
    // whole units, and a leading surrogate waits for its partner
    if (!fend) {
      use &= ~size_t(1);
      if (use >= 2) {
        const auto hi = static_cast<unsigned char>(data[use - (big ? 2 : 1)]);
        if (hi >= 0xD8 && hi < 0xDC) use -= 2;
      }
    }
    ftext += utf16BytesToUtf8(data.data(), use, big);
    break;
  }
  case Tencoding::utf8bom:
    ftext.append(data);
    break;
  case Tencoding::utf8:
  case Tencoding::cp1252:
    // validity is decided sequence by sequence: one cut by the block's end
    // is checked whole with the next block
    if (fvalid) {
      if (!fend) use = csvWholeSequences(data);
      fvalid = csvValidUtf8(data.substr(0, use));
    }
    if (fenc == Tencoding::cp1252)
      csvAppendCp1252(ftext, data.substr(0, use));
    else
      ftext.append(data.substr(0, use));
    break;
  }
  fcarry.assign(data.substr(use));
  if (fend) fdone = true;
}

bool TcsvFileReader::next(std::string_view& record) {
  if (failed()) return false;
  // skipRecord's splitting, resumed where a block ended when a character
  // ahead is needed that the next block brings
  TcsvScan at{fstart};
  for (;;) {
    size_t end = csvScanRecord(ftext, at, !fdone);
    if (end == std::string_view::npos && fdone) {
      if (fstart >= ftext.size()) return false;
      end = ftext.size();
    }
    if (end != std::string_view::npos) {
      record = std::string_view(ftext).substr(fstart, end - fstart);
      fstart = end;
      return true;
    }
    // the record goes on in the next block: the records before it go first
    ftext.erase(0, fstart);
    at.i -= fstart;
    fstart = 0;
    if (!readBlock()) return false;
    decodeBlock(fraw);
  }
}

bool TcsvFileReader::nextFields(std::vector<std::string>& fields, std::vector<bool>* quoted) {
  if (failed()) return false;
  // Split where the record stands in the text read; nextRecord ends a
  // record where skipRecord does. A record that reaches the end of that
  // text may go on in the next block: next() finds its end first.
  if (fstart < ftext.size()) {
    size_t pos = fstart;
    nextRecord(ftext, pos, fields, true, quoted);
    if (pos < ftext.size() || fdone) {
      fstart = pos;
      return true;
    }
  }
  std::string_view record;
  if (!next(record)) {
    fields.clear();
    if (quoted) quoted->clear();
    return false;
  }
  size_t pos = 0;
  nextRecord(record, pos, fields, true, quoted);
  return true;
}

Tencoding TcsvFileReader::encoding() const {
  if (fenc != Tencoding::utf8 && fenc != Tencoding::cp1252) return fenc;
  return fvalid ? Tencoding::utf8 : Tencoding::cp1252;
}

std::string groupedCount(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

} // namespace korvane::csvtext
