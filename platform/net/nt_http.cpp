// The HTTP(S) client over libcurl: one easy handle per session (a lone request
// is a session of one), no shared state but the library's one-time start.
#include "platform/net/nt_http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "platform/core/pl_error.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane::platform {

namespace {

bool httpCurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// The body sink of a GET: the temporary file, the count against the limit and
// the caller's progress callback.
struct HttpSink {
  int fd = -1;                // the file written, or
  std::string* mem = nullptr; // the memory filled
  int64_t written = 0;
  int64_t limit = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  int writeErrno = 0;
  bool cancelled = false;
  const std::function<bool(int64_t, int64_t)>* progress = nullptr;
};

size_t httpWrite(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<HttpSink*>(user);
  const size_t bytes = size * n;
  if (s->written + int64_t(bytes) > s->limit) {
    s->tooLarge = true;
    return 0; // a short count ends the transfer
  }
  if (s->mem) {
    s->mem->append(data, bytes);
    s->written += int64_t(bytes);
    return bytes;
  }
  size_t done = 0;
  while (done < bytes) {
    const ssize_t w = ::write(s->fd, data + done, bytes - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      s->writeFailed = true;
      s->writeErrno = w < 0 ? errno : ENOSPC;
      return 0;
    }
    done += size_t(w);
  }
  s->written += int64_t(bytes);
  return bytes;
}

int httpProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* s = static_cast<HttpSink*>(user);
  if (!s->progress || !*s->progress) return 0;
  if ((*s->progress)(int64_t(dlnow), dltotal > 0 ? int64_t(dltotal) : -1)) return 0;
  s->cancelled = true;
  return 1; // non-zero aborts the transfer
}

// The one header list "Cache-Control: no-cache", made once and kept for the
// run (the library reads it during every transfer that names it).
curl_slist* httpNoCacheHeader() {
  static curl_slist* const list = curl_slist_append(nullptr, "Cache-Control: no-cache");
  return list;
}

// Options every request shares: http(s) only, also after redirects; peer and
// host name verified; time limits; no signals (safe in threads).
void httpCommonOptions(CURL* h, const ThttpOptions& o, const std::string& url, char* errbuf) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  const char* schemes = o.httpsOnly ? "https" : "http,https";
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  if (!o.headers.empty()) {
    // The library reads the list during the transfer, which runs on this
    // thread before the next request replaces it.
    thread_local std::unique_ptr<curl_slist, void (*)(curl_slist*)> extra(nullptr,
                                                                          curl_slist_free_all);
    curl_slist* list = o.noCache ? curl_slist_append(nullptr, "Cache-Control: no-cache") : nullptr;
    for (const std::string& line : o.headers) list = curl_slist_append(list, line.c_str());
    extra.reset(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  } else if (o.noCache) {
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, httpNoCacheHeader());
  }
  // Redirects are always followed, up to the limit: a redirect beyond it is an
  // error, never an empty reply taken for the file.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(o.maxRedirects > 0 ? o.maxRedirects : 0));
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, o.caFile.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(o.connectTimeout > 0 ? o.connectTimeout : 30));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(o.stallTimeout > 0 ? o.stallTimeout : 60));
  if (o.deadline > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, long(o.deadline));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
  if (!o.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, o.userAgent.c_str());
}

// Runs the request and fills the reply from the last response.
CURLcode httpPerform(CURL* h, ThttpReply& reply) {
  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
    reply.status = int32_t(status);
  curl_off_t v = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &v) == CURLE_OK && v >= 0)
    reply.size = int64_t(v);
  v = -1;
  if (curl_easy_getinfo(h, CURLINFO_FILETIME_T, &v) == CURLE_OK && v >= 0)
    reply.fileTime = int64_t(v);
  reply.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
  reply.incomplete = rc == CURLE_PARTIAL_FILE;
  return rc;
}

bool httpIsSecretName(const std::string& name) {
  std::string n = name;
  asciiLowerInPlace(n);
  if (n == "pwd") return true;
  for (const char* word : {"key", "token", "secret", "password", "signature"})
    if (n.find(word) != std::string::npos) return true;
  return false;
}

// True when the request of `h` ended because its whole deadline ran out
// (rather than connecting or a stall), judged by its total time.
bool httpPastDeadline(CURL* h, CURLcode rc, const ThttpOptions& o) {
  if (rc != CURLE_OPERATION_TIMEDOUT || o.deadline <= 0) return false;
  curl_off_t us = 0;
  if (curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &us) != CURLE_OK) return false;
  // the library stops within a few milliseconds of the limit, on either side
  return us >= curl_off_t(o.deadline) * 1000000 - 100000;
}

std::string httpDeadlineCause(const std::string& url, const ThttpOptions& o) {
  return "the server " + httpHostOf(url) + " did not answer in " + std::to_string(o.deadline) +
         " s";
}

// The cause of a failed request in our own words where the limits set here
// caused it, else in the library's.
std::string httpCause(CURLcode rc, const char* errbuf, const ThttpOptions& o) {
  if (rc == CURLE_UNSUPPORTED_PROTOCOL && o.httpsOnly)
    return "only https addresses are fetched, a redirect to another scheme is refused";
  if (rc == CURLE_UNSUPPORTED_PROTOCOL)
    return "only http and https addresses are fetched, a redirect to another scheme is refused";
  if (rc == CURLE_TOO_MANY_REDIRECTS)
    return "more than " + std::to_string(o.maxRedirects > 0 ? o.maxRedirects : 0) + " redirects";
  if (rc == CURLE_PARTIAL_FILE) return "Incomplete download";
  if (rc == CURLE_OPERATION_TIMEDOUT)
    return "timed out: " + redactSecrets(*errbuf ? std::string(errbuf) : std::string());
  return redactSecrets(*errbuf ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
}

// A status that is no success once redirects are followed (a 3xx left over
// when the library stopped, a 1xx); 4xx and 5xx fail inside the library.
bool httpStatusOk(int32_t status) {
  return status >= 200 && status < 300;
}

// The one GET of the session handle `h` into a file or memory.
bool httpGet(CURL*& h, const std::string& url, const std::string* path, std::string* body,
             const ThttpOptions& options, ThttpReply& reply) {
  reply = ThttpReply{};
  const std::string shown = redactSecrets(url);
  if (!isHttpAddress(url)) return fail("only http and https addresses are fetched: " + shown);
  if (!httpCurlReady()) return fail("the HTTP library could not start");
  TsaveFile save;
  std::string why;
  // a download into a file is saved by rename: a failed one leaves the old file
  if (path && !save.begin(*path, why)) return fail("cannot write " + *path + ": " + why);
  save.setDurable(options.durable);
  HttpSink sink;
  sink.limit = options.maxBytes;
  sink.progress = &options.progress;
  if (path) sink.fd = save.handle();
  if (body) {
    body->clear();
    sink.mem = body;
  }
  if (!h) h = curl_easy_init();
  CURLcode rc = CURLE_FAILED_INIT;
  char errbuf[CURL_ERROR_SIZE] = "";
  if (h) {
    curl_easy_reset(h); // keeps the live connection for the next request
    httpCommonOptions(h, options, url, errbuf);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, httpWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (options.progress) {
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, httpProgress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    rc = httpPerform(h, reply);
  }
  reply.received = sink.written;
  reply.tooLarge = sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED;
  reply.cancelled = sink.cancelled;
  const bool statusOk = httpStatusOk(reply.status);
  if (rc == CURLE_OK && statusOk && !sink.writeFailed && (!path || save.commit(why))) return true;
  if (path) save.cancel();
  if (body) body->clear();
  if (reply.tooLarge)
    return fail("larger than " + std::to_string(options.maxBytes) + " bytes: " + shown);
  if (reply.cancelled) return fail("cancelled: " + shown);
  if (sink.writeFailed)
    return fail("cannot write " + *path + ": " + std::strerror(sink.writeErrno));
  if (h && httpPastDeadline(h, rc, options))
    return fail(httpDeadlineCause(url, options) + ": " + shown);
  if (rc != CURLE_OK) return fail(httpCause(rc, errbuf, options) + ": " + shown);
  if (!statusOk) return fail("status " + std::to_string(reply.status) + ": " + shown);
  return fail("cannot write " + *path + ": " + why);
}

bool httpHeadOn(CURL*& h, const std::string& url, const ThttpOptions& options, ThttpReply& reply) {
  reply = ThttpReply{};
  const std::string shown = redactSecrets(url);
  if (!isHttpAddress(url)) return fail("only http and https addresses are fetched: " + shown);
  if (!httpCurlReady()) return fail("the HTTP library could not start");
  if (!h) h = curl_easy_init();
  if (!h) return fail("the HTTP library could not start");
  char errbuf[CURL_ERROR_SIZE] = "";
  curl_easy_reset(h);
  httpCommonOptions(h, options, url, errbuf);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  HttpSink sink;
  sink.progress = &options.progress;
  if (options.progress) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, httpProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = httpPerform(h, reply);
  reply.cancelled = sink.cancelled;
  if (reply.cancelled) return fail("cancelled: " + shown);
  if (httpPastDeadline(h, rc, options)) return fail(httpDeadlineCause(url, options) + ": " + shown);
  if (rc != CURLE_OK) return fail(httpCause(rc, errbuf, options) + ": " + shown);
  if (!httpStatusOk(reply.status))
    return fail("status " + std::to_string(reply.status) + ": " + shown);
  return true;
}

} // namespace

namespace {

// The end of the user information that follows "://" at `from` (the index of
// its '@'), or npos when the authority there holds none.
size_t httpUserInfoEnd(const std::string& text, size_t from) {
  size_t at = std::string::npos;
  for (size_t k = from; k < text.size(); ++k) {
    const char c = text[k];
    if (std::strchr("/?# \t\r\n\"'<>", c)) break;
    if (c == '@') at = k; // the last '@' before the path ends the user information
  }
  return at;
}

} // namespace

std::string httpHostOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t from = scheme + 3;
  const size_t at = httpUserInfoEnd(url, from);
  if (at != std::string::npos) from = at + 1;
  size_t end = from;
  while (end < url.size() && !std::strchr("/?#", url[end])) ++end;
  return url.substr(from, end - from);
}

std::string redactSecrets(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    out += c;
    ++i;
    if (c == '/' && i >= 3 && text[i - 2] == '/' && text[i - 3] == ':') {
      const size_t at = httpUserInfoEnd(text, i);
      if (at != std::string::npos) {
        out += "***";
        i = at; // the '@' is copied next
      }
      continue;
    }
    if (c != '?' && c != '&' && c != ';' && c != '/') continue;
    size_t j = i;
    while (j < text.size() && (std::isalnum((unsigned char)text[j]) || text[j] == '_' ||
                               text[j] == '-' || text[j] == '.'))
      ++j;
    if (j == i || j >= text.size() || text[j] != '=' || !httpIsSecretName(text.substr(i, j - i)))
      continue;
    out.append(text, i, j - i + 1);
    size_t e = j + 1;
    while (e < text.size() && !std::strchr("&#;/ \t\r\n\"'", text[e])) ++e;
    if (e > j + 1) out += "***";
    i = e;
  }
  return out;
}

ThttpSession::ThttpSession() = default;

ThttpSession::~ThttpSession() {
  if (fh) curl_easy_cleanup(static_cast<CURL*>(fh));
}

bool ThttpSession::head(const std::string& url, const ThttpOptions& options, ThttpReply& reply) {
  CURL* h = static_cast<CURL*>(fh);
  const bool ok = httpHeadOn(h, url, options, reply);
  fh = h;
  return ok;
}

bool ThttpSession::getFile(const std::string& url, const std::string& path,
                           const ThttpOptions& options, ThttpReply& reply) {
  CURL* h = static_cast<CURL*>(fh);
  const bool ok = httpGet(h, url, &path, nullptr, options, reply);
  fh = h;
  return ok;
}

bool ThttpSession::getMemory(const std::string& url, const ThttpOptions& options, ThttpReply& reply,
                             std::string& body) {
  CURL* h = static_cast<CURL*>(fh);
  const bool ok = httpGet(h, url, nullptr, &body, options, reply);
  fh = h;
  return ok;
}

bool isHttpAddress(const std::string& url) {
  std::string head = url.substr(0, 8);
  asciiLowerInPlace(head);
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool httpHead(const std::string& url, const ThttpOptions& options, ThttpReply& reply) {
  ThttpSession once;
  return once.head(url, options, reply);
}

bool httpGetFile(const std::string& url, const std::string& path, const ThttpOptions& options,
                 ThttpReply& reply) {
  ThttpSession once;
  return once.getFile(url, path, options, reply);
}

bool httpGetMemory(const std::string& url, const ThttpOptions& options, ThttpReply& reply,
                   std::string& body) {
  ThttpSession once;
  return once.getMemory(url, options, reply, body);
}

} // namespace korvane::platform
