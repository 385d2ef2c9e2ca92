// Tdownload, the download window Tdownloader, DownloadFile and DownloadFiles.
#include "web/r_download.h"

#include <algorithm>
#include <cmath>

#include "platform/core/pl_error.h"
#include "platform/gdi/canvas.h"
#include "platform/net/nt_http.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "web/r_Http.h"

namespace korvane {

namespace {

constexpr TColor kDownloadBack = RGB(128, 128, 140);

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

// ---- Tdownload --------------------------------------------------------------

Tdownload::Tdownload()
    : TzqObject("download"), fsession(std::make_unique<platform::ThttpSession>()) {}
Tdownload::~Tdownload() = default;

bool Tdownload::getfile(const std::string& url, const std::string& target) {
  return fetch(url, &target, nullptr, kWebFileLimit);
}

bool Tdownload::getmem(const std::string& url, std::string& body, int64_t maxBytes) {
  return fetch(url, nullptr, &body, maxBytes);
}

bool Tdownload::fetch(const std::string& url, const std::string* target, std::string* body,
                      int64_t maxBytes) {
  furl = webWithScheme(url);
  lastError.clear();
  abort = false;
  fsize = -1;
  fpercent = 0;
  if (onPercent) onPercent(this);
  platform::ThttpOptions o = webHttpOptions(maxBytes, false);
  // A file (an archive of up to kWebFileLimit bytes) may rightly take longer
  // than a tile: it has the stall limit and Escape, not the download limit.
  if (target) o.deadline = 0;
  o.httpsOnly = httpsOnly;
  o.durable = durable;
  status = 0;
  int32_t shown = 0; // the last percentage reported
  o.progress = [this, &shown](int64_t received, int64_t total) {
    if (total > 0) fsize = total;
    if (fsize > 0 && onPercent) {
      const int32_t now = int32_t(std::min<int64_t>(100, (received * 100 + fsize / 2) / fsize));
      // a known size reports every fifth it passes, so that even a small
      // file moves the bar in at least five steps
      for (int32_t step = (shown / 20 + 1) * 20; step < now && !abort; step += 20) {
        fpercent = step;
        onPercent(this);
      }
      if (now != shown && !abort) {
        fpercent = now;
        onPercent(this);
      }
      shown = now;
    } else if (osExists()) {
      abort = abort || os.getabort();
    }
    return !abort;
  };
  platform::ThttpReply reply;
  const bool ok = target ? fsession->getFile(furl, *target, o, reply)
                         : fsession->getMemory(furl, o, reply, *body);
  if (reply.size >= 0) fsize = reply.size;
  status = reply.status;
  timedOut = reply.timedOut;
  cancelled = reply.cancelled || abort;
  if (ok && fsize > 0 && shown < 100 && onPercent) {
    fpercent = 100;
    onPercent(this);
  }
  if (!ok) {
    lastError =
        reply.incomplete ? "Incomplete download" : platform::redactSecrets(platform::lastError());
    webLog("download failed: " + lastError);
  }
  return ok && !abort;
}

int64_t Tdownload::getFileSize(const std::string& url) {
  furl = webWithScheme(url);
  platform::ThttpReply reply;
  if (!fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply)) {
    lastError = platform::redactSecrets(platform::lastError());
    return -1;
  }
  return reply.size;
}

bool Tdownload::URLexists(const std::string& url) {
  furl = webWithScheme(url);
  platform::ThttpReply reply;
  return fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply);
}

double Tdownload::URLdate(const std::string& url) {
  furl = webWithScheme(url);
  platform::ThttpReply reply;
  if (!fsession->head(furl, webHttpOptions(kWebFileLimit, false), reply) || reply.fileTime < 0)
    return 0;
  return double(reply.fileTime) / 86400.0 + 25569.0;
}

// ---- the window -------------------------------------------------------------

// The borderless stay-on-top window; painted from the progress handler.
class TdownloadWindow {
public:
  explicit TdownloadWindow(Tdownloader& owner) : fowner(owner) {
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetFormStyle(TFormStyle::fsStayOnTop);
    form.SetCaption("download");
    form.onPaint = [this](Tcontrol&, Tcanvas& c) { paint(c); };
  }
  // Centred across the screen, its top at a third of the height left over.
  void place() {
    const int32_t w = os.gp(400), h = os.gp(80);
    const int32_t sw = Screen().Width(), sh = Screen().Height();
    form.SetBounds((sw - w) / 2, (sh - h) / 3, w, h);
  }
  void show() {
    form.Show();
    redraw();
  }
  void hide() { form.Hide(); }
  bool showing() const { return form.Visible(); }
  void redraw() {
    form.Invalidate();
    form.PaintNow();
  }

private:
  void paint(Tcanvas& c) {
    const int32_t w = form.Width(), h = form.Height();
    c.Brush.Color = kDownloadBack;
    c.Brush.Style = bsSolid;
    c.FillRect(TRect{0, 0, w, h});
    c.Brush.Color = clBlack;
    c.FrameRect(TRect{0, 0, w, h});
    c.Brush.Style = bsClear;
    c.Font.Name = os.fontname().empty() ? "Arial" : os.fontname();
    c.Font.Color = clWhite;
    c.Font.Style = fsBold;
    c.Font.SetSize(std::max(1, os.gp(11)));
    const std::string title = fowner.title();
    c.TextOut((w - c.TextWidth(title)) / 2, os.gp(6), title);
    // the bar: black, filled from the left to the percentage
    const TRect box{os.gp(24), os.gp(40), w - os.gp(24), os.gp(54)};
    const int32_t pc = fowner.overallPercent();
    c.Brush.Style = bsSolid;
    c.Brush.Color = clBlack;
    c.FillRect(box);
    c.Brush.Color = RGB(255, 255, 255);
    const int32_t fill = int32_t(std::lround((box.right - box.left) * pc / 100.0));
    if (fill > 0) c.FillRect(TRect{box.left, box.top + 3, box.left + fill, box.bottom - 3});
    c.Brush.Style = bsClear;
    c.Font.Style = 0;
    c.Font.SetSize(9);
    const std::string pcText = std::to_string(pc) + "%";
    c.TextOut((w - c.TextWidth(pcText)) / 2, box.top - c.TextHeight(pcText) - 1, pcText);
    const std::string hint = "Press the \"Escape\" key to abort";
    c.TextOut((w - c.TextWidth(hint)) / 2, h - os.gp(8) - c.TextHeight(hint), hint);
  }
  Tdownloader& fowner;
  Tform form;
};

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
  if (!fwin && messageWindowsPossible()) fwin = std::make_unique<TdownloadWindow>(*this);
  if (fwin) {
    fwin->place();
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
  if (osExists() && os.getabort()) dw->abort = true;
}

void Tdownloader::finish() {
  if (fwin) fwin->hide();
  if (osExists()) os.setabort(false);
}

bool Tdownloader::execute(const std::string& url, const std::string& target) {
  numberOfFiles = 1;
  fcnt = 0;
  start();
  if (osExists()) os.setabort(false);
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
    if (osExists()) os.setabort(false);
  }
  const bool ok = target ? dw->getfile(url, *target) : dw->getmem(url, *body, maxBytes);
  if (!ok && !fwin)
    log("download " + std::to_string(index + 1) + " of " + std::to_string(count) +
        " failed: " + dw->lastError);
  if (index + 1 >= count || dw->abort) {
    if (osExists()) os.setabort(dw->abort);
  }
  return ok;
}

bool Tdownloader::execute(const TStrings& list, char separator) {
  numberOfFiles = int32_t(list.size());
  fcnt = 0;
  start();
  if (osExists()) os.setabort(false);
  bool ok = true;
  for (const std::string& line : list) {
    if (dw->abort || (osExists() && os.getabort())) {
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
                           const Tdownload& dw, const std::string& notTile) {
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
