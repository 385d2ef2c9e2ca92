// Test main shared by every test executable. Before any test runs it points
// HOME, the XDG folders and TMPDIR at a fresh temporary folder, so that no test
// reads or writes the real home folder, and works in a folder of its own there:
// ctest starts every process of an executable in the executable's source
// folder, where a file written by a relative name (under a configuration folder
// never set, say) would be seen by the processes beside it and left in the
// tree. The folder is removed at the end unless KORVANE_KEEP_TEST_HOME is set.
// The OpenMP tools the tests run get one thread each (OMP_THREAD_LIMIT).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace kvtest {
std::string& rootStorage();
}

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string base = fs::temp_directory_path().string();
  std::string tmpl = base + "/korvane-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    perror("mkdtemp");
    return 2;
  }
  const std::string root = tmpl + "/";
  kvtest::rootStorage() = root;
  const struct {
    const char* var;
    const char* sub;
  } dirs[] = {{"HOME", "home"},
              {"XDG_CONFIG_HOME", "home/.config"},
              {"XDG_DATA_HOME", "home/.local/share"},
              {"XDG_STATE_HOME", "home/.local/state"},
              {"XDG_CACHE_HOME", "home/.cache"},
              {"XDG_DOCUMENTS_DIR", "home/Documents"},
              {"XDG_RUNTIME_DIR", "runtime"},
              {"TMPDIR", "tmp"},
              {"PWD", "work"}};
  for (const auto& d : dirs) {
    std::string p = root + d.sub;
    fs::create_directories(p);
    chmod(p.c_str(), 0700);
    setenv(d.var, p.c_str(), 1);
  }
  if (chdir((root + "work").c_str()) != 0) {
    perror("chdir");
    return 2;
  }
  // The outside tools the tests judge with (tesseract, ImageMagick) spread a
  // call over every core in OpenMP threads that spin while they wait; with
  // tests run two per core the spinning threads take the processors from
  // the tests beside them. One thread a call; a value set outside stays.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  if (!std::getenv("KORVANE_KEEP_TEST_HOME")) {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  return rc;
}
