// installWeb and releaseWeb, and the three-word lookups they set.
#include "web/r_webInstall.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"
#include "formats/r_csv.h"
#include "project/r_navKeys.h"
#include "web/r_what3words.h"
#include "web/r_webDeploy.h"
#include "web/r_webTilesMan.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

// The client of the exports' three-word columns: after a transport failure it
// asks nothing for a minute, so that an export while the network is down
// sends one request and reports once, not once per object.
std::mutex webInstallLock;
std::unique_ptr<Twhat3words> webInstallBatch;
std::chrono::steady_clock::time_point webInstallFailedAt;

// The shared client, made again with the same key a minute after a transport
// failure (the caller holds webInstallLock).
Twhat3words& webInstallClient(std::chrono::steady_clock::time_point now) {
  if (webInstallBatch && webInstallBatch->transportFailed &&
      now - webInstallFailedAt > std::chrono::minutes(1)) {
    // A fresh client with the same key: the key is not read again here, as
    // this may run on an export's worker thread.
    webInstallBatch = std::make_unique<Twhat3words>(webInstallBatch->key);
    webInstallBatch->stopOnTransportFailure = true;
  }
  if (!webInstallBatch) {
    webInstallBatch = std::make_unique<Twhat3words>();
    webInstallBatch->stopOnTransportFailure = true;
  }
  return *webInstallBatch;
}

std::string webInstallColumnWords(double Long, double lat) {
  std::lock_guard<std::mutex> hold(webInstallLock);
  const auto now = std::chrono::steady_clock::now();
  Twhat3words& w = webInstallClient(now);
  const bool failedBefore = w.transportFailed;
  const std::string words = w.getThreeWords(Long, lat);
  if (!failedBefore && w.transportFailed) webInstallFailedAt = now;
  return words;
}

// The CSV import's positions of three-word addresses, through the same
// client: while the service cannot be reached an import of many lines sends
// one request and logs the failure once.
bool webInstallWordsPosition(const std::string& words, double& Long, double& lat) {
  std::lock_guard<std::mutex> hold(webInstallLock);
  const auto now = std::chrono::steady_clock::now();
  Twhat3words& w = webInstallClient(now);
  const bool failedBefore = w.transportFailed;
  const bool ok = w.getCoords(words, Long, lat);
  if (!failedBefore && w.transportFailed) webInstallFailedAt = now;
  return ok;
}

} // namespace

namespace {

// A lookup waits off the window (main thread only).
bool webInstallWaiting = false;

// Runs `work` on a thread of its own while the window's thread keeps
// answering clicks and keys; Escape sets `stop`, which the work's cancel
// reads. The Escape presses that stopped it are taken. A lookup asked for
// while another waits is refused at once (stop set, work not run): run
// inside the first's wait, it would hold the first past its limit until it
// ended too.
void webInstallOffTheWindow(const std::function<void()>& work, std::atomic<bool>& stop) {
  if (webInstallWaiting) {
    log("what3words: a lookup is already under way; this one is not asked");
    stop = true;
    return;
  }
  webInstallWaiting = true;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread worker([&] {
    work();
    std::lock_guard<std::mutex> hold(m);
    done = true;
    cv.notify_one();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(m);
      if (cv.wait_for(hold, std::chrono::milliseconds(20), [&] { return done; })) break;
    }
    if (webWindowTurn())
      webWindowTurn()();
    else
      pollWaitPump();
    if (!stop && cancelRequestedNow()) stop = true;
  }
  worker.join();
  webInstallWaiting = false;
  if (stop) cancelTaken();
}

} // namespace

std::function<void()>& webWindowTurn() {
  static std::function<void()> turn;
  return turn;
}

bool webThreeWords(const std::string& key, double Long, double lat, std::string& words) {
  Twhat3words w(key);
  std::atomic<bool> stop{false};
  w.cancel = [&stop] { return stop.load(); };
  std::string got;
  webInstallOffTheWindow([&] { got = w.getThreeWords(Long, lat); }, stop);
  words = got;
  if (stop && words.empty()) {
    log("what3words: the lookup was cancelled");
    return false;
  }
  if (words.empty() && !w.lastError.empty()) log(w.lastError);
  return !words.empty();
}

bool webWordsToPosition(const std::string& words, double& Long, double& lat) {
  Twhat3words w; // the key is read here, on the calling thread
  std::atomic<bool> stop{false};
  w.cancel = [&stop] { return stop.load(); };
  // The request runs off the window's thread: the window keeps answering
  // clicks and keys meanwhile and Escape ends the request.
  bool ok = false;
  double lo = 0, la = 0;
  webInstallOffTheWindow([&] { ok = w.getCoords(words, lo, la); }, stop);
  if (stop && !ok) {
    log("what3words: the lookup was cancelled");
    return false;
  }
  if (ok) {
    Long = lo;
    lat = la;
  } else if (!w.lastError.empty()) {
    log(w.lastError);
  }
  return ok;
}

// Reads the key for the exports' client on the calling thread (a key set
// since the last export is taken; a recent transport failure is kept).
static void webInstallReadyWords() {
  std::lock_guard<std::mutex> hold(webInstallLock);
  if (webInstallBatch) {
    webInstallBatch->key = what3wordsKey();
    return;
  }
  webInstallBatch = std::make_unique<Twhat3words>();
  webInstallBatch->stopOnTransportFailure = true;
}

void installWeb() {
  reloadWebDeploy();
  if (osExists()) {
    if (osFiles().commonDataDir.empty())
      osFiles().commonDataDir = osFiles().configdir() + "common data/";
    std::error_code ec;
    std::filesystem::create_directories(osFiles().commonDataDir, ec);
    if (ec)
      log("cannot make the common data folder " + osFiles().commonDataDir + ": " + ec.message());
  }
  csvThreeWords = webInstallColumnWords;
  csvThreeWordsReady = webInstallReadyWords;
  csvWordsToPosition = webInstallWordsPosition;
}

void releaseWeb() {
  csvThreeWords = nullptr;
  csvThreeWordsReady = nullptr;
  csvWordsToPosition = nullptr;
  freeWebTilesMan();
  std::lock_guard<std::mutex> hold(webInstallLock);
  webInstallBatch.reset();
}

} // namespace korvane
