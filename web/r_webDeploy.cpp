// The deployment file of the web services and the Data Hub key.
#include "web/r_webDeploy.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "foundation/r_messages.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "platform/core/pl_error.h"
#include "platform/shell/sh_secrets.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

std::string webDeployTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) ++a;
  while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool webDeployPrintable(const std::string& v) {
  for (unsigned char c : v)
    if (c <= ' ' || c >= 127) return false;
  return true;
}

// A server value: "host" alone is https; the scheme must be http or https
// and every character printable and not blank; the trailing '/' is dropped.
bool webDeployServer(const std::string& value, std::string& out, std::string& why) {
  std::string v = value;
  const std::string lower = asciiLower(v);
  if (lower.find("://") == std::string::npos)
    v = "https://" + v;
  else if (lower.rfind("https://", 0) != 0 && lower.rfind("http://", 0) != 0) {
    why = "only http and https servers are used";
    return false;
  }
  for (unsigned char c : v)
    if (c <= ' ' || c >= 127) {
      why = "a server holds a blank or a control character";
      return false;
    }
  // the scheme in lower case, as the transport and the checks compare it
  for (size_t i = 0; i < v.find("://"); ++i) v[i] = asciiFold(v[i]);
  while (!v.empty() && v.back() == '/') v.pop_back();
  if (v.size() <= 8 || v.substr(v.find("://") + 3).empty()) {
    why = "a server without a host";
    return false;
  }
  out = v;
  return true;
}

std::unique_ptr<TwebDeploy> webDeployCurrent;

// A number of seconds from 1 to `most` written in digits alone; 0 for any
// other text.
int32_t webDeploySeconds(const std::string& value, int32_t most) {
  int32_t v = 0;
  for (unsigned char c : value) {
    if (!std::isdigit(c)) return 0;
    v = std::min(v * 10 + (c - '0'), most + 1);
  }
  return v <= most ? v : 0;
}

} // namespace

bool parseWebDeploy(const std::string& text, TwebDeploy& out, std::string& why) {
  why.clear();
  size_t pos = 0;
  int32_t lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = webDeployTrim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    const std::string at = "line " + std::to_string(lineNo) + ": ";
    if (eq == std::string::npos) {
      why = at + "not \"name = value\"";
      return false;
    }
    const std::string name = asciiLower(webDeployTrim(line.substr(0, eq)));
    const std::string value = webDeployTrim(line.substr(eq + 1));
    std::string* server = nullptr;
    if (name == "what3words")
      server = &out.what3words;
    else if (name == "openstreetmap")
      server = &out.openStreetMap;
    else if (name == "opentopomap")
      server = &out.openTopoMap;
    else if (name == "world imagery")
      server = &out.worldImagery;
    else if (name == "data hub")
      server = &out.dataHub;
    else if (name == "vendor site")
      server = &out.vendorSite;
    else if (name == "os downloads")
      server = &out.osDownloads;
    if (server) {
      if (value.empty()) {
        server->clear();
        continue;
      }
      std::string w;
      if (!webDeployServer(value, *server, w)) {
        why = at + w;
        return false;
      }
    } else if (name == "terrain archive") {
      if (value.empty() || value[0] != '/' || value.find("..") != std::string::npos ||
          !webDeployPrintable(value)) {
        why = at + "terrain archive is not a path beginning with '/'";
        return false;
      }
      out.terrainPath = value;
    } else if (name == "terrain length" || name == "terrain unpacked") {
      int64_t v = 0;
      bool digits = !value.empty() && value.size() <= 15;
      for (unsigned char c : value) digits = digits && std::isdigit(c);
      if (digits)
        for (unsigned char c : value) v = v * 10 + (c - '0');
      if (!digits || v <= 0) {
        why = at + name + " is not a positive number of bytes";
        return false;
      }
      (name == "terrain length" ? out.terrainLength : out.terrainUnpacked) = v;
    } else if (name == "terrain sha256") {
      std::string h = asciiLower(value);
      bool hex = h.size() == 64;
      for (unsigned char c : h) hex = hex && std::isxdigit(c);
      if (!hex) {
        why = at + "terrain sha256 is not 64 hexadecimal digits";
        return false;
      }
      out.terrainSha256 = h;
    } else if (name == "ca file") {
      out.caFile = value;
    } else if (name == "data hub key file") {
      out.dataHubKeyFile = value;
    } else if (name == "connect limit" || name == "stall limit" || name == "download limit" ||
               name == "lookup limit") {
      const bool whole = name == "download limit" || name == "lookup limit";
      const int32_t most = whole ? 3600 : 600;
      const int32_t v = webDeploySeconds(value, most);
      if (v < 1) {
        why = at + name + " is not a number of seconds from 1 to " + std::to_string(most);
        return false;
      }
      (name == "connect limit"    ? out.connectLimit
       : name == "stall limit"    ? out.stallLimit
       : name == "download limit" ? out.downloadLimit
                                  : out.lookupLimit) = v;
    } else {
      why = at + "unknown name \"" + name.substr(0, 40) + "\"";
      return false;
    }
  }
  return true;
}

std::string webDeployFile() {
  if (!osExists()) return {};
  // A run without a window has a configuration folder of its own; it reads
  // the deployment file of the user's configuration folder, as the window does.
  std::string prog = osFiles().appname();
  for (char& c : prog)
    if (c == ' ') c = '_';
  const std::string user = osFiles().documents.empty()
                               ? std::string()
                               : osFiles().documents + "Korvane/configuration/" + prog + "/";
  for (const std::string& dir : {osFiles().configdir(), user, osFiles().basedir()})
    if (!dir.empty() && osFiles().FileExists(dir + "deployment.ini")) return dir + "deployment.ini";
  return {};
}

void reloadWebDeploy() {
  auto d = std::make_unique<TwebDeploy>();
  const std::string file = webDeployFile();
  if (!file.empty()) {
    std::string why;
    const std::string text = osFiles().ReadTextFile(file);
    if (!parseWebDeploy(text, *d, why)) {
      log("web deployment file " + file + ": " + why);
      *d = TwebDeploy{};
    }
  }
  webDeployCurrent = std::move(d);
}

const TwebDeploy& webDeploy() {
  if (!webDeployCurrent) reloadWebDeploy();
  return *webDeployCurrent;
}

bool dataHubKey(std::string& key, std::string& why) {
  why.clear();
  key.clear();
  if (platform::loadSecret("os data hub key", key) && !key.empty()) return true;
  key.clear();
  const std::string file = webDeploy().dataHubKeyFile;
  if (file.empty()) return false;
  std::string text;
  if (!platform::readPrivateFile(file, text)) {
    why = "the Data Hub key file: " + platform::lastError();
    return false;
  }
  key = webDeployTrim(text);
  for (unsigned char c : key)
    if (!std::isalnum(c)) {
      key.clear();
      why = "the Data Hub key file " + file + " holds more than letters and digits";
      return false;
    }
  return !key.empty();
}

} // namespace korvane
