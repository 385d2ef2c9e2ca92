// The XYZ service editor and the XYZ image export: the default list, new
// and renamed services, names and templates that would break the service
// file, import and export read by Python's configparser, the store through a
// renamed temporary file; the image export's settings, limits and
// georeferenced files made from the loopback server's numbered tiles.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_realx.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "web/ui/r_restCtrl.h"
#include "web/ui/r_wicPreview.h"
#include "web/ui/r_wmtsImageCtrl.h"
#include "web/r_wmtsList.h"
#include "web/r_wmtsServices.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

struct RestCtrl : kvweb::WebTest {
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The export's projection chooser opens the EPSG database: the build's,
    // as every web test here takes it, so no other is left open for them.
    epsgDatabasePath() = KV_EPSG_DB;
    // The exports run without a display, as a script runs them.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* was = std::getenv(v)) displays.emplace_back(v, was), unsetenv(v);
    Application().Initialize();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 900, 600);
  }
  void TearDown() override {
    form.reset();
    kvweb::WebTest::TearDown();
    for (const auto& [v, was] : displays) setenv(v.c_str(), was.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> displays; // unset for the test
  std::unique_ptr<TrestCtrl> editor() {
    auto r = std::make_unique<TrestCtrl>(form.get());
    r->onMessage = [this](const std::string& m) { messages += m + "\n"; };
    r->SetBounds(0, 0, 800, 400);
    return r;
  }
  std::unique_ptr<Tform> form;
  std::string messages;
};

// Sections and keys of a service file as Python's configparser reads them.
std::string restCtrlConfigparser(const std::string& file) {
  return kvtest::runTool({"python3", "-c",
                          "import configparser,sys\n"
                          "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                          "c.optionxform=str\n"
                          "c.read(sys.argv[1],encoding='utf-8')\n"
                          "for s in c.sections():\n"
                          "  print(s+'|'+c[s]['url']+'|'+c[s]['level'])\n",
                          file})
      .out;
}

TEST_F(RestCtrl, AFreshFolderGetsTheDefaultListAndNewServicesAreNamedApart) {
  auto r = editor();
  ASSERT_EQ(r->services().size(), 3u);
  const int32_t levels[] = {19, 19, 16};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->services()[size_t(i)].level, levels[i]);
    EXPECT_EQ(r->services()[size_t(i)].url.rfind("https://", 0), 0u)
        << r->services()[size_t(i)].url;
  }
  EXPECT_EQ(r->services()[2].name, "Ordnance Survey");
  r->newService();
  r->newService();
  ASSERT_EQ(r->services().size(), 5u);
  EXPECT_EQ(r->rowText(3), "unnamed=|19");
  EXPECT_EQ(r->rowText(4), "unnamed (1)=|19");
}

TEST_F(RestCtrl, NamesAndTemplatesThatWouldBreakTheFileAreRefused) {
  auto r = editor();
  r->selectRow(0);
  const std::string before = r->rowText(0);
  struct Case {
    const char* id;
    const char* name;
    const char* url;
    bool nameOk, urlOk;
  } cases[] = {
      {"case-only", "open street map - NO LABELS", "", false, true},
      {"bracket", "a]b", "", false, true},
      {"equals", "a=b", "", false, true},
      {"bar", "a|b", "", false, true},
      {"empty", "", "", false, true},
      {"file-url", "Open Street Map", "file:///etc/passwd", true, false},
      {"bar-url", "Open Street Map", "https://t/{z}|x", true, false},
      {"own-name", "Open Street Map", "https://tiles.example/{z}/{x}/{y}.png?key=", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    r->nameEdit->setText(c.name);
    r->urlEdit->setText(c.url[0] ? c.url : r->services()[0].url);
    r->boxesChanged();
    EXPECT_EQ(r->nameEdit->valid(), c.nameOk);
    EXPECT_EQ(r->urlEdit->valid(), c.urlOk);
    if (!c.nameOk) {
      EXPECT_EQ(r->services()[0].name, "Open Street Map");
    }
    if (!c.urlOk) {
      EXPECT_EQ(r->rowText(0), before);
    }
  }
  // A line break cannot be typed into the box; the list's check refuses it.
  EXPECT_FALSE(wmtsNameValid("a\nb"));
  EXPECT_FALSE(wmtsNameValid(" padded"));
  EXPECT_TRUE(wmtsNameValid("Open Street Map (2)"));
  // The last case kept its name and took the template, "=" and all.
  EXPECT_EQ(r->rowText(0), "Open Street Map=https://tiles.example/{z}/{x}/{y}.png?key=|19");
}

TEST_F(RestCtrl, ImportsAreRenamedAndExportsReadBackEqual) {
  KV_NEED_TOOL("python3");
  auto r = editor();
  const std::string in = out + "in.wmts";
  ASSERT_TRUE(
      kvtest::writeFile(in, "[Open Street Map]\nurl=https://a.example/{z}/{x}/{y}.png\nlevel=17\n\n"
                            "[bad]name]\nurl=https://b.example/{z}/{x}/{y}.png\n\n"
                            "[local]\nurl=file:///etc/{z}.png\nlevel=3\n"));
  int32_t refused = 0;
  EXPECT_EQ(r->load(in, &refused), 2);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(r->load(in, &refused), 2);
  ASSERT_EQ(r->services().size(), 7u);
  EXPECT_EQ(r->services()[3].name, "Open Street Map (1)");
  EXPECT_EQ(r->services()[3].level, 17);
  EXPECT_EQ(r->services()[4].name, "bad_name");
  EXPECT_EQ(r->services()[5].name, "Open Street Map (2)");
  EXPECT_EQ(r->services()[6].name, "bad_name (1)");
  const std::string ex = out + "out.wmts";
  std::string why;
  ASSERT_TRUE(r->saveAs(ex, why)) << why;
  const std::string parsed = restCtrlConfigparser(ex);
  std::string expected;
  for (const TwmtsService& s : r->services())
    expected += s.name + "|" + s.url + "|" + std::to_string(s.level) + "\n";
  EXPECT_EQ(parsed, expected);
  std::vector<TwmtsService> back;
  ASSERT_TRUE(wmtsLoadServices(ex, back, why));
  ASSERT_EQ(back.size(), r->services().size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].name, r->services()[i].name);
    EXPECT_EQ(back[i].url, r->services()[i].url);
    EXPECT_EQ(back[i].level, r->services()[i].level);
  }
  // An export into a folder that does not exist says so.
  EXPECT_FALSE(r->saveAs(out + "no/such/folder/x.wmts", why));
  EXPECT_FALSE(why.empty());
}

TEST_F(RestCtrl, StoringReplacesTheFileWholeAndTheListsReadItAfresh) {
  auto r = editor();
  const std::string f = wmtsListFile();
  struct stat before {};
  ASSERT_EQ(stat(f.c_str(), &before), 0);
  r->selectRow(1);
  r->deleteService();
  r->newService();
  r->nameEdit->setText("Loopback");
  r->urlEdit->setText(srv.base + "/colour/{z}/{x}/{y}.png");
  r->boxesChanged();
  ASSERT_TRUE(r->store());
  struct stat after {};
  ASSERT_EQ(stat(f.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "written to a new file renamed over the old";
  for (const auto& e : fs::directory_iterator(config))
    EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
  TStrings names;
  getWMTSlist(names);
  EXPECT_EQ(names, (TStrings{"Open Street Map", "Ordnance Survey", "Loopback"}));
  int32_t level = 0;
  EXPECT_EQ(serviceUrl("Loopback", level), srv.base + "/colour/{z}/{x}/{y}.png");
  // Nothing of a key is stored, only the template's empty "key=".
  EXPECT_EQ(kvtest::readFile(f).find("K3Y"), std::string::npos);
  // A folder that cannot be written: the failure is shown and the file kept.
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string kept = kvtest::readFile(f);
  r->newService();
  const bool stored = r->store();
  fs::permissions(config, fs::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_FALSE(stored);
    EXPECT_NE(messages.find("not saved"), std::string::npos) << messages;
    EXPECT_EQ(kvtest::readFile(f), kept);
  }
}

// The Data Hub service of the default list drawn with the user's key: the
// key reaches the server, and neither "WMTS.ini" nor an export holds it.
TEST_F(RestCtrl, AfterTheDataHubIsDrawnNoServiceFileHoldsItsKey) {
  const std::string keyFile = home + "hub.key";
  ASSERT_TRUE(kvtest::writeFile(keyFile, "HubKey123\n"));
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  deploy("data hub key file = " + keyFile + "\n");
  auto r = editor();
  ASSERT_EQ(r->services()[2].name, "Ordnance Survey");
  auto img = std::make_unique<TwmtsImageCtrl>(form.get());
  img->latLong->setProj(p_UKgrid);
  img->xedit->setText("530000");
  img->yedit->setText("180000");
  img->mpedit->setText("20");
  img->widedit->setText("200");
  img->heiEdit->setText("200");
  img->setName("Ordnance Survey");
  ASSERT_TRUE(img->saveImage(out + "hub.tif")) << img->err();
  EXPECT_NE(srv.requestLog().find("key=HubKey123"), std::string::npos);
  ASSERT_TRUE(r->store());
  std::string why;
  ASSERT_TRUE(r->saveAs(out + "all.wmts", why)) << why;
  EXPECT_EQ(kvtest::readFile(out + "all.wmts").find("HubKey123"), std::string::npos);
  // The template keeps its empty "key=" for the next draw to complete.
  const std::string list = kvtest::readFile(wmtsListFile());
  const size_t at = list.find("{y}.png?key=");
  ASSERT_NE(at, std::string::npos) << list;
  EXPECT_TRUE(list[at + 12] == '\r' || list[at + 12] == '\n') << list;
  EXPECT_EQ(programFiles().find("HubKey123"), std::string::npos);
}

// ---- the XYZ image export -------------------------------------------------

TEST_F(RestCtrl, TheImageExportStartsFromTheSettingsAndRefusesLargeImages) {
  std::string why;
  ASSERT_TRUE(ensureWmtsList(why)) << why;
  auto img = std::make_unique<TwmtsImageCtrl>(form.get());
  img->setName("Open Street Map");
  EXPECT_EQ(img->xedit->text(), "100000");
  EXPECT_EQ(img->yedit->text(), "100000");
  EXPECT_EQ(img->mpedit->text(), "10.0000");
  EXPECT_EQ(img->widedit->text(), "3000");
  EXPECT_EQ(img->heiEdit->text(), "3000");
  EXPECT_EQ(img->latLong->projType(), p_UKgrid);
  EXPECT_TRUE(img->canSave());
  struct Case {
    const char* w;
    const char* h;
    bool ok;
  } cases[] = {{"3872", "3873", true},
               {"3873", "3873", false},
               {"0", "10", false},
               {"x", "10", false},
               {"-5", "10", false}};
  for (const Case& c : cases) {
    img->widedit->setText(c.w);
    img->heiEdit->setText(c.h);
    img->recalc();
    EXPECT_EQ(img->canSave(), c.ok) << c.w << " x " << c.h;
  }
  // A service that is not in the list cannot be saved.
  img->widedit->setText("100");
  img->heiEdit->setText("100");
  img->setName("No such service");
  EXPECT_FALSE(img->canSave());
  EXPECT_FALSE(img->saveImage(out + "none.tif"));
  EXPECT_FALSE(fs::exists(out + "none.tif"));
}

// The tile each pixel of a picture of numbered tiles shows (red the column,
// green the row, both mod 251), or -1 for white.
int32_t restCtrlTileAt(const TdibSection& bm, int32_t x, int32_t y) {
  const uint8_t* p = bm.scanLine(y) + size_t(x) * 3;
  if (p[0] == 255 && p[1] == 255 && p[2] == 255) return -1;
  return int32_t(p[2]) * 256 + p[1];
}

// The share of pixels of our image that show the tile gdalwarp shows there,
// from an MBTiles holding the tile files of the cache at zoom z (only the
// tiles fetched for this image lie there).
double restCtrlAgreement(const std::string& cache, const std::string& ours, const std::string& tSrs,
                         const std::string& work, double left, double bottom, double right,
                         double top, int32_t w, int32_t h) {
  const std::string mb = work + "tiles.mbtiles", ref = work + "gdal.png";
  fs::remove(mb);
  const auto made = kvtest::runTool(
      {"python3", "-c",
       "import os,re,sqlite3,sys\n"
       "d,mb=sys.argv[1:3]\n"
       "t=[(int(m[1]),int(m[2]),int(m[3]),os.path.join(r,f)) for r,_,fs in os.walk(d) for f in fs\n"
       "   for m in [re.fullmatch(r'(\\d+)-(\\d+)-(\\d+)\\.png',f)] if m]\n"
       "z=max(x[0] for x in t)\n"
       "c=sqlite3.connect(mb)\n"
       "c.execute('CREATE TABLE metadata(name text,value text)')\n"
       "c.execute('CREATE TABLE tiles(zoom_level integer,tile_column integer,tile_row "
       "integer,tile_data blob)')\n"
       "c.executemany('INSERT INTO metadata VALUES (?,?)',[('name','t'),('format','png'),\n"
       "  "
       "('minzoom',str(z)),('maxzoom',str(z)),('bounds','-180,-85.0511287798,180,85.0511287798')])"
       "\n"
       "for k,x,y,f in t:\n"
       "  if k==z: c.execute('INSERT INTO tiles VALUES "
       "(?,?,?,?)',(z,x,(1<<z)-1-y,open(f,'rb').read()))\n"
       "c.commit()\n"
       "print(z)\n",
       cache, mb});
  if (made.exitCode != 0) return -1;
  char te[4][32];
  std::snprintf(te[0], 32, "%.6f", left);
  std::snprintf(te[1], 32, "%.6f", bottom);
  std::snprintf(te[2], 32, "%.6f", right);
  std::snprintf(te[3], 32, "%.6f", top);
  const auto g = kvtest::runTool({"gdalwarp",
                                  "-q",
                                  "-overwrite",
                                  "-oo",
                                  "ZOOM_LEVEL=" + made.out.substr(0, made.out.find('\n')),
                                  "-oo",
                                  "BAND_COUNT=3",
                                  "-r",
                                  "near",
                                  "-t_srs",
                                  tSrs,
                                  "-te",
                                  te[0],
                                  te[1],
                                  te[2],
                                  te[3],
                                  "-ts",
                                  std::to_string(w),
                                  std::to_string(h),
                                  "-of",
                                  "PNG",
                                  mb,
                                  ref});
  if (g.exitCode != 0) return -1;
  TdibSection a, b;
  TimageReadOptions o;
  o.force24 = true;
  if (!readImage(ours, a, &o) || !readImage(ref, b, &o) || a.width() != w || b.width() != w ||
      a.height() != h || b.height() != h)
    return -1;
  int64_t same = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t t = restCtrlTileAt(a, x, y);
      same += t >= 0 && t == restCtrlTileAt(b, x, y);
    }
  return double(same) / (double(w) * h);
}

TEST_F(RestCtrl, ImagesFromTheNumberedTilesLieWhereGdalReadsThem) {
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("gdalsrsinfo");
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("python3");
  auto r = editor();
  r->newService();
  r->nameEdit->setText("Numbered");
  r->urlEdit->setText(srv.base + "/colour/{z}/{x}/{y}.png");
  r->boxesChanged();
  ASSERT_TRUE(r->store());
  struct Case {
    const char* id;
    int32_t epsg;
    double x, y, mp;
    int32_t w, h;
  } cases[] = {{"bng", 0, 530000, 180000, 20, 300, 200},
               {"web-mercator", 3857, -13000, 6710000, 30, 320, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto img = std::make_unique<TwmtsImageCtrl>(form.get());
    if (c.epsg) img->latLong->setEpsg(c.epsg);
    img->xedit->setText(std::to_string(int64_t(c.x)));
    img->yedit->setText(std::to_string(int64_t(c.y)));
    img->mpedit->setText(std::to_string(c.mp));
    img->widedit->setText(std::to_string(c.w));
    img->heiEdit->setText(std::to_string(c.h));
    img->setName("Numbered");
    const std::string f = out + c.id + ".tif";
    ASSERT_TRUE(img->saveImage(f))
        << img->err() << " / " << os.err << " / " << img->url << " " << img->known;
    img->writeSettings();
    const std::string info = kvtest::runTool({"gdalinfo", f}).out;
    char origin[128], pixel[128];
    std::snprintf(origin, sizeof origin, "Origin = (%.15f,%.15f)", c.x - c.w / 2.0 * c.mp,
                  c.y + c.h / 2.0 * c.mp);
    std::snprintf(pixel, sizeof pixel, "Pixel Size = (%.15f,%.15f)", c.mp, -c.mp);
    EXPECT_NE(info.find(origin), std::string::npos) << origin << "\n" << info;
    EXPECT_NE(info.find(pixel), std::string::npos) << pixel << "\n" << info;
    // Its pixels stored as they are, as GDAL's GTiff driver writes them by
    // default.
    EXPECT_EQ(info.find("COMPRESSION="), std::string::npos) << info;
    const std::string prj = fs::path(f).replace_extension(".prj").string();
    EXPECT_NE(
        kvtest::runTool({"gdalsrsinfo", "-e", prj}).out.find(c.epsg ? "EPSG:3857" : "EPSG:27700"),
        std::string::npos);
    // Pixel by pixel, the tiles gdalwarp places there (the British grid with
    // the same datum shift, EPSG:1314).
    const double share = restCtrlAgreement(
        common, f,
        c.epsg ? "EPSG:3857"
               : "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
                 "+ellps=airy +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 "
                 "+units=m +no_defs",
        out, c.x - c.w / 2.0 * c.mp, c.y - c.h / 2.0 * c.mp, c.x + c.w / 2.0 * c.mp,
        c.y + c.h / 2.0 * c.mp, c.w, c.h);
    EXPECT_GE(share, 0.99);
    // The next case fetches its own tiles.
    for (const auto& e : fs::recursive_directory_iterator(common))
      if (e.path().extension() == ".png") fs::remove(e.path());
  }
  // The next panel opens in the last save's system.
  auto next = std::make_unique<TwmtsImageCtrl>(form.get());
  EXPECT_EQ(next->latLong->epsgcode(), 3857);
  EXPECT_EQ(settings().readString("wmts", "last x", ""), "-13000");
}

// A drawing's extent: its centre rounded to whole units, its size in whole
// pixels of the resolution, in both exports (the WMS export's in units).
TEST_F(RestCtrl, ADrawingsExtentGivesTheCentreAndTheSize) {
  TgobArray g;
  g.add(o_line, TpolyXyValues{{{500000, 200000}, {512345.6, 205000.4}}});
  const std::string dra = out + "extent.dra";
  ASSERT_TRUE(SaveDraFile(g, dra));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(DraBounds(dra, x1, y1, x2, y2));
  ASSERT_NEAR(x2 - x1, 12345.6, 1e-6);
  std::string why;
  ASSERT_TRUE(ensureWmtsList(why)) << why;
  auto img = std::make_unique<TwmtsImageCtrl>(form.get());
  img->setName("Open Street Map");
  img->mpedit->setText("10");
  img->recalc();
  img->onMessage = [this](const std::string& m) { messages += m + "\n"; };
  img->askDrawing = [&](std::string& f) { return f = dra, true; };
  img->doClick(img->extentBut);
  EXPECT_EQ(img->xedit->text(), "506173");
  EXPECT_EQ(img->yedit->text(), "202500");
  EXPECT_EQ(img->widedit->text(), "1235");
  EXPECT_EQ(img->heiEdit->text(), "500");
  EXPECT_EQ(img->vw->width(), 1235);
  EXPECT_TRUE(img->canSave());
  // A drawing without extent changes nothing and says so.
  TgobArray none;
  const std::string empty = out + "empty.dra";
  ASSERT_TRUE(SaveDraFile(none, empty));
  img->askDrawing = [&](std::string& f) { return f = empty, true; };
  img->doClick(img->extentBut);
  EXPECT_EQ(img->widedit->text(), "1235");
  EXPECT_NE(messages.find("extent"), std::string::npos) << messages;
}

// The preview of a file: sized to its picture, closed by a press and release
// on its cross even with no move before; a file that does not decode is
// refused with the reason.
TEST_F(RestCtrl, ThePreviewShowsTheFileAndItsCrossClosesIt) {
  TdibSection bm(300, 600, 24);
  ASSERT_TRUE(writePng(out + "tall.png", bm));
  TpreviewImage p;
  std::string why;
  ASSERT_TRUE(p.setFile(out + "tall.png", why)) << why;
  EXPECT_EQ(p.box.right - p.box.left, 250);
  EXPECT_EQ(p.box.bottom - p.box.top, 500);
  // The press and release come once the modal loop runs; a second timer
  // ends the loop should the cross not close it.
  Ttimer press, stop;
  press.SetInterval(50);
  press.SetOnTimer([&](Ttimer& t) {
    t.SetEnabled(false);
    const int32_t x = p.closeBox.left + 4, y = p.closeBox.top + 4;
    kvui::button(p, x, y, true);
    kvui::button(p, x, y, false);
  });
  stop.SetInterval(30000);
  stop.SetOnTimer([&](Ttimer& t) {
    t.SetEnabled(false);
    p.SetModalResult(mrOk);
  });
  EXPECT_EQ(p.execute(500, 400), mrCancel);
  ASSERT_TRUE(kvtest::writeFile(out + "bad.png", "\x89PNG\r\n\x1a\nnot an image"));
  TpreviewImage bad;
  EXPECT_FALSE(bad.setFile(out + "bad.png", why));
  EXPECT_NE(why.find("bad.png"), std::string::npos) << why;
  EXPECT_FALSE(bad.picture);
}

TEST(WicPreview, TheLongerSideIsFiveHundredPixels) {
  struct Case {
    int32_t w, h, pw, ph;
    bool ok;
  } cases[] = {{1000, 250, 500, 125, true},
               {300, 600, 250, 500, true},
               {500, 500, 500, 500, true},
               {0, 100, 0, 0, false},
               {100, 0, 0, 0, false}};
  for (const Case& c : cases) {
    int32_t pw = 0, ph = 0;
    EXPECT_EQ(previewSize(c.w, c.h, pw, ph), c.ok) << c.w << " x " << c.h;
    if (c.ok) {
      EXPECT_EQ(pw, c.pw);
      EXPECT_EQ(ph, c.ph);
    }
  }
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

struct RestCtrlRealX : kvweb::WebRealXTest {};

} // namespace

TEST(XvfbRestCtrl, TheLevelListOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RestCtrlRealX.*"));
}

// The maximum level picked from its list with the mouse is the selected
// service's level at once, with no other box touched.
TEST_F(RestCtrlRealX, AMaximumLevelPickedIsTheServicesLevel) {
  Tform form;
  form.SetBounds(60, 60, 800, 400);
  auto* r = new TrestCtrl(&form);
  r->SetBounds(0, 0, 800, 400);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }) && kvui::settle());
  ASSERT_FALSE(r->services().empty());
  r->selectRow(0);
  ASSERT_EQ(r->services()[0].level, 19);
  ASSERT_EQ(r->levelBox->getID(4), 12);
  ASSERT_TRUE(kvui::xChoose(*r->levelBox, 4));
  EXPECT_EQ(r->services()[0].level, 12);
}

} // namespace korvane
