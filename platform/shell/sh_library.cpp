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

TlibraryHandle loadSystemLibrary(const std::vector<std::string>& names, std::string* loaded) {
  if (loaded) loaded->clear();
  if (names.empty()) {
    fail("no library name given");
    return nullptr;
  }
  for (const std::string& name : names)
    if (name.empty() || name.find('/') != std::string::npos) {
      fail("not a bare library name: \"" + name + "\"");
      return nullptr;
    }
  // A bare name makes the loader search the system library path, never the
  // working folder.
  std::string tried, causes;
  for (const std::string& name : names) {
    dlerror();
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (loaded) *loaded = name;
      return h;
    }
    const char* e = dlerror();
    tried += (tried.empty() ? "\"" : " or \"") + name + "\"";
    causes += (causes.empty() ? "" : "; ") + std::string(e ? e : "not found");
  }
  fail("cannot load " + tried + ": " + causes);
  return nullptr;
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
