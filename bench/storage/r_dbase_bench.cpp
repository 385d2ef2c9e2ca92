// Reading every cell of a dBase table (10 fields) with Tdbf against OGR (GDAL's
// C API, in the same process) reading the same table, each field in its own
// type: texts as text, numbers as doubles, the date as a date and the logical
// as its letter. Every cell is compared first; then ours and OGR's reads
// alternate and the medians are printed. OGR is timed in its best mode for
// this table, whose texts are all ASCII: SHAPE_ENCODING set to "" so that it
// does not recode every text from ISO-8859-1 (ours passes ASCII texts
// through as they are); its default, recoding every text, is printed too.
// Usage: r_dbase_bench [rows] [rounds] (500000 and 5 by default).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include "foundation/r_base.h"
#include "storage/r_dbase.h"

using namespace korvane;

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Days from 30 December 1899 to a civil date (the proleptic Gregorian count).
int64_t dbDays(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400, yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 693899;
}

// What one read gathered: the summed lengths of the texts, the sum of the
// numbers, of the days of the month and of the true logicals.
struct Cells {
  size_t textBytes = 0;
  double numbers = 0;
  int64_t days = 0, trues = 0;
};

Cells readOurs(const std::string& file) {
  Cells c;
  Tdbf t;
  t.setfname(file);
  for (int32_t r = 0; r < t.records(); ++r) {
    for (int32_t k = 0; k < 5; ++k) c.textBytes += t.getString(k, r).size();
    for (int32_t k = 5; k < 8; ++k) c.numbers += t.getDouble(k, r);
    c.days += int64_t(t.getDate(8, r));
    c.trues += t.getBoolean(9, r);
  }
  return c;
}

// recode: OGR's default, every text recoded from the table's code page.
Cells readOgr(const std::string& file, bool recode = false) {
  Cells c;
  CPLSetConfigOption("SHAPE_ENCODING", recode ? nullptr : "");
  GDALDatasetH ds =
      GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return c;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    for (int k = 0; k < 5; ++k)
      c.textBytes += std::char_traits<char>::length(OGR_F_GetFieldAsString(f, k));
    for (int k = 5; k < 8; ++k) c.numbers += OGR_F_GetFieldAsDouble(f, k);
    int y = 0, m = 0, d = 0, h = 0, mi = 0, tz = 0;
    float sec = 0;
    OGR_F_GetFieldAsDateTimeEx(f, 8, &y, &m, &d, &h, &mi, &sec, &tz);
    c.days += dbDays(y, m, d);
    // GDAL reads a logical field as its letter
    const char l = OGR_F_GetFieldAsString(f, 9)[0];
    c.trues += l == 'T' || l == 't' || l == 'Y' || l == 'y';
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return c;
}

} // namespace

int main(int argc, char** argv) {
  const int32_t rows = argc > 1 ? std::atoi(argv[1]) : 500000;
  const int32_t rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
  createOs();
  const std::string dir = os.getTempDir();
  const std::string file = dir + "bench.dbf";

  // the table: five text, three number, one date and one logical field
  TdbfMake make;
  for (int i = 0; i < 5; ++i) make.add("TEXT" + std::to_string(i), 'C', 20, 0);
  for (int i = 0; i < 3; ++i) make.add("NUM" + std::to_string(i), 'N', 12, 3);
  make.add("DAY", 'D', 8, 0);
  make.add("OK", 'L', 1, 0);
  if (!make.save(file)) return 1;
  {
    Tdbf t;
    t.setfname(file);
    std::vector<uint8_t> rec(size_t(t.recordsize), ' ');
    for (int32_t r = 0; r < rows; ++r) {
      std::string s;
      for (int i = 0; i < 5; ++i) {
        std::string v = "value " + std::to_string(r * 5 + i);
        v.resize(20, ' ');
        s += v;
      }
      for (int i = 0; i < 3; ++i) {
        char buf[16];
        snprintf(buf, sizeof buf, "%12.3f", r * 0.25 + i);
        s += buf;
      }
      s += "20240131";
      s += (r % 2) ? "Y" : "N";
      std::copy(s.begin(), s.end(), rec.begin() + 1);
      t.addrowWithData(rec.data());
    }
  }

  // The check: every cell of a few rows and the sums of all of them agree.
  GDALAllRegister();
  {
    Tdbf t;
    t.setfname(file);
    GDALDatasetH ds =
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    OGRLayerH layer = ds ? GDALDatasetGetLayer(ds, 0) : nullptr;
    bool same = layer && t.records() == rows && OGR_L_GetFeatureCount(layer, 1) == rows;
    for (int32_t r : {0, 1, rows / 2, rows - 1}) {
      OGRFeatureH f = same ? OGR_L_GetFeature(layer, r) : nullptr;
      same = same && f;
      for (int32_t k = 0; same && k < 10; ++k) {
        const std::string ours = t.getString(k, r), peer = OGR_F_GetFieldAsString(f, k);
        same = k >= 5 && k < 8 ? std::abs(t.getDouble(k, r) - OGR_F_GetFieldAsDouble(f, k)) < 1e-9
               : k == 8        ? peer == "2024/01/31" && t.getDate(k, r) == dbDays(2024, 1, 31)
               : k == 9        ? t.getBoolean(k, r) == (peer == "Y")
                               : ours == peer;
        if (!same)
          std::fprintf(stderr, "row %d field %d: ours '%s', OGR '%s'\n", r, k, ours.c_str(),
                       peer.c_str());
      }
      if (f) OGR_F_Destroy(f);
    }
    if (ds) GDALClose(ds);
    const Cells a = readOurs(file), b = readOgr(file);
    if (!same || a.textBytes != b.textBytes || std::abs(a.numbers - b.numbers) > 1e-6 * b.numbers ||
        a.days != b.days || a.trues != b.trues || a.trues != rows / 2) {
      std::fprintf(stderr, "the reads differ: ours %zu %.3f %lld %lld, OGR %zu %.3f %lld %lld\n",
                   a.textBytes, a.numbers, (long long)a.days, (long long)a.trues, b.textBytes,
                   b.numbers, (long long)b.days, (long long)b.trues);
      return 1;
    }
    std::printf("validated: rows %d, cells %d, %zu bytes of text, sums equal\n", rows, rows * 10,
                a.textBytes);
  }
  std::vector<double> ours, peer, recoding;
  for (int32_t k = 0; k < rounds; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    readOurs(file);
    ours.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    readOgr(file);
    peer.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    readOgr(file, true);
    recoding.push_back(seconds(t0));
  }
  const double mo = median(ours), mp = median(peer), mr = median(recoding);
  std::printf("every cell, median of %d rounds: Tdbf %.3f s, OGR %.3f s, ratio ours/OGR %.2f\n",
              rounds, mo, mp, mo / mp);
  std::printf("OGR recoding every text (its default): %.3f s, ratio ours/OGR %.2f\n", mr, mo / mr);
  std::remove(file.c_str());
  return 0;
}
