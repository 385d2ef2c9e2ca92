// Metafiles on the page: metafile and image boxes play their Enhanced
// Metafile fitted or at its natural size, and document boxes draw the
// picture LibreOffice renders, kept in the configuration folder's cache
// under an identity of their own and converted again only when the
// document changes.
#include "page/model/r_pageMetafile.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "page/model/r_docConvert.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "styles/r_emf.h"
#include "tests/common/kvtest.h"
#include "tests/page/model/metafile_samples.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

class TmetaEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const metaEnvironment =
    ::testing::AddGlobalTestEnvironment(new TmetaEnvironment);

// The two-colour picture of the fixtures, as file bytes.
std::string metaHalves() {
  const zq3test::Bytes b = zq3test::emfHalves();
  return std::string(b.begin(), b.end());
}

// A 10 x 5 mm picture holding one 2 x 2 bitmap stretched over it: red and
// white above, blue and green below (rows stored bottom-up).
std::string metaBitmap(uint32_t bitsBytes = 16) {
  zq3test::Emf e(100, 50);
  std::vector<uint32_t> body = {0, 0,  100, 50,  0,         0, 0,          0,   2,
                                2, 80, 40,  120, bitsBytes, 0, 0x00CC0020, 100, 50};
  // The bitmap header: 2 x 2, 24 bits, uncompressed.
  for (uint32_t v : {40u, 2u, 2u, 1u | (24u << 16), 0u, 0u, 0u, 0u, 0u, 0u}) body.push_back(v);
  // Bottom row: blue, green; top row: red, white (blue, green, red bytes).
  const uint8_t rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  for (int i = 0; i < 16; i += 4)
    body.push_back(uint32_t(rows[i]) | uint32_t(rows[i + 1]) << 8 | uint32_t(rows[i + 2]) << 16 |
                   uint32_t(rows[i + 3]) << 24);
  // The record's own length counts from its type; body holds the rest.
  zq3test::Bytes b = e.bytes();
  zq3test::Bytes rec;
  zq3test::add32(rec, 81);
  zq3test::add32(rec, uint32_t(8 + 4 * body.size()));
  for (uint32_t v : body) zq3test::add32(rec, v);
  // Before the end record.
  b.insert(b.end() - 20, rec.begin(), rec.end());
  zq3test::put32(b, 48, uint32_t(b.size()));
  return std::string(b.begin(), b.end());
}

// A page 100 x 50 mm drawn 1000 pixels wide (10 pixels a mm).
struct TmetaPage {
  Tfurniture f;
  TmetaPage() {
    f.root->fwidth = 100;
    f.root->fheight = 50;
  }
  Tpageitem* box(int32_t type, double l, double t, double w, double h, const std::string& file) {
    Tpageitem* b = f.root->getItem(f.root->add(type));
    b->leftmm = l;
    b->topmm = t;
    b->fwidth = w;
    b->fheight = h;
    b->filename = file;
    return b;
  }
  TdibSection draw() {
    TdibSection bm;
    EXPECT_TRUE(f.saveToBitmap(bm, 1000)) << f.err();
    return bm;
  }
};

constexpr TColorRef kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255),
                    kGrey = RGB(128, 128, 128);

long metaCount(const TdibSection& bm, const TRect& r, TColorRef c) {
  long n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += bm.pixel(x, y) == c;
  return n;
}

// PATH with a stand-in "soffice" first, which counts its runs in `runs`
// and, unless told to fail, lays out the document by copying it and
// "renders" the picture by copying `picture`.
class TmetaFakeOffice {
public:
  TmetaFakeOffice(const std::string& picture, bool fail) {
    dir = kvtest::freshDir("fakeoffice");
    runs = dir + "runs";
    const std::string script =
        "#!/bin/sh\necho run >> '" + runs + "'\n" + (fail ? "exit 3\n" : "") +
        "out=''; prev=''; last=''\n"
        "for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=\"$a\"; prev=\"$a\"; last=\"$a\"; "
        "done\n"
        "stem=$(basename \"$last\"); stem=${stem%.*}\n"
        "case \"$*\" in *draw_emf_Export*) cp '" +
        picture + "' \"$out/$stem.emf\";; *) cp \"$last\" \"$out/$stem.pdf\";; esac\n";
    kvtest::writeFile(dir + "soffice", script);
    std::filesystem::permissions(dir + "soffice", std::filesystem::perms::owner_all);
    const char* p = std::getenv("PATH");
    old = p ? p : "";
    setenv("PATH", (dir + ":" + old).c_str(), 1);
  }
  ~TmetaFakeOffice() { setenv("PATH", old.c_str(), 1); }
  int32_t count() const {
    const std::string s = kvtest::readFile(runs);
    return int32_t(std::count(s.begin(), s.end(), '\n'));
  }
  std::string dir, runs, old;
};

// Runs `draw` in a child process; the growth of its peak resident size in
// MB, or -1 when the child failed.
template <class F> long metaChildPeakMb(F&& draw) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const long before = kvmeta::peakKb();
    draw();
    const long grown = (kvmeta::peakKb() - before) / 1024;
    _exit(write(fds[1], &grown, sizeof grown) == sizeof grown ? 0 : 3);
  }
  close(fds[1]);
  long grown = -1;
  if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

} // namespace

TEST(PageMetafile, MetafileBoxesFittedAndAtTheirNaturalSize) {
  const std::string dir = kvtest::freshDir("pagemeta");
  ASSERT_TRUE(kvtest::writeFile(dir + "halves.emf", metaHalves()));
  ASSERT_TRUE(kvtest::writeFile(dir + "broken.emf", "EMF? no"));
  TmetaPage page;
  // Fitted: 40 x 40 mm gives a 400 x 200 picture centred in the box.
  page.box(t_emf, 10, 10, 40, 40, dir + "halves.emf");
  // Natural size in an image box: 100 x 50 pixels from the content's
  // top-left (2 mm margin), clipped to the 6 x 6 mm content.
  Tpageitem* real = page.box(t_image, 60, 10, 10, 8, dir + "halves.emf");
  real->realsize = true;
  // A file that is no metafile leaves its box without content.
  page.box(t_emf, 75, 10, 20, 20, dir + "broken.emf");
  const TdibSection bm = page.draw();
  const struct {
    const char* id;
    int32_t x, y;
    TColorRef c;
  } cases[] = {
      {"fitted left half", 200, 300, kBlue},
      {"fitted right half", 400, 300, kRed},
      {"band above", 300, 150, kWhite},
      {"band below", 300, 450, kWhite},
      {"real left half", 630, 140, kBlue},
      {"real right half", 675, 140, kRed},
      {"clipped at the content", 685, 140, kWhite},
      {"below the picture", 630, 175, kWhite},
      {"broken", 850, 200, kWhite},
  };
  for (const auto& c : cases) EXPECT_EQ(bm.pixel(c.x, c.y), c.c) << c.id;
  // The picture fills the rectangle its frame gives, and no more.
  EXPECT_GT(metaCount(bm, {100, 201, 500, 399}, kBlue) + metaCount(bm, {100, 201, 500, 399}, kRed),
            400 * 198 * 97 / 100);
  EXPECT_EQ(metaCount(bm, {100, 100, 500, 199}, kBlue), 0);
  EXPECT_EQ(metaCount(bm, {681, 100, 700, 200}, kRed), 0);
}

// Bitmaps in a metafile are stretched over their rectangle; one whose
// pixels overrun its record is left out.
TEST(PageMetafile, BitmapsInAMetafile) {
  const std::string dir = kvtest::freshDir("pagemetabits");
  ASSERT_TRUE(kvtest::writeFile(dir + "bits.emf", metaBitmap()));
  ASSERT_TRUE(kvtest::writeFile(dir + "short.emf", metaBitmap(8)));
  TmetaPage page;
  page.box(t_emf, 10, 10, 40, 40, dir + "bits.emf");
  page.box(t_emf, 60, 10, 40, 40, dir + "short.emf");
  const TdibSection bm = page.draw();
  EXPECT_EQ(bm.pixel(150, 250), kRed);
  EXPECT_EQ(bm.pixel(450, 250), kWhite);
  EXPECT_EQ(bm.pixel(150, 350), kBlue);
  EXPECT_EQ(bm.pixel(450, 350), RGB(0, 255, 0));
  EXPECT_EQ(metaCount(bm, {600, 100, 1000, 500}, kWhite), 400 * 400);
}

TEST(PageMetafile, DocumentBoxesAreRenderedOnceIntoTheCache) {
  const std::string dir = kvtest::freshDir("pagedoc");
  os.setconfig(dir + "config");
  std::filesystem::create_directories(dir + "config");
  ASSERT_TRUE(kvtest::writeFile(dir + "halves.emf", metaHalves()));
  ASSERT_TRUE(kvtest::writeFile(dir + "letter.odt", "a letter"));
  // A picture already in the cache under identity 2 belongs to no box.
  std::filesystem::create_directories(dir + "config/cache");
  ASSERT_TRUE(kvtest::writeFile(docCacheFile(2), metaHalves()));
  TmetaFakeOffice office(dir + "halves.emf", false);
  TmetaPage page;
  page.box(t_blank, 0, 0, 5, 5, "")->uid = 1;
  Tpageitem* doc = page.box(t_doc, 10, 10, 40, 40, dir + "letter.odt");
  TdibSection bm = page.draw();
  // Laid out, then rendered: two runs, and the picture fitted in the box
  // (2 mm margin: 360 x 180 from x 120, y 210).
  EXPECT_EQ(office.count(), 2);
  EXPECT_EQ(bm.pixel(200, 300), kBlue);
  EXPECT_EQ(bm.pixel(400, 300), kRed);
  EXPECT_EQ(doc->uid, 3);
  TpageMetafile cached;
  EXPECT_TRUE(readPageMetafile(docCacheFile(3), cached));
  // Drawn again from the cache.
  bm = page.draw();
  EXPECT_EQ(office.count(), 2);
  EXPECT_EQ(bm.pixel(400, 300), kRed);
  // A newer document is rendered again.
  std::filesystem::last_write_time(dir + "letter.odt",
                                   std::filesystem::last_write_time(docCacheFile(3)) +
                                       std::chrono::seconds(5));
  page.draw();
  EXPECT_EQ(office.count(), 4);
  EXPECT_EQ(doc->uid, 3);
}

TEST(PageMetafile, AFailedConversionShowsTheHatchAndIsNotRepeated) {
  const std::string dir = kvtest::freshDir("pagedocfail");
  os.setconfig(dir + "config");
  ASSERT_TRUE(kvtest::writeFile(dir + "letter.odt", "a letter"));
  TmetaFakeOffice office(dir + "none.emf", true);
  TmetaPage page;
  Tpageitem* doc = page.box(t_doc, 10, 10, 40, 40, dir + "letter.odt");
  TdibSection bm = page.draw();
  EXPECT_EQ(office.count(), 1);
  EXPECT_GT(metaCount(bm, {120, 120, 480, 480}, kGrey), 1000);
  EXPECT_EQ(doc->uid, 0);
  page.draw();
  EXPECT_EQ(office.count(), 1);
  // Changed, it is tried again.
  ASSERT_TRUE(kvtest::writeFile(dir + "letter.odt", "a longer letter"));
  page.draw();
  EXPECT_EQ(office.count(), 2);
  // Without LibreOffice the hatch shows and the cause is given.
  setenv("PATH", "/nonexistent", 1);
  std::vector<uint8_t> emf;
  std::string why;
  EXPECT_FALSE(doc2emf(dir + "letter.odt", emf, why));
  EXPECT_EQ(why, "the document could not be converted: LibreOffice (soffice) is not installed");
  setenv("PATH", office.old.c_str(), 1);
}

// The real converter: a text document's first page as a metafile whose
// frame is the page within LibreOffice's 2 cm margins (A4 less 40 mm), its
// words where LibreOffice's own PDF of the document shows them.
TEST(PageMetafile, LibreOfficeRendersADocumentsFirstPage) {
  KV_NEED_TOOL("soffice");
  KV_NEED_TOOL("pdftoppm");
  const std::string dir = kvtest::freshDir("pagedocreal");
  ASSERT_TRUE(kvtest::writeFile(dir + "words.txt", "HHHHHHHHHHHHHHHHHHHH\n"));
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(doc2emf(dir + "words.txt", bytes, why)) << why;
  TpageMetafile m;
  ASSERT_TRUE(readEmfHeader(bytes.data(), bytes.size(), m.header));
  m.bytes = bytes;
  EXPECT_NEAR(m.widthMM(), 170, 1.5);
  EXPECT_NEAR(m.heightMM(), 257, 1.5);
  // The top 10 mm of the picture at its natural size, 10 pixels a mm,
  // against the same strip of LibreOffice's PDF (254 dpi).
  TdibSection bm;
  ASSERT_TRUE(bm.create(1700, 100, 24));
  bm.fill(kWhite);
  {
    Tcanvas canvas(&bm);
    drawPageMetafile(canvas, m, TRect{0, 0, 1700, 100}, true, 10);
  }
  ASSERT_EQ(
      kvtest::runTool({"soffice", "-env:UserInstallation=file://" + dir + "profile", "--headless",
                       "--convert-to", "pdf", "--outdir", dir, dir + "words.txt"})
          .exitCode,
      0);
  ASSERT_EQ(kvtest::runTool({"pdftoppm", "-r", "254", "-x", "200", "-y", "200", "-W", "1700", "-H",
                             "100", "-png", "-singlefile", dir + "words.pdf", dir + "ref"})
                .exitCode,
            0);
  TdibSection ref;
  TimageReadOptions opts;
  opts.force24 = true;
  ASSERT_TRUE(readImage(dir + "ref.png", ref, &opts));
  // The dark pixels' extent, ours and the reference's, within 4 pixels.
  const auto extent = [](const TdibSection& b) {
    TRect r{b.width(), b.height(), -1, -1};
    for (int32_t y = 0; y < b.height(); ++y)
      for (int32_t x = 0; x < b.width(); ++x)
        if ((b.pixel(x, y) & 0xFF) < 128) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x);
          r.bottom = std::max(r.bottom, y);
        }
    return r;
  };
  const TRect a = extent(bm), b = extent(ref);
  ASSERT_GE(a.right, 0) << "nothing dark drawn";
  ASSERT_GE(b.right, 0) << "the reference shows nothing";
  EXPECT_NEAR(a.left, b.left, 4);
  EXPECT_NEAR(a.top, b.top, 4);
  EXPECT_NEAR(a.right, b.right, 4);
  EXPECT_NEAR(a.bottom, b.bottom, 4);
}

// A metafile whose header maps one direction far more than the other draws
// in work bounded by what the clip shows each way, whatever its lines
// reach: as a small picture, a map symbol, a box on screen and on pages at
// 300 and 1,200 dpi (the page band by band, as the page output draws it),
// fitted and at its natural size.
TEST(PageMetafile, FarDashedLinesInAnisotropicPicturesDrawInBoundedMemory) {
  struct Mode {
    const char* id;
    int32_t w, h; // the bitmap drawn into
    double ppmm;  // pixels a millimetre of the page
    TRect inner;  // the box, in page pixels
    bool bands;   // the page drawn band by band, as the page output does
    bool symbol;  // played straight into the bitmap
  };
  const Mode modes[] = {
      {"48-pixel picture", 48, 48, 3.78, {0, 0, 48, 48}, false, false},
      {"60-pixel symbol", 60, 60, 3.78, {0, 0, 60, 60}, false, true},
      {"box on screen", 800, 600, 3.78, {40, 40, 760, 560}, false, false},
      {"A4 at 300 dpi", 2480, 1024, 300 / 25.4, {0, 0, 2480, 3508}, true, false},
      {"A4 at 1,200 dpi", 9921, 1024, 1200 / 25.4, {0, 0, 9921, 14031}, true, false},
  };
  for (int k = 0; k < 2; ++k) {
    TpageMetafile m;
    m.bytes = kvmeta::fromBase64(kvmeta::kAnisotropicDashed[k]);
    ASSERT_TRUE(readEmfHeader(m.bytes.data(), m.bytes.size(), m.header)) << k;
    for (const Mode& mode : modes)
      for (bool realsize : {false, true}) {
        if (mode.symbol && realsize) continue;
        SCOPED_TRACE(std::to_string(m.bytes.size()) + " bytes, " + mode.id +
                     (realsize ? ", real size" : ", fitted"));
        const long mb = metaChildPeakMb([&] {
          Tbitmap bm(mode.w, mode.h);
          bm.Canvas().Brush.Color = 0xFFFFFF;
          bm.Canvas().FillRect({0, 0, mode.w, mode.h});
          if (mode.symbol) {
            playEnhMetaFile(bm.Canvas(), m.bytes.data(), m.bytes.size(), mode.inner);
            return;
          }
          Tdc* dc = bm.Canvas().Handle();
          dc->SetGraphicsMode(GM_ADVANCED);
          const int32_t last = mode.bands ? mode.inner.bottom : 1;
          for (int32_t top = 0; top < last; top += mode.h) {
            dc->SetWorldTransform(TxForm{1, 0, 0, 1, 0, -double(top)});
            drawPageMetafile(bm.Canvas(), m, mode.inner, realsize, mode.ppmm);
          }
          dc->SetWorldTransform(TxForm{});
        });
        ASSERT_GE(mb, 0) << "the drawing failed";
        EXPECT_LT(mb, 200);
      }
  }
}
