#include "foundation/r_base.h"
#include "tests/coords/coords_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kvcoords {

using namespace korvane;

namespace {

bool hasShiftFiles(const std::string& folder) {
  std::FILE* f = std::fopen((folder + "ostn_east_shift_82140").c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

} // namespace

std::string ostnFolder() {
  // KORVANE_SHARED_DATA names the shared data folder; else it is "shared/data"
  // beside the checkout or beside any folder above it, so that a worktree
  // nested under the main checkout's parent finds it too.
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    std::string folder = env;
    if (folder.back() != '/') folder += '/';
    folder += "ostn15/";
    return hasShiftFiles(folder) ? folder : "";
  }
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::path(KORVANE_SOURCE_DIR).parent_path();
       !p.empty(); p = p.parent_path()) {
    const std::string folder = (p / "shared" / "data" / "ostn15").string() + "/";
    if (hasShiftFiles(folder)) return folder;
    if (p == p.root_path()) break;
  }
  return "";
}

std::string flatShiftFolder() {
  const std::string folder = kvtest::freshDir("flat-ostn");
  const std::string zeros(size_t(701) * 1251 * 2, '\0');
  kvtest::writeFile(folder + "ostn_east_shift_82140", zeros);
  kvtest::writeFile(folder + "ostn_north_shift_-84180", zeros);
  return folder;
}

void CoordsTest::SetUp() {
  createOs();
  epsgDatabasePath() = KV_EPSG_DB;
  noOstn();
}

void CoordsTest::TearDown() {
  freeCoordinates();
}

bool CoordsTest::useOstn() {
  const std::string folder = ostnFolder();
  if (folder.empty()) return false;
  ostn = std::make_unique<Tostn15>(folder);
  return ostn->valid();
}

void CoordsTest::noOstn() {
  ostn = std::make_unique<Tostn15>(kvtest::freshDir("no-ostn"));
}

bool CoordsTest::haveDb() const {
  return os.FileExists(KV_EPSG_DB);
}

bool cs2cs(const std::string& from, const std::string& to, double a, double b, double& outA,
           double& outB) {
  char line[128];
  std::snprintf(line, sizeof line, "%.12f %.12f\n", a, b);
  const auto r = kvtest::runTool({"cs2cs", "-f", "%.9f", from, to}, line);
  if (r.exitCode != 0) return false;
  std::istringstream in(r.out);
  std::string sa, sb;
  if (!(in >> sa >> sb)) return false;
  if (sa == "*" || sa == "inf") return false;
  outA = std::stod(sa);
  outB = std::stod(sb);
  return true;
}

} // namespace kvcoords
