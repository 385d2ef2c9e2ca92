#pragma once
// Run-time loading of optional shared libraries: SDKs that may or may not be
// installed beside the program, loaded by full path, and system libraries
// (SQLite), loaded by their bare soname from the system library path only.
// A failure returns nullptr and records its cause with setLastError.
#include <string>
#include <vector>

namespace korvane::platform {

using TlibraryHandle = void*;

// Loads the library at `path` (a full path). nullptr with the cause recorded
// when the file is missing or cannot be loaded.
TlibraryHandle loadLibrary(const std::string& path);
// The handle of the library at `path` when the process has loaded it already
// (the caller then holds one more reference); nullptr otherwise.
TlibraryHandle loadedLibrary(const std::string& path);
// Loads the first of `names` that the dynamic loader finds on the system
// library path. Each name is a bare file name (a soname such as
// "libsqlite3.so.0"); a name that is empty or holds '/' is refused, so that
// neither the working folder nor a folder named by outside input decides which
// file runs. `loaded`, when given, receives the name that loaded. nullptr with
// the cause recorded (the names tried and the loader's text) when none loads.
TlibraryHandle loadSystemLibrary(const std::vector<std::string>& names,
                                 std::string* loaded = nullptr);
// The address of an exported symbol; nullptr with the cause recorded when the
// library does not export it.
void* librarySymbol(TlibraryHandle library, const char* name);
// Drops one reference to the library; nullptr is ignored.
void freeLibrary(TlibraryHandle library);
// The file-name extension of shared libraries on this platform (".so").
const char* libraryExtension();

} // namespace korvane::platform
