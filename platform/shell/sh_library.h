#pragma once
// Run-time loading of optional shared libraries (SDKs that may or may not be
// installed beside the program). Libraries are always loaded by full path, so
// the system's search path never decides which file runs.
#include <string>

namespace korvane::platform {

using TlibraryHandle = void*;

// Loads the library at `path` (a full path). nullptr with the cause recorded
// when the file is missing or cannot be loaded.
TlibraryHandle loadLibrary(const std::string& path);
// The handle of the library at `path` when the process has loaded it already
// (the caller then holds one more reference); nullptr otherwise.
TlibraryHandle loadedLibrary(const std::string& path);
// The address of an exported symbol; nullptr with the cause recorded when the
// library does not export it.
void* librarySymbol(TlibraryHandle library, const char* name);
// Drops one reference to the library; nullptr is ignored.
void freeLibrary(TlibraryHandle library);
// The file-name extension of shared libraries on this platform (".so").
const char* libraryExtension();

} // namespace korvane::platform
