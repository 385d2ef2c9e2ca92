// Layer files. Defines: TlayerFile (opening by file kind, createAsLive,
// count, getg, viewG, replace, UpdateFromFile, updatefile, getimage,
// updateBounds), validfile and the seams to the DXF, GPX and WMS readers.

#include "layers/r_layerFile.h"

#include <exception>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "layers/r_layers.h"
#include "raster/r_imageMan.h"
#include "storage/r_File.h"

namespace korvane {

std::function<std::unique_ptr<TlayerWms>(const std::string& url)> openWms;
std::function<bool(const std::string& dxf, const std::string& dra)> convertDxf;
std::function<bool(TgobArray& g, const std::string& filename)> readGpx;
std::function<void(TgobArray& g)> convertFromLatLong;
int32_t projectEpsg = 27700;

namespace {

// Stored column settings of a file, when the program's recent store exists.
void lfApplyColumns(const std::string& key, Tcolumns* columns) {
  if (recent && columns) recent->getcolumns(key, *columns);
}

} // namespace

TlayerFile::TlayerFile(const std::string& filename, const std::string& table) : TzqObject("") {
  setproc("create");
  ProcGuard guard(*this);
  fvalid = os.FileExists(filename);
  if (!fvalid) return;
  fname = filename;
  ftable = table;
  ftype = os.getFileType(filename);
  std::string readName = filename;
  if (ftype == file_dxf) {
    // The converted drawing lies beside the DXF file and is used as it is
    // once it exists, whatever the DXF file's age.
    readName = filename.size() >= 3 ? filename.substr(0, filename.size() - 3) + "dra" : filename;
    if (!os.FileExists(readName)) {
      if (!convertDxf || !convertDxf(filename, readName))
        log("no drawing converted from " + filename);
    }
    ftype = file_dra;
  }
  fdrawName = readName;
  datewhenloaded = os.FileLastModified(readName);
  switch (ftype) {
  case file_dra:
    fgOwned = std::make_unique<TgobArray>();
    fg = fgOwned.get();
    readDrawing(readName);
    lfApplyColumns(fname, fcolumns);
    break;
  case file_shp:
    openShp();
    break;
  case file_gpx:
    fgOwned = std::make_unique<TgobArray>();
    fg = fgOwned.get();
    readGpxFile();
    break;
  case file_wms: {
    TZQini ini(filename, true);
    if (openWms) wms = openWms(ini.readString("wms", "url", ""));
    if (wms) {
      wmsLayerChosen = wms->chooseLayer(ini.readString("wms", "layer", ""));
      if (wmsLayerChosen) updateBounds();
    }
    break;
  }
  case file_gpkg:
    if (!openGpkg()) {
      fvalid = false;
      guard.fail();
      return;
    }
    fgOwned = std::make_unique<TgobArray>();
    fg = fgOwned.get();
    break;
  default:
    break;
  }
}

std::unique_ptr<TlayerFile> TlayerFile::createAsLive(const std::string& filename, TgobArray* live) {
  std::unique_ptr<TlayerFile> f(new TlayerFile());
  f->fvalid = true;
  f->isLive = true;
  f->fname = filename;
  f->ftype = file_dra;
  f->fdrawName = filename;
  f->fg = live;
  if (live) {
    live->clear();
    live->id = "liveG";
    if (os.FileExists(filename)) {
      TreadDra2 rd;
      if (!rd.Read(*live, filename)) f->log("read failed " + rd.err() + " " + filename);
    }
    f->boundsFromG();
    lfApplyColumns("live", f->fcolumns);
  }
  return f;
}

TlayerFile::~TlayerFile() {
  if (changed && !updatefile()) log("write back failed: " + err());
  if (fImage && imageMan) imageMan->delete_(fImage);
}

void TlayerFile::boundsFromG() {
  if (!fg) return;
  fg->updateBounds();
  x1 = fg->x1;
  y1 = fg->y1;
  x2 = fg->x2;
  y2 = fg->y2;
  fcolumns = &fg->getColumns();
}

// Reads a drawing file whole into fg; a failure is logged and what was read stays.
void TlayerFile::readDrawing(const std::string& filename) {
  try {
    TreadDra2 rd;
    if (!rd.Read(*fg, filename)) log(procname() + "." + rd.err() + " " + filename);
  } catch (const std::exception& e) {
    log(procname() + "." + e.what() + " " + filename);
  }
  boundsFromG();
}

void TlayerFile::openShp() {
  shp = std::make_unique<TreadShp2>();
  if (!shp->setName(fname)) log("shapefile not read: " + shp->err() + " " + fname);
  if (TgobArray* g = shp->getG()) {
    g->updateBounds();
    x1 = g->x1;
    y1 = g->y1;
    x2 = g->x2;
    y2 = g->y2;
    fcolumns = &g->getColumns();
  }
}

bool TlayerFile::openGpkg() {
  // Without a table name the file's only feature table is taken; a file of
  // several tables needs the table named.
  if (ftable.empty()) {
    TStrings tables;
    gpkgLayers(fname, tables);
    if (tables.size() != 1) {
      if (tables.empty())
        seterr("there is no feature table in " + fname);
      else {
        std::string names;
        for (const std::string& t : tables) names += (names.empty() ? "" : ", ") + t;
        seterr("choose one of the tables of " + fname + ": " + names);
      }
      return false;
    }
    ftable = tables.front();
  }
  gpkg = std::make_unique<TGpkgLayerDirect>(fname, ftable);
  if (!gpkg->err().empty()) {
    seterr("the table \"" + ftable + "\" of " + fname + " cannot be drawn: " + gpkg->err());
    gpkg.reset();
    return false;
  }
  x1 = gpkg->minx;
  y1 = gpkg->miny;
  x2 = gpkg->maxx;
  y2 = gpkg->maxy;
  fcolumns = &gpkg->columns();
  lfApplyColumns(fname + "[" + ftable + "]", fcolumns);
  return true;
}

void TlayerFile::readGpxFile() {
  fg->clearObjects();
  if (!readGpx || !readGpx(*fg, fname))
    log("GPX file not read: " + fname);
  else if (convertFromLatLong)
    convertFromLatLong(*fg);
  boundsFromG();
}

int32_t TlayerFile::count() {
  TgobArray* g = getg();
  return g ? g->getcount() : 0;
}

TgobArray* TlayerFile::getg() {
  TgobArray* g = shp ? shp->getG() : fg;
  if (g) fcolumns = &g->getColumns();
  return g;
}

TgobArray* TlayerFile::viewG(Tview& view) {
  return viewG(view.leftx(), view.bottomy(), view.rightx(), view.topy());
}

TgobArray* TlayerFile::viewG(double bx1, double by1, double bx2, double by2) {
  if (gpkg && fg) {
    gpkg->read(*fg, bx1, by1, bx2, by2, 10000);
    return fg;
  }
  return getg();
}

void TlayerFile::replace(const std::string& drawingFile) {
  if (!os.FileExists(drawingFile) || !fg) return;
  fg->clearObjects();
  readDrawing(drawingFile);
  datewhenloaded = os.FileLastModified(drawingFile);
}

void TlayerFile::UpdateFromFile() {
  switch (ftype) {
  case file_dra:
    // A drawing converted from DXF is converted again when the DXF file is
    // newer, then read; the DXF file itself is never read as a drawing.
    if (fdrawName != fname && convertDxf &&
        os.FileLastModified(fname) > os.FileLastModified(fdrawName))
      if (!convertDxf(fname, fdrawName)) log("no drawing converted from " + fname);
    replace(fdrawName);
    break;
  case file_bmp:
  case file_tif:
  case file_jpeg:
    if (imageMan) {
      const int32_t i = imageMan->find(fname);
      if (i >= 0) {
        fImage = imageMan->getItem(i);
        imageMan->updateFromFile(*fImage);
        x1 = fImage->x1;
        y1 = fImage->y1;
        x2 = fImage->x2;
        y2 = fImage->y2;
      }
    }
    datewhenloaded = os.FileLastModified(fname);
    break;
  case file_shp:
    shp.reset();
    openShp();
    datewhenloaded = os.FileLastModified(fname);
    break;
  case file_gpx:
    readGpxFile();
    datewhenloaded = os.FileLastModified(fname);
    break;
  case file_gpkg:
    gpkg.reset();
    if (!openGpkg()) log("GeoPackage table not read: " + err());
    if (fg) fg->clearObjects();
    datewhenloaded = os.FileLastModified(fname);
    break;
  default:
    break;
  }
}

bool TlayerFile::updatefile() {
  setproc("updatefile");
  ProcGuard guard(*this);
  bool ok = true;
  if (ftype == file_dra && fg) {
    TwriteDra w;
    try {
      ok = w.write(*fg, fdrawName);
      if (!ok) seterr("drawing not written: " + w.err());
    } catch (const std::exception& e) {
      ok = false;
      seterr(std::string("drawing not written: ") + e.what());
    }
  } else if (ftype == file_shp && shp && shp->getG()) {
    // The set is written with the schema it was read with and no new ".prj",
    // so the projection file beside it stays as it was.
    TwriteSHP w;
    w.withDefaultColumns = false;
    w.allowLowerCase = true;
    w.isUK = false;
    w.epsgCode = 0;
    try {
      ok = w.Write(*shp->getG(), fname);
      if (!ok) seterr("shapefile not written: " + w.err());
    } catch (const std::exception& e) {
      ok = false;
      seterr(std::string("shapefile not written: ") + e.what());
    }
  } else {
    return true;
  }
  if (!ok) return guard.fail();
  changed = false;
  datewhenloaded = os.FileLastModified(ftype == file_dra ? fdrawName : fname);
  return true;
}

TimageOb* TlayerFile::getimage() {
  if (!fImage && imageMan) {
    const int32_t i = imageMan->add(fname);
    if (i >= 0) fImage = imageMan->getItem(i);
  }
  return fImage;
}

void TlayerFile::updateBounds() {
  if (ftype == file_ecw || ftype == file_zqtiles) {
    if (!fImage && getimage()) {
      x1 = fImage->x1;
      y1 = fImage->y1;
      x2 = fImage->x2;
      y2 = fImage->y2;
    }
  }
  if ((ftype == file_bmp || ftype == file_tif || ftype == file_jpeg) && x1 == x2 && getimage()) {
    x1 = fImage->x1;
    y1 = fImage->y1;
    x2 = fImage->x2;
    y2 = fImage->y2;
  }
  if (fg && !gpkg) boundsFromG();
  if (shp && shp->getG()) {
    TgobArray* g = shp->getG();
    g->updateBounds();
    x1 = g->x1;
    y1 = g->y1;
    x2 = g->x2;
    y2 = g->y2;
  }
  if (gpkg) {
    x1 = gpkg->minx;
    y1 = gpkg->miny;
    x2 = gpkg->maxx;
    y2 = gpkg->maxy;
  }
  if (wms && wmsLayerChosen) {
    x1 = 0;
    y1 = 0;
    x2 = 1000000;
    y2 = 1500000;
    double b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    if (wms->bounds("EPSG:" + std::to_string(projectEpsg), b1, b2, b3, b4)) {
      x1 = b1;
      y1 = b2;
      x2 = b3;
      y2 = b4;
    }
  }
}

bool validfile(const std::string& filename) {
  const int32_t type = os.getFileType(filename);
  if (type == file_tif) {
    int32_t w = 0, h = 0, depth = 0;
    GetTifSize(filename, w, h, depth);
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) {
      lasterror = "only bit depths of 1,8, and 24 are supported";
      return false;
    }
  } else if (type == file_wms) {
    TZQini ini(filename, true);
    if (!ini.valueExists("wms", "url") || !ini.valueExists("wms", "layer")) {
      lasterror = "this is not a Korvane WMS file";
      return false;
    }
  }
  return true;
}

} // namespace korvane
