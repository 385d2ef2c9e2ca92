#pragma once
// Zip archives and gzip data: `Tzip` packs a list of files into a standard
// zip archive (one Deflate entry per file) and extracts an archive into a
// folder, refusing entries that would land outside it; it also inflates gzip
// files for the text-file unpacker.
//
// Failures never throw: operations return false with the cause in `err()`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class Tzip : public TzqObject {
public:
  // Total bytes one extraction or inflation may write: 4 GiB.
  static constexpr uint64_t defaultMaxUnzipSize = uint64_t(4) << 30;

  Tzip() = default;

  // Appends `filename` to the list; its entry takes the file's own name
  // without folder.
  void add(const std::string& filename);
  // Appends "filename|newName": the file is packed as the entry `newName`.
  void add(const std::string& filename, const std::string& newName);
  // zipList(list, target), then empties the list (also on failure).
  bool zip(const std::string& target);
  // Writes the archive `target` anew with one Deflate entry per line of
  // `source`, in order. A line is "file" or "file|entry name" (both parts
  // trimmed, double quotes removed). An empty list writes an empty archive.
  // False, leaving any earlier `target` in place, when a file cannot be read,
  // two entries share a name or the archive cannot be written.
  bool zipList(const TStrings& source, const std::string& target);
  // Writes the archive `target` anew with the one file `source` under its own name.
  bool zipFile(const std::string& source, const std::string& target);
  // Extracts every entry of the archive `source` into the existing folder
  // `targetdir`, making sub-folders and replacing existing files. Nothing is
  // extracted when any entry has an absolute name, a ".." component or is a
  // link, when a folder it passes through inside `targetdir` is a link or not
  // a folder, or when the sizes it declares exceed `maxUnzipSize`; extraction
  // stops with false when the bytes really written pass that limit.
  // Entry names with '\' are read as '/' separated.
  bool unzip(const std::string& source, const std::string& targetdir);
  // Inflates the gzip file `source` (every member of it) into `out`. False
  // when the file is missing, not gzip, corrupt, truncated or inflates past
  // `maxUnzipSize`.
  bool gunzip(const std::string& source, std::string& out);
  // The same, handing the inflated bytes to `sink` in pieces of at most
  // 64 KiB as they are decoded, so memory stays bounded whatever the file
  // expands to. Pieces already handed on stay with the sink when a later
  // failure is found. Also false when `sink` returns false.
  bool gunzip(const std::string& source,
              const std::function<bool(const char* data, size_t size)>& sink);

  TStrings list;                               // what `zip` packs: "file" or "file|entry name"
  uint64_t maxUnzipSize = defaultMaxUnzipSize; // bytes; limit of unzip and gunzip
};

} // namespace korvane
