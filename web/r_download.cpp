// Tdownload, Tdownloader (the download runs behind the download window),
// DownloadFile and DownloadFiles.
#include "web/r_download.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_error.h"
#include "platform/net/nt_http.h"
#include "web/r_Http.h"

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

} // namespace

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
  return text;
}

int32_t Tdownloader::Width() const {
  return os.gp(400);
}
int32_t Tdownloader::Height() const {
  return os.gp(80);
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

bool TtileFailures::serverHeld() const {
  return Tclock::now() < fserverUntil;
}

bool TtileFailures::heldBack(int32_t zoom, int32_t col, int32_t row) const {
  if (serverHeld()) return true;
  const auto it = ftiles.find({zoom, col, row});
  return it != ftiles.end() && Tclock::now() < it->second;
}

void TtileFailures::fetched(int32_t zoom, int32_t col, int32_t row) {
  ftiles.erase({zoom, col, row});
  ftold.clear();
}

void TtileFailures::tell(const std::string& key, const std::string& text) {
  if (!ftold.insert(key).second) return;
  lastNotice = text;
  ++told;
  webLog(text);
  if (webTileNotice()) webTileNotice()(text);
}

void TtileFailures::failed(int32_t zoom, int32_t col, int32_t row, const std::string& url,
                           const ThttpDownload& dw, const std::string& notTile) {
  if (notTile.empty() && dw.cancelled) return;
  const auto until = Tclock::now() + std::chrono::seconds(kTileRetrySeconds);
  ftiles[{zoom, col, row}] = until;
  const std::string host = platform::httpHostOf(platform::redactSecrets(url));
  // the cause without the address that the transport appends
  std::string cause = dw.lastError;
  const std::string shown = ": " + platform::redactSecrets(dw.furl);
  if (cause.size() > shown.size() &&
      cause.compare(cause.size() - shown.size(), shown.size(), shown) == 0)
    cause.resize(cause.size() - shown.size());
  std::string key;
  if (!notTile.empty())
    key = "an answer that is no tile (status " + std::to_string(dw.status) + "): " + notTile;
  else if (dw.timedOut)
    key = cause.empty() ? "no answer in time" : cause;
  else if (dw.status >= 300 && cause.find("redirects") == std::string::npos)
    key = "status " + std::to_string(dw.status);
  else
    key = cause.empty() ? "no answer" : cause;
  tell(key, "The tile server " + host + " failed: " + key);
  if (!notTile.empty() || !dw.timedOut) return;
  if (++fdrawTimeouts < kTileGiveUpTimeouts) return;
  fserverUntil = until;
  tell("give up", "The tile server " + host + " did not answer for " +
                      std::to_string(fdrawTimeouts) + " tiles: it is not asked again for " +
                      std::to_string(kTileRetrySeconds / 60) + " minutes");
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
