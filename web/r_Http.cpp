// The HTTP layer of the web services: getRequest, Thttp, ThttpDownload,
// UpdateExists, and the options every web request shares.
#include "web/r_Http.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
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
  if (pumped && osExists()) o.progress = [](int64_t, int64_t) { return !cancelRequestedNow(); };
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
  if (!fdl) fdl = std::make_unique<ThttpDownload>();
  totalsize = 0;
  fpercent = 0;
  if (onWait) {
    fdl->onPercent = [this](TzqObject*) {
      totalsize = fdl->fsize > 0 ? fdl->fsize : 0;
      fpercent = fdl->percent();
      onWait(this);
    };
  } else {
    fdl->onPercent = nullptr;
  }
  const bool ok = fdl->getfile(url, filename);
  ftotal = fdl->fsize;
  if (!ok) seterr(fdl->lastError);
  return g.result(ok);
}

// ---- ThttpDownload ----------------------------------------------------------

ThttpDownload::ThttpDownload()
    : TwebDownload("httpDownload"), fsession(std::make_unique<platform::ThttpSession>()) {}
ThttpDownload::~ThttpDownload() = default;

bool ThttpDownload::getfile(const std::string& url, const std::string& target) {
  return fetch(url, &target, nullptr, maxBytes);
}

bool ThttpDownload::getmem(const std::string& url, std::string& body, int64_t limit) {
  return fetch(url, nullptr, &body, limit);
}

bool ThttpDownload::fetch(const std::string& url, const std::string* target, std::string* body,
                          int64_t limit) {
  setproc(target ? "getfile" : "getmem");
  ProcGuard g(*this);
  furl = webWithScheme(url);
  lastError.clear();
  abort = false;
  fsize = -1;
  fpercent = 0;
  status = 0;
  timedOut = false;
  cancelled = false;
  received = 0;
  elapsed = 0;
  toFile = target != nullptr;
  if (platform::isHttpAddress(furl)) ++downloads;
  if (onPercent) onPercent(this);
  platform::ThttpOptions o = webHttpOptions(limit, false);
  if (target)
    o.deadline = 0;
  else if (deadline > 0)
    o.deadline = deadline;
  o.httpsOnly = httpsOnly;
  o.durable = durable;
  int32_t shown = 0; // the last percentage reported
  const auto started = std::chrono::steady_clock::now();
  auto told = started; // when the handler was last called
  o.progress = [this, &shown, started, &told](int64_t got, int64_t total) {
    if (total > 0) fsize = total;
    const auto now = std::chrono::steady_clock::now();
    elapsed = std::chrono::duration<double>(now - started).count();
    const bool more = got != received;
    received = got;
    if (fsize > 0 && onPercent) {
      const int32_t pc = int32_t(std::min<int64_t>(100, (got * 100 + fsize / 2) / fsize));
      // a known size reports every fifth it passes, so that even a small
      // file moves the bar in at least five steps
      for (int32_t step = (shown / 20 + 1) * 20; step < pc && !abort; step += 20) {
        fpercent = step;
        onPercent(this);
        told = now;
      }
      if (pc != shown && !abort) {
        fpercent = pc;
        onPercent(this);
        told = now;
      }
      shown = pc;
    }
    // Bytes that move no percentage (no size given, a dripping server) are
    // still shown, a few times a second.
    if (more && onPercent && !abort && now - told >= std::chrono::milliseconds(250)) {
      onPercent(this);
      told = now;
    }
    abort = abort || cancelRequestedNow();
    return !abort;
  };
  platform::ThttpReply reply;
  const bool ok = target ? fsession->getFile(furl, *target, o, reply)
                         : fsession->getMemory(furl, o, reply, *body);
  if (reply.size >= 0) fsize = reply.size;
  status = reply.status;
  timedOut = reply.timedOut;
  cancelled = reply.cancelled || abort;
  // The request that stopped the transfer is taken: its Escape presses still
  // queued would otherwise stop whatever asks next (the layers drawn after a
  // web layer).
  if (abort && cancelRequestedNow()) cancelTaken();
  if (ok && fsize > 0 && shown < 100 && onPercent) {
    fpercent = 100;
    onPercent(this);
  }
  if (!ok) {
    lastError =
        reply.incomplete ? "Incomplete download" : platform::redactSecrets(platform::lastError());
    seterr(lastError);
    webLog("download failed: " + lastError);
  }
  return g.result(ok && !abort);
}

std::unique_ptr<TdibSection> ThttpDownload::getimage(const std::string& url) {
  std::string body;
  if (!getmem(url, body, 64 << 20)) return nullptr;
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

bool ThttpDownload::headOf(const std::string& url, platform::ThttpReply& reply) {
  furl = webWithScheme(url);
  lastError.clear();
  if (fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply)) return true;
  lastError = reply.status > 0 ? "url does not exist" : "Failed to open URL";
  return false;
}

bool ThttpDownload::URLexists(const std::string& url) {
  platform::ThttpReply reply;
  return headOf(url, reply);
}

double ThttpDownload::URLdate(const std::string& url) {
  platform::ThttpReply reply;
  if (!headOf(url, reply)) return 0;
  if (reply.fileTime < 0) {
    lastError = "Failed to read date";
    return 0;
  }
  return httpDateTime(reply.fileTime);
}

int64_t ThttpDownload::getFileSize(const std::string& url) {
  platform::ThttpReply reply;
  if (!headOf(url, reply)) return -1;
  return reply.size;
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
