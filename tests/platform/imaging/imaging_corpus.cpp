#include "tests/platform/imaging/imaging_corpus.h"

#include <cstdlib>
#include <map>

#include "tests/common/image/kvimage.h"
#include "tests/common/kvtest.h"

namespace kvimg {

using namespace korvane;

uint8_t srcR(int x, int) {
  return uint8_t(x * 2);
}
uint8_t srcG(int, int y) {
  return uint8_t(y * 4);
}
uint8_t srcB(int x, int y) {
  return uint8_t(x * 7 + y * 13);
}
uint8_t srcA(int x, int y) {
  return uint8_t(1 + (x * 3 + y * 5) % 255);
}
uint16_t srcGrey16(int x, int y) {
  return uint16_t(x * 613 + y * 1013);
}

TdibSection patternBitmap(int bitCount) {
  TdibSection d(kW, kH, bitCount);
  const int bpp = bitCount / 8;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = d.scanLine(y) + x * bpp;
      p[0] = srcB(x, y), p[1] = srcG(x, y), p[2] = srcR(x, y);
      if (bpp == 4) p[3] = srcA(x, y);
    }
  return d;
}

namespace {

std::string& toolError() {
  static std::string e;
  return e;
}

const std::string& dir() {
  static const std::string d = [] {
    const std::string dd = kvtest::freshDir("imaging-corpus");
    std::string rgb, rgba, g16;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        rgb += char(srcR(x, y)), rgb += char(srcG(x, y)), rgb += char(srcB(x, y));
        rgba += char(srcR(x, y)), rgba += char(srcG(x, y)), rgba += char(srcB(x, y)),
            rgba += char(srcA(x, y));
        g16 += char(srcGrey16(x, y) >> 8), g16 += char(srcGrey16(x, y) & 0xFF);
      }
    const std::string size = std::to_string(kW) + " " + std::to_string(kH);
    kvtest::writeFile(dd + "src.ppm", "P6\n" + size + "\n255\n" + rgb);
    kvtest::writeFile(dd + "grey16.pgm", "P5\n" + size + "\n65535\n" + g16);
    kvtest::writeFile(dd + "src.pam",
                      "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) +
                          "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + rgba);
    return dd;
  }();
  return d;
}

struct Recipe {
  const char* name;
  std::vector<std::string> args; // "@x" is the corpus file x; "{out}" the output
};

const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> r = {
      {"b1.bmp",
       {"convert", "@src.ppm", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel",
        "BMP3:{out}"}},
      {"b4.bmp", {"convert", "@src.ppm", "-colors", "16", "BMP3:{out}"}},
      {"b8rle.bmp", {"convert", "@src.ppm", "-colors", "200", "-type", "Palette", "BMP3:{out}"}},
      {"b8.bmp",
       {"convert", "@src.ppm", "-colors", "200", "-type", "Palette", "-compress", "None",
        "BMP3:{out}"}},
      {"b16.bmp", {"convert", "@src.ppm", "-define", "bmp:subtype=RGB565", "BMP:{out}"}},
      {"b24.bmp", {"convert", "@src.ppm", "BMP3:{out}"}},
      {"b24v5.bmp", {"convert", "@src.ppm", "BMP:{out}"}},
      {"b32.bmp", {"convert", "@src.pam", "BMP:{out}"}},
      {"p24.png", {"convert", "@src.ppm", "PNG24:{out}"}},
      {"p32.png", {"convert", "@src.pam", "PNG32:{out}"}},
      {"p48.png", {"convert", "@src.ppm", "-depth", "16", "PNG48:{out}"}},
      {"p16g.png", {"convert", "@grey16.pgm", "{out}"}},
      {"p8.png", {"convert", "@src.ppm", "-colors", "200", "PNG8:{out}"}},
      {"p8g.png", {"convert", "@src.ppm", "-colorspace", "gray", "{out}"}},
      {"pi.png", {"convert", "@src.ppm", "-interlace", "PNG", "PNG24:{out}"}},
      {"p1.png",
       {"convert", "@src.ppm", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel",
        "{out}"}},
      {"p4g.png", {"convert", "@src.ppm", "-colorspace", "gray", "-depth", "4", "{out}"}},
      {"j.jpg", {"convert", "@src.ppm", "-quality", "90", "{out}"}},
      {"jp.jpg", {"convert", "@src.ppm", "-quality", "90", "-interlace", "JPEG", "{out}"}},
      {"jg.jpg", {"convert", "@src.ppm", "-colorspace", "gray", "{out}"}},
      {"jc.jpg", {"convert", "@src.ppm", "-colorspace", "cmyk", "{out}"}},
      {"g.gif", {"convert", "@src.ppm", "-colors", "200", "{out}"}},
      {"gi.gif", {"convert", "@src.ppm", "-colors", "64", "-interlace", "GIF", "{out}"}},
      {"t_lzw.tif", {"gdal_translate", "-q", "-co", "COMPRESS=LZW", "@src.ppm", "{out}"}},
      {"t_tiled.tif",
       {"gdal_translate", "-q", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=16",
        "-co", "COMPRESS=DEFLATE", "@src.ppm", "{out}"}},
      {"t_be.tif",
       {"gdal_translate", "-q", "-co", "ENDIANNESS=BIG", "-co", "COMPRESS=PACKBITS", "@src.ppm",
        "{out}"}},
      {"t_jpeg.tif",
       {"gdal_translate", "-q", "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR", "@src.ppm",
        "{out}"}},
      {"t_planar.tif", {"gdal_translate", "-q", "-co", "INTERLEAVE=BAND", "@src.ppm", "{out}"}},
      {"t_rgba.tif", {"gdal_translate", "-q", "@p32.png", "{out}"}},
      {"t_pal.tif", {"gdal_translate", "-q", "@p8.png", "{out}"}},
      {"t_g16.tif", {"gdal_translate", "-q", "@p16g.png", "{out}"}},
      {"t_1.tif", {"gdal_translate", "-q", "-co", "NBITS=1", "@p1.png", "{out}"}},
      {"t_g16tbe.tif",
       {"gdal_translate", "-q", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16",
        "-co", "ENDIANNESS=BIG", "-co", "COMPRESS=LZW", "-co", "PREDICTOR=2", "@p16g.png",
        "{out}"}},
      {"t_geo.tif",
       {"gdal_translate", "-q", "-a_ullr", "400000", "200000", "400097", "199939", "-a_srs",
        "EPSG:27700", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32", "-co", "BLOCKYSIZE=16",
        "@src.ppm", "{out}"}},
      {"t_im.tif", {"convert", "@src.ppm", "-endian", "MSB", "-compress", "lzw", "{out}"}},
      {"t_cmyk.tif", {"convert", "@src.ppm", "-colorspace", "cmyk", "{out}"}},
  };
  return r;
}

} // namespace

const std::string& lastToolError() {
  return toolError();
}

std::string corpusFile(const std::string& name) {
  static std::map<std::string, std::string> made;
  const std::string& d = dir();
  if (name == "src.ppm" || name == "src.pam" || name == "grey16.pgm") return d + name;
  if (auto it = made.find(name); it != made.end()) return it->second;
  for (const auto& r : recipes()) {
    if (name != r.name) continue;
    std::vector<std::string> args;
    for (const auto& a : r.args) {
      if (!a.empty() && a[0] == '@') {
        const std::string dep = corpusFile(a.substr(1));
        if (dep.empty()) return "";
        args.push_back(dep);
      } else if (a.find("{out}") != std::string::npos) {
        args.push_back(a.substr(0, a.find("{out}")) + d + name);
      } else {
        args.push_back(a);
      }
    }
    const auto res = kvtest::runTool(args);
    if (res.exitCode != 0) {
      toolError() = args[0] + " failed for " + name + ": " + res.err;
      return "";
    }
    made[name] = d + name;
    return d + name;
  }
  toolError() = "no recipe for " + name;
  return "";
}

namespace {

// The integers of a JSON array that follows key, e.g. "size":[97, 61].
std::vector<long> jsonInts(const std::string& json, const std::string& key) {
  std::vector<long> v;
  size_t p = json.find("\"" + key + "\":");
  if (p == std::string::npos) return v;
  p = json.find('[', p);
  const size_t end = json.find(']', p);
  if (p == std::string::npos || end == std::string::npos) return v;
  std::string s = json.substr(p + 1, end - p - 1);
  char* c = s.data();
  while (*c) {
    char* next = nullptr;
    const long x = std::strtol(c, &next, 10);
    if (next == c) {
      ++c;
      continue;
    }
    v.push_back(x);
    c = next;
  }
  return v;
}

size_t countOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

} // namespace

Decoded decodeWith(Judge judge, const std::string& path) {
  Decoded d;
  const std::string out = kvtest::freshDir("judge") + "out.raw";
  if (judge == Judge::magick) {
    const auto id = kvtest::runTool({"identify", "-format", "%w %h %A", path + "[0]"});
    if (id.exitCode != 0) return d.error = "identify failed: " + id.err, d;
    d.width = std::atoi(id.out.c_str());
    d.height = std::atoi(id.out.c_str() + id.out.find(' ') + 1);
    d.hasAlpha =
        id.out.find("True") != std::string::npos || id.out.find("Blend") != std::string::npos;
    const auto r = kvtest::runTool({"convert", path + "[0]", "-depth", "8", "rgba:" + out});
    if (r.exitCode != 0) return d.error = "convert failed: " + r.err, d;
    const std::string bytes = kvtest::readFile(out);
    d.rgba.assign(bytes.begin(), bytes.end());
    d.bands = d.hasAlpha ? 4 : 3;
    d.ok = d.rgba.size() == size_t(d.width) * d.height * 4;
    if (!d.ok) d.error = "convert gave the wrong number of bytes";
    return d;
  }
  const auto info = kvtest::runTool({"gdalinfo", "-json", path});
  if (info.exitCode != 0) return d.error = "gdalinfo failed: " + info.err, d;
  const auto size = jsonInts(info.out, "size");
  if (size.size() != 2) return d.error = "gdalinfo gave no size", d;
  d.width = int(size[0]), d.height = int(size[1]);
  d.bands = int(countOf(info.out, "\"band\":"));
  const bool palette = info.out.find("\"colorInterpretation\":\"Palette\"") != std::string::npos;
  const bool u16 = info.out.find("\"type\":\"UInt16\"") != std::string::npos;
  d.hasAlpha = info.out.find("\"colorInterpretation\":\"Alpha\"") != std::string::npos;
  std::vector<std::string> args = {"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BSQ"};
  if (palette) args.insert(args.end(), {"-expand", "rgba"});
  args.insert(args.end(), {path, out});
  const auto r = kvtest::runTool(args);
  if (r.exitCode != 0) return d.error = "gdal_translate failed: " + r.err, d;
  const std::string bytes = kvtest::readFile(out);
  const int bands = palette ? 4 : d.bands;
  const size_t plane = size_t(d.width) * d.height, sample = u16 ? 2 : 1;
  if (bytes.size() != plane * sample * size_t(bands))
    return d.error = "raw dump has the wrong size", d;
  auto at = [&](int band, size_t i) -> uint8_t {
    const size_t off = (size_t(band) * plane + i) * sample;
    return uint8_t(u16 ? bytes[off + 1] : bytes[off]); // little-endian: high byte second
  };
  d.rgba.resize(plane * 4);
  for (size_t i = 0; i < plane; ++i) {
    uint8_t* p = &d.rgba[i * 4];
    if (bands <= 2) {
      p[0] = p[1] = p[2] = at(0, i);
      p[3] = bands == 2 ? at(1, i) : 255;
    } else {
      p[0] = at(0, i), p[1] = at(1, i), p[2] = at(2, i);
      p[3] = bands == 4 ? at(3, i) : 255;
    }
  }
  if (palette) d.hasAlpha = false;
  d.ok = true;
  return d;
}

int countDiff(const TdibSection& dib, const Decoded& ref, int tolerance, const std::string& tag) {
  if (!dib.ok() || dib.width() != ref.width || dib.height() != ref.height)
    return ref.width * ref.height;
  const bool alpha = dib.bitCount() == 32 && ref.hasAlpha;
  int n = 0;
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x) {
      const TColorRef c = dib.pixel(x, y);
      const uint8_t* p = &ref.rgba[(size_t(y) * ref.width + x) * 4];
      bool differ = std::abs(int(GetRValue(c)) - p[0]) > tolerance ||
                    std::abs(int(GetGValue(c)) - p[1]) > tolerance ||
                    std::abs(int(GetBValue(c)) - p[2]) > tolerance;
      if (alpha && std::abs(int(dib.scanLine(y)[x * 4 + 3]) - p[3]) > tolerance) differ = true;
      if (differ) ++n;
    }
  if (n) kvtest::saveBitmapPng(dib, tag);
  return n;
}

} // namespace kvimg
