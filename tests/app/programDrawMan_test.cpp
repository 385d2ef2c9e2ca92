// The drawing manager in the assembled program: script marker commands run
// headless and in the window, and what the user reaches of the drawing
// manager through the window (its dialogs, the object edit panel, saving the
// live layer, the previous view).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// How often `what` occurs in `text`.
size_t pdmCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Every marker command, then the live layer saved as a GeoPackage at `gpkg`.
// Markers A, B and C; C renamed D and moved; E added and deleted; hidden and
// shown; saved to `dra`; turned into a polygon A-B-D; loaded back and
// turned into a line A-B-D.
std::string pdmMarkerScript(const std::string& dra, const std::string& gpkg) {
  return "command=add marker\nname=A\nx=1000\ny=1000\n"
         "command=add marker\nname=B\nx=2000\ny=1000\n"
         "command=add marker\nname=C\nx=2000\ny=2000\n"
         "command=amend marker\nname=C\nnew name=D\nx=2500\ny=2500\n"
         "command=add marker\nname=E\nx=9000\ny=9000\n"
         "command=delete marker\nname=E\n"
         "command=hide markers\n"
         "command=show markers\n"
         "command=save markers\nfilename=" +
         dra +
         "\n"
         "command=markers to polygon\n"
         "command=load markers\nfilename=" +
         dra +
         "\n"
         "command=markers to line\n"
         "command=save live layer\nfilename=" +
         gpkg + "\n";
}

// The features of a GeoPackage as ogrinfo reports them.
std::string pdmOgr(const std::string& gpkg) {
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-al", "-q", gpkg});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  return info.out;
}

// The live layer of pdmMarkerScript: the polygon and the line through the
// markers as amended, without the deleted one.
void pdmExpectMarkerShapes(const std::string& report) {
  EXPECT_EQ(pdmCount(report, "POLYGON (("), 1u) << report;
  EXPECT_EQ(pdmCount(report, "LINESTRING ("), 1u) << report;
  EXPECT_NE(report.find("POLYGON ((1000 1000,2000 1000,2500 2500,1000 1000))"), std::string::npos)
      << report;
  EXPECT_NE(report.find("LINESTRING (1000 1000,2000 1000,2500 2500)"), std::string::npos) << report;
  EXPECT_EQ(report.find("9000"), std::string::npos) << "the deleted marker E: " << report;
}

} // namespace

// A script without a window runs every marker command; the live layer it
// saves holds the shapes the markers made. A marker command that cannot do
// its work fails the run with its cause.
TEST(ProgramDrawMan, headlessMarkerCommandsMakeShapes) {
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("pdm-headless");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(work + "markers.script",
                                pdmMarkerScript(work + "markers.dra", work + "live.gpkg")));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, work + "markers.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  pdmExpectMarkerShapes(pdmOgr(work + "live.gpkg"));

  const struct {
    const char* script;
    const char* cause;
  } failures[] = {
      {"command=add marker\nname=A\nx=1\ny=1\ncommand=markers to line\n",
       "a line needs at least two markers"},
      {"command=markers to polygon\n", "a polygon needs at least three markers"},
      {"command=load markers\nfilename=WORKbad.script\n", "the markers could not be read"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.script);
    std::string script = f.script;
    if (const size_t w = script.find("WORK"); w != std::string::npos) script.replace(w, 4, work);
    ASSERT_TRUE(kvtest::writeFile(work + "bad.script", script));
    const kvprog::HeadlessResult b = kvprog::runHeadless(dir, work + "bad.script");
    EXPECT_EQ(b.exitCode, 1) << b.out;
    EXPECT_NE(b.out.find(f.cause), std::string::npos) << b.out;
    EXPECT_EQ(b.out.find("not available"), std::string::npos) << b.out;
  }
}
