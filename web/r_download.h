#pragma once
// Downloads behind the download window: Tdownload (the program's one
// downloader, ThttpDownload) fetches one URL into a file or memory with
// progress events and an abort flag; Tdownloader shows the download window
// (web/ui: a small borderless stay-on-top window with the item word, what it
// waits for, the progress bar and the percentage) while it drives Tdownload
// for one file, a numbered series or a list; DownloadFile and DownloadFiles
// run one of each. The user's cancel request (the application's progress
// sink: Escape) stops a running transfer. Without a display, or without the
// window's maker, the same downloads run without a window and report to the
// log.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "foundation/r_object.h"
#include "web/r_Http.h"

namespace korvane {

// The download window's downloader: ThttpDownload, the program's one
// downloader (progress events, the abort flag, sizes), under this name.
class Tdownload : public ThttpDownload {
public:
  const char* moduleName() const override { return "r_download"; }
};

class Tdownloader;

// What shows a download run: the download window. It reads what it shows from
// its Tdownloader (title, waitingFor, overallPercent) whenever it paints.
class TdownloadView {
public:
  virtual ~TdownloadView() = default;
  // Placed (centred across the screen, its top at a third of the height left
  // over), shown and painted.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool showing() const = 0;
  // Painted again at once, with the downloader's new state.
  virtual void redraw() = 0;
};

// Makes the download window of a downloader; set by the application. Unset,
// downloads run without a window.
std::function<std::unique_ptr<TdownloadView>(Tdownloader&)>& downloadViewMaker();

class Tdownloader : public TzqObject {
public:
  Tdownloader();
  ~Tdownloader() override;
  const char* moduleName() const override { return "r_download"; }

  // One file with the window shown; the window is hidden at the end.
  bool execute(const std::string& url, const std::string& target);
  // File `index` (from 0) of a series of `count`: the window shows at index 0
  // and stays until this object is freed; the caller checks the abort flag
  // between items.
  bool execute(int32_t index, int32_t count, const std::string& url, const std::string& target);
  // The same into memory (a tile of at most `maxBytes`).
  bool execute(int32_t index, int32_t count, const std::string& url, std::string& body,
               int64_t maxBytes);
  // Every line of the list ("URL<separator>target", the URL may stand in
  // double quotes) until done or aborted; true when every file arrived.
  bool execute(const TStrings& list, char separator = '=');

  // The overall percentage shown, 0 to 100.
  int32_t overallPercent() const { return fpercentAll; }
  // The title: "Downloading " + fileStr, with "s" for more than one file.
  std::string title() const;
  // What the window says it waits for: "Waiting for <host>: <fileStr> <n> of
  // <count>" in a series or list, "Waiting for <host>" for one file, the
  // host (and port) of the request running now, its secrets hidden; empty
  // before the first request. A download into a file, which has no
  // whole-request limit, adds the bytes so far and the rate once bytes
  // arrive: "Waiting for <host>: 1.5 MB, 120 kB/s".
  std::string waitingFor() const;
  // Makes this a window of map tiles (or map images): the item word
  // `word` and each request within webTileLimit.
  void forTiles(const std::string& word = "basemap tile");
  // Whether the window is on the screen now.
  bool windowShowing() const;
  // The window's size in screen pixels (400 x 80 design pixels).
  int32_t Width() const;
  int32_t Height() const;

  std::unique_ptr<Tdownload> dw; // the downloader, owned
  std::string fileStr = "file";  // the word for one item ("basemap tile")
  int32_t fcnt = 0;              // index of the file being fetched, from 0
  int32_t numberOfFiles = 0;     // files of the current run

private:
  bool series(int32_t index, int32_t count, const std::string& url, const std::string* target,
              std::string* body, int64_t maxBytes);
  void start();
  void progress();
  void finish();
  int32_t fpercentAll = 0;
  std::unique_ptr<TdownloadView> fwin; // none without a display
};

constexpr int32_t kTileRetrySeconds = 300; // a server given up on is not asked again for this long

// The whole-request limit of one tile or map image, seconds: a limit a person
// waits at a map (the deployment's lookup limit, at most its download limit).
int32_t webTileLimit();

// The program's way to tell the user of a tile or map server's failure (the
// main window shows it in the status line); unset, the notice is only logged.
std::function<void(const std::string&)>& webTileNotice();

// What a failed fetch came to, as the failure memory reads it.
struct TfetchOutcome {
  std::string url;       // the address asked (secrets are hidden when it is shown)
  std::string error;     // the transport's text, perhaps ending with ": " and the address
  int32_t status = 0;    // HTTP status of the answer; 0 when none came
  bool timedOut = false; // connecting, a stall or the whole-request limit ran out
  bool cancelled = false;
  // The outcome of `dw`'s last request.
  static TfetchOutcome of(const ThttpDownload& dw);
};

// A tile or map source's memory of its server's failures for the run. A
// server that stalls (a request that runs out of time) is given up on at
// once: it is not asked at all for kTileRetrySeconds, and the map is drawn
// without it. A tile that failed otherwise (a 500, an answer that is no tile)
// is not asked again in the same draw, and is asked again in the next. A
// missing tile (404, 410, 204: no tile there, as outside the data) is no
// failure; a draw that placed no tile at all while the server had none says
// so. Each cause is told once through webTileNotice until a tile arrives
// again. A cancelled request is no failure.
class TtileFailures {
public:
  // Begins a draw: the tiles that failed in the last draw may be asked again.
  void startDraw();
  // Ends a draw that placed `placed` tiles: when none was placed and the
  // server had no tile for some of the view, that is told once.
  void endDraw(int32_t placed);
  // True when the tile, or the whole server, is not to be asked now.
  bool heldBack(int32_t zoom, int32_t col, int32_t row) const;
  // True while the server is given up on.
  bool serverHeld() const;
  // A tile arrived: its failure is forgotten and every cause may be told again.
  void fetched(int32_t zoom, int32_t col, int32_t row);
  // A fetch failed; `notTile`, when not empty, is why an answer that arrived
  // is no tile (or no map image).
  void failed(int32_t zoom, int32_t col, int32_t row, const TfetchOutcome& outcome,
              const std::string& notTile = "");
  void failed(int32_t zoom, int32_t col, int32_t row, const std::string& url,
              const ThttpDownload& dw, const std::string& notTile = "");
  // The source cannot draw at all (a map service whose capabilities did not
  // come, or that lists no such layer): `why` is told once, naming the
  // server of `outcome.url` and the layer.
  void unavailable(const TfetchOutcome& outcome, const std::string& why);

  // Who is told of: empty for "Tile server <host>", else the map layer's
  // title: "Map server <host>, layer "<title>",".
  std::string layerTitle;
  std::string lastNotice;  // the last text told
  int32_t told = 0;        // notices told
  int32_t drawMissing = 0; // tiles the current draw found missing on the server

private:
  using Tclock = std::chrono::steady_clock;
  void tell(const std::string& key, const std::string& text);
  std::string who(const std::string& host) const;
  std::set<std::tuple<int32_t, int32_t, int32_t>> ftiles;
  Tclock::time_point fserverUntil{};
  std::set<std::string> ftold;
  std::string fmissingHost;
};

// One file through a download window made for the call.
bool DownloadFile(const std::string& url, const std::string& target);
// Every line of the list through a download window made for the call.
bool DownloadFiles(const TStrings& list, char separator = '=');

} // namespace korvane
