// The dBase source of the attribute table: a working copy of the user's file
// under a unique name in the program's temporary folder, edited in place
// through Tdbf and copied back by updateOriginal through a temporary file and
// a rename. A file the user may not change opens for reading only and every
// edit is refused with the reason, so that no edit is kept where it would be
// lost.
//
// Field changes (exchange, insert, delete, rename) rewrite the working copy
// with the private helper rebuildFields below, which copies record bytes
// field by field into a new file and renames it over the copy.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "storage/r_dataBase_internal.h"
#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {

// One field of a rebuilt table: a field of the old table (`src` >= 0) or a
// new one filled with `fill` in every record.
struct TfieldPlan {
  int32_t src = -1;
  uint8_t desc[32] = {}; // the field descriptor as written
  std::string fill;      // new fields: the value of every record, padded to the width
};

bool userMayWrite(const std::string& file) {
  return !createOs().readOnlyFile(file) && ::access(file.c_str(), W_OK) == 0;
}

bool readWhole(const std::string& file, std::string& bytes) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  bytes.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

bool writeReplacing(const std::string& target, const std::string& bytes) {
  std::string tmp = target + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    std::remove(tmp.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0) ok = false;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

// The stored form of a field name: upper case, blanks as "_", at most 11
// bytes in the table's code page.
std::string storedName(const std::string& name, int32_t codepage) {
  std::string s = name;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == ' ') c = '_';
  }
  s = toCodePage(s, codepage);
  if (s.size() > 11) s.resize(11);
  return s;
}

void setDescName(uint8_t* desc, const std::string& stored) {
  std::memset(desc, 0, 11);
  std::memcpy(desc, stored.data(), std::min<size_t>(stored.size(), 11));
}

// A new field's descriptor and default text by data type.
TfieldPlan newField(int32_t type, int32_t width, int32_t decimals, const std::string& name,
                    int32_t codepage) {
  TfieldPlan p;
  char letter = 'C';
  int32_t w = std::clamp(width, 1, 254), dec = 0;
  switch (type) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
    letter = 'N';
    w = 12;
    p.fill = "0";
    break;
  case ftBoolean:
    letter = 'L';
    w = 1;
    p.fill = "N";
    break;
  case ftFloat: {
    letter = 'N';
    dec = std::clamp(decimals, 0, 15);
    w = dec + 12;
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", int(dec), 0.0);
    p.fill = buf;
    break;
  }
  case ftDate:
  case ftTime:
  case ftDateTime: {
    letter = 'D';
    w = 8;
    if (type == ftDate) {
      const std::time_t t = std::time(nullptr);
      std::tm tm{};
      localtime_r(&t, &tm);
      char buf[48];
      snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
      p.fill = buf;
    }
    break;
  }
  default:
    break;
  }
  setDescName(p.desc, storedName(name, codepage));
  p.desc[11] = uint8_t(letter);
  p.desc[16] = uint8_t(w);
  p.desc[17] = uint8_t(dec);
  p.fill.resize(size_t(w), ' ');
  return p;
}

// Rewrites the table's file with the planned fields in plan order, every
// record's old fields copied byte for byte, and reopens it. False, file
// unchanged, when it cannot be read or written.
bool rebuildFields(Tdbf& t, const std::vector<TfieldPlan>& plan, std::string& why) {
  const std::string name = t.filename();
  std::string old;
  TdbfHeader h;
  if (!readWhole(name, old) || !readDbfHeader(reinterpret_cast<const uint8_t*>(old.data()),
                                              old.size(), int64_t(old.size()), h)) {
    why = "cannot read " + name;
    return false;
  }
  if (plan.empty()) {
    why = "a table needs at least one field";
    return false;
  }
  std::string out = old.substr(0, 32);
  int32_t reclen = 1;
  for (const TfieldPlan& p : plan) {
    if (p.src >= 0) {
      out.append(old, 32 + size_t(p.src) * 32, 32);
      reclen += h.fields[size_t(p.src)].width;
    } else {
      out.append(reinterpret_cast<const char*>(p.desc), 32);
      reclen += p.desc[16];
    }
  }
  if (reclen > 65535) {
    why = "the records would be too long";
    return false;
  }
  out += '\x0D';
  const uint32_t headlen = uint32_t(32 * plan.size() + 33);
  out[8] = char(headlen & 0xFF);
  out[9] = char(headlen >> 8);
  out[10] = char(reclen & 0xFF);
  out[11] = char(reclen >> 8);
  const uint32_t n = uint32_t(h.actualrows);
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = char(uint8_t(n >> (8 * i)));
  out.reserve(out.size() + size_t(n) * size_t(reclen));
  for (int32_t r = 0; r < h.actualrows; ++r) {
    const size_t at = size_t(h.headersize) + size_t(r) * size_t(h.recordsize);
    out += old[at];
    for (const TfieldPlan& p : plan) {
      if (p.src < 0) {
        out += p.fill;
        continue;
      }
      const TdbfHeader::Field& f = h.fields[size_t(p.src)];
      const size_t from = at + size_t(f.offset);
      const size_t have = from >= old.size() ? 0 : std::min(size_t(f.width), old.size() - from);
      out.append(old, from, have);
      out.append(size_t(f.width) - have, ' ');
    }
  }
  t.setfname("");
  const bool ok = writeReplacing(name, out);
  t.setfname(name);
  if (!ok) why = "cannot write " + name;
  return ok && t.isOpen();
}

std::vector<TfieldPlan> keepAll(const Tdbf& t) {
  std::vector<TfieldPlan> plan(size_t(t.getcols()));
  for (size_t i = 0; i < plan.size(); ++i) plan[i].src = int32_t(i);
  return plan;
}

} // namespace

TdbfSource::~TdbfSource() {
  fdbf.reset();
  if (!tempdbf.empty()) std::remove(tempdbf.c_str());
}

bool TdbfSource::open(const std::string& filename) {
  Tos& o = createOs();
  originalDBF = filename;
  if (!o.FileExists(filename)) {
    d.seterr("no such file: " + filename);
    return false;
  }
  // a name of its own for every table: two tables of one name in different
  // folders never share a working copy
  tempdbf = o.tempfilename("dbf");
  if (tempdbf.empty() || !o.copyfile(filename, tempdbf)) {
    d.seterr("cannot make a working copy of " + filename);
    return false;
  }
  o.clearReadOnly(tempdbf);
  fdbf = std::make_unique<Tdbf>();
  fdbf->supressOEM = true;
  fdbf->readonly = !userMayWrite(filename);
  fdbf->setfname(tempdbf);
  if (!fdbf->isOpen()) {
    d.seterr("not a dBase table: " + filename);
    return false;
  }
  fdbf->columns.setname = tempdbf;
  return true;
}

bool TdbfSource::writable() {
  if (!fdbf || !fdbf->isOpen()) {
    d.seterr("no table");
    return false;
  }
  if (fdbf->readonly) {
    d.seterr("the file is read only: " + originalDBF);
    return false;
  }
  return true;
}

std::string TdbfSource::getRawItem(int32_t col, int32_t row) {
  return fdbf ? fdbf->getString(col, row) : "";
}

bool TdbfSource::setRawItem(int32_t col, int32_t row, const std::string& text) {
  return writable() && fdbf->setStringValue(col, row, text);
}

bool TdbfSource::swapRows(int32_t a, int32_t b) {
  return writable() && fdbf->Swaprows(a, b);
}

bool TdbfSource::deleteRow(int32_t row) {
  return writable() && fdbf->deleteRow(row);
}

bool TdbfSource::insertRow(int32_t row) {
  return writable() && fdbf->insertRow(row);
}

bool TdbfSource::insertRowAsCopy(int32_t row) {
  return writable() && fdbf->insertRowAsCopy(row);
}

int32_t TdbfSource::addrow() {
  return writable() ? fdbf->addrow() : -1;
}

bool TdbfSource::swapColumns(int32_t a, int32_t b) {
  if (!writable()) return false;
  std::vector<TfieldPlan> plan = keepAll(*fdbf);
  std::swap(plan[size_t(a)], plan[size_t(b)]);
  std::string why;
  if (!rebuildFields(*fdbf, plan, why)) return d.seterr(why), false;
  return true;
}

bool TdbfSource::insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                              const std::string& name, const std::string& def) {
  (void)def; // the table writes the default into the shown rows
  if (!writable()) return false;
  if (name.empty()) return d.seterr("a column needs a name"), false;
  std::vector<TfieldPlan> plan = keepAll(*fdbf);
  const size_t at = col < 0 || col > int32_t(plan.size()) ? plan.size() : size_t(col);
  plan.insert(plan.begin() + ptrdiff_t(at),
              newField(type, width, decimals, name, fdbf->codePage()));
  std::string why;
  if (!rebuildFields(*fdbf, plan, why)) return d.seterr(why), false;
  return true;
}

bool TdbfSource::deleteColumn(int32_t col) {
  return deleteColumns(TiList{col});
}

bool TdbfSource::deleteColumns(const TiList& cols) {
  if (!writable()) return false;
  std::vector<TfieldPlan> plan;
  for (const TfieldPlan& p : keepAll(*fdbf))
    if (std::find(cols.begin(), cols.end(), p.src) == cols.end()) plan.push_back(p);
  std::string why;
  if (!rebuildFields(*fdbf, plan, why)) return d.seterr(why), false;
  return true;
}

bool TdbfSource::renameColumn(int32_t col, const std::string& name) {
  if (!writable()) return false;
  if (name.empty()) return d.seterr("a column needs a name"), false;
  // only the field's descriptor changes: the header is rewritten in place
  const std::string stored = storedName(name, fdbf->codePage());
  const std::string fname = fdbf->filename();
  std::FILE* f = std::fopen(fname.c_str(), "r+b");
  uint8_t desc[11];
  setDescName(desc, stored);
  bool ok =
      f && std::fseek(f, long(32 + 32 * col), SEEK_SET) == 0 && std::fwrite(desc, 1, 11, f) == 11;
  if (f && std::fclose(f) != 0) ok = false;
  fdbf->setfname(fname);
  if (!ok) return d.seterr("cannot write " + fname), false;
  return fdbf->isOpen();
}

bool TdbfSource::updateOriginal(const std::string& target) {
  if (!fdbf || !fdbf->isOpen()) return d.seterr("no table"), false;
  const std::string file = target.empty() ? originalDBF : target;
  if (target.empty() && fdbf->readonly)
    return d.seterr("the file is read only: " + originalDBF), false;
  if (!replaceFileWith(file, tempdbf)) return d.seterr("cannot write " + file), false;
  return true;
}

bool TdbfSource::saveAs(const std::string& target, const TiList& rows) {
  if (!fdbf || !fdbf->isOpen()) return d.seterr("no table"), false;
  const int32_t kind = createOs().getFileType(target);
  if (kind == file_dbf) {
    TiList all = rows;
    if (all.empty())
      for (int32_t i = 0; i < fdbf->records(); ++i) all.push_back(i);
    if (!fdbf->makeExtractFromRowNumbers(target, all))
      return d.seterr("cannot write " + target + ": " + fdbf->err()), false;
    return true;
  }
  if (kind == file_csv) {
    if (!fdbf->saveAsCSV(target, true, rows))
      return d.seterr("cannot write " + target + ": " + fdbf->err()), false;
    return true;
  }
  return unsupported("saving a dBase table as " + createOs().ExtractFileExt(target));
}

} // namespace korvane
