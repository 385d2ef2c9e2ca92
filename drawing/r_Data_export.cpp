// TgobArray attribute export: SaveAttributes (table export to CSV or dBase,
// column export to CSV, dBase or a drawing file). Free routine csvField.
//
// CSV files follow RFC 4180: fields separated by ",", lines ended by CR LF,
// a field holding a comma, a double quote, CR or LF enclosed in double quotes
// with every inner double quote doubled.
#include <algorithm>
#include <cstdio>

#include "drawing/r_Data.h"
#include "drawing/r_Data_internal.h"
#include "foundation/r_base.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

std::string csvField(const std::string& s, bool always) {
  if (!always && s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string r = "\"";
  for (char c : s) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

namespace {

constexpr const char* crlf = "\r\n";

bool writeWhole(TzqObject& owner, const std::string& filename, const std::string& text) {
  std::string why;
  if (platform::saveFileBytes(filename, text, why)) return true;
  owner.seterr("cannot write " + filename + ": " + why);
  return false;
}

// The export name of a column code; empty when the code has none.
std::string exportName(TgobArray& g, int32_t code) {
  switch (code) {
  case col_serial:
    return "SERIAL";
  case col_seedy:
    return "SEEDY_M";
  case col_seedx:
    return "SEEDX_M";
  case col_caption:
    return "CAPTION";
  case col_acres:
    return "ACRES";
  case col_hectares:
    return "AREA_HA";
  case col_length:
    return "LENGTH_M";
  case col_area:
    return "AREA_M2";
  case col_id:
    return "ID";
  case col_obtype:
    return "OBTYPE";
  case col_stylenum:
    return "STYLENUM";
  default:
    break;
  }
  if (code < 0 || code >= g.getColumns().getcount()) return "";
  std::string n = g.getColumns().getName(code);
  asciiUpperInPlace(n);
  return n;
}

using Field = TexportHooks::Field;

Field dbfField(TgobArray& g, int32_t code, const std::string& name) {
  switch (code) {
  case col_serial:
  case col_stylenum:
    return {name, 'N', 8, 0};
  case col_caption:
    return {name, 'C', 40, 0};
  case col_id:
  case col_obtype:
    return {name, 'C', 12, 0};
  case col_seedy:
  case col_seedx:
  case col_acres:
  case col_hectares:
  case col_length:
  case col_area:
    return {name, 'N', 12, 2};
  default:
    break;
  }
  const Tcolumn* c = g.getColumns().getitem(code);
  switch (c->fttype) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
    return {c->name, 'N', 10, 0};
  case ftDouble:
    return {c->name, 'N', 16, std::clamp(c->decplaces, 0, 10)};
  case ftBoolean:
    return {c->name, 'L', 1, 0};
  case ftDate:
    return {c->name, 'D', 8, 0};
  default:
    return {c->name, 'C', std::clamp(c->dbfwidth > 0 ? c->dbfwidth : 254, 1, 254), 0};
  }
}

} // namespace

std::string objectTypeWord(int32_t type) {
  switch (type) {
  case o_point:
    return "point";
  case o_line:
    return "line";
  case o_polyGon:
    return "polygon";
  case o_text:
    return "text";
  default:
    return "";
  }
}

bool TgobArray::SaveAttributes(const std::string& filename, bool includeIntrinsicAttributes,
                               bool onlyselected) {
  return SaveAttributes(filename, includeIntrinsicAttributes, onlyselected, TiList{});
}

bool TgobArray::SaveAttributes(const std::string& filename, bool includeIntrinsicAttributes,
                               bool onlyselected, const TiList& rows) {
  return runExport(
      [&] { return saveTable(filename, includeIntrinsicAttributes, onlyselected, rows); });
}

bool TgobArray::SaveAttributes(const std::string& filename, const TiList& columns) {
  return runExport([&] { return saveColumns(filename, columns); });
}

bool TgobArray::runExport(const std::function<bool()>& work) {
  bool ok = false;
  std::string cause;
  {
    setproc("SaveAttributes");
    ProcGuard guard(*this);
    try {
      ok = work();
    } catch (const std::exception& e) {
      seterr(std::string("export failed: ") + e.what());
    }
    if (!ok) cause = ferr;
  }
  // Ending the procedure cleared err: the cause is set again as the
  // drawing's own error.
  if (!cause.empty()) seterr(cause);
  return ok;
}

bool TgobArray::saveTable(const std::string& filename, bool includeIntrinsicAttributes,
                          bool onlyselected, const TiList& rows) {
  Tos& o = createOs();
  Tcolumns& cols = getColumns();
  if (cols.getcount() == 0 && !includeIntrinsicAttributes) return false;
  const int32_t ftype = o.getFileType(filename);
  if (ftype != file_dbf && ftype != file_csv) return true;

  std::vector<Tgob*> obs;
  if (!rows.empty()) {
    for (int32_t r : rows)
      if (r >= 0 && r < getcount())
        if (Tgob* ob = getItem(r)) obs.push_back(ob);
  } else {
    for (int32_t i = 0; i < getcount(); ++i)
      if (Tgob* ob = getItem(i); ob && (!onlyselected || ob->state == gob_select))
        obs.push_back(ob);
  }

  if (ftype == file_dbf) {
    std::vector<Field> fields;
    if (includeIntrinsicAttributes)
      fields = {{"OBTYPE", 'C', 12, 0},  {"CAPTION", 'C', 40, 0},  {"ID", 'C', 12, 0},
                {"METRES2", 'N', 16, 2}, {"HECTARES", 'N', 16, 2}, {"LINELENGTH", 'N', 16, 2},
                {"STYLENUM", 'N', 8, 0}};
    for (int32_t k = 0; k < cols.getcount(); ++k) fields.push_back(dbfField(*this, k, ""));
    std::vector<TStrings> table;
    for (Tgob* ob : obs) {
      TStrings row;
      if (includeIntrinsicAttributes) {
        const double ar = ob->getarea();
        row = {objectTypeWord(ob->fobtype),
               ob->fcaption,
               ob->fid,
               o.DoubleToStrUK(ar, 2),
               o.DoubleToStrUK(ar / 10000.0, 2),
               o.DoubleToStrUK(ob->getlength(), 2),
               std::to_string(ob->styleNumber)};
      }
      for (int32_t k = 0; k < cols.getcount(); ++k) row.push_back(ob->getcol(k));
      table.push_back(std::move(row));
    }
    if (!exportHooks.saveDbf) {
      seterr("dBase tables cannot be written: no dBase writer installed");
      return false;
    }
    if (!exportHooks.saveDbf(filename, fields, table, false)) {
      seterr(exportHooks.error.empty() ? "cannot write " + filename : exportHooks.error);
      return false;
    }
    return true;
  }

  std::string text;
  std::string names;
  for (int32_t k = 0; k < cols.getcount(); ++k) {
    if (k) names += ',';
    names += csvField(cols.getName(k), true);
  }
  if (includeIntrinsicAttributes) {
    text = "object type,caption,id,metres2,hectares,length,style number";
    if (!names.empty()) text += ',';
  }
  text += names + crlf;
  for (Tgob* ob : obs) {
    std::string line;
    if (includeIntrinsicAttributes) {
      const std::string cap = csvField(o.Bartext(ob->fcaption), true);
      const std::string id = csvField(ob->fid, true);
      switch (ob->fobtype) {
      case o_point:
        line = "point," + cap + "," + id + ",0,0,0";
        break;
      case o_text:
        line = "text," + cap + "," + id + ",0,0,0";
        break;
      case o_line:
        line = "line," + cap + "," + id + ",0,0," + o.DoubleToStrUK(ob->getlength(), 2);
        break;
      case o_polyGon: {
        const double ar = ob->getarea();
        line = "polygon," + cap + "," + id + "," + o.DoubleToStrUK(ar, 2) + "," +
               o.DoubleToStrUK(ar / 10000.0, 2) + "," + o.DoubleToStrUK(ob->getlength(), 2);
        break;
      }
      default:
        line = "unknown,\"\",\"\",0,0,0";
        break;
      }
      line += "," + std::to_string(ob->styleNumber);
    }
    // Every row carries one field per column, so that rows line up with the header.
    if (cols.getcount() > 0) {
      std::string attrs;
      for (int32_t k = 0; k < cols.getcount(); ++k) {
        if (k) attrs += ',';
        const std::string v = ob->storedText(k);
        attrs += csvField(v, cols.getitem(k)->fttype == ftString);
      }
      if (includeIntrinsicAttributes) line += ',';
      line += attrs;
    }
    text += line + crlf;
  }
  return writeWhole(*this, filename, text);
}

bool TgobArray::saveColumns(const std::string& filename, const TiList& columns) {
  Tos& o = createOs();
  TiList codes;
  TStrings names;
  for (int32_t code : columns) {
    const std::string n = exportName(*this, code);
    if (n.empty()) continue;
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& m) { return osText().StrEqual(m, n); }))
      continue;
    codes.push_back(code);
    names.push_back(n);
  }
  const int32_t ftype = o.getFileType(filename);
  const int32_t n = getcount();

  if (ftype == file_dra) {
    TgobArray out;
    Tcolumns& oc = out.getColumns();
    TiList colOf; // output column of each kept code; -1 none
    for (int32_t code : codes) {
      if (code == col_seedy || code == col_seedx) {
        colOf.push_back(oc.getcount());
        Tcolumn* c = oc.Add(ftDouble, code == col_seedy ? "SEEDY_M" : "SEEDX_M");
        c->decplaces = 3;
      } else if (code >= 0) {
        colOf.push_back(oc.getcount());
        oc.Add()->assign(*getColumns().getitem(code));
      } else {
        colOf.push_back(-1);
      }
    }
    out.setlengthOfArray(n);
    for (int32_t i = 0; i < n; ++i) {
      Tgob* s = getItem(i);
      if (!s) continue;
      out.add(i);
      Tgob* d = out.a[size_t(i)];
      d->assign(*s);
      d->getDataList().clear();
      for (size_t k = 0; k < codes.size(); ++k) {
        if (colOf[k] < 0) continue;
        std::string v;
        if (codes[k] == col_seedy || codes[k] == col_seedx) {
          getseed(*s);
          v = o.DoubleToStrUK(codes[k] == col_seedy ? s->seedy : s->seedx, 3);
        } else {
          v = s->getcol(codes[k]);
        }
        d->setcol(colOf[k], v);
      }
    }
    out.updateBounds();
    if (!exportHooks.saveDra) {
      seterr("drawing files cannot be written: no drawing-file writer installed");
      return false;
    }
    const bool ok = exportHooks.saveDra(out, filename);
    if (!ok) seterr("drawing file not written: " + filename + " " + out.err());
    return ok;
  }

  if (ftype == file_dbf) {
    std::vector<Field> fields;
    for (size_t k = 0; k < codes.size(); ++k) fields.push_back(dbfField(*this, codes[k], names[k]));
    std::vector<TStrings> table;
    for (int32_t i = 0; i < n; ++i) {
      Tgob* ob = getItem(i);
      if (!ob) continue;
      TStrings row;
      for (int32_t code : codes) {
        switch (code) {
        case col_seedy:
        case col_seedx:
          getseed(*ob);
          row.push_back(o.DoubleToStrUK(code == col_seedy ? ob->seedy : ob->seedx, 2));
          break;
        case col_caption:
          row.push_back(o.Bartext(ob->fcaption));
          break;
        case col_id:
          row.push_back(ob->fid);
          break;
        case col_obtype:
          row.push_back(objectTypeWord(ob->fobtype));
          break;
        case col_stylenum:
          row.push_back(std::to_string(ob->styleNumber));
          break;
        default:
          row.push_back(gobValue(*ob, code));
          break;
        }
      }
      table.push_back(std::move(row));
    }
    if (!exportHooks.saveDbf) {
      seterr("dBase tables cannot be written: no dBase writer installed");
      return false;
    }
    if (!exportHooks.saveDbf(filename, fields, table, true)) {
      seterr(exportHooks.error.empty() ? "cannot write " + filename : exportHooks.error);
      return false;
    }
    return true;
  }

  if (ftype != file_csv) return true;
  korvane::log(filename + " " + std::to_string(n));
  std::string text;
  for (size_t k = 0; k < codes.size(); ++k) {
    if (k) text += ',';
    const int32_t code = codes[k];
    text += csvField(code >= 0 ? getColumns().getName(code) : colTypeStr(code), true);
  }
  text += crlf;
  for (int32_t i = 0; i < n; ++i) {
    Tgob* ob = getItem(i);
    if (!ob) continue;
    std::string line;
    for (size_t k = 0; k < codes.size(); ++k) {
      if (k) line += ',';
      const int32_t code = codes[k];
      const bool isText =
          code == col_caption || (code >= 0 && getColumns().getitem(code)->fttype == ftString);
      std::string v = gobValue(*ob, code);
      if (isText) v = o.Bartext(v);
      line += csvField(v, isText);
    }
    text += line + crlf;
  }
  const bool ok = writeWhole(*this, filename, text);
  korvane::log("end saveAttributes");
  return ok;
}

} // namespace korvane
