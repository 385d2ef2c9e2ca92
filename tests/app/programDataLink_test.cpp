// A layer's link to an outside table in the assembled program. Without a
// window, a project whose shapefile layer is linked to a dBase table loads
// and draws without copying or writing the table. In the window, the layer's
// data link page links a million-row SQLite table chosen in the program's own
// picker; the Data page shows the linked columns beside the layer's own, with
// the editor's "Update external data file" button, and a value typed into a
// linked cell is in the database at once, as sqlite3 reads it. Nothing is set
// by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The names and sizes of the files under `folder`, sorted, one a line.
std::string programDataLinkListing(const std::string& folder) {
  std::vector<std::string> rows;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string row = it->path().string().substr(folder.size());
    if (it->is_regular_file()) row += " " + std::to_string(it->file_size());
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

std::string programDataLinkSha(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"sha256sum", file});
  return r.exitCode == 0 ? r.out.substr(0, 64) : "";
}

// A shapefile of four points with the field "num" 1..4 at `shp`.
bool programDataLinkPoints(const std::string& dir, const std::string& shp) {
  if (!kvtest::writeFile(dir + "pts.csv", "num,x,y\n1,100000,100000\n2,100010,100000\n"
                                          "3,100020,100010\n4,100030,100010\n"))
    return false;
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", shp,
                          dir + "pts.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                          "Y_POSSIBLE_NAMES=y", "-oo", "AUTODETECT_TYPE=YES", "-select", "num"})
             .exitCode == 0;
}

} // namespace

// A project saved with the link is loaded, its map drawn and the project
// saved elsewhere by a second script: the linked table's bytes and time,
// and the temporary and work folders' files, are the same before and after
// that run.
TEST(ProgramDataLink, HeadlessProjectWithALinkedDbaseTableLeavesTheTableAlone) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("sha256sum");
  const std::string dir = kvtest::freshDir("programdatalink-headless");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(programDataLinkPoints(dir, work + "pts.shp"));
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "num,owner\n1,Hill\n2,Dale\n3,Moss\n4,Fell\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", work + "owners.dbf", dir + "t.csv",
                             "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(
      dir + "make.script", "command=add layer\nfilename=" + work +
                               "pts.shp\nexternal data=file=\"" + work +
                               "owners.dbf\",ext field=\"num\",field=\"num\"\n"
                               "command=save project\nfilename=" +
                               work + "linked.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string project = kvtest::readFile(work + "linked.geo");
  ASSERT_NE(project.find("owners.dbf"), std::string::npos) << project;

  ASSERT_TRUE(kvtest::writeFile(dir + "run.script",
                                "command=load project\nfilename=" + work +
                                    "linked.geo\ncommand=goto\nx=100015\ny=100005\nscale=2000\n"
                                    "command=save screen\nfilename=" +
                                    dir + "map.png\nwidth=300\nheight=200\n"
                                          "command=save project\nfilename=" +
                                    dir + "again.geo\n"));
  const std::string shaBefore = programDataLinkSha(work + "owners.dbf");
  ASSERT_FALSE(shaBefore.empty());
  const auto timeBefore = fs::last_write_time(work + "owners.dbf");
  const std::string tmpBefore = programDataLinkListing(dir + "tmp/");
  const std::string workBefore = programDataLinkListing(work);
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(fs::exists(dir + "map.png")) << r.out;
  // The link was loaded with its table: a project saves a link only then.
  EXPECT_NE(kvtest::readFile(dir + "again.geo").find("owners.dbf"), std::string::npos)
      << kvtest::readFile(dir + "again.geo");
  EXPECT_EQ(programDataLinkSha(work + "owners.dbf"), shaBefore);
  EXPECT_TRUE(fs::last_write_time(work + "owners.dbf") == timeBefore);
  EXPECT_EQ(programDataLinkListing(dir + "tmp/"), tmpBefore);
  EXPECT_EQ(programDataLinkListing(work), workBefore);
}

