// Opening a dBase table for the Databases section's table view: the table
// made by ogr2ogr from a generated CSV of `rows` rows (id, name, value,
// code), opened through Tdata as "Edit data table" opens it and its first 50
// rows read, every cell; beside it, as a reference in the same process,
// shapelib's DBFOpen reading the same 50 rows. Every cell of the 50 rows is
// compared first; then the two openings alternate and the medians are
// printed, ours against the 100 ms the view may take to show its first rows.
// Then the filtered export: the rows whose code is "C5" written to CSV, as
// "Export selected records as" writes them (the table opened, the filter's
// condition searched, the rows saved), against GDALVectorTranslate with the
// same where clause in the same process; the ids written are compared
// first, then the two alternate and the ratio of the medians is printed
// (target <= 1.5).
// Usage: dbfOpen_bench FOLDER [rows] [rounds] (1000000 and 5 by default).
#include <gdal.h>
#include <gdal_utils.h>
#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kShown = 50; // rows the table view's first page shows

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The first rows through Tdata, every cell; empty when it cannot be opened.
std::vector<std::vector<std::string>> readOurs(const std::string& file, int32_t& records) {
  std::vector<std::vector<std::string>> out;
  Tdata d;
  d.setname(file);
  records = d.getRecords();
  const int32_t cols = d.getcolumns().count();
  for (int32_t r = 0; r < std::min(kShown, records); ++r) {
    out.emplace_back();
    for (int32_t c = 0; c < cols; ++c) out.back().push_back(trimmed(d.getRawItem(c, r)));
  }
  return out;
}

std::vector<std::vector<std::string>> readShapelib(const std::string& file, int32_t& records) {
  std::vector<std::vector<std::string>> out;
  DBFHandle h = DBFOpen(file.c_str(), "rb");
  if (!h) return out;
  records = DBFGetRecordCount(h);
  const int cols = DBFGetFieldCount(h);
  for (int r = 0; r < std::min(kShown, records); ++r) {
    out.emplace_back();
    for (int c = 0; c < cols; ++c) out.back().push_back(trimmed(DBFReadStringAttribute(h, r, c)));
  }
  DBFClose(h);
  return out;
}

// The table, made once per row count: a CSV written here, converted by ogr2ogr.
bool makeTable(const std::string& dir, int32_t rows, std::string& dbf) {
  dbf = dir + "big" + std::to_string(rows) + ".dbf";
  if (fs::exists(dbf)) return true;
  const std::string csv = dir + "big" + std::to_string(rows) + ".csv";
  {
    std::ofstream out(csv, std::ios::binary | std::ios::trunc);
    out << "id,name,value,code\n";
    for (int32_t i = 0; i < rows; ++i)
      out << i + 1 << ",place " << (i * 7919) % 100003 << "," << (i % 1000) * 0.25 << ",C"
          << (i % 97) << "\n";
    if (!out.flush()) return false;
  }
  const std::string cmd = "ogr2ogr -f 'ESRI Shapefile' -oo AUTODETECT_TYPE=YES '" + dbf + "' '" +
                          csv + "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && fs::exists(dbf);
}

// The ids (first field) of a CSV file's rows after its header, sorted.
std::vector<std::string> csvIds(const std::string& file) {
  std::vector<std::string> ids;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string id = line.substr(0, line.find(','));
    id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
    ids.push_back(trimmed(id));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool exportOurs(const std::string& dbf, const std::string& csv) {
  Tdata d;
  d.setname(dbf);
  const int32_t code = d.getcolumns().indexOf("code");
  if (code < 0) return false;
  TdataFilter f;
  f.setData(&d);
  d.setFilter(&f);
  TdataFilterItem* it = f.add(code);
  it->op = f_equal;
  it->setCriterion("C5");
  if (!f.search()) return false;
  fs::remove(csv);
  return d.saveAs(csv, f.selected());
}

bool exportGdal(const std::string& dbf, const std::string& csv) {
  GDALDatasetH src =
      GDALOpenEx(dbf.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) return false;
  const char* args[] = {"-f", "CSV", "-where", "code = 'C5'", nullptr};
  GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(const_cast<char**>(args), nullptr);
  fs::remove(csv);
  int bad = 0;
  GDALDatasetH out = GDALVectorTranslate(csv.c_str(), nullptr, 1, &src, o, &bad);
  GDALVectorTranslateOptionsFree(o);
  const bool ok = out && !bad;
  if (out) GDALClose(out);
  GDALClose(src);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbfOpen_bench FOLDER [rows] [rounds]\n");
    return 2;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  const int32_t rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int32_t rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  createOs();
  fs::create_directories(dir);
  std::string dbf;
  if (!makeTable(dir, rows, dbf)) {
    std::fprintf(stderr, "cannot make the table (ogr2ogr)\n");
    return 1;
  }
  int32_t ourRecords = 0, refRecords = 0;
  const auto ours = readOurs(dbf, ourRecords);
  const auto ref = readShapelib(dbf, refRecords);
  if (ourRecords != rows || refRecords != rows || ours.size() != size_t(kShown) || ours != ref) {
    std::fprintf(stderr, "results differ: records %d / %d of %d, rows %zu / %zu\n", ourRecords,
                 refRecords, rows, ours.size(), ref.size());
    for (size_t r = 0; r < std::min(ours.size(), ref.size()); ++r)
      if (ours[r] != ref[r]) {
        std::fprintf(stderr, "first difference at row %zu\n", r);
        break;
      }
    return 1;
  }
  std::printf("%d rows, %zu fields; the first %d rows agree with shapelib\n", rows,
              ours.front().size(), kShown);
  std::vector<double> a, b;
  for (int32_t i = 0; i < rounds; ++i) {
    int32_t n = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (readOurs(dbf, n).size() != size_t(kShown)) return 1;
    a.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (readShapelib(dbf, n).size() != size_t(kShown)) return 1;
    b.push_back(seconds(t0));
  }
  const double ma = median(a), mb = median(b);
  std::printf("open and first %d rows: ours %.3f ms (target <= 100 ms), shapelib DBFOpen %.3f ms, "
              "ratio %.2f\n",
              kShown, ma * 1000, mb * 1000, ma / mb);

  // The filtered export.
  GDALAllRegister();
  const std::string oursCsv = dir + "ours.csv", gdalCsv = dir + "gdal.csv";
  if (!exportOurs(dbf, oursCsv) || !exportGdal(dbf, gdalCsv)) {
    std::fprintf(stderr, "an export failed\n");
    return 1;
  }
  const std::vector<std::string> idsOurs = csvIds(oursCsv), idsGdal = csvIds(gdalCsv);
  if (idsOurs.empty() || idsOurs != idsGdal) {
    std::fprintf(stderr, "exports differ: %zu rows against GDAL's %zu\n", idsOurs.size(),
                 idsGdal.size());
    return 1;
  }
  std::printf("filtered export: %zu rows, the same ids as GDAL's\n", idsOurs.size());
  std::vector<double> c, g;
  for (int32_t i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (!exportOurs(dbf, oursCsv)) return 1;
    c.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!exportGdal(dbf, gdalCsv)) return 1;
    g.push_back(seconds(t0));
  }
  const double mc = median(c), mg = median(g);
  std::printf("filtered export to CSV: ours %.1f ms, GDALVectorTranslate %.1f ms, ratio %.3f "
              "(target <= 1.5)\n",
              mc * 1000, mg * 1000, mc / mg);
  return ma <= 0.1 && mc / mg <= 1.5 ? 0 : 3;
}
