// TexportWords: the three-word addresses of a GPX or KML export, looked up
// on a worker thread before the file is written.
#include "formats/r_gpxWords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "foundation/r_waitpump.h"

namespace korvane {

namespace {

// One run of requests, shared between the asking thread and the worker.
struct TwordsRun {
  int32_t n = 0;
  const std::function<void(int32_t)>* job = nullptr;
  std::atomic<int32_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex mx;
  std::condition_variable cv;
  bool finished = false; // guarded by mx

  void work() {
    for (int32_t i = 0; i < n && !stop; ++i) {
      (*job)(i);
      done = i + 1;
      cv.notify_all();
    }
    std::lock_guard<std::mutex> hold(mx);
    finished = true;
    cv.notify_all();
  }
};

} // namespace

TexportWords::TexportWords() : TzqObject("exportWords") {
  service = csvThreeWords;
}

TexportWords::~TexportWords() = default;

std::string TexportWords::question(int32_t objects) {
  return "Send the positions of " + std::to_string(objects) +
         (objects == 1 ? " object" : " objects") +
         " to the what3words service to add their three-word addresses?";
}

const std::string& TexportWords::wordsOf(int32_t i) const {
  static const std::string none;
  return i >= 0 && size_t(i) < words.size() ? words[size_t(i)] : none;
}

bool TexportWords::lookUp(TgobArray& g, TlatLong2* LL, bool withPolygons) {
  setproc("lookUp");
  ProcGuard guard(*this);
  words.assign(size_t(std::max(0, g.count())), std::string());
  asked = missing = 0;
  warnings.clear();
  if (!service) {
    seterr("three-word addresses need the what3words service, which is not set up");
    return guard.fail();
  }

  // The positions, taken here: the drawing is not touched off this thread.
  std::vector<double> lng, lat; // the positions to ask for
  std::vector<int32_t> index;   // object of each position
  int32_t unplaced = 0;
  // Without the OSTN15 grid the British and Irish grids convert by the EPSG
  // datum shift, within a few metres: near enough to ask for an address, and
  // said once (every position failed before).
  const int32_t proj = LL ? LL->projType() : -1;
  const bool shiftOnly =
      LL && (proj == p_UKgrid || proj == p_irish || proj == p_irishtm) && !getOstn().valid();
  std::optional<TacceptWithoutOstn> accept(std::in_place, LL);
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    double x = ob->xy[0][0].x, y = ob->xy[0][0].y;
    if (placeOf) {
      if (!placeOf(*ob, x, y)) continue;
    } else {
      const int32_t type = ob->obType();
      if (type != o_point && type != o_line && !(withPolygons && type == o_polyGon)) continue;
      if (type != o_point) {
        g.getseed(*ob);
        x = ob->seedx, y = ob->seedy;
      }
    }
    double x0 = x, y0 = y;
    if (LL && !LL->getLL(x, y, x0, y0)) {
      ++unplaced;
      continue;
    }
    index.push_back(i);
    lng.push_back(x0);
    lat.push_back(y0);
  }
  accept.reset();
  if (shiftOnly && !index.empty())
    warnings.push_back("the OSTN15 grid is not installed: positions were converted by the EPSG "
                       "datum shift, within a few metres");
  const int32_t n = int32_t(index.size());
  if (n > maxRequests) {
    seterr("the export holds " + std::to_string(n) +
           " objects; three-word addresses are asked for at most " + std::to_string(maxRequests));
    return guard.fail();
  }
  if (unplaced > 0)
    warnings.push_back(std::to_string(unplaced) +
                       " objects have no longitude and latitude and get no three-word address");
  missing = unplaced;
  if (n == 0) return true;
  if (!ask || !ask(question(n))) {
    seterr("three-word addresses were not asked for: the question was answered no");
    return guard.fail();
  }

  std::vector<std::string> out(static_cast<size_t>(n));
  auto job = [&](int32_t k) { out[size_t(k)] = service(lng[size_t(k)], lat[size_t(k)]); };
  const bool finished = runWordRequests(n, job, *this, asked);
  if (!finished) {
    seterr("three-word addresses stopped by Escape after " + std::to_string(asked) + " of " +
           std::to_string(n) + "; nothing was written");
    return guard.fail();
  }

  int32_t found = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (out[size_t(k)].empty()) continue;
    words[size_t(index[size_t(k)])] = std::move(out[size_t(k)]);
    ++found;
  }
  if (found == 0) {
    seterr("the what3words service gave no three-word address for any of the " + std::to_string(n) +
           " objects (its answers are in the log)");
    return guard.fail();
  }
  if (found < n) {
    missing += n - found;
    warnings.push_back("the what3words service gave no three-word address for " +
                       std::to_string(n - found) + " of " + std::to_string(n) + " objects");
  }
  for (const std::string& w : warnings) log(w);
  return true;
}

bool runWordRequests(int32_t n, const std::function<void(int32_t)>& job, TzqObject& who,
                     int32_t& done) {
  done = 0;
  if (n <= 0) return true;
  TwordsRun run;
  run.n = n;
  run.job = &job;
  const bool withOs = osExists();
  if (withOs) {
    resetCancel();
    progressAlone().percent(0);
  }
  // The lookup's key and settings are read here, not on the worker.
  if (csvThreeWordsReady) csvThreeWordsReady();
  std::thread worker([&run] { run.work(); });
  bool stopped = false;
  int32_t shown = 0;
  for (;;) {
    // Escape is looked at before the end, so a request to stop is never lost
    // to a worker that has just finished. After it the window stays alive
    // while the request under way ends; no further request is sent.
    if (!stopped && cancelRequestedNow()) {
      stopped = true;
      run.stop = true;
      who.log("Escape: three-word requests stop after " + std::to_string(int32_t(run.done)) +
              " answers");
    } else if (stopped) {
      pollWaitPump();
    }
    std::unique_lock<std::mutex> hold(run.mx);
    if (run.finished) break;
    run.cv.wait_for(hold, std::chrono::milliseconds(50));
    hold.unlock();
    const int32_t d = run.done;
    if (withOs && d != shown) {
      shown = d;
      progressAlone().percent(100.0 * d / n);
    }
  }
  worker.join();
  if (stopped) cancelTaken();
  resetCancel();
  done = run.done;
  return !stopped;
}

} // namespace korvane
