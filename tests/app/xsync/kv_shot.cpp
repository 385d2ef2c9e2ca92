// kv_shot: screen grabs for the program sessions, read straight from the X
// server in place of an ImageMagick `import` and `convert` for each look.
//
//   kv_shot SOURCE [GEOMETRY] [-o FILE]
//       the source's pixels (or the box GEOMETRY, "WxH+X+Y" in it, cut to it
//       as `convert -crop` cuts) as a binary PPM on the standard output, or
//       into FILE: a PNG when its name ends in ".png", else a PPM
//   kv_shot -dark SOURCE X Y W H
//       the number of near-black pixels in that box (kv_shot_pixels.h)
//   kv_shot -pixel SOURCE X Y
//       "R G B" (0-255) of one pixel
//   kv_shot -same WINDOW GEOMETRY FILE
//       exit 0 when the box shows exactly the pixels of FILE, a PPM written by
//       kv_shot; 1 when it does not
//   kv_shot -count SOURCE GEOMETRY RLO RHI GLO GHI BLO BHI
//       the number of pixels of the box whose red, green and blue (0-255)
//       each lie within their inclusive range
//   kv_shot -diff SOURCE GEOMETRY FILE [FUZZ]
//       the number of pixels of the box that differ from the same box of the
//       image FILE by more than FUZZ percent (default 0), as
//       `compare -metric AE -fuzz` counts them (tests/common/kv_image.h)
//
// SOURCE is a window or an image file: a PNG (8 or 16 bits, or fewer for
// grey and palette images, not interlaced; alpha is left out, as
// ImageMagick's r, g and b leave it) or a binary PPM.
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
#include "tests/common/kv_image.h"

namespace {

using kvimage::Box;
using kvimage::Image;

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

int usage() {
  std::fputs("usage: kv_shot SOURCE [WxH+X+Y] [-o FILE] | -dark SOURCE X Y W H |"
             " -pixel SOURCE X Y | -same WINDOW WxH+X+Y FILE |"
             " -count SOURCE WxH+X+Y RLO RHI GLO GHI BLO BHI |"
             " -diff SOURCE WxH+X+Y FILE [FUZZ]\n",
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
  const bool fromFile = mode != "-same" && !windowArgument(argv[first]);
  if (fromFile) {
    if (!kvimage::readImage(argv[first], whole)) {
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
    out = b ? kvimage::cut(whole, *b) : whole;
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
    if (look(&b, im) && kvimage::readFile(argv[first + 2], bytes))
      status = bytes == ppm(im) ? 0 : 1;
  } else if (mode == "-diff" && (argc == first + 3 || argc == first + 4)) {
    Box b;
    double fuzz = 0;
    char* end = nullptr;
    if (!parseGeometry(argv[first + 1], b)) return usage();
    if (argc == first + 4 &&
        ((fuzz = std::strtod(argv[first + 3], &end)) < 0 || !end || end == argv[first + 3] || *end))
      return usage();
    Image other;
    if (!kvimage::readImage(argv[first + 2], other)) {
      std::fprintf(stderr, "kv_shot: %s: cannot read the image\n", argv[first + 2]);
    } else if (look(&b, im)) {
      const long n = kvimage::differing(im, kvimage::cut(other, b), fuzz);
      if (n >= 0) {
        std::printf("%ld", n);
        status = 0;
      } else {
        std::fputs("kv_shot: the two boxes differ in size\n", stderr);
      }
    }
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
