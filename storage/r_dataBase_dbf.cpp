// The dBase source of the attribute table. The user's file is read in place,
// by offsets, until the first edit; that edit makes a working copy under a
// unique name in the program's temporary folder, and every edit from then on
// goes to the copy through Tdbf. updateOriginal copies it back through a
// temporary file and a rename, unless a write to the copy failed. A file the
// user may not change opens for reading only and every edit is refused with
// the reason, so that no edit is kept where it would be lost. Field changes
// go through Tdbf's own field operations.
#include <cstdio>

#include <unistd.h>

#include "foundation/r_base.h"
#include "storage/r_dataBase_internal.h"

namespace korvane {

namespace {

bool userMayWrite(const std::string& file) {
  return !madeOs(osFiles).readOnlyFile(file) && ::access(file.c_str(), W_OK) == 0;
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
  fmayWrite = userMayWrite(filename);
  fdbf = std::make_unique<Tdbf>();
  // the code page may be named by a ".cpg" file beside the user's table
  fdbf->cpgSource = filename;
  // read where it is: nothing is copied before the first edit
  fdbf->readonly = true;
  fdbf->setfname(filename);
  if (!fdbf->isOpen()) {
    d.seterr("not a dBase table: " + filename);
    return false;
  }
  // column settings are kept under the user's file
  fdbf->columns.setname = filename;
  return true;
}

bool TdbfSource::readOnly() const {
  return fdbf && !fmayWrite;
}

bool TdbfSource::makeWorkingCopy() {
  if (!tempdbf.empty()) return true;
  Tos& o = createOs();
  // a name of its own for every table: two tables of one name in different
  // folders never share a working copy
  const std::string copy = o.tempfilename("dbf");
  if (copy.empty() || !o.copyfile(originalDBF, copy)) {
    if (!copy.empty()) std::remove(copy.c_str());
    d.seterr("cannot make a working copy of " + originalDBF);
    return false;
  }
  o.clearReadOnly(copy);
  if (!fdbf->continueIn(copy)) {
    std::remove(copy.c_str());
    d.seterr("cannot make a working copy of " + originalDBF + ": " + fdbf->err());
    return false;
  }
  tempdbf = copy;
  return true;
}

bool TdbfSource::writable() {
  if (!fdbf || !fdbf->isOpen()) {
    d.seterr("no table");
    return false;
  }
  if (!fmayWrite) {
    d.seterr("the file is read only: " + originalDBF);
    return false;
  }
  return makeWorkingCopy();
}

std::string TdbfSource::getRawItem(int32_t col, int32_t row) {
  return fdbf ? fdbf->getString(col, row) : "";
}

bool TdbfSource::setRawItem(int32_t col, int32_t row, const std::string& text) {
  return writable() && stored(fdbf->setStringValue(col, row, text));
}

bool TdbfSource::swapRows(int32_t a, int32_t b) {
  return writable() && stored(fdbf->Swaprows(a, b));
}

bool TdbfSource::deleteRow(int32_t row) {
  return writable() && stored(fdbf->deleteRow(row));
}

bool TdbfSource::insertRow(int32_t row) {
  return writable() && stored(fdbf->insertRow(row));
}

bool TdbfSource::insertRowAsCopy(int32_t row) {
  return writable() && stored(fdbf->insertRowAsCopy(row));
}

int32_t TdbfSource::addrow() {
  if (!writable()) return -1;
  const int32_t r = fdbf->addrow();
  stored(r >= 0);
  return r;
}

bool TdbfSource::stored(bool ok) {
  if (!ok) d.seterr(fdbf->err().empty() ? "cannot change the table" : fdbf->err());
  return ok;
}

bool TdbfSource::fieldsChanged(bool ok) {
  if (!ok) d.seterr(fdbf->err().empty() ? "cannot change the fields" : fdbf->err());
  return ok;
}

bool TdbfSource::swapColumns(int32_t a, int32_t b) {
  return writable() && fieldsChanged(fdbf->swapColumns(a, b));
}

bool TdbfSource::moveColumnLeft(int32_t col) {
  return writable() && fieldsChanged(fdbf->MoveColumnLeft(col));
}

bool TdbfSource::insertColumn(int32_t col, int32_t type, int32_t width, int32_t decimals,
                              const std::string& name, const std::string&) {
  // the table writes the default into the shown rows
  if (!writable()) return false;
  if (name.empty()) return d.seterr("a column needs a name"), false;
  return fieldsChanged(fdbf->InsertColumn(col, type, width, decimals, name));
}

bool TdbfSource::deleteColumn(int32_t col) {
  return writable() && fieldsChanged(fdbf->DeleteColumn(col));
}

bool TdbfSource::deleteColumns(const TiList& cols) {
  return writable() && fieldsChanged(fdbf->DeleteColumns(cols));
}

bool TdbfSource::renameColumn(int32_t col, const std::string& name) {
  if (!writable()) return false;
  if (name.empty()) return d.seterr("a column needs a name"), false;
  return fieldsChanged(fdbf->renameColumn(col, name));
}

bool TdbfSource::updateOriginal(const std::string& target) {
  if (!fdbf || !fdbf->isOpen()) return d.seterr("no table"), false;
  const std::string file = target.empty() ? originalDBF : target;
  if (target.empty() && !fmayWrite) return d.seterr("the file is read only: " + originalDBF), false;
  // nothing edited: the user's file already holds the table
  const std::string& from = tempdbf.empty() ? originalDBF : tempdbf;
  if (from == file) return true;
  // a working copy that missed a write would put a damaged table in place of
  // the user's file
  if (fdbf->damaged())
    return d.seterr("an edit could not be stored (" + fdbf->err() + "); " + file +
                    " is left as it was"),
           false;
  if (!replaceFileWith(file, from)) return d.seterr("cannot write " + file), false;
  return true;
}

bool TdbfSource::saveAs(const std::string& target, const TiList& rows) {
  if (!fdbf || !fdbf->isOpen()) return d.seterr("no table"), false;
  const int32_t kind = madeOs(osFileTypes).getFileType(target);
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
  return unsupported("saving a dBase table as " + madeOs(osFiles).ExtractFileExt(target));
}

} // namespace korvane
