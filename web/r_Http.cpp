// The HTTP layer of the web services: getRequest, Thttp, ThttpDownload,
// UpdateExists, and the options every web request shares.
#include "web/r_Http.h"

#include <cctype>

#include "foundation/r_waitpump.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/net/nt_http.h"
#include "web/r_webDeploy.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "0"
#endif

namespace korvane {

namespace {

// Days from 30 December 1899 (the program's date-times) of Unix seconds.
double httpDateTime(int64_t unixSeconds) {
  return double(unixSeconds) / 86400.0 + 25569.0;
}

} // namespace

std::string webUserAgent() {
  return std::string("Korvane5/") + KORVANE_VERSION;
}

void webLog(const std::string& text) {
  log(platform::redactSecrets(text));
}

std::string webWithScheme(const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  return "https://" + url;
}

platform::ThttpOptions webHttpOptions(int64_t maxBytes, bool pumped) {
  platform::ThttpOptions o;
  o.caFile = webDeploy().caFile;
  o.maxBytes = maxBytes;
  o.connectTimeout = webDeploy().connectLimit;
  o.stallTimeout = webDeploy().stallLimit;
  o.deadline = webDeploy().downloadLimit;
  o.maxRedirects = 5;
  o.userAgent = webUserAgent();
  if (pumped && osExists()) o.progress = [](int64_t, int64_t) { return !os.getabort(); };
  return o;
}

bool getRequest(const std::string& server, const std::string& path, std::string& body,
                std::string& lastError, int32_t* status, const std::vector<std::string>& headers,
                const std::function<bool()>& cancel) {
  body.clear();
  lastError.clear();
  if (status) *status = 0;
  if (server.empty()) {
    lastError = "no server is set";
    return false;
  }
  std::string base = webWithScheme(server);
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string url = base + (path.empty() || path[0] != '/' ? "/" : "") + path;
  platform::ThttpOptions o = webHttpOptions(kWebTextLimit, false);
  o.deadline = webDeploy().lookupLimit;
  o.headers = headers;
  if (cancel) o.progress = [&cancel](int64_t, int64_t) { return !cancel(); };
  platform::ThttpReply reply;
  const bool ok = platform::httpGetMemory(url, o, reply, body);
  if (status) *status = reply.status;
  if (ok) return true;
  lastError = platform::redactSecrets(platform::lastError());
  body.clear();
  return false;
}

// ---- Thttp ------------------------------------------------------------------

Thttp::Thttp() : TzqObject("http") {}
Thttp::~Thttp() = default;

bool Thttp::saveimage(const std::string& url, const std::string& filename) {
  setproc("saveimage");
  ProcGuard g(*this);
  platform::ThttpOptions o = webHttpOptions(kWebFileLimit, true);
  o.deadline = 0; // a file has the stall limit and Escape, as in Tdownload
  if (onWait) {
    auto pumpAbort = o.progress;
    o.progress = [this, pumpAbort](int64_t received, int64_t total) {
      totalsize = total > 0 ? total : 0;
      fpercent = totalsize > 0 ? int32_t((received * 100 + totalsize / 2) / totalsize) : 0;
      onWait(this);
      return !pumpAbort || pumpAbort(received, total);
    };
  }
  platform::ThttpReply reply;
  const bool ok = platform::httpGetFile(webWithScheme(url), filename, o, reply);
  ftotal = reply.size;
  if (!ok) seterr(platform::redactSecrets(platform::lastError()));
  return g.result(ok);
}

// ---- ThttpDownload ----------------------------------------------------------

ThttpDownload::ThttpDownload()
    : TzqObject("httpDownload"), fsession(std::make_unique<platform::ThttpSession>()) {}
ThttpDownload::~ThttpDownload() = default;

bool ThttpDownload::getfile(const std::string& url, const std::string& target) {
  furl = webWithScheme(url);
  lastError.clear();
  platform::ThttpReply reply;
  platform::ThttpOptions o = webHttpOptions(kWebFileLimit, true);
  o.deadline = 0; // a file has the stall limit and Escape, as in Tdownload
  if (fsession->getFile(furl, target, o, reply)) return true;
  lastError = platform::redactSecrets(platform::lastError());
  return false;
}

std::unique_ptr<TdibSection> ThttpDownload::getimage(const std::string& url) {
  furl = webWithScheme(url);
  lastError.clear();
  platform::ThttpReply reply;
  std::string body;
  if (!fsession->getMemory(furl, webHttpOptions(64 << 20, true), reply, body)) {
    lastError = platform::redactSecrets(platform::lastError());
    return nullptr;
  }
  auto bm = std::make_unique<TdibSection>();
  TimageReadOptions ro;
  ro.force24 = true;
  ro.maxPixels = int64_t(8192) * 8192;
  if (!readImageMemory(reinterpret_cast<const uint8_t*>(body.data()), body.size(), *bm, &ro)) {
    lastError = "not an image: " + platform::lastError();
    return nullptr;
  }
  return bm;
}

bool ThttpDownload::URLexists(const std::string& url) {
  furl = webWithScheme(url);
  lastError.clear();
  platform::ThttpReply reply;
  if (fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply)) return true;
  lastError = reply.status > 0 ? "url does not exist" : "Failed to open URL";
  return false;
}

double ThttpDownload::URLdate(const std::string& url) {
  furl = webWithScheme(url);
  lastError.clear();
  platform::ThttpReply reply;
  if (!fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply)) {
    lastError = reply.status > 0 ? "url does not exist" : "Failed to open URL";
    return 0;
  }
  if (reply.fileTime < 0) {
    lastError = "Failed to read date";
    return 0;
  }
  return httpDateTime(reply.fileTime);
}

bool UpdateExists(const std::string& url, double current, double& urlDate,
                  const std::function<bool()>& cancel) {
  urlDate = 0;
  try {
    platform::ThttpOptions o = webHttpOptions(kWebTextLimit, false);
    o.httpsOnly = true;
    o.noCache = true;
    o.connectTimeout = 10;
    o.stallTimeout = 10;
    o.deadline = webDeploy().lookupLimit;
    if (cancel) o.progress = [&cancel](int64_t, int64_t) { return !cancel(); };
    platform::ThttpReply reply;
    if (!platform::httpHead(url, o, reply) || reply.fileTime <= 0) return false;
    urlDate = httpDateTime(reply.fileTime);
  } catch (...) {
    urlDate = 0;
    return false;
  }
  return urlDate != 0 && urlDate > current;
}

} // namespace korvane
