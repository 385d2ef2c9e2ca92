// Saving a page in bands against cairo drawing the same page to PDF.
// The page: A1 landscape (841 x 594 mm) whose map box shows 50,000 fixture
// polygons, with a bordered panel and two text boxes, saved at 300 dpi
// (9933 x 7016 pixels).
//
// Memory first: in a child process each, the georeferenced PDF and the TIF
// are saved by savePage and the child's peak resident size (VmHWM) is read,
// with what it added to the size the process had before the save.
//
// Then time: ours, savePage to a PDF (the page drawn in bands and written
// as an image), against the same page content drawn straight to a
// cairo_pdf_surface_create page by cairo: the same polygons, frame, panel
// and texts as paths, fills and text. Before timing, both are rendered by
// pdftoppm at 100 dpi and must show the same page. Then the two alternate
// and the medians are reported. Beside it, the image peer: cairo drawing
// the page into an image of our page image's size and writing that image
// as the PDF page (aliased as ours, and smoothed as cairo draws by default).
// Usage: r_pageOutput_bench [runs] [folder]   (default 7, $TMPDIR)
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

#include "foundation/r_base.h"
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
// Mean difference of a block's channel, in levels, under which two
// renderings show the same page (the two differ by about 5.5 from the
// polygons' edges; a map box left empty differs by over 100).
constexpr double kAgree = 8;
constexpr double frameWidth = 3, frameLine = 0.4; // mm: the map box's frame and its line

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

// The page content drawn by cairo in millimetres from the page's top left
// (the caller scales to the surface): white paper, the polygons inside the
// map box (clipped to it, filled without an outline), the map's frame, the
// bordered panel and the two texts.
void cairoDrawPage(cairo_t* cr, const std::vector<Poly>& polys) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The map box and its ground: 1 m is 1000 / scale mm of paper.
  const double bx = 20, by = 20, bw = 600, bh = 554, k = 1000 / mapScale;
  const double cx = 412000, cy = 301000;
  cairo_save(cr);
  cairo_rectangle(cr, bx, by, bw, bh);
  cairo_clip(cr);
  const double x1 = cx - bw / 2 / k, x2 = cx + bw / 2 / k, y1 = cy - bh / 2 / k,
               y2 = cy + bh / 2 / k;
  for (const Poly& p : polys) {
    if (p.xy[0] < x1 - 400 || p.xy[0] > x2 + 400 || p.xy[1] < y1 - 400 || p.xy[1] > y2 + 400)
      continue;
    cairo_move_to(cr, bx + bw / 2 + (p.xy[0] - cx) * k, by + bh / 2 - (p.xy[1] - cy) * k);
    for (size_t i = 2; i < p.xy.size(); i += 2)
      cairo_line_to(cr, bx + bw / 2 + (p.xy[i] - cx) * k, by + bh / 2 - (p.xy[i + 1] - cy) * k);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, (p.colour & 0xFF) / 255.0, ((p.colour >> 8) & 0xFF) / 255.0,
                         ((p.colour >> 16) & 0xFF) / 255.0);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, frameLine);
  cairo_rectangle(cr, bx - frameWidth, by - frameWidth, bw + 2 * frameWidth, bh + 2 * frameWidth);
  cairo_stroke(cr);
  cairo_rectangle(cr, 640, 20, 180, 554);
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 8 / 0.73); // 8 mm capitals
  for (int32_t i = 0; i < 2; ++i) {
    cairo_move_to(cr, 650, 40 + i * 60 + 8);
    cairo_show_text(cr, i == 0 ? "Survey of the fixture county" : "Scale 1:50,000");
  }
}

// The peer: the same page content drawn straight to a cairo PDF surface of
// the paper's size, as paths, fills and text.
bool cairoSave(const std::vector<Poly>& polys, const std::string& file) {
  const double wpt = pageW / 25.4 * 72, hpt = pageH / 25.4 * 72;
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), wpt, hpt);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, 72 / 25.4, 72 / 25.4);
  cairoDrawPage(cr, polys);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  return ok;
}

// The image peer: the same page drawn by cairo into an image surface of our
// page image's size (RGB, aliased as ours when `aliased`, else smoothed as
// cairo draws by default), and that image written as the one picture of a
// PDF page, as a PDF of a page drawn as an image is made with cairo.
bool cairoImageSave(const std::vector<Poly>& polys, const std::string& file, bool aliased) {
  const double wpt = pageW / 25.4 * 72, hpt = pageH / 25.4 * 72;
  const double pxPerMm = pixelWidth / pageW;
  const int32_t pw = pixelWidth, ph = int32_t(std::lround(pageH * pxPerMm));
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
  cairo_t* cr = cairo_create(img);
  if (aliased) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_scale(cr, pxPerMm, pxPerMm);
  cairoDrawPage(cr, polys);
  cairo_destroy(cr);
  cairo_surface_flush(img);
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), wpt, hpt);
  cairo_t* pc = cairo_create(pdf);
  cairo_scale(pc, wpt / pw, hpt / ph);
  cairo_set_source_surface(pc, img, 0, 0);
  cairo_paint(pc);
  cairo_destroy(pc);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_status(img) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(img);
  return ok;
}

// Both PDFs rendered by pdftoppm at `dpi`: the mean difference of a block's
// channel over the whole page and over the map box alone; false when either cannot
// be rendered.
bool renderedDifference(const std::string& a, const std::string& b, const std::string& dir,
                        int32_t dpi, double& page, double& map) {
  std::vector<std::string> px(2);
  int32_t w[2] = {0, 0}, h[2] = {0, 0};
  for (int32_t k = 0; k < 2; ++k) {
    const std::string out = dir + (k ? "render_peer" : "render_ours");
    const std::string cmd =
        "pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + (k ? b : a) + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream f(out + ".ppm", std::ios::binary);
    int32_t maxv = 0;
    std::string magic;
    f >> magic >> w[k] >> h[k] >> maxv;
    f.get();
    if (magic != "P6" || maxv != 255 || w[k] <= 0 || h[k] <= 0) return false;
    px[k].resize(size_t(w[k]) * size_t(h[k]) * 3);
    f.read(px[k].data(), std::streamsize(px[k].size()));
    if (!f) return false;
    std::remove((out + ".ppm").c_str());
  }
  if (std::abs(w[0] - w[1]) > 1 || std::abs(h[0] - h[1]) > 1) return false;
  // Blocks of kBlock x kBlock pixels, each channel's mean compared: the
  // edges of small polygons fall on different pixels in an image and in
  // smoothed paths, a block's colour does not.
  constexpr int32_t kBlock = 8;
  const int32_t W = std::min(w[0], w[1]) / kBlock, H = std::min(h[0], h[1]) / kBlock;
  const double perBlock = dpi / 25.4 / kBlock;
  const int32_t mx1 = int32_t(20 * perBlock) + 1, mx2 = int32_t(620 * perBlock) - 1;
  const int32_t my1 = int32_t(20 * perBlock) + 1, my2 = int32_t(574 * perBlock) - 1;
  double sum = 0, sumMap = 0;
  int64_t nMap = 0;
  for (int32_t by = 0; by < H; ++by)
    for (int32_t bx = 0; bx < W; ++bx)
      for (int32_t ch = 0; ch < 3; ++ch) {
        double m[2] = {0, 0};
        for (int32_t k = 0; k < 2; ++k)
          for (int32_t y = by * kBlock; y < (by + 1) * kBlock; ++y)
            for (int32_t x = bx * kBlock; x < (bx + 1) * kBlock; ++x)
              m[k] += uint8_t(px[k][(size_t(y) * size_t(w[k]) + size_t(x)) * 3 + size_t(ch)]);
        const double d = std::fabs(m[0] - m[1]) / (kBlock * kBlock);
        sum += d;
        if (by >= my1 && by < my2 && bx >= mx1 && bx < mx2) {
          sumMap += d;
          ++nMap;
        }
      }
  page = sum / (double(W) * H * 3);
  map = sumMap / double(nMap);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);
  std::string dir = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  createOs();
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

  // Both files show the same page: rendered at 100 dpi, their 2 mm blocks
  // differ little over the page and over the map box (ours is a 300 dpi
  // image, the peer's paths are smoothed at their edges).
  if (!cairoSave(polys, peer)) return 1;
  {
    double pageDiff = 0, mapDiff = 0;
    if (!renderedDifference(ours, peer, dir, 100, pageDiff, mapDiff)) {
      std::fprintf(stderr, "the two PDFs cannot be rendered alike: nothing timed\n");
      return 1;
    }
    std::printf("pdftoppm at 100 dpi, 2 mm blocks: mean difference %.2f levels over the page, %.2f "
                "over the "
                "map box\n",
                pageDiff, mapDiff);
    if (!(pageDiff < kAgree && mapDiff < kAgree)) {
      std::fprintf(stderr, "the two PDFs do not show the same page: nothing timed\n");
      return 1;
    }
  }

  const std::string peerImage = dir + "pagesave_cairo_image.pdf",
                    peerImageAa = dir + "pagesave_cairo_image_aa.pdf";
  for (const auto& [file, aliased] : {std::pair{peerImage, true}, std::pair{peerImageAa, false}}) {
    if (!cairoImageSave(polys, file, aliased)) return 1;
    double pageDiff = 0, mapDiff = 0;
    if (!renderedDifference(ours, file, dir, 100, pageDiff, mapDiff) ||
        !(pageDiff < kAgree && mapDiff < kAgree)) {
      std::fprintf(stderr, "the cairo image PDF (%s) does not show the same page: nothing timed\n",
                   aliased ? "aliased" : "smoothed");
      return 1;
    }
    std::printf("cairo image PDF (%s) against ours: mean difference %.2f levels over the page, "
                "%.2f over the map box\n",
                aliased ? "aliased" : "smoothed", pageDiff, mapDiff);
  }

  std::vector<double> ta, tb, tc, td;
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
    if (!cairoSave(polys, peer)) return 1;
    tb.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!cairoImageSave(polys, peerImage, true)) return 1;
    tc.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!cairoImageSave(polys, peerImageAa, false)) return 1;
    td.push_back(seconds(t0));
  }
  const double ma = median(ta), mb = median(tb), mc = median(tc), md = median(td);
  std::printf("A1 at 300 dpi, median of %d: ours %.2f s, cairo drawing the page to PDF %.2f s, "
              "ratio %.3f\n",
              runs, ma, mb, ma / mb);
  std::printf("  cairo image PDF, aliased %.2f s (ratio %.3f), smoothed %.2f s (ratio %.3f)\n", mc,
              ma / mc, md, ma / md);
  return 0;
}
