// NTv2 grid shift files: a small file with a subgrid, in both byte orders,
// and the files of proj-data the EPSG codes use, against PROJ's hgridshift
// forward and inverse; damaged headers refused with their cause, every cut
// of a file refused; the lookup by file name in the grid folders.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coords/r_LL_grid.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"
#include "tests/coords/proj_judge.h"

using namespace korvane;
using kvcoords::ProjOp;

namespace {

// NTv2 bytes, record by record.
class Tntv2 {
public:
  explicit Tntv2(bool bigEndian) : fbig(bigEndian) {}
  void integer(const char* key, int32_t v) {
    keyed(key);
    word(static_cast<uint32_t>(v));
    word(0);
  }
  void text(const char* key, const char* v) {
    keyed(key);
    keyed(v);
  }
  void real(const char* key, double v) {
    keyed(key);
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if (fbig) {
      word(uint32_t(bits >> 32));
      word(uint32_t(bits));
    } else {
      word(uint32_t(bits));
      word(uint32_t(bits >> 32));
    }
  }
  void single(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    word(bits);
  }
  std::string bytes;

private:
  bool fbig;
  void keyed(const char* k) {
    char b[8];
    std::memset(b, ' ', 8);
    std::memcpy(b, k, std::min<size_t>(8, std::strlen(k)));
    bytes.append(b, 8);
  }
  void word(uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    if (fbig)
      bytes.append({char(b[3]), char(b[2]), char(b[1]), char(b[0])});
    else
      bytes.append({char(b[0]), char(b[1]), char(b[2]), char(b[3])});
  }
};

struct Tsubgrid {
  const char* name;
  const char* parent;
  double west, south, east, north, step; // degrees east and north
};

// A parent over 0..3 E, 50..52 N at 1 degree and a finer subgrid over
// 1..2 E, 50.5..51.5 N at half a degree; the shifts vary by node.
std::string smallGrid(bool bigEndian, const std::vector<Tsubgrid>& subs = {
                                          {"PARENT", "NONE", 0, 50, 3, 52, 1},
                                          {"CHILD", "PARENT", 1, 50.5, 2, 51.5, 0.5}}) {
  Tntv2 f(bigEndian);
  f.integer("NUM_OREC", 11);
  f.integer("NUM_SREC", 11);
  f.integer("NUM_FILE", static_cast<int32_t>(subs.size()));
  f.text("GS_TYPE", "SECONDS");
  f.text("VERSION", "NTv2.0");
  f.text("SYSTEM_F", "LOCAL");
  f.text("SYSTEM_T", "WGS84");
  f.real("MAJOR_F", 6377397.155);
  f.real("MINOR_F", 6356078.963);
  f.real("MAJOR_T", 6378137);
  f.real("MINOR_T", 6356752.314);
  for (const Tsubgrid& s : subs) {
    f.text("SUB_NAME", s.name);
    f.text("PARENT", s.parent);
    f.text("CREATED", "20260101");
    f.text("UPDATED", "20260101");
    f.real("S_LAT", s.south * 3600);
    f.real("N_LAT", s.north * 3600);
    f.real("E_LONG", -s.east * 3600);
    f.real("W_LONG", -s.west * 3600);
    f.real("LAT_INC", s.step * 3600);
    f.real("LONG_INC", s.step * 3600);
    const int cols = int(std::lround((s.east - s.west) / s.step)) + 1,
              rows = int(std::lround((s.north - s.south) / s.step)) + 1;
    f.integer("GS_COUNT", cols * rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) { // east to west
        const double lon = s.east - c * s.step, lat = s.south + r * s.step;
        f.single(float(2 + 0.7 * lat - 50 + 0.3 * lon * lon + (s.parent[0] == 'N' ? 0 : 0.05)));
        f.single(float(-3 + 0.4 * lon + 0.2 * (lat - 50) * (lat - 50)));
        f.single(0.01f);
        f.single(0.01f);
      }
  }
  f.text("END", "");
  return f.bytes;
}

std::string writeFile(const std::string& folder, const std::string& name,
                      const std::string& bytes) {
  const std::string path = folder + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

bool readGrid(TshiftGrid& g, const std::string& bytes, std::string& why) {
  return g.read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
}

// Ours against PROJ's hgridshift of the same file at a point, both ways:
// both refuse it or both agree to 1e-10 degrees (about 10 micrometres).
void expectLikeProj(const TshiftGrid& g, const ProjOp& proj, double lon, double lat) {
  SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat));
  double x = lon, y = lat, px = 0, py = 0;
  const bool ours = g.forward(x, y), theirs = proj.fwd(lon, lat, px, py);
  ASSERT_EQ(ours, theirs);
  if (ours) {
    EXPECT_NEAR(x, px, 1e-10);
    EXPECT_NEAR(y, py, 1e-10);
  }
  double ix = lon, iy = lat, qx = 0, qy = 0;
  const bool back = g.inverse(ix, iy), projBack = proj.inv(lon, lat, qx, qy);
  ASSERT_EQ(back, projBack);
  if (back) {
    EXPECT_NEAR(ix, qx, 1e-10);
    EXPECT_NEAR(iy, qy, 1e-10);
    double fx = ix, fy = iy;
    if (g.forward(fx, fy)) { // the inverse undoes the forward shift
      EXPECT_NEAR(fx, lon, 1e-10);
      EXPECT_NEAR(fy, lat, 1e-10);
    }
  }
}

TEST(ShiftGrid, SmallFileWithASubgridAgreesWithProj) {
  const std::string folder = kvtest::freshDir("grids");
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const std::string bytes = smallGrid(big);
    TshiftGrid g;
    std::string why;
    ASSERT_TRUE(readGrid(g, bytes, why)) << why;
    EXPECT_EQ(g.subgridCount(), 2u);
    const std::string path = writeFile(folder, big ? "big.gsb" : "little.gsb", bytes);
    const ProjOp proj("+proj=hgridshift +grids=" + path, true);
    ASSERT_TRUE(proj.ok());
    // At a node of the parent the shift is the node's: 2 + 0.7*50 - 50 + 0.3 s north
    // and 3 s east (the file counts west).
    double dx = 0, dy = 0;
    ASSERT_TRUE(g.shiftAt(0, 50, dx, dy));
    EXPECT_NEAR(dy * 3600, 2 + 35 - 50 + 0, 1e-5);
    EXPECT_NEAR(dx * 3600, 3, 1e-5);
    const double points[][2] = {
        {0.3, 50.2},   {2.7, 51.9},   {1.25, 50.75}, {1.5, 51},  {1.0, 50.5}, // parent, subgrid
        {2, 51.5},     {0, 50},       {3, 52},       {0, 52},    {3, 50},     // corners, edges
        {1.999, 51.2}, {2.001, 51.2}, {-0.01, 51},   {3.01, 51}, {1, 49.99},  // in and out
        {1.5, 52.01},
    };
    for (const auto& p : points) expectLikeProj(g, proj, p[0], p[1]);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lo(-0.1, 3.1), la(49.9, 52.1);
    for (int i = 0; i < 300; ++i) expectLikeProj(g, proj, lo(rng), la(rng));
  }
}

TEST(ShiftGrid, InstalledFilesAgreeWithProj) {
  int judged = 0;
  for (const char* name : {"BETA2007.gsb", "nzgd2kgrid0005.gsb", "ntf_r93.gsb"}) {
    SCOPED_TRACE(name);
    std::string why;
    const auto g = findShiftGrid(name, why);
    if (!g) {
      std::printf("skipped %s: %s\n", name, why.c_str());
      continue;
    }
    ++judged;
    const ProjOp proj(std::string("+proj=hgridshift +grids=") + name, true);
    ASSERT_TRUE(proj.ok());
    // Points over the file's whole area, some outside it.
    double box[4] = {5, 47, 16, 55.5};
    if (std::strcmp(name, "nzgd2kgrid0005.gsb") == 0) {
      const double nz[4] = {165.8, -48.2, 180, -33.8};
      std::copy(nz, nz + 4, box);
    } else if (std::strcmp(name, "ntf_r93.gsb") == 0) {
      const double fr[4] = {-5.7, 40.8, 10.2, 52.2};
      std::copy(fr, fr + 4, box);
    }
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lo(box[0], box[2]), la(box[1], box[3]);
    for (int i = 0; i < 500; ++i) expectLikeProj(*g, proj, lo(rng), la(rng));
  }
  if (judged == 0) GTEST_SKIP() << "no proj-data grid installed";
}

// A copy of the small file with its bytes at `at` replaced.
std::string patched(size_t at, const std::string& with) {
  std::string b = smallGrid(false);
  b.replace(at, with.size(), with);
  return b;
}

std::string le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xff);
  return s;
}

std::string le64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[size_t(i)] = char((bits >> (8 * i)) & 0xff);
  return s;
}

TEST(ShiftGrid, DamagedFilesAreRefusedWithTheirCause) {
  constexpr size_t sub = 176, sub2 = 176 + 176 + 12 * 16; // subgrid headers
  const struct {
    const char* id;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"head-1", patched(0, "NUM_ORAC"), "not an NTv2 grid shift file: no NUM_OREC"},
      {"head-2", patched(8, le32(12)), "NTv2 header: NUM_OREC is not 11"},
      {"head-3", patched(24, le32(10)), "NTv2 header: NUM_SREC is not 11"},
      {"head-4", patched(40, le32(0)), "NTv2 header: NUM_FILE 0 is out of range"},
      {"head-5", patched(40, le32(-5)), "NTv2 header: NUM_FILE -5 is out of range"},
      {"head-6", patched(56, "MINUTES "), "NTv2 header: GS_TYPE \"MINUTES\" is not SECONDS"},
      {"head-7", patched(64, "VERSIOX"), "NTv2 header: record 5 is not VERSION"},
      {"head-8", patched(40, le32(3)), "NTv2 subgrid 3: the file ends in its header"},
      {"sub-1", patched(sub, "SUB_NAMX"), "NTv2 subgrid 1: record 1 is not SUB_NAME"},
      {"sub-2", patched(sub + 136, le64(-3600)),
       "NTv2 subgrid 1: the node spacing is not positive"},
      {"sub-3", patched(sub + 72, le64(NAN)),
       "NTv2 subgrid 1: an extent or spacing is not a number"},
      {"sub-4", patched(sub + 72, le64(52 * 3600)), "NTv2 subgrid 1: the extent is empty"},
      {"sub-5", patched(sub + 136, le64(1000)),
       "NTv2 subgrid 1: the extent is not a whole number of node spacings"},
      {"sub-6", patched(sub + 168, le32(11)), "NTv2 subgrid 1: GS_COUNT 11 is not 4 x 3 nodes"},
      {"sub-7", patched(sub + 72, le64(-100 * 3600)),
       "NTv2 subgrid 1: the extent lies beyond the globe"},
      {"sub-8", patched(sub + 176, le32(0x7fc00000)),
       "NTv2 subgrid 1: a shift is not a number or exceeds a degree"},
      {"sub-9", patched(sub2 + 24, "ORPHAN  "),
       "NTv2 subgrid 2: its parent \"ORPHAN\" does not come before it"},
      {"sub-10", patched(sub2 + 8, "PARENT  "),
       "NTv2 subgrid 2: a second subgrid named \"PARENT\""},
      {"sub-11",
       smallGrid(false, {{"PARENT", "NONE", 0, 50, 3, 52, 1},
                         {"CHILD", "PARENT", 2.5, 50.5, 3.5, 51.5, 0.5}}),
       "NTv2 subgrid 2: it reaches outside its parent \"PARENT\""},
      {"sub-12", patched(sub + 168, le32(1 << 30)),
       "NTv2 subgrid 1: GS_COUNT 1073741824 is not 4 x 3 nodes"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    TshiftGrid g;
    std::string why;
    EXPECT_FALSE(readGrid(g, k.bytes, why));
    EXPECT_EQ(why, k.why);
    EXPECT_EQ(g.subgridCount(), 0u);
    double x = 1, y = 51;
    EXPECT_FALSE(g.forward(x, y));
  }
  // Every cut of the file short of its nodes is refused.
  const std::string whole = smallGrid(true);
  const size_t end = whole.size() - 16; // the END record is not needed
  for (size_t n = 0; n < end; ++n) {
    TshiftGrid g;
    std::string why;
    ASSERT_FALSE(readGrid(g, whole.substr(0, n), why)) << n;
    ASSERT_FALSE(why.empty());
  }
}

TEST(ShiftGrid, FoundByNameInTheGridFolders) {
  const std::string folder = kvtest::freshDir("gridfolder");
  writeFile(folder, "mine.gsb", smallGrid(false));
  writeFile(folder, "broken.gsb", smallGrid(false).substr(0, 400));
  std::string why;
  EXPECT_EQ(findShiftGrid("mine.gsb", why), nullptr);
  EXPECT_EQ(why, "the grid shift file mine.gsb is not installed");
  // The settings name the user's folder, searched first.
  settings().writestring("settings", "grid shift folder", folder);
  EXPECT_EQ(shiftGridFolders().front(), folder);
  settings().EraseValue("settings", "grid shift folder");
  shiftGridFolderSetting() = folder;
  EXPECT_EQ(shiftGridFolders().front(), folder);
  const auto g = findShiftGrid("mine.gsb", why);
  ASSERT_NE(g, nullptr) << why;
  EXPECT_EQ(findShiftGrid("mine.gsb", why), g); // read once
  EXPECT_EQ(findShiftGrid("broken.gsb", why), nullptr);
  EXPECT_EQ(why, folder + "broken.gsb: NTv2 subgrid 1: the file ends in its nodes");
  for (const char* bad : {"", "../mine.gsb", "/etc/passwd", "..", "a/b.gsb"}) {
    EXPECT_EQ(findShiftGrid(bad, why), nullptr) << bad;
    EXPECT_EQ(why, std::string("\"") + bad + "\" is not a grid file name");
  }
  shiftGridFolderSetting().clear();
}

} // namespace
