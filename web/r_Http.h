#pragma once
// The web services' HTTP layer over the platform client (platform/net):
// getRequest (one HTTPS GET returning text), ThttpDownload (the one
// downloader: files, bodies, images, existence, sizes and dates of URLs),
// Thttp (a URL into a file with a progress event, through ThttpDownload),
// and UpdateExists. Every request names the program in its agent, verifies the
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

#include "foundation/r_object.h"
#include "layers/r_webFiles.h"

namespace korvane {

namespace platform {
struct ThttpOptions;
struct ThttpReply;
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

class ThttpDownload;

class Thttp : public TzqObject {
public:
  Thttp();
  ~Thttp() override;
  const char* moduleName() const override { return "r_Http"; }

  // Downloads the URL into the file through a ThttpDownload. True only for a
  // final 2xx whose whole body arrived; false (cause in err(), no partial
  // file, an earlier file kept) otherwise. onWait runs as bytes arrive with
  // percent() set; Escape stops the save.
  bool saveimage(const std::string& url, const std::string& filename);
  // The Content-Length of the last download; -1 when the server gave none.
  int64_t GetContentLength() const { return ftotal; }

  int64_t totalsize = 0; // expected body length of the save; 0 when unknown
  bool slow = false;     // kept for callers; the transport chooses read sizes
  TNotifyEvent onWait;   // called during a save, with this object as sender

private:
  int64_t ftotal = -1;
  std::unique_ptr<ThttpDownload> fdl; // made by the first save
};

// The program's one HTTP downloader, over one connection kept alive for the
// life of the object (a series or list of tiles costs one connection): files,
// bodies in memory, images, existence, sizes and dates of URLs. Tdownload
// (web/r_download.h) is this class under the download window's name; Thttp
// saves through it; the web files' cache (layers/r_webFiles.h) downloads
// through it. Escape (the process-wide abort flag), the abort field and
// onPercent's handler stop a running transfer.
class ThttpDownload : public TwebDownload {
public:
  ThttpDownload();
  ~ThttpDownload() override;
  const char* moduleName() const override { return "r_Http"; }

  // Downloads the URL (https when it has no scheme) into the target file.
  // onPercent is called at the start and as bytes arrive; a known size gives
  // at least five steps and 100 with the last byte. True only for a final
  // 2xx whose whole body arrived: else false with `lastError` (also err():
  // "Incomplete download", "cancelled", the status), no partial file, and
  // an earlier file kept. A file has the stall limit and Escape, not the
  // deployment's download limit (an archive may rightly take longer).
  bool getfile(const std::string& url, const std::string& target) override;
  // The same into memory: `body` holds the whole answer (at most
  // `maxBytes`), within the deployment's download limit.
  bool getmem(const std::string& url, std::string& body, int64_t maxBytes);
  // A 24-bit bitmap of the JPEG or PNG at the URL; none on failure.
  std::unique_ptr<TdibSection> getimage(const std::string& url);
  // True when the server answers the URL (after redirects) with a 2xx.
  bool URLexists(const std::string& url);
  // The URL's Last-Modified as a date-time (days since 30 December 1899);
  // 0 on failure ("Failed to open URL", "url does not exist", "Failed to read date").
  double URLdate(const std::string& url) override;
  // The URL's Content-Length; -1 when it cannot be read or has none.
  int64_t getFileSize(const std::string& url);

  int64_t filesize() const { return fsize; }

  std::string furl;                 // the URL of the last request
  std::string lastError;            // text of the last failure, empty at creation
  int64_t maxBytes = kWebFileLimit; // largest file getfile takes, bytes
  int64_t fsize = -1;               // Content-Length of the current download; -1 when missing
  bool abort = false;               // set by the onPercent handler to stop the download
  bool nocache = false;             // kept for callers; every request asks the server
  bool httpsOnly = false;           // fetch only over https, redirects included
  bool durable = true;              // getfile flushes the file to the disk (ThttpOptions::durable)
  int32_t status = 0;               // HTTP status of the last answer; 0 when none came
  // Seconds for the whole of a request into memory; 0: the deployment's
  // download limit. Map tiles and images take webTileLimit.
  int32_t deadline = 0;
  int64_t received = 0;   // body bytes of the current (or last) request so far
  double elapsed = 0;     // seconds the current (or last) request has run
  bool toFile = false;    // the current (or last) request goes into a file
  bool timedOut = false;  // the last request ran out of time (connect, stall or download limit)
  bool cancelled = false; // the last request was stopped by Escape or the abort flag

private:
  bool fetch(const std::string& url, const std::string* target, std::string* body, int64_t limit);
  bool headOf(const std::string& url, platform::ThttpReply& reply);
  std::unique_ptr<platform::ThttpSession> fsession;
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
