// kv_shot: screen grabs for the program sessions, read straight from the X
// server in place of an ImageMagick `import` and `convert` for each look.
//
//   kv_shot WINDOW [GEOMETRY] [-o FILE]
//       the window's pixels (or the box GEOMETRY, "WxH+X+Y" in the window,
//       cut to the window as `convert -crop` cuts) as a binary PPM on the
//       standard output, or into FILE: a PNG when its name ends in ".png",
//       else a PPM
//   kv_shot -dark WINDOW X Y W H
//       the number of near-black pixels in that box (kv_shot_pixels.h)
//   kv_shot -pixel WINDOW X Y
//       "R G B" (0-255) of one pixel
//   kv_shot -same WINDOW GEOMETRY FILE
//       exit 0 when the box shows exactly the pixels of FILE, a PPM written by
//       kv_shot; 1 when it does not
//   kv_shot -count SOURCE GEOMETRY RLO RHI GLO GHI BLO BHI
//       the number of pixels of the box whose red, green and blue (0-255)
//       each lie within their inclusive range
//
// -pixel and -count also read an image file as SOURCE: a PNG (8 or 16 bits,
// or fewer for grey and palette images, not interlaced; alpha is left out,
// as ImageMagick's r, g and b leave it) or a binary PPM.
//
// WINDOW is a window id (decimal or 0x hex) or "root". The window's pixels
// are those the screen shows over it, any window above it (a menu, a
// dialog) included: `import -window` gives the same where nothing covers
// the window, and black where another window does. Exit 2 when
// the window cannot be read or the arguments are wrong.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/xsync/kv_shot_pixels.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb; // rows top to bottom, 3 bytes a pixel
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

bool kvShotFailed = false;

int kvShotOnError(Display*, XErrorEvent*) {
  kvShotFailed = true;
  return 0;
}

bool parseWindow(const char* s, Display* d, Window& w) {
  if (std::strcmp(s, "root") == 0) {
    w = DefaultRootWindow(d);
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(s, &end, 0);
  if (errno || !end || *end || v == 0) return false;
  w = Window(v);
  return true;
}

bool parseInt(const char* s, int& v) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(s, &end, 10);
  if (errno || !end || *end || n < -100000 || n > 100000) return false;
  v = int(n);
  return true;
}

// "WxH+X+Y" (the offsets may also be negative: "-X").
bool parseGeometry(const char* s, Box& b) {
  int w = 0, h = 0, x = 0, y = 0;
  char sx = 0, sy = 0;
  int used = 0;
  if (std::sscanf(s, "%dx%d%c%d%c%d%n", &w, &h, &sx, &x, &sy, &y, &used) != 6 || s[used] != 0 ||
      (sx != '+' && sx != '-') || (sy != '+' && sy != '-') || w < 0 || h < 0 || w > 100000 ||
      h > 100000)
    return false;
  b = {sx == '-' ? -x : x, sy == '-' ? -y : y, w, h};
  return true;
}

int maskShift(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

// The box of window w (its own coordinates) as the screen shows it; parts
// beyond the window or the screen are cut off.
bool grab(Display* d, Window w, const Box* want, Image& out) {
  XWindowAttributes wa{};
  if (!XGetWindowAttributes(d, w, &wa) || kvShotFailed) return false;
  const Window root = DefaultRootWindow(d);
  int ax = 0, ay = 0;
  Window child = 0;
  if (w != root && (!XTranslateCoordinates(d, w, root, 0, 0, &ax, &ay, &child) || kvShotFailed))
    return false;
  Box b{0, 0, wa.width, wa.height};
  if (want) {
    const int x0 = std::max(0, want->x), y0 = std::max(0, want->y);
    const int x1 = std::min(wa.width, want->x + want->w),
              y1 = std::min(wa.height, want->y + want->h);
    b = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  out.w = b.w;
  out.h = b.h;
  out.rgb.assign(size_t(b.w) * size_t(b.h) * 3, 0);
  // the part on the screen, read from the root window
  XWindowAttributes ra{};
  if (!XGetWindowAttributes(d, root, &ra)) return false;
  const int sx0 = std::max(ax + b.x, 0), sy0 = std::max(ay + b.y, 0);
  const int sx1 = std::min(ax + b.x + b.w, ra.width), sy1 = std::min(ay + b.y + b.h, ra.height);
  if (sx0 >= sx1 || sy0 >= sy1) return true;
  XImage* im =
      XGetImage(d, root, sx0, sy0, unsigned(sx1 - sx0), unsigned(sy1 - sy0), AllPlanes, ZPixmap);
  if (!im || kvShotFailed) return false;
  const unsigned long rm = im->red_mask ? im->red_mask : ra.visual->red_mask,
                      gm = im->green_mask ? im->green_mask : ra.visual->green_mask,
                      bm = im->blue_mask ? im->blue_mask : ra.visual->blue_mask;
  const int rs = maskShift(rm), gs = maskShift(gm), bs = maskShift(bm);
  const unsigned long rmax = rm >> rs, gmax = gm >> gs, bmax = bm >> bs;
  auto scale = [](unsigned long v, unsigned long max) {
    return uint8_t(max == 255 ? v : max ? (v * 255 + max / 2) / max : 0);
  };
  const bool fast = im->bits_per_pixel == 32 && rm == 0xff0000 && gm == 0xff00 && bm == 0xff &&
                    im->byte_order == LSBFirst;
  for (int y = 0; y < sy1 - sy0; ++y) {
    uint8_t* q =
        out.rgb.data() + (size_t(sy0 - ay - b.y + y) * size_t(b.w) + size_t(sx0 - ax - b.x)) * 3;
    if (fast) {
      const uint8_t* p =
          reinterpret_cast<const uint8_t*>(im->data) + size_t(y) * size_t(im->bytes_per_line);
      for (int x = 0; x < sx1 - sx0; ++x, p += 4, q += 3) {
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
      }
      continue;
    }
    for (int x = 0; x < sx1 - sx0; ++x, q += 3) {
      const unsigned long v = XGetPixel(im, x, y);
      q[0] = scale((v & rm) >> rs, rmax);
      q[1] = scale((v & gm) >> gs, gmax);
      q[2] = scale((v & bm) >> bs, bmax);
    }
  }
  XDestroyImage(im);
  return true;
}

std::string ppm(const Image& im) {
  std::string s = "P6\n" + std::to_string(im.w) + " " + std::to_string(im.h) + "\n255\n";
  s.append(reinterpret_cast<const char*>(im.rgb.data()), im.rgb.size());
  return s;
}

void putBig(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xff);
}

void chunk(std::string& s, const char* type, const std::string& data) {
  putBig(s, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  s += body;
  putBig(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An 8-bit RGB PNG, quickly compressed.
bool png(const Image& im, std::string& s) {
  std::string raw;
  raw.reserve(size_t(im.h) * (size_t(im.w) * 3 + 1));
  for (int y = 0; y < im.h; ++y) {
    raw += char(0); // no filter
    raw.append(reinterpret_cast<const char*>(im.rgb.data()) + size_t(y) * size_t(im.w) * 3,
               size_t(im.w) * 3);
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::string z(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 1) != Z_OK)
    return false;
  z.resize(n);
  s = "\x89PNG\r\n\x1a\n";
  std::string hdr;
  putBig(hdr, uint32_t(im.w));
  putBig(hdr, uint32_t(im.h));
  hdr += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
  chunk(s, "IHDR", hdr);
  chunk(s, "IDAT", z);
  chunk(s, "IEND", "");
  return true;
}

bool writeFile(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool readFile(const std::string& name, std::string& bytes) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

uint32_t getBig(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A PNG's pixels as 8-bit RGB; false for what it cannot read.
bool decodePng(const std::string& f, Image& im) {
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  if (f.size() < 8 || f.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  uint32_t w = 0, h = 0;
  int depth = 0, type = -1;
  std::string z, palette;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t n = getBig(b + at);
    if (n > f.size() - at - 12) return false;
    const std::string kind = f.substr(at + 4, 4);
    const uint8_t* data = b + at + 8;
    if (kind == "IHDR" && n >= 13) {
      w = getBig(data), h = getBig(data + 4), depth = data[8], type = data[9];
      if (data[12] != 0) return false; // interlaced
    } else if (kind == "PLTE") {
      palette.assign(reinterpret_cast<const char*>(data), n);
    } else if (kind == "IDAT") {
      z.append(reinterpret_cast<const char*>(data), n);
    } else if (kind == "IEND") {
      break;
    }
    at += size_t(n) + 12;
  }
  const int channels = type == 0   ? 1
                       : type == 2 ? 3
                       : type == 3 ? 1
                       : type == 4 ? 2
                       : type == 6 ? 4
                                   : 0;
  const bool depthOk = depth == 8 || depth == 16 ||
                       ((type == 0 || type == 3) && (depth == 1 || depth == 2 || depth == 4));
  if (!channels || !depthOk || w == 0 || h == 0 || w > 100000 || h > 100000) return false;
  const size_t bitsPerPixel = size_t(channels) * size_t(depth);
  const size_t stride = (size_t(w) * bitsPerPixel + 7) / 8,
               bpp = std::max<size_t>(1, bitsPerPixel / 8);
  std::string raw(size_t(h) * (stride + 1), '\0');
  uLongf got = uLongf(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                 reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())) != Z_OK ||
      got != raw.size())
    return false;
  // The rows unfiltered in place.
  auto* r = reinterpret_cast<uint8_t*>(raw.data());
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = r + y * (stride + 1);
    const uint8_t filter = row[0];
    uint8_t* cur = row + 1;
    const uint8_t* up = y ? cur - (stride + 1) : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? cur[i - bpp] : 0, u = up ? up[i] : 0,
                c = (i >= bpp && up) ? up[i - bpp] : 0;
      int add = 0;
      if (filter == 1)
        add = a;
      else if (filter == 2)
        add = u;
      else if (filter == 3)
        add = (a + u) / 2;
      else if (filter == 4) {
        const int p = a + u - c, pa = std::abs(p - a), pb = std::abs(p - u), pc = std::abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
      } else if (filter != 0) {
        return false;
      }
      cur[i] = uint8_t(cur[i] + add);
    }
  }
  im.w = int(w), im.h = int(h);
  im.rgb.assign(size_t(w) * size_t(h) * 3, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = r + y * (stride + 1) + 1;
    for (size_t x = 0; x < w; ++x) {
      // sample k of the pixel, as 8 bits
      auto sample = [&](int k) -> int {
        if (depth == 16) {
          // to the nearest of 8 bits, as ImageMagick's round(255 * v / 65535)
          const uint8_t* v = row + (x * size_t(channels) + size_t(k)) * 2;
          return int((((v[0] << 8) | v[1]) * 255 + 32767) / 65535);
        }
        if (depth == 8) return row[x * size_t(channels) + size_t(k)];
        const size_t bit = x * size_t(depth);
        const int v = (row[bit / 8] >> (8 - depth - int(bit % 8))) & ((1 << depth) - 1);
        return type == 3 ? v : v * 255 / ((1 << depth) - 1);
      };
      uint8_t* q = im.rgb.data() + (y * size_t(w) + x) * 3;
      if (type == 3) {
        const size_t i = size_t(sample(0)) * 3;
        if (i + 3 > palette.size()) return false;
        for (int k = 0; k < 3; ++k) q[k] = uint8_t(palette[i + size_t(k)]);
      } else if (channels <= 2) {
        q[0] = q[1] = q[2] = uint8_t(sample(0));
      } else {
        for (int k = 0; k < 3; ++k) q[k] = uint8_t(sample(k));
      }
    }
  }
  return true;
}

// A binary PPM of 8-bit samples.
bool decodePpm(const std::string& f, Image& im) {
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(f.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 ||
      h <= 0 || w > 100000 || h > 100000)
    return false;
  const size_t start = size_t(used) + 1, n = size_t(w) * size_t(h) * 3;
  if (f.size() < start + n) return false;
  im.w = w, im.h = h;
  im.rgb.assign(f.begin() + long(start), f.begin() + long(start + n));
  return true;
}

// The box of an image, cut to it as `convert -crop` cuts.
Image cut(const Image& in, const Box& want) {
  const int x0 = std::max(0, want.x), y0 = std::max(0, want.y);
  const int x1 = std::min(in.w, want.x + want.w), y1 = std::min(in.h, want.y + want.h);
  Image out;
  out.w = std::max(0, x1 - x0), out.h = std::max(0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    out.rgb.insert(out.rgb.end(), in.rgb.begin() + (long(y) * in.w + x0) * 3,
                   in.rgb.begin() + (long(y) * in.w + x1) * 3);
  return out;
}

int usage() {
  std::fputs("usage: kv_shot WINDOW [WxH+X+Y] [-o FILE] | -dark WINDOW X Y W H |"
             " -pixel SOURCE X Y | -same WINDOW WxH+X+Y FILE |"
             " -count SOURCE WxH+X+Y RLO RHI GLO GHI BLO BHI\n",
             stderr);
  return 2;
}

// A window's argument: "root" or a window id.
bool windowArgument(const char* s) {
  if (std::strcmp(s, "root") == 0) return true;
  char* end = nullptr;
  errno = 0;
  std::strtoul(s, &end, 0);
  return errno == 0 && end && end != s && *end == 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1][0] == '-' ? argv[1] : "";
  const int first = mode.empty() ? 1 : 2; // the source's argument
  if (argc <= first) return usage();
  // The box of the source: a window as the screen shows it, or an image file.
  Display* d = nullptr;
  Window w = 0;
  Image whole;
  const bool fromFile = (mode == "-pixel" || mode == "-count") && !windowArgument(argv[first]);
  if (fromFile) {
    std::string bytes;
    if (!readFile(argv[first], bytes) || !(decodePng(bytes, whole) || decodePpm(bytes, whole))) {
      std::fprintf(stderr, "kv_shot: %s: cannot read the image\n", argv[first]);
      return 2;
    }
  } else {
    d = XOpenDisplay(nullptr);
    if (!d) {
      std::fputs("kv_shot: cannot open the display\n", stderr);
      return 2;
    }
    XSetErrorHandler(kvShotOnError);
    if (!parseWindow(argv[first], d, w)) return usage();
  }
  auto look = [&](const Box* b, Image& out) {
    if (!fromFile) return grab(d, w, b, out);
    out = b ? cut(whole, *b) : whole;
    return true;
  };
  Image im;
  int status = 2;
  if (mode.empty()) {
    Box b;
    const char* file = nullptr;
    bool boxed = false;
    for (int i = first + 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
        file = argv[++i];
      else if (!boxed && parseGeometry(argv[i], b))
        boxed = true;
      else
        return usage();
    }
    if (look(boxed ? &b : nullptr, im)) {
      std::string bytes;
      const std::string name = file ? file : "";
      const bool asPng = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
      if (asPng ? png(im, bytes) : (bytes = ppm(im), true))
        status = file
                     ? (writeFile(name, bytes) ? 0 : 2)
                     : (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 2);
    }
  } else if (mode == "-dark" && argc == first + 5) {
    Box b;
    if (!parseInt(argv[first + 1], b.x) || !parseInt(argv[first + 2], b.y) ||
        !parseInt(argv[first + 3], b.w) || !parseInt(argv[first + 4], b.h) || b.w < 0 || b.h < 0)
      return usage();
    if (look(&b, im)) {
      long n = 0;
      for (size_t i = 0; i < im.rgb.size(); i += 3)
        n += kvshot::nearBlack(im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]);
      std::printf("%ld", n); // no line end, as convert's info: gives it
      status = 0;
    }
  } else if (mode == "-pixel" && argc == first + 3) {
    Box b{0, 0, 1, 1};
    if (!parseInt(argv[first + 1], b.x) || !parseInt(argv[first + 2], b.y)) return usage();
    if (look(&b, im) && im.rgb.size() == 3) {
      std::printf("%d %d %d", im.rgb[0], im.rgb[1], im.rgb[2]);
      status = 0;
    }
  } else if (mode == "-same" && argc == first + 3) {
    Box b;
    std::string bytes;
    if (!parseGeometry(argv[first + 1], b)) return usage();
    if (look(&b, im) && readFile(argv[first + 2], bytes)) status = bytes == ppm(im) ? 0 : 1;
  } else if (mode == "-count" && argc == first + 8) {
    Box b;
    int range[6] = {};
    if (!parseGeometry(argv[first + 1], b)) return usage();
    for (int k = 0; k < 6; ++k)
      if (!parseInt(argv[first + 2 + k], range[k])) return usage();
    if (look(&b, im)) {
      long n = 0;
      for (size_t i = 0; i < im.rgb.size(); i += 3) {
        bool in = true;
        for (int k = 0; k < 3; ++k)
          in = in && im.rgb[i + size_t(k)] >= range[2 * k] &&
               im.rgb[i + size_t(k)] <= range[2 * k + 1];
        n += in;
      }
      std::printf("%ld", n);
      status = 0;
    }
  } else {
    return usage();
  }
  if (d) XCloseDisplay(d);
  return status;
}
