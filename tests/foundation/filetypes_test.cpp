// The file-type table and the field data types of the environment object.
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct FileTypesFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

} // namespace

TEST_F(FileTypesFixture, typeFromName) {
  struct Case {
    const char* name;
    int32_t def;
    int32_t expected;
  } cases[] = {
      {"C:\\Maps\\Roads.SHP", 0, file_shp},
      {"/home/me/maps/roads.shp", 0, file_shp},
      {"roads.Tif", 0, file_tif},
      {"roads.tiff", 0, file_tiff},
      {"Survey.DR$", 0, file_dra},
      {"photo.JPEG", 0, file_jpeg},
      {"C:\\Maps\\", 0, file_directory},
      {"/home/me/maps/", 7, file_directory},
      {"*.*", 0, file_any},
      {"*", 0, file_any},
      {"", 7, 0},
      {"ntf_ll", 0, file_ntf_LL},
      {"NTF_DTM", 0, file_ntf_DTM},
      {"x.ap_csv", 0, file_ap_csv},
      {"points.csv", 0, file_csv},
      {"grid.ntf", 0, file_ntf},
      {"shp", 0, file_shp},
      {"nothing", 5, 5},
      {"HTTPS://example.com/tiles", 0, file_htm},
      {"http://example.com/a.png", 0, file_htm},
      {"http://localhost", 3, 3},
      {"http://example.com/maps/", 0, file_htm},
      {"grid.asc", 0, file_asc},
      {"data.db", 0, file_db},
      {"old.db3", 0, file_sqlite},
      {"cover.arcinfo", 0, file_arc},
      {"x.mpk", 0, file_mpk},
      {"x.dem", 0, file_dem},
      {"x.ZQdra", 0, file_zqdra},
      {"x.TARVIC", 0, file_tarvic},
      {"x.unknownext", 9, 9},
      {"dir.v2/noext", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(os.getFileTypeEx(c.name, c.def), c.expected) << c.name;
  EXPECT_EQ(os.getFileType("a.gpkg"), file_gpkg);
}

// The only test of content: a USGS DOQ header in a file no key names.
TEST_F(FileTypesFixture, doqContentTest) {
  const std::string dir = kvtest::freshDir("doq");
  ASSERT_TRUE(kvtest::writeFile(dir + "scan.xyzw", "BEGIN_USGS_DOQ_HEADER\nVERSION 2\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "scan", "BEGIN_USGS_DOQ_HEADER\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "short.xyzw", "BEGIN_USGS"));
  EXPECT_EQ(os.getFileType(dir + "scan.xyzw"), file_doq);
  EXPECT_EQ(os.getFileTypeEx(dir + "scan.xyzw", 7), 7);
  EXPECT_EQ(os.getFileType(dir + "scan"), 0);
  EXPECT_EQ(os.getFileType(dir + "short.xyzw"), 0);
  EXPECT_EQ(os.getFileType(dir + "missing.xyzw"), 0);
}

TEST_F(FileTypesFixture, extensionsDescriptionsAndClasses) {
  struct Case {
    int32_t code;
    const char* ext;
    const char* description;
    int32_t cls;
  } cases[] = {
      {file_shp, "shp", "ArcView Shape file (*.shp)", file_class_vector},
      {file_unknown, "*", "Any file (*.*)", file_class_unknown},
      {file_any, "*", "Any file (*.*)", file_class_unknown},
      {file_directory, "", "directory", file_class_unknown},
      {file_exe, "exe", "EXE file (*.exe)", file_class_unknown},
      {file_wpt, "wpt", "WPT file (*.wpt)", file_class_unknown},
      {file_mpk, "*", "* file (*.*)", file_class_unknown},
      {300, "*", "* file (*.*)", file_class_unknown},
      {134, "*", "* file (*.*)", file_class_unknown},
      {file_edx, "asc", "EDX DEM (*.asc)", file_class_unknown},
      {file_asc, "asc", "Arc Grid (*.asc)", file_class_dem},
      {file_ntf_LL, "ntf", "Ordnance Survey Land-Line (*.ntf)", file_class_vector},
      {file_sqlite, "db", "SQLite database (*.db)", file_class_data},
      {file_zqdra, "ZQdra", "Korvane 4 Drawing file (*.ZQdra)", file_class_vector},
      {file_geo, "geo", "Korvane project file (*.geo)", file_class_unknown},
      {file_ZQweb, "ZQweb", "Web-based file (*.ZQweb)", file_class_remote},
      {file_png, "png", "Portable Network Graphics (*.png)", file_class_bitmap},
      {file_gif, "gif", "Graphics Interchange Format (*.gif)", file_class_unknown},
      {file_fields, "fields", "Data template (*.fields)", file_class_resource},
      {file_hgt, "hgt", "Shuttle Radar DTM (*.hgt)", file_class_dem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(os.getEXT(c.code), c.ext);
    EXPECT_EQ(os.fileDescription(c.code), c.description);
    EXPECT_EQ(os.FileClass(c.code), c.cls);
  }
  EXPECT_EQ(os.fileclassName(file_class_dem), "terrain");
  EXPECT_EQ(os.fileclassName(file_class_data), "");

  // Every row's written extension reads back as a code with the same extension.
  for (int32_t code = 1; code < 254; ++code) {
    const std::string ext = os.getEXT(code);
    if (ext == "*") continue;
    EXPECT_EQ(os.getEXT(os.getFileType("name." + ext)), ext) << code;
  }

  // Descriptions pass through the wording lookup.
  osText().flingua =
      std::make_unique<TStrings>(TStrings{"file types.Any file (*.*)=\"Alle Dateien\""});
  EXPECT_EQ(os.fileDescription(file_any), "Alle Dateien");
}

TEST_F(FileTypesFixture, fieldDataTypes) {
  EXPECT_EQ(os.dataTypeStr(ftWidestring), "string");
  EXPECT_EQ(os.dataTypeStr(ftFile), "filename");
  EXPECT_EQ(os.dataTypeStr(ftFilename), "filepath");
  EXPECT_EQ(os.dataTypeStr(ftPolyXYvalues), "coordinates");
  EXPECT_EQ(os.dataTypeStr(ftBytes), "");
  EXPECT_EQ(os.dataTypeFromStr("Integer"), ftString);
  EXPECT_EQ(os.dataTypeFromStr("integer"), ftInteger);
  EXPECT_EQ(os.dataTypeFromStr("multi-line string"), ftmultistring);
  EXPECT_EQ(os.dataTypeFromStr("blob"), ftString);
  struct Case {
    int32_t type;
    int32_t generic;
  } cases[] = {{ftWord, ftInteger}, {ftPercent, ftInteger}, {ftArea, ftDouble}, {ftFloat, ftDouble},
               {ftNotes, ftBlob},   {ftXYvalues, ftBlob},   {ftDate, ftString}, {999, ftString}};
  for (const auto& c : cases) EXPECT_EQ(os.genericType(c.type), c.generic) << c.type;
}
