// Hand-made TIFF headers and the gdalinfo judge for the image file tests.
#include "tests/graphics/imageFixtures.h"

#include <cstring>

#include "tests/common/kvtest.h"

namespace fixtures {

namespace {

struct Out {
  bool big;
  std::string b;
  void u16(uint16_t v) {
    if (big) {
      b += char(v >> 8);
      b += char(v);
    } else {
      b += char(v);
      b += char(v >> 8);
    }
  }
  void u32(uint32_t v) {
    if (big) {
      u16(uint16_t(v >> 16));
      u16(uint16_t(v));
    } else {
      u16(uint16_t(v));
      u16(uint16_t(v >> 16));
    }
  }
  void f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    if (big) {
      u32(uint32_t(v >> 32));
      u32(uint32_t(v));
    } else {
      u32(uint32_t(v));
      u32(uint32_t(v >> 32));
    }
  }
  void put32(size_t at, uint32_t v) {
    Out o{big, {}};
    o.u32(v);
    b.replace(at, 4, o.b);
  }
};

int typeSize(uint16_t t) {
  return t == 2 ? 1 : t == 3 ? 2 : t == 4 ? 4 : 8;
}

// Appends one value of a numeric field in the field's type.
void putValue(Out& o, uint16_t type, double v) {
  if (type == 3)
    o.u16(uint16_t(v));
  else if (type == 4)
    o.u32(uint32_t(v));
  else
    o.f64(v);
}

} // namespace

std::string makeTiff(bool bigEndian, const std::vector<std::vector<TifField>>& dirs, int loopTo) {
  Out o{bigEndian, {}};
  o.b += bigEndian ? "MM" : "II";
  o.u16(42);
  o.u32(8);
  std::vector<size_t> dirPos, nextAt;
  for (const auto& d : dirs) {
    dirPos.push_back(o.b.size());
    o.u16(uint16_t(d.size()));
    std::vector<std::pair<size_t, const TifField*>> later;
    for (const auto& f : d) {
      const uint32_t count = f.type == 2 ? uint32_t(f.text.size() + 1) : uint32_t(f.vals.size());
      o.u16(f.tag);
      o.u16(f.type);
      o.u32(count);
      if (count * typeSize(f.type) <= 4) {
        Out v{bigEndian, {}};
        if (f.type == 2)
          v.b = f.text + std::string(1, '\0');
        else
          for (double x : f.vals) putValue(v, f.type, x);
        v.b.resize(4, '\0');
        o.b += v.b;
      } else {
        later.push_back({o.b.size(), &f});
        o.u32(0);
      }
    }
    nextAt.push_back(o.b.size());
    o.u32(0);
    for (auto& [at, f] : later) {
      o.put32(at, uint32_t(o.b.size()));
      if (f->type == 2)
        o.b += f->text + std::string(1, '\0');
      else
        for (double x : f->vals) putValue(o, f->type, x);
      if (o.b.size() % 2) o.b += '\0';
    }
  }
  for (size_t i = 0; i + 1 < dirs.size(); ++i) o.put32(nextAt[i], uint32_t(dirPos[i + 1]));
  if (loopTo >= 0 && !dirs.empty()) o.put32(nextAt.back(), uint32_t(dirPos[size_t(loopTo)]));
  return o.b;
}

GdalInfo gdalInfo(const std::string& path) {
  GdalInfo g;
  const auto r = kvtest::runTool({"gdalinfo", "-json", path});
  if (r.exitCode != 0) return g;
  const std::string& s = r.out;
  const size_t sz = s.find("\"size\"");
  if (sz == std::string::npos) return g;
  const size_t a = s.find('[', sz);
  g.width = int32_t(std::atoll(s.c_str() + a + 1));
  g.height = int32_t(std::atoll(s.c_str() + s.find(',', a) + 1));
  size_t p = s.find("\"bands\"");
  while ((p = s.find("\"band\":", p)) != std::string::npos) {
    const size_t end = s.find("\"band\":", p + 7);
    const std::string band = s.substr(p, end == std::string::npos ? std::string::npos : end - p);
    int bits = 8;
    if (band.find("\"UInt16\"") != std::string::npos || band.find("\"Int16\"") != std::string::npos)
      bits = 16;
    if (band.find("\"Float32\"") != std::string::npos || band.find("Int32\"") != std::string::npos)
      bits = 32;
    const size_t nb = band.find("\"NBITS\"");
    if (nb != std::string::npos) bits = std::atoi(band.c_str() + band.find('"', nb + 8) + 1);
    g.depth += bits;
    p += 7;
  }
  const size_t gt = s.find("\"geoTransform\"");
  if (gt != std::string::npos) {
    g.hasGeoTransform = true;
    const char* c = s.c_str() + s.find('[', gt) + 1;
    for (int i = 0; i < 6; ++i) {
      char* e = nullptr;
      g.gt[i] = std::strtod(c, &e);
      c = e;
      while (*c == ',' || *c == ' ' || *c == '\n') ++c;
    }
  }
  const size_t w = s.find("\"wkt\":");
  if (w != std::string::npos) {
    const size_t q = s.find('"', w + 6);
    size_t e = q + 1;
    while (e < s.size() && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
    g.wkt = s.substr(q + 1, e - q - 1);
  }
  g.ok = true;
  return g;
}

} // namespace fixtures
