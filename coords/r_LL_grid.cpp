// Horizontal grid shift files: TshiftGrid (read, shiftAt, forward, inverse),
// the grid folders and the process-wide store of grids read (findShiftGrid).
//
// NTv2 layout (all records 16 bytes: an 8-byte key, then the value; integers
// int32 followed by 4 bytes of padding, reals IEEE doubles, texts 8 bytes;
// the byte order is the file's, found from NUM_OREC):
//   overview, 11 records at offset 0:
//     0 NUM_OREC (11)   16 NUM_SREC (11)   32 NUM_FILE (subgrids)
//     48 GS_TYPE ("SECONDS")   64 VERSION   80 SYSTEM_F   96 SYSTEM_T
//     112 MAJOR_F   128 MINOR_F   144 MAJOR_T   160 MINOR_T
//   then per subgrid 11 records:
//     0 SUB_NAME   16 PARENT ("NONE" at the top)   32 CREATED   48 UPDATED
//     64 S_LAT   80 N_LAT   96 E_LONG   112 W_LONG   128 LAT_INC   144 LONG_INC
//     (arc-seconds, longitudes positive west)   160 GS_COUNT (nodes)
//   and GS_COUNT nodes of 16 bytes: float32 latitude shift, longitude shift
//   (positive west), latitude accuracy, longitude accuracy; rows from south
//   to north, each row from east to west.
// A parent comes before its subgrids.
#include "coords/r_LL_grid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/r_ini.h"
#include "platform/core/pl_file.h"

namespace korvane {

namespace {

constexpr size_t kGridRecord = 16;
constexpr size_t kGridHeader = 11 * kGridRecord;
constexpr int32_t kGridMaxSubgrids = 10000;
constexpr int64_t kGridMaxNodes = int64_t(1) << 26; // nodes in one subgrid
constexpr size_t kGridMaxFile = size_t(512) << 20;  // bytes of one file
constexpr double kGridMaxShift = 3600;              // arc-seconds: a degree
constexpr double kGridTolerance = 1e-11;            // degrees, about a micrometre
constexpr int kGridIterations = 10;

class TgridBytes {
public:
  TgridBytes(const uint8_t* data, size_t size) : fdata(data), fsize(size) {}
  bool bigEndian = false;
  bool has(size_t at, size_t n) const { return at <= fsize && n <= fsize - at; }
  // The key of the record at `at`, trailing blanks and NULs cut.
  std::string key(size_t at) const { return text(at, 0); }
  std::string text(size_t at, size_t field) const {
    std::string s(reinterpret_cast<const char*>(fdata + at + field), 8);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }
  uint32_t word(size_t at) const {
    uint8_t b[4];
    std::memcpy(b, fdata + at, 4);
    if (bigEndian) return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  }
  int32_t integer(size_t at) const { return static_cast<int32_t>(word(at + 8)); }
  double real(size_t at) const {
    const uint64_t hi = word(at + 8 + (bigEndian ? 0 : 4)), lo = word(at + 8 + (bigEndian ? 4 : 0));
    const uint64_t bits = hi << 32 | lo;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  float single(size_t at) const {
    const uint32_t bits = word(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

private:
  const uint8_t* fdata;
  size_t fsize;
};

// True when `at` holds a record of the key `want`.
bool gridKeyIs(const TgridBytes& b, size_t at, const char* want) {
  return b.key(at) == want;
}

} // namespace

bool TshiftGrid::read(const uint8_t* data, size_t size, std::string& why) {
  fgrids.clear();
  ftop.clear();
  const auto fail = [&](const std::string& cause) {
    fgrids.clear();
    ftop.clear();
    why = cause;
    return false;
  };
  TgridBytes b(data, size);
  if (!data || !b.has(0, kGridHeader))
    return fail("not a grid shift file: shorter than its header");
  if (!gridKeyIs(b, 0, "NUM_OREC")) return fail("not an NTv2 grid shift file: no NUM_OREC");
  b.bigEndian = false;
  if (b.integer(0) != 11) {
    b.bigEndian = true;
    if (b.integer(0) != 11) return fail("NTv2 header: NUM_OREC is not 11");
  }
  static const char* const kOverview[] = {"NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE",
                                          "VERSION",  "SYSTEM_F", "SYSTEM_T", "MAJOR_F",
                                          "MINOR_F",  "MAJOR_T",  "MINOR_T"};
  for (size_t i = 0; i < 11; ++i)
    if (!gridKeyIs(b, i * kGridRecord, kOverview[i]))
      return fail(std::string("NTv2 header: record ") + std::to_string(i + 1) + " is not " +
                  kOverview[i]);
  if (b.integer(16) != 11) return fail("NTv2 header: NUM_SREC is not 11");
  const int32_t count = b.integer(32);
  if (count < 1 || count > kGridMaxSubgrids)
    return fail("NTv2 header: NUM_FILE " + std::to_string(count) + " is out of range");
  if (b.text(48, 8) != "SECONDS")
    return fail("NTv2 header: GS_TYPE \"" + b.text(48, 8) + "\" is not SECONDS");
  static const char* const kSub[] = {"SUB_NAME", "PARENT",   "CREATED", "UPDATED",
                                     "S_LAT",    "N_LAT",    "E_LONG",  "W_LONG",
                                     "LAT_INC",  "LONG_INC", "GS_COUNT"};
  std::map<std::string, int32_t> byName;
  size_t at = kGridHeader;
  try {
    fgrids.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
      const std::string which = "NTv2 subgrid " + std::to_string(k + 1) + ": ";
      if (!b.has(at, kGridHeader)) return fail(which + "the file ends in its header");
      for (size_t i = 0; i < 11; ++i)
        if (!gridKeyIs(b, at + i * kGridRecord, kSub[i]))
          return fail(which + "record " + std::to_string(i + 1) + " is not " + kSub[i]);
      const std::string name = b.text(at, 8), parent = b.text(at + 16, 8);
      const double s = b.real(at + 64), n = b.real(at + 80), e = b.real(at + 96),
                   w = b.real(at + 112), dlat = b.real(at + 128), dlon = b.real(at + 144);
      const int32_t nodes = b.integer(at + 160);
      for (const double v : {s, n, e, w, dlat, dlon})
        if (!std::isfinite(v)) return fail(which + "an extent or spacing is not a number");
      if (!(dlat > 0) || !(dlon > 0)) return fail(which + "the node spacing is not positive");
      if (!(s < n) || !(e < w)) return fail(which + "the extent is empty");
      if (s < -324000 || n > 324000 || w > 1296000 || e < -1296000)
        return fail(which + "the extent lies beyond the globe");
      const double colsReal = (w - e) / dlon + 1, rowsReal = (n - s) / dlat + 1;
      if (colsReal > double(kGridMaxNodes) || rowsReal > double(kGridMaxNodes))
        return fail(which + "too many nodes");
      const auto cols = static_cast<int64_t>(std::floor(colsReal + 0.5)),
                 rows = static_cast<int64_t>(std::floor(rowsReal + 0.5));
      if (std::fabs(colsReal - double(cols)) > 1e-3 || std::fabs(rowsReal - double(rows)) > 1e-3)
        return fail(which + "the extent is not a whole number of node spacings");
      if (cols < 2 || rows < 2) return fail(which + "fewer than two nodes a side");
      if (cols * rows > kGridMaxNodes) return fail(which + "too many nodes");
      if (nodes != cols * rows)
        return fail(which + "GS_COUNT " + std::to_string(nodes) + " is not " +
                    std::to_string(cols) + " x " + std::to_string(rows) + " nodes");
      at += kGridHeader;
      if (!b.has(at, size_t(nodes) * kGridRecord))
        return fail(which + "the file ends in its nodes");
      if (byName.count(name)) return fail(which + "a second subgrid named \"" + name + "\"");
      Tsub g;
      g.west = -w / 3600;
      g.east = -e / 3600;
      g.south = s / 3600;
      g.north = n / 3600;
      g.dLong = dlon / 3600;
      g.dLat = dlat / 3600;
      g.cols = static_cast<int32_t>(cols);
      g.rows = static_cast<int32_t>(rows);
      if (parent != "NONE") {
        const auto p = byName.find(parent);
        if (p == byName.end())
          return fail(which + "its parent \"" + parent + "\" does not come before it");
        const Tsub& up = fgrids[static_cast<size_t>(p->second)];
        const double slack = (up.dLong + up.dLat) * 1e-6;
        if (g.west < up.west - slack || g.east > up.east + slack || g.south < up.south - slack ||
            g.north > up.north + slack)
          return fail(which + "it reaches outside its parent \"" + parent + "\"");
        g.parent = p->second;
      }
      g.shiftLong.resize(size_t(nodes));
      g.shiftLat.resize(size_t(nodes));
      for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
          const size_t node = at + size_t(r * cols + c) * kGridRecord;
          const float lat = b.single(node), lon = b.single(node + 4);
          if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > kGridMaxShift ||
              std::fabs(lon) > kGridMaxShift)
            return fail(which + "a shift is not a number or exceeds a degree");
          // The file's row runs east to west; ours west to east, east positive.
          const size_t mine = size_t(r * cols + (cols - 1 - c));
          g.shiftLat[mine] = lat;
          g.shiftLong[mine] = -lon;
        }
      at += size_t(nodes) * kGridRecord;
      const int32_t index = static_cast<int32_t>(fgrids.size());
      byName[name] = index;
      if (g.parent >= 0)
        fgrids[static_cast<size_t>(g.parent)].children.push_back(index);
      else
        ftop.push_back(index);
      fgrids.push_back(std::move(g));
    }
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for the grid");
  }
  why.clear();
  return true;
}

namespace {

// A longitude brought to within a turn east of a subgrid's west edge (a
// cell's width west of it counts as the edge).
double gridUnwrap(double Long, double west, double cell) {
  if (Long < west - cell) Long += 360 * std::ceil((west - cell - Long) / 360);
  return Long;
}

} // namespace

const TshiftGrid::Tsub* TshiftGrid::subAt(double Long, double lat) const {
  const auto holds = [Long, lat](const Tsub& g) {
    if (!(lat >= g.south && lat <= g.north)) return false;
    double x = Long;
    if (x < g.west)
      x += 360;
    else if (x > g.east)
      x -= 360;
    return x >= g.west && x <= g.east;
  };
  for (const int32_t t : ftop) {
    const Tsub* g = &fgrids[static_cast<size_t>(t)];
    if (!holds(*g)) continue;
    // The finest subgrid that holds the point.
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (const int32_t c : g->children) {
        const Tsub& child = fgrids[static_cast<size_t>(c)];
        if (holds(child)) {
          g = &child;
          deeper = true;
          break;
        }
      }
    }
    return g;
  }
  return nullptr;
}

// Bilinear interpolation between the four nodes around the point; a point on
// the last row or column within rounding takes the cell before it. False
// outside the subgrid.
bool TshiftGrid::interpolate(const Tsub& g, double Long, double lat, double& dLong,
                             double& dLat) const {
  const double tx = (gridUnwrap(Long, g.west, g.dLong) - g.west) / g.dLong,
               ty = (lat - g.south) / g.dLat;
  if (!std::isfinite(tx) || !std::isfinite(ty) || tx < -1 || ty < -1 || tx > g.cols || ty > g.rows)
    return false;
  int32_t ix = static_cast<int32_t>(std::floor(tx)), iy = static_cast<int32_t>(std::floor(ty));
  double fx = tx - ix, fy = ty - iy;
  if (ix < 0) {
    if (ix != -1 || fx <= 0.99999999999) return false;
    ix = 0;
    fx = 0;
  } else if (ix + 1 >= g.cols) {
    if (ix + 1 != g.cols || fx >= 1e-11) return false;
    --ix;
    fx = 1;
  }
  if (iy < 0) {
    if (iy != -1 || fy <= 0.99999999999) return false;
    iy = 0;
    fy = 0;
  } else if (iy + 1 >= g.rows) {
    if (iy + 1 != g.rows || fy >= 1e-11) return false;
    --iy;
    fy = 1;
  }
  const size_t i00 = size_t(iy) * size_t(g.cols) + size_t(ix), i10 = i00 + 1,
               i01 = i00 + size_t(g.cols), i11 = i01 + 1;
  const double m00 = (1 - fx) * (1 - fy), m10 = fx * (1 - fy), m01 = (1 - fx) * fy, m11 = fx * fy;
  dLong = (m00 * g.shiftLong[i00] + m10 * g.shiftLong[i10] + m01 * g.shiftLong[i01] +
           m11 * g.shiftLong[i11]) /
          3600;
  dLat = (m00 * g.shiftLat[i00] + m10 * g.shiftLat[i10] + m01 * g.shiftLat[i01] +
          m11 * g.shiftLat[i11]) /
         3600;
  return true;
}

bool TshiftGrid::shiftAt(double Long, double lat, double& dLong, double& dLat) const {
  const Tsub* g = subAt(Long, lat);
  return g && interpolate(*g, Long, lat, dLong, dLat);
}

bool TshiftGrid::forward(double& Long, double& lat) const {
  double dx = 0, dy = 0;
  if (!shiftAt(Long, lat, dx, dy)) return false;
  Long += dx;
  lat += dy;
  return true;
}

// The point p whose forward shift gives the target: p = target - shift(p)
// by fixed-point iteration, staying in one subgrid while it holds the
// estimate and moving to the one at the estimate when it leaves. Where the
// estimate leaves the grid altogether the last estimate stands.
bool TshiftGrid::inverse(double& Long, double& lat) const {
  const Tsub* g = subAt(Long, lat);
  if (!g) return false;
  double x = Long, y = lat;
  for (int i = 0; i < kGridIterations; ++i) {
    double dx = 0, dy = 0;
    if (!interpolate(*g, x, y, dx, dy)) {
      const Tsub* next = subAt(x, y);
      if (!next || next == g || !interpolate(*next, x, y, dx, dy)) break;
      g = next;
    }
    const double ex = x + dx - Long, ey = y + dy - lat;
    x -= ex;
    y -= ey;
    if (ex * ex + ey * ey <= kGridTolerance * kGridTolerance) {
      Long = x;
      lat = y;
      return true;
    }
    if (i + 1 == kGridIterations) return false;
  }
  Long = x;
  lat = y;
  return true;
}

// ---------------------------------------------------------------------------

std::string& shiftGridFolderSetting() {
  static std::string folder;
  return folder;
}

namespace {

std::string gridFolderOf(std::string f) {
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

} // namespace

// The user's folder (set here, else the settings' "grid shift folder",
// beside their "ostn15 folder"), then PROJ_DATA's folders (PROJ_LIB's when PROJ_DATA is
// not set), else the system's proj-data folder, as PROJ itself looks.
std::vector<std::string> shiftGridFolders() {
  std::vector<std::string> out;
  const std::string mine = !shiftGridFolderSetting().empty()
                               ? shiftGridFolderSetting()
                               : settings().readString("settings", "grid shift folder", "");
  if (!mine.empty()) out.push_back(gridFolderOf(mine));
  const char* env = std::getenv("PROJ_DATA");
  if (!env || !*env) env = std::getenv("PROJ_LIB");
  if (env && *env) {
    const std::string list = env;
    size_t start = 0;
    while (start <= list.size()) {
      const size_t colon = list.find(':', start);
      const std::string f =
          list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!f.empty()) out.push_back(gridFolderOf(f));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  } else {
    out.push_back("/usr/share/proj/");
  }
  return out;
}

std::shared_ptr<const TshiftGrid> findShiftGrid(const std::string& name, std::string& why) {
  if (name.empty() || name.size() > 255 || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || name == "." || name == "..") {
    why = "\"" + name + "\" is not a grid file name";
    return nullptr;
  }
  struct Tentry {
    std::shared_ptr<const TshiftGrid> grid;
    std::string why;
  };
  static std::mutex lock;
  static std::map<std::string, Tentry> store; // path -> grid read, or why not
  for (const std::string& folder : shiftGridFolders()) {
    const std::string path = folder + name;
    {
      std::lock_guard<std::mutex> g(lock);
      const auto it = store.find(path);
      if (it != store.end()) {
        why = it->second.why;
        return it->second.grid;
      }
    }
    std::string bytes, cause;
    if (!platform::readRegularFile(path, bytes, cause, kGridMaxFile + 1)) continue; // not here
    Tentry e;
    if (bytes.size() > kGridMaxFile) {
      e.why = path + ": larger than a grid shift file may be";
    } else {
      auto grid = std::make_shared<TshiftGrid>();
      if (grid->read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cause))
        e.grid = std::move(grid);
      else
        e.why = path + ": " + cause;
    }
    std::lock_guard<std::mutex> g(lock);
    const Tentry& kept = store.emplace(path, std::move(e)).first->second;
    why = kept.why;
    return kept.grid;
  }
  why = "the grid shift file " + name + " is not installed";
  return nullptr;
}

} // namespace korvane
