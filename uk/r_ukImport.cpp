// The imports behind the UK library set-up pages (see r_ukImport.h).
// Operations: TukWorkDir, ukUnpackTree, ukListFiles, TukImportResult::finish,
// ukConvertAsc, ukImportAscFolder, ukImportZippedAscFolder, ukImportZipsInto,
// ukProductName, ukImportProductFile.
#include "uk/r_ukImport.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_progress.h"
#include "foundation/r_zip.h"
#include "formats/r_shp.h"
#include "platform/core/pl_save.h"
#include "platform/shell/sh_sysinfo.h"
#include "terrain/r_3d.h"
#include "uk/r_gml.h"
#include "uk/r_ukData.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

bool ukImportHasExt(const fs::path& p, const std::string& ext) {
  const std::string e = p.extension().string();
  return e.size() == ext.size() + 1 && asciiLower(e.substr(1)) == asciiLower(ext);
}

// Bytes and regular files under `dir` (links not followed).
void ukImportMeasure(const std::string& dir, uint64_t& bytes, int64_t& files) {
  bytes = 0;
  files = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) {
      bytes += it->file_size(e2);
      ++files;
    }
  }
}

// One archive into `into` within the budget, the budget then charged with
// what it wrote. False with `why`.
bool ukImportUnzipOne(const std::string& zip, const std::string& into, TukUnpackBudget& budget,
                      std::string& why) {
  uint64_t before = 0, after = 0;
  int64_t fbefore = 0, fafter = 0;
  ukImportMeasure(into, before, fbefore);
  Tzip z;
  z.maxUnzipSize = budget.bytes;
  const bool ok = z.unzip(zip, into);
  ukImportMeasure(into, after, fafter);
  const uint64_t wrote = after > before ? after - before : 0;
  budget.bytes = wrote > budget.bytes ? 0 : budget.bytes - wrote;
  budget.files -= std::max<int64_t>(0, fafter - fbefore);
  if (!ok) {
    why = userText(z.err());
    if (why.rfind("unzip: ", 0) == 0) why = why.substr(7);
    return false;
  }
  if (budget.files < 0) {
    why = "it holds too many files";
    return false;
  }
  return true;
}

std::string ukImportBaseName(const std::string& path) {
  return fs::path(path).filename().string();
}

} // namespace

TukWorkDir::TukWorkDir() {
  std::string base = osFiles().getTempDir();
  if (base.empty()) {
    why = "no private temporary folder can be made";
    return;
  }
  if (base.back() != '/') base += '/';
  const std::string d = platform::makePrivateFolder(base + "uk-import-");
  if (d.empty()) {
    why = "cannot make a work folder in " + base;
    return;
  }
  fdir = d + "/";
}

TukWorkDir::~TukWorkDir() {
  if (fdir.empty()) return;
  std::error_code ec;
  fs::remove_all(fdir, ec);
  if (ec) log("uk import: cannot remove " + fdir + ": " + ec.message());
}

bool ukUnpackTree(const std::string& zip, const std::string& into, TukUnpackBudget& budget,
                  std::string& why) {
  if (!ukImportUnzipOne(zip, into, budget, why)) {
    why = ukImportBaseName(zip) + ": " + why;
    return false;
  }
  // The archives it held, one level down; their own archives stay packed.
  for (const std::string& inner : ukListFiles(into, "zip", true)) {
    const std::string dest = inner + ".d/";
    std::error_code ec;
    if (!fs::create_directory(dest, ec) || ec) {
      why = ukImportBaseName(zip) + ": cannot make a folder for " + ukImportBaseName(inner);
      return false;
    }
    if (!ukImportUnzipOne(inner, dest, budget, why)) {
      why = ukImportBaseName(zip) + " (" + ukImportBaseName(inner) + "): " + why;
      return false;
    }
    fs::remove(inner, ec);
  }
  return true;
}

std::vector<std::string> ukListFiles(const std::string& dir, const std::string& ext,
                                     bool recursive) {
  std::vector<std::string> out;
  std::error_code ec;
  auto take = [&](const fs::directory_entry& e) {
    const std::string n = e.path().filename().string();
    if (n.empty() || n[0] == '.') return;
    std::error_code e2;
    if (e.is_regular_file(e2) && !e.is_symlink(e2) && ukImportHasExt(e.path(), ext))
      out.push_back(e.path().string());
  };
  if (recursive) {
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      take(*it);
  } else {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void TukImportResult::finish(const std::string& heading) {
  if (stopped) message = "The import was stopped after " + std::to_string(converted) + " items";
  if (failed.empty()) return;
  std::string m = heading;
  for (const std::string& f : failed) m += "\n" + f;
  message = message.empty() ? m : message + "\n" + m;
}

bool ukConvertAsc(const std::string& ascFile, const std::string& targetDir, std::string& why) {
  TArcGrid reader;
  Tgrid grid;
  if (!reader.read(grid, ascFile) || !reader.valid() || grid.cols() < 2 || grid.rows() < 2) {
    why = reader.err().empty() ? "not a valid ESRI ASCII grid" : reader.err();
    return false;
  }
  const std::string target = targetDir + fs::path(ascFile).stem().string() + ".ter";
  // Saved by rename: a failed save keeps the old tile.
  TTer writer;
  if (!writer.saveAs(grid, target)) {
    why = writer.err().empty() ? "cannot write " + target : writer.err();
    return false;
  }
  return true;
}

namespace {

// Reports the percentage; false when the work is to stop.
bool reportUK(TprogressReport* progress, int32_t percent) {
  if (!progress) return true;
  progress->percent(percent);
  return !progress->cancelled();
}

// Converts `grids` into `targetDir`, counting into `r`; progress from
// `from` to `to` percent. False when stopped.
bool ukImportGrids(const std::vector<std::string>& grids, const std::string& targetDir,
                   TukImportResult& r, TprogressReport* progress, double from, double to) {
  for (size_t i = 0; i < grids.size(); ++i) {
    if (!reportUK(progress, int32_t(from + (to - from) * double(i) / double(grids.size())))) {
      r.stopped = true;
      return false;
    }
    std::string why;
    if (ukConvertAsc(grids[i], targetDir, why))
      ++r.converted;
    else
      r.failed.push_back(ukImportBaseName(grids[i]) + ": " + why);
  }
  return true;
}

bool ukImportMakeDir(const std::string& dir, TukImportResult& r) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    r.message = "cannot make the folder " + dir;
    return false;
  }
  return true;
}

} // namespace

TukImportResult ukImportAscFolder(const std::string& folder, const std::string& targetDir,
                                  TprogressReport* progress) {
  TukImportResult r;
  const std::vector<std::string> grids = ukListFiles(folder, "asc", false);
  if (grids.empty()) {
    r.message = "no ASC files found";
    return r;
  }
  if (!ukImportMakeDir(targetDir, r)) return r;
  ukImportGrids(grids, targetDir, r, progress, 0, 100);
  r.finish("These grids were not imported:");
  return r;
}

TukImportResult ukImportZippedAscFolder(const std::string& folder, const std::string& targetDir,
                                        TukUnpackBudget budget, TprogressReport* progress) {
  TukImportResult r;
  const std::vector<std::string> zips = ukListFiles(folder, "zip", true);
  if (zips.empty()) {
    r.message = "no ZIP files found";
    return r;
  }
  TukWorkDir work;
  if (!work.ok()) {
    r.message = work.why;
    return r;
  }
  std::vector<std::string> bad;
  bool made = false;
  for (size_t n = 0; n < zips.size(); ++n) {
    const double from = 100.0 * double(n) / double(zips.size());
    const double to = 100.0 * double(n + 1) / double(zips.size());
    if (!reportUK(progress, int32_t(from))) {
      r.stopped = true;
      break;
    }
    const std::string into = work.dir() + std::to_string(n) + "/";
    std::error_code ec;
    fs::create_directory(into, ec);
    std::string why;
    if (ec || !ukUnpackTree(zips[n], into, budget, why)) {
      bad.push_back(ec ? ukImportBaseName(zips[n]) + ": " + ec.message() : why);
    } else {
      const std::vector<std::string> grids = ukListFiles(into, "asc", true);
      if (!grids.empty() && !made) {
        if (!ukImportMakeDir(targetDir, r)) return r;
        made = true;
      }
      if (!ukImportGrids(grids, targetDir, r, progress, from, to)) break;
    }
    fs::remove_all(into, ec);
  }
  if (r.converted == 0 && r.failed.empty() && !r.stopped) r.message = "no ASC files found";
  r.finish("These grids were not imported:");
  if (!bad.empty()) {
    std::string m = "These archives were refused:";
    for (const std::string& b : bad) m += "\n" + b;
    r.message = r.message.empty() ? m : r.message + "\n" + m;
  }
  return r;
}

TukImportResult ukImportZipsInto(const std::string& folder, const std::string& targetDir,
                                 TukUnpackBudget budget, TprogressReport* progress) {
  TukImportResult r;
  const std::vector<std::string> zips = ukListFiles(folder, "zip", true);
  if (zips.empty()) return r;
  TukWorkDir work;
  if (!work.ok()) {
    r.message = work.why;
    return r;
  }
  if (!ukImportMakeDir(targetDir, r)) return r;
  for (size_t n = 0; n < zips.size(); ++n) {
    if (!reportUK(progress, int32_t(100 * n / zips.size()))) {
      r.stopped = true;
      break;
    }
    const std::string into = work.dir() + std::to_string(n) + "/";
    std::error_code ec;
    fs::create_directory(into, ec);
    Tzip z;
    z.maxUnzipSize = budget.bytes;
    if (ec || !z.unzip(zips[n], into)) {
      std::string why = ec ? ec.message() : userText(z.err());
      if (why.rfind("unzip: ", 0) == 0) why = why.substr(7);
      r.failed.push_back(ukImportBaseName(zips[n]) + ": " + why);
      fs::remove_all(into, ec);
      continue;
    }
    uint64_t bytes = 0;
    int64_t files = 0;
    ukImportMeasure(into, bytes, files);
    budget.bytes = bytes > budget.bytes ? 0 : budget.bytes - bytes;
    // Every unpacked file, folders kept, into the target.
    std::string why;
    for (fs::recursive_directory_iterator it(into, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path rel = fs::relative(it->path(), into, ec);
      if (ec) break;
      const fs::path dest = fs::path(targetDir) / rel;
      std::error_code e2;
      if (it->is_directory(e2)) {
        fs::create_directories(dest, e2);
      } else if (it->is_regular_file(e2)) {
        if (fs::is_directory(fs::symlink_status(dest, e2))) {
          why = "a folder stands where " + rel.string() + " goes";
          continue;
        }
        fs::rename(it->path(), dest, e2);
        if (e2) {
          // another file system: copy, then drop the unpacked one
          e2.clear();
          std::string cause;
          if (!platform::copyFileReplacing(it->path().string(), dest.string(), cause) &&
              why.empty())
            why = "cannot place " + rel.string() + ": " + cause;
        }
      }
      if (e2 && why.empty()) why = "cannot place " + rel.string() + ": " + e2.message();
    }
    if (!why.empty())
      r.failed.push_back(ukImportBaseName(zips[n]) + ": " + why);
    else
      ++r.converted;
    fs::remove_all(into, ec);
  }
  r.finish("These archives were not imported:");
  return r;
}

std::string ukProductName(int32_t libraryCode) {
  switch (libraryCode) {
  case uklib::os_openmap:
    return "OS OpenMap Local";
  case uklib::os_vectormaplocal:
    return "OS VectorMap Local";
  case uklib::os_mastermap:
    return "OS MasterMap Topography";
  case uklib::uk_landregistry:
    return "Land Registry INSPIRE";
  default:
    return {};
  }
}

namespace {

std::string ukImportProductOf(int32_t gml) {
  switch (gml) {
  case gml_openmap:
    return "OS OpenMap Local";
  case gml_local:
    return "OS VectorMap Local";
  case gml_master:
    return "OS MasterMap Topography";
  case gml_openroads:
    return "OS Open Roads";
  case gml_openrivers:
    return "OS Open Rivers";
  case gml_inspire:
    return "INSPIRE";
  default:
    return "an unknown product";
  }
}

// A Registers of Scotland shapefile into a drawing whose captions are each
// object's first attribute.
bool ukImportShapefile(const std::string& file, const std::string& target, std::string& why) {
  TgobArray g;
  TReadShp shp;
  if (!shp.Read(g, file)) {
    why = shp.err().empty() ? "cannot be read as a shapefile" : shp.err();
    return false;
  }
  if (g.count() == 0) {
    why = "holds no objects";
    return false;
  }
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) ob->setcol(col_caption, ob->getcol(0));
  TwriteDra w;
  if (!w.write(g, target)) {
    why = w.err().empty() ? "cannot write " + target : w.err();
    return false;
  }
  return true;
}

} // namespace

int32_t ukImportProductFile(int32_t libraryCode, const std::string& file, const std::string& target,
                            std::string& why) {
  std::error_code ec;
  const auto src = fs::last_write_time(file, ec);
  if (ec) {
    why = "cannot be read";
    return -1;
  }
  const auto dst = fs::last_write_time(target, ec);
  if (!ec && src <= dst) return 0;
  const int32_t type = osFileTypes().getFileType(file);
  if (libraryCode == uklib::uk_landregistry && type == file_shp)
    return ukImportShapefile(file, target, why) ? 1 : -1;
  if (type != file_gml) {
    why = "is not a GML file";
    return -1;
  }
  const int32_t product = gmlDetect(file);
  bool ok = false;
  std::string cause;
  auto mismatch = [&]() {
    why = "is " + ukImportProductOf(product) + ", not " + ukProductName(libraryCode);
    return -1;
  };
  switch (libraryCode) {
  case uklib::os_openmap: {
    if (product != gml_openmap) return mismatch();
    TOpenMap r;
    ok = r.convert(file, target);
    cause = r.err();
    break;
  }
  case uklib::os_vectormaplocal: {
    if (product != gml_local) return mismatch();
    TVectorMapLocal r;
    ok = r.convert(file, target);
    cause = r.err();
    break;
  }
  case uklib::os_mastermap: {
    if (product != gml_master) return mismatch();
    TMasterMap r;
    ok = r.convert(file, target);
    cause = r.err();
    break;
  }
  case uklib::uk_landregistry: {
    if (product != gml_inspire && product != gml_unknown) return mismatch();
    TgenericGML r;
    ok = r.convert(file, target);
    cause = r.err();
    break;
  }
  default:
    why = "no library takes it";
    return -1;
  }
  if (!ok) {
    why = cause.empty() ? "cannot be converted" : cause;
    return -1;
  }
  if (!fs::exists(target, ec)) {
    why = "holds nothing to draw";
    return -1;
  }
  return 1;
}

} // namespace korvane
