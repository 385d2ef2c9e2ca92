#pragma once
// The web services' HTTP layer over the platform client (platform/net):
// getRequest (one HTTPS GET returning text), Thttp (a URL into a file with a
// progress event) and ThttpDownload (files, existence and dates of URLs), and
// UpdateExists. Every request names the program in its agent, verifies the
// server's certificate and host name (the deployment's extra authorities are
// the only way to trust a private server), has connect, stall, whole-request
// (the deployment's download and lookup limits) and size limits,
// follows at most five http(s) redirects and succeeds only with a final 2xx
// whose whole body arrived. A failed download leaves no partial file and keeps
// an earlier one. Secrets in addresses never reach the log or an error text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"

namespace korvane {

namespace platform {
struct ThttpOptions;
class ThttpSession;
} // namespace platform

constexpr int64_t kWebTextLimit = int64_t(1) << 20;   // getRequest: largest answer, bytes
constexpr int64_t kWebFileLimit = int64_t(512) << 20; // downloads into files, bytes

// The options of every web request: the program's agent, the deployment's CA
// file, time limits (the whole request: the download limit) and `maxBytes`; with `pumped`, a
// progress callback that runs the wait pump and cancels the transfer once Escape is pressed.
platform::ThttpOptions webHttpOptions(int64_t maxBytes, bool pumped);
// "Korvane5/" and the program's version.
std::string webUserAgent();
// The log line with key, pwd, password and token values as "***".
void webLog(const std::string& text);
// A URL without a scheme is asked as https.
std::string webWithScheme(const std::string& url);

// One HTTPS GET of `path` (with its query) on `server` (a host, or an
// "https://host:port" address); the answer read to its end, at most 1 MiB.
// True with `body` for a 2xx; false (body empty) with the status or cause in
// `lastError`, the key and other secrets written as "***". `status`, when
// given, receives the answer's HTTP status (0: no answer came). `headers`
// go with the request ("Name: value"), never into a message. The whole
// request has the deployment's lookup limit; `cancel`, when given, is polled
// during it (from the calling thread) and ends it once true.
bool getRequest(const std::string& server, const std::string& path, std::string& body,
                std::string& lastError, int32_t* status = nullptr,
                const std::vector<std::string>& headers = {},
                const std::function<bool()>& cancel = nullptr);

class Thttp : public TzqObject {
public:
  Thttp();
  ~Thttp() override;
  const char* moduleName() const override { return "r_Http"; }

  // Downloads the URL into the file. True only for a final 2xx whose whole
  // body arrived; false (cause in err(), no partial file, an earlier file
  // kept) otherwise. onWait runs before every read with percent() set.
  bool saveimage(const std::string& url, const std::string& filename);
  // The Content-Length of the last download; -1 when the server gave none.
  int64_t GetContentLength() const { return ftotal; }

  int64_t totalsize = 0; // expected body length of the save; 0 when unknown
  bool slow = false;     // kept for callers; the transport chooses read sizes
  TNotifyEvent onWait;   // called during a save, with this object as sender

private:
  int64_t ftotal = -1;
};

class ThttpDownload : public TzqObject {
public:
  ThttpDownload();
  ~ThttpDownload() override;
  const char* moduleName() const override { return "r_Http"; }

  // Downloads the URL (https when it has no scheme) into the target file;
  // false with `lastError` set, no file left and an earlier one kept.
  bool getfile(const std::string& url, const std::string& target);
  // A 24-bit bitmap of the JPEG or PNG at the URL; none on failure.
  std::unique_ptr<TdibSection> getimage(const std::string& url);
  // True when the server answers the URL (after redirects) with a 2xx.
  bool URLexists(const std::string& url);
  // The URL's Last-Modified as a date-time (days since 30 December 1899);
  // 0 on failure ("Failed to open URL", "url does not exist", "Failed to read date").
  double URLdate(const std::string& url);

  std::string furl;      // the URL of the last request
  std::string lastError; // text of the last failure, empty at creation

private:
  std::unique_ptr<platform::ThttpSession> fsession; // one connection for every call
};

// True when the URL's date is set and later than `current`; `urlDate`
// receives the URL's date (0 when it has none). One HEAD request over https
// only, asking caches for a fresh answer ("Cache-Control: no-cache"), within
// 10 s to connect and 10 s of silence, the lookup limit in all; any failure answers false. Safe on
// a worker thread (it reads the deployment, which the main thread loaded
// before). `cancel`, when given, is polled about once a second and ends the
// request once true.
bool UpdateExists(const std::string& url, double current, double& urlDate,
                  const std::function<bool()>& cancel = nullptr);

} // namespace korvane
