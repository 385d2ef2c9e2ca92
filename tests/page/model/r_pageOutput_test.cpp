// Page output in bands: the bands join into the page a single render gives;
// PDFs, georeferenced PDFs, images with world files and the zip are judged
// by qpdf, poppler, GDAL, ImageMagick and zipinfo; sizes a format cannot
// hold are refused before rendering; failed saves keep the old file.
#include "page/model/r_pageOutput.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

constexpr double kCx = 412000, kCy = 301000; // the map's centre, metres

// A 297 x 210 mm page: a filled, bordered box and, unless `withMap` is
// false, a map box 200 x 150 mm at (20, 15) on the National Grid at
// 1:25,000, whose map is a 1 km checkerboard drawn from its ground
// coordinates. `calls` counts the map's drawings.
void outputPage(Tfurniture& f, bool withMap, int32_t* calls = nullptr, double cx = kCx) {
  f.root->fwidth = 297;
  f.root->fheight = 210;
  Tpageitem* b = f.root->getItem(f.root->add(t_blank));
  b->leftmm = 230;
  b->topmm = 20;
  b->fwidth = 50;
  b->fheight = 170;
  b->colour = 0x3080E0;
  b->linecolour = 0x202020;
  b->linewidth = 0.5;
  if (!withMap) return;
  f.onDrawMap = [calls](Tview& v, const TRect& box, const TRect&, double cx, double cy, double mp,
                        TmapCore*) {
    if (calls) ++*calls;
    const double bx = (box.left + box.right) / 2.0, by = (box.top + box.bottom) / 2.0;
    const double x1 = cx - (bx - box.left) * mp, y2 = cy + (by - box.top) * mp;
    for (double gx = std::floor(x1 / 1000) * 1000; gx < cx + (box.right - bx) * mp; gx += 1000)
      for (double gy = std::floor(y2 / 1000) * 1000; gy > cy - (box.bottom - by) * mp - 1000;
           gy -= 1000) {
        const bool dark = int64_t(std::floor(gx / 1000) + std::floor(gy / 1000)) % 2 == 0;
        const int32_t l = int32_t(std::lround(bx + (gx - cx) / mp));
        const int32_t t = int32_t(std::lround(by - (gy + 1000 - cy) / mp));
        v.canvas->Brush.Color = dark ? 0x404040 : 0xA0D0A0;
        v.canvas->FillRect(
            TRect{l, t, l + int32_t(std::lround(1000 / mp)), t + int32_t(std::lround(1000 / mp))});
      }
  };
  Tpageitem* m = f.root->getItem(f.root->add(t_map));
  m->leftmm = 20;
  m->topmm = 15;
  m->fwidth = 200;
  m->fheight = 150;
  m->colour = -1;
  Tmapdata& d = *m->mapData;
  d.collarType = c_none;
  d.specifyCentre = d.specifyScale = true;
  d.scale = 25000;
  d.centrex = cx;
  d.centrey = kCy;
}

bool outputSave(Tfurniture& f, int32_t type, const std::string& file, int32_t width,
                std::string& why) {
  TpageSaveRequest rq;
  rq.fileType = type;
  rq.filename = file;
  rq.width = width;
  return savePage(f, rq, why);
}

// The numbers after `key` on the first line of `text` holding it.
std::vector<double> outputNumbers(const std::string& text, const std::string& key) {
  std::vector<double> out;
  const size_t at = text.find(key);
  if (at == std::string::npos) return out;
  const size_t from = at + key.size();
  const size_t end = text.find(!key.empty() && key.back() == '[' ? ']' : '\n', from);
  std::string line = text.substr(from, end == std::string::npos ? end : end - from);
  for (char& c : line)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::istringstream in(line);
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

// The ImageMagick RMSE of two pictures as a share of full scale.
double outputRmse(const std::string& a, const std::string& b) {
  const auto r = kvtest::runTool({"compare", "-metric", "RMSE", a, b, "null:"});
  const size_t open = r.err.find('(');
  return open == std::string::npos ? 1 : std::stod(r.err.substr(open + 1));
}

// No file of the folder has a temporary save name.
bool outputNoTemporaries(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".part-") != std::string::npos) return false;
  return true;
}

} // namespace

// Bands of a few rows, whose edges cut through the map box and the bordered
// box, join into the page one bitmap gives.
TEST(PageOutput, BandsJoinIntoTheWholePage) {
  for (bool withMap : {false, true}) {
    SCOPED_TRACE(withMap ? "map" : "no map");
    Tfurniture f;
    outputPage(f, withMap);
    TdibSection whole;
    ASSERT_TRUE(f.saveToBitmap(whole, 1188)) << f.err();
    TdibSection joined(1188, whole.height(), 24);
    std::string why;
    int32_t bands = 0;
    ASSERT_TRUE(renderPageBands(
        f, 1188, dibRowBytes(1188, 24) * 37,
        [&](const TdibSection& band, int32_t top, std::string&) {
          ++bands;
          for (int32_t r = 0; r < band.height(); ++r)
            std::copy_n(band.scanLine(r), 1188 * 3, joined.scanLine(top + r));
          return true;
        },
        why))
        << why;
    EXPECT_EQ(bands, (whole.height() + 36) / 37);
    int64_t differ = 0;
    for (int32_t y = 0; y < whole.height(); ++y)
      for (int32_t x = 0; x < 1188 * 3; ++x)
        if (std::abs(int(whole.scanLine(y)[x]) - int(joined.scanLine(y)[x])) > 8) ++differ;
    EXPECT_LE(differ, 1188 * 2) << "bytes differing";
  }
}

// A plain PDF at 300 dpi: the paper in whole points, one image at the
// chosen width and resolution, drawn by poppler as our render shows it.
TEST(PageOutput, PlainPdfHoldsThePageImageOnce) {
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdfimages");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("pageoutput-pdf");
  Tfurniture f;
  outputPage(f, false);
  std::string why;
  TpageSaveRequest rq;
  rq.fileType = file_pdf;
  rq.filename = dir + "page.pdf";
  rq.width = 3508;
  rq.bandBytes = int64_t(4) << 20; // several bands
  ASSERT_TRUE(savePage(f, rq, why)) << why;
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", rq.filename}).exitCode, 0);
  EXPECT_NE(kvtest::runTool({"pdfinfo", rq.filename}).out.find("842 x 595 pts"), std::string::npos);
  const std::string list = kvtest::runTool({"pdfimages", "-list", rq.filename}).out;
  EXPECT_NE(list.find(" 3508  2480  rgb     3   8"), std::string::npos) << list;
  EXPECT_NE(list.find("300   300"), std::string::npos) << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  TdibSection ours;
  ASSERT_TRUE(f.saveToBitmap(ours, 3508));
  ASSERT_TRUE(writePng(dir + "ours.png", ours));
  // Drawn at the image's own 3508 x 2480 pixels (300 dpi of the page in
  // whole points), so that poppler does not resample it.
  ASSERT_EQ(kvtest::runTool({"pdftoppm", "-r", "300", "-scale-to-x", "3508", "-scale-to-y", "2480",
                             "-png", "-singlefile", rq.filename, dir + "poppler"})
                .exitCode,
            0);
  EXPECT_LT(outputRmse(dir + "ours.png", dir + "poppler.png"), 0.01);
  EXPECT_TRUE(outputNoTemporaries(dir));
}

// A georeferenced PDF carries the National Grid and the map frame's ground;
// its one image is at the chosen width; the correction moves it in mm.
TEST(PageOutput, GeoreferencedPdfAtTheChosenWidth) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdalsrsinfo");
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfimages");
  const std::string dir = kvtest::freshDir("pageoutput-geopdf");
  Tfurniture f;
  outputPage(f, true);
  std::string why;
  ASSERT_TRUE(outputSave(f, file_pdf, dir + "geo.pdf", 2970, why)) << why;
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", dir + "geo.pdf"}).exitCode, 0);
  const std::string list = kvtest::runTool({"pdfimages", "-list", dir + "geo.pdf"}).out;
  EXPECT_NE(list.find(" 2970  2100 "), std::string::npos) << list;
  EXPECT_NE(list.find("254   254"), std::string::npos) << list;
  const auto info =
      kvtest::runTool({"gdalinfo", "--config", "GDAL_PDF_DPI", "300", dir + "geo.pdf"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // The system of the ground points, which gdalsrsinfo matches with EPSG.
  const size_t wkt = info.out.find("GCP Projection = \n");
  ASSERT_NE(wkt, std::string::npos) << info.out;
  std::string text;
  std::istringstream rest(info.out.substr(wkt + 18));
  for (std::string line; std::getline(rest, line) && (text.empty() || line[0] == ' ');)
    text += line + "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "geo.wkt", text));
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", dir + "geo.wkt"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out << srs.err << text;
  // The ground points: the paper's corners, 25 m a mm from the frame's
  // centre (120 mm from the left and the bottom), the frame's ground thus
  // the centre plus and minus 25 m a mm times half the frame.
  std::vector<double> grounds;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    double a, b, c, d;
    if (std::sscanf(line.c_str(), " (%lf,%lf) -> (%lf,%lf", &a, &b, &c, &d) == 4)
      grounds.insert(grounds.end(), {c, d});
  }
  ASSERT_EQ(grounds.size(), 4u) << info.out;
  const double k = 25, ptmm = 72 / 25.4;
  const double left = std::min(grounds[0], grounds[2]), bottom = std::min(grounds[1], grounds[3]);
  EXPECT_NEAR(left + 20 * k, kCx - 100 * k, 0.1);
  EXPECT_NEAR(left + 220 * k, kCx + 100 * k, 0.1);
  EXPECT_NEAR(bottom + 45 * k, kCy - 75 * k, 0.1);
  // The far corner of the media box (842 points, the picture's right edge)
  // is the paper's, 297 mm from the left.
  EXPECT_NEAR(std::max(grounds[0], grounds[2]), left + 297 * k, 0.1);
  // The content matrix: the picture covers the page; shifted, it moves 2 mm.
  auto matrix = [&](const std::string& file) {
    const auto q =
        kvtest::runTool({"qpdf", "--qdf", "--object-streams=disable", file, dir + "expanded.pdf"});
    EXPECT_EQ(q.exitCode, 0) << q.err;
    const std::string t = kvtest::readFile(dir + "expanded.pdf");
    const size_t cm = t.find(" cm");
    if (cm == std::string::npos) return std::vector<double>{};
    const size_t from = t.rfind('\n', cm) + 1;
    return outputNumbers(t.substr(from, cm - from) + "\n", "");
  };
  const auto plain = matrix(dir + "geo.pdf");
  ASSERT_EQ(plain.size(), 6u);
  EXPECT_NEAR(plain[4], 0, 1e-3);
  EXPECT_NEAR(plain[5], 0, 2e-3);
  ASSERT_TRUE(kvtest::writeFile(dir + "PDFcorrection.txt", "left mm=2\n"));
  TpageSaveRequest rq;
  rq.fileType = file_pdf;
  rq.filename = dir + "shifted.pdf";
  rq.width = 2970;
  readPdfCorrection(dir + "PDFcorrection.txt", rq.shiftLeftMM, rq.shiftTopMM);
  EXPECT_EQ(rq.shiftLeftMM, 2);
  ASSERT_TRUE(savePage(f, rq, why)) << why;
  const auto moved = matrix(rq.filename);
  ASSERT_EQ(moved.size(), 6u);
  EXPECT_NEAR(moved[4], 2 * ptmm, 1e-3);
  EXPECT_NEAR(moved[0], plain[0], 1e-6);
}

// BMP, TIF and JPG with their world files and ".prj": GDAL places them on
// the ground to 1e-6 m, in the project's system; ImageMagick reads each.
TEST(PageOutput, ImagesCarryWorldFilesAndTheirSystem) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdalsrsinfo");
  KV_NEED_TOOL("identify");
  const std::string dir = kvtest::freshDir("pageoutput-images");
  const struct {
    const char* id;
    int32_t code, epsg;
  } systems[] = {{"national grid", p_UKgrid, 27700}, {"itm", p_irishtm, 2157}};
  const struct {
    int32_t type;
    const char *ext, *world;
  } kinds[] = {{file_tif, ".tif", ".tfw"}, {file_jpeg, ".jpg", ".jgw"}, {file_bmp, ".bmp", ".bpw"}};
  for (const auto& s : systems)
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(s.id) + k.ext);
      Tfurniture f;
      f.projectionCode = s.code;
      outputPage(f, true);
      const std::string file = dir + s.id + std::string(k.ext);
      std::string why;
      ASSERT_TRUE(outputSave(f, k.type, file, 2970, why)) << why;
      EXPECT_TRUE(std::filesystem::exists(dir + s.id + std::string(k.world)));
      const auto info = kvtest::runTool({"gdalinfo", "-json", file});
      const auto gt = outputNumbers(info.out, "\"geoTransform\":[");
      ASSERT_EQ(gt.size(), 6u) << info.out.substr(0, 1500);
      // 1:25,000 on paper 297 mm wide, 2970 pixels: 2.5 m a pixel.
      EXPECT_NEAR(gt[1], 2.5, 1e-6);
      EXPECT_NEAR(gt[5], -2.5, 1e-6);
      EXPECT_NEAR(gt[0], kCx - 120 * 25, 1e-6);
      EXPECT_NEAR(gt[3], kCy + 90 * 25, 1e-6); // the paper's top, 90 mm above the centre
      // GDAL takes the system of these images from their ".prj" alone.
      const std::string prj = dir + s.id + ".prj";
      const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", prj});
      EXPECT_NE(srs.out.find("EPSG:" + std::to_string(s.epsg)), std::string::npos) << srs.out;
      EXPECT_EQ(kvtest::runTool({"identify", file}).exitCode, 0);
    }
  // Without a map box there is no world file and no ".prj".
  Tfurniture f;
  outputPage(f, false);
  std::string why;
  ASSERT_TRUE(outputSave(f, file_tif, dir + "plain.tif", 600, why)) << why;
  EXPECT_FALSE(std::filesystem::exists(dir + "plain.tfw"));
  EXPECT_FALSE(std::filesystem::exists(dir + "plain.prj"));
  EXPECT_EQ(kvtest::runTool({"identify", dir + "plain.tif"}).exitCode, 0);
}

// Sizes a format cannot hold are refused before anything is drawn, with
// the limit in the message; nothing is written.
TEST(PageOutput, SizesBeyondTheFormatAreRefusedFirst) {
  const std::string dir = kvtest::freshDir("pageoutput-limits");
  const struct {
    const char* id;
    int32_t type, width;
    const char* message;
  } cases[] = {
      {"jpeg-65501", file_jpeg, 65501, "at most 65500 pixels a side"},
      {"zip-65501", file_zip, 65501, "at most 65500 pixels a side"},
      {"bmp-2gb", file_bmp, 40000, "at most 2 GB of rows"},
      {"width-0", file_pdf, 0, "at least one pixel wide"},
      {"width-negative", file_tif, -5, "at least one pixel wide"},
      {"row-beyond-a-band", file_pdf, 2147483647, "one band of memory holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tfurniture f;
    int32_t calls = 0;
    outputPage(f, true, &calls);
    std::string why;
    const std::string file = dir + c.id;
    EXPECT_FALSE(outputSave(f, c.type, file, c.width, why));
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// The zip: P.jpg, P.jgw and P.wkt in that order, the JPG placed by its
// world file, the ".wkt" of the project's own system; none without a map
// box; the private folder gone after every save.
TEST(PageOutput, ZipForTheMobileViewer) {
  KV_NEED_TOOL("zipinfo");
  KV_NEED_TOOL("unzip");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdalsrsinfo");
  const std::string dir = kvtest::freshDir("pageoutput-zip");
  const std::string tmp = osFiles().tempdir();
  auto privateFolders = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp))
      if (e.path().filename().string().rfind("korvane-zip-", 0) == 0) ++n;
    return n;
  };
  const int before = privateFolders();
  for (const auto& [code, epsg] : {std::pair{p_UKgrid, 27700}, std::pair{p_irishtm, 2157}}) {
    SCOPED_TRACE(epsg);
    Tfurniture f;
    f.projectionCode = code;
    outputPage(f, true);
    const std::string out = dir + std::to_string(epsg) + "/";
    std::filesystem::create_directories(out);
    std::string why;
    ASSERT_TRUE(outputSave(f, file_zip, out + "P.zip", 1485, why)) << why;
    EXPECT_EQ(kvtest::runTool({"zipinfo", "-1", out + "P.zip"}).out, "P.jpg\nP.jgw\nP.wkt\n");
    const auto info = kvtest::runTool({"gdalinfo", "-json", "/vsizip/" + out + "P.zip/P.jpg"});
    const auto gt = outputNumbers(info.out, "\"geoTransform\":[");
    ASSERT_EQ(gt.size(), 6u) << info.out.substr(0, 1000);
    EXPECT_NEAR(gt[1], 5, 1e-6);
    EXPECT_NEAR(gt[0], kCx - 120 * 25, 1e-6);
    ASSERT_EQ(kvtest::runTool({"unzip", "-q", "-o", out + "P.zip", "P.wkt", "-d", out}).exitCode,
              0);
    const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", out + "P.wkt"});
    EXPECT_NE(srs.out.find("EPSG:" + std::to_string(epsg)), std::string::npos) << srs.out;
    EXPECT_EQ(privateFolders(), before);
  }
  // No map box: the message, no zip, no folder left.
  Tfurniture f;
  outputPage(f, false);
  std::string why;
  EXPECT_FALSE(outputSave(f, file_zip, dir + "none.zip", 600, why));
  EXPECT_NE(why.find("no map box"), std::string::npos) << why;
  EXPECT_FALSE(std::filesystem::exists(dir + "none.zip"));
  // A failed zip (its folder missing) leaves no private folder either.
  Tfurniture g;
  outputPage(g, true);
  EXPECT_FALSE(outputSave(g, file_zip, dir + "missing/P.zip", 600, why));
  EXPECT_EQ(privateFolders(), before);
}

// Two processes saving zips of the same name at once each get their own
// members: the world file of each holds its own map's ground.
TEST(PageOutput, TwoProcessesZipTheirOwnMembers) {
  KV_NEED_TOOL("unzip");
  const std::string dir = kvtest::freshDir("pageoutput-zip2");
  pid_t kids[2];
  for (int i = 0; i < 2; ++i) {
    std::filesystem::create_directories(dir + std::to_string(i));
    kids[i] = fork();
    ASSERT_GE(kids[i], 0);
    if (kids[i] == 0) {
      Tfurniture f;
      outputPage(f, true, nullptr, kCx + i * 100000);
      std::string why;
      _exit(outputSave(f, file_zip, dir + std::to_string(i) + "/P.zip", 2970, why) ? 0 : 1);
    }
  }
  for (pid_t k : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(k, &status, 0), k);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int i = 0; i < 2; ++i) {
    const auto r = kvtest::runTool({"unzip", "-p", dir + std::to_string(i) + "/P.zip", "P.jgw"});
    std::istringstream in(r.out);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    ASSERT_EQ(v.size(), 6u) << r.out;
    EXPECT_NEAR(v[4], kCx + i * 100000 - 120 * 25 + 1.25, 1e-6);
  }
}

// A save into a folder without write permission, and one under a small
// file-size limit, fail with the cause and leave the earlier file as it was.
TEST(PageOutput, FailedSavesKeepTheEarlierFile) {
  const std::string dir = kvtest::freshDir("pageoutput-fail");
  const std::string old = "an earlier file";
  const std::string ro = dir + "readonly/";
  std::filesystem::create_directories(ro);
  for (const char* name : {"P.pdf", "P.tif", "P.zip"})
    ASSERT_TRUE(kvtest::writeFile(ro + name, old));
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const bool root = geteuid() == 0;
  for (const auto& [type, name] :
       {std::pair{file_pdf, "P.pdf"}, std::pair{file_tif, "P.tif"}, std::pair{file_zip, "P.zip"}}) {
    SCOPED_TRACE(name);
    Tfurniture f;
    outputPage(f, true);
    std::string why;
    if (!root) {
      EXPECT_FALSE(outputSave(f, type, ro + name, 800, why));
      EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(kvtest::readFile(ro + name), old);
  }
  chmod(ro.c_str(), 0755);
  // A child whose files may not pass 16 KiB: each writer reports the limit.
  for (const auto& [type, name] : {std::pair{file_pdf, "L.pdf"}, std::pair{file_tif, "L.tif"},
                                   std::pair{file_jpeg, "L.jpg"}, std::pair{file_bmp, "L.bmp"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(kvtest::writeFile(dir + name, old));
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{16384, 16384};
      setrlimit(RLIMIT_FSIZE, &lim);
      Tfurniture f;
      outputPage(f, true);
      std::string why;
      const bool ok = outputSave(f, type, dir + name, 2970, why);
      _exit(!ok && !why.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(kvtest::readFile(dir + name), old);
  }
  EXPECT_TRUE(outputNoTemporaries(dir));
}
