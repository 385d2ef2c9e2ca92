#include "tests/coords/coords_fixture.h"

#include <cstdio>
#include <sstream>

namespace kvcoords {

using namespace korvane;

std::string ostnFolder() {
  const std::string shared = kvtest::sharedDataDir();
  if (shared.empty()) return "";
  const std::string folder = shared + "ostn15/";
  std::FILE* f = std::fopen((folder + "ostn_east_shift_82140").c_str(), "rb");
  if (!f) return "";
  std::fclose(f);
  return folder;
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
