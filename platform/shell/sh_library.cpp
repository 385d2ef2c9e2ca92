// Shared libraries through the dynamic loader.
#include "platform/shell/sh_library.h"

#include <dlfcn.h>

#include "platform/core/pl_error.h"

namespace korvane::platform {

namespace {

std::string loaderError(const std::string& what) {
  const char* e = dlerror();
  return what + (e ? std::string(": ") + e : std::string());
}

} // namespace

TlibraryHandle loadLibrary(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    fail("library path is not absolute: \"" + path + "\"");
    return nullptr;
  }
  dlerror();
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) fail(loaderError("cannot load \"" + path + "\""));
  return h;
}

TlibraryHandle loadedLibrary(const std::string& path) {
  if (path.empty() || path.front() != '/') return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

void* librarySymbol(TlibraryHandle library, const char* name) {
  if (!library || !name) {
    fail("no library or symbol name");
    return nullptr;
  }
  dlerror();
  void* p = dlsym(library, name);
  if (!p) fail(loaderError(std::string("library has no \"") + name + "\""));
  return p;
}

void freeLibrary(TlibraryHandle library) {
  if (library) dlclose(library);
}

const char* libraryExtension() {
  return ".so";
}

} // namespace korvane::platform
