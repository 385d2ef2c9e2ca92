// dBase III tables: TdbfMake (the builder), Tdbf (opening, cells, rows) and
// the drawing model's table export.
//
// File layout, little-endian:
//   header, 32 bytes: 0 uint8 version (3); 1..3 uint8 year - 1900, month, day;
//     4 int32 record count; 8 uint16 header length (32 * fields + 33);
//     10 uint16 record length (1 + the field widths); 12..28 zeros;
//     29 uint8 language driver (code page: 1 = 437, 2 = 850, 3 = 1252, 0x57 =
//     "ANSI", read as 1252 and written as ISO-8859-1; 0 = named by the ".cpg"
//     file beside the table, else 850); 30..31 zeros.
//   field descriptors, 32 bytes each from offset 32: 0 char[11] name, NUL
//     padded (no NUL for 11 characters); 11 char type letter C N L D M;
//     12..15 zeros; 16 uint8 width; 17 uint8 decimal places; 18..31 zeros.
//   one byte 0x0D, then the records at the header length: one deletion flag
//     (a blank for a valid record), then each field's bytes as text.
#include "storage/r_dbase.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_saveSet.h"
#include "storage/r_dbase_internal.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kCurrentRow = -3;
constexpr size_t kHeader = 32;
constexpr size_t kDescriptor = 32;

void today(int32_t& y, int32_t& m, int32_t& d) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  y = tm.tm_year + 1900;
  m = tm.tm_mon + 1;
  d = tm.tm_mday;
}

bool isTrimmed(unsigned char c) {
  return c <= ' ';
}

std::string trimmed(const char* p, size_t n) {
  size_t a = 0, b = n;
  while (a < b && isTrimmed(static_cast<unsigned char>(p[a]))) ++a;
  while (b > a && isTrimmed(static_cast<unsigned char>(p[b - 1]))) --b;
  return std::string(p + a, b - a);
}

std::string upperName(std::string s, bool allowLowerCase) {
  // the first 11 letters (code points); save cuts the stored bytes again
  size_t letters = 0, at = 0;
  for (; at < s.size(); ++at)
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && ++letters > 11) break;
  s.resize(at);
  for (char& c : s) {
    if (!allowLowerCase && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == ' ') c = '_';
  }
  return s;
}

std::string fixedPoint(double v, int32_t decimals) {
  char buf[352];
  snprintf(buf, sizeof buf, "%.*f", int(std::clamp(decimals, 0, 30)), v);
  return buf;
}

std::string padLeft(const std::string& s, int32_t width) {
  return int32_t(s.size()) >= width ? s : std::string(size_t(width) - s.size(), ' ') + s;
}

} // namespace

// ---------------------------------------------------------------------------
// shared helpers

uint8_t driverOfCodePage(int32_t codepage) {
  switch (codepage) {
  case 437:
    return dbf_ldid_437;
  case 850:
    return dbf_ldid_850;
  case 1252:
    return dbf_ldid_1252;
  default:
    return 0; // named by a ".cpg" file
  }
}

std::string cpgName(int32_t codepage) {
  switch (codepage) {
  case dbf_cp_utf8:
    return "UTF-8";
  case dbf_cp_latin1:
    return "ISO-8859-1";
  case 1252:
    return "1252";
  default:
    return "CP" + std::to_string(codepage);
  }
}

bool writeCpg(const std::string& dbfName, int32_t codepage) {
  if (driverOfCodePage(codepage) != 0) return true;
  return replaceFileAtomically(cpgFileOf(dbfName), cpgName(codepage) + "\n");
}

double dateValue(int32_t y, int32_t m, int32_t d) {
  return double(daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30));
}

void dateParts(double date, int32_t& y, int32_t& m, int32_t& d) {
  civilFromDays(int64_t(std::floor(date)) + daysFromCivil(1899, 12, 30), y, m, d);
}

bool validDate(int32_t y, int32_t m, int32_t d) {
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  int32_t y2, m2, d2;
  civilFromDays(daysFromCivil(y, m, d), y2, m2, d2);
  return y2 == y && m2 == m && d2 == d;
}

char dbfTypeLetter(int32_t dataType) {
  switch (dataType) {
  case ftString:
    return 'C';
  case ftBoolean:
    return 'L';
  case ftDate:
  case ftTime:
  case ftDateTime:
    return 'D';
  case ftMemo:
    return 'M';
  default:
    return 'N';
  }
}

int32_t dbfDataType(char letter, int32_t decplaces) {
  switch (letter) {
  case 'C':
    return ftString;
  case 'D':
    return ftDate;
  case 'L':
    return ftBoolean;
  case 'N':
  case 'F':
    return decplaces > 0 ? ftFloat : ftInteger;
  default:
    return ftString;
  }
}

int32_t codePageOfDriver(uint8_t ldid) {
  switch (ldid) {
  case dbf_ldid_437:
    return 437;
  case dbf_ldid_1252:
  case dbf_ldid_ansi:
    return 1252;
  default:
    return 850;
  }
}

bool readDbfHeader(const uint8_t* p, size_t avail, int64_t fileSize, TdbfHeader& h,
                   std::string* why) {
  if (avail < kHeader || fileSize < int64_t(kHeader)) return false;
  h.numOfRecords = loadLeI32(p + 4);
  h.headersize = loadLe16(p + 8);
  h.recordsize = int32_t(loadLe16(p + 10));
  h.ldid = p[29];
  h.codepage = codePageOfDriver(p[29]);
  if (h.recordsize <= 0 || h.headersize < 33 || h.headersize > fileSize) return false;
  int32_t fields = (h.headersize - 33) / 32;
  if (kHeader + size_t(fields) * kDescriptor > avail) return false;
  // the descriptors end at the 0x0D byte: what follows it inside the header
  // (the back-link area of 0x30 tables) holds no fields
  for (int32_t i = 0; i < fields; ++i)
    if (p[kHeader + size_t(i) * kDescriptor] == 0x0D) {
      fields = i;
      break;
    }
  if (h.numOfRecords < 0) h.numOfRecords = 0;
  h.actualrows = int32_t((fileSize - h.headersize) / h.recordsize);
  if (int64_t(h.headersize) + int64_t(h.numOfRecords) * h.recordsize > fileSize)
    h.numOfRecords = h.actualrows;
  h.fields.clear();
  int32_t offset = 1;
  for (int32_t i = 0; i < fields; ++i) {
    const uint8_t* d = p + kHeader + size_t(i) * kDescriptor;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    TdbfHeader::Field fd;
    fd.name = trimmed(reinterpret_cast<const char*>(d), n);
    fd.letter = char(d[11]);
    fd.width = d[16];
    fd.decimals = d[17];
    fd.offset = offset;
    if (fd.width == 0) {
      if (why) *why = "field " + std::to_string(i + 1) + " has a width of 0";
      return false;
    }
    offset += fd.width;
    h.fields.push_back(fd);
  }
  return true;
}

void headerToColumns(const TdbfHeader& h, Tcolumns& columns, TiList& position) {
  columns.clear();
  position.clear();
  for (const auto& fd : h.fields) {
    Tcolumn* c =
        columns.Add(dbfDataType(fd.letter, fd.decimals), fromCodePage(fd.name, h.codepage));
    c->dbfwidth = fd.width;
    c->width = 8 * fd.width;
    c->decplaces = fd.decimals;
    position.push_back(fd.offset);
  }
}

void cutName(std::string& name, int32_t codepage) {
  if (name.size() <= 11) return;
  size_t n = 11;
  // a UTF-8 name is cut before a letter, never inside one
  if (codepage == dbf_cp_utf8)
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  name.resize(n);
}

bool nullAwareCell(const std::string& s, int32_t type, std::string& out) {
  out.clear();
  if (s.empty()) return true;
  switch (type) {
  case ftInteger:
  case ftFloat:
    return s.find_first_not_of('*') == std::string::npos;
  case ftDate:
    return s.find_first_not_of('0') == std::string::npos;
  case ftBoolean:
    switch (s[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      out = "yes";
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      out = "no";
      return true;
    default:
      return true; // "?" and anything else: unknown
    }
  default:
    return false;
  }
}

bool isNullNumber(const std::string& s, int32_t type) {
  if (type != ftInteger && type != ftFloat) return false;
  return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

std::string emptyCellText(int32_t type, int32_t decplaces) {
  switch (type) {
  case ftInteger:
    return "0";
  case ftBoolean:
    return "N";
  case ftFloat:
    return madeOs(osNumbers).DoubleToStr(0.0, decplaces);
  default:
    return "";
  }
}

// ---------------------------------------------------------------------------
// TdbfMake

TdbfMake::TdbfMake() : tx(std::make_unique<TStrings>()), open(true) {
  registerDbaseExport();
}

TdbfMake::~TdbfMake() = default;

int32_t TdbfMake::add(const std::string& name, char dType, int32_t width, int32_t decplaces) {
  tx->push_back(upperName(name, allowLowerCase) + "," + std::to_string(width) + "," +
                std::string(1, dType) + "," + std::to_string(decplaces));
  return cnt++;
}

int32_t TdbfMake::add(Tcolumn& column) {
  const int32_t i = add(column.name, dbfTypeLetter(column.fttype), column.width, column.decplaces);
  column.tag = i;
  return i;
}

void TdbfMake::add(const Tcolumns& columns) {
  for (int32_t i = 0; i < columns.getcount(); ++i) {
    const Tcolumn& c = *columns.getitem(i);
    int32_t width = c.dbfwidth, dec = c.decplaces;
    switch (c.fttype) {
    case ftString:
      width = c.customWidth ? c.dbfwidth : 40;
      dec = 0;
      break;
    case ftInteger:
      width = 10;
      dec = 0;
      break;
    case ftBoolean:
      width = 4;
      dec = 0;
      break;
    case ftFloat:
      width = 16;
      dec = 2;
      break;
    case ftDate:
      width = 8;
      dec = 0;
      break;
    default:
      break;
    }
    add(c.name, dbfTypeLetter(c.fttype), width, dec);
  }
}

bool TdbfMake::save(const std::string& target) {
  setproc("save");
  ProcGuard g(*this);
  log("save open=" + std::string(open ? "yes" : "no") + " fields=" + std::to_string(cnt));
  const bool wasOpen = open;
  open = false;
  bool ok = wasOpen && cnt > 0;
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes.assign(kHeader, 0);
    int32_t y, m, d;
    today(y, m, d);
    bytes[0] = 3;
    bytes[1] = uint8_t((y - 1900) & 0xFF);
    bytes[2] = uint8_t(m);
    bytes[3] = uint8_t(d);
    bytes[29] = driverOfCodePage(codepage);
    reclength = 1;
    int32_t lines = 0;
    for (std::string line : *tx) {
      uint8_t desc[kDescriptor] = {};
      Tos& o = createOs();
      const std::string text = upperName(o.GetnextEx(line, ','), allowLowerCase);
      std::string name, bad;
      if (!toCodePage(text, codepage, name, &bad)) {
        seterr("the field name " + text + " holds \"" + bad + "\", which code page " +
               std::to_string(codepage) + " cannot hold");
        ok = false;
        break;
      }
      while (!name.empty() && name.back() == ' ') name.pop_back();
      cutName(name, codepage);
      std::copy(name.begin(), name.end(), desc);
      const uint8_t width = uint8_t(o.StrToInt(o.GetnextEx(line, ',')) & 0xFF);
      if (width == 0) {
        seterr("the field " + text + " has a width of 0");
        ok = false;
        break;
      }
      desc[16] = width;
      reclength = uint16_t(reclength + width);
      const std::string letter = o.GetnextEx(line, ',');
      desc[11] = letter.empty() ? 'C' : uint8_t(letter[0]);
      desc[17] = uint8_t(o.StrToInt(o.GetnextEx(line, ',')));
      bytes.insert(bytes.end(), desc, desc + kDescriptor);
      ++lines;
    }
    if (ok) {
      bytes.push_back(0x0D);
      storeLe16(&bytes[8], uint16_t(32 * lines + 33));
      storeLe16(&bytes[10], uint16_t(reclength));
      // the table replaces an existing one only once it is whole on disk
      ok = writeCpg(target, codepage) &&
           replaceFileAtomically(target, std::string(bytes.begin(), bytes.end()));
      if (!ok) seterr("cannot write " + target);
    }
  } else {
    seterr("no fields");
  }
  tx->clear();
  return g.result(ok);
}

// ---------------------------------------------------------------------------
// Tdbf: opening

Tdbf::Tdbf() {
  registerDbaseExport();
}

Tdbf::~Tdbf() {
  if (f) std::fclose(f);
}

void Tdbf::setfname(const std::string& name) {
  setproc("setfname");
  ProcGuard g(*this);
  if (f) std::fclose(f);
  f = nullptr;
  columns.clear();
  position.clear();
  // a table reopened after its fields were rebuilt keeps the mark of a
  // failed write: the rebuilt file holds what the damaged one held
  const bool keepDamage = fdamaged && name == fname;
  fname = name;
  frecRow = -1;
  if (name.empty()) return;
  // an export killed between its renames is finished first
  platform::finishSetSave(name);
  // only a regular file: a pipe named as a table is never waited on
  std::string cause;
  std::FILE* h = platform::openRegularStream(name, cause, !readonly);
  if (!h && !readonly && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // a file we may not change is opened for reading and says so, instead of
    // taking edits into a copy that would be thrown away
    h = platform::openRegularStream(name, cause);
    if (h) {
      readonly = true;
      seterr("the file is read only: " + name);
      g.fail();
    }
  }
  if (!h) return;
  std::fseek(h, 0, SEEK_END);
  const int64_t size = ftello(h);
  std::fseek(h, 0, SEEK_SET);
  std::vector<uint8_t> head(size_t(std::min<int64_t>(size, 65535 + 1)));
  const size_t got = head.empty() ? 0 : std::fread(head.data(), 1, head.size(), h);
  TdbfHeader hd;
  std::string why;
  if (size <= 0 || !readDbfHeader(head.data(), got, size, hd, &why)) {
    std::fclose(h);
    if (size > 0) {
      seterr("not a dBase table: " + name + (why.empty() ? "" : " (" + why + ")"));
      g.fail();
    }
    return;
  }
  // reads and writes go straight to the file (pread, pwrite), so that a
  // failed write is seen at once and not left in a buffer
  std::setvbuf(h, nullptr, _IONBF, 0);
  hd.codepage = tableCodePage(hd, cpgSource.empty() ? name : cpgSource);
  // "ANSI" tables are read as code page 1252 but written as ISO-8859-1, the
  // part of it that every reader of such tables agrees on
  fwriteCodepage = hd.ldid == dbf_ldid_ansi && hd.codepage == 1252 ? dbf_cp_latin1 : hd.codepage;
  fdamaged = keepDamage;
  f = h;
  fsize = size;
  numOfRecords = hd.numOfRecords;
  actualrows = hd.actualrows;
  recordsize = hd.recordsize;
  headersize = hd.headersize;
  fcodepage = hd.codepage;
  headerToColumns(hd, columns, position);
  frec.assign(size_t(recordsize), 0);
  fpos = 0;
}

bool Tdbf::continueIn(const std::string& file) {
  if (!f) return seterr("no table"), false;
  std::string why;
  std::FILE* h = platform::openRegularStream(file, why, true);
  if (!h) return seterr("cannot open " + file + ": " + why), false;
  std::fseek(h, 0, SEEK_END);
  const int64_t size = ftello(h);
  if (size != fsize) {
    std::fclose(h);
    return seterr(fname + " changed while it was open"), false;
  }
  std::setvbuf(h, nullptr, _IONBF, 0);
  std::fclose(f);
  f = h;
  fname = file;
  readonly = false;
  return true;
}

int64_t Tdbf::getfilesize() const {
  return f ? fsize : 0;
}

bool Tdbf::readAt(int64_t at, void* p, size_t n) {
  if (!f || at < 0 || at + int64_t(n) > fsize) return false;
  auto* b = static_cast<char*>(p);
  for (size_t done = 0; done < n;) {
    const ssize_t r = ::pread(fileno(f), b + done, n - done, off_t(at + int64_t(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += size_t(r);
  }
  fpos = at + int64_t(n);
  return true;
}

bool Tdbf::writeAt(int64_t at, const void* p, size_t n) {
  if (!f || readonly) return false;
  frecRow = -1;
  const auto* b = static_cast<const char*>(p);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fileno(f), b + done, n - done, off_t(at + int64_t(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  fsize = std::max(fsize, at + int64_t(done));
  if (done < n) {
    // the file no longer says what the table holds: it must not be copied
    // over a user's file
    fdamaged = true;
    seterr("cannot write " + fname + ": " + std::strerror(errno ? errno : ENOSPC));
    return false;
  }
  fpos = at + int64_t(n);
  return true;
}

bool Tdbf::growBy(int64_t n) {
  // bytes are written, not just the length set, so that a full disk is
  // found here and not in the middle of moving records
  const int64_t old = fsize;
  const bool wasDamaged = fdamaged;
  std::vector<uint8_t> zeros(size_t(n), 0);
  if (writeAt(old, zeros.data(), zeros.size())) return true;
  if (::ftruncate(fileno(f), off_t(old)) == 0) {
    fsize = old;
    fdamaged = wasDamaged;
  }
  return false;
}

bool Tdbf::writeRecordCount(int32_t n) {
  uint8_t b[4];
  storeLe32(b, uint32_t(n));
  return writeAt(4, b, 4);
}

bool Tdbf::loadRecord(int32_t row) {
  if (row == kCurrentRow) row = currentRow();
  if (!f || row < 0 || row >= actualrows) return false;
  if (frecRow == row) return true;
  // Every write clears frecRow: rows read ahead before it are not used.
  if (frecRow < 0) fblockRows = 0;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize;
  if (row < fblockFirst || row >= fblockFirst + fblockRows) {
    fblockRows = 0;
    // Reading on from the row before, past a window's rows: the next rows
    // come in one read. A window's rows (a paint) are read each alone, so
    // that it reads no more than it shows.
    frun = frecRow >= 0 && row == frecRow + 1 ? frun + 1 : 0;
    const int32_t ahead =
        frun >= kRowsBeforeReadAhead && recordsize > 0
            ? int32_t(std::min<int64_t>({kReadAheadBytes / recordsize, int64_t(actualrows) - row,
                                         (fsize - at) / recordsize}))
            : 0;
    if (ahead > 1) {
      fblock.resize(size_t(ahead) * size_t(recordsize));
      if (readAt(at, fblock.data(), fblock.size())) {
        fblockFirst = row;
        fblockRows = ahead;
      }
    }
  }
  if (row >= fblockFirst && row < fblockFirst + fblockRows) {
    std::memcpy(frec.data(), fblock.data() + size_t(row - fblockFirst) * size_t(recordsize),
                frec.size());
    fpos = at + recordsize;
  } else if (!readAt(at, frec.data(), frec.size())) {
    return false;
  }
  frecRow = row;
  return true;
}

int32_t Tdbf::currentRow() {
  return recordsize > 0 ? int32_t((fpos - headersize) / recordsize) : 0;
}

int32_t Tdbf::GoToNextRow() {
  const int64_t next = int64_t(headersize) + int64_t(currentRow() + 1) * recordsize;
  if (next < fsize) fpos = next;
  return currentRow();
}

bool Tdbf::validRow(int32_t row) {
  if (row == kCurrentRow) row = currentRow();
  if (!loadRecord(row)) return false;
  fpos = int64_t(headersize) + int64_t(row) * recordsize;
  return frec[0] == ' ';
}

// ---------------------------------------------------------------------------
// Tdbf: reading cells

std::string Tdbf::cellText(int32_t col, int32_t row, bool forRow) {
  if (row == kCurrentRow) row = currentRow();
  if (!loadRecord(row)) return "";
  const Tcolumn& c = *columns.getitem(col);
  const int32_t at = position[size_t(col)];
  const int32_t width = std::min(c.dbfwidth, recordsize - at);
  if (width <= 0) return "";
  fpos = int64_t(headersize) + int64_t(row) * recordsize + at + width;
  std::string s = trimmed(reinterpret_cast<const char*>(frec.data()) + at, size_t(width));
  if (blanksAsNull) {
    std::string v;
    if (nullAwareCell(s, c.fttype, v)) return v;
  }
  if (s.empty()) {
    if (forRow && c.fttype == ftBoolean) return "no";
    return emptyCellText(c.fttype, c.decplaces);
  }
  if (isNullNumber(s, c.fttype)) return "";
  if (c.fttype == ftString) recodeFromCodePage(s, fcodepage);
  if (forRow && c.fttype == ftBoolean) return s == "Y" ? "yes" : "no";
  if (c.fttype == ftDate && s.size() == 8 && !wantRawDate) {
    // month names are looked up once per table: the lookup is slow
    if (fmonths.empty())
      for (int32_t i = 0; i < 12; ++i) fmonths.push_back(createDateMan().MonthName(i));
    const int32_t m = (s[4] >= '0' && s[4] <= '9' && s[5] >= '0' && s[5] <= '9')
                          ? (s[4] - '0') * 10 + (s[5] - '0')
                          : 0;
    s = s.substr(0, 4) + " " + (m >= 1 && m <= 12 ? fmonths[size_t(m - 1)] : "") + " " +
        s.substr(6, 2);
  }
  return s;
}

std::string Tdbf::getString(int32_t col, int32_t row) {
  validValue = true;
  return cellText(col, row, false);
}

int32_t Tdbf::getInteger(int32_t col, int32_t row) {
  const std::string s = getString(col, row);
  int32_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  validValue = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
  return validValue ? v : 0;
}

double Tdbf::getDouble(int32_t col, int32_t row) {
  const std::string s = getString(col, row);
  double v = 0;
  const char* b = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(b, s.data() + s.size(), v);
  validValue = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
  return validValue ? v : 0;
}

bool Tdbf::getBoolean(int32_t col, int32_t row) {
  std::string s = getString(col, row);
  const char c = s.empty() ? 'N' : asciiRaise(s[0]);
  validValue = c == 'F' || c == 'N' || c == 'T' || c == 'Y';
  return c == 'T' || c == 'Y';
}

double Tdbf::getDate(int32_t col, int32_t row) {
  const bool keep = wantRawDate;
  wantRawDate = true;
  const std::string s = getString(col, row);
  wantRawDate = keep;
  return Str2Date(s);
}

double Tdbf::Str2Date(const std::string& s) {
  Tos& o = createOs();
  int32_t y = 0, m = 0, d = 0;
  const auto digit = [&s](size_t i) { return s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1; };
  bool digits = s.size() == 8;
  for (size_t i = 0; digits && i < 8; ++i) digits = digit(i) >= 0;
  if (digits) {
    // The stored form, "YYYYMMDD": read as the general case below reads it.
    y = ((digit(0) * 10 + digit(1)) * 10 + digit(2)) * 10 + digit(3);
    m = digit(4) * 10 + digit(5);
    d = digit(6) * 10 + digit(7);
  } else if (s.size() >= 7) {
    o.StrToInt(s.substr(0, 4), y);
    o.StrToInt(s.substr(4, 2), m);
    o.StrToInt(s.substr(6), d);
  }
  validValue = y > 0 && y < 3000 && validDate(y, m, d);
  if (validValue) return dateValue(y, m, d);
  today(y, m, d);
  return dateValue(y, m, d);
}

TStrings& Tdbf::getRow(int32_t row) {
  flist.clear();
  if (row == kCurrentRow) row = currentRow();
  for (int32_t i = 0; i < getcols(); ++i) flist.push_back(cellText(i, row, true));
  return flist;
}

int32_t Tdbf::findRowFromValue(int32_t col, const std::string& value) {
  createOs();
  for (int32_t r = 0; r < actualrows; ++r)
    if (validRow(r) && osText().StrEqual(getString(col, r), value)) return r;
  return -1;
}

// ---------------------------------------------------------------------------
// Tdbf: writing cells

bool Tdbf::setStringValue(int32_t col, int32_t row, const std::string& value) {
  setproc("setStringValue");
  ProcGuard g(*this);
  if (row == kCurrentRow) row = currentRow();
  if (!f || row < 0 || row >= actualrows) {
    seterr(f ? "row " + std::to_string(row) + " is not a record" : "no table");
    return g.fail();
  }
  const Tcolumn& c = *columns.getitem(col);
  std::string s = value;
  if (!s.empty()) {
    if (c.fttype == ftString) {
      std::string bad;
      if (!toCodePage(value, fwriteCodepage, s, &bad)) {
        seterr("\"" + bad + "\" in " + c.name + " has no place in the table's code page " +
               cpgName(fwriteCodepage));
        return g.fail();
      }
    }
    if ((c.fttype == ftDate || c.fttype == ftDateTime) && s.size() >= 9) {
      if (s[4] == ' ') {
        std::string rest = s;
        Tos& o = createOs();
        const std::string ys = o.GetnextEx(rest, ' ');
        const std::string ms = o.GetnextEx(rest, ' ');
        int32_t y = 0, d = 0;
        o.StrToInt(ys, y);
        o.StrToInt(rest, d);
        const int32_t m = createDateMan().MonthIndex(ms) + 1;
        return setDateValue(col, row, y, m, d);
      }
      if (s[4] == '-') {
        std::string rest = s.substr(0, s.find(' '));
        Tos& o = createOs();
        int32_t y = 0, m = 0, d = 0;
        o.StrToInt(o.GetnextEx(rest, '-'), y);
        o.StrToInt(o.GetnextEx(rest, '-'), m);
        o.StrToInt(rest, d);
        return setDateValue(col, row, y, m, d);
      }
    }
  }
  const size_t width =
      size_t(std::max(0, std::min(c.dbfwidth, recordsize - position[size_t(col)])));
  if ((c.fttype == ftInteger || c.fttype == ftFloat) && s.size() > width &&
      trimmed(s.data(), s.size()).size() > width) {
    // a number cut from the right would be another number
    seterr("the number " + trimmed(s.data(), s.size()) + " is too wide for " + c.name + " (width " +
           std::to_string(width) + ")");
    return g.fail();
  }
  if (s.size() > width) {
    if (c.fttype == ftInteger || c.fttype == ftFloat) s = trimmed(s.data(), s.size());
    s.resize(width);
    // UTF-8 text is cut at a whole letter
    if (c.fttype != ftString || fcodepage == dbf_cp_utf8) {
      size_t keep = s.size();
      while (keep > 0 && (static_cast<unsigned char>(s[keep - 1]) & 0xC0) == 0x80) --keep;
      if (keep > 0 && static_cast<unsigned char>(s[keep - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(s[keep - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (s.size() - (keep - 1) < need) s.resize(keep - 1);
      }
    }
  }
  s.resize(width, ' ');
  if (readonly) return true;
  if (!writeAt(int64_t(headersize) + int64_t(row) * recordsize + position[size_t(col)], s.data(),
               s.size()))
    return g.fail();
  return true;
}

bool Tdbf::setIntegerValue(int32_t col, int32_t row, int32_t value) {
  return setNumber(col, row, std::to_string(value));
}

bool Tdbf::setDoubleValue(int32_t col, int32_t row, double value) {
  if (!std::isfinite(value)) {
    seterr("a number that is not finite cannot be stored in " + ColumnName(col));
    return false;
  }
  return setNumber(col, row, fixedPoint(value, ColumnDecPlaces(col)));
}

bool Tdbf::setNumber(int32_t col, int32_t row, const std::string& digits) {
  if (int32_t(digits.size()) > ColumnWidth(col)) {
    seterr("the number " + digits + " is too wide for " + ColumnName(col) + " (width " +
           std::to_string(ColumnWidth(col)) + ")");
    return false;
  }
  return setStringValue(col, row, padLeft(digits, ColumnWidth(col)));
}

bool Tdbf::setBooleanValue(int32_t col, int32_t row, bool value) {
  return setStringValue(col, row, value ? "Y" : "N");
}

std::string Tdbf::DateAsDBFstring(int32_t year, int32_t month, int32_t day) {
  char buf[40];
  snprintf(buf, sizeof buf, "%d%02d%02d", int(year), int(month), int(day));
  return buf;
}

bool Tdbf::setDateValue(int32_t col, int32_t row, int32_t year, int32_t month, int32_t day) {
  const int32_t keep = columns.getitem(col)->fttype;
  // the stored digits go through unchanged: no date parsing of them again
  columns.getitem(col)->fttype = ftString;
  const bool r = setStringValue(col, row, DateAsDBFstring(year, month, day));
  columns.getitem(col)->fttype = keep;
  return r;
}

bool Tdbf::setDateValue(int32_t col, int32_t row, double date) {
  int32_t y, m, d;
  dateParts(date, y, m, d);
  return setDateValue(col, row, y, m, d);
}

void Tdbf::setdefault(int32_t col, int32_t row) {
  switch (ColumnType(col)) {
  case ftString:
    setStringValue(col, row, "");
    break;
  case ftInteger:
    setIntegerValue(col, row, 0);
    break;
  case ftBoolean:
    setBooleanValue(col, row, false);
    break;
  case ftFloat:
    setDoubleValue(col, row, 0);
    break;
  case ftDate: {
    int32_t y, m, d;
    today(y, m, d);
    setDateValue(col, row, y, m, d);
    break;
  }
  default:
    break;
  }
}

// ---------------------------------------------------------------------------
// Tdbf: rows

int32_t Tdbf::addrow() {
  // an empty cell is blanks: NUL bytes are no value any reader expects
  std::vector<uint8_t> rec(size_t(std::max(recordsize, 1)), ' ');
  return addrowWithData(rec.data());
}

int32_t Tdbf::addrowWithData(const uint8_t* pt) {
  setproc("addrow");
  ProcGuard g(*this);
  if (!f || readonly) {
    seterr(f ? "the table is read only: " + fname : "no table");
    g.fail();
    return -1;
  }
  std::vector<uint8_t> rec(pt, pt + recordsize);
  rec[0] = ' ';
  // a few bytes after the last record (an end mark) are overwritten
  const int64_t at = int64_t(headersize) + int64_t(actualrows) * recordsize;
  const int64_t oldSize = fsize;
  const bool wasDamaged = fdamaged;
  if (!writeAt(at, rec.data(), rec.size()) || !writeRecordCount(numOfRecords + 1)) {
    // take the part record back, so that the file holds what it held
    if (::ftruncate(fileno(f), off_t(oldSize)) == 0) {
      fsize = oldSize;
      fdamaged = wasDamaged;
    }
    g.fail();
    return -1;
  }
  ++actualrows;
  ++numOfRecords;
  fpos = at;
  return actualrows - 1;
}

bool Tdbf::insertRow(int32_t row) {
  setproc("insertRow");
  ProcGuard g(*this);
  if (!f || row < 0 || row >= actualrows) return false;
  if (readonly) return true;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize;
  const int64_t end = int64_t(headersize) + int64_t(actualrows) * recordsize;
  std::vector<uint8_t> tail(size_t(end - at));
  if (!readAt(at, tail.data(), tail.size())) return g.fail();
  // the file grows first: on a full disk nothing has moved yet
  const int64_t extra = end + recordsize - fsize;
  if (extra > 0 && !growBy(extra)) return g.fail();
  std::vector<uint8_t> gap(size_t(recordsize), ' ');
  gap.insert(gap.end(), tail.begin(), tail.end());
  if (!writeAt(at, gap.data(), gap.size())) return g.fail();
  ++actualrows;
  numOfRecords = actualrows;
  if (!writeRecordCount(actualrows)) return g.fail();
  fpos = at;
  return true;
}

bool Tdbf::insertRowAsCopy(int32_t row) {
  if (!insertRow(row)) return false;
  if (readonly) return true;
  if (!loadRecord(row + 1)) return false;
  const std::vector<uint8_t> copy = frec;
  return writeAt(int64_t(headersize) + int64_t(row) * recordsize, copy.data(), copy.size());
}

bool Tdbf::deleteRow(int32_t row) {
  setproc("deleteRow");
  ProcGuard g(*this);
  if (!f || row < 0 || row >= actualrows) return false;
  if (readonly) return true;
  const int64_t at = int64_t(headersize) + int64_t(row) * recordsize;
  uint8_t flag = ' ';
  if (!readAt(at, &flag, 1)) return g.fail();
  std::vector<uint8_t> tail(size_t(fsize - at - recordsize));
  if (!readAt(at + recordsize, tail.data(), tail.size())) return g.fail();
  if (!tail.empty() && !writeAt(at, tail.data(), tail.size())) return g.fail();
  if (::ftruncate(fileno(f), off_t(fsize - recordsize)) != 0) {
    fdamaged = true;
    seterr("cannot shorten " + fname);
    return g.fail();
  }
  fsize -= recordsize;
  frecRow = -1;
  --actualrows;
  if (flag == ' ') --numOfRecords;
  numOfRecords = std::min(numOfRecords, actualrows);
  if (!writeRecordCount(numOfRecords)) return g.fail();
  fpos = at;
  return true;
}

bool Tdbf::Swaprows(int32_t a, int32_t b) {
  if (!f || a < 0 || b < 0 || a >= actualrows || b >= actualrows) return false;
  if (readonly || a == b) return true;
  std::vector<uint8_t> ra(static_cast<size_t>(recordsize)), rb(static_cast<size_t>(recordsize));
  const int64_t pa = int64_t(headersize) + int64_t(a) * recordsize;
  const int64_t pb = int64_t(headersize) + int64_t(b) * recordsize;
  if (!readAt(pa, ra.data(), ra.size()) || !readAt(pb, rb.data(), rb.size())) return false;
  return writeAt(pa, rb.data(), rb.size()) && writeAt(pb, ra.data(), ra.size());
}

// ---------------------------------------------------------------------------
// the drawing model's table export

void registerDbaseExport() {
  if (exportHooks.saveDbf) return;
  // The table is written whole under a temporary name beside the target and
  // renamed over it only then: a failed export leaves the old table as it
  // was. With `utf8` the table is UTF-8, named so by a ".cpg" file; otherwise
  // it holds code page 850, and a letter that has no place there fails the
  // export. The cause is in `error`.
  exportHooks.saveDbf = [](const std::string& filename,
                           const std::vector<TexportHooks::Field>& fields,
                           const std::vector<TStrings>& rows, bool utf8) {
    auto& error = exportHooks.error;
    error.clear();
    // the table and its code page file share one temporary stem
    platform::TsaveFile table, cpgFile;
    std::string why;
    if (!table.begin(filename, why, true) ||
        !cpgFile.begin(cpgFileOf(filename), why, true, table.tag())) {
      error = "cannot write " + filename + ": " + why;
      return false;
    }
    const std::string tmp = table.path();
    // A ".cpg" file beside the old table names the code page of the table
    // that replaces it too (readers take it over the table's own byte): the
    // new table is UTF-8 then, and a ".cpg" that already says so stays as it
    // is, so that only the table's name moves and a kill leaves a set of one
    // version. A ".cpg" naming another code page is rewritten.
    std::string cpgName, oldCpg;
    const bool hadCpg = readCpgBeside(filename, oldCpg, cpgName);
    const bool keepCpg = hadCpg && codePageOfCpg(oldCpg) == dbf_cp_utf8;
    // a table in code page 850 when every text has a place in it, else in
    // UTF-8, so that text in any language survives
    bool fits = !utf8 && !hadCpg;
    std::string bytes;
    for (size_t k = 0; fits && k < rows.size(); ++k)
      for (size_t i = 0; fits && i < rows[k].size() && i < fields.size(); ++i)
        fits = fields[i].type != 'C' || toCodePage(rows[k][i], 850, bytes, nullptr);
    for (size_t i = 0; fits && i < fields.size(); ++i)
      fits = toCodePage(fields[i].name, 850, bytes, nullptr);
    const int32_t cp = fits ? 850 : dbf_cp_utf8;
    bool ok = true;
    {
      TdbfMake make;
      make.codepage = cp;
      for (const auto& fd : fields) make.add(fd.name, fd.type, fd.width, fd.decimals);
      ok = make.save(tmp);
      if (!ok) error = make.err();
    }
    if (ok) {
      Tdbf t;
      t.setfname(tmp);
      ok = t.isOpen() && !t.readonly;
      if (!ok) error = "cannot open " + tmp;
      for (size_t k = 0; ok && k < rows.size(); ++k) {
        const TStrings& row = rows[k];
        const int32_t r = t.addrow();
        ok = r >= 0;
        for (size_t i = 0; ok && i < row.size() && i < fields.size(); ++i) {
          const std::string& v = row[i];
          ok = t.setStringValue(int32_t(i), r,
                                fields[i].type == 'N' ? padLeft(v, fields[i].width) : v);
        }
        if (!ok) error = "row " + std::to_string(k + 1) + ": " + t.err();
      }
      ok = ok && !t.damaged();
    }
    if (driverOfCodePage(cp) != 0 || keepCpg) cpgFile.cancel();
    // the old ".CPG" goes: the new ".cpg" names the table's code page
    const bool dropOldCpg = cpgFile.active() && hadCpg && cpgName != cpgFileOf(filename);
    // both files prepared, the renames are listed in the set's journal, so
    // that a kill between them is finished when the table is next opened
    if (ok) ok = table.prepare(why) && (!cpgFile.active() || cpgFile.prepare(why));
    platform::TsaveSet set(table.target());
    if (cpgFile.active()) set.rename(cpgFile.path(), cpgFile.target());
    if (dropOldCpg) set.remove(cpgName);
    set.rename(table.path(), table.target());
    if (ok) ok = set.begin(why);
    if (ok && dropOldCpg) {
      std::error_code ec;
      std::filesystem::remove(cpgName, ec);
    }
    if (ok && cpgFile.active()) ok = cpgFile.commit(why);
    if (ok) ok = table.commit(why);
    if (ok && !set.end(why)) log("the table " + filename + " may not be on the disk: " + why);
    if (!ok && error.empty()) error = "cannot write " + filename + (why.empty() ? "" : ": " + why);
    return ok;
  };
}

} // namespace korvane
