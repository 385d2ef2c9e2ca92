#pragma once
// Shared fixture of the SQLite layer tests: a fresh folder, the environment
// object, and the sqlite3 shell as judge.
#include <string>

#include "foundation/r_base.h"
#include "storage/r_sqlite.h"
#include "tests/common/kvtest.h"

namespace kvsqlite {

class SqliteTest : public ::testing::Test {
protected:
  void SetUp() override {
    korvane::createOs();
    dir = kvtest::freshDir("sqlite");
  }
  // Frees the environment and with it the shared settings database, as the
  // program does at exit (before the SQLite binding goes).
  void TearDown() override { korvane::freeOs(); }
  std::string path(const std::string& name) const { return dir + name; }
  // Opens a database file with error dialogs kept quiet (reports still land in lastError).
  static void open(korvane::TliteDB& d, const std::string& file) {
    d.suppressErrorMessages = true;
    d.setfile(file);
  }
  // The sqlite3 shell's output for one command on a file.
  static std::string shell(const std::string& file, const std::string& cmd) {
    return kvtest::runTool({"sqlite3", file, cmd}).out;
  }
  std::string dir;
};

} // namespace kvsqlite
