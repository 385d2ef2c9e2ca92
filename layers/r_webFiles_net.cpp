// TwebDownload over libcurl: getfile and URLdate. Held here until the
// platform's net layer exists, behind the same two operations.
#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "layers/r_webFiles.h"

namespace korvane {

namespace {

bool netCurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool netIsHttp(const std::string& url) {
  std::string head = url.substr(0, 8);
  for (char& c : head) c = char(std::tolower((unsigned char)c));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// The options every request shares: http(s) only, also after redirects;
// peers and host names verified; time limits; no signals.
void netCommonOptions(CURL* h, const TwebDownload& d, const std::string& url, char* errbuf) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!d.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, d.caFile.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(d.connectTimeout));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(d.stallTimeout));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
}

struct NetSink {
  std::FILE* f = nullptr;
  int64_t written = 0;
  int64_t limit = 0;
  bool tooLarge = false;
};

size_t netWrite(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<NetSink*>(user);
  const size_t bytes = size * n;
  if (s->written + int64_t(bytes) > s->limit) {
    s->tooLarge = true;
    return 0; // ends the transfer
  }
  s->written += int64_t(bytes);
  return std::fwrite(data, 1, bytes, s->f);
}

std::string netTempName(const std::string& target) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".part%016llx", (unsigned long long)rng());
  return target + suffix;
}

} // namespace

TwebDownload::TwebDownload() = default;
TwebDownload::~TwebDownload() = default;

bool TwebDownload::getfile(const std::string& url, const std::string& localName) {
  setproc("getfile");
  if (!netIsHttp(url)) {
    seterr("only http and https addresses are fetched: " + url);
    return false;
  }
  if (!netCurlReady()) {
    seterr("the HTTP library could not start");
    return false;
  }
  const std::string temp = netTempName(localName);
  NetSink sink;
  sink.limit = maxBytes;
  sink.f = std::fopen(temp.c_str(), "wb");
  if (!sink.f) {
    seterr("cannot write " + temp);
    return false;
  }
  CURL* h = curl_easy_init();
  CURLcode rc = CURLE_FAILED_INIT;
  char errbuf[CURL_ERROR_SIZE] = "";
  if (h) {
    netCommonOptions(h, *this, url, errbuf);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, netWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    ++downloads;
    rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
  }
  const bool closed = std::fclose(sink.f) == 0;
  if (rc != CURLE_OK || !closed || std::rename(temp.c_str(), localName.c_str()) != 0) {
    std::remove(temp.c_str());
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      seterr("larger than " + std::to_string(maxBytes) + " bytes: " + url);
    else if (rc != CURLE_OK)
      seterr(std::string(*errbuf ? errbuf : curl_easy_strerror(rc)) + ": " + url);
    else
      seterr("cannot write " + localName);
    return false;
  }
  return true;
}

double TwebDownload::URLdate(const std::string& url) {
  if (!netIsHttp(url) || !netCurlReady()) return 0;
  CURL* h = curl_easy_init();
  if (!h) return 0;
  char errbuf[CURL_ERROR_SIZE] = "";
  netCommonOptions(h, *this, url, errbuf);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
  curl_off_t t = -1;
  if (curl_easy_perform(h) != CURLE_OK || curl_easy_getinfo(h, CURLINFO_FILETIME_T, &t) != CURLE_OK)
    t = -1;
  curl_easy_cleanup(h);
  if (t < 0) return 0;
  t -= t % 2;                           // file dates are kept in 2-second steps
  return double(t) / 86400.0 + 25569.0; // days from 1899-12-30 to 1970-01-01
}

} // namespace korvane
