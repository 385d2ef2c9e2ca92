#include "tests/terrain/terrainFixtures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <map>
#include <sstream>

#include "drawing/r_Data.h"
#include "terrain/r_3d.h"
#include "tests/common/kvtest.h"

namespace kvterrain {

const std::string& gdalPython() {
  static const std::string found = [] {
    for (const char* p : {"/usr/bin/python3", "python3"})
      if (kvtest::runTool({p, "-c", "from osgeo import gdal"}).exitCode == 0) return std::string(p);
    return std::string();
  }();
  return found;
}

std::string runPython(const std::string& script) {
  const kvtest::ToolResult r = kvtest::runTool({gdalPython(), "-"}, script);
  return r.exitCode == 0 ? std::string() : "python failed: " + r.err;
}

bool writeTerQuarters(const std::string& raster, const std::string& dir, std::string& why) {
  const struct {
    const char* name;
    int x, y;
  } cut[] = {{"SU00", 0, 200}, {"SU10", 200, 200}, {"SU01", 0, 0}, {"SU11", 200, 0}};
  std::filesystem::create_directories(dir);
  for (const auto& c : cut) {
    const std::string asc = dir + c.name + ".asc";
    if (!cutAscii(raster, asc, c.x, c.y, 200, 200)) {
      why = "gdal_translate failed";
      return false;
    }
    korvane::Tgrid g;
    korvane::TArcGrid a;
    korvane::TTer t;
    if (!a.read(g, asc) || !t.saveAs(g, dir + c.name + ".ter")) {
      why = "cannot write " + std::string(c.name) + ".ter";
      return false;
    }
    std::filesystem::remove(asc);
  }
  return true;
}

double terrainRms(korvane::TTerRead& t, const std::string& raster, double floor, int& n) {
  n = 0;
  std::vector<std::pair<double, double>> xy;
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.cols; ++c)
      xy.push_back({t.minx + c * t.cellsize, t.miny + r * t.cellsize});
  const std::vector<double> gdal = gdalValues(raster, xy);
  if (gdal.size() != xy.size()) return -1;
  double sum = 0;
  for (size_t k = 0; k < xy.size(); ++k) {
    const double z = t.getrawz(int(k % size_t(t.cols)), int(k / size_t(t.cols)));
    if (gdal[k] < floor || z == -999) continue;
    sum += (z - gdal[k]) * (z - gdal[k]);
    ++n;
  }
  return n ? std::sqrt(sum / n) : 0;
}

std::string makeSrtmTile(const std::string& file) {
  return runPython("from osgeo import gdal\nimport numpy as np\n"
                   "d=gdal.GetDriverByName('MEM').Create('',1201,1201,1,gdal.GDT_Int16)\n"
                   "d.SetGeoTransform((-2-0.5/1200,1/1200.0,0,52+0.5/1200,0,-1/1200.0))\n"
                   "d.SetProjection('EPSG:4326')\n"
                   "c,r=np.meshgrid(np.arange(1201),np.arange(1201))\n"
                   "d.GetRasterBand(1).WriteArray((100+0.5*c+0.25*(1200-r)).astype(np.int16))\n"
                   "gdal.Translate('" +
                   file + "',d,format='SRTMHGT')\n");
}

std::vector<double> gdalValues(const std::string& file,
                               const std::vector<std::pair<double, double>>& xy) {
  // In batches: the tool answers as it reads, and a batch's answers must fit
  // the pipe while its questions are still being written.
  constexpr size_t batch = 2000;
  std::vector<double> out;
  for (size_t from = 0; from < xy.size(); from += batch) {
    std::string in;
    char b[96];
    for (size_t k = from; k < std::min(xy.size(), from + batch); k++) {
      snprintf(b, sizeof b, "%.17g %.17g\n", xy[k].first, xy[k].second);
      in += b;
    }
    const kvtest::ToolResult r =
        kvtest::runTool({"gdallocationinfo", "-valonly", "-geoloc", file}, in);
    if (r.exitCode != 0) return {};
    size_t pos = 0;
    while (pos < r.out.size()) {
      size_t end = r.out.find('\n', pos);
      if (end == std::string::npos) end = r.out.size();
      const std::string line = r.out.substr(pos, end - pos);
      pos = end + 1;
      double v = 0;
      if (line.empty()) {
        v = -1e300; // outside the raster
      } else if (std::from_chars(line.data(), line.data() + line.size(), v).ec != std::errc()) {
        return {};
      }
      out.push_back(v);
    }
  }
  return out;
}

bool makeRaster(const std::string& file, double ulx, double uly, int cols, int rows, double cell,
                const std::string& calc, std::string& why) {
  char b[256];
  snprintf(b, sizeof b, "(%.17g + %.17g * indices(A.shape)[1])", ulx + cell / 2, cell);
  const std::string X = b;
  snprintf(b, sizeof b, "(%.17g - %.17g * indices(A.shape)[0])", uly - cell / 2, cell);
  const std::string Y = b;
  std::string expr;
  for (char c : calc) expr += c == 'X' ? X : c == 'Y' ? Y : std::string(1, c);
  const std::string base = file + ".base.tif";
  // One block holds the whole raster, so the indices are those of the raster.
  const int block = ((std::max(cols, rows) + 15) / 16) * 16;
  kvtest::ToolResult r = kvtest::runTool({"gdal_create",
                                          "-q",
                                          "-of",
                                          "GTiff",
                                          "-outsize",
                                          std::to_string(cols),
                                          std::to_string(rows),
                                          "-bands",
                                          "1",
                                          "-ot",
                                          "Float32",
                                          "-a_srs",
                                          "EPSG:27700",
                                          "-a_ullr",
                                          std::to_string(ulx),
                                          std::to_string(uly),
                                          std::to_string(ulx + cols * cell),
                                          std::to_string(uly - rows * cell),
                                          "-co",
                                          "TILED=YES",
                                          "-co",
                                          "BLOCKXSIZE=" + std::to_string(block),
                                          "-co",
                                          "BLOCKYSIZE=" + std::to_string(block),
                                          base});
  if (r.exitCode != 0) {
    why = "gdal_create: " + r.err;
    return false;
  }
  r = kvtest::runTool({"gdal_calc.py", "--quiet", "-A", base, "--outfile=" + file, "--type=Float32",
                       "--co=TILED=YES", "--co=BLOCKXSIZE=" + std::to_string(block),
                       "--co=BLOCKYSIZE=" + std::to_string(block), "--calc=" + expr});
  if (r.exitCode != 0) {
    why = "gdal_calc.py: " + r.err;
    return false;
  }
  return true;
}

bool cutAscii(const std::string& raster, const std::string& out, int xoff, int yoff, int cols,
              int rows, const std::vector<std::string>& extra) {
  std::vector<std::string> a = {"gdal_translate",
                                "-q",
                                "-of",
                                "AAIGrid",
                                "-srcwin",
                                std::to_string(xoff),
                                std::to_string(yoff),
                                std::to_string(cols),
                                std::to_string(rows)};
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(raster);
  a.push_back(out);
  return kvtest::runTool(a).exitCode == 0;
}

// gdal_contour's lines of an ESRI grid every `step`, clipped to the box of
// its nodes (gdal_contour runs its lines on half a cell to the edge of the
// raster's box, where our lines end at the outer nodes), by level.
std::map<long, TlevelLines> gdalContourLines(const std::string& asc, const std::string& dir,
                                             double step, double x1, double y1, double x2,
                                             double y2, std::string& why) {
  std::map<long, TlevelLines> out;
  std::filesystem::remove(dir + "g.gpkg");
  const auto run = kvtest::runTool({"gdal_contour", "-q", "-f", "GPKG", "-a", "elev", "-i",
                                    std::to_string(step), asc, dir + "g.gpkg"});
  if (run.exitCode != 0) {
    why = run.err;
    return out;
  }
  char box[200];
  std::snprintf(box, sizeof box, "%.17g,%.17g,%.17g,%.17g", x1, y1, x2, y2);
  why = runPython(
      "from osgeo import ogr\nx1,y1,x2,y2=" + std::string(box) +
      "\nr=ogr.Geometry(ogr.wkbLinearRing)\n"
      "for x,y in ((x1,y1),(x2,y1),(x2,y2),(x1,y2),(x1,y1)): r.AddPoint_2D(x,y)\n"
      "b=ogr.Geometry(ogr.wkbPolygon)\nb.AddGeometry(r)\nds=ogr.Open('" +
      dir +
      "g.gpkg')\nd={}\nfor f in ds.GetLayer(0):\n  g=f.GetGeometryRef().Intersection(b)\n"
      "  z=int(round(f.GetField('elev')))\n  n=0\n"
      "  for i in range(max(g.GetGeometryCount(),1)):\n"
      "    p=g.GetGeometryRef(i) if g.GetGeometryCount() else g\n"
      "    if p.GetGeometryType() in (ogr.wkbLineString,ogr.wkbLineString25D) and p.Length()>0: "
      "n+=1\n"
      "  e=d.get(z,[0,0.0])\n  d[z]=[e[0]+n,e[1]+g.Length()]\n"
      "open('" +
      dir +
      "gdal.txt','w').write(''.join('%d %d %.9f\\n'%(k,v[0],v[1]) for k,v in "
      "sorted(d.items()) if v[0]))\n");
  std::istringstream in(kvtest::readFile(dir + "gdal.txt"));
  long z = 0;
  TlevelLines l;
  while (in >> z >> l.lines >> l.length) out[z] = l;
  return out;
}

// Our lines per level.
std::map<long, TlevelLines> levelLines(korvane::TgobArray& g) {
  std::map<long, TlevelLines> out;
  for (int32_t i = 0; i < g.count(); ++i) {
    korvane::Tgob* ob = g.getItem(i);
    TlevelLines& l = out[std::lround(ob->z)];
    for (const korvane::Txyvalues& part : ob->xy) {
      ++l.lines;
      for (size_t j = 1; j < part.size(); ++j)
        l.length += std::hypot(part[j].x - part[j - 1].x, part[j].y - part[j - 1].y);
    }
  }
  return out;
}

} // namespace kvterrain
