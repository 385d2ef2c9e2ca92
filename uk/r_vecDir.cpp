// Vector tile folders (see r_vecDir.h).
#include "uk/r_vecDir.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "uk/r_gml.h"
#include "uk/r_ukData.h"

namespace korvane {

namespace {

bool vdMeets(const TvecTile& t, double x1, double y1, double x2, double y2) {
  return !(t.x2 < x1 || t.x1 > x2 || t.y2 < y1 || t.y1 > y2);
}

std::string vdLowerExt(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return e;
}

} // namespace

std::string vecDirQuote(const std::string& name) {
  if (name.find(',') == std::string::npos && name.find('"') == std::string::npos) return name;
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

TStrings vecDirFields(const std::string& line) {
  TStrings out;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    std::string f;
    if (i < n && line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            f += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        f += line[i++];
      }
      while (i < n && line[i] != ',') f += line[i++];
    } else {
      while (i < n && line[i] != ',') f += line[i++];
    }
    out.push_back(f);
    if (i >= n) break;
    ++i; // the comma
  }
  return out;
}

TvecDir::TvecDir(const std::string& dir, int32_t fType, bool withSubDirs)
    : TvecDir(dir, fType, 0, withSubDirs) {}

TvecDir::TvecDir(const std::string& dir, int32_t fType, int32_t sub, bool withSubDirs)
    : TzqObject("vecDir"), ftype(fType), subType(sub) {
  if (ftype == file_shp) shp = std::make_unique<TReadShp>();
  Refresh(dir, withSubDirs);
}

TvecDir::TvecDir(const std::string& indexfile) : TzqObject("vecDir") {
  // only a regular file: a pipe named as the index is never waited on
  std::string text, why;
  if (!platform::readRegularFile(indexfile, text, why)) text.clear();
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const TStrings f = vecDirFields(line);
    auto t = std::make_unique<TvecTile>();
    t->name = f[0];
    double* v[4] = {&t->x1, &t->y1, &t->x2, &t->y2};
    for (size_t k = 0; k < 4; ++k)
      *v[k] = k + 1 < f.size() ? osNumbers().StrToDoubleUK(f[k + 1]) : 0;
    if (f.size() > 5) {
      // A whole number; anything else (or out of range) is 0.
      std::string c = f[5];
      while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.pop_back();
      size_t b = 0;
      while (b < c.size() && (c[b] == ' ' || c[b] == '\t')) ++b;
      int32_t v = 0;
      const auto r = std::from_chars(c.data() + b, c.data() + c.size(), v);
      t->category = r.ec == std::errc() && r.ptr == c.data() + c.size() ? v : 0;
    }
    if (first) {
      ftype = osFileTypes().getFileType(t->name);
      if (ftype == file_shp) shp = std::make_unique<TReadShp>();
    }
    if (shp) shp->makeIndex(t->name);
    widen(*t, first);
    first = false;
    ftiles.push_back(std::move(t));
  }
}

TvecDir::~TvecDir() = default;

std::string TvecDir::productDir(int32_t sub) {
  std::string d = uklib::UKtilesDir();
  switch (sub) {
  case gml_openmap:
    return d + "OpenMap Local/";
  case gml_local:
    return d + "VectorMap Local/";
  case gml_master:
    return d + "MasterMap/";
  case gml_inspire:
    return d + "Land Registry/";
  default:
    return d + "gml/";
  }
}

std::string TvecDir::drawingOf(const std::string& gml) const {
  const std::filesystem::path p(gml);
  std::string stem;
  if (subType == gml_inspire)
    stem = p.parent_path().filename().string();
  else
    stem = p.stem().string();
  return productDir(subType) + stem + ".dra";
}

void TvecDir::widen(const TvecTile& t, bool first) {
  if (first) {
    x1 = t.x1;
    y1 = t.y1;
    x2 = t.x2;
    y2 = t.y2;
    return;
  }
  x1 = std::min(x1, t.x1);
  y1 = std::min(y1, t.y1);
  x2 = std::max(x2, t.x2);
  y2 = std::max(y2, t.y2);
}

void TvecDir::convertGml(const std::string& gml, TvecTile& t) {
  const std::string dra = drawingOf(gml);
  // By modification time, to the file system's resolution: a GML file
  // written again in place (its creation time kept) converts again.
  std::error_code ec, e1, e2;
  const auto gmlTime = std::filesystem::last_write_time(gml, e1);
  const auto draTime = std::filesystem::last_write_time(dra, e2);
  if (e2 || (!e1 && gmlTime > draTime)) {
    std::filesystem::create_directories(productDir(subType), ec);
    log("Importing " + gml);
    bool ok = false;
    std::string why;
    Tprogress busy("Importing " + gml);
    switch (subType) {
    case gml_openmap: {
      TOpenMap r;
      ok = r.convert(gml, dra);
      why = r.err();
      break;
    }
    case gml_local: {
      TVectorMapLocal r;
      ok = r.convert(gml, dra);
      why = r.err();
      break;
    }
    case gml_master: {
      TMasterMap r;
      ok = r.convert(gml, dra);
      why = r.err();
      break;
    }
    case gml_inspire: {
      TgenericGML r;
      ok = r.convert(gml, dra);
      why = r.err();
      break;
    }
    default:
      break;
    }
    if (!ok && !why.empty()) log("conversion failed: " + gml + ": " + why);
  }
  double a = 0, b = 0, c = 0, d = 0;
  if (DraBounds(dra, a, b, c, d)) {
    t.x1 = a;
    t.y1 = b;
    t.x2 = c;
    t.y2 = d;
  }
}

void TvecDir::addTile(const std::string& name) {
  auto t = std::make_unique<TvecTile>();
  t->name = name;
  double a = 0, b = 0, c = 0, d = 0;
  switch (ftype) {
  case file_dra:
    if (DraBounds(name, a, b, c, d)) t->x1 = a, t->y1 = b, t->x2 = c, t->y2 = d;
    if (name.find("Ornament") != std::string::npos) t->category = 13;
    if (name.find("Settlement") != std::string::npos) t->category = 14;
    break;
  case file_shp:
    if (GetShpBounds(name, a, b, c, d)) t->x1 = a, t->y1 = b, t->x2 = c, t->y2 = d;
    if (shp) shp->makeIndex(name);
    break;
  case file_gml:
    convertGml(name, *t);
    break;
  case file_gpkg:
    if (gpkgBounds(name, a, b, c, d)) t->x1 = a, t->y1 = b, t->x2 = c, t->y2 = d;
    break;
  default:
    break;
  }
  widen(*t, ftiles.empty());
  ftiles.push_back(std::move(t));
}

void TvecDir::Refresh(const std::string& dir, bool withSubDirs) {
  fsub.clear();
  fsubsub.clear();
  ftiles.clear();
  fcurrent = false;
  fcnt = -1;
  std::string ext = "." + osFileTypes().getEXT(ftype);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::vector<std::string> names;
  std::error_code ec;
  const auto take = [&](const std::filesystem::directory_entry& e) {
    std::error_code e2;
    if (e.is_regular_file(e2) && vdLowerExt(e.path()) == ext) names.push_back(e.path().string());
  };
  if (withSubDirs) {
    std::filesystem::recursive_directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  } else {
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) addTile(n);
}

TvecTile* TvecDir::getTile(int32_t index) {
  if (index < 0 || index >= count()) return nullptr;
  return ftiles[size_t(index)].get();
}

const std::vector<TvecTile*>& TvecDir::listInView(double bx1, double by1, double bx2, double by2) {
  fsub.clear();
  for (auto& t : ftiles)
    if (vdMeets(*t, bx1, by1, bx2, by2)) fsub.push_back(t.get());
  fx1 = bx1;
  fy1 = by1;
  fx2 = bx2;
  fy2 = by2;
  ffoundFile.clear(); // a new listing finds the GeoPackage objects afresh
  return fsub;
}

bool TvecDir::findVml(const std::string& name) {
  if (fvmlFile != name) {
    ffoundFile.clear();
    fvmlFile = fvml->setname(name) ? name : std::string();
  }
  if (fvmlFile.empty()) return false;
  if (ffoundFile != name) {
    fvml->findObjects(fx1, fy1, fx2, fy2);
    ffoundFile = name;
  }
  fvml->returntoStart();
  return true;
}

bool TvecDir::startRead(int32_t category) {
  fsubsub.clear();
  fcnt = -1;
  fcurrent = false;
  for (TvecTile* t : fsub)
    if (category < 0 || t->category == category) fsubsub.push_back(t);
  if (fsubsub.empty()) return false;
  if (ftype == file_dra || ftype == file_gml) {
    if (!fdra) fdra = std::make_unique<TfastDra>();
    if (!fgob) fgob = std::make_unique<Tgob>();
  } else if (ftype == file_shp) {
    if (!fg) fg = std::make_unique<TgobArray>();
  } else if (ftype == file_gpkg) {
    if (!fvml) {
      fvml = std::make_unique<Tvml>();
      // The road and rail centre lines are what the cartography strokes.
      fvml->gpkg->withCentrelines = true;
    }
    // The objects of the remembered box: found once per listing, so that a
    // pan or zoom never hands out those of an earlier box while the passes
    // of one draw share one search.
    findVml(fsubsub[0]->name);
  }
  return true;
}

bool TvecDir::openTile(TvecTile* t) {
  fcat = t->category;
  if (ftype == file_dra || ftype == file_gml) {
    const std::string f = ftype == file_gml ? drawingOf(t->name) : t->name;
    if (!fdra->Open(f)) return false;
    fdra->returnToStart();
    return true;
  }
  if (ftype == file_shp) {
    fobcnt = 0;
    shp->indexFile = t->name.substr(0, t->name.size() - 3) + "index";
    if (!shp->Open(*fg, t->name)) return false;
    return shp->Refresh(fx1, fy1, fx2, fy2);
  }
  if (ftype == file_gpkg) {
    return findVml(t->name);
  }
  return false;
}

bool TvecDir::getnext(Tgob*& gob) {
  gob = nullptr;
  if (fsubsub.empty()) return false;
  while (true) {
    if (fcurrent) {
      if (ftype == file_dra || ftype == file_gml) {
        if (fdra->getNext(*fgob, fx1, fy1, fx2, fy2)) {
          gob = fgob.get();
          return true;
        }
      } else if (ftype == file_shp) {
        while (fobcnt < fg->count()) {
          Tgob* ob = fg->getItem(fobcnt++);
          if (ob) {
            gob = ob;
            return true;
          }
        }
      } else if (ftype == file_gpkg) {
        Tgob* ob = nullptr;
        if (fvml->getNext(ob)) {
          gob = ob;
          return true;
        }
      } else {
        return false;
      }
    }
    fcurrent = false;
    if (++fcnt >= int32_t(fsubsub.size())) return false;
    fcurrent = openTile(fsubsub[size_t(fcnt)]);
  }
}

bool TvecDir::getnext(Tgob*& gob, int32_t obType, const TiList& styles, const TcList& dataids) {
  gob = nullptr;
  if (fsubsub.empty()) return false;
  if (ftype != file_dra && ftype != file_gml && ftype != file_gpkg) return false;
  while (true) {
    if (fcurrent) {
      if (ftype == file_gpkg) {
        while (int32_t(fvml->cnt) < ffinish) {
          Tgob* ob = nullptr;
          if (!fvml->getNext(ob)) break;
          if (!ob) continue;
          if (dataids.empty() ||
              std::find(dataids.begin(), dataids.end(), ob->dataid) != dataids.end()) {
            gob = ob;
            return true;
          }
        }
      } else if (fdra->getNext(*fgob, obType, styles, dataids, fx1, fy1, fx2, fy2)) {
        gob = fgob.get();
        return true;
      }
    }
    fcurrent = false;
    if (++fcnt >= int32_t(fsubsub.size())) return false;
    fcurrent = openTile(fsubsub[size_t(fcnt)]);
    if (fcurrent && ftype == file_gpkg) {
      // The found objects run polygons, lines, roads, rails, points, texts.
      switch (obType) {
      case o_point:
        fstart = fvml->cntRl, ffinish = fvml->cntPt;
        break;
      case o_line:
        fstart = fvml->cntP, ffinish = fvml->cntRl;
        break;
      case o_polyGon:
        fstart = 0, ffinish = fvml->cntP;
        break;
      case o_text:
        fstart = fvml->cntPt, ffinish = fvml->cntTx;
        break;
      default:
        fstart = 0, ffinish = fvml->cntTx;
        break;
      }
      fvml->cnt = uint32_t(fstart);
    }
  }
}

bool TvecDir::saveIndex(const std::string& indexfile) {
  std::string text;
  for (auto& t : ftiles)
    text += vecDirQuote(t->name) + "," + osNumbers().DoubleToStrUK(t->x1, 6) + "," +
            osNumbers().DoubleToStrUK(t->y1, 6) + "," + osNumbers().DoubleToStrUK(t->x2, 6) + "," +
            osNumbers().DoubleToStrUK(t->y2, 6) + "," + std::to_string(t->category) + "\n";
  std::string why;
  if (!platform::saveFileBytes(indexfile, text, why)) {
    seterr("cannot write " + indexfile + ": " + why);
    return false;
  }
  return true;
}

Tcolumns* TvecDir::columns() {
  if ((ftype == file_dra || ftype == file_gml) && fdra) return &fdra->columns();
  if (ftype == file_shp && fg) return &fg->getColumns();
  return nullptr;
}

} // namespace korvane
