// Saving a page in bands against one bitmap written by cairo's PDF surface.
// The page: A1 landscape (841 x 594 mm) whose map box shows 50,000 fixture
// polygons, with a bordered panel and two text boxes, saved at 300 dpi
// (9933 x 7016 pixels).
//
// Memory first: in a child process each, the georeferenced PDF and the TIF
// are saved by savePage and the child's peak resident size (VmHWM) is read,
// with what it added to the size the process had before the save.
//
// Then time: ours, savePage to a PDF, against the same page rendered once
// into one bitmap by the same renderer (saveToBitmap) and painted as one
// RGB24 image surface over a cairo_pdf_surface_create page. Both deflate at
// zlib's level 6. Before timing, pdfimages shows that both files hold the
// same pixels. Then the two alternate and the medians are reported.
// Usage: r_pageOutput_bench [runs] [folder]   (default 5, $TMPDIR)
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_pageOutput.h"
#include "page/model/r_textBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

using namespace korvane;

namespace {

constexpr double pageW = 841, pageH = 594; // mm, A1 landscape
constexpr int32_t pixelWidth = 9933;       // 300 dpi
constexpr double mapScale = 50000;
constexpr int32_t polygons = 50000;

struct Poly {
  std::vector<double> xy; // ground x, y pairs
  int32_t colour = 0;
};

std::vector<Poly> makePolygons(double cx, double cy, double w, double h) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> x(cx - w / 2, cx + w / 2), y(cy - h / 2, cy + h / 2),
      size(30, 300);
  std::uniform_int_distribution<int32_t> corners(5, 8), colour(0, 0xFFFFFF);
  std::vector<Poly> out(polygons);
  for (Poly& p : out) {
    const double px = x(rng), py = y(rng), r = size(rng);
    const int32_t n = corners(rng);
    for (int32_t k = 0; k < n; ++k) {
      const double a = 6.283185307 * k / n, rr = r * (0.6 + 0.4 * (k % 2));
      p.xy.push_back(px + rr * std::cos(a));
      p.xy.push_back(py + rr * std::sin(a));
    }
    p.colour = colour(rng);
  }
  return out;
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A field of /proc/self/status in kB; -1 when missing.
int64_t statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(k, 0) == 0) return std::atoll(line.c_str() + k.size());
  return -1;
}

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

void buildPage(Tfurniture& page, const std::vector<Poly>& polys) {
  page.root->fwidth = pageW;
  page.root->fheight = pageH;
  Tpageitem* box = page.root->getItem(page.root->add(t_map));
  box->leftmm = box->topmm = 20;
  box->fwidth = 600;
  box->fheight = 554;
  box->colour = -1;
  Tmapdata& m = *box->mapData;
  m.collarType = c_simple;
  m.specifyCentre = m.specifyScale = true;
  m.scale = mapScale;
  m.centrex = 412000;
  m.centrey = 301000;
  page.onDrawMap = [&polys](Tview& v, const TRect& b, const TRect&, double cx, double cy, double mp,
                            TmapCore*) {
    const double bx = (b.left + b.right) / 2.0, by = (b.top + b.bottom) / 2.0;
    const double x1 = cx - (bx - b.left) * mp, x2 = cx + (b.right - bx) * mp;
    const double y2 = cy + (by - b.top) * mp, y1 = cy - (b.bottom - by) * mp;
    std::vector<TPoint> pts;
    v.canvas->Pen.Style = psClear;
    v.canvas->Brush.Style = bsSolid;
    for (const Poly& p : polys) {
      if (p.xy[0] < x1 - 400 || p.xy[0] > x2 + 400 || p.xy[1] < y1 - 400 || p.xy[1] > y2 + 400)
        continue;
      pts.clear();
      for (size_t i = 0; i < p.xy.size(); i += 2)
        pts.push_back(TPoint{int32_t(std::lround(bx + (p.xy[i] - cx) / mp)),
                             int32_t(std::lround(by - (p.xy[i + 1] - cy) / mp))});
      v.canvas->Brush.Color = p.colour;
      v.canvas->Polygon(pts.data(), int32_t(pts.size()));
    }
  };
  Tpageitem* panel = page.root->getItem(page.root->add(t_blank));
  panel->leftmm = 640;
  panel->topmm = 20;
  panel->fwidth = 180;
  panel->fheight = 554;
  panel->colour = 0xF0F0F0;
  panel->linecolour = 0;
  panel->linewidth = 0.5;
  for (int32_t i = 0; i < 2; ++i) {
    Tpageitem* t = page.root->getItem(page.root->add(t_text));
    t->leftmm = 650;
    t->topmm = 40 + i * 60;
    t->fwidth = 160;
    t->fheight = 40;
    if (t->textData) {
      t->textData->text = i == 0 ? "Survey of the fixture county" : "Scale 1:50,000";
      t->textData->size = 8;
    }
  }
}

// Our save of `type` in a child: its peak resident size and what the save
// added to the size before it, in MB; false when the save failed.
bool childMemory(Tfurniture& page, int32_t type, const std::string& file, double& peakMb,
                 double& addedMb) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t kid = fork();
  if (kid == 0) {
    close(fds[0]);
    const int64_t before = statusKb("VmRSS");
    TpageSaveRequest rq;
    rq.fileType = type;
    rq.filename = file;
    rq.width = pixelWidth;
    std::string why;
    const bool ok = savePage(page, rq, why);
    if (!ok) std::fprintf(stderr, "not saved: %s\n", why.c_str());
    const int64_t peak = statusKb("VmHWM");
    const int64_t v[2] = {peak, peak - before};
    if (write(fds[1], v, sizeof v) != sizeof v) _exit(2);
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  int64_t v[2] = {0, 0};
  const bool got = read(fds[0], v, sizeof v) == sizeof v;
  close(fds[0]);
  int status = 0;
  waitpid(kid, &status, 0);
  peakMb = v[0] / 1024.0;
  addedMb = v[1] / 1024.0;
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peer: one bitmap of the page, painted as an RGB24 image surface over
// a cairo PDF page of the paper's size in points.
bool cairoSave(Tfurniture& page, const std::string& file) {
  TdibSection bm;
  if (!page.saveToBitmap(bm, pixelWidth)) {
    std::fprintf(stderr, "the page was not drawn: %s\n", page.err().c_str());
    return false;
  }
  const int32_t w = bm.width(), h = bm.height();
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  unsigned char* d = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = bm.scanLine(y);
    auto* row = reinterpret_cast<uint32_t*>(d + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < w; ++x, s += 3)
      row[x] = (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
  }
  cairo_surface_mark_dirty(img);
  bm.clear();
  const double wpt = std::nearbyint(pageW / 25.4 * 72), hpt = std::nearbyint(pageH / 25.4 * 72);
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), wpt, hpt);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, wpt / w, hpt / h);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(img);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
  std::string dir = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  createOs();
  // The peer holds the whole page image: 199 MiB, above the default limit.
  Tfurniture::bitmapLimit = [] { return int64_t(1) << 30; };
  const std::vector<Poly> polys = makePolygons(412000, 301000, 600 * 50, 554 * 50);
  Tfurniture page;
  buildPage(page, polys);

  const std::string ours = dir + "pagesave_ours.pdf", peer = dir + "pagesave_cairo.pdf";
  const std::string tif = dir + "pagesave_ours.tif";
  std::printf("before the save: VmRSS %.1f MB\n", statusKb("VmRSS") / 1024.0);
  for (const auto& [type, file, name] :
       {std::tuple{file_pdf, ours, "georeferenced PDF"}, std::tuple{file_tif, tif, "TIF"}}) {
    double peak = 0, added = 0;
    if (!childMemory(page, type, file, peak, added)) {
      std::fprintf(stderr, "the %s was not saved\n", name);
      return 1;
    }
    std::printf("%s: peak VmHWM %.1f MB, added by the save %.1f MB (whole image 198.9 MiB)\n", name,
                peak, added);
  }

  // Both files hold the same pixels.
  if (!cairoSave(page, peer)) return 1;
  const std::string a = run("pdfimages -list '" + ours + "' | sed -n 3p | awk '{print $4, $5}'");
  const std::string b = run("pdfimages -list '" + peer + "' | sed -n 3p | awk '{print $4, $5}'");
  const std::string sumA = run("pdfimages -j -f 1 -l 1 '" + ours + "' '" + dir +
                               "ours' && md5sum < '" + dir + "ours-000.ppm'");
  const std::string sumB = run("pdfimages -f 1 -l 1 '" + peer + "' '" + dir +
                               "peer' && md5sum < '" + dir + "peer-000.ppm'");
  auto line = [](std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  };
  std::printf("images: ours %s, cairo %s, same pixels\n", line(a).c_str(), line(b).c_str());
  if (a != b || sumA.empty() || sumA != sumB) {
    std::fprintf(stderr, "the two PDFs do not hold the same pixels: nothing timed\n");
    return 1;
  }
  std::remove((dir + "ours-000.ppm").c_str());
  std::remove((dir + "peer-000.ppm").c_str());

  std::vector<double> ta, tb;
  for (int32_t k = 0; k < runs; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    TpageSaveRequest rq;
    rq.fileType = file_pdf;
    rq.filename = ours;
    rq.width = pixelWidth;
    std::string why;
    if (!savePage(page, rq, why)) {
      std::fprintf(stderr, "not saved: %s\n", why.c_str());
      return 1;
    }
    ta.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!cairoSave(page, peer)) return 1;
    tb.push_back(seconds(t0));
  }
  const double ma = median(ta), mb = median(tb);
  std::printf("A1 at 300 dpi, median of %d: ours %.2f s, one bitmap + cairo PDF %.2f s, "
              "ratio %.3f\n",
              runs, ma, mb, ma / mb);
  return 0;
}
