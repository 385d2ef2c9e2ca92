// A page's metafile box at page scale: small metafiles whose dashed
// geometric pens draw a three-point polyline in pictures that declare vast
// bounds, drawn at real size and fitted into a box filling an A4 page at 47
// pixels a millimetre (printing at 1,200 dpi), the page in bands of 1,024
// rows as the page output draws it. For each metafile: the time of the whole
// page and, read in a child process of its own, the peak resident size it
// took (VmHWM) over the size before, and the pixels it inked (the time of
// counting them included).
// Usage: r_pageMetafile_bench [folder]   (default $TMPDIR)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "page/model/r_pageMetafile.h"
#include "platform/gdi/canvas.h"
#include "tests/page/model/metafile_samples.h"

using namespace korvane;

namespace {

constexpr double ppmm = 47;
constexpr int32_t pageW = int32_t(210 * ppmm), pageH = int32_t(297 * ppmm), band = 1024;

void add32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A metafile of bounds 0..side, a frame of frameMm millimetres (device and
// millimetre sizes left 0 when `refSize` is false), and a polyline of three
// points with a geometric pen of the style and width (and, for a user style,
// its dash and gap lengths), reaching `reach` (0: the bounds).
std::vector<uint8_t> farLine(int32_t side, int32_t frameMm, bool refSize, uint32_t style,
                             uint32_t width, const std::vector<uint32_t>& dashes = {},
                             int32_t reach = 0) {
  const int32_t r = reach > 0 ? reach : side;
  std::vector<uint8_t> b;
  add32(b, 1);
  add32(b, 88);
  for (int32_t v : {0, 0, side, side}) add32(b, uint32_t(v));
  for (int32_t v : {0, 0, frameMm * 100, frameMm * 100}) add32(b, uint32_t(v));
  add32(b, 0x464D4520);
  add32(b, 0x10000);
  add32(b, 0);
  add32(b, 0);
  add32(b, 8);
  for (int i = 0; i < 3; ++i) add32(b, 0);
  for (int32_t v : {refSize ? 1000 : 0, refSize ? 1000 : 0, refSize ? 100 : 0, refSize ? 100 : 0})
    add32(b, uint32_t(v));
  const uint32_t pen[] = {
      95, 52 + 4 * uint32_t(dashes.size()), 1, 0, 0, 0, 0, 0x10000 | style, width, 0, 0xFF,
      0,  uint32_t(dashes.size())};
  for (uint32_t v : pen) add32(b, v);
  for (uint32_t v : dashes) add32(b, v);
  for (uint32_t v : {37u, 12u, 1u}) add32(b, v);
  const int32_t poly[] = {4, 52, 0, 0, r, r, 3, 0, 0, r, r / 2, 0, r};
  for (int32_t v : poly) add32(b, uint32_t(v));
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) add32(b, v);
  put32(b, 48, uint32_t(b.size()));
  put32(b, 52, 5);
  return b;
}

// Draws the page; `inked` receives its pixels that are not white.
double drawPage(const TpageMetafile& m, bool realsize, int64_t& inked) {
  inked = 0;
  const auto t0 = std::chrono::steady_clock::now();
  Tbitmap bm(pageW, band);
  for (int32_t top = 0; top < pageH; top += band) {
    bm.Canvas().Brush.Color = 0xFFFFFF;
    bm.Canvas().FillRect({0, 0, pageW, band});
    Tdc* dc = bm.Canvas().Handle();
    const TxForm shift{1, 0, 0, 1, 0, -double(top)};
    dc->SetGraphicsMode(GM_ADVANCED);
    dc->SetWorldTransform(shift);
    drawPageMetafile(bm.Canvas(), m, TRect{0, 0, pageW, pageH}, realsize, ppmm);
    dc->SetWorldTransform(TxForm{});
    for (int32_t y = 0; y < band && top + y < pageH; ++y) {
      const uint8_t* row = bm.ScanLine(y);
      for (int32_t x = 0; x < pageW; ++x)
        inked += row[3 * x] != 0xFF || row[3 * x + 1] != 0xFF || row[3 * x + 2] != 0xFF;
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const std::string dir =
      argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  struct Case {
    const char* name;
    std::vector<uint8_t> emf;
  };
  const Case cases[] = {
      {"dashed 5, bounds 2e6, frame 20 mm", farLine(2000000, 20, false, 1, 5)},
      {"dashed 1, bounds 2e6, frame 200 m", farLine(2000000, 200000, true, 1, 1)},
      {"dashed 10000, bounds 2e6, frame 200 mm", farLine(2000000, 200, true, 1, 10000)},
      {"dotted flat 10000, bounds 2e9, frame 200 mm",
       farLine(2000000000, 200, false, 2 | 0x200, 10000)},
      // A pattern far shorter than the pen is wide (a unit is 0.1 mm, 4.7
      // pixels): the width widens the margin round the page, so the whole
      // line, some two million pixels long, lies within it.
      {"user dash 1,1 width 20000, bounds 2e6, 200 m",
       farLine(2000000, 200000, true, 7, 20000, {1, 1}, 200000)},
      {"user dash 1,1 flat width 20000, bounds 2e6, 200 m",
       farLine(2000000, 200000, true, 7 | 0x200, 20000, {1, 1}, 200000)},
      {"user dash 1,1 width 2000, bounds 2e6, 200 m",
       farLine(2000000, 200000, true, 7, 2000, {1, 1}, 20000)},
      {"user dash 2,2 width 500, bounds 2e6, 200 m",
       farLine(2000000, 200000, true, 7, 500, {2, 2}, 6000)},
      // Header sizes mapping x some 169,000 times a unit and y 3.3e-7:
      // dashed width 4, reaching 67,108,864 units.
      {"anisotropic dashed, 204 bytes", kvmeta::fromBase64(kvmeta::kAnisotropicDashed[0])},
      {"anisotropic dashed, 220 bytes", kvmeta::fromBase64(kvmeta::kAnisotropicDashed[1])},
  };
  std::printf("A4 at %.0f px/mm (%d x %d), bands of %d rows\n", ppmm, pageW, pageH, band);
  for (const Case& c : cases) {
    const std::string file = dir + "/r_pageMetafile_bench.emf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.emf.data()), std::streamsize(c.emf.size()));
    for (bool realsize : {true, false}) {
      int fds[2];
      if (pipe(fds) != 0) return 1;
      const pid_t child = fork();
      if (child == 0) {
        TpageMetafile m;
        if (!readPageMetafile(file, m)) _exit(2);
        const long before = kvmeta::peakKb();
        int64_t inked = 0;
        const double s = drawPage(m, realsize, inked);
        char line[200];
        const int n = std::snprintf(line, sizeof line, "%.3f s, %ld MB, %lld pixels inked", s,
                                    (kvmeta::peakKb() - before) / 1024, (long long)inked);
        if (write(fds[1], line, size_t(n)) != n) _exit(3);
        _exit(0);
      }
      close(fds[1]);
      char buf[200] = {};
      const ssize_t n = read(fds[0], buf, sizeof buf - 1);
      close(fds[0]);
      int status = 0;
      waitpid(child, &status, 0);
      std::printf("%-45s %-9s %zu bytes: %s\n", c.name, realsize ? "realsize" : "fitted",
                  c.emf.size(), n > 0 ? buf : "failed");
    }
  }
  return 0;
}
