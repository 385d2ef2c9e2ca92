// TwebDownload over the platform's HTTP client: getfile and URLdate.
#include "layers/r_webFiles.h"
#include "platform/core/pl_error.h"
#include "platform/net/nt_http.h"

namespace korvane {

namespace {

platform::ThttpOptions webNetOptions(const TwebDownload& d) {
  platform::ThttpOptions o;
  o.caFile = d.caFile;
  o.maxBytes = d.maxBytes;
  o.connectTimeout = d.connectTimeout;
  o.stallTimeout = d.stallTimeout;
  return o;
}

} // namespace

TwebDownload::TwebDownload() = default;
TwebDownload::~TwebDownload() = default;

bool TwebDownload::getfile(const std::string& url, const std::string& localName) {
  setproc("getfile");
  if (platform::isHttpAddress(url)) ++downloads;
  platform::ThttpReply reply;
  if (!platform::httpGetFile(url, localName, webNetOptions(*this), reply)) {
    seterr(platform::lastError());
    return false;
  }
  return true;
}

double TwebDownload::URLdate(const std::string& url) {
  platform::ThttpReply reply;
  if (!platform::httpHead(url, webNetOptions(*this), reply) || reply.fileTime < 0) return 0;
  int64_t t = reply.fileTime;
  t -= t % 2;                           // file dates are kept in 2-second steps
  return double(t) / 86400.0 + 25569.0; // days from 1899-12-30 to 1970-01-01
}

} // namespace korvane
