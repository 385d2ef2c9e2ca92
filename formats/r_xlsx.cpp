// Excel workbook reader (TxlsxRead): parts read from the archive with libzip
// under the entry-name and size caps and handed to the XML tokenizer through
// an anonymous in-memory file (memfd), the large ones (the shared strings and
// the sheets) in segments of whole elements, so that memory stays bounded by
// a segment whatever the part's size; the sheet list through the workbook's
// relationships, the shared strings, and a sheet streamed into a private
// temporary SQLite database; the workbook source kind of the attribute table.
//
// Parts read (ECMA-376 part 1, SpreadsheetML):
//   xl/workbook.xml             <sheet name=".." r:id="rIdN"/> in workbook order
//   xl/_rels/workbook.xml.rels  <Relationship Id="rIdN" Target="worksheets/sheetK.xml"/>
//   xl/sharedStrings.xml        <si><t>..</t></si> or <si><r><t>..</t></r>...</si>
//   the worksheet part          <row><c r="B3" t=".."><v>..</v></c>... or
//                               <c t="inlineStr"><is><t>..</t></is></c>
#include "formats/r_xlsx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_csv_internal.h"
#include "formats/r_xmlLite.h"
#include "platform/core/pl_save.h"
#include "storage/r_dataBase.h"
#include "storage/r_dbase.h"
#include "storage/r_sqlite.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// The local name of a tag or attribute name: the part after a namespace prefix.
std::string_view xlsxLocal(std::string_view name) {
  const size_t c = name.find(':');
  return c == std::string_view::npos ? name : name.substr(c + 1);
}

// A name is refused when it could leave a folder it were extracted to.
bool xlsxBadEntry(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name.find('\\') != std::string::npos) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    if (name.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..")
      return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

// The column of a cell reference: its leading letters as a bijective
// base-26 number (A = 0, Z = 25, AA = 26); -1 without letters, and
// TxlsxRead::maxColumns for a column past XFD.
int32_t xlsxColumn(std::string_view ref) {
  int64_t c = 0;
  size_t i = 0;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; i++) {
    c = c * 26 + (ref[i] - 'A' + 1);
    if (c > TxlsxRead::maxColumns) return TxlsxRead::maxColumns;
  }
  return i == 0 ? -1 : int32_t(c - 1);
}

// SQLite's result codes and SQLITE_STATIC (bound bytes are used in place:
// every cell of a row is bound again before its step).
constexpr int xlsxRow = 100, xlsxDone = 101;
void (*const xlsxStatic)(void*) = nullptr;

std::string xlsxColumnName(int32_t i) {
  return "c" + std::to_string(i);
}

// The "r", "t" and "s" attributes of a cell's tag text (as the tokenizer gives
// it: the name, then the attributes), empty when absent; the cell's tag is
// read once for both instead of once an attribute.
void xlsxCellAttributes(std::string_view tag, std::string& r, std::string& t, std::string& st) {
  r.clear();
  t.clear();
  st.clear();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  const size_t n = tag.size();
  while (i < n && !space(tag[i])) i++; // the element's name
  while (i < n) {
    while (i < n && (space(tag[i]) || tag[i] == '/')) i++;
    const size_t nameFrom = i;
    while (i < n && tag[i] != '=' && !space(tag[i])) i++;
    const std::string_view name = tag.substr(nameFrom, i - nameFrom);
    while (i < n && space(tag[i])) i++;
    if (i >= n || tag[i] != '=') continue;
    i++;
    while (i < n && space(tag[i])) i++;
    if (i >= n || (tag[i] != '"' && tag[i] != '\'')) continue;
    const char quote = tag[i++];
    const size_t valueFrom = i;
    while (i < n && tag[i] != quote) i++;
    const std::string_view value = tag.substr(valueFrom, i - valueFrom);
    i++;
    std::string* out = name == "r" ? &r : name == "t" ? &t : name == "s" ? &st : nullptr;
    if (!out) continue;
    if (value.find('&') == std::string_view::npos)
      out->assign(value);
    else
      *out = xmlDecodeText(value);
  }
}

// Whether a number format shows a date: one of the built-in date formats
// (ids 14 to 17, 22, and the East Asian ones 27 to 36 and 50 to 58), or a
// format code whose first section holds a day, month or year code outside
// quoted text, brackets and escaped characters (a month code "m" only
// without an hour or second code, which makes it minutes).
bool xlsxDateFormat(int32_t id, std::string_view code) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
    return true;
  if (code.empty()) return false;
  bool d = false, m = false, y = false, hs = false;
  for (size_t i = 0; i < code.size(); i++) {
    const char c = asciiFold(code[i]);
    if (c == ';') break;
    if (c == '"') {
      const size_t e = code.find('"', i + 1);
      if (e == std::string_view::npos) break;
      i = e;
    } else if (c == '[') {
      const size_t e = code.find(']', i + 1);
      if (e == std::string_view::npos) break;
      i = e;
    } else if (c == '\\' || c == '_' || c == '*') {
      i++;
    } else if (c == 'd') {
      d = true;
    } else if (c == 'y') {
      y = true;
    } else if (c == 'm') {
      m = true;
    } else if (c == 'h' || c == 's') {
      hs = true;
    }
  }
  return d || y || (m && !hs);
}

// The text of a date serial number (days since 30 December 1899, or since
// 1 January 1904 in a 1904 workbook): "yyyy-mm-dd", with "Thh:mm:ss" when
// the day's fraction is at least half a second. Empty where the number is
// no date: negative, past the year 9999, or 60 in the 1900 system (the
// 29 February 1900 that the format counts and the calendar has not).
std::string xlsxDateText(double serial, bool from1904) {
  if (!(serial >= 0) || serial >= 2958466 || (!from1904 && serial >= 60 && serial < 61)) return {};
  int64_t secs = int64_t(std::llround(serial * 86400.0));
  int64_t days = secs / 86400;
  secs %= 86400;
  // days since 1970-01-01 (the 1900 system counts the missing day before 1 March 1900)
  days += from1904 ? -24107 : serial < 60 ? -25568 : -25569;
  int32_t yy = 0, mm = 0, dd = 0;
  if (!civilFromDays(days + 719163, yy, mm, dd)) return {}; // 719163: 1970-01-01
  char b[40];
  if (secs == 0)
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", yy, mm, dd);
  else
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", yy, mm, dd, int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
  return b;
}

// A part is refused when it inflates past the size cap, or past the ratio
// cap once it is larger than 1 MiB (small parts compress well).
bool xlsxTooLarge(uint64_t size, uint64_t comp) {
  return size > TxlsxRead::maxPartBytes ||
         (size > (uint64_t(1) << 20) && size > comp * TxlsxRead::maxRatio);
}

// A part read from the archive in segments, each ending after an end tag of
// one element (a sheet's rows, the shared strings' items), so that the
// tokenizer reads each segment alone and one segment is held at a time,
// whatever the part's size. A small scanner follows tags, quoted attribute
// values, comments, CDATA sections and processing instructions across the
// reads, so that a cut never falls inside one of them. The part's caps hold
// for the bytes as they inflate.
class TxlsxPartStream {
public:
  static constexpr size_t segmentBytes = size_t(1) << 18; // a segment is cut past this
  TxlsxPartStream(zip_file_t* f, std::string part, uint64_t size, uint64_t comp,
                  std::string_view cutTag)
      : ff(f), fpart(std::move(part)), fsize(size), fcomp(comp), fcutTag(cutTag) {}
  ~TxlsxPartStream() {
    if (ff) zip_fclose(ff);
  }
  TxlsxPartStream(const TxlsxPartStream&) = delete;
  TxlsxPartStream& operator=(const TxlsxPartStream&) = delete;

  // The next segment in `out`; false at the end of the part (`out` empty),
  // or when it cannot be read or breaks a cap (failed(), cause in `why`).
  bool next(std::string& out, std::string& why) {
    out.clear();
    if (ffailed) return false;
    char buf[65536];
    while (!fended && fcut < segmentBytes) {
      const zip_int64_t n = zip_fread(ff, buf, sizeof buf);
      if (n < 0) {
        why = "cannot read the part " + fpart + ": " + zip_file_strerror(ff);
        return fail();
      }
      if (n == 0) {
        fended = true;
        break;
      }
      finflated += uint64_t(n);
      if (finflated > fsize || xlsxTooLarge(finflated, fcomp)) {
        why = "the part " + fpart + " inflates past its declared size";
        return fail();
      }
      fpending.append(buf, size_t(n));
      scan();
    }
    if (fended) {
      out.swap(fpending);
      fpending.clear();
      fpos = 0;
    } else {
      out.assign(fpending, 0, fcut);
      fpending.erase(0, fcut);
      fpos -= fcut;
      // an end tag's name being read lies past the cut
      fwordStart = fwordStart >= fcut ? fwordStart - fcut : 0;
      fwordEnd = fwordEnd >= fcut ? fwordEnd - fcut : 0;
    }
    fcut = 0;
    fstart = fnext;
    fnext += out.size();
    return !out.empty();
  }
  bool failed() const { return ffailed; }
  uint64_t segmentStart() const { return fstart; } // the part's offset of the last segment

private:
  enum Tstate { sText, sLt, sTag, sQuote, sEnd, sEndRest, sBang, sComment, sCdata, sPi };
  bool fail() {
    ffailed = true;
    fpending = std::string();
    return false;
  }
  // An end tag's '>' at `gt`: a cut after it when it ends the cut element.
  void endTag(size_t gt) {
    const std::string_view name(fpending.data() + fwordStart, fwordEnd - fwordStart);
    if (xlsxLocal(name) == fcutTag) fcut = gt + 1;
  }
  // Runs the scanner from fpos to the end of fpending, noting in fcut the
  // position after the last end tag of the cut element.
  void scan() {
    const char* d = fpending.data();
    const size_t n = fpending.size();
    while (fpos < n) {
      const char c = d[fpos];
      switch (fstate) {
      case sText: {
        const void* lt = std::memchr(d + fpos, '<', n - fpos);
        if (!lt) {
          fpos = n;
          return;
        }
        fpos = size_t(static_cast<const char*>(lt) - d);
        fstate = sLt;
        break;
      }
      case sLt:
        fstate = c == '/' ? sEnd : c == '!' ? sBang : c == '?' ? sPi : sTag;
        fword.clear();
        fwordStart = fpos + 1;
        frun = 0;
        if (fstate == sTag) continue; // the name's first byte, read as a tag's
        break;
      case sTag: { // to the tag's end or a quote
        size_t k = fpos;
        while (k < n && d[k] != '>' && d[k] != '"' && d[k] != '\'') k++;
        if (k == n) {
          fpos = n;
          return;
        }
        if (d[k] == '>') {
          fstate = sText;
        } else {
          fquote = d[k];
          fstate = sQuote;
        }
        fpos = k + 1;
        continue;
      }
      case sQuote: {
        const void* q = std::memchr(d + fpos, fquote, n - fpos);
        if (!q) {
          fpos = n;
          return;
        }
        fpos = size_t(static_cast<const char*>(q) - d) + 1;
        fstate = sTag;
        continue;
      }
      case sEnd: { // the end tag's name
        size_t k = fpos;
        while (k < n && d[k] != '>' && d[k] != ' ' && d[k] != '\t' && d[k] != '\r' && d[k] != '\n')
          k++;
        if (k == n) {
          fpos = n;
          return;
        }
        fwordEnd = k;
        if (d[k] == '>') {
          endTag(k);
          fstate = sText;
        } else {
          fstate = sEndRest;
        }
        fpos = k + 1;
        continue;
      }
      case sEndRest:
        if (c == '>') {
          endTag(fpos);
          fstate = sText;
        }
        break;
      case sBang: {
        fword += c;
        const std::string_view seen(fword);
        if (seen == "--") {
          fstate = sComment;
        } else if (seen == "[CDATA[") {
          fstate = sCdata;
        } else if (!std::string_view("--").starts_with(seen) &&
                   !std::string_view("[CDATA[").starts_with(seen)) {
          fstate = sTag; // a declaration: ends at its '>' as a tag does
          continue;
        }
        break;
      }
      case sComment:
      case sCdata: {
        const char mark = fstate == sComment ? '-' : ']';
        if (c == '>' && frun >= 2)
          fstate = sText;
        else
          frun = c == mark ? frun + 1 : 0;
        break;
      }
      case sPi:
        if (c == '>' && frun > 0) fstate = sText;
        frun = c == '?' ? 1 : 0;
        break;
      }
      fpos++;
    }
  }

  zip_file_t* ff;
  std::string fpart;
  uint64_t fsize, fcomp;
  std::string fcutTag;
  std::string fpending;   // inflated bytes not yet handed out
  size_t fpos = 0;        // the scanner's place in fpending
  size_t fcut = 0;        // the end of the last cut element in fpending; 0 none
  uint64_t finflated = 0; // bytes inflated so far
  uint64_t fstart = 0, fnext = 0;
  Tstate fstate = sText;
  std::string fword;                   // the text after "<!"
  size_t fwordStart = 0, fwordEnd = 0; // an end tag's name in fpending
  char fquote = 0;
  int32_t frun = 0; // '-', ']' or '?' just seen
  bool fended = false, ffailed = false;
};

// A part's bytes as a file the tokenizer can open by name, held in memory
// only (an anonymous file that disappears with its descriptor).
class TxlsxMemFile {
public:
  ~TxlsxMemFile() {
    if (fd >= 0) ::close(fd);
  }
  // Holds `bytes`, in place of what the file held before.
  bool make(const std::string& bytes, std::string& why) {
    if (fd < 0) fd = ::memfd_create("korvane-xlsx-part", MFD_CLOEXEC);
    if (fd < 0) {
      why = "cannot hold a part in memory";
      return false;
    }
    // written over the bytes before, then cut to length: the file's pages
    // serve segment after segment
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
      if (n <= 0) {
        why = "cannot hold a part in memory";
        return false;
      }
      done += size_t(n);
    }
    if (::ftruncate(fd, off_t(bytes.size())) != 0) {
      why = "cannot hold a part in memory";
      return false;
    }
    return true;
  }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }

private:
  int fd = -1;
};

} // namespace

// The open archive.
struct TxlsxRead::Tarchive {
  zip_t* z = nullptr;
  ~Tarchive() {
    if (z) zip_discard(z);
  }
  bool open(const std::string& file, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      why = "no such file: " + file;
      return false;
    }
    int err = 0;
    z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) {
      why = "not a workbook (not a zip archive): " + file;
      return false;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; i++) {
      const char* name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
      if (name && xlsxBadEntry(name)) {
        why = "the workbook holds an entry named \"" + std::string(name) + "\"; it is not read";
        return false;
      }
    }
    return true;
  }
  bool has(const std::string& part) { return zip_name_locate(z, part.c_str(), ZIP_FL_NOCASE) >= 0; }
  // Opens a part for reading after checking its size against the caps: its
  // inflated and stored sizes in `size` and `comp`. Null (cause in `why`)
  // when it is missing, too large or cannot be read.
  zip_file_t* openPart(const std::string& part, uint64_t& size, uint64_t& comp, std::string& why) {
    const zip_int64_t idx = zip_name_locate(z, part.c_str(), ZIP_FL_NOCASE);
    if (idx < 0) {
      why = "the workbook has no part " + part;
      return nullptr;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      why = "cannot read the part " + part;
      return nullptr;
    }
    size = st.size;
    comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (xlsxTooLarge(size, comp)) {
      why = "the part " + part + " inflates to " + std::to_string(size) +
            " bytes, past the limit of " + std::to_string(maxPartBytes >> 20) +
            " MiB or 200 times its stored size";
      return nullptr;
    }
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(idx), 0);
    if (!f) why = "cannot read the part " + part + ": " + zip_strerror(z);
    return f;
  }
  // A part read in segments cut after end tags of `cutTag`.
  std::unique_ptr<TxlsxPartStream> stream(const std::string& part, std::string_view cutTag,
                                          std::string& why) {
    uint64_t size = 0, comp = 0;
    zip_file_t* f = openPart(part, size, comp, why);
    if (!f) return nullptr;
    return std::make_unique<TxlsxPartStream>(f, part, size, comp, cutTag);
  }
  // The inflated bytes of a part, under the caps.
  bool read(const std::string& part, std::string& out, std::string& why) {
    out.clear();
    uint64_t size = 0, comp = 0;
    zip_file_t* f = openPart(part, size, comp, why);
    if (!f) return false;
    out.reserve(size_t(size));
    char buf[65536];
    bool ok = true;
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) {
        why = "cannot read the part " + part + ": " + zip_file_strerror(f);
        ok = false;
        break;
      }
      if (n == 0) break;
      out.append(buf, size_t(n));
      if (out.size() > size || xlsxTooLarge(out.size(), comp)) {
        why = "the part " + part + " inflates past its declared size";
        ok = false;
        break;
      }
    }
    zip_fclose(f);
    if (!ok) out = std::string();
    return ok;
  }
};

namespace {

// The text of a t element written so that the tokenizer hands it back as it
// stands: the tokenizer trims content and reads a raw line break as a blank,
// but keeps CDATA untrimmed and decodes a character reference. So the text
// goes into CDATA sections, each line break between two of them as a
// reference, the first and last section always present.
std::string xlsxLiteral(std::string_view text) {
  std::string out = "<![CDATA[";
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      out += c == '\n' ? "]]>&#10;<![CDATA[" : "]]>&#13;<![CDATA[";
    } else if (c == ']' && text.substr(i, 3) == "]]>") {
      out += "]]]]><![CDATA[>";
      i += 2;
    } else {
      out += c;
    }
  }
  return out + "]]>";
}

// Whether the tokenizer would change a t element's text: trim a blank (or
// a reference that may stand for one) at either end, or make a line break a
// blank. Other text it hands back as written, references decoded.
bool xlsxTextChanges(std::string_view content) {
  if (content.empty()) return false;
  auto edge = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '&' || c == ';';
  };
  return edge(content.front()) || edge(content.back()) ||
         content.find_first_of("\r\n") != std::string_view::npos;
}

// Rewrites the content of every t element of a part (with or without a
// namespace prefix) that the tokenizer would change with xlsxLiteral, so
// that blanks at either end and line breaks of cell texts survive.
void xlsxPreserveText(std::string& bytes) {
  // most parts (a sheet of shared strings) have no t element at all
  if (bytes.find("<t") == std::string::npos && bytes.find(":t") == std::string::npos) return;
  std::string out;
  size_t from = 0, at = 0;
  while ((at = bytes.find('<', at)) != std::string::npos) {
    size_t nameEnd = at + 1;
    while (nameEnd < bytes.size() && bytes[nameEnd] != '>' && bytes[nameEnd] != '/' &&
           bytes[nameEnd] != ' ' && bytes[nameEnd] != '\t' && bytes[nameEnd] != '\r' &&
           bytes[nameEnd] != '\n' && nameEnd - at < 64)
      nameEnd++;
    if (nameEnd >= bytes.size()) break;
    const std::string_view name(bytes.data() + at + 1, nameEnd - at - 1);
    if (xlsxLocal(name) != "t" || name.empty() || name[0] == '!' || name[0] == '?') {
      at = nameEnd;
      continue;
    }
    const size_t tagEnd = bytes.find('>', nameEnd);
    if (tagEnd == std::string::npos) break;
    if (bytes[tagEnd - 1] == '/') { // <t/>: empty
      at = tagEnd;
      continue;
    }
    const std::string closeTag = "</" + std::string(name) + ">";
    const size_t close = bytes.find(closeTag, tagEnd);
    if (close == std::string::npos) break;
    const std::string_view content(bytes.data() + tagEnd + 1, close - tagEnd - 1);
    if (content.find('<') == std::string_view::npos && xlsxTextChanges(content)) {
      out.append(bytes, from, tagEnd + 1 - from);
      out += xlsxLiteral(xmlDecodeText(content));
      from = close;
    }
    at = close + closeTag.size();
  }
  if (from == 0) return;
  out.append(bytes, from, std::string::npos);
  bytes.swap(out);
}

// Runs the tokenizer over a part's bytes.
bool xlsxTokens(std::string& bytes, TxmlLite& x, TxlsxMemFile& mem, std::string& why) {
  xlsxPreserveText(bytes);
  if (!mem.make(bytes, why)) return false;
  if (!x.setname(mem.path())) {
    why = x.err();
    return false;
  }
  return true;
}

// The text of a string item (si or is), appended to `text`: every run's t
// elements, phonetic runs (rPh) left out. Called after the item's start tag;
// reads to its end with `s` as the token buffer.
void xlsxItemText(TxmlLite& x, std::string_view itemTag, std::string& text, std::string& s) {
  bool inT = false;
  int32_t phonetic = 0;
  while (x.readNext(s)) {
    const int32_t k = x.xmlType();
    const std::string_view tag = xlsxLocal(x.tag());
    if (k == xml_Start) {
      if (tag == "t") inT = true;
      if (tag == "rPh") phonetic++;
    } else if (k == xml_End) {
      if (tag == "t") inT = false;
      if (tag == "rPh") phonetic--;
      if (tag == itemTag) break;
    } else if (k == xml_Content && inT && phonetic == 0) {
      text += s;
    }
  }
}

} // namespace

TxlsxRead::TxlsxRead(const std::string& filename) : TzqObject("xlsx"), fname(filename) {
  readWorkbook();
}

TxlsxRead::~TxlsxRead() {
  closeTable();
}

void TxlsxRead::closeTable() {
  if (fselect && q) q->pfinalize(fselect);
  fselect = nullptr;
  fcursorRow = -1;
  db.reset();
}

bool TxlsxRead::readWorkbook() {
  setproc("readWorkbook");
  ProcGuard guard(*this);
  fsheets.clear();
  fparts.clear();
  fstringText.clear();
  fstringEnds.clear();
  fstringsRead = false;
  fdate1904 = false;
  fdateStyles.clear();
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(fname, ec);
  fmodified = ec ? 0 : int64_t(t.time_since_epoch().count());
  Tarchive a;
  std::string why, bytes;
  if (!a.open(fname, why)) return seterr(why), guard.fail();

  // relationship ids to parts
  std::vector<std::pair<std::string, std::string>> rels;
  if (a.read("xl/_rels/workbook.xml.rels", bytes, why)) {
    TxmlLite x;
    TxlsxMemFile mem;
    std::string s;
    if (xlsxTokens(bytes, x, mem, why))
      while (x.readNext(s))
        if ((x.xmlType() == xml_Start || x.xmlType() == xml_complete) &&
            xlsxLocal(x.tag()) == "Relationship") {
          std::string target = x.getAttValue("Target");
          target = !target.empty() && target[0] == '/' ? target.substr(1) : "xl/" + target;
          rels.emplace_back(x.getAttValue("Id"), target);
        }
  }
  if (!a.read("xl/workbook.xml", bytes, why)) return seterr(why), guard.fail();
  {
    TxmlLite x;
    TxlsxMemFile mem;
    std::string s;
    if (!xlsxTokens(bytes, x, mem, why)) return seterr(why), guard.fail();
    while (x.readNext(s)) {
      if ((x.xmlType() == xml_Start || x.xmlType() == xml_complete) &&
          xlsxLocal(x.tag()) == "workbookPr") {
        const std::string v = x.getAttValue("date1904");
        fdate1904 = v == "1" || v == "true";
      }
      if ((x.xmlType() != xml_Start && x.xmlType() != xml_complete) ||
          xlsxLocal(x.tag()) != "sheet")
        continue;
      std::string name, rid;
      for (const std::string& line : x.attributes()) {
        const size_t eq = line.find('=');
        const std::string_view key = std::string_view(line).substr(0, eq);
        if (key == "name") name = line.substr(eq + 1);
        if (key != "id" && xlsxLocal(key) == "id") rid = line.substr(eq + 1);
      }
      std::string part;
      for (const auto& r : rels)
        if (r.first == rid) part = r.second;
      if (part.empty() || xlsxBadEntry(part)) continue; // a sheet without a readable part
      fsheets.push_back(name);
      fparts.push_back(part);
    }
    if (x.failed()) return seterr("the workbook part is damaged: " + x.err()), guard.fail();
  }
  // The cell formats that show dates: a damaged or missing style part
  // leaves every cell a number.
  if (a.has("xl/styles.xml") && a.read("xl/styles.xml", bytes, why)) {
    TxmlLite x;
    TxlsxMemFile mem;
    std::string s;
    std::vector<std::pair<int32_t, std::string>> codes; // custom number formats
    bool inCellXfs = false;
    if (xlsxTokens(bytes, x, mem, why))
      while (x.readNext(s)) {
        const int32_t k = x.xmlType();
        const std::string_view tag = xlsxLocal(x.tag());
        if (k != xml_Start && k != xml_complete && k != xml_End) continue;
        if (tag == "cellXfs") {
          inCellXfs = k == xml_Start;
          continue;
        }
        if (k == xml_End) continue;
        int32_t id = -1;
        if (tag == "numFmt" && madeOs(osNumbers).StrToInt(x.getAttValue("numFmtId"), id))
          codes.emplace_back(id, x.getAttValue("formatCode"));
        if (tag != "xf" || !inCellXfs) continue;
        if (!madeOs(osNumbers).StrToInt(x.getAttValue("numFmtId"), id)) id = 0;
        std::string code;
        for (const auto& c : codes)
          if (c.first == id) code = c.second;
        fdateStyles.push_back(xlsxDateFormat(id, code));
      }
  }
  return true;
}

bool TxlsxRead::loadStrings(Tarchive& a, std::string& why) {
  if (fstringsRead) return true;
  fstringText.clear();
  fstringEnds.clear();
  if (a.has("xl/sharedStrings.xml")) {
    std::unique_ptr<TxlsxPartStream> part = a.stream("xl/sharedStrings.xml", "si", why);
    if (!part) return false;
    TxmlLite x;
    TxlsxMemFile mem;
    std::string s, segment;
    while (part->next(segment, why)) {
      if (!xlsxTokens(segment, x, mem, why)) return false;
      while (x.readNext(s)) {
        if (x.xmlType() == xml_Start && xlsxLocal(x.tag()) == "si")
          xlsxItemText(x, "si", fstringText, s);
        else if (x.xmlType() != xml_complete || xlsxLocal(x.tag()) != "si")
          continue;
        fstringEnds.push_back(uint32_t(fstringText.size()));
      }
      if (x.failed()) {
        why = "the shared strings are damaged: " + x.err() + " (in the bytes from " +
              std::to_string(part->segmentStart()) + ")";
        return false;
      }
    }
    if (part->failed()) return false;
  }
  fstringText.shrink_to_fit();
  fstringEnds.shrink_to_fit();
  fstringsRead = true;
  return true;
}

std::string_view TxlsxRead::sharedString(size_t i) const {
  if (i >= fstringEnds.size()) return {};
  const size_t from = i ? fstringEnds[i - 1] : 0;
  return std::string_view(fstringText).substr(from, fstringEnds[i] - from);
}

bool TxlsxRead::getSheets(const std::string& filename, std::vector<std::string>& names,
                          std::string* why) {
  names.clear();
  TxlsxRead r(filename);
  if (r.fsheets.empty()) {
    if (why) *why = r.err().empty() ? "the workbook has no sheets" : r.err();
    return false;
  }
  names.assign(r.fsheets.begin(), r.fsheets.end());
  return true;
}

bool TxlsxRead::setSheet(const std::string& name) {
  setproc("setSheet");
  ProcGuard guard(*this);
  closeTable();
  fcolumns.reset();
  frecords = 0;
  lastrow = -1;
  complete = true;
  if (fsheets.empty()) return seterr("the workbook has no sheets"), guard.fail();
  size_t index = 0;
  for (size_t i = 0; i < fsheets.size(); i++)
    if (fsheets[i] == name) {
      index = i;
      break;
    }
  fsheet = fsheets[index];
  Tarchive a;
  std::string why;
  if (!a.open(fname, why) || !loadStrings(a, why)) return seterr(why), guard.fail();
  std::unique_ptr<TxlsxPartStream> part = a.stream(fparts[index], "row", why);
  if (!part) return seterr(why), guard.fail();
  TxmlLite x;
  TxlsxMemFile mem;

  // The sheet's table lives in a database file of its own in the temporary
  // folder, which SQLite removes as it makes it: the rows are not held in
  // memory beyond the database's page cache, and nothing of them stays.
  auto base = std::make_unique<TliteDB>();
  base->setPrivateTemporary();
  if (!base->valid()) return seterr("cannot make the sheet's table: " + base->err()), guard.fail();
  base->RawExecSQL("PRAGMA journal_mode=MEMORY"); // a new database: nothing to roll back to

  // The row being read: each cell's text, `present` telling a cell with a
  // value (an empty text included) from one without.
  std::vector<std::string> cells;
  std::vector<bool> present;
  std::vector<std::string> header;
  bool haveHeader = false;
  int32_t cols = 0;           // columns of the table made
  int32_t tooWide = 0;        // the widest row, when past the table's limit
  std::vector<int32_t> kinds; // per column: 0 nothing yet, ftInteger, ftFloat, ftString, ftBoolean
  std::string s, fault;
  bool rowBlank = true;
  int32_t col = -1, nextCol = 0;
  std::string kind, style;
  bool inValue = false;
  std::string value;
  bool hasValue = false;

  sqlite3_stmt* insert = nullptr;
  int32_t insertCols = 0;
  std::string stepFault; // SQLite's cause when a row was not stored
  // Why the table took no more: SQLite's cause (a full disk, a size limit).
  auto storeFault = [&]() -> std::string {
    if (!stepFault.empty()) return stepFault;
    if (const char* m = q->Perrmsg ? q->Perrmsg(base->db()) : nullptr; m && *m) return m;
    return base->err();
  };
  auto addColumns = [&](int32_t upTo) {
    if (insert) q->pfinalize(insert); // the table changes under it
    insert = nullptr;
    for (; cols < upTo; cols++)
      if (!base->ExecSQL("ALTER TABLE data ADD COLUMN " + xlsxColumnName(cols), TsqlParams{},
                         false))
        return false;
    return true;
  };
  auto storeRow = [&]() -> bool {
    int32_t n = int32_t(cells.size());
    while (n > 0 && !present[size_t(n - 1)]) n--;
    if (n > Tcolumns::maxColumns) {
      tooWide = std::max(tooWide, n);
      n = Tcolumns::maxColumns;
    }
    if (!haveHeader) {
      haveHeader = true;
      header.assign(cells.begin(), cells.begin() + n);
      if (!base->ExecSQL("CREATE TABLE data (" + xlsxColumnName(0) + ")", TsqlParams{}, false) ||
          !base->beginUpdate())
        return false;
      cols = 1;
      if (!addColumns(std::max(n, 1))) return false;
      return true;
    }
    if (n > cols && !addColumns(n)) return false;
    kinds.resize(size_t(cols), 0);
    if (n == 0) return true;
    // one statement for every row, prepared again when columns were added
    if (!insert || insertCols != cols) {
      if (insert) q->pfinalize(insert);
      insert = nullptr;
      std::string sql = "INSERT INTO data VALUES (";
      for (int32_t c = 0; c < cols; c++) sql += c ? ",?" : "?";
      sql += ")";
      if (q->pprepare(base->db(), sql.c_str(), -1, &insert, nullptr) != 0 || !insert) return false;
      insertCols = cols;
    }
    q->preset(insert);
    for (int32_t c = 0; c < cols; c++) {
      if (c < n && present[size_t(c)])
        q->pbindtext(insert, c + 1, cells[size_t(c)].data(), int(cells[size_t(c)].size()),
                     xlsxStatic);
      else
        q->pbindnull(insert, c + 1);
    }
    if (const int32_t rc = q->pstep(insert); rc != xlsxDone) {
      // the table's file may meet a full disk or a size limit
      stepFault = TsqlBase::errorMessage(rc & 0xFF);
      return false;
    }
    frecords++;
    return true;
  };
  auto typeOf = [&](int32_t c, const std::string& text, std::string_view k) {
    int32_t t = ftString;
    if (k == "b") {
      t = ftBoolean;
    } else if (k.empty() || k == "n") {
      double d = 0;
      const bool num = madeOs(osNumbers).StrToDoubleUK(text, d);
      t = !num ? ftString : text.find_first_of(".eE") == std::string::npos ? ftInteger : ftFloat;
    }
    if (size_t(c) >= kinds.size()) kinds.resize(size_t(c) + 1, 0);
    int32_t& have = kinds[size_t(c)];
    if (have == 0)
      have = t;
    else if (have != t)
      have = (have == ftInteger && t == ftFloat) || (have == ftFloat && t == ftInteger) ? ftFloat
                                                                                        : ftString;
  };

  bool inRow = false;
  std::string segment;
  while (fault.empty() && part->next(segment, why)) {
    if (!xlsxTokens(segment, x, mem, why)) {
      fault = why;
      break;
    }
    while (fault.empty() && x.readNext(s)) {
      const int32_t k = x.xmlType();
      const std::string_view tag = xlsxLocal(x.tag());
      if (k == xml_Start && tag == "row") {
        // the texts keep their room from row to row
        for (std::string& c : cells) c.clear();
        present.assign(present.size(), false);
        rowBlank = true;
        inRow = true;
        nextCol = 0;
        continue;
      }
      if (k == xml_End && tag == "row") {
        inRow = false;
        if (!rowBlank && !storeRow()) fault = "cannot store the sheet: " + storeFault();
        continue;
      }
      if (!inRow) continue;
      if ((k == xml_Start || k == xml_complete) && tag == "c") {
        std::string ref;
        xlsxCellAttributes(s, ref, kind, style);
        col = ref.empty() ? nextCol : xlsxColumn(ref);
        if (col < 0) col = nextCol;
        if (col >= maxColumns) {
          fault = "a cell " + ref + " lies past the last column XFD";
          break;
        }
        nextCol = col + 1;
        hasValue = false;
        value.clear();
        if (k == xml_complete) col = -1; // no value
        continue;
      }
      if (col < 0) continue;
      if (k == xml_Start && tag == "v") {
        inValue = true;
        continue;
      }
      if (k == xml_End && tag == "v") {
        inValue = false;
        continue;
      }
      if (k == xml_Content && inValue) {
        value += s;
        hasValue = true;
        continue;
      }
      if (k == xml_Start && tag == "is") {
        value.clear();
        xlsxItemText(x, "is", value, s);
        hasValue = true;
        continue;
      }
      if (k == xml_End && tag == "c") {
        if (hasValue) {
          if (size_t(col) >= cells.size()) {
            cells.resize(size_t(col) + 1);
            present.resize(size_t(col) + 1, false);
          }
          std::string& text = cells[size_t(col)];
          if (kind == "s") {
            int32_t i = -1;
            if (madeOs(osNumbers).StrToInt(value, i) && i >= 0 && size_t(i) < fstringEnds.size())
              text.assign(sharedString(size_t(i)));
            else
              text.swap(value);
          } else if (kind == "b") {
            text = value == "1" || value == "true" ? "yes" : "no";
          } else {
            text.swap(value);
          }
          // a number in a date format is a date; an ISO date cell (t="d") stays as written
          bool date = kind == "d";
          int32_t xf = -1;
          if ((kind.empty() || kind == "n") && !style.empty() &&
              madeOs(osNumbers).StrToInt(style, xf) && xf >= 0 && size_t(xf) < fdateStyles.size() &&
              fdateStyles[size_t(xf)]) {
            double serial = 0;
            if (madeOs(osNumbers).StrToDoubleUK(text, serial)) {
              std::string d = xlsxDateText(serial, fdate1904);
              if (!d.empty()) text.swap(d), date = true;
            }
          }
          present[size_t(col)] = true;
          rowBlank = false;
          if (haveHeader)
            typeOf(col, text,
                   date || kind == "s" || kind == "str" || kind == "inlineStr"
                       ? std::string_view("str")
                       : std::string_view(kind));
        }
        col = -1;
        continue;
      }
    }
    if (fault.empty() && x.failed())
      fault = "the sheet breaks off: " + x.err() + " (in the bytes from " +
              std::to_string(part->segmentStart()) + " of the part)";
  }
  if (insert) q->pfinalize(insert);
  if (part->failed()) {
    // a part that breaks a cap is refused whole
    frecords = 0;
    return seterr(why), guard.fail();
  }
  insert = nullptr;
  if (haveHeader && base->inTransaction() && !base->endUpdate())
    fault = "cannot store the sheet: " + storeFault();
  if (!haveHeader) {
    // a sheet without rows: an empty table
    base->ExecSQL("CREATE TABLE data (" + xlsxColumnName(0) + ")", TsqlParams{}, true);
  }

  fcolumns = std::make_unique<Tcolumns>();
  rowvalues.assign(size_t(cols), std::string());
  TStrings used;
  for (int32_t c = 0; c < cols && haveHeader; c++) {
    std::string n = size_t(c) < header.size() && !header[size_t(c)].empty()
                        ? header[size_t(c)]
                        : "col" + std::to_string(c + 1);
    // unique among the names before it, ignoring case: "x", "x (1)", ...
    auto taken = [&used](const std::string& cand) {
      std::string l = cand;
      asciiLowerInPlace(l);
      return std::find(used.begin(), used.end(), l) != used.end();
    };
    std::string unique = n;
    for (int32_t k = 1; taken(unique); k++) unique = n + " (" + std::to_string(k) + ")";
    std::string lower = unique;
    asciiLowerInPlace(lower);
    used.push_back(lower);
    const int32_t kindCode =
        size_t(c) < kinds.size() && kinds[size_t(c)] ? kinds[size_t(c)] : ftString;
    Tcolumn* column = fcolumns->Add(kindCode, unique);
    column->readOnly = true;
    column->rawIndex = c;
  }
  db = std::move(base);
  if (tooWide > 0) {
    complete = false;
    fault = fsheet + " has " + std::to_string(tooWide) + " columns; the table holds the first " +
            std::to_string(Tcolumns::maxColumns);
  }
  if (!fault.empty()) {
    complete = false;
    seterr(fault + " (" + std::to_string(frecords) + " rows read)");
    log(fname + ": " + fault);
    guard.fail();
    return true;
  }
  return true;
}

std::string TxlsxRead::getItem(int32_t col, int32_t row) {
  if (!db || row < 0 || row >= frecords || col < 0 || col >= int32_t(rowvalues.size())) return "";
  if (lastrow != row) {
    for (std::string& v : rowvalues) v.clear();
    if (!fselect &&
        q->pprepare(db->db(), "SELECT ROWID, * FROM data WHERE ROWID >= ? ORDER BY ROWID", -1,
                    &fselect, nullptr) != 0)
      fselect = nullptr;
    if (fselect) {
      // rows are mostly read in order: the next row is one more step of the
      // same query, any other row a new start
      bool at = fcursorRow >= 0 && fcursorRow + 1 == row && q->pstep(fselect) == xlsxRow &&
                q->pcolint64(fselect, 0) == row + 1;
      if (!at) {
        q->preset(fselect);
        q->pbindInt64(fselect, 1, row + 1);
        at = q->pstep(fselect) == xlsxRow && q->pcolint64(fselect, 0) == row + 1;
      }
      fcursorRow = at ? row : -1;
      if (at) {
        const int32_t n = std::min(q->pcolcount(fselect) - 1, int32_t(rowvalues.size()));
        for (int32_t c = 0; c < n; c++) {
          const unsigned char* t = q->pcolText(fselect, c + 1);
          if (t) rowvalues[size_t(c)].assign(reinterpret_cast<const char*>(t));
        }
      } else {
        q->preset(fselect);
      }
    }
    lastrow = row;
  }
  return rowvalues[size_t(col)];
}

bool TxlsxRead::setItem(int32_t col, int32_t row, const std::string& value) {
  if (!db || row < 0 || row >= frecords || col < 0 || col >= int32_t(rowvalues.size()))
    return false;
  lastrow = -1;
  fcursorRow = -1;
  if (fselect) q->preset(fselect);
  return db->ExecSQL("UPDATE data SET " + xlsxColumnName(col) + " = ? WHERE ROWID = ?",
                     {TsqlParam::Text(value), TsqlParam::Int(row + 1)}, true);
}

bool TxlsxRead::saveToCsv(const std::string& filename, const TiList& rowList) {
  setproc("saveToCsv");
  ProcGuard guard(*this);
  if (!fcolumns) return seterr("no sheet is loaded"), guard.fail();
  std::string text;
  for (int32_t c = 0; c < fcolumns->getcount(); c++)
    text += (c ? "," : "") + csvtext::quoteField(fcolumns->getName(c), true);
  text += "\r\n";
  TiList rows = rowList;
  if (rows.empty())
    for (int32_t r = 0; r < frecords; r++) rows.push_back(r);
  for (int32_t r : rows) {
    if (r < 0 || r >= frecords)
      return seterr("row " + std::to_string(r) + " is not in the sheet"), guard.fail();
    for (int32_t c = 0; c < fcolumns->getcount(); c++)
      text += (c ? "," : "") +
              csvtext::quoteField(getItem(c, r), fcolumns->getitem(c)->datatype() == ftString);
    text += "\r\n";
  }
  std::string why;
  if (!platform::saveFileBytes(filename, text, why))
    return seterr("cannot write " + filename + ": " + why), guard.fail();
  return true;
}

bool TxlsxRead::saveToDbf(const std::string& filename, const TiList& rowList) {
  setproc("saveToDbf");
  ProcGuard guard(*this);
  if (!fcolumns) return seterr("no sheet is loaded"), guard.fail();
  TdbfMake make;
  make.allowLowerCase = true;
  make.codepage = 65001;
  make.add(*fcolumns);
  if (!make.save(filename))
    return seterr("cannot write " + filename + ": " + make.err()), guard.fail();
  Tdbf out;
  out.setfname(filename);
  if (!out.isOpen()) return seterr("cannot write " + filename), guard.fail();
  TiList rows = rowList;
  if (rows.empty())
    for (int32_t r = 0; r < frecords; r++) rows.push_back(r);
  for (int32_t r : rows) {
    const int32_t rec = out.addrow();
    if (rec < 0 || r < 0 || r >= frecords) return seterr("cannot write " + filename), guard.fail();
    for (int32_t c = 0; c < fcolumns->getcount(); c++)
      if (!out.setStringValue(c, rec, getItem(c, r)))
        return seterr("cannot write " + filename + ": " + out.err()), guard.fail();
  }
  return true;
}

bool TxlsxRead::OriginalChanged() {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(fname, ec);
  return !ec && int64_t(t.time_since_epoch().count()) != fmodified;
}

bool TxlsxRead::refreshFromOriginal() {
  setproc("refreshFromOriginal");
  ProcGuard guard(*this);
  // The workbook is read afresh beside the table loaded, which stays when
  // the file cannot be read now (a save still under way, a damaged file).
  TxlsxRead fresh(fname);
  const bool kept =
      std::find(fresh.fsheets.begin(), fresh.fsheets.end(), fsheet) != fresh.fsheets.end();
  if (fresh.fsheets.empty() || !fresh.setSheet(kept ? fsheet : fresh.fsheets.front())) {
    fmodified = fresh.fmodified; // tried again only once the file changes again
    return seterr("the workbook cannot be read again, the table read before stays: " + fresh.err()),
           guard.fail();
  }
  closeTable();
  if (fresh.fselect && q) q->pfinalize(fresh.fselect);
  fresh.fselect = nullptr;
  fsheet = fresh.fsheet;
  fsheets.swap(fresh.fsheets);
  fparts.swap(fresh.fparts);
  fstringText.swap(fresh.fstringText);
  fstringEnds.swap(fresh.fstringEnds);
  fstringsRead = fresh.fstringsRead;
  // The same schema object, refilled: tables and views refer to it.
  if (fcolumns) {
    fcolumns->assign(*fresh.fcolumns);
    for (int32_t c = 0; c < fcolumns->getcount(); c++)
      fcolumns->getitem(c)->rawIndex = fresh.fcolumns->getitem(c)->rawIndex;
  } else
    fcolumns = std::move(fresh.fcolumns);
  db = std::move(fresh.db);
  frecords = fresh.frecords;
  fmodified = fresh.fmodified;
  complete = fresh.complete;
  lastrow = -1;
  rowvalues.assign(fresh.rowvalues.size(), std::string());
  seterr(complete ? std::string() : fresh.err());
  return true;
}

// ---------------------------------------------------------------------------
// The workbook source of the attribute table: one sheet at a time, read only.

namespace {

class TxlsxSource : public TdataSource {
public:
  using TdataSource::TdataSource;
  int32_t kind() const override { return file_xlsx; }
  bool open(const std::string& filename) override {
    fbook = std::make_unique<TxlsxRead>(filename);
    if (fbook->sheets().empty()) return d.seterr(fbook->err()), false;
    return fbook->setSheet(fbook->sheets().front()) || (d.seterr(fbook->err()), false);
  }
  bool setTable(const std::string& name) override {
    if (!fbook) return false;
    if (std::find(fbook->sheets().begin(), fbook->sheets().end(), name) == fbook->sheets().end())
      return d.seterr("the workbook has no sheet " + name), false;
    return fbook->setSheet(name) || (d.seterr(fbook->err()), false);
  }
  Tcolumns* columns() override { return fbook ? fbook->columns() : nullptr; }
  const TStrings* tables() override { return fbook ? &fbook->sheets() : nullptr; }
  int32_t records() override { return fbook ? fbook->records() : 0; }
  std::string getRawItem(int32_t col, int32_t row) override {
    return fbook ? fbook->getItem(col, row) : "";
  }
  bool reloadIfChanged() override {
    if (!fbook || !fbook->OriginalChanged()) return false;
    if (fbook->refreshFromOriginal()) return true;
    // Tried again once the file changes again.
    d.seterr(fbook->err());
    d.log(fbook->filename() + ": " + fbook->err());
    return false;
  }
  bool setRawItem(int32_t, int32_t, const std::string&) override {
    return d.seterr("workbook sheets are read only"), false;
  }
  bool updateOriginal(const std::string& target) override {
    if (target.empty() || !fbook) return true; // workbooks are never written back
    return saveAs(target, TiList{});
  }
  bool saveAs(const std::string& target, const TiList& rows) override {
    if (!fbook) return d.seterr("no table"), false;
    const int32_t kind = madeOs(osFileTypes).getFileType(target);
    bool ok = false;
    if (kind == file_csv)
      ok = fbook->saveToCsv(target, rows);
    else if (kind == file_dbf)
      ok = fbook->saveToDbf(target, rows);
    else
      return unsupported("saving a workbook sheet as " + madeOs(osFiles).ExtractFileExt(target));
    if (!ok) d.seterr(fbook->err());
    return ok;
  }

private:
  std::unique_ptr<TxlsxRead> fbook;
};

} // namespace

void registerWorkbookTables() {
  registerDataSource(file_xlsx, [](Tdata& t) { return std::make_unique<TxlsxSource>(t); });
}

} // namespace korvane
