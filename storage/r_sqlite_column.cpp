// TLiteColumn: one typed column value of a table cursor, read lazily from
// the cursor's current row, set by callers, and blob columns opened as
// temporary files or databases.
#include <cmath>
#include <cstdio>

#include "foundation/r_messages.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "storage/r_sqlite.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "storage/r_sqlite_internal.h"

namespace korvane {

TLiteColumn::~TLiteColumn() = default;

sqlite3_stmt* TLiteColumn::stmt() const {
  return lr ? lr->stmt : nullptr;
}

TliteDB* TLiteColumn::db() const {
  return lr ? lr->db : nullptr;
}

void TLiteColumn::readValue() {
  switch (TsqlBase::genericType(ftType)) {
  case 3:
    geti();
    break;
  case 6:
    getd();
    break;
  case 15:
    getmem();
    break;
  default:
    gets();
    break;
  }
}

std::string TLiteColumn::gets() {
  const int32_t kind = TsqlBase::genericType(ftType);
  if (!used) {
    if (kind == 1) {
      TliteDB* d = db();
      valid = d && startIndex >= 0 && d->getvalid(stmt(), ftType, startIndex);
      fs = valid ? d->getstr(stmt(), startIndex) : "";
      used = true;
    } else if (kind == 3) {
      geti();
    } else if (kind == 6) {
      getd();
    } else {
      getmem();
    }
  }
  switch (kind) {
  case 3:
    fs = valid ? std::to_string(fi) : "";
    break;
  case 6: {
    if (!valid) {
      fs.clear();
      break;
    }
    const int32_t places = decplaces <= 0 ? 6 : decplaces;
    fs = osExists() ? osNumbers().DoubleToString(fd, places) : numberText(fd, places);
    break;
  }
  case 15:
    fs = valid ? "xxxx" : "";
    break;
  default:
    break;
  }
  return fs;
}

int32_t TLiteColumn::geti() {
  if (!used) {
    TliteDB* d = db();
    valid = d && startIndex >= 0 && d->getvalid(stmt(), ftType, startIndex);
    fi = valid ? d->getint(stmt(), startIndex) : 0;
    used = true;
  }
  return fi;
}

double TLiteColumn::getd() {
  switch (TsqlBase::genericType(ftType)) {
  case 1: {
    const std::string s = gets();
    return osExists() ? osNumbers().StrToDouble(s) : 0;
  }
  case 3:
    return geti();
  case 6:
    if (!used) {
      TliteDB* d = db();
      valid = d && startIndex >= 0 && d->getvalid(stmt(), ftType, startIndex);
      fd = valid ? d->getdouble(stmt(), startIndex) : 0;
      used = true;
    }
    return fd;
  default:
    return 0;
  }
}

TmemStream* TLiteColumn::getmem() {
  if (used) return valid && fmem ? fmem.get() : nullptr;
  TliteDB* d = db();
  valid = d && startIndex >= 0 && d->getvalid(stmt(), ftType, startIndex);
  used = true;
  if (!valid) return nullptr;
  if (!fmem) fmem = std::make_unique<TmemStream>();
  if (!d->getBlob(stmt(), startIndex, *fmem)) valid = false;
  return valid ? fmem.get() : nullptr;
}

bool TLiteColumn::getNull() {
  if (!used) {
    TliteDB* d = db();
    valid = d && startIndex >= 0 && d->getvalid(stmt(), ftType, startIndex);
    if (!valid) used = false;
  }
  return !valid;
}

TPtrStream* TLiteColumn::getdirect() {
  if (!fptr) fptr = std::make_unique<TPtrStream>();
  TliteDB* d = db();
  const uint8_t* p = nullptr;
  int32_t n = 0;
  if (d && startIndex >= 0 && d->getBlob(stmt(), startIndex, p, n)) fptr->SetPointer(p, n);
  return fptr.get();
}

bool TLiteColumn::getXY(TpolyXyValues& xy) {
  if (!used) {
    TliteDB* d = db();
    return d && startIndex >= 0 && d->getXY(stmt(), startIndex, xy);
  }
  return TsqlBase::MemToXY(fmem.get(), xy);
}

double TLiteColumn::getMaxMin(bool max) {
  const int32_t kind = TsqlBase::genericType(ftType);
  TliteDB* d = db();
  if (kind == 15 || !d) return 0;
  sqlite3_stmt* st = d->start(std::string("SELECT ") + (max ? "max(" : "min(") +
                              TsqlBase::qn(fname) + ") from " + tableRef(lr->fname));
  if (!st) return 0;
  d->setState(sql_reading);
  double r = 0;
  if (d->getnext(st)) {
    if (kind == 1) {
      const std::string s = d->getstr(st, 0);
      r = osExists() ? osNumbers().StrToDouble(s) : 0;
    } else if (kind == 3) {
      r = double(d->getint64(st, 0));
    } else {
      r = d->getdouble(st, 0);
    }
  }
  d->finish(st);
  d->setState(sql_none);
  return r;
}

void TLiteColumn::sets(const std::string& v) {
  switch (TsqlBase::genericType(ftType)) {
  case 1:
    fs = v;
    break;
  case 3:
    fi = osExists() ? osNumbers().StrToInt(v) : 0;
    break;
  case 6:
    fd = osExists() ? osNumbers().StrToDouble(v) : 0;
    break;
  default:
    break;
  }
  valid = true;
  used = true;
}

void TLiteColumn::seti(int32_t v) {
  fi = v;
  const int32_t kind = TsqlBase::genericType(ftType);
  if (kind == 1) fs = std::to_string(v);
  if (kind == 6) fd = v;
  valid = true;
  used = true;
}

void TLiteColumn::setd(double v) {
  fd = v;
  const int32_t kind = TsqlBase::genericType(ftType);
  if (kind == 1) fs = osExists() ? osNumbers().DoubleToStr(v) : numberText(v, 6);
  if (kind == 3) fi = int32_t(std::nearbyint(v)); // halves go to the even neighbour
  valid = true;
  used = true;
}

void TLiteColumn::setmem(const TmemStream* m) {
  if (!fmem) fmem = std::make_unique<TmemStream>();
  if (m)
    *fmem = *m;
  else
    fmem->clear();
  valid = !fmem->empty();
  used = true;
}

void TLiteColumn::setxy(const TpolyXyValues& xy) {
  if (!fmem) fmem = std::make_unique<TmemStream>();
  TsqlBase::XYtoMem(xy, *fmem);
  valid = true;
  used = true;
}

void TLiteColumn::assign(TLiteColumn& source) {
  const int32_t kind = TsqlBase::genericType(source.ftType);
  if (!source.used) {
    if (kind == 1) {
      TliteDB* d = source.db();
      source.valid = d && d->getvalid(source.stmt(), source.ftType, source.index);
      source.fs = source.valid ? d->getstr(source.stmt(), source.index) : "";
    } else {
      source.readValue();
    }
    source.used = true;
  }
  ftType = source.ftType;
  used = true;
  switch (kind) {
  case 1:
    fs = source.fs;
    break;
  case 3:
    fi = source.fi;
    break;
  case 6:
    fd = source.fd;
    break;
  default:
    if (source.fmem) {
      if (!fmem) fmem = std::make_unique<TmemStream>();
      *fmem = *source.fmem;
    } else {
      fmem.reset();
    }
  }
  valid = source.valid;
}

// ---------------------------------------------------------------------------
// blob columns as files

bool TLiteColumn::openFile(const std::string& filename) {
  if (TsqlBase::genericType(ftType) != 15) return false;
  std::string step = "reading";
  TmemStream* m = getmem();
  bool written = false;
  if (m && !m->empty()) {
    step = "writing";
    // saved by rename: a reader of the file never sees a part of the blob
    std::string why;
    written = platform::saveFileBytes(
        filename, std::string_view(reinterpret_cast<const char*>(m->data()), m->size()), why);
    if (!written) errmsg("openFile: " + step + ": " + why);
  }
  fmem.reset();
  return written;
}

bool TLiteColumn::openFile(std::string& filename, const std::string& ext) {
  filename = osExists() ? osFiles().tempfilename(safeExtension(ext) ? ext : "tmp") : "";
  if (filename.empty()) return false;
  if (!openFile(filename)) {
    std::remove(filename.c_str());
    filename.clear();
    return false;
  }
  return true;
}

bool TLiteColumn::storeFile(const std::string& filename) {
  if (TsqlBase::genericType(ftType) != 15) return false;
  if (!fmem) fmem = std::make_unique<TmemStream>();
  used = true;
  std::string bytes, why;
  if (!platform::readRegularFile(filename, bytes, why)) {
    // the content is unknown: the column holds no blob
    fmem->clear();
    valid = false;
    return false;
  }
  fmem->assign(bytes.begin(), bytes.end());
  valid = !fmem->empty();
  return true;
}

void TLiteColumn::closeFile(const std::string& filename) {
  storeFile(filename);
  std::remove(filename.c_str());
}

bool TLiteColumn::openDB(std::unique_ptr<TliteDB>& d) {
  std::string name;
  if (!openFile(name, "db3")) return false;
  d = std::make_unique<TliteDB>();
  d->suppressErrorMessages = lr && lr->db ? lr->db->suppressErrorMessages : false;
  d->setfile(name);
  return true;
}

void TLiteColumn::closeDB(std::unique_ptr<TliteDB>& d) {
  if (!d) return;
  d->vacuum();
  const std::string name = d->database();
  d.reset();
  if (!name.empty()) closeFile(name);
}

} // namespace korvane
