#pragma once
// A small HTTP(S) client: HEAD for a file's date and size, GET into a file or
// into memory, alone or as a series over one kept-alive connection
// (ThttpSession). Only http and https addresses are fetched, redirects
// included; a server's certificate and host name are always verified;
// connecting, a stalled transfer and the whole request have time limits, a
// download has a size limit. A routine that fails returns false and records
// the cause with setLastError (platform/core/pl_error.h); the user information
// of an address and its secret query values never reach an error text
// (redactSecrets).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::platform {

struct ThttpOptions {
  std::string caFile;                  // extra certificate authorities (PEM); empty: the system's
  int64_t maxBytes = int64_t(2) << 30; // largest download, bytes
  int32_t connectTimeout = 30;         // seconds to connect (TLS handshake included)
  int32_t stallTimeout = 60;           // seconds below 1 byte/s before giving up
  // Seconds for the whole request, connecting and redirects included; 0: no
  // limit but the others. A request that runs out of it fails with "the
  // server <host> did not answer in <N> s".
  int32_t deadline = 0;
  int32_t maxRedirects = 5; // redirects followed; one more fails (0: any fails)
  std::string userAgent;    // the User-Agent header; empty: the library's
  bool httpsOnly = false;   // only https, also after redirects
  bool noCache = false;     // asks caches on the way for a fresh answer
  // Further request headers ("Name: value"), such as a service's key, which
  // then stays out of the address and of every message that shows it.
  std::vector<std::string> headers;
  // A GET into a file flushes it to the disk before it takes its name. With
  // false it does not: a killed program still leaves the old file or the new
  // one whole, but a power cut may lose the new one (for a file removed soon
  // after in any case).
  bool durable = true;
  // Called now and then during a GET (and a HEAD) with the bytes received and the whole
  // size (-1 when the server did not say); returning false cancels it.
  std::function<bool(int64_t received, int64_t total)> progress;
};

struct ThttpReply {
  int32_t status = 0;      // HTTP status of the last response; 0 when none came
  int64_t size = -1;       // Content-Length of the last response; -1 when not sent
  int64_t fileTime = -1;   // Last-Modified as Unix seconds; -1 when not sent
  int64_t received = 0;    // body bytes received (GET)
  bool tooLarge = false;   // the body was larger than maxBytes
  bool cancelled = false;  // the progress callback cancelled the transfer
  bool timedOut = false;   // connecting or the transfer ran out of time
  bool incomplete = false; // the body ended before its Content-Length
};

// `text` (an address, a log line, an error text) with its secrets written as
// "***": the user information of every address ("scheme://user:pass@host"
// keeps "scheme://***@host"), and the value of every parameter whose name
// contains key, token, secret, password or signature, or is pwd (any case;
// a name after '?', '&', ';' or '/', a value up to the next '&', '#', ';',
// '/', blank or quote).
std::string redactSecrets(const std::string& text);

// The host (and port) of an http(s) address, without its user information;
// the address itself when it has no "://".
std::string httpHostOf(const std::string& url);

// One connection kept alive through a series of requests to the same server:
// the requests of a session reuse the library handle, so a series of tiles
// costs one connection and one TLS handshake. Not shared between threads.
class ThttpSession {
public:
  ThttpSession();
  ~ThttpSession();
  ThttpSession(const ThttpSession&) = delete;
  ThttpSession& operator=(const ThttpSession&) = delete;

  // As httpHead, httpGetFile and httpGetMemory below, on this session's connection.
  bool head(const std::string& url, const ThttpOptions& options, ThttpReply& reply);
  bool getFile(const std::string& url, const std::string& path, const ThttpOptions& options,
               ThttpReply& reply);
  bool getMemory(const std::string& url, const ThttpOptions& options, ThttpReply& reply,
                 std::string& body);

private:
  void* fh = nullptr; // the library's easy handle; none until the first request
};

// True when `url` begins with http:// or https:// (any case).
bool isHttpAddress(const std::string& url);

// HEAD request. False (cause recorded) when the address is not http(s), the
// server cannot be reached or verified, or it answers with a status >= 400.
bool httpHead(const std::string& url, const ThttpOptions& options, ThttpReply& reply);

// GET request into `path`. The body lands in a temporary file beside `path`
// that replaces it only when the whole body has arrived, so a failure leaves
// an earlier file as it was and no partial file behind. False (cause
// recorded) as for httpHead, and when the body is larger than maxBytes, the
// transfer is cancelled or stalls, or the file cannot be written.
bool httpGetFile(const std::string& url, const std::string& path, const ThttpOptions& options,
                 ThttpReply& reply);

// GET request into memory: `body` holds the whole body (at most maxBytes)
// when the answer is a 2xx that arrived whole; false (body empty, cause
// recorded) as for httpGetFile.
bool httpGetMemory(const std::string& url, const ThttpOptions& options, ThttpReply& reply,
                   std::string& body);

} // namespace korvane::platform
