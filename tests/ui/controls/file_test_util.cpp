#include "tests/ui/controls/file_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ui/controls/r_edit_file.h"

namespace kvui {

PublicDir::PublicDir() {
  char tmpl[] = "/tmp/kv-filedlg-XXXXXX";
  if (::mkdtemp(tmpl)) {
    ::chmod(tmpl, 0755);
    dir = std::string(tmpl) + "/";
  }
}

PublicDir::~PublicDir() {
  if (dir.empty()) return;
  std::error_code ec;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.is_directory(ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}

void asUnprivileged(const std::function<void()>& step) {
  if (::geteuid() != 0) {
    step();
    return;
  }
  const bool switched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  step();
  if (switched) {
    (void)::seteuid(0);
    (void)::setegid(0);
  }
}

void makeFixture(const std::string& dir, const std::vector<std::pair<std::string, size_t>>& items) {
  for (const auto& [name, size] : items) {
    if (!name.empty() && name.back() == '/')
      std::filesystem::create_directories(dir + name);
    else {
      std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
      kvtest::writeFile(dir + name, std::string(size, 'x'));
    }
  }
}

GroupStore::GroupStore() {
  korvane::groupDirs.getrecent = [this](const std::string& g) {
    auto it = folders.find(g);
    return it == folders.end() ? std::string() : it->second;
  };
  korvane::groupDirs.setRecent = [this](const std::string& g, const std::string& f) {
    folders[g] = f;
  };
}

GroupStore::~GroupStore() {
  korvane::groupDirs = {};
}

} // namespace kvui
