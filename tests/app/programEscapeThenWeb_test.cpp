// An Escape that closed the start-up menu ends nothing started later: a Web
// Map Service layer added afterwards (by a later start's script, as a user's
// desktop passes one) asks the test's loopback server for its capabilities
// and its map, and draws it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

// A 1.3.0 service of one layer over British National Grid at every scale.
const char* const kEscapeWebCaps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="0"><Name>roads</Name><Title>Roads</Title></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";

} // namespace

TEST(XvfbProgramEscape, AnEscapeThatClosedTheStartMenuEndsNoLaterDownload) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programescapeweb");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", "ca file = " + srv.cert + "\n"));
  std::string caps = kEscapeWebCaps;
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;)
    caps.replace(at, 5, srv.base + "/wmse?");
  ASSERT_TRUE(srv.serve("wmse.xml", caps));
  ASSERT_TRUE(srv.serve("wmse-map.png", kvweb::tinyPng(64, 64)));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/roads.wms",
                                "[wms]\nurl=" + srv.base + "/wmse?\nlayer=Roads\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
asked() { grep -ci "GET /wmse?.*request=$1" "$SRVLOG" 2>/dev/null || true; }
step start, and close the start-up menu with Escape
start
waitfor menuup
key Escape
settle
step a later start adds the Web Map Service layer
"$EXE" --run "command=add layer|filename=$D/work/roads.wms|command=redraw" >> "$D/out.txt" 2>&1
waitfor '[ "$(asked GetMap)" -gt 0 ]'
step the map is asked for
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
