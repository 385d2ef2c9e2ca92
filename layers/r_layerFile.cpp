// Layer files. Defines: TlayerFile (opening by file kind, createAsLive,
// count, getg, viewG, replace, UpdateFromFile, updatefile, getimage,
// updateBounds), validfile and the seams to the DXF, GPX and WMS readers.

#include "layers/r_layerFile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "layers/r_layers.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "raster/r_imageMan.h"
#include "storage/r_File.h"

namespace korvane {

std::function<std::unique_ptr<TlayerWms>(const std::string& url)> openWms;
std::function<bool(const std::string& dxf, const std::string& dra, TStrings& notes)> convertDxf;
std::function<bool(TgobArray& g, const std::string& filename)> readGpx;
std::function<bool(TgobArray& g, const std::string& filename)> readCsv;
std::function<void(TgobArray& g)> convertFromLatLong;
int32_t projectEpsg = 27700;

namespace {

// Converted DXF drawings live in the user's cache folder, named from the
// DXF file's full path, each with a stamp file recording the size and
// modification time of the DXF file it was made from.
std::string lfDxfCacheDir() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string base;
  if (cache && *cache) {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.cache";
  }
  if (base.back() != '/') base += '/';
  return base + "korvane5/dxf/";
}

// The full path of a file, without "." and ".." parts; the name as given
// when it cannot be made absolute.
std::string lfFullPath(const std::string& name) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  return ec ? name : p.string();
}

std::string lfDxfCacheName(const std::string& dxf) {
  const std::string full = lfFullPath(dxf);
  uint64_t h = 14695981039346656037ull; // FNV-1a
  for (unsigned char c : full) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  std::string stem = std::filesystem::path(full).stem().string();
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return lfDxfCacheDir() + stem.substr(0, 40) + "-" + hex + ".dra";
}

// "size mtime" of the DXF file and its full path; empty when it cannot be read.
std::string lfDxfStamp(const std::string& dxf) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(dxf, ec);
  if (ec) return "";
  const auto t = std::filesystem::last_write_time(dxf, ec);
  if (ec) return "";
  return std::to_string(size) + " " + std::to_string(t.time_since_epoch().count()) + "\n" +
         lfFullPath(dxf) + "\n";
}

// The file's last-write time in nanoseconds since 1970; 0 when it cannot be
// read.
int64_t lfWrittenNs(const std::string& file) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(file, ec);
  if (ec) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::file_clock::to_sys(t).time_since_epoch())
      .count();
}

// Stored column settings of a file, when the program's recent store exists.
void lfApplyColumns(const std::string& key, Tcolumns* columns) {
  if (recent && columns) recent->getcolumns(key, *columns);
}

// A small file's bytes; empty when it cannot be read.
std::string lfReadSmallFile(const std::string& name) {
  std::string out, why;
  if (!platform::readRegularFile(name, out, why, 65536)) out.clear();
  return out;
}

} // namespace

TlayerFile::TlayerFile(const std::string& filename, const std::string& table) : TzqObject("") {
  setproc("create");
  ProcGuard guard(*this);
  fvalid = osFiles().FileExists(filename);
  if (!fvalid) return;
  fname = filename;
  ftable = table;
  ftype = osFileTypes().getFileType(filename);
  std::string readName = filename;
  if (ftype == file_dxf) {
    // A drawing that an older version converted beside the DXF file is used
    // while it is not older than the DXF file. Otherwise the drawing is
    // converted into the cache folder, again whenever the DXF file's size
    // or modification time changes; the user's folder is never written.
    const std::string beside =
        filename.size() >= 3 ? filename.substr(0, filename.size() - 3) + "dra" : filename;
    if (osFiles().FileExists(beside) &&
        osFiles().FileLastModified(beside) >= osFiles().FileLastModified(filename)) {
      readName = beside;
    } else {
      readName = lfDxfCacheName(filename);
      fdxfCached = true;
    }
    fdrawName = readName;
    ftype = file_dra;
    if (fdxfCached) refreshDxf();
  }
  fdrawName = readName;
  datewhenloaded = osFiles().FileLastModified(readName);
  if (fdrawName != fname)
    datewhenloaded = std::max(datewhenloaded, osFiles().FileLastModified(fname));
  writtenNs = lfWrittenNs(fname);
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
  case file_csv:
    fgOwned = std::make_unique<TgobArray>();
    fg = fgOwned.get();
    readCsvFile();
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
    if (osFiles().FileExists(filename)) {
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

// Reads a drawing file whole into fg; a failure is logged and what was read
// stays. A whole read leaves fg's bounds set; after a failure they are
// gathered from what was read.
void TlayerFile::readDrawing(const std::string& filename) {
  bool whole = false;
  try {
    TreadDra2 rd;
    whole = rd.Read(*fg, filename);
    if (!whole) log(procname() + "." + rd.err() + " " + filename);
  } catch (const std::exception& e) {
    log(procname() + "." + e.what() + " " + filename);
  }
  if (!whole) {
    boundsFromG();
    return;
  }
  x1 = fg->x1;
  y1 = fg->y1;
  x2 = fg->x2;
  y2 = fg->y2;
  fcolumns = &fg->getColumns();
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

void TlayerFile::readCsvFile() {
  fg->clearObjects();
  if (!readCsv || !readCsv(*fg, fname)) log("CSV file not read: " + fname);
  boundsFromG();
}

int32_t TlayerFile::count() {
  TgobArray* g = getg();
  return g ? g->getcount() : 0;
}

void TlayerFile::refreshDxf() {
  const std::string stampName = fdrawName + ".source", notesName = fdrawName + ".notes";
  const std::string stamp = lfDxfStamp(fname);
  notes.clear();
  if (osFiles().FileExists(fdrawName) && !stamp.empty() && lfReadSmallFile(stampName) == stamp) {
    // what the reader said when it made the drawing
    std::istringstream in(lfReadSmallFile(notesName));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) notes.push_back(line);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(lfDxfCacheDir(), ec);
  std::filesystem::remove(stampName, ec);
  std::filesystem::remove(notesName, ec);
  if (!convertDxf || !convertDxf(fname, fdrawName, notes)) {
    log("no drawing converted from " + fname);
    notes.clear();
    return;
  }
  std::string said, why;
  for (const std::string& n : notes) said += n + "\n";
  if (!said.empty() && !platform::saveFileBytes(notesName, said, why))
    log("DXF notes not written: " + why);
  if (!platform::saveFileBytes(stampName, stamp, why)) log("DXF stamp not written: " + why);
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
  if (!osFiles().FileExists(drawingFile) || !fg) return;
  fg->clearObjects();
  readDrawing(drawingFile);
  datewhenloaded = osFiles().FileLastModified(drawingFile);
  writtenNs = lfWrittenNs(fname);
}

bool TlayerFile::changedOnDisk() const {
  return osFiles().FileLastModified(fname) > datewhenloaded || lfWrittenNs(fname) > writtenNs;
}

void TlayerFile::UpdateFromFile() {
  switch (ftype) {
  case file_dra:
    // A drawing converted from DXF is converted again when the DXF file
    // changed, then read; the DXF file itself is never read as a drawing.
    if (fdxfCached) refreshDxf();
    replace(fdrawName);
    if (fdrawName != fname)
      datewhenloaded = std::max(datewhenloaded, osFiles().FileLastModified(fname));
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
    datewhenloaded = osFiles().FileLastModified(fname);
    break;
  case file_shp:
    shp.reset();
    openShp();
    datewhenloaded = osFiles().FileLastModified(fname);
    break;
  case file_gpx:
    readGpxFile();
    datewhenloaded = osFiles().FileLastModified(fname);
    break;
  case file_csv:
    readCsvFile();
    datewhenloaded = osFiles().FileLastModified(fname);
    break;
  case file_gpkg:
    gpkg.reset();
    if (!openGpkg()) log("GeoPackage table not read: " + err());
    if (fg) fg->clearObjects();
    datewhenloaded = osFiles().FileLastModified(fname);
    break;
  default:
    break;
  }
  writtenNs = lfWrittenNs(fname);
}

bool TlayerFile::updatefile() {
  setproc("updatefile");
  ProcGuard guard(*this);
  bool ok = true;
  if (ftype == file_dra && fdrawName != fname) {
    // A DXF layer is read-only: edits of its objects cannot reach the file.
    if (!changed) return true;
    seterr("the changes are not written: a DXF layer is read-only");
    return guard.fail();
  } else if (ftype == file_dra && fg) {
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
    // Other files (GeoPackage tables, GPX, CSV) are not written back: with
    // edits pending that is a failure, never a success.
    if (!changed) return true;
    seterr(std::string("the changes are not written: ") +
           (ftype == file_gpkg ? "a GeoPackage table" : "a file of this type") +
           " is not updated in place");
    return guard.fail();
  }
  if (!ok) return guard.fail();
  changed = false;
  datewhenloaded = osFiles().FileLastModified(ftype == file_dra ? fdrawName : fname);
  writtenNs = lfWrittenNs(fname);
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
  const int32_t type = osFileTypes().getFileType(filename);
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
