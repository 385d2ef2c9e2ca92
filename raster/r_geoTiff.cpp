// GeoTIFF tags: getcalibration and setcalibration, both of the first image
// directory (the one other GeoTIFF readers take; later ones hold overviews
// and further pages); the file source and tag helpers of r_raster_internal.h.
#include "raster/r_geoTiff.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/r_checked.h"
#include "platform/imaging/tiff_tags.h"
#include "raster/r_raster_internal.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace rasterint {

TfileSource::TfileSource(const std::string& name) : f(name, std::ios::binary) {
  if (!f) return;
  f.seekg(0, std::ios::end);
  const std::streamoff n = f.tellg();
  if (n < 0) return;
  fsize = uint64_t(n);
  fok = true;
}

bool TfileSource::read(uint64_t off, void* buf, size_t n) const {
  if (!fok || off > fsize || n > fsize - off) return false;
  f.clear();
  f.seekg(std::streamoff(off));
  f.read(static_cast<char*>(buf), std::streamsize(n));
  return f.gcount() == std::streamsize(n);
}

std::vector<TtiffTag> geoTiffTags(double mp, double mpy, double x1, double y2, int32_t epsg) {
  std::vector<TtiffTag> t(3);
  t[0].tag = 33550;
  t[0].numbers = {mp, mpy, 0};
  t[1].tag = 33922;
  t[1].numbers = {0, 0, 0, x1, y2, 0};
  t[2].tag = 34735;
  t[2].type = TtiffTagType::shortInt;
  // Key directory: version 1, revision 1.0, then (id, location 0, count 1, value).
  std::vector<double> keys = {1, 1, 0, 0};
  auto key = [&](double id, double value) {
    keys.insert(keys.end(), {id, 0, 1, value});
    keys[3] += 1;
  };
  if (epsg > 0) key(1024, epsg == 4326 ? 2 : 1); // GTModelType: geographic or projected
  key(1025, 1);                                  // GTRasterType: PixelIsArea
  if (epsg == 4326)
    key(2048, epsg); // GeographicType
  else if (epsg > 0)
    key(3072, epsg); // ProjectedCSType
  t[2].numbers = keys;
  return t;
}

} // namespace rasterint

namespace {

constexpr uint64_t kGeoTiffMaxKeys = 4 + 4 * 512;

bool geoTiffGeoTag(uint16_t tag) {
  return tag == 33550 || tag == 33922 || tag == 34264 || tag == 34735 || tag == 34736 ||
         tag == 34737;
}

// Bytes of one value of a TIFF field type; 0 for a type not known.
uint64_t geoTiffTypeBytes(uint16_t type) {
  switch (type) {
  case 1: // BYTE
  case 2: // ASCII
  case 6: // SBYTE
  case 7: // UNDEFINED
    return 1;
  case 3: // SHORT
  case 8: // SSHORT
    return 2;
  case 4:  // LONG
  case 9:  // SLONG
  case 11: // FLOAT
  case 13: // IFD
    return 4;
  case 5:  // RATIONAL
  case 10: // SRATIONAL
  case 12: // DOUBLE
  case 16: // LONG8
  case 17: // SLONG8
  case 18: // IFD8
    return 8;
  default:
    return 0;
  }
}

} // namespace

// Layout read: the TIFF header and first directory of tiff_tags.h; the
// directories after it are not looked at. Entries used: 256/257 (SHORT or LONG), 270 (ASCII), 33550
// (3 DOUBLE: ScaleX, ScaleY, ScaleZ), 33922 (6 DOUBLE a tie point: I, J, K, X, Y, Z), 34264 (16
// DOUBLE: the model transformation row by row, used without a pixel scale) and 34735
// (SHORT: 4-short header, then id, location, count, value per key).
bool TgeoTiff::getcalibration(const std::string& filename, double& mp, double& x1, double& y2) {
  setproc("getcalibration");
  ProcGuard g(*this);
  imageDescription.clear();
  unplaceable = false;
  mp = 1;
  x1 = y2 = 0;
  x2 = y1 = 0;
  mpy = 0;
  width = height = 0;
  rasterint::TfileSource src(filename);
  if (!src.ok()) {
    seterr("cannot open \"" + filename + "\"");
    return g.fail();
  }
  TtiffTagWalker w(src);
  if (!w.header()) {
    seterr("\"" + filename + "\" is no TIFF file");
    return g.fail();
  }
  bool haveScale = false, haveTie = false, haveMt = false;
  double sx = 0, sy = 0, tie[6] = {}, mt[16] = {};
  int32_t rasterType = 1;
  std::vector<double> v;
  {
    TtiffDirectory d;
    if (!w.directory(w.firstDirectory(), d)) {
      seterr("the first image directory of \"" + filename + "\" is cut short");
      return g.fail();
    }
    for (const TtiffEntry& e : d.entries) {
      switch (e.tag) {
      case 256:
      case 257:
        if (w.numbers(e, v, 1) && !v.empty() && v[0] >= 0 && v[0] <= INT32_MAX)
          (e.tag == 256 ? width : height) = int32_t(v[0]);
        break;
      case 270: {
        std::string s;
        if (w.valueBytes(e, s)) {
          while (!s.empty() && s.back() == '\0') s.pop_back();
          imageDescription = s;
        }
        break;
      }
      case 33550:
        if (w.numbers(e, v, 3) && v.size() >= 2) {
          sx = v[0];
          sy = v[1];
          haveScale = true;
        }
        break;
      case 33922:
        if (w.numbers(e, v, 6) && v.size() == 6) {
          for (int i = 0; i < 6; i++) tie[i] = v[i];
          haveTie = true;
        }
        break;
      case 34264:
        if (w.numbers(e, v, 16) && v.size() == 16) {
          for (int i = 0; i < 16; i++) mt[i] = v[i];
          haveMt = true;
        }
        break;
      case 34735:
        if (w.numbers(e, v, kGeoTiffMaxKeys) && v.size() >= 4) {
          rasterType = 1;
          // The key count and values come from the file: compared as numbers,
          // never converted unchecked.
          for (size_t k = 4; k + 3 < v.size() && double((k - 4) / 4) < v[3]; k += 4)
            if (v[k] == 1025 && v[k + 1] == 0) rasterType = roundToInt32Or(v[k + 3], 0);
        }
        break;
      default:
        break;
      }
    }
  }
  if (haveMt && !haveScale) {
    // X = a I + b J + d, Y = e I + f J + h for raster column I and row J
    const double a = mt[0], b = mt[1], d = mt[3], e = mt[4], f = mt[5], h = mt[7];
    for (double t : {a, b, d, e, f, h})
      if (!std::isfinite(t)) {
        seterr("\"" + filename + "\" has a model transformation that is no number");
        return g.fail();
      }
    if (b != 0 || e != 0) {
      seterr("\"" + filename +
             "\" is rotated or sheared (its model transformation has rotation terms); such images "
             "cannot be placed");
      unplaceable = true;
      return g.fail();
    }
    if (f > 0) {
      seterr("\"" + filename +
             "\" is south-up (a positive pixel height: its first row is the southern edge); such "
             "images cannot be placed");
      unplaceable = true;
      return g.fail();
    }
    if (!(a > 0) || !(f < 0)) {
      seterr("\"" + filename + "\" has a model transformation without a pixel size");
      return g.fail();
    }
    haveScale = haveTie = true;
    sx = a, sy = -f;
    tie[0] = tie[1] = 0, tie[3] = d, tie[4] = h;
  }
  if (haveScale && sy < 0 && std::isfinite(sy)) {
    seterr("\"" + filename +
           "\" is south-up (a negative pixel scale height: its first row is the southern edge); "
           "such images cannot be placed");
    unplaceable = true;
    return g.fail();
  }
  if (!haveScale || !(sx > 0) || !std::isfinite(sx)) {
    seterr("\"" + filename + "\" has no pixel scale");
    return g.fail();
  }
  const double sy1 = (sy > 0 && std::isfinite(sy)) ? sy : sx;
  mp = sx;
  if (haveTie) {
    x1 = tie[3] - tie[0] * sx;
    y2 = tie[4] + tie[1] * sy1;
    if (rasterType == 2) { // PixelIsPoint: the tie point is the centre of its pixel
      x1 -= sx / 2;
      y2 += sy1 / 2;
    }
  }
  if (!std::isfinite(x1) || !std::isfinite(y2)) {
    mp = 1;
    x1 = y2 = 0;
    seterr("\"" + filename + "\" has a tie point that is no number");
    return g.fail();
  }
  x2 = x1 + width * mp;
  y1 = y2 - height * sy1;
  mpy = sy1;
  return true;
}

// Layout written (classic TIFF, the file's byte order), at the end of the
// copy, padded to an even offset s: u16 entry count n, n entries of 12 bytes
// (u16 tag, u16 type, u32 count, u32 value or offset) sorted by tag, u32 the
// old first directory's next offset; then the values: 3 doubles of the pixel
// scale, 6 doubles of the tie point, the geo-key shorts. The header's u32 at
// byte 4 then points at s. Entries of the old first directory are copied
// verbatim (their out-of-line values stay where they were), less any earlier
// georeference tags.
bool TgeoTiff::setcalibration(const std::string& filename, double mp, double x1, double y2,
                              int32_t epsg) {
  setproc("setcalibration");
  ProcGuard g(*this);
  namespace fs = std::filesystem;
  if (!(mp > 0) || !std::isfinite(mp) || !std::isfinite(x1) || !std::isfinite(y2)) {
    seterr("a georeference needs a pixel size above 0 and a finite corner");
    return g.fail();
  }
  uint64_t first = 0, next = 0, size = 0;
  TbyteOrder order = TbyteOrder::little;
  std::vector<std::array<uint8_t, 12>> entries;
  {
    rasterint::TfileSource src(filename);
    if (!src.ok()) {
      seterr("cannot open \"" + filename + "\"");
      return g.fail();
    }
    TtiffTagWalker w(src);
    if (!w.header() || w.bigTiff()) {
      seterr("\"" + filename + "\" is no classic TIFF file");
      return g.fail();
    }
    TtiffDirectory d;
    if (!w.directory(w.firstDirectory(), d)) {
      seterr("the first image directory of \"" + filename + "\" is cut short");
      return g.fail();
    }
    order = w.order();
    first = d.offset;
    next = d.next;
    size = src.size();
    for (size_t i = 0; i < d.entries.size(); i++) {
      if (geoTiffGeoTag(d.entries[i].tag)) continue;
      // The header's directory offset is rewritten: values stored in the
      // header would change with it.
      if (d.entries[i].count > 0 && d.entries[i].valueAt < 8) {
        seterr("an entry of the first image directory of \"" + filename +
               "\" has its values in the file header");
        return g.fail();
      }
      // Values past the end would be read from the directory written there.
      const uint64_t unit = geoTiffTypeBytes(d.entries[i].type);
      if (unit && (d.entries[i].valueAt > size ||
                   d.entries[i].count > (size - d.entries[i].valueAt) / unit)) {
        seterr("an entry of the first image directory of \"" + filename +
               "\" has its values past the end of the file");
        return g.fail();
      }
      std::array<uint8_t, 12> raw;
      if (!src.read(first + 2 + 12 * i, raw.data(), 12)) {
        seterr("the first image directory of \"" + filename + "\" is cut short");
        return g.fail();
      }
      entries.push_back(raw);
    }
  }
  const std::vector<TtiffTag> tags = rasterint::geoTiffTags(mp, mp, x1, y2, epsg);
  const uint64_t s = size + (size & 1);
  const uint64_t n = entries.size() + tags.size();
  const uint64_t values = s + 2 + 12 * n + 4;
  const uint64_t keyBytes = 2 * tags[2].numbers.size();
  const uint64_t end = values + 24 + 48 + keyBytes;
  if (n > 0xFFFF || end > 0xFFFFFFFFull) {
    seterr("\"" + filename + "\" is too large for a classic TIFF directory");
    return g.fail();
  }
  auto entryBytes = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    std::array<uint8_t, 12> e{};
    store16(e.data(), tag, order);
    store16(e.data() + 2, type, order);
    store32(e.data() + 4, count, order);
    store32(e.data() + 8, value, order);
    return e;
  };
  entries.push_back(entryBytes(33550, 12, 3, uint32_t(values)));
  entries.push_back(entryBytes(33922, 12, 6, uint32_t(values + 24)));
  entries.push_back(entryBytes(34735, 3, uint32_t(tags[2].numbers.size()), uint32_t(values + 72)));
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return load16(a.data(), order) < load16(b.data(), order);
  });
  std::vector<uint8_t> out(size_t(end - size), 0);
  uint8_t* p = out.data() + (s - size);
  store16(p, uint16_t(n), order);
  p += 2;
  for (const auto& e : entries) {
    std::memcpy(p, e.data(), 12);
    p += 12;
  }
  store32(p, uint32_t(next), order);
  p += 4;
  for (const TtiffTag* t : {&tags[0], &tags[1]})
    for (double d : t->numbers) {
      store64(p, std::bit_cast<uint64_t>(d), order);
      p += 8;
    }
  for (double k : tags[2].numbers) {
    store16(p, uint16_t(k), order);
    p += 2;
  }
  // The rewritten copy is saved by rename: a failure leaves the file as it was.
  platform::TsaveFile save;
  std::string why;
  bool ok = save.begin(filename, why);
  std::error_code ec;
  if (ok) {
    fs::copy_file(filename, save.path(), fs::copy_options::overwrite_existing, ec);
    ok = !ec;
    if (ec) why = ec.message();
  }
  if (ok) {
    std::fstream f(save.path(), std::ios::binary | std::ios::in | std::ios::out);
    uint8_t head[4];
    store32(head, uint32_t(s), order);
    f.seekp(std::streamoff(size));
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(head), 4);
    f.close();
    ok = !f.fail();
  }
  if (ok) ok = save.commit(why);
  if (!ok) {
    save.cancel();
    seterr("cannot rewrite \"" + filename + "\"" + (why.empty() ? "" : ": " + why));
    return g.fail();
  }
  return true;
}

} // namespace korvane
