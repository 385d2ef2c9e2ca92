// Twebman: the cache of web files (getFile, getformat, getbounds).
#include "layers/r_webFiles.h"

#include <cmath>
#include <cstdio>

#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "raster/r_ecw.h"
#include "graphics/r_georef.h"

namespace korvane {

namespace {

// 64-bit FNV-1a of the text.
uint64_t webHash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The data file's name from an address: the text after its last '/' or
// '\'; empty when that cannot be a file name of the cache.
std::string webFileName(const std::string& url) {
  const std::string name = osFiles().ExtractFileName(url);
  if (name.empty() || name == "." || name == "..") return "";
  for (unsigned char c : name)
    if (c < 32 || c == 127) return "";
  return name;
}

std::string webBlanksEscaped(const std::string& url) {
  std::string s;
  for (char c : url) s += c == ' ' ? std::string("%20") : std::string(1, c);
  return s;
}

// Side-file extensions of a data file type, separated by blanks.
const char* webSideExtensions(int32_t type) {
  switch (type) {
  case file_bmp:
    return "bpw";
  case file_tiff:
    return "tfw";
  case file_jpeg:
    return "jgw";
  case file_shp:
    return "shx dbf";
  default:
    return "";
  }
}

// The web file's address; empty when missing.
std::string webAddress(const std::string& webFile) {
  TZQini ini(webFile, true);
  return ini.readString("settings", "url", "");
}

// A date-time in the 2-second steps that file dates are kept in (0 stays 0).
double webFileDateStep(double dateTime) {
  if (dateTime == 0) return 0;
  int64_t t = std::llround((dateTime - 25569.0) * 86400.0); // Unix seconds
  t -= ((t % 2) + 2) % 2;
  return double(t) / 86400.0 + 25569.0;
}

} // namespace

std::function<std::unique_ptr<TwebDownload>()>& webFilesDownloader() {
  static std::function<std::unique_ptr<TwebDownload>()> make;
  return make;
}

Twebman::Twebman(std::unique_ptr<TwebDownload> downloader) : http(std::move(downloader)) {
  if (!http && webFilesDownloader()) http = webFilesDownloader()();
  // Without a configuration folder there is no cache: getFile then fails
  // rather than writing below the working folder.
  if (!osFiles().configdir().empty()) {
    cacheDir = osFiles().configdir() + "web files/";
    osFiles().MakeDirectory(cacheDir);
  }
}

Twebman::~Twebman() = default;

std::string Twebman::cacheFolderOf(const std::string& url) const {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)webHash(url));
  return cacheDir + hex + "/";
}

std::string Twebman::getFile(const std::string& webFile) {
  setproc("getFile");
  if (!osFiles().FileExists(webFile)) {
    seterr("no web file " + webFile);
    return "";
  }
  const std::string address = webAddress(webFile);
  const std::string name = webFileName(address);
  if (address.empty() || name.empty()) {
    seterr("no usable address in " + webFile);
    return "";
  }
  if (cacheDir.empty()) {
    seterr("no configuration folder for the web files' cache");
    return "";
  }
  if (!http) {
    seterr("no downloader for web files");
    return "";
  }
  const std::string url = webBlanksEscaped(address);
  const std::string folder = cacheFolderOf(address);
  osFiles().MakeDirectory(folder);
  const std::string result = folder + name;
  if (osFiles().FileExists(result)) {
    const double cached = osFiles().FileDateTime(result);
    const double server = webFileDateStep(http->URLdate(url));
    if (!(server > cached)) return result;
  }
  if (!http->getfile(url, result)) {
    seterr(http->err());
    return "";
  }
  // Side files: a missing or failing one is ignored.
  const size_t urlDot = url.rfind('.'), nameDot = result.rfind('.');
  if (urlDot != std::string::npos && nameDot != std::string::npos && nameDot > result.rfind('/')) {
    std::string exts = webSideExtensions(osFileTypes().getFileType(name));
    size_t p = 0;
    while (p < exts.size()) {
      size_t q = exts.find(' ', p);
      if (q == std::string::npos) q = exts.size();
      const std::string ext = exts.substr(p, q - p);
      http->getfile(url.substr(0, urlDot + 1) + ext, result.substr(0, nameDot + 1) + ext);
      p = q + 1;
    }
  }
  return result;
}

int32_t Twebman::getformat(const std::string& webFile) {
  if (!osFiles().FileExists(webFile)) return 0;
  return osFileTypes().getFileType(webFileName(webAddress(webFile)));
}

bool Twebman::getbounds(const std::string& webFile, double& x1, double& y1, double& x2,
                        double& y2) {
  setproc("getbounds");
  if (!osFiles().FileExists(webFile)) return false;
  {
    TZQini ini(webFile, true);
    if (ini.valueExists("settings", "min x")) {
      x1 = ini.readFloatUK("settings", "min x", 0);
      y1 = ini.readFloatUK("settings", "min y", 0);
      x2 = ini.readFloatUK("settings", "max x", 1000);
      y2 = ini.readFloatUK("settings", "max y", 1000);
      return true;
    }
  }
  const std::string local = getFile(webFile);
  if (local.empty()) return false;
  double mp = 0;
  bool ok = false;
  switch (osFileTypes().getFileType(local)) {
  case file_dra:
    ok = DraBounds(local, x1, y1, x2, y2);
    break;
  case file_bmp:
  case file_tiff:
  case file_jpeg:
    ok = getCalibration(local, x1, y1, x2, y2, mp);
    break;
  case file_shp:
    ok = GetShpBounds(local, x1, y1, x2, y2);
    break;
  case file_ecw:
    ok = getBounds(local, x1, y1, x2, y2);
    break;
  default:
    break;
  }
  if (!ok) return false;
  TZQini ini(webFile);
  ini.writeFloatUK("settings", "min x", x1);
  ini.writeFloatUK("settings", "min y", y1);
  ini.writeFloatUK("settings", "max x", x2);
  ini.writeFloatUK("settings", "max y", y2);
  ini.save(); // a failure to write is ignored: the bounds are still known
  return true;
}

} // namespace korvane
