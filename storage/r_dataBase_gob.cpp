// The drawing source of the attribute table: one row per object of a drawing
// held in memory or read whole from a ".dra" file.
#include <cstdio>

#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "storage/r_dataBase_internal.h"

namespace korvane {

bool TgobSource::open(const std::string& filename) {
  d.fdra = std::make_unique<TgobArray>();
  TreadDra2 reader;
  if (!reader.Read(*d.fdra, filename)) {
    d.seterr("cannot read the drawing " + filename +
             (reader.err().empty() ? std::string() : ": " + reader.err()));
    d.fdra.reset();
    return false;
  }
  d.fdra->getColumns().setname = filename;
  d.fg = d.fdra.get();
  return true;
}

Tgob* TgobSource::item(int32_t row) {
  return d.fg && row >= 0 && row < d.fg->getcount() ? d.fg->getItem(row) : nullptr;
}

Tcolumns* TgobSource::columns() {
  return d.fg ? &d.fg->getColumns() : nullptr;
}

int32_t TgobSource::records() {
  return d.fg ? d.fg->getcount() : 0;
}

std::string TgobSource::getRawItem(int32_t col, int32_t row) {
  Tgob* ob = item(row);
  if (!ob) return "";
  Tos& o = createOs();
  const TgobArray& g = *d.fg;
  switch (col) {
  case col_none:
    return "";
  case col_caption:
    return ob->fcaption;
  case col_acres:
    return o.DoubleToStr(ob->getarea() / sqm_per_acre, g.HaDecPlaces) + " acres";
  case col_hectares:
    return o.DoubleToStr(ob->getarea() / 10000, g.HaDecPlaces) + " ha";
  case col_z:
    return o.DoubleToStr(ob->z, g.linearDecPlaces) + " m";
  case col_length:
    return o.DoubleToStr(ob->getlength(), g.linearDecPlaces) + " m";
  case col_area:
    return o.DoubleToStr(ob->getarea(), g.areaDecPlaces) + " m2";
  case col_id:
    return ob->fid;
  case col_obtype: {
    const std::string w = objectTypeWord(ob->fobtype);
    return w.empty() ? w : o.wd("styles", w);
  }
  case col_stylenum:
    return std::to_string(ob->styleNumber);
  default:
    return ob->getcol(col);
  }
}

bool TgobSource::setRawItem(int32_t col, int32_t row, const std::string& text) {
  Tgob* ob = item(row);
  if (!ob) {
    d.seterr("no object at row " + std::to_string(row));
    return false;
  }
  Tos& o = createOs();
  if (col >= 0 && col <= 1000)
    ob->setcol(col, text);
  else if (col == col_caption || col == col_id)
    ob->setcol(col, text);
  else if (col == col_z)
    ob->z = o.StrToDouble(text);
  else if (col == col_stylenum)
    ob->styleNumber = o.StrToInt(text);
  else {
    d.seterr("column " + std::to_string(col) + " cannot be set");
    return false;
  }
  d.fg->setChanged(true);
  return true;
}

bool TgobSource::swapRows(int32_t a, int32_t b) {
  d.fg->Exchange(a, b);
  return true;
}

bool TgobSource::deleteRow(int32_t row) {
  return d.fg->delete_(row);
}

bool TgobSource::swapColumns(int32_t a, int32_t b) {
  d.fg->swapColumns(a, b);
  return true;
}

bool TgobSource::insertColumn(int32_t col, int32_t type, int32_t, int32_t decimals,
                              const std::string& name, const std::string& def) {
  d.fg->insertColumn(col, name, def, type, decimals);
  return true;
}

bool TgobSource::deleteColumn(int32_t col) {
  d.fg->DeleteColumn(col);
  return true;
}

bool TgobSource::deleteColumns(const TiList& cols) {
  d.fg->DeleteColumns(cols);
  return true;
}

bool TgobSource::renameColumn(int32_t col, const std::string& name) {
  if (name.empty()) {
    d.seterr("a column needs a name");
    return false;
  }
  d.fg->getColumns().getitem(col)->name = name;
  d.fg->setChanged(true);
  return true;
}

bool TgobSource::updateOriginal(const std::string& target) {
  const std::string file = target.empty() ? d.fname : target;
  if (file.empty()) return true; // a drawing held in memory has no file of its own
  TwriteDra w;
  if (!w.write(*d.fg, file)) {
    d.seterr("cannot write " + file + (w.err().empty() ? std::string() : ": " + w.err()));
    return false;
  }
  return true;
}

bool TgobSource::saveAs(const std::string& target, const TiList& rows) {
  const int32_t kind = madeOs(osFileTypes).getFileType(target);
  TiList all = rows;
  if (all.empty())
    for (int32_t i = 0; i < d.fg->getcount(); ++i) all.push_back(i);
  if (kind == file_dra) {
    TwriteDra w;
    w.anystate = true;
    if (!w.writeState(*d.fg, target, gob_normal, &all)) {
      d.seterr("cannot write " + target + (w.err().empty() ? std::string() : ": " + w.err()));
      return false;
    }
    return true;
  }
  if (kind == file_dbf || kind == file_csv) {
    if (all.empty()) {
      d.seterr("no rows to save");
      return false;
    }
    if (!d.fg->SaveAttributes(target, true, true, all)) {
      d.seterr("cannot write " + target + ": " + d.fg->err());
      return false;
    }
    return true;
  }
  return unsupported("saving a drawing as " + madeOs(osFiles).ExtractFileExt(target));
}

} // namespace korvane
