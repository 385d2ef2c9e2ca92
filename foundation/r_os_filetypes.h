#pragma once
// The environment object's file-type topic: the file-type codes of names
// and extensions, their classes and descriptions, and the field data types.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <string>

namespace korvane {

class TosFileTypes {
public:
  // File-type codes `file_*` and field data types `ft*` (foundation/r_fileTypes.h).
  // Type of a file name, bare extension or pseudo-extension; 0 for "".
  int32_t getFileType(const std::string& name) const { return getFileTypeEx(name, 0); }
  // The same with `def` when no key matches; an existing file that matches
  // nothing is tested for a USGS DOQ header when def is 0.
  int32_t getFileTypeEx(const std::string& name, int32_t def) const;
  // Extension written for the code, without the dot ("*" when it has none).
  std::string getEXT(int32_t ftype) const;
  // File-dialog description, through the wording lookup (group "file types").
  std::string fileDescription(int32_t code);
  int32_t FileClass(int32_t fType) const; // file_class_* 0..6
  std::string fileclassName(int32_t value) const;
  std::string dataTypeStr(int32_t ftType) const; // empty for unnamed codes
  int32_t dataTypeFromStr(const std::string& s) const;
  int32_t genericType(int32_t ftType) const; // the storage type
  // ---- end file-type table ----

protected:
  TosFileTypes() = default;
  ~TosFileTypes() = default;
  TosFileTypes(const TosFileTypes&) = delete;
  TosFileTypes& operator=(const TosFileTypes&) = delete;
};

// The filetypes topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosFileTypes& osFileTypes();

} // namespace korvane
