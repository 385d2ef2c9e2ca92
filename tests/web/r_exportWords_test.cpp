// The three-word column of the GPX and KML exports against the loopback
// server's what3words answers: one question, one request per written object,
// the cap, a "no", Escape and a service that gives nothing; the files judged
// by xmllint and ogrinfo.
#include "formats/r_gpxWords.h"

#include <string>
#include <vector>

#include "coords/r_LL.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "foundation/r_progress.h"
#include "formats/r_csv.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"
#include "platform/shell/sh_secrets.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "web/r_webInstall.h"

namespace korvane {
namespace {

// Escape pressed as the environment reports progress.
kvweb::EscapeOnProgressSink escapeSink;

struct ExportWords : kvweb::WebTest {
  void SetUp() override {
    kvweb::WebTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(platform::storeSecret("what3words key", "K3Y-test"));
    installWeb();
    epsgDatabasePath() = KV_EPSG_DB;
    // As a new user's program: without the OSTN15 grid, whose absence the
    // look-up reports and works around.
    ll.setProj(p_UKgrid);
  }
  void TearDown() override {
    releaseWeb();
    epsgDatabasePath().clear();
    setProgressSink(nullptr);
    kvweb::WebTest::TearDown();
  }
  // Two points, a line and a polygon in the British National Grid.
  void drawing(TgobArray& g) {
    const struct {
      int32_t type;
      const char* caption;
      std::vector<xyrec> pts;
    } obs[] = {
        {o_point, "A & B", {{530000, 180000}}},
        {o_point, "B", {{531000, 181000}}},
        {o_line, "Road", {{530000, 180000}, {532000, 182500}, {533000, 181000}}},
        {o_polyGon,
         "Field",
         {{530000, 180000}, {530100, 180000}, {530100, 180100}, {530000, 180000}}},
    };
    for (const auto& o : obs) {
      Tgob* ob = g.getItem(g.add(o.type, Txyvalues(o.pts.begin(), o.pts.end())));
      ob->fcaption = o.caption;
    }
    g.updateBounds();
  }
  int asked() const { return srv.requests("/v3/convert-to-3wa"); }
  std::string ogr(const std::string& file) {
    return kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", file}).out;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
    return n;
  }

  TlatLong2 ll;
};

TEST_F(ExportWords, GpxAndKmlGetOneAddressPerWrittenObjectAfterOneQuestion) {
  TgobArray g;
  drawing(g);
  for (const bool kml : {false, true}) {
    SCOPED_TRACE(kml ? "KML" : "GPX");
    const int before = asked();
    std::vector<std::string> questions;
    TexportWords w;
    w.ask = [&](const std::string& q) {
      questions.push_back(q);
      return true;
    };
    ASSERT_TRUE(w.lookUp(g, &ll, true)) << w.err();
    EXPECT_FALSE(ll.acceptNonOSTN);
    if (!getOstn().valid()) {
      ASSERT_FALSE(w.warnings.empty());
      EXPECT_NE(w.warnings.back().find("OSTN15 grid is not installed"), std::string::npos);
    }
    // Both write every object, polygons too (GPX as closed tracks).
    const int objects = 4;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(std::to_string(objects) + " objects"), std::string::npos)
        << questions[0];
    EXPECT_NE(questions[0].find("what3words"), std::string::npos) << questions[0];
    EXPECT_EQ(asked() - before, objects) << srv.requestLog();
    EXPECT_EQ(w.asked, objects);
    EXPECT_EQ(w.missing, 0);
    // Each position went out once, in degrees: the first point's.
    double lon = 0, lat = 0;
    ll.getLL(530000, 180000, lon, lat);
    char coords[64];
    std::snprintf(coords, sizeof coords, "coordinates=%.6f%%2C%.6f", lat, lon);
    EXPECT_EQ(count(srv.requestLog(), coords), kml ? 2 : 1) << srv.requestLog();
    EXPECT_EQ(w.wordsOf(0), "filled.count.soap");
    EXPECT_EQ(w.wordsOf(3), "filled.count.soap");

    const std::string file = out + (kml ? "ours.kml" : "ours.gpx");
    if (kml) {
      TkmlWrite k(file);
      k.LL = &ll;
      k.words = &w;
      k.write(g, -1, -1, -1);
      ASSERT_TRUE(k.save()) << k.err();
    } else {
      TgpxWrite x(file);
      x.LL = &ll;
      x.words = &w;
      x.write(g, -1, -1, -1);
      ASSERT_TRUE(x.save()) << x.err();
    }
    if (kvtest::haveTool("xmllint")) {
      auto r = kvtest::runTool({"xmllint", "--noout", file});
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    if (kvtest::haveTool("ogrinfo")) {
      const std::string o = ogr(file);
      const std::string field =
          kml ? "what3words (String) = filled.count.soap" : "cmt (String) = filled.count.soap";
      EXPECT_EQ(count(o, field), objects) << o;
      EXPECT_NE(o.find(kml ? "Name (String) = A & B" : "name (String) = A & B"), std::string::npos)
          << o;
    }
    // Reading the file back asks nothing.
    const int now = asked();
    TgobArray back;
    if (kml) {
      Tkml r;
      ASSERT_TRUE(r.doImport(back, file));
    } else {
      Tgpx r;
      ASSERT_TRUE(r.read(back, file));
    }
    EXPECT_EQ(back.count(), objects);
    EXPECT_EQ(asked(), now);
  }
  // The key went to the server only, in a header: no request line holds it
  // (the server refuses requests without it).
  EXPECT_EQ(srv.requestLog().find("K3Y-test"), std::string::npos);
  EXPECT_EQ(programFiles().find("K3Y-test"), std::string::npos);
  EXPECT_EQ(kvtest::readFile(out + "ours.gpx").find("K3Y"), std::string::npos);
}

TEST_F(ExportWords, RefusalsSendNothingAndFailuresAreReported) {
  TgobArray g;
  drawing(g);
  struct Case {
    const char* id;
    int points;       // extra points beyond the drawing's four objects
    bool answer;      // the user's answer
    bool escape;      // Escape at the first progress report
    bool serverDown;  // the service cannot be reached
    const char* says; // in err()
    bool sends;       // whether requests may go out
  };
  const Case cases[] = {
      {"w-1 over the cap", TexportWords::maxRequests - 2, true, false, false, "at most 1000",
       false},
      {"w-2 answered no", 0, false, false, false, "answered no", false},
      {"w-3 Escape", 0, true, true, false, "Escape", true},
      {"w-4 no answers", 0, true, false, true, "no three-word address", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TgobArray many;
    drawing(many);
    for (int i = 0; i < c.points; ++i)
      many.add(o_point, Txyvalues(1, xyrec{530000.0 + i, 180000.0}));
    if (c.serverDown) srv.stop();
    int questions = 0;
    TexportWords w;
    w.ask = [&](const std::string&) {
      ++questions;
      return c.answer;
    };
    if (c.escape) setProgressSink(&escapeSink);
    const int before = c.serverDown ? 0 : asked();
    EXPECT_FALSE(w.lookUp(many, &ll, true));
    setProgressSink(nullptr);
    EXPECT_NE(w.err().find(c.says), std::string::npos) << w.err();
    EXPECT_EQ(questions, c.points > 0 ? 0 : 1);
    if (!c.sends) {
      EXPECT_EQ(asked() - before, 0);
    }
    EXPECT_EQ(w.wordsOf(0), "");
    EXPECT_EQ(w.err().find("K3Y"), std::string::npos);
  }
  EXPECT_EQ(programFiles().find("K3Y-test"), std::string::npos);
  // Without the web services nothing can be asked.
  releaseWeb();
  TexportWords none;
  EXPECT_FALSE(none.lookUp(g, &ll, false));
  EXPECT_NE(none.err().find("not set up"), std::string::npos) << none.err();
}

// The CSV import's three-word column asks the service the web start set up:
// an address it does not know leaves the next ones to ask; with the service
// gone one request fails, the rest are not sent and the log says so once.
TEST_F(ExportWords, CsvImportTakesPositionsFromTheService) {
  const std::string csv = out + "w.csv";
  ASSERT_TRUE(kvtest::writeFile(
      csv, "name,words\na,filled.count.soap\nb,no.such.place\nc,///index.home.raft\n"));
  auto import = [&](TgobArray& g) {
    TGobCsv imp(&g);
    EXPECT_TRUE(imp.setFilename(csv)) << imp.err();
    imp.w3wField = "words";
    imp.projType = p_latlong_wgs84;
    imp.doImport();
    return imp.report;
  };
  TgobArray g;
  EXPECT_EQ(import(g), "1 of 3 lines have no position");
  ASSERT_EQ(g.count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(g.getItem(i)->xy[0][0].x, -0.195543, 1e-9);
    EXPECT_NEAR(g.getItem(i)->xy[0][0].y, 51.520833, 1e-9);
  }
  EXPECT_EQ(srv.requests("/v3/convert-to-coordinates"), 3) << srv.requestLog();
  EXPECT_NE(srv.requestLog().find("words=index.home.raft "), std::string::npos) << srv.requestLog();
  EXPECT_EQ(programFiles().find("K3Y-test"), std::string::npos);

  auto keepLog = std::move(r_log::log);
  r_log::log = std::make_unique<Tlog>(testing::TempDir());
  srv.stop();
  TgobArray none;
  EXPECT_EQ(import(none), "3 of 3 lines have no position");
  EXPECT_EQ(none.count(), 0);
  int said = 0;
  for (const std::string& l : *r_log::log->lines()) {
    said += l.find("no more addresses are asked for") != std::string::npos;
    EXPECT_EQ(l.find("K3Y"), std::string::npos) << l;
  }
  r_log::log->abandon();
  r_log::log = std::move(keepLog);
  EXPECT_EQ(said, 1);
  // Without the web services a new import has no address lookup.
  releaseWeb();
  TgobArray g2;
  TGobCsv bare(&g2);
  EXPECT_FALSE(bool(bare.wordsToPosition));
}

} // namespace
} // namespace korvane
