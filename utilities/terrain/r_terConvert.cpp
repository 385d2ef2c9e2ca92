// The 3D terrain section's conversions.
#include "utilities/terrain/r_terConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_progress.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "layers/ui/r_projChoose.h"
#include "platform/core/pl_cores.h"
#include "platform/core/pl_file.h"
#include "platform/core/text_case.h"
#include "terrain/r_3d.h"
#include "terrain/r_Geom3D.h"
#include "terrain/r_slope.h"
#include "terrain/r_srtm.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"
#include "terrain/r_tri.h"
#include "web/r_webExport.h"

namespace korvane {

namespace {

std::string numTC(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// Blanks and one pair of double quotes around a field.
std::string trimFieldTC(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      if (s[i] == '"' && i + 2 < s.size() && s[i + 1] == '"') ++i;
    }
    return out;
  }
  return std::string(s);
}

// Splits a line at commas outside double quotes.
void splitCsvTC(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted) {
      out.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(line.substr(start));
}

void splitBlanksTC(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > s) out.push_back(line.substr(s, i - s));
  }
}

// A finite number with '.' and nothing else but blanks and quotes around it.
bool numberTC(std::string_view s, double& v) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '"'))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 64) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool blankLineTC(std::string_view l) {
  for (char c : l)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

} // namespace

// ---- ESRI ASCII grids ----

bool terImportAsc(const std::string& source, const std::string& target, std::string& why) {
  TArcGrid a;
  if (!a.setname(source) || a.cols() == 0 || a.rows() == 0) {
    why = a.err().empty() ? source + ": not an ESRI ASCII grid" : a.err();
    return false;
  }
  // The file takes the target's name only once it is whole.
  TTerWrite w(target, a.cols(), a.rows(), a.minx(), a.miny(), a.cellsize());
  if (!w.ok()) {
    why = w.err();
    return false;
  }
  for (uint32_t r = 0; r < a.rows(); ++r)
    for (uint32_t c = 0; c < a.cols(); ++c) {
      const double z = a.directZ(int32_t(c), int32_t(r));
      if (z != a.nullvalue && std::isfinite(z)) w.setZ(int32_t(c), int32_t(r), z);
    }
  if (!w.finish()) {
    why = w.err().empty() ? "cannot write " + target : w.err();
    return false;
  }
  return true;
}

// ---- spot heights ----

std::string TspotHeights::skippedText() const {
  if (blank == 0 && bad == 0) return {};
  return std::to_string(blank) + " blank and " + std::to_string(bad) +
         " non-numeric lines were skipped";
}

bool readSpotHeights(const std::string& text, bool withHeader, const std::string& xField,
                     const std::string& yField, const std::string& zField, TspotHeights& out,
                     TprogressReport* progress) {
  out = TspotHeights{};
  std::string_view all(text);
  size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= all.size()) return false;
    size_t e = all.find('\n', pos);
    if (e == std::string_view::npos) e = all.size();
    line = all.substr(pos, e - pos);
    pos = e + 1;
    return true;
  };
  std::vector<std::string_view> f;
  size_t ix = 0, iy = 1, iz = 2;
  bool commas = true;
  std::string_view line;
  if (withHeader) {
    if (!nextLine(line)) {
      out.why = "the file has no header line";
      return false;
    }
    splitCsvTC(line, f);
    std::vector<std::string> names;
    for (std::string_view n : f) names.push_back(trimFieldTC(n));
    auto column = [&](const std::string& want, size_t& at) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == want) {
          at = i;
          return true;
        }
      return false;
    };
    std::string missing;
    for (auto [name, at] : {std::pair{&xField, &ix}, {&yField, &iy}, {&zField, &iz}})
      if (!column(*name, *at)) missing += (missing.empty() ? "" : ", ") + ("\"" + *name + "\"");
    if (!missing.empty()) {
      out.why = "the header has no field " + missing;
      return false;
    }
  } else {
    const size_t e = all.find('\n');
    commas = all.substr(0, e).find(',') != std::string_view::npos;
  }
  const size_t need = std::max({ix, iy, iz}) + 1;
  int32_t lastPercent = -1;
  while (nextLine(line)) {
    // A final empty piece after the last line break is no line.
    if (line.empty() && pos >= all.size() + 1) break;
    ++out.lines;
    if (blankLineTC(line)) {
      ++out.blank;
      continue;
    }
    if (!withHeader && !commas)
      splitBlanksTC(line, f);
    else
      splitCsvTC(line, f);
    double x = 0, y = 0, z = 0;
    if (f.size() < need || !numberTC(f[ix], x) || !numberTC(f[iy], y) || !numberTC(f[iz], z)) {
      ++out.bad;
      continue;
    }
    out.points.push_back({x, y, z});
    if (progress) {
      const int32_t p = int32_t(pos * 100.0 / double(all.size() + 1));
      if (p != lastPercent) progress->percent(lastPercent = p);
    }
  }
  if (out.points.size() < 3) {
    out.why = "the file holds " + std::to_string(out.points.size()) +
              " spot heights; a surface needs at least 3";
    std::string skipped = out.skippedText();
    if (!skipped.empty()) out.why += " (" + skipped + ")";
    return false;
  }
  return true;
}

bool readSpotHeightsFile(const std::string& file, const std::string& xField,
                         const std::string& yField, const std::string& zField, TspotHeights& out,
                         TprogressReport* progress) {
  out = TspotHeights{};
  const int32_t type = osFileTypes().getFileType(file);
  if (type != file_csv && type != file_loc && type != file_xyz) {
    out.why = file + ": not a spot-height file (.csv or .xyz)";
    return false;
  }
  std::string bytes, why;
  if (!platform::readRegularFile(file, bytes, why)) {
    out.why = "cannot read " + file + ": " + why;
    return false;
  }
  return readSpotHeights(bytes, type != file_xyz, xField, yField, zField, out, progress);
}

std::vector<std::string> spotHeaderNames(const std::string& file) {
  std::string bytes, why;
  std::vector<std::string> names;
  if (!platform::readRegularFile(file, bytes, why, 65536)) return names;
  const size_t e = bytes.find('\n');
  std::vector<std::string_view> f;
  splitCsvTC(std::string_view(bytes).substr(0, e), f);
  for (std::string_view n : f) names.push_back(trimFieldTC(n));
  return names;
}

int32_t spotFieldIndex(const std::vector<std::string>& names, const std::string& want) {
  for (size_t i = 0; i < names.size(); ++i)
    if (sameTextIgnoringCase(names[i], want)) return int32_t(i);
  return 0;
}

// ---- triangulation to terrain file ----

bool terSnapGrid(double x1, double y1, double x2, double y2, double cellsize, TterGridBox& g,
                 std::string& why) {
  if (!(cellsize > 0) || !std::isfinite(cellsize)) {
    why = "the grid spacing must be a number above 0";
    return false;
  }
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !(x2 > x1) || !(y2 > y1)) {
    why = "the box is empty or inverted";
    return false;
  }
  // A quotient within a millionth of a whole number is that number.
  auto down = [&](double v) {
    const double q = v / cellsize, n = std::nearbyint(q);
    return (std::fabs(q - n) < 1e-6 ? n : std::floor(q)) * cellsize;
  };
  auto up = [&](double v) {
    const double q = v / cellsize, n = std::nearbyint(q);
    return (std::fabs(q - n) < 1e-6 ? n : std::ceil(q)) * cellsize;
  };
  g.left = down(x1);
  g.bottom = down(y1);
  g.right = up(x2);
  g.top = up(y2);
  const double cols = std::nearbyint((g.right - g.left) / cellsize) + 1;
  const double rows = std::nearbyint((g.top - g.bottom) / cellsize) + 1;
  if (!(cols <= double(terMaxSide)) || !(rows <= double(terMaxSide)) ||
      cols * rows > double(terMaxNodes)) {
    why = "a grid of " + numTC(cols) + " x " + numTC(rows) + " nodes is too large (at most " +
          std::to_string(terMaxSide) + " a side and " + std::to_string(terMaxNodes) + " nodes)";
    return false;
  }
  g.cols = int64_t(cols);
  g.rows = int64_t(rows);
  return true;
}

bool terTriToTer(Ttri& tri, const std::string& target, double x1, double y1, double x2, double y2,
                 double cellsize, std::string& why, TprogressReport* progress) {
  TterGridBox g;
  if (!terSnapGrid(x1, y1, x2, y2, cellsize, g, why)) return false;
  if (tri.count() == 0) {
    why = "there is no surface to sample";
    return false;
  }
  // The file takes the target's name only once it is whole.
  TTerWrite w(target, uint32_t(g.cols), uint32_t(g.rows), g.left, g.bottom, cellsize);
  if (!w.ok()) {
    why = w.err();
    return false;
  }
  int32_t hint = -1;
  for (int64_t r = 0; r < g.rows; ++r) {
    const double y = g.bottom + double(r) * cellsize;
    for (int64_t c = 0; c < g.cols; ++c) {
      const double x = g.left + double(c) * cellsize;
      const int32_t t = tri.realTriangleAt(x, y, hint);
      if (t < 0) continue;
      hint = t;
      w.setZ(int32_t(c), int32_t(r), tri.height(t, x, y));
    }
    if (progress) progress->percent(int32_t((r + 1) * 100 / g.rows));
  }
  if (!w.finish()) {
    why = w.err().empty() ? "cannot write " + target : w.err();
    return false;
  }
  return true;
}

// ---- extracts ----

TterExtractSource terFileSource(TTerRead& ter) {
  TterExtractSource s;
  if (!ter.valid()) return s;
  s.k = ter.cellsize;
  s.left = ter.minx;
  s.bottom = ter.miny;
  s.right = ter.minx + double(ter.cols - 1) * ter.cellsize;
  s.top = ter.miny + double(ter.rows - 1) * double(ter.head.stepY);
  s.node = [&ter](int64_t c, int64_t r) { return ter.getrawz(int32_t(c), int32_t(r)); };
  return s;
}

TterExtractSource terSetSource(TterSet& set) {
  TterExtractSource s;
  s.k = set.cellsize;
  s.left = set.x1;
  s.bottom = set.y1;
  s.right = set.x2;
  s.top = set.y2;
  const double k = s.k, left = s.left, bottom = s.bottom;
  if (TterLite2* db = set.terLite()) {
    // The database's stored node heights, of the tiles bound by StartView.
    s.node = [db, k, left, bottom](int64_t c, int64_t r) {
      double z = -999;
      return db->GridZ(left + double(c) * k, bottom + double(r) * k, z) ? z : -999.0;
    };
  } else {
    // A folder's nodes from its first, which lies half a cell in from the
    // corner where the tiles' nodes are cell centres.
    double ox = left, oy = bottom;
    if (set.nodeOrigin(ox, oy)) {
      s.left = ox;
      s.bottom = oy;
      s.right = ox + std::floor((s.right - ox) / k + 1e-9) * k;
      s.top = oy + std::floor((s.top - oy) / k + 1e-9) * k;
    }
    s.node = [&set, k, ox, oy](int64_t c, int64_t r) {
      return set.gridZ(ox + double(c) * k, oy + double(r) * k);
    };
  }
  return s;
}

bool terExtractBox(const TterExtractSource& s, double x1, double y1, double x2, double y2,
                   TterGridBox& g, std::string& why) {
  if (!(s.k > 0) || !s.node) {
    why = "there is no terrain to extract from";
    return false;
  }
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !(x2 > x1) || !(y2 > y1)) {
    why = "the extract's box is empty or inverted";
    return false;
  }
  if (x1 > s.right || x2 < s.left || y1 > s.top || y2 < s.bottom) {
    why = "the extract's box lies outside the terrain (" + numTC(s.left) + ", " + numTC(s.bottom) +
          " to " + numTC(s.right) + ", " + numTC(s.top) + ")";
    return false;
  }
  // Edges snap to the source's own nodes, which need not lie on multiples
  // of the cell (a grid whose nodes are cell centres).
  const double k = s.k;
  auto snap = [k](double v, double origin) {
    return origin + std::nearbyint((v - origin) / k) * k;
  };
  g.left = std::max(snap(x1, s.left), s.left);
  g.bottom = std::max(snap(y1, s.bottom), s.bottom);
  g.right = std::min(snap(x2, s.left), s.right);
  g.top = std::min(snap(y2, s.bottom), s.top);
  const double cols = std::nearbyint((g.right - g.left) / k) + 1;
  const double rows = std::nearbyint((g.top - g.bottom) / k) + 1;
  if (!(cols >= 1) || !(rows >= 1)) {
    why = "the extract's box holds no node of the terrain";
    return false;
  }
  if (cols > double(terMaxSide) || rows > double(terMaxSide) || cols * rows > double(terMaxNodes)) {
    why = "an extract of " + numTC(cols) + " x " + numTC(rows) + " nodes is too large";
    return false;
  }
  g.cols = int64_t(cols);
  g.rows = int64_t(rows);
  return true;
}

bool terMakeExtract(TterExtractSource& s, const std::string& target, double x1, double y1,
                    double x2, double y2, std::string& why, TprogressReport* progress,
                    TterSet* prepare) {
  TterGridBox g;
  if (!terExtractBox(s, x1, y1, x2, y2, g, why)) return false;
  if (prepare) {
    prepare->initView(g.left, g.bottom, g.right, g.top);
    if (TterLite2* db = prepare->terLite())
      db->StartView(g.left - s.k, g.bottom - s.k, g.right + s.k, g.top + s.k);
  }
  const int64_t c1 = int64_t(std::nearbyint((g.left - s.left) / s.k));
  const int64_t r1 = int64_t(std::nearbyint((g.bottom - s.bottom) / s.k));
  // The file takes the target's name only once it is whole.
  TTerWrite w(target, uint32_t(g.cols), uint32_t(g.rows), g.left, g.bottom, s.k);
  if (!w.ok()) {
    why = w.err();
    return false;
  }
  for (int64_t r = 0; r < g.rows; ++r) {
    if (progress) progress->percent(int32_t(r * 100 / g.rows));
    for (int64_t c = 0; c < g.cols; ++c) {
      const double z = s.node(c + c1, r + r1);
      if (z != -999 && std::isfinite(z)) w.setZ(int32_t(c), int32_t(r), z);
    }
  }
  if (!w.finish()) {
    why = w.err().empty() ? "cannot write " + target : w.err();
    return false;
  }
  return true;
}

// ---- contours ----

namespace {

bool spacingOkTC(double spacing, std::string& why) {
  if (!(spacing > 0) || !std::isfinite(spacing)) {
    why = "the contour spacing must be a number above 0";
    return false;
  }
  return true;
}

} // namespace

bool terFileContours(TTerRead& ter, double spacing, bool singleOnly, bool withZero, TgobArray& g,
                     std::string& why) {
  if (!spacingOkTC(spacing, why)) return false;
  if (!ter.valid()) {
    why = "the terrain file cannot be read";
    return false;
  }
  const double range = ter.maxz - ter.minz;
  if (!singleOnly && std::isfinite(range) && range / spacing > 100000) {
    why = "a spacing of " + numTC(spacing) + " gives too many contours";
    return false;
  }
  log("contours 1");
  Tcontours contours;
  TterSet set("", "");
  set.imposedTer = &ter;
  set.cellsize = ter.cellsize;
  set.x1 = ter.minx;
  set.y1 = ter.miny;
  set.x2 = ter.minx + double(ter.cols - 1) * ter.cellsize;
  set.y2 = ter.miny + double(ter.rows - 1) * ter.cellsize;
  log("contours 2");
  // Traced at the file's nodes, as gdal_contour traces a grid.
  set.generateVectorContours(contours, set.x1, set.y1, set.x2, set.y2, spacing, 1, singleOnly,
                             withZero);
  log("contours 3");
  contours.save(g);
  log("contours 5 " + std::to_string(g.count()));
  log("contours 6");
  return true;
}

bool terSetContours(TterSet& set, double x1, double y1, double x2, double y2, double spacing,
                    bool singleOnly, bool withZero, TgobArray& g, std::string& why) {
  if (!spacingOkTC(spacing, why)) return false;
  if (!(x2 > x1) || !(y2 > y1)) {
    why = "the box is empty or inverted";
    return false;
  }
  if ((x2 - x1) / set.cellsize * (y2 - y1) / set.cellsize > double(terMaxNodes)) {
    why = "the box is too large for contours";
    return false;
  }
  Tcontours contours;
  set.initView(x1, y1, x2, y2);
  // The database form answers only from the tiles bound to a view.
  if (TterLite2* db = set.terLite())
    db->StartView(x1 - set.cellsize, y1 - set.cellsize, x2 + set.cellsize, y2 + set.cellsize);
  set.generateVectorContours(contours, x1, y1, x2, y2, spacing, 1, singleOnly, withZero);
  contours.save(g);
  log("contours 5 " + std::to_string(g.count()));
  return true;
}

// ---- shaded bitmaps ----

bool terBitmapSize(int64_t width, double x1, double y1, double x2, double y2, int32_t& height,
                   std::string& why) {
  if (!(x2 > x1) || !(y2 > y1) || !std::isfinite(x2 - x1) || !std::isfinite(y2 - y1)) {
    why = "the area is empty or inverted";
    return false;
  }
  const double h = std::nearbyint((y2 - y1) / (x2 - x1) * double(width));
  const std::string size = std::to_string(width) + " x " + numTC(h) + " pixels";
  if (width < 1 || width > terMaxBitmapSide || !(h >= 1) || h > terMaxBitmapSide) {
    why = "a bitmap of " + size + " is refused: each side must be 1 to " +
          std::to_string(terMaxBitmapSide) + " pixels";
    return false;
  }
  const double bytes = double((width * 3 + 3) / 4 * 4) * h;
  if (bytes > double(terMaxBitmapBytes)) {
    why = "a bitmap of " + size + " is refused: it needs more than " +
          std::to_string(terMaxBitmapBytes >> 20) + " MB";
    return false;
  }
  height = int32_t(h);
  return true;
}

namespace {

// The view over a shaded bitmap's area and the terrain set that answers it.
struct TterShadeRun {
  Tview view;
  std::unique_ptr<TterSet> own;
  TterSet* set = nullptr;
  // Sizes and clears the bitmap (`under` drawn first) and readies the set;
  // `modelLimit`, when positive, refuses a bitmap whose shading model would
  // need more bytes, before anything is allocated.
  bool start(TTerRead* ter, TterSet* s, double x1, double y1, double x2, double y2, int32_t width,
             Tbm24& out, std::string& why, const Tbitmap* under, int64_t modelLimit) {
    int32_t height = 0;
    if (!terBitmapSize(width, x1, y1, x2, y2, height, why)) return false;
    if (!ter && !s) {
      why = "there is no terrain to shade";
      return false;
    }
    if (modelLimit > 0 && Tslope::modelBytes(width, height) > modelLimit) {
      why = "a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is refused: its terrain model needs more than " +
            std::to_string(modelLimit >> 20) + " MB";
      return false;
    }
    if (out.width() != width || out.height() != height) out.setsize(width, height);
    if (out.width() != width || out.height() != height) {
      why = "no memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height);
      return false;
    }
    out.fillAll(Tbgr{255, 255, 255});
    if (under && out.canvas()) out.canvas()->StretchDraw(TRect{0, 0, width, height}, *under);
    const double mp = (x2 - x1) / width;
    view.box = TRect{0, 0, width, height};
    view.setppmm(osScreen().getppmm());
    view.setmp(mp);
    view.centrex = (x1 + x2) / 2;
    view.centrey = y1 + height * mp / 2;
    view.setbm24(&out);
    set = s;
    if (!set) {
      own = TterSet::overFile(*ter);
      set = own.get();
    }
    // The model asks a little beyond the area for its curvature.
    const double g = modelLimit > 0 ? set->cellsize : 0, m = set->cellsize + g;
    set->initView(x1 - g, y1 - g, x2 + g, y2 + g);
    if (TterLite2* db = set->terLite()) db->StartView(x1 - m, y1 - m, x2 + m, y2 + m);
    return true;
  }
};

} // namespace

bool terShadeBitmap(TTerRead* ter, TterSet* set, double x1, double y1, double x2, double y2,
                    int32_t width, Tbm24& out, std::string& why, const Tbitmap* under,
                    int32_t option, int32_t intensity) {
  TterShadeRun run;
  if (!run.start(ter, set, x1, y1, x2, y2, width, out, why, under, 0)) return false;
  TterLayerStyle style;
  style.choice = option;
  style.intensity = intensity;
  style.resolution = 1;
  run.set->drawLayer(run.view, style);
  return true;
}

bool terSlopeBitmap(TTerRead* ter, TterSet* set, double x1, double y1, double x2, double y2,
                    int32_t width, Tbm24& out, Tslope& model, std::string& why) {
  TterShadeRun run;
  if (!run.start(ter, set, x1, y1, x2, y2, width, out, why, nullptr, model.memoryLimit))
    return false;
  TterSet* s = run.set;
  model.onNeedRun = [s](TslopeRun& pts) {
    if (pts.plus && pts.heightsOnly) {
      s->getHeightRun(pts.n, pts.x, pts.y, pts.z, pts.valid);
      return;
    }
    s->getRun(pts.n, pts.x, pts.y, pts.z, pts.plus ? pts.slope : nullptr,
              pts.plus && pts.bearings ? pts.bearing : nullptr, pts.valid);
  };
  // A set over a terrain file's samples in place answers bands of rows at
  // once, each band through a surface of its own, made by its own thread.
  std::vector<std::unique_ptr<TgridGeom2>> surfaces;
  if (s->imposedTer && !s->UsingSingleFile() && s->imposedTer->samples())
    surfaces.resize(size_t(std::min(platform::usableCores(), 16)));
  if (surfaces.size() > 1) {
    TTerRead* file = s->imposedTer;
    model.runBands = int32_t(surfaces.size());
    model.onNeedBandRun = [file, &surfaces](TslopeRun& pts, int32_t band) {
      std::unique_ptr<TgridGeom2>& g = surfaces[size_t(band)];
      if (!g) g = file->ownSurface();
      // as TterSet::getRun and getHeightRun over the file: its box alone
      if (pts.plus && pts.heightsOnly) {
        file->getRun(pts.n, pts.x, pts.y, pts.z, nullptr, nullptr, pts.valid, true, g.get());
        return;
      }
      file->getRun(pts.n, pts.x, pts.y, pts.z, pts.plus ? pts.slope : nullptr,
                   pts.plus && pts.bearings ? pts.bearing : nullptr, pts.valid, true, g.get());
    };
  }
  const bool ok = model.Draw(run.view);
  model.onNeedRun = nullptr;
  model.onNeedBandRun = nullptr;
  model.runBands = 0;
  model.forgetView(); // the run's view goes now; the model stays for an equal one
  if (!ok) why = model.err();
  return ok;
}

bool terSaveBitmap(Tbm24& bm, const std::string& target, double x1, double y1, double x2,
                   int32_t projType, int32_t epsgCode, std::string& why) {
  if (bm.width() < 1 || bm.height() < 1 || !bm.bitmap()) {
    why = "there is no bitmap to save";
    return false;
  }
  const std::string ext = webExportExt(target);
  if (ext != "bmp" && ext != "tif" && ext != "tiff" && ext != "jpg" && ext != "jpeg") {
    why = target + ": a shaded bitmap is saved as BMP, TIFF or JPEG";
    return false;
  }
  const double mp = (x2 - x1) / bm.width();
  const double top = y1 + mp * bm.height();
  return webSaveGeoImage(target, *bm.bitmap(), x1, top, mp, projType, epsgCode, why);
}

// ---- SRTM ----

bool terSrtmExtract(const std::string& folder, const std::string& target, int32_t projType,
                    int32_t epsgCode, double x1, double y1, double x2, double y2, std::string& why,
                    TprogressReport* progress) {
  if (!(x2 > x1) || !(y2 > y1) || !std::isfinite(x2 - x1) || !std::isfinite(y2 - y1)) {
    why = "the extract's box is empty or inverted";
    return false;
  }
  Tsrtm s;
  s.setDirH(folder);
  if (s.hList.empty()) {
    why = folder + ": no .hgt tiles";
    return false;
  }
  // Without the OSTN15 shifts the British and Irish grids convert by their
  // datum's own transformation, well within a tile's sample.
  s.ll().acceptNonOSTN = true;
  s.ll().setProj(projType);
  if (projType == p_epsg) s.ll().setEpsg(epsgCode);
  const double cell = s.isArcSecond ? 25 : 50;
  if ((x2 - x1) / cell > double(terMaxSide) || (y2 - y1) / cell > double(terMaxSide) ||
      (x2 - x1) / cell * ((y2 - y1) / cell) > double(terMaxNodes)) {
    why = "the extract's box is too large";
    return false;
  }
  if (progress) s.onPercent = [&s, progress](TzqObject*) { progress->percent(s.percent()); };
  const bool complete = s.makeTile(target, x1, y1, x2, y2, cell);
  if (!s.tileWritten) {
    why = s.err().empty() ? "cannot write " + target : s.err();
    return false;
  }
  if (!complete) log("srtm extract: some nodes have no height");
  return true;
}

int32_t terSystemEpsg(int32_t projType, int32_t epsg) {
  if (projType == p_epsg) return epsg;
  const int32_t own = epsgOfProjType(projType);
  return own < 0 ? 0 : own;
}

std::string terFocusText(double x1, double y1, double x2, double y2) {
  std::string s;
  for (double v : {x1, y1, x2, y2}) {
    s += (s.empty() ? "" : ",") + fixedText(std::nearbyint(v), 0);
  }
  return s;
}

bool terParseFocus(const std::string& text, double& x1, double& y1, double& x2, double& y2) {
  std::vector<std::string_view> f;
  splitCsvTC(text, f);
  if (f.size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i)
    if (!numberTC(f[size_t(i)], v[i])) return false;
  x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
  return true;
}

} // namespace korvane
