// A 300 MB MasterMap file converts into a drawing file in bounded memory:
// the conversion runs in a child process of this test binary under
// /usr/bin/time -v, whose peak resident size must stay under 150 MB, and the
// drawing holds the feature count `ogrinfo -so` gives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Dra.h"
#include "tests/common/kvtest.h"
#include "uk/r_gml.h"

using namespace korvane;

namespace {

void gmWrite(const std::string& file, uint64_t bytes) {
  std::ofstream f(file, std::ios::binary);
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osgb:FeatureCollection "
       "xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\" "
       "xmlns:gml=\"http://www.opengis.net/gml\" fid=\"m\">\n";
  char b[1024];
  uint64_t written = 0;
  for (long i = 0; written < bytes; ++i) {
    const double x = 450000 + (i % 5000), y = 200000 + (i / 5000 % 5000);
    const int n =
        i % 2 ? std::snprintf(b, sizeof b,
                              "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb%ld\">"
                              "<osgb:featureCode>10021</osgb:featureCode><osgb:theme>Buildings"
                              "</osgb:theme><osgb:descriptiveGroup>Building</osgb:descriptiveGroup>"
                              "<osgb:make>Manmade</osgb:make><osgb:polygon><gml:Polygon>"
                              "<gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>%.2f,%.2f "
                              "%.2f,%.2f %.2f,%.2f %.2f,%.2f</gml:coordinates></gml:LinearRing>"
                              "</gml:outerBoundaryIs></gml:Polygon></osgb:polygon>"
                              "</osgb:TopographicArea></osgb:topographicMember>\n",
                              i, x, y, x + 0.9, y, x + 0.9, y + 0.9, x, y)
              : std::snprintf(b, sizeof b,
                              "<osgb:cartographicMember><osgb:CartographicText fid=\"osgb%ld\">"
                              "<osgb:featureCode>10026</osgb:featureCode><osgb:theme>Buildings"
                              "</osgb:theme><osgb:height>1.5</osgb:height><osgb:orientation>%ld"
                              "</osgb:orientation><osgb:textString>Farm %ld</osgb:textString>"
                              "<osgb:point><gml:Point><gml:coordinates>%.2f,%.2f</gml:coordinates>"
                              "</gml:Point></osgb:point></osgb:CartographicText>"
                              "</osgb:cartographicMember>\n",
                              i, i % 3600, i, x, y);
    f.write(b, n);
    written += uint64_t(n);
  }
  f << "</osgb:FeatureCollection>\n";
}

} // namespace

// The child's side: converts the file the environment names.
TEST(GmlMemoryChild, ConvertsTheFileTheEnvironmentNames) {
  const char* src = std::getenv("KV_GML_CONVERT_SOURCE");
  const char* dst = std::getenv("KV_GML_CONVERT_TARGET");
  if (!src || !dst) GTEST_SKIP() << "run by GmlMemory.AConversionOf300MbStaysUnder150Mb";
  TMasterMap m;
  ASSERT_TRUE(m.convert(src, dst)) << m.err();
}

TEST(GmlMemory, AConversionOf300MbStaysUnder150Mb) {
  KV_NEED_TOOL("ogrinfo");
  if (!std::filesystem::exists("/usr/bin/time")) GTEST_SKIP() << "/usr/bin/time is not installed";
  const std::string dir = kvtest::freshDir("gmlmemory");
  const std::string gml = dir + "big.gml", dra = dir + "big.dra";
  // The memory bound is judged in the release build; under the sanitizers,
  // whose heap holds more, a tenth of the file checks the conversion alone.
  const uint64_t mb = kvtest::addressSanitized ? 30 : 300;
  gmWrite(gml, mb << 20);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const kvtest::ToolResult r =
      kvtest::runTool({"/usr/bin/env", "KV_GML_CONVERT_SOURCE=" + gml,
                       "KV_GML_CONVERT_TARGET=" + dra, "/usr/bin/time", "-v", self,
                       "--gtest_filter=GmlMemoryChild.ConvertsTheFileTheEnvironmentNames"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const size_t p = r.err.find("Maximum resident set size (kbytes): ");
  ASSERT_NE(p, std::string::npos) << r.err;
  const long kb = std::atol(r.err.c_str() + p + 36);
  RecordProperty("peak_rss_kb", std::to_string(kb));
  std::printf("conversion peak resident size %ld kB\n", kb);
  if (!kvtest::addressSanitized) {
    EXPECT_LT(kb, 150 * 1024);
  }
  // GDAL's count of the file's features, every layer.
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-so", "-al", gml});
  long features = 0;
  for (size_t q = 0; (q = info.out.find("Feature Count: ", q)) != std::string::npos; q += 15)
    features += std::atol(info.out.c_str() + q + 15);
  TfastDra d;
  ASSERT_TRUE(d.Open(dra));
  EXPECT_GT(features, long(mb) * 1600);
  EXPECT_EQ(long(d.Count()), features);
}
