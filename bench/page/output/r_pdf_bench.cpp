// An A1 page bitmap at 300 dpi (7016 x 9933 pixels) written as a one-page
// PDF by TPDF::BMtoPDF against GDAL's PDF driver (CreateCopy of an in-memory
// RGB dataset, COMPRESS=DEFLATE) in the same process, runs alternating.
// Checks first that both files embed exactly the bitmap's pixels and that
// pdftoppm renders them alike, then prints the medians of the
// runs (wall clock) and the ratio (ours / GDAL; 1 or below meets the target).
//
//   r_pdf_bench [folder] [runs]    files written there (default $TMPDIR), 5 runs
//   r_pdf_bench --rss [folder]     one write of ours alone; prints the peak
//                                  resident size against bitmap + PDF + 64 MB
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include "bench/raster/raster_bench.h"
#include "foundation/r_base.h"
#include "page/output/r_pdf.h"
#include "platform/gdi/dib.h"

using namespace korvane;
using kvbench::median;
using kvbench::wallSeconds;

namespace {

constexpr int32_t kW = 7016, kH = 9933;
constexpr double kWidthMM = 594.0; // A1 short side; 7016 px at 300 dpi

// A map-like page: flat areas, gradients and thin lines.
uint8_t pat(int32_t x, int32_t y, int band) {
  if ((x % 400) < 2 || (y % 400) < 2) return band == 2 ? 200 : 20;
  if (((x / 700) + (y / 900)) % 3 == 0) return uint8_t(band == 0 ? 240 : band == 1 ? 235 : 220);
  return uint8_t(band == 0 ? (x >> 5) : band == 1 ? (y >> 5) : ((x + y) >> 7));
}

// The bitmap, and the same pixels as RGB rows for GDAL when `rgb` is given.
void fill(TdibSection& bm, std::vector<uint8_t>* rgb) {
  for (int32_t y = 0; y < kH; ++y) {
    uint8_t* d = bm.scanLine(y);
    for (int32_t x = 0; x < kW; ++x) {
      d[3 * x + 2] = pat(x, y, 0);
      d[3 * x + 1] = pat(x, y, 1);
      d[3 * x] = pat(x, y, 2);
    }
    if (!rgb) continue;
    uint8_t* r = rgb->data() + size_t(y) * kW * 3;
    for (int32_t x = 0; x < kW; ++x) {
      r[3 * x] = d[3 * x + 2];
      r[3 * x + 1] = d[3 * x + 1];
      r[3 * x + 2] = d[3 * x];
    }
  }
}

bool writeGdal(std::vector<uint8_t>& rgb, const std::string& file) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH src = GDALCreate(mem, "", kW, kH, 0, GDT_Byte, nullptr);
  for (int b = 0; b < 3; ++b) {
    char ptr[64];
    CPLPrintPointer(ptr, rgb.data() + b, sizeof ptr);
    char** o = nullptr;
    o = CSLSetNameValue(o, "DATAPOINTER", ptr);
    o = CSLSetNameValue(o, "PIXELOFFSET", "3");
    o = CSLSetNameValue(o, "LINEOFFSET", std::to_string(kW * 3).c_str());
    GDALAddBand(src, GDT_Byte, o);
    CSLDestroy(o);
  }
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
  opts = CSLSetNameValue(opts, "DPI", "300");
  GDALDatasetH out =
      GDALCreateCopy(GDALGetDriverByName("PDF"), file.c_str(), src, FALSE, opts, nullptr, nullptr);
  CSLDestroy(opts);
  const bool ok = out != nullptr;
  if (out) GDALClose(out);
  GDALClose(src);
  return ok;
}

bool writeOurs(const TdibSection& bm, const std::string& file) {
  TPDF pdf;
  if (pdf.BMtoPDF(bm, kWidthMM, file)) return true;
  std::fprintf(stderr, "BMtoPDF: %s\n", pdf.err().c_str());
  return false;
}

// A binary PPM's pixels; empty when it cannot be read.
std::string readPpm(const std::string& path, int& w, int& h) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  int maxv = 0;
  std::string px;
  if (std::fscanf(f, "P6 %d %d %d", &w, &h, &maxv) == 3 && maxv == 255 && std::fgetc(f) != EOF) {
    px.resize(size_t(w) * size_t(h) * 3);
    px.resize(std::fread(px.data(), 1, px.size(), f));
  }
  std::fclose(f);
  return px;
}

// Both files hold the bitmap's pixels exactly (pdfimages), and pdftoppm
// renders the two pages alike: at 72 dpi the mean difference of a channel
// stays below two levels (the pages differ by a fraction of a point, 1684
// against 1683.84, and the renderings resample differently).
bool sameRendering(const std::string& a, const std::string& b, const std::string& dir) {
  for (const auto& [pdf, out] : {std::pair{a, dir + "ia"}, std::pair{b, dir + "ib"}}) {
    const std::string cmd = "pdfimages '" + pdf + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  const std::string cmp = "cmp -s '" + dir + "ia-000.ppm' '" + dir + "ib-000.ppm'";
  if (std::system(cmp.c_str()) != 0) {
    std::fprintf(stderr, "the embedded images differ\n");
    return false;
  }
  for (const auto& [pdf, out] : {std::pair{a, dir + "ra"}, std::pair{b, dir + "rb"}}) {
    const std::string cmd = "pdftoppm -r 72 -singlefile '" + pdf + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  int wa = 0, ha = 0, wb = 0, hb = 0;
  const std::string pa = readPpm(dir + "ra.ppm", wa, ha), pb = readPpm(dir + "rb.ppm", wb, hb);
  const int w = std::min(wa, wb), h = std::min(ha, hb);
  if (pa.empty() || pb.empty() || std::abs(wa - wb) > 1 || std::abs(ha - hb) > 1) return false;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      sum += std::abs(int(uint8_t(pa[size_t(y) * wa * 3 + x])) -
                      int(uint8_t(pb[size_t(y) * wb * 3 + x])));
  const double mean = sum / (double(w) * h * 3);
  std::printf("pdfimages: identical pixels; pdftoppm at 72 dpi: mean difference %.3f levels\n",
              mean);
  return mean < 2.0;
}

} // namespace

int main(int argc, char** argv) {
  createOs();
  const bool rss = argc > 1 && std::string(argv[1]) == "--rss";
  const int base = rss ? 2 : 1;
  std::string dir = argc > base ? argv[base] : std::filesystem::temp_directory_path().string();
  if (dir.back() != '/') dir += '/';
  const int runs = !rss && argc > 2 ? std::atoi(argv[2]) : 5;
  TdibSection bm(kW, kH, 24);
  std::vector<uint8_t> rgb;
  if (!rss) rgb.resize(size_t(kW) * kH * 3);
  if (rss) {
    fill(bm, nullptr);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    if (!writeOurs(bm, dir + "ours.pdf")) return 1;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double pdfMB = double(std::filesystem::file_size(dir + "ours.pdf")) / 1048576.0;
    const double bmMB = double(bm.sizeBytes()) / 1048576.0;
    std::printf("peak RSS %.1f MB (before writing %.1f MB); bitmap %.1f MB + PDF %.1f MB + 64 MB = "
                "%.1f MB\n",
                after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0, bmMB, pdfMB,
                bmMB + pdfMB + 64);
    return after.ru_maxrss / 1024.0 <= bmMB + pdfMB + 64 ? 0 : 1;
  }
  fill(bm, &rgb);
  GDALAllRegister();
  const std::string ours = dir + "ours.pdf", gdal = dir + "gdal.pdf";
  if (!writeOurs(bm, ours) || !writeGdal(rgb, gdal)) return 1;
  if (!sameRendering(ours, gdal, dir)) {
    std::fprintf(stderr, "the two PDFs do not render to the same pixels\n");
    return 1;
  }
  std::vector<double> tOurs, tGdal;
  for (int i = 0; i < runs; ++i) {
    double t0 = wallSeconds();
    writeOurs(bm, ours);
    tOurs.push_back(wallSeconds() - t0);
    t0 = wallSeconds();
    writeGdal(rgb, gdal);
    tGdal.push_back(wallSeconds() - t0);
  }
  const double a = median(tOurs), b = median(tGdal);
  std::printf("BMtoPDF %.3f s (%.1f MB), GDAL PDF DEFLATE %.3f s (%.1f MB), ratio %.3f\n", a,
              std::filesystem::file_size(ours) / 1048576.0, b,
              std::filesystem::file_size(gdal) / 1048576.0, a / b);
  return 0;
}
