#pragma once
// Plain file routines for code that runs before the environment object
// exists or must not depend on it (the program log, the raw bitmap readers
// and writers): existence, numeric file handles, folder parts, file lists.
// File handles are POSIX descriptors; -1 means "no file". Positions and sizes
// are 32-bit: files of 2 GiB or more are not supported by the handle routines.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::r_fileBase {

// Special-folder codes of LocationOf (the platform's folder codes).
constexpr int32_t CSIDL_PERSONAL = 0x05, CSIDL_APPDATA = 0x1A, CSIDL_LOCAL_APPDATA = 0x1C,
                  CSIDL_COMMON_APPDATA = 0x23;
// The folder of a special-folder code, ending with '/': documents, the
// per-user configuration and data folders, and the common application data
// (state) folder; empty for a code this platform has no folder for.
std::string LocationOf(int32_t code);

// True for an existing file (links followed; a folder is not a file).
bool FileExists(const std::string& FileName);
// Text up to and including the last '/' or '\'; the whole name when it holds neither.
std::string ExtractFilePath(const std::string& FileName);
// Text after the last '/' or '\'; the whole name when it holds neither.
std::string ExtractFileName(const std::string& FileName);

// Opens for reading; true when f is not -1.
bool fileOpen(int32_t& f, const std::string& filename);
// Creates or truncates (mode 0644 less the umask); true when f is not -1.
bool fileCreate(int32_t& f, const std::string& filename);
// Opens for reading and writing at position 0, creating a missing file and
// clearing a read-only mark when needed; true when f is not -1.
bool Fileamend(int32_t& f, const std::string& filename);
bool FileClose(int32_t f);
// Reads up to `size` bytes; the number read (0 on failure).
uint32_t FileRead(int32_t f, void* v, uint32_t size);
// Writes `size` bytes; true when all were written.
bool FileWrite(int32_t f, const void* v, uint32_t size);
// Size in bytes, keeping the position; -1 on failure.
int32_t filesize(int32_t f);
// Moves to the absolute position; true when it is not negative.
bool FileSeek(int32_t f, int32_t position);
// The plain files `dir` + "*." + ext (one extension, case ignored; "*" for
// all), hidden files skipped, as full paths sorted by name; true when any.
bool FileList(const std::string& dir, const std::string& ext, std::vector<std::string>& items);
// Creation time (the last status change where the file system keeps none)
// as days since 30 December 1899 in universal time, even to 2 seconds; 0 for
// a name that is not an existing file.
double FileDateTime(const std::string& filename);

} // namespace korvane::r_fileBase
