#pragma once
// The imports behind the UK library set-up pages: ESRI ASCII grids, plain or
// in archives (archives inside archives followed one level deep), into
// terrain tiles; archives of ready-made tiles into a library folder; product
// files (GML of the Ordnance Survey products, Land Registry INSPIRE GML and
// Registers of Scotland shapefiles) into drawing files.
//
// Archives are unpacked by Tzip (no absolute name, no "..", no link) into a
// fresh private work folder under the temporary folder, never into the
// library, with the bytes and files of the whole tree bounded. A grid or
// file that fails is skipped, named in the result's one message, and leaves
// nothing written for it. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// A fresh folder of mode 0700 under the temporary folder; removed with all
// it holds when freed. ok() is false (cause in why) when it cannot be made.
class TukWorkDir {
public:
  TukWorkDir();
  ~TukWorkDir();
  TukWorkDir(const TukWorkDir&) = delete;
  TukWorkDir& operator=(const TukWorkDir&) = delete;
  bool ok() const { return !fdir.empty(); }
  const std::string& dir() const { return fdir; } // ends in '/'
  std::string why;

private:
  std::string fdir;
};

// What one archive tree may unpack to, shared by every archive of an import.
struct TukUnpackBudget {
  static constexpr uint64_t defaultBytes = uint64_t(8) << 30;
  uint64_t bytes = defaultBytes; // bytes still allowed
  int64_t files = 200000;        // files still allowed
};

// Unpacks the archive `zip` into the existing empty folder `into`, then each
// archive (".zip", letter case ignored) found in it, each into a folder of
// its own beside it ("<name>.d/"), removing the inner archive; archives
// inside those stay packed. False, with `why` naming the archive that
// failed and its cause, on the first refusal; what was unpacked stays in
// `into` for the caller's work folder to remove.
bool ukUnpackTree(const std::string& zip, const std::string& into, TukUnpackBudget& budget,
                  std::string& why);

// The files of extension `ext` (no dot, letter case ignored) in `dir`, and
// with `recursive` in its sub-folders (links to folders not followed),
// sorted by path. Hidden files are left out.
std::vector<std::string> ukListFiles(const std::string& dir, const std::string& ext,
                                     bool recursive);

// The outcome of an import: how many items were converted or unpacked, and
// the message shown once at the end (empty when everything went well).
struct TukImportResult {
  int32_t converted = 0;
  std::vector<std::string> failed; // "name: cause", in order
  std::string message;             // "no ASC files found", or the failures
  bool stopped = false;            // the progress asked to stop
  // Builds `message` from `failed` under `heading` (when any failed).
  void finish(const std::string& heading);
};

// Progress: 0..100; the work stops when the report says it is cancelled.
class TprogressReport;

// Reads `ascFile` as an ESRI ASCII grid and writes it as the terrain tile
// `targetDir` + its name without extension + ".ter" (replaced only when the
// new file is complete). False with `why` when the grid is invalid or the
// tile cannot be written; nothing is left behind then.
bool ukConvertAsc(const std::string& ascFile, const std::string& targetDir, std::string& why);

// The ".asc" files directly in `folder` into `targetDir` (made when
// missing). No grid: message "no ASC files found" and nothing changes.
TukImportResult ukImportAscFolder(const std::string& folder, const std::string& targetDir,
                                  TprogressReport* progress = nullptr);

// The ".zip" files in `folder` and its sub-folders: each is unpacked into a
// private work folder and every ".asc" of it (and of the archives it holds)
// converted into `targetDir`. No archive: "no ZIP files found"; archives but
// no grid: "no ASC files found"; a refused archive is named in the message.
TukImportResult ukImportZippedAscFolder(const std::string& folder, const std::string& targetDir,
                                        TukUnpackBudget budget = {},
                                        TprogressReport* progress = nullptr);

// The ".zip" files in `folder` and its sub-folders unpacked into
// `targetDir` (made when missing): each archive is unpacked whole into a
// private work folder and its files moved into the target only when it
// unpacked completely. No archive: converted 0 and no message.
TukImportResult ukImportZipsInto(const std::string& folder, const std::string& targetDir,
                                 TukUnpackBudget budget = {}, TprogressReport* progress = nullptr);

// The product a library of code 10, 11, 12 or 20 accepts, by name.
std::string ukProductName(int32_t libraryCode);

// Imports one product file for library `libraryCode` into the drawing file
// `target`: 0 when the target is newer than the file (nothing done), 1 when
// converted, -1 with `why` when the file is of another product, cannot be
// read or the drawing cannot be written (the target then unchanged).
int32_t ukImportProductFile(int32_t libraryCode, const std::string& file, const std::string& target,
                            std::string& why);

} // namespace korvane
