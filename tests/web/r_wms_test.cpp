// The WMS client against a small loopback WMS: capabilities of both
// versions (judged by xmllint and GDAL's WMS driver), GetMap and
// GetFeatureInfo query texts from the server's log, the drawn answer, and
// hostile documents and answers.
#include "web/r_wms.h"

#include <filesystem>
#include <set>

#include "formats/r_xmlLite.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/net/nt_http.h"
#include "web/r_download.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"

namespace korvane {
namespace {

using WmsWeb = kvweb::WebTest;

const char* const kWms130 = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback maps</Title><Abstract>A test service</Abstract>
<OnlineResource xlink:href="@URL@"/></Service>
<Capability>
<Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><Format>image/jpeg</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
<GetFeatureInfo><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetFeatureInfo>
</Request>
<Exception><Format>XML</Format></Exception>
<Layer><Title>Everything</Title>
<CRS>EPSG:27700</CRS><CRS>EPSG:4326</CRS><CRS>EPSG:29903</CRS>
<EX_GeographicBoundingBox><westBoundLongitude>-8.5</westBoundLongitude><eastBoundLongitude>2</eastBoundLongitude><southBoundLatitude>49.9</southBoundLatitude><northBoundLatitude>60.9</northBoundLatitude></EX_GeographicBoundingBox>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<BoundingBox CRS="EPSG:4326" minx="49.9" miny="-8.5" maxx="60.9" maxy="2"/>
<BoundingBox CRS="EPSG:27700" minx="5" miny="5" maxx="6" maxy="6"/>
<Layer queryable="1"><Name>roads</Name><Title>Roads</Title><Abstract>Road lines</Abstract>
<MinScaleDenominator>1000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
<Layer queryable="0"><Name>land</Name><Title>Land, and sea</Title></Layer>
<Layer><Title>Places</Title><Layer queryable="1"><Name>towns</Name><Title>Towns</Title></Layer></Layer>
</Layer>
</Capability>
</WMS_Capabilities>
)XML";

// The same service in 1.1.1, without an XML declaration.
const char* const kWms111 = R"XML(<WMT_MS_Capabilities version="1.1.1">
<Service><Name>OGC:WMS</Name><Title>Loopback maps 1.1.1</Title>
<OnlineResource xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="@URL@"/></Service>
<Capability>
<Request>
<GetCapabilities><Format>application/vnd.ogc.wms_xml</Format><DCPType><HTTP><Get><OnlineResource xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request>
<Exception><Format>application/vnd.ogc.se_xml</Format></Exception>
<Layer><Title>Everything</Title><SRS>EPSG:27700</SRS><SRS>EPSG:4326</SRS>
<LatLonBoundingBox minx="-8.5" miny="49.9" maxx="2" maxy="60.9"/>
<BoundingBox SRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="1"><Name>roads</Name><Title>Roads</Title></Layer>
<Layer queryable="0"><Name>land</Name><Title>Land, and sea</Title></Layer>
</Layer>
</Capability>
</WMT_MS_Capabilities>
)XML";

std::string wmsFixture(const char* text, const std::string& url) {
  std::string s = text;
  for (size_t at; (at = s.find("@URL@")) != std::string::npos;) s.replace(at, 5, url);
  return s;
}

struct WmsView {
  WmsView(int32_t w, int32_t h, double x, double y, double scale) {
    bm.setsize(w, h);
    bm.fillAll(Tbgr{0, 0, 0});
    v.box = TRect{0, 0, w, h};
    v.centrex = x;
    v.centrey = y;
    v.setppmm(4);
    v.setscale(scale);
    v.setbm24(&bm);
  }
  Tbm24 bm;
  Tview v;
};

// The last logged request whose path begins with `prefix`.
std::string wmsLastRequest(const kvweb::TestServer& srv, const std::string& prefix) {
  std::string last;
  for (const std::string& line : textLines(srv.requestLog())) {
    const size_t p = line.find(" GET ");
    if (p == std::string::npos) continue;
    const std::string path = line.substr(p + 5, line.find(' ', p + 5) - p - 5);
    if (path.rfind(prefix, 0) == 0) last = path;
  }
  return last;
}

TEST_F(WmsWeb, CapabilitiesOfBothVersionsReadAsXmllintAndGdalListThem) {
  ASSERT_TRUE(srv.serve("wms130.xml", wmsFixture(kWms130, srv.base + "/wms130?")));
  ASSERT_TRUE(srv.serve("wms111.xml", wmsFixture(kWms111, srv.base + "/wms111?")));
  for (const char* f : {"wms130.xml", "wms111.xml"})
    if (kvtest::haveTool("xmllint")) {
      const auto r = kvtest::runTool({"xmllint", "--noout", srv.root + f});
      EXPECT_EQ(r.exitCode, 0) << f << r.err;
    }
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wms130")) << w.lastError;
  EXPECT_EQ(w.furl, srv.base + "/wms130?");
  EXPECT_EQ(wmsLastRequest(srv, "/wms130"), "/wms130?SERVICE=WMS&REQUEST=GetCapabilities");
  EXPECT_EQ(w.fversion, "1.3.0");
  EXPECT_EQ(w.title, "Loopback maps");
  EXPECT_EQ(w.description, "A test service");
  ASSERT_EQ(w.layers.size(), 3u);
  const TwmsLayer2& roads = *w.getItem(0);
  EXPECT_EQ(roads.name, "roads");
  EXPECT_EQ(roads.title, "Roads");
  EXPECT_TRUE(roads.queryable);
  EXPECT_EQ(roads.dropIn, 1000);
  EXPECT_EQ(roads.dropOut, 50000);
  EXPECT_EQ(roads.description, "Road lines (range 1:1000 - 1:50000)");
  ASSERT_EQ(w.root->childCount(), 1);
  EXPECT_EQ(w.root->items[0]->minLong, -8.5);
  EXPECT_EQ(roads.maxLat, 0) << "children keep their own geographic box";
  const TwmsLayer2& land = *w.getItem(1);
  EXPECT_FALSE(land.queryable);
  EXPECT_EQ(land.dropOut, 1000000000);
  EXPECT_EQ(w.getItem(2)->fullTitle(), "Everything|Places|Towns");
  EXPECT_TRUE(w.hasHitableLayers());
  EXPECT_EQ(w.LayerFromTitle("Places"), -1) << "a category layer has no name";
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(w.bounds("EPSG:27700", x1, y1, x2, y2));
  EXPECT_EQ(x2, 700000) << "the first box is kept";
  EXPECT_EQ(y2, 1300000);

  // xmllint's listing of the named layers is ours.
  std::set<std::string> ours;
  for (const auto& [n, l] : w.layers) ours.insert(n + "=" + l->title);
  if (kvtest::haveTool("xmllint")) {
    const auto names = kvtest::runTool({"xmllint", "--xpath",
                                        "//*[local-name()='Layer']/*[local-name()='Name']/text()",
                                        srv.root + std::string("wms130.xml")});
    for (const auto& [n, l] : w.layers) EXPECT_NE(names.out.find(n), std::string::npos) << n;
  }
  // GDAL's WMS driver lists the same layers with the same titles.
  if (kvtest::haveTool("gdalinfo")) {
    const auto g = kvtest::runTool({"env", "CURL_CA_BUNDLE=" + srv.cert, "GDAL_HTTP_TIMEOUT=20",
                                    "gdalinfo", "WMS:" + srv.base + "/wms130?"});
    ASSERT_EQ(g.exitCode, 0) << g.err << g.out;
    std::set<std::string> gdal;
    for (const std::string& line : textLines(g.out)) {
      const size_t n = line.find("&LAYERS=");
      if (line.find("_NAME=") == std::string::npos || n == std::string::npos) continue;
      const std::string name = line.substr(n + 8, line.find('&', n + 8) - n - 8);
      const std::string desc = line.substr(0, line.find("_NAME=")) + "_DESC=";
      const size_t d = g.out.find(desc.substr(desc.find_first_not_of(' ')));
      ASSERT_NE(d, std::string::npos) << desc;
      const size_t e = g.out.find('\n', d);
      gdal.insert(name + "=" +
                  g.out.substr(d + desc.size() - desc.find_first_not_of(' '),
                               e - d - (desc.size() - desc.find_first_not_of(' '))));
    }
    EXPECT_EQ(gdal, ours) << g.out;
  }

  // 1.1.1 without a declaration: the same layers, its scale-free ranges.
  Twms2 old;
  ASSERT_TRUE(old.setUrl(srv.base + "/wms111")) << old.lastError;
  EXPECT_EQ(old.fversion, "1.1.1");
  ASSERT_EQ(old.layers.size(), 2u);
  EXPECT_EQ(old.root->items[0]->minLat, 49.9);
  EXPECT_TRUE(old.bounds("EPSG:27700", x1, y1, x2, y2));

  // A dead server after a live one shows no layers.
  EXPECT_FALSE(w.setUrl(srv.base + "/wmsdead"));
  EXPECT_TRUE(w.layers.empty());
  EXPECT_FALSE(w.lastError.empty());
}

TEST_F(WmsWeb, AddressesAndTheWmsFile) {
  Twms2 w;
  w.fetch = [](const std::string&, std::string&, int64_t) { return false; };
  struct Case {
    const char* given;
    const char* furl;
  } cases[] = {{"maps.example/wms", "http://maps.example/wms?"},
               {"https://maps.example/wms", "https://maps.example/wms?"},
               {"HTTPS://maps.example/wms?map=a", "HTTPS://maps.example/wms?map=a&"},
               {"https://maps.example/wms?map=a&", "https://maps.example/wms?map=a&"}};
  for (const Case& c : cases) {
    w.setCapabilities(c.given, "");
    EXPECT_EQ(w.furl, c.furl) << c.given;
  }
  std::string asked;
  w.fetch = [&asked](const std::string& url, std::string&, int64_t) {
    asked = url;
    return false;
  };
  w.setUrl("https://maps.example/wms?map=/data/x.map");
  EXPECT_EQ(w.furl, "https://maps.example/wms?");
  EXPECT_EQ(asked, "https://maps.example/wms?map=/data/x.map");
  // The file keeps the normalised address and the title.
  ASSERT_TRUE(srv.serve("wms130.xml", wmsFixture(kWms130, srv.base + "/wms130?")));
  Twms2 live;
  ASSERT_TRUE(live.setUrl(srv.base + "/wms130"));
  const std::string f = out + "roads.wms";
  ASSERT_TRUE(live.savetofile(f, "Roads"));
  EXPECT_TRUE(Twms2::validfile(f));
  Twms2 back;
  ASSERT_TRUE(back.loadfromfile(f));
  EXPECT_EQ(back.image().list, std::vector<std::string>{"roads"});
  TZQini ini(f);
  ini.writestring("wms", "layer", "Gone");
  ini.save();
  Twms2 gone;
  std::string title = "x";
  EXPECT_FALSE(gone.loadfromfile(f, title));
  EXPECT_EQ(title, "");
}

TEST_F(WmsWeb, GetMapQueryDrawAndRanges) {
  ASSERT_TRUE(srv.serve("wms130.xml", wmsFixture(kWms130, srv.base + "/wms130?")));
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wms130"));
  w.image().addLayer("roads");
  // The answer: left half blue, right half near white (the layer beneath shows).
  TdibSection ans(200, 150, 24);
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 200; ++x)
      ans.setPixel(x, y, x < 100 ? RGB(10, 120, 200) : RGB(245, 250, 241));
  ASSERT_TRUE(writePng(srv.root + "wms130-map.png", ans));
  WmsView a(200, 150, 530000.5, 180000, 10000);
  ASSERT_TRUE(w.image().Draw(a.v, 27700)) << w.lastError;
  EXPECT_EQ(wmsLastRequest(srv, "/wms130?service"),
            "/wms130?service=wms&version=1.3.0&REQUEST=GetMap&LAYERS=roads&STYLES=&SRS=EPSG:27700"
            "&CRS=EPSG:27700&BBOX=529750.5,179812.5,530250.5,180187.5&WIDTH=200&HEIGHT=150"
            "&FORMAT=image/png&TRANSPARENT=TRUE");
  uint8_t r = 0, g = 0, b = 0;
  a.bm.getPixel(10, 10, r, g, b);
  EXPECT_EQ(int(r) * 65536 + g * 256 + b, 10 * 65536 + 120 * 256 + 200);
  a.bm.getPixel(150, 10, r, g, b);
  EXPECT_EQ(r + g + b, 0) << "white of 240 and more shows the layer beneath";
  // 1:1000 is drawn (drop-in inclusive), 1:50000 is not (drop-out
  // exclusive): the view is painted white and nothing is asked.
  const int asked = srv.requests("/wms130?service");
  WmsView in(200, 150, 530000, 180000, 1000), outOf(200, 150, 530000, 180000, 50000);
  EXPECT_TRUE(w.image().Draw(in.v, 27700));
  EXPECT_FALSE(w.image().Draw(outOf.v, 27700));
  EXPECT_EQ(srv.requests("/wms130?service"), asked + 1);
  outOf.bm.getPixel(5, 5, r, g, b);
  EXPECT_EQ(r + g + b, 3 * 255);
  // A system the service lists first latitude or northing: 1.3.0 sends the
  // box in that order.
  w.image().clear();
  w.image().addLayer("land");
  WmsView ll(200, 150, -1.25, 52.5, 10000);
  ll.v.setmp(0.0001);
  w.image().Draw(ll.v, 4326);
  EXPECT_NE(wmsLastRequest(srv, "/wms130?service").find("&BBOX=52.4925,-1.26,52.5075,-1.24&"),
            std::string::npos)
      << wmsLastRequest(srv, "/wms130?service");
  EXPECT_TRUE(w.image().isLatLong);
  // GDAL's WMS driver asks the same view with the same box.
  if (kvtest::haveTool("gdal_translate")) {
    const auto box = [](const std::string& q) {
      std::vector<double> v;
      size_t at = q.find("BBOX=");
      if (at == std::string::npos) at = q.find("bbox=");
      if (at == std::string::npos) return v;
      for (size_t p = at + 5; p != std::string::npos && p < q.size() && q[p] != '&';) {
        v.push_back(std::atof(q.c_str() + p));
        p = q.find_first_of(",&", p);
        if (p != std::string::npos && q[p] == ',') ++p;
      }
      return v;
    };
    const std::vector<double> ours = box(wmsLastRequest(srv, "/wms130?service"));
    // GDAL's own description of the layer's subdataset gives the box order
    // it uses for this version and system; the view is asked through it.
    const auto d = kvtest::runTool(
        {"env", "CURL_CA_BUNDLE=" + srv.cert, "GDAL_HTTP_TIMEOUT=20", "gdal_translate", "-q", "-of",
         "WMS",
         "WMS:" + srv.base +
             "/wms130?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=land&CRS=EPSG:4326&"
             "BBOX=49.9,-8.5,60.9,2",
         out + "subdataset.xml"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    const std::string desc = kvtest::readFile(out + "subdataset.xml");
    const size_t o1 = desc.find("<BBoxOrder>"), o2 = desc.find("</BBoxOrder>");
    const std::string order = o1 == std::string::npos || o2 == std::string::npos
                                  ? std::string("xyXY")
                                  : desc.substr(o1 + 11, o2 - o1 - 11);
    char xml[1024];
    std::snprintf(xml, sizeof xml,
                  "<GDAL_WMS><Service name=\"WMS\"><Version>1.3.0</Version><ServerUrl>%s/wms130?"
                  "</ServerUrl><CRS>EPSG:4326</CRS><ImageFormat>image/png</ImageFormat><Layers>"
                  "land</Layers><BBoxOrder>%s</BBoxOrder></Service><DataWindow><UpperLeftX>%.17g</"
                  "UpperLeftX><UpperLeftY>"
                  "%.17g</UpperLeftY><LowerRightX>%.17g</LowerRightX><LowerRightY>%.17g"
                  "</LowerRightY><SizeX>200</SizeX><SizeY>150</SizeY></DataWindow><BlockSizeX>200"
                  "</BlockSizeX><BlockSizeY>150</BlockSizeY><BandsCount>3</BandsCount>"
                  "</GDAL_WMS>",
                  srv.base.c_str(), order.c_str(), ll.v.leftx(), ll.v.topy(), ll.v.rightx(),
                  ll.v.bottomy());
    ASSERT_TRUE(kvtest::writeFile(out + "view.xml", xml));
    const auto g =
        kvtest::runTool({"env", "CURL_CA_BUNDLE=" + srv.cert, "GDAL_HTTP_TIMEOUT=20",
                         "gdal_translate", "-q", "-of", "PNG", out + "view.xml", out + "gdal.png"});
    EXPECT_EQ(g.exitCode, 0) << g.err;
    const std::vector<double> theirs = box(wmsLastRequest(srv, "/wms130?request=GetMap"));
    ASSERT_EQ(theirs.size(), 4u) << srv.requestLog();
    EXPECT_EQ(order, "yxYX");
    ASSERT_EQ(ours.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-9) << i;
  }
  EXPECT_TRUE(w.image().InView(ll.v, "EPSG:4326", *w.getItem(1)));
  ll.v.centrex = 20;
  EXPECT_FALSE(w.image().InView(ll.v, "EPSG:4326", *w.getItem(1)));
  // An answer of another size is refused before it is decoded.
  TdibSection small(20, 15, 24);
  ASSERT_TRUE(writePng(srv.root + "wms130-map.png", small));
  WmsView c(200, 150, 530000, 180000, 10000);
  EXPECT_FALSE(w.image().Draw(c.v, 27700));
  EXPECT_NE(w.lastError.find("20 x 15"), std::string::npos) << w.lastError;
  // saveImage: exact short numbers and the PNG format.
  ASSERT_TRUE(writePng(srv.root + "wms130-map.png", ans));
  EXPECT_TRUE(w.image().saveImage("roads", 27700, 1000.4, 2000.6, 1, 10, 10, out + "s.png"));
  EXPECT_NE(w.image().lastRequest.find("&BBOX=995.4,1995.6,1005.4,2005.6&"), std::string::npos)
      << w.image().lastRequest;
  EXPECT_NE(w.image().lastRequest.find("&FORMAT=image/png"), std::string::npos);
  EXPECT_EQ(wmsNumber(995), "995");
  EXPECT_EQ(wmsNumber(51.51234), "51.51234");
}

// A PNG answer keeps its alpha over the layers beneath; an opaque layer is
// asked without a transparent background, and a service that lists no PNG
// is asked for JPEG.
TEST_F(WmsWeb, TransparentAnswersLetTheLayersBeneathShow) {
  std::string caps = wmsFixture(kWms130, srv.base + "/wmsa?");
  caps.replace(caps.find("<Layer queryable=\"0\">"), 21, "<Layer opaque=\"1\">");
  ASSERT_TRUE(srv.serve("wmsa.xml", caps));
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wmsa"));
  // Left half clear, right half red at half cover.
  TdibSection ans(200, 150, 32);
  for (int32_t y = 0; y < 150; ++y) {
    uint8_t* p = ans.scanLine(y);
    for (int32_t x = 0; x < 200; ++x, p += 4)
      p[0] = 0, p[1] = 0, p[2] = 200, p[3] = x < 100 ? 0 : 128;
  }
  ASSERT_TRUE(writePng(srv.root + "wmsa-map.png", ans));
  struct Case {
    const char* layer;
    const char* format; // the request's ending
  } const cases[] = {{"roads", "&FORMAT=image/png&TRANSPARENT=TRUE"},
                     {"land", "&FORMAT=image/png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    w.image().clear();
    w.image().addLayer(c.layer);
    WmsView a(200, 150, 530000, 180000, 10000);
    a.bm.fillAll(Tbgr{40, 160, 20}); // blue 40, green 160, red 20 beneath
    ASSERT_TRUE(w.image().Draw(a.v, 27700)) << w.lastError;
    const std::string q = wmsLastRequest(srv, "/wmsa?service");
    EXPECT_EQ(q.substr(q.size() - std::string(c.format).size()), c.format) << q;
    uint8_t r = 0, g = 0, b = 0;
    a.bm.getPixel(10, 10, r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({20, 160, 40}));
    a.bm.getPixel(150, 10, r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({110, 80, 20}));
  }
  std::string jpegOnly = caps;
  jpegOnly.replace(jpegOnly.find("<Format>image/png</Format>"), 26, "");
  ASSERT_TRUE(srv.serve("wmsj.xml", jpegOnly));
  Twms2 j;
  ASSERT_TRUE(j.setUrl(srv.base + "/wmsj"));
  j.image().addLayer("roads");
  WmsView v(200, 150, 530000, 180000, 10000);
  EXPECT_NE(j.image().mapRequest(v.v, 27700).find("&FORMAT=image/jpeg"), std::string::npos);
}

// A failing GetMap is told once, naming the layer and what the server said;
// the next draw asks again, and a map that arrives lets a cause be told again.
TEST_F(WmsWeb, FailingMapsAreToldOnceNamingTheLayerAndAskedAgain) {
  ASSERT_TRUE(srv.serve("wmsf.xml", wmsFixture(kWms130, srv.base + "/wmsf?")));
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wmsf"));
  w.image().addLayer("land");
  std::vector<std::string> told;
  webTileNotice() = [&told](const std::string& text) { told.push_back(text); };
  const std::string host = platform::httpHostOf(srv.base);
  const std::string exception =
      "<?xml version=\"1.0\"?><ServiceExceptionReport version=\"1.3.0\"><ServiceException "
      "code=\"LayerNotDefined\">\n  Layer land is not served here\n</ServiceException>"
      "</ServiceExceptionReport>";
  std::string png;
  {
    TdibSection ok(200, 150, 24);
    ok.fill(RGB(10, 20, 30));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodeImage(TimageFormat::png, ok, bytes));
    png.assign(bytes.begin(), bytes.end());
  }
  struct Case {
    const char* id;
    const char* failafter; // wmsf.failafter: 500 after that many maps; empty: none
    std::string answer;    // wmsf-map.png
    const char* says;
  } const cases[] = {
      {"status 500", "0", png, "failed: status 500"},
      {"status 404", "", "", "failed: status 404"},
      {"service exception", "", exception, "service exception: Layer land is not served here"},
      {"html", "", "<html><body>maintenance</body></html>", "no map image (status 200)"},
      {"cut png", "", png.substr(0, png.size() / 2), "does not decode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    told.clear();
    std::filesystem::remove(srv.root + "wmsf.failafter");
    std::filesystem::remove(srv.root + "wmsf-map.png");
    if (*c.failafter) {
      ASSERT_TRUE(srv.serve("wmsf.failafter", c.failafter));
    }
    if (!c.answer.empty()) {
      ASSERT_TRUE(srv.serve("wmsf-map.png", c.answer));
    }
    const int before = srv.requests("/wmsf?service");
    for (int i = 0; i < 2; ++i) {
      WmsView a(200, 150, 530000, 180000, 10000);
      EXPECT_FALSE(w.image().Draw(a.v, 27700));
    }
    EXPECT_EQ(srv.requests("/wmsf?service"), before + 2) << "asked again in the next draw";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Map server " + host + ", layer \"Land, and sea\","), std::string::npos)
        << told[0];
    EXPECT_NE(told[0].find(c.says), std::string::npos) << told[0];
    // The server recovers: the map is drawn.
    std::filesystem::remove(srv.root + "wmsf.failafter");
    ASSERT_TRUE(srv.serve("wmsf-map.png", png));
    WmsView b(200, 150, 530000, 180000, 10000);
    EXPECT_TRUE(w.image().Draw(b.v, 27700)) << w.lastError;
    uint8_t r = 0, g = 0, bl = 0;
    b.bm.getPixel(5, 5, r, g, bl);
    EXPECT_EQ(std::vector<int>({r, g, bl}), std::vector<int>({10, 20, 30}));
  }
  webTileNotice() = nullptr;
}

// A layer that cannot draw at all (its service's capabilities did not come,
// or list no layer of the file's title) tells why once, naming the layer.
TEST_F(WmsWeb, ALayerItsServiceDoesNotOfferIsToldOnce) {
  ASSERT_TRUE(srv.serve("wmsu.xml", wmsFixture(kWms130, srv.base + "/wmsu?")));
  ASSERT_TRUE(srv.serve("wmsn.xml", "<html><body>Sign in</body></html>"));
  ASSERT_TRUE(srv.serve("wmsr.capsfail", "404"));
  std::vector<std::string> told;
  webTileNotice() = [&told](const std::string& text) { told.push_back(text); };
  const std::string host = platform::httpHostOf(srv.base);
  const struct {
    const char* service;
    const char* title;
    bool read;
    const char* says;
  } cases[] = {
      {"wmsr", "Roads", false, "failed: its capabilities: status 404"},
      {"wmsn", "Roads", false, "failed: its capabilities: "},
      {"wmsu", "Rivers", true, "failed: the service lists no layer titled \"Rivers\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    told.clear();
    Twms2 w;
    EXPECT_EQ(w.setUrl(srv.base + "/" + c.service), c.read) << w.lastError;
    EXPECT_EQ(w.capabilitiesError.empty(), c.read) << w.capabilitiesError;
    for (int i = 0; i < 3; ++i) w.tellUnavailable(c.title);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].find("Map server " + host + ", layer \"" + c.title + "\", " + c.says), 0u)
        << told[0];
  }
  webTileNotice() = nullptr;
}

TEST_F(WmsWeb, FeatureInformationAsksWholePixels) {
  ASSERT_TRUE(srv.serve("wms130.xml", wmsFixture(kWms130, srv.base + "/wms130?")));
  ASSERT_TRUE(
      srv.serve("wms130-info.xml", "<FeatureInfoResponse><Road name='A1'/></FeatureInfoResponse>"));
  Twms2 w;
  ASSERT_TRUE(w.setUrl(srv.base + "/wms130"));
  w.image().addLayer("roads");
  w.image().addLayer("land");
  WmsView a(200, 150, 530000, 180000, 10000);
  ASSERT_TRUE(w.image().Hit(a.v, 27700, 17, 42));
  const std::string q = wmsLastRequest(srv, "/wms130?service");
  EXPECT_NE(q.find("&QUERY_LAYERS=roads&"), std::string::npos) << q;
  EXPECT_NE(q.find("&X=17&Y=42&I=17&J=42&"), std::string::npos) << q;
  std::string s;
  ASSERT_TRUE(w.image().xml->readNext(s));
}

TEST_F(WmsWeb, HostileCapabilitiesReadWithinBounds) {
  Twms2 w;
  // Entities are never expanded.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<WMS_Capabilities version=\"1.3.0\"><Service><Title>&lol3;</Title></Service>"
      "<Capability><Layer><Name>a</Name><Title>&lol3;</Title></Layer></Capability>"
      "</WMS_Capabilities>";
  ASSERT_TRUE(w.readCapabilitiesText(laughs)) << w.lastError;
  EXPECT_EQ(w.title, "&lol3;");
  ASSERT_EQ(w.layers.size(), 1u);
  EXPECT_EQ(w.getItem(0)->title, "&lol3;");
  // 10,000 nested layers stop at the depth limit.
  std::string deep = "<WMS_Capabilities version=\"1.3.0\"><Capability>";
  for (int i = 0; i < 10000; ++i) deep += "<Layer><Name>n</Name>";
  for (int i = 0; i < 10000; ++i) deep += "</Layer>";
  deep += "</Capability></WMS_Capabilities>";
  EXPECT_FALSE(w.readCapabilitiesText(deep));
  EXPECT_NE(w.lastError.find("64"), std::string::npos) << w.lastError;
  EXPECT_TRUE(w.layers.empty());
  // A layer with two names is listed once, under its first.
  ASSERT_TRUE(w.readCapabilitiesText("<WMS_Capabilities version=\"1.3.0\"><Capability><Layer>"
                                     "<Name>a</Name><Name>b</Name></Layer></Capability>"
                                     "</WMS_Capabilities>"));
  ASSERT_EQ(w.layers.size(), 1u);
  EXPECT_EQ(w.getItem(0)->name, "a");
  // A document of another kind gives no layers.
  EXPECT_FALSE(w.readCapabilitiesText("<html><body><Layer><Name>x</Name></Layer></body></html>"));
  EXPECT_TRUE(w.layers.empty());
}

} // namespace
} // namespace korvane
