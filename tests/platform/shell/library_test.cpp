// Run-time loading of system libraries by soname: the first name the loader
// finds wins, names that carry a folder are refused, and every failure
// leaves its cause in lastError.
#include <string>
#include <vector>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_library.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

namespace {

struct LoadCase {
  const char* id;
  std::vector<std::string> names;
  const char* loaded; // the name that loads; nullptr: none
  const char* error;  // a part of lastError when none loads
};

const LoadCase kLoadCases[] = {
    {"system-1.1", {"libsqlite3.so.0"}, "libsqlite3.so.0", nullptr},
    {"system-1.2", {"libkv-absent.so.7", "libsqlite3.so.0"}, "libsqlite3.so.0", nullptr},
    {"system-2.1", {"libkv-absent.so.7"}, nullptr, "cannot load \"libkv-absent.so.7\""},
    {"system-2.2",
     {"libkv-absent.so.7", "libkv-absent.so.8"},
     nullptr,
     "cannot load \"libkv-absent.so.7\" or \"libkv-absent.so.8\": "},
    {"system-2.3", {}, nullptr, "no library name given"},
    // a folder in the name would let it choose the file; refused before any
    // name is tried
    {"system-3.1",
     {"./libsqlite3.so.0"},
     nullptr,
     "not a bare library name: \"./libsqlite3.so.0\""},
    {"system-3.2",
     {"libkv-absent.so.7", "/usr/lib/x86_64-linux-gnu/libsqlite3.so.0"},
     nullptr,
     "not a bare library name"},
    {"system-3.3", {""}, nullptr, "not a bare library name: \"\""},
};

} // namespace

TEST(Library, LoadsSystemLibrariesByBareNameOnly) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.id);
    clearLastError();
    std::string loaded = "stale";
    TlibraryHandle h = loadSystemLibrary(c.names, &loaded);
    if (c.loaded) {
      ASSERT_NE(h, nullptr) << lastError();
      EXPECT_EQ(loaded, c.loaded);
      EXPECT_NE(librarySymbol(h, "sqlite3_libversion"), nullptr) << lastError();
      freeLibrary(h);
    } else {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(loaded, "");
      EXPECT_NE(lastError().find(c.error), std::string::npos) << lastError();
    }
  }
}

TEST(Library, MissingSymbolIsAnError) {
  TlibraryHandle h = loadSystemLibrary({"libsqlite3.so.0"});
  ASSERT_NE(h, nullptr) << lastError();
  clearLastError();
  EXPECT_EQ(librarySymbol(h, "sqlite3_kv_no_such_entry"), nullptr);
  EXPECT_NE(lastError().find("library has no \"sqlite3_kv_no_such_entry\""), std::string::npos)
      << lastError();
  EXPECT_EQ(librarySymbol(nullptr, "sqlite3_libversion"), nullptr);
  EXPECT_EQ(lastError(), "no library or symbol name");
  freeLibrary(h);
}
