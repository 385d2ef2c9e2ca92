// The secret store. The fallback file "secrets" in <data folder>/korvane/
// (folder 0700, file 0600) holds one secret a line: the key and the value,
// each as lower-case hexadecimal bytes, separated by one blank.
#include "platform/shell/sh_secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>

#include <libsecret/secret.h>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/pl_save.h"

namespace korvane::platform {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.korvane.Secret",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// The Secret Service is asked only where a session bus runs; without one,
// libsecret would try to start a bus of its own.
bool serviceUsable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool unhex(const std::string& h, std::string& out) {
  if (h.size() % 2) return false;
  out.clear();
  auto v = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (size_t i = 0; i < h.size(); i += 2) {
    const int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out += char(a * 16 + b);
  }
  return true;
}

std::string storeFolder() {
  return localAppDataFolder() + "korvane/";
}
std::string storeFile() {
  return storeFolder() + "secrets";
}

// Reads the file store; a missing file is an empty store. Bad lines are skipped.
std::map<std::string, std::string> readStore() {
  std::map<std::string, std::string> m;
  std::ifstream in(storeFile());
  std::string line;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    std::string k, v;
    if (sp == std::string::npos || !unhex(line.substr(0, sp), k) || !unhex(line.substr(sp + 1), v))
      continue;
    m[k] = v;
  }
  return m;
}

// Writes the file store, a 0600 file, saved by rename over the old one.
bool writeStore(const std::map<std::string, std::string>& m) {
  const std::string dir = storeFolder();
  mkdir(localAppDataFolder().c_str(), 0700);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot make the secret store folder " + dir);
  chmod(dir.c_str(), 0700);
  // saved by rename, readable by its owner only from its first byte
  TsaveFile save;
  std::string why;
  if (!save.begin(storeFile(), why) || !save.setMode(0600, why))
    return fail("cannot write the secret store in " + dir + ": " + why);
  std::string text;
  for (const auto& [k, v] : m) text += hex(k) + " " + hex(v) + "\n";
  if (!save.write(text, why) || !save.commit(why))
    return fail("cannot write the secret store in " + dir + ": " + why);
  return true;
}

} // namespace

bool storeSecret(const std::string& key, const std::string& value) {
  if (serviceUsable()) {
    GError* err = nullptr;
    const std::string label = "Korvane: " + key;
    const gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), nullptr, &err, "key", key.c_str(), nullptr);
    if (err) g_error_free(err);
    if (ok) {
      // A copy left in the file by an earlier run without the service goes.
      auto m = readStore();
      if (m.erase(key)) writeStore(m);
      return true;
    }
  }
  auto m = readStore();
  m[key] = value;
  return writeStore(m);
}

bool loadSecret(const std::string& key, std::string& value) {
  if (serviceUsable()) {
    GError* err = nullptr;
    gchar* pw = secret_password_lookup_sync(schema(), nullptr, &err, "key", key.c_str(), nullptr);
    if (err) g_error_free(err);
    if (pw) {
      value = pw;
      secret_password_free(pw);
      return true;
    }
  }
  const auto m = readStore();
  const auto it = m.find(key);
  if (it == m.end()) return fail("no secret is stored under " + key);
  value = it->second;
  return true;
}

bool deleteSecret(const std::string& key) {
  if (serviceUsable()) {
    GError* err = nullptr;
    secret_password_clear_sync(schema(), nullptr, &err, "key", key.c_str(), nullptr);
    if (err) g_error_free(err);
  }
  auto m = readStore();
  if (!m.erase(key)) return true;
  return writeStore(m);
}

bool readPrivateFile(const std::string& path, std::string& text, size_t maxBytes) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return fail("cannot open " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
    ::close(fd);
    return fail(path + " is refused: a file that holds a key must be a regular file that only "
                       "its owner can read (mode 0600)");
  }
  if (st.st_size < 0 || size_t(st.st_size) > maxBytes) {
    ::close(fd);
    return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  text.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  text.resize(got);
  return true;
}

} // namespace korvane::platform
