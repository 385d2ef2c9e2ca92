// The attribute table view (TdataTable) at 1920 x 1080 over a 1,000,000-row
// dBase file and SQLite table of 10 columns each, and over the 1,000,000
// objects of a shapefile layer read into memory as the layer holds them:
//  - first paint: from setname (setg for the layer) to the grid's first
//    painted picture (a drawing's table paints it within setg);
//  - 200 scroll steps of each kind (wheel: a row, page: a page, thumb: a
//    jump to a random row), each step's repaint with its fetch of cells;
//    the most cells fetched in one paint against the window's rows times its
//    visible columns (the window's rows as the grid's redraw takes them: the
//    rows drawn and the two after), and for the dBase file the most bytes
//    read in a step (the process's read count) against the window's rows
//    times the record length plus the header;
//  - for the SQLite table, the count of its rows that follows the first
//    paint (the paint takes them from the first and last ROWID);
//  - opening copies nothing: the temporary folder's files after opening the
//    dBase file, and after its first edit;
//  - over the SQLite table: an ascending sort of a real column, a text
//    "equals" filter and the column's statistics, against the same ORDER BY,
//    WHERE and aggregate run by SQLite in the same process (TliteDB,
//    stepping every row; the filter's rows fetched with their cells, as the
//    view fetches them). Outputs are compared before any figure is given:
//    the sorted column's values row by row, the rows filtered row by row, and the
//    statistics against SQLite's count, sum, min, max and mean.
// The fixtures are made once in the folder with sqlite3 and ogr2ogr.
// Usage: r_dataTable_bench [runs] [folder]   (5 runs; $TMPDIR/kv_table_bench/)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/controls.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "storage/r_dbase.h"
#include "storage/r_sqlite.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_filterDlg.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_strTable.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The thread's processor time in ms (less disturbed by a loaded machine).
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

bool run(const std::string& cmd) {
  std::fprintf(stderr, "+ %s\n", cmd.c_str());
  return std::system(cmd.c_str()) == 0;
}

// t(id, name, v, c3..c9): name "n<id mod 1000>", v a pseudo-random real.
bool makeFixtures(const std::string& dir) {
  fs::create_directories(dir);
  const std::string db = dir + "t.db";
  if (!fs::exists(db) &&
      !run("sqlite3 '" + db +
           "' \"create table t(id integer, name text, v real, c3 integer, c4 text, c5 real, "
           "c6 integer, c7 text, c8 real, c9 integer);"
           "with recursive n(i) as (select 1 union all select i+1 from n where i<1000000) "
           "insert into t select i, 'n'||(i%1000), ((i*7919)%100003)/7.0, i%17, 'w'||(i%97), "
           "i*0.25, i%1000, 'x'||i, (i%50)*1.5, i%3 from n;\""))
    return false;
  if (!fs::exists(dir + "t.dbf") &&
      !run("ogr2ogr -f 'ESRI Shapefile' '" + dir + "t.dbf' '" + db + "' t"))
    return false;
  if (!fs::exists(dir + "pts.shp")) {
    if (!run("sqlite3 -csv -header '" + db +
             "' \"select id, name, v, c3, c4, c5, c6, c7, c8, "
             "100000+(id%1000)*10 as x, 100000+(id/1000)*10 as y from t\" > '" +
             dir + "pts.csv'"))
      return false;
    if (!run("ogr2ogr -f 'ESRI Shapefile' -a_srs EPSG:27700 '" + dir + "pts.shp' '" + dir +
             "pts.csv' -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo AUTODETECT_TYPE=YES"))
      return false;
  }
  return true;
}

int viscolOf(TdataTable& t, const std::string& name) {
  for (int32_t i = 0; i < t.visibleColumns().count(); ++i)
    if (osText().StrEqual(t.visibleColumns().getitem(i)->name, name)) return i;
  return -1;
}

// The regular files under the folder and their sizes, the fixtures aside. A
// file another process removes during the walk is left out.
std::vector<std::string> filesUnder(const std::string& dir, const std::string& skip) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::string p = it->path().string();
    std::error_code fileEc;
    if (p.rfind(skip, 0) == 0 || !it->is_regular_file(fileEc)) continue;
    const uintmax_t size = it->file_size(fileEc);
    if (fileEc) continue;
    out.push_back(p + " " + std::to_string(size));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void printNew(const char* when, const std::vector<std::string>& before,
              const std::vector<std::string>& after) {
  int n = 0;
  for (const std::string& f : after)
    if (!std::binary_search(before.begin(), before.end(), f)) {
      std::printf("  %s: %s\n", when, f.c_str());
      ++n;
    }
  if (n == 0) std::printf("  %s: no file made or changed\n", when);
}

// Bytes this process has read through read and pread so far: the counting
// reader of the dBase steps.
long long bytesRead() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  if (!f) return -1;
  char line[128];
  long long n = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "rchar: %lld", &n) == 1) break;
  std::fclose(f);
  return n;
}

struct ScrollFigures {
  std::vector<double> firstPaint, count, p95[3], median[3];
  long maxCells = 0, budget = 0;
  long long maxBytes = 0, byteBudget = 0;
};

// Opens the source with `open`, paints, then scrolls; fills the figures.
bool scrollRuns(const char* label, int runs, const std::function<bool(TdataTable&)>& open) {
  ScrollFigures f;
  for (int r = 0; r < runs; ++r) {
    Tform form;
    form.SetBounds(0, 0, 1940, 1100);
    auto* t = new TdataTable(&form);
    t->SetBounds(0, 0, 1920, 1080);
    TZQgrid* g = t->strTable()->g;
    g->wantDelay = false;
    const int32_t drawn = g->redrawCount;
    const auto t0 = Clock::now();
    if (!open(*t)) {
      std::fprintf(stderr, "%s: not opened\n", label);
      return false;
    }
    // A drawing's table draws its first picture as it opens; files ask for
    // one, drawn here.
    g->wantDelay = false;
    if (g->redrawCount == drawn) g->redraw();
    f.firstPaint.push_back(msSince(t0));
    const auto c0 = Clock::now();
    if (t->data()->countRecords()) {
      std::fprintf(stderr, "%s: the rows assumed for the first paint were not the table's\n",
                   label);
      return false;
    }
    f.count.push_back(msSince(c0));
    long cells = 0;
    auto inner = g->onNeedValue;
    g->onNeedValue = [&](void* s) {
      ++cells;
      if (inner) inner(s);
    };
    const int32_t rows = g->rows, page = g->pageRows();
    std::mt19937 rng(uint32_t(r + 1));
    for (int k = 0; k < 3; ++k) {
      g->toprow = 0;
      g->redraw();
      std::vector<double> ms;
      for (int step = 0; step < 200; ++step) {
        int32_t top = g->toprow;
        top = k == 0 ? top + 1 : k == 1 ? top + page : int32_t(rng() % uint32_t(rows - page));
        g->toprow = std::min(top, rows - page);
        cells = 0;
        const long long b0 = bytesRead();
        const auto s0 = Clock::now();
        g->redraw();
        ms.push_back(msSince(s0));
        // (the figure's own read of /proc/self/io is taken off)
        const long long b1 = bytesRead();
        const long long own = bytesRead() - b1;
        f.maxBytes = std::max(f.maxBytes, b1 - b0 - own);
        if (Tdbf* dbf = t->data()->dbf())
          f.byteBudget =
              std::max(f.byteBudget, (long long)(g->maxrow() + 2 - g->toprow) * dbf->recordsize +
                                         dbf->headersize);
        f.maxCells = std::max(f.maxCells, cells);
        // The window's cells as the grid's redraw takes them: its rows run
        // from the top row to one past maxrow (itself one past the last row
        // drawn), its columns to maxcol.
        f.budget = std::max(f.budget,
                            long(g->maxrow() + 2 - g->toprow) * long(g->maxcol() - g->leftcol + 1));
      }
      f.p95[k].push_back(p95(ms));
      f.median[k].push_back(median(ms));
    }
    g->onNeedValue = inner;
    delete t;
  }
  std::printf("%-9s first paint %.1f ms; most cells read in a paint %ld (window shows %ld)\n",
              label, median(f.firstPaint), f.maxCells, f.budget);
  if (std::string(label) == "SQLite")
    std::printf("%-9s rows counted after the first paint in %.1f ms\n", label, median(f.count));
  if (f.byteBudget > 0)
    std::printf("%-9s most bytes read in a step %lld (window rows x record length + header "
                "%lld)\n",
                label, f.maxBytes, f.byteBudget);
  const char* kinds[] = {"wheel", "page", "thumb"};
  for (int k = 0; k < 3; ++k)
    std::printf("%-9s %-5s step: median %.2f ms, p95 %.2f ms\n", label, kinds[k],
                median(f.median[k]), median(f.p95[k]));
  return true;
}

} // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = argc > 2 ? argv[2] : std::string(tmp ? tmp : "/tmp") + "/kv_table_bench/";
  if (dir.back() != '/') dir += '/';
  if (!makeFixtures(dir)) return 1;
  createOs();
  Application().Initialize();
  if (!recent) recent = std::make_unique<Trecent>();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("median of %d runs; 200 steps of each kind per run\n", runs);

  // ---- first paint and scrolling ----
  if (!scrollRuns("dBase", runs, [&](TdataTable& t) { return t.setname(dir + "t.dbf"); })) return 1;
  if (!scrollRuns("SQLite", runs, [&](TdataTable& t) { return t.setname(dir + "t.db|t"); }))
    return 1;
  TgobArray layer;
  {
    const auto t0 = Clock::now();
    if (!GetVectors(layer, dir + "pts.shp")) {
      std::fprintf(stderr, "shapefile not read: %s\n", layer.err().c_str());
      return 1;
    }
    std::printf("shapefile read into the layer's objects in %.0f ms (%d objects), not timed "
                "below\n",
                msSince(t0), layer.getcount());
  }
  if (!scrollRuns("shapefile", runs, [&](TdataTable& t) { return t.setg(&layer); })) return 1;

  // ---- opening copies nothing ----
  {
    const std::string work = std::string(tmp ? tmp : "/tmp") + "/";
    const std::vector<std::string> before = filesUnder(work, dir);
    Tform form;
    form.SetBounds(0, 0, 800, 600);
    auto* t = new TdataTable(&form);
    t->SetBounds(0, 0, 800, 600);
    t->setname(dir + "t.dbf");
    t->strTable()->g->redraw();
    const std::vector<std::string> opened = filesUnder(work, dir);
    t->editCell(viscolOf(*t, "name"), 0, "edited");
    const std::vector<std::string> edited = filesUnder(work, dir);
    std::printf("dBase working copy, files in the temporary folder:\n");
    printNew("after opening", before, opened);
    printNew("after the first edit", opened, edited);
    t->data()->setchanged(false);
    delete t;
  }

  // ---- sort, filter and statistics against SQLite ----
  TliteDB peer;
  peer.setfile(dir + "t.db");
  if (!peer.valid()) {
    std::fprintf(stderr, "SQLite not opened\n");
    return 1;
  }
  Tform form;
  form.SetBounds(0, 0, 1940, 1100);
  auto* t = new TdataTable(&form);
  t->SetBounds(0, 0, 1920, 1080);
  t->ask = [](const std::string&) { return true; };
  t->report = [](const std::string& s) { std::fprintf(stderr, "report: %s\n", s.c_str()); };
  if (!t->setname(dir + "t.db|t")) return 1;
  TZQgrid* g = t->strTable()->g;
  auto command = [&](int32_t id, const std::string& column) {
    g->pendingCommandCol = viscolOf(*t, column);
    g->frowOver = -1;
    t->doCommand(id);
  };
  std::vector<double> oursSort, peerSort, oursFilter, peerFilter, oursStats, peerStats;
  std::vector<double> oursFilterCpu, peerFilterCpu;
  for (int r = 0; r < runs; ++r) {
    // Sort by v ascending.
    command(d_clearfilters, "v");
    auto t0 = Clock::now();
    command(d_sortascending, "v");
    oursSort.push_back(msSince(t0));
    t0 = Clock::now();
    std::vector<int64_t> order;
    order.reserve(1000000);
    sqlite3_stmt* st = peer.start("SELECT rowid FROM t ORDER BY v");
    while (st && peer.getnext(st)) order.push_back(peer.getint64(st, 0));
    peer.finish(st);
    peerSort.push_back(msSince(t0));
    const TiList& shown = t->filter()->fList;
    // the table's ROWIDs run 1.. without a gap: source row r is ROWID r + 1
    std::vector<double> byRowid(order.size() + 1, 0.0);
    st = peer.start("SELECT rowid, v FROM t");
    while (st && peer.getnext(st)) {
      const int64_t id = peer.getint64(st, 0);
      if (id >= 1 && id < int64_t(byRowid.size())) byRowid[size_t(id)] = peer.getdouble(st, 1);
    }
    peer.finish(st);
    bool same = shown.size() == order.size();
    for (size_t k = 0; same && k < order.size(); ++k)
      same = shown[k] >= 0 && size_t(shown[k]) + 1 < byRowid.size() &&
             byRowid[size_t(shown[k]) + 1] == byRowid[size_t(order[k])];
    if (!same ||
        t->cellText(viscolOf(*t, "v"), 0) !=
            peer.getstr("SELECT v FROM t WHERE rowid=" + std::to_string(order.front())) ||
        t->cellText(viscolOf(*t, "v"), int32_t(order.size() - 1)) !=
            peer.getstr("SELECT v FROM t WHERE rowid=" + std::to_string(order.back()))) {
      std::fprintf(stderr, "sort: the view and SQLite disagree\n");
      return 1;
    }
    // A text filter: name equals "n7".
    command(d_clearfilters, "name");
    // The filter dialog takes the condition; the statistics window is OK'd.
    t->runDialog = [](TmodalControl& d, const std::function<bool()>&) {
      if (auto* f = dynamic_cast<TfilterDlg*>(&d)) f->addCondition()->setValueText("n7");
      return true;
    };
    t0 = Clock::now();
    double c0 = cpuMs();
    command(d_addfilter, "name");
    oursFilter.push_back(msSince(t0));
    oursFilterCpu.push_back(cpuMs() - c0);
    t0 = Clock::now();
    c0 = cpuMs();
    // the rows and their cells, as the view takes them
    std::vector<int64_t> hits;
    std::vector<std::string> hitCells;
    st = peer.start("SELECT rowid, name FROM t WHERE name = 'n7'");
    while (st && peer.getnext(st)) {
      hits.push_back(peer.getint64(st, 0));
      hitCells.push_back(peer.getstr(st, 1));
    }
    peer.finish(st);
    peerFilter.push_back(msSince(t0));
    peerFilterCpu.push_back(cpuMs() - c0);
    // The same rows: source row r is ROWID r + 1, both in ROWID order.
    const TiList& found = t->filter()->fList;
    bool sameRows = found.size() == hits.size();
    for (size_t k = 0; sameRows && k < hits.size(); ++k)
      sameRows = found[k] + 1 == hits[k] && hitCells[k] == "n7";
    if (!sameRows) {
      std::fprintf(stderr, "filter: %zu rows shown, SQLite %zu, or other rows\n", found.size(),
                   hits.size());
      return 1;
    }
    // Statistics of v over every row.
    command(d_clearfilters, "v");
    t0 = Clock::now();
    command(d_statistics, "v");
    oursStats.push_back(msSince(t0));
    t0 = Clock::now();
    const std::string sum = peer.getstr("SELECT count(v)||' '||sum(v)||' '||min(v)||' '||max(v)"
                                        "||' '||avg(v)||' '||avg(v*v) FROM t");
    peerStats.push_back(msSince(t0));
    const std::string clip = Clipboard().AsText();
    // count, total, min, max and mean against SQLite's (to the 5 places shown)
    double want[5] = {0, 0, 0, 0, 0};
    const bool parsed = std::sscanf(sum.c_str(), "%lf %lf %lf %lf %lf", &want[0], &want[1],
                                    &want[2], &want[3], &want[4]) == 5;
    const char* keys[5] = {"records=", "total=", "min value=", "max value=", "mean value="};
    bool agree = parsed;
    for (int k = 0; agree && k < 5; ++k) {
      const size_t at = clip.find(keys[k]);
      agree = at != std::string::npos &&
              std::fabs(std::atof(clip.c_str() + at + std::strlen(keys[k])) - want[k]) <=
                  1e-5 + 1e-12 * std::fabs(want[k]);
    }
    if (!agree) {
      std::fprintf(stderr, "statistics: %s / %s\n", clip.c_str(), sum.c_str());
      return 1;
    }
  }
  const struct {
    const char* what;
    std::vector<double>* ours;
    std::vector<double>* sqlite;
  } rows[] = {{"sort by v", &oursSort, &peerSort},
              {"filter name = n7", &oursFilter, &peerFilter},
              {"statistics of v", &oursStats, &peerStats}};
  for (const auto& row : rows)
    std::printf("SQLite %-17s view %.0f ms, SQLite %.0f ms, ratio %.2f\n", row.what,
                median(*row.ours), median(*row.sqlite), median(*row.ours) / median(*row.sqlite));
  std::printf("SQLite filter name = n7  processor time: view %.1f ms, SQLite %.1f ms, ratio %.2f\n",
              median(oursFilterCpu), median(peerFilterCpu),
              median(oursFilterCpu) / median(peerFilterCpu));
  delete t;
  return 0;
}
