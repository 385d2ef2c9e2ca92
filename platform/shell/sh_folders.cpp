#include "platform/shell/sh_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvane::platform {

namespace {

namespace fs = std::filesystem;

std::string withSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string h = envText("HOME");
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) h = "/";
  return withSlash(h);
}

// XDG_DOCUMENTS_DIR from the user-dirs setting; empty when absent. Values take
// the form "$HOME/Documents" or an absolute path, in double quotes.
std::string userDirsDocuments() {
  std::string config = envText("XDG_CONFIG_HOME");
  config = config.empty() ? homeFolder() + ".config/" : withSlash(config);
  std::ifstream in(config + "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string v = line.substr(start + key.size());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME/", 0) == 0)
      v = homeFolder() + v.substr(6);
    else if (v == "$HOME")
      v = homeFolder();
    if (v.empty() || v.front() != '/') return {};
    return v;
  }
  return {};
}

} // namespace

std::string documentsFolder() {
  std::string d = envText("XDG_DOCUMENTS_DIR");
  if (d.empty()) d = userDirsDocuments();
  if (d.empty()) d = homeFolder() + "Documents";
  d = withSlash(d);
  std::error_code ec;
  fs::create_directories(d, ec);
  return d;
}

std::string localAppDataFolder() {
  const std::string d = envText("XDG_DATA_HOME");
  return d.empty() ? homeFolder() + ".local/share/" : withSlash(d);
}

std::string commonAppDataFolder() {
  const std::string d = envText("XDG_STATE_HOME");
  return d.empty() ? homeFolder() + ".local/state/" : withSlash(d);
}

std::string tempFolder() {
  std::string d = envText("TMPDIR");
  if (d.empty()) {
    std::error_code ec;
    d = fs::temp_directory_path(ec).string();
    if (ec || d.empty()) d = "/tmp";
  }
  return withSlash(d);
}

std::string programPath() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string programFolder() {
  const std::string p = programPath();
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string userName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  std::string u = envText("USER");
  if (u.empty()) u = envText("LOGNAME");
  return u;
}

std::string computerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

} // namespace korvane::platform
