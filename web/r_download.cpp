// Tdownload, Tdownloader (the download runs behind the download window),
// DownloadFile and DownloadFiles.
#include "web/r_download.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_error.h"
#include "platform/net/nt_http.h"
#include "web/r_Http.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

// The list line "URL<sep>target": the URL is the text before the first
// separator outside double quotes (quotes removed, trimmed); the rest the target.
void downloadSplit(const std::string& line, char sep, std::string& url, std::string& target) {
  bool quoted = false;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == sep && !quoted)
      break;
  }
  std::string u = line.substr(0, i);
  u.erase(std::remove(u.begin(), u.end(), '"'), u.end());
  const auto notBlank = [](unsigned char c) { return c > ' '; };
  while (!u.empty() && !notBlank(u.back())) u.pop_back();
  u.erase(u.begin(), std::find_if(u.begin(), u.end(), notBlank));
  url = u;
  target = i < line.size() ? line.substr(i + 1) : std::string();
}

// An amount in bytes with a unit of 1000s ("850 B", "12 kB", "1.5 MB").
std::string downloadAmount(double v, const char* unit) {
  static const char* const prefix[] = {"", "k", "M", "G", "T"};
  int32_t k = 0;
  while (v >= 1000 && k < 4) v /= 1000, ++k;
  char buf[48];
  std::snprintf(buf, sizeof buf, k > 0 && v < 10 ? "%.1f %s%s" : "%.0f %s%s", v, prefix[k], unit);
  return buf;
}

} // namespace

int32_t webTileLimit() {
  const TwebDeploy& d = webDeploy();
  return std::max(1, std::min(d.lookupLimit, d.downloadLimit));
}

// ---- Tdownloader ------------------------------------------------------------

Tdownloader::Tdownloader() : TzqObject("downloader"), dw(std::make_unique<Tdownload>()) {
  dw->onPercent = [this](TzqObject*) { progress(); };
}

Tdownloader::~Tdownloader() {
  if (fwin) fwin->hide();
}

std::string Tdownloader::title() const {
  return "Downloading " + fileStr + (numberOfFiles != 1 ? "s" : "");
}

std::string Tdownloader::waitingFor() const {
  if (!dw || dw->furl.empty()) return "";
  std::string text = "Waiting for " + platform::httpHostOf(platform::redactSecrets(dw->furl));
  if (numberOfFiles > 1)
    text += ": " + fileStr + " " + std::to_string(std::min(fcnt + 1, numberOfFiles)) + " of " +
            std::to_string(numberOfFiles);
  if (dw->toFile && dw->received > 0) {
    text += numberOfFiles > 1 ? ", " : ": ";
    text += downloadAmount(double(dw->received), "B");
    if (dw->elapsed >= 0.5) text += ", " + downloadAmount(dw->received / dw->elapsed, "B/s");
  }
  return text;
}

void Tdownloader::forTiles(const std::string& word) {
  fileStr = word;
  dw->deadline = webTileLimit();
}

int32_t Tdownloader::Width() const {
  return osScreen().gp(400);
}
int32_t Tdownloader::Height() const {
  return osScreen().gp(80);
}

bool Tdownloader::windowShowing() const {
  return fwin && fwin->showing();
}

void Tdownloader::start() {
  fpercentAll = 0;
  if (!fwin && messageWindowsPossible() && downloadViewMaker()) fwin = downloadViewMaker()(*this);
  if (fwin) {
    fwin->show();
  } else {
    log(title() + ": " + std::to_string(numberOfFiles));
  }
}

void Tdownloader::progress() {
  if (osExists()) os.ClearNull();
  const int32_t one = dw->percent();
  if (numberOfFiles <= 1)
    fpercentAll = one;
  else
    fpercentAll = int32_t(std::lround(100.0 / numberOfFiles * (fcnt + one / 100.0)));
  if (fwin) fwin->redraw();
  if (cancelRequestedNow()) dw->abort = true;
}

void Tdownloader::finish() {
  if (fwin) fwin->hide();
  resetCancel();
}

bool Tdownloader::execute(const std::string& url, const std::string& target) {
  numberOfFiles = 1;
  fcnt = 0;
  start();
  resetCancel();
  const bool ok = dw->getfile(url, target);
  finish();
  return ok;
}

bool Tdownloader::execute(int32_t index, int32_t count, const std::string& url,
                          const std::string& target) {
  return series(index, count, url, &target, nullptr, kWebFileLimit);
}

bool Tdownloader::execute(int32_t index, int32_t count, const std::string& url, std::string& body,
                          int64_t maxBytes) {
  return series(index, count, url, nullptr, &body, maxBytes);
}

bool Tdownloader::series(int32_t index, int32_t count, const std::string& url,
                         const std::string* target, std::string* body, int64_t maxBytes) {
  numberOfFiles = count;
  fcnt = index;
  if (index == 0) {
    start();
    resetCancel();
  }
  const bool ok = target ? dw->getfile(url, *target) : dw->getmem(url, *body, maxBytes);
  if (!ok && !fwin)
    log("download " + std::to_string(index + 1) + " of " + std::to_string(count) +
        " failed: " + dw->lastError);
  if (index + 1 >= count || dw->abort) {
    if (dw->abort)
      requestCancel();
    else
      resetCancel();
  }
  return ok;
}

bool Tdownloader::execute(const TStrings& list, char separator) {
  numberOfFiles = int32_t(list.size());
  fcnt = 0;
  start();
  resetCancel();
  bool ok = true;
  for (const std::string& line : list) {
    if (dw->abort || cancelRequestedNow()) {
      ok = false;
      break;
    }
    std::string url, target;
    downloadSplit(line, separator, url, target);
    if (!dw->getfile(url, target)) {
      ok = false;
      if (!fwin) log("download failed: " + dw->lastError);
      if (dw->abort) break;
    }
    ++fcnt;
  }
  finish();
  return ok;
}

// ---- TtileFailures ----------------------------------------------------------

std::function<std::unique_ptr<TdownloadView>(Tdownloader&)>& downloadViewMaker() {
  static std::function<std::unique_ptr<TdownloadView>(Tdownloader&)> maker;
  return maker;
}

std::function<void(const std::string&)>& webTileNotice() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

TfetchOutcome TfetchOutcome::of(const ThttpDownload& dw) {
  TfetchOutcome o;
  o.url = dw.furl;
  o.error = dw.lastError;
  o.status = dw.status;
  o.timedOut = dw.timedOut;
  o.cancelled = dw.cancelled;
  return o;
}

void TtileFailures::startDraw() {
  ftiles.clear();
  drawMissing = 0;
}

bool TtileFailures::serverHeld() const {
  return Tclock::now() < fserverUntil;
}

bool TtileFailures::heldBack(int32_t zoom, int32_t col, int32_t row) const {
  return serverHeld() || ftiles.count({zoom, col, row}) > 0;
}

void TtileFailures::fetched(int32_t zoom, int32_t col, int32_t row) {
  ftiles.erase({zoom, col, row});
  ftold.clear();
}

std::string TtileFailures::who(const std::string& host) const {
  if (layerTitle.empty()) return "Tile server " + host;
  return "Map server " + host + ", layer \"" + layerTitle + "\",";
}

void TtileFailures::tell(const std::string& key, const std::string& text) {
  if (!ftold.insert(key).second) return;
  lastNotice = text;
  ++told;
  webLog(text);
  if (webTileNotice()) webTileNotice()(text);
}

void TtileFailures::endDraw(int32_t placed) {
  if (placed > 0 || drawMissing == 0 || fmissingHost.empty()) return;
  tell("missing", who(fmissingHost) + " has no tiles for this view");
}

void TtileFailures::failed(int32_t zoom, int32_t col, int32_t row, const std::string& url,
                           const ThttpDownload& dw, const std::string& notTile) {
  TfetchOutcome o = TfetchOutcome::of(dw);
  o.url = url;
  failed(zoom, col, row, o, notTile);
}

void TtileFailures::failed(int32_t zoom, int32_t col, int32_t row, const TfetchOutcome& dw,
                           const std::string& notTile) {
  if (notTile.empty() && dw.cancelled) return;
  ftiles.insert({zoom, col, row});
  const std::string host = platform::httpHostOf(platform::redactSecrets(dw.url));
  // A tile that is not there is no failure of the server.
  if (layerTitle.empty() &&
      ((notTile.empty() && (dw.status == 404 || dw.status == 410)) || dw.status == 204)) {
    ++drawMissing;
    fmissingHost = host;
    return;
  }
  // the cause without the address that the transport appends
  std::string cause = dw.error;
  const size_t at = cause.rfind(": http");
  if (at != std::string::npos && cause.find(' ', at + 2) == std::string::npos) cause.resize(at);
  if (dw.timedOut && notTile.empty()) {
    // A server that stalls holds the whole map: it is given up on at once.
    fserverUntil = Tclock::now() + std::chrono::seconds(kTileRetrySeconds);
    // "no answer in 15 s" from the transport's "... did not answer in 15 s"
    const size_t in = cause.rfind(" did not answer in ");
    const std::string late = in != std::string::npos && cause.rfind("the server ", 0) == 0
                                 ? "no answer in " + cause.substr(in + 19)
                                 : "no answer in time";
    if (late == "no answer in time") webLog("the stalled request: " + cause);
    tell("give up", who(host) + " " + late + ", not asked again for " +
                        std::to_string(kTileRetrySeconds / 60) + " minutes");
    return;
  }
  std::string key;
  if (!notTile.empty())
    key = "an answer that is no " + std::string(layerTitle.empty() ? "tile" : "map image") +
          " (status " + std::to_string(dw.status) + "): " + notTile;
  else if (dw.status >= 300 && cause.find("redirects") == std::string::npos)
    key = "status " + std::to_string(dw.status);
  else
    key = cause.empty() ? "no answer" : cause;
  tell(key, who(host) + " failed: " + key);
}

void TtileFailures::unavailable(const TfetchOutcome& outcome, const std::string& why) {
  const std::string host = platform::httpHostOf(platform::redactSecrets(outcome.url));
  tell("unavailable: " + why, who(host) + " failed: " + why);
}

bool DownloadFile(const std::string& url, const std::string& target) {
  Tdownloader d;
  return d.execute(url, target);
}

bool DownloadFiles(const TStrings& list, char separator) {
  Tdownloader d;
  return d.execute(list, separator);
}

} // namespace korvane
