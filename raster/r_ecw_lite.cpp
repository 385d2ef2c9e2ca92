// ECW and JPEG 2000 images: GetJP2Size, the run-time binding of the ECW SDK,
// TecwLite, TecwMan, TecwWrite, ecwManGet, ecwValid, getBounds.
#include "raster/r_ecw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/r_base.h"
#include "foundation/r_desktop.h"
#include "foundation/r_log.h"
#include "raster/r_ecwSdk.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_imageSource.h"
#include "platform/core/byte_order.h"
#include "platform/core/pl_error.h"
#include "platform/shell/sh_library.h"
#include "platform/shell/sh_process.h"
#include "platform/core/pl_stream.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

std::unique_ptr<TecwMan> gecwMan;

// The one binding of the SDK shared by every reader.
struct Tsdk {
  platform::TlibraryHandle handle = nullptr;
  ecwsdk::TNCSOpenFileViewW open = nullptr;
  ecwsdk::TNCSGetViewFileInfo info = nullptr;
  ecwsdk::TNCSSetFileView setView = nullptr;
  ecwsdk::TNCSReadViewLineBGR readBGR = nullptr;
  ecwsdk::TNCSReadViewLineBGRA readBGRA = nullptr;
  ecwsdk::TNCSCloseFileView closeView = nullptr;
};
Tsdk sdk;

std::string sdkPath() {
  return osFiles().basedir() + "NCSecw" + platform::libraryExtension();
}

template <typename F> bool entry(F& f, const char* name) {
  f = reinterpret_cast<F>(platform::librarySymbol(sdk.handle, name));
  return f != nullptr;
}

enum class Tbind { bound, notInstalled, failed };

// Binds the SDK when its library lies in the program folder. A library that
// lacks any of the six calls is not used: calling a missing one would crash.
Tbind bindSdk() {
  if (sdk.handle) return Tbind::bound;
  const std::string path = sdkPath();
  if (!osFiles().FileExists(path)) return Tbind::notInstalled;
  sdk.handle = platform::loadedLibrary(path);
  if (!sdk.handle) sdk.handle = platform::loadLibrary(path);
  if (!sdk.handle) return Tbind::failed;
  if (entry(sdk.open, "NCSOpenFileViewW") && entry(sdk.info, "NCSGetViewFileInfo") &&
      entry(sdk.setView, "NCSSetFileView") && entry(sdk.readBGR, "NCSReadViewLineBGR") &&
      entry(sdk.readBGRA, "NCSReadViewLineBGRA") && entry(sdk.closeView, "NCSCloseFileView"))
    return Tbind::bound;
  const std::string cause = platform::lastError();
  platform::freeLibrary(sdk.handle);
  sdk = Tsdk{};
  platform::setLastError(cause);
  return Tbind::failed;
}

// Nearest whole number, an exact half going to the even neighbour.
double roundEvenEcw(double v) {
  return std::nearbyint(v);
}

std::u16string utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      cp = (c & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = (c & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = (c & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 |
           (s[i + 3] & 0x3Fu);
      n = 4;
    }
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp > 0xFFFF ? 0xFFFD : cp);
    }
    i += n;
  }
  return out;
}

// Codestream from position pos: SOC (FF 4F), then SIZ (FF 51): 16-bit length,
// 16-bit Rsiz, 32-bit Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz,
// 16-bit Csiz; all big-endian.
bool sizFrom(imgfile::Tsource& src, int64_t pos, int32_t& w, int32_t& h, int32_t& bands) {
  uint8_t b[42];
  if (!src.readAt(pos, b, 42) || b[0] != 0xFF || b[1] != 0x4F || b[2] != 0xFF || b[3] != 0x51)
    return imgfile::fail("no JPEG 2000 size marker");
  const uint32_t xs = loadBe32(b + 8), ys = loadBe32(b + 12), xo = loadBe32(b + 16),
                 yo = loadBe32(b + 20);
  if (xs <= xo || ys <= yo || xs - xo > 0x7FFFFFFF || ys - yo > 0x7FFFFFFF)
    return imgfile::fail("JPEG 2000 header gives an invalid size");
  w = int32_t(xs - xo);
  h = int32_t(ys - yo);
  bands = loadBe16(b + 40);
  return true;
}

} // namespace

bool GetJP2Size(const std::string& name, int32_t& width, int32_t& height, int32_t& bands) {
  platform::TregularFileIn f(name);
  if (!f) return imgfile::fail("cannot open \"" + name + "\": " + f.why());
  imgfile::Tsource src(f);
  uint8_t h[12];
  if (!src.readAt(0, h, 12)) return imgfile::fail("JPEG 2000 header cut short");
  if (h[0] == 0xFF && h[1] == 0x4F) return sizFrom(src, 0, width, height, bands);
  static const uint8_t sig[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (std::memcmp(h, sig, 12) != 0) return imgfile::fail("not a JPEG 2000 file");
  // Boxes: 32-bit length (1: a 64-bit length follows; 0: to the end), 4-byte type.
  int64_t pos = 12;
  for (int guard = 0; guard < 10000; ++guard) {
    uint8_t bx[16];
    if (!src.readAt(pos, bx, 8)) break;
    uint64_t len = loadBe32(bx);
    int64_t head = 8;
    if (len == 1) {
      if (!src.readAt(pos + 8, bx + 8, 8)) break;
      len = loadBe64(bx + 8);
      head = 16;
    } else if (len == 0) {
      len = uint64_t(src.size() - pos);
    }
    if (std::memcmp(bx + 4, "jp2c", 4) == 0) return sizFrom(src, pos + head, width, height, bands);
    if (len < uint64_t(head) || len > uint64_t(src.size() - pos)) break;
    pos += int64_t(len);
  }
  return imgfile::fail("JPEG 2000 file has no codestream");
}

// ---------------------------------------------------------------------------
TecwLite::TecwLite() {
  fpresent = bindSdk() == Tbind::bound;
}

TecwLite::~TecwLite() {
  clear();
}

void TecwLite::clear() {
  finishView();
  fname.clear();
}

bool TecwLite::openView() {
  std::u16string name = utf16(fname);
  void* v = nullptr;
  if (sdk.open(name.c_str(), &v, nullptr) != 0 || !v) {
    seterr("the ECW library cannot open \"" + fname + "\"");
    return false;
  }
  ecwsdk::TViewInfo* info = nullptr;
  sdk.info(v, &info);
  if (!info || info->nSizeX <= 0 || info->nSizeY <= 0 || info->nBands <= 0 ||
      !std::isfinite(info->fCellIncrementX) || !std::isfinite(info->fCellIncrementY) ||
      info->fCellIncrementX <= 0 || info->fCellIncrementY == 0 || !std::isfinite(info->fOriginX) ||
      !std::isfinite(info->fOriginY)) {
    sdk.closeView(v);
    seterr("\"" + fname + "\" gives no valid size or cell size");
    return false;
  }
  view = v;
  FileInfo = info;
  return true;
}

void TecwLite::setname(const std::string& name) {
  clear();
  if (!fpresent) {
    seterr(kEcwUnavailable);
    return;
  }
  fname = name;
  if (!openView()) {
    fname.clear();
    return;
  }
  const ecwsdk::TViewInfo& fi = *FileInfo;
  calibrated = fi.szProjection != nullptr && std::strcmp(fi.szProjection, "RAW") != 0;
  bandList.assign(std::max<size_t>(4, size_t(fi.nBands)), 0);
  bandList[1] = 1;
  bandList[2] = 2;
  fwidth = fi.nSizeX;
  fheight = fi.nSizeY;
  bitdepth = 8 * fi.nBands;
  const double f = fi.eCellSizeUnits == 3 ? 0.3048 : 1.0;
  fmperp = fi.fCellIncrementX * f;
  fx1 = fi.fOriginX * f;
  fy2 = fi.fOriginY * f;
  fx2 = fx1 + fi.nSizeX * fi.fCellIncrementX * f;
  fy1 = fy2 - fi.nSizeY * std::fabs(fi.fCellIncrementY) * f;
  kx1 = ky1 = kx2 = ky2 = kmp = 0;
  if (!calibrated && !OScalibration(name, fwidth, fheight, kx1, ky1, kx2, ky2, kmp))
    kx1 = ky1 = kx2 = ky2 = kmp = 0;
}

void TecwLite::refreshView() {
  finishView();
  if (!fpresent || fname.empty()) return;
  openView();
}

void TecwLite::finishView() {
  if (view) sdk.closeView(view);
  view = nullptr;
  FileInfo = nullptr;
}

bool TecwLite::prepareView(int32_t width, int32_t height, double x1, double y1, double mp) {
  if (!view || !(mp > 0) || width <= 0 || height <= 0) return false;
  const ecwsdk::TViewInfo& fi = *FileInfo;
  x1 = roundEvenEcw(x1 / mp) * mp;
  y1 = roundEvenEcw(y1 / mp) * mp;
  const double x2 = x1 + width * mp, y2 = y1 + height * mp;
  if (!(fx2 > x1 && x2 > fx1 && fy2 > y1 && y2 > fy1)) return false;
  const double f = fi.eCellSizeUnits == 3 ? 0.3048 : 1.0;
  const double cx = fi.fCellIncrementX * f, cy = std::fabs(fi.fCellIncrementY) * f;
  const double ox = fi.fOriginX * f, oy = fi.fOriginY * f;
  // Clamped while still real, so that far windows cannot overflow the integers.
  const auto cell = [](double v, double hi) {
    return int64_t(std::clamp(roundEvenEcw(v), -1.0, hi));
  };
  // Cell edges: l, t the first cell, r, b one past the last; the SDK takes
  // the last cell itself (inclusive), so a window of n cells is read as n.
  int64_t l = cell((x1 - ox) / cx, fi.nSizeX), t = cell((oy - y2) / cy, fi.nSizeY);
  int64_t r = cell((x2 - ox) / cx, fi.nSizeX), b = cell((oy - y1) / cy, fi.nSizeY);
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, fi.nSizeX);
  b = std::min<int64_t>(b, fi.nSizeY);
  if (!(r > l && b > t)) return false;
  if (cx > mp || cy > mp) {
    wid = int32_t(r - l);
    hei = int32_t(b - t);
  } else {
    wid = int32_t(roundEvenEcw(double(r - l) * cx / mp));
    hei = int32_t(roundEvenEcw(double(b - t) * cy / mp));
  }
  if (wid <= 0 || hei <= 0) return false;
  return sdk.setView(view, uint32_t(fi.nBands), bandList.data(), uint32_t(l), uint32_t(t),
                     uint32_t(r - 1), uint32_t(b - 1), uint32_t(wid), uint32_t(hei)) == 0;
}

int32_t TecwLite::getNextLine(uint8_t* line) {
  if (!view || !line || wid <= 0) return -1;
  if (bitdepth != 32) return sdk.readBGR(view, line);
  std::vector<uint32_t> four(size_t(wid), 0);
  const int32_t status = sdk.readBGRA(view, four.data());
  for (size_t k = 0; k < four.size(); ++k) std::memcpy(line + 3 * k, &four[k], 3);
  return status;
}

// The output is n + 1 pixels wide, n being the whole number of wanted pixels
// across the window, with the pixel shrunk to fit; its height follows at the
// same pixel size. Line i of the view (top first) goes to row th - 1 - i.
int32_t TecwLite::GetExtract(uint8_t* target, int32_t rowL, int32_t bufferRows, int32_t leftx,
                             int32_t topRow, int32_t rightX, int32_t bottomRow, double targetMp) {
  if (!view || !target || rowL <= 0 || bufferRows <= 0) {
    if (!fpresent) seterr(kEcwUnavailable);
    return rowL;
  }
  double tm = targetMp;
  if (kmp > 0) tm = tm * fmperp / kmp;
  const double x0 = fx1 + leftx * fmperp;
  const double y0 = fy1 + double(fheight - bottomRow) * fmperp;
  const double W = double(rightX - leftx) * fmperp;
  if (!(W > 0) || !(tm > 0) || bottomRow <= topRow) return rowL;
  const double n = roundEvenEcw(W / tm);
  if (!(n >= 0) || n > 1e6) return rowL;
  const double mp = W / (n + 1);
  const double twr = roundEvenEcw(W / mp),
               thr = roundEvenEcw(double(bottomRow - topRow) * fmperp / mp);
  if (!(thr >= 1) || thr > 1e7) return rowL;
  const int32_t tw = int32_t(twr), th = int32_t(thr);
  if (!prepareView(tw, th, x0, y0, mp)) return rowL;

  const size_t rowBytes = size_t(rowL);
  const bool fourBands = bitdepth == 32;
  std::vector<uint32_t> line4;
  std::vector<uint8_t> line3;
  if (fourBands) line4.assign(size_t(std::max(wid, tw)), 0);
  // Rows the SDK could overrun, or that lie above the caller's buffer, are
  // read into a scratch line so the view still advances.
  if (!fourBands && size_t(wid) * 3 > rowBytes) line3.assign(size_t(wid) * 3, 0);
  std::vector<uint8_t> skip;
  const int32_t lines = std::min(th, hei);
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t row = th - 1 - i;
    uint8_t* dst = row < bufferRows ? target + size_t(row) * rowBytes : nullptr;
    if (fourBands) {
      sdk.readBGRA(view, line4.data());
      if (!dst) continue;
      const size_t px = std::min(size_t(tw), rowBytes / 3);
      for (size_t k = 0; k < px; ++k) std::memcpy(dst + 3 * k, &line4[k], 3);
    } else if (!dst || !line3.empty()) {
      if (line3.empty()) {
        if (skip.empty()) skip.assign(size_t(wid) * 3, 0);
        sdk.readBGR(view, skip.data());
        continue;
      }
      sdk.readBGR(view, line3.data());
      if (dst) std::memcpy(dst, line3.data(), rowBytes);
    } else {
      sdk.readBGR(view, dst);
    }
  }
  return rowL;
}

int32_t TecwLite::GetExtract(uint8_t* target, int32_t bufferRows, int32_t leftx, int32_t topRow,
                             int32_t rightX, int32_t bottomRow, double targetMp) {
  const double px = roundEvenEcw(double(rightX - leftx) * fmperp / targetMp);
  int32_t rowL = 0;
  if (px > 0 && px < 1e7) rowL = (int32_t(px) * 3 + 3) / 4 * 4;
  return GetExtract(target, rowL, bufferRows, leftx, topRow, rightX, bottomRow, targetMp);
}

// ---------------------------------------------------------------------------
TecwMan::TecwMan() {
  const Tbind b = bindSdk();
  fpresent = b == Tbind::bound;
  if (b == Tbind::failed) {
    yo("failed to load ECW library");
    korvane::log("Tecwman failed " + platform::lastError());
  }
}

TecwMan::~TecwMan() = default;

bool TecwMan::getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                        double& mp) {
  if (!fpresent) {
    seterr(kEcwUnavailable);
    return imgfile::fail(kEcwUnavailable);
  }
  if (!osFiles().FileExists(name)) return imgfile::fail("no file \"" + name + "\"");
  if (!fecw) fecw = std::make_unique<TecwLite>();
  fecw->setname(name);
  if (fecw->fname.empty()) return imgfile::fail(fecw->err());
  if (fecw->calibrated || fecw->kmp == 0) {
    x1 = fecw->fx1;
    y1 = fecw->fy1;
    x2 = fecw->fx2;
    y2 = fecw->fy2;
    mp = fecw->fmperp;
  } else {
    x1 = fecw->kx1;
    y1 = fecw->ky1;
    x2 = fecw->kx2;
    y2 = fecw->ky2;
    mp = fecw->kmp;
  }
  return true;
}

int32_t TecwMan::add(const std::string& name) {
  if (!fpresent) return 0;
  for (const auto& [id, entry] : files)
    if (entry.first == name) return id;
  auto e = std::make_unique<TecwLite>();
  e->setname(name);
  if (e->fname.empty()) return 0;
  const int32_t id = nextId++;
  files[id] = {name, std::move(e)};
  return id;
}

TecwLite* TecwMan::getitem(int32_t id) const {
  const auto it = files.find(id);
  return it == files.end() ? nullptr : it->second.second.get();
}

void TecwMan::close(int32_t id) {
  files.erase(id);
}

void TecwMan::close(const std::string& name) {
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->second.first == name) {
      files.erase(it);
      return;
    }
}

// ---------------------------------------------------------------------------
void TecwWrite::doFinish(TzqObject*) {
  if (appState().wm_korvane != 0 && uint32_t(os.lastWindowsMessage) == appState().wm_korvane)
    fsuccess = os.lastLparam == 1;
}

void TecwWrite::run(const std::string& source, const std::string& target, bool withWindow) {
  const std::string writer = osFiles().basedir() + "ecwWrite";
  if (!osFiles().FileExists(writer) || !osFiles().FileExists(source)) return;
  osFiles().deletefile(target);
  std::vector<std::string> args{writer, source, target};
  if (withWindow) {
    args.push_back(std::to_string(desktopMainWindowHandle()));
  }
  const int64_t pid = platform::startProgram(args);
  if (pid < 0) {
    log("ecwWrite failed to start: " + platform::lastError());
    return;
  }
  int32_t code = -1;
  platform::TwaitResult w = platform::TwaitResult::running;
  while ((w = platform::waitProgram(pid, 20, &code)) == platform::TwaitResult::running)
    desktopProcessMessages();
  if (w == platform::TwaitResult::ended) fsuccess = code == 0;
}

void TecwWrite::convert(const std::string& source, const std::string& target) {
  const TNotifyEvent kept = os.onWmKorvane;
  os.onWmKorvane = [this](TzqObject* sender) { doFinish(sender); };
  run(source, target, true);
  os.onWmKorvane = kept;
}

void TecwWrite::convert(const std::string& sourceFolder, int32_t fileType,
                        const std::string& targetFolder) {
  if (!osFiles().FileExists(osFiles().basedir() + "ecwWrite") ||
      !osFiles().DirectoryExists(sourceFolder))
    return;
  TStrings items;
  osFiles().FileList(sourceFolder, osFileTypes().getEXT(fileType), items);
  const int32_t count = int32_t(items.size());
  const TNotifyEvent kept = os.onWmKorvane;
  os.onWmKorvane = [this](TzqObject* sender) { doFinish(sender); };
  for (int32_t i = 0; i < count; ++i) {
    const std::string source = items[i];
    const std::string stem = std::filesystem::path(source).stem().string();
    run(source, targetFolder + stem + ".ecw", i == count - 1);
  }
  os.onWmKorvane = kept;
}

TecwMan& ecwManGet() {
  if (!gecwMan) gecwMan = std::make_unique<TecwMan>();
  return *gecwMan;
}

void ecwUnload() {
  gecwMan.reset();
  platform::freeLibrary(sdk.handle);
  sdk = Tsdk{};
}

bool ecwValid() {
  return ecwManGet().present();
}

bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2,
               double& mp) {
  if (!osFiles().FileExists(name)) return imgfile::fail("no file \"" + name + "\"");
  return ecwManGet().getBounds(name, x1, y1, x2, y2, mp);
}

bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2) {
  double mp = 0;
  return getBounds(name, x1, y1, x2, y2, mp);
}

} // namespace korvane
