// ECW compression: binding the compression library, setBM, setwidth,
// fillLine, saveToFile with its line reader (onFillLine) and cancel check
// (onContinue), and NewCalibratedFile with its bounded
// enlargement.
#include "raster/r_ecwCompress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_library.h"
#include "raster/r_ecwcSdk.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

namespace {

struct TecwcCalls {
  ecwcsdk::TallocClient alloc = nullptr;
  ecwcsdk::TfreeClient dealloc = nullptr;
  ecwcsdk::Topen open = nullptr;
  ecwcsdk::Tcompress compress = nullptr;
  ecwcsdk::TcloseCompress close = nullptr;
};

TecwcCalls ecwcBind(void* h) {
  TecwcCalls c;
  c.alloc = reinterpret_cast<ecwcsdk::TallocClient>(
      platform::librarySymbol(h, "NCSEcwCompressAllocClient"));
  c.dealloc = reinterpret_cast<ecwcsdk::TfreeClient>(
      platform::librarySymbol(h, "NCSEcwCompressFreeClient"));
  c.open = reinterpret_cast<ecwcsdk::Topen>(platform::librarySymbol(h, "NCSEcwCompressOpen"));
  c.compress = reinterpret_cast<ecwcsdk::Tcompress>(platform::librarySymbol(h, "NCSEcwCompress"));
  c.close =
      reinterpret_cast<ecwcsdk::TcloseCompress>(platform::librarySymbol(h, "NCSEcwCompressClose"));
  return c;
}

} // namespace

TecwCompress::TecwCompress() {
  const std::string lib = osFiles().basedir() + "NCSecwc" + platform::libraryExtension();
  if (!osFiles().FileExists(lib)) return;
  h = platform::loadLibrary(lib);
  if (!h) {
    seterr("cannot load the ECW compression library: " + platform::lastError());
    return;
  }
  const TecwcCalls c = ecwcBind(h);
  if (!c.alloc || !c.dealloc || !c.open || !c.compress || !c.close || !(client = c.alloc())) {
    seterr("the ECW compression library cannot be used");
    platform::freeLibrary(h);
    h = nullptr;
    return;
  }
  fpresent = true;
}

TecwCompress::~TecwCompress() {
  if (h) {
    if (client) ecwcBind(h).dealloc(client);
    platform::freeLibrary(h);
  }
}

void TecwCompress::setBM(const TdibSection* bm) {
  fbm = bm;
  const bool ok = bm && bm->ok();
  height = ok ? bm->height() : 0;
  setwidth(ok ? bm->width() : 0);
}

void TecwCompress::setwidth(int32_t width) {
  fwidth = std::max(0, width);
  rowBuf.assign(size_t(fwidth) * 3, 0);
}

void TecwCompress::fillLine(TecwCompress& sender) {
  (void)sender;
  if (!fbm || !fbm->ok() || fline < 0 || fline >= fbm->height()) return;
  const int32_t w = std::min(fwidth, fbm->width());
  if (rowBuf.size() < size_t(fwidth) * 3) rowBuf.assign(size_t(fwidth) * 3, 0);
  if (fbm->bitCount() == 24) {
    std::memcpy(rowBuf.data(), fbm->scanLine(fline), size_t(w) * 3);
    return;
  }
  for (int32_t i = 0; i < w; i++) {
    const TColorRef c = fbm->pixel(i, fline);
    rowBuf[3 * size_t(i)] = GetBValue(c);
    rowBuf[3 * size_t(i) + 1] = GetGValue(c);
    rowBuf[3 * size_t(i) + 2] = GetRValue(c);
  }
}

// The library's request for line n: the line event or fillLine puts it into
// rowBuf, whose bytes become the red, green and blue band values. A line
// event that leaves rowBuf shorter than the line stops the compression.
bool TecwCompress::readLine(ecwcsdk::Tclient* client, uint32_t n, float** bands) {
  auto* self = static_cast<TecwCompress*>(client->userData);
  if (n >= uint32_t(self->height)) return false;
  self->fline = int32_t(n);
  if (self->onFillLine)
    self->onFillLine(*self);
  else
    self->fillLine(*self);
  const size_t w = size_t(self->fwidth);
  if (self->rowBuf.size() < w * 3) return false;
  const uint8_t* row = self->rowBuf.data();
  for (size_t i = 0; i < w; i++) {
    bands[0][i] = row[3 * i + 2];
    bands[1][i] = row[3 * i + 1];
    bands[2][i] = row[3 * i];
  }
  return true;
}

bool TecwCompress::cancel(ecwcsdk::Tclient* client) {
  auto* self = static_cast<TecwCompress*>(client->userData);
  if (self->onContinue) self->onContinue(*self);
  return self->abort;
}

bool TecwCompress::saveToFile(const std::string& target) {
  setproc("saveToFile");
  ProcGuard g(*this);
  if (!fpresent || !client) {
    seterr("ECW images cannot be written on this system");
    return g.fail();
  }
  if ((!onFillLine && (!fbm || !fbm->ok())) || fwidth <= 0 || height <= 0) {
    seterr("an empty bitmap cannot be compressed");
    return g.fail();
  }
  if (target.size() >= sizeof client->szOutputFilename) {
    seterr("the file name is too long for the ECW library");
    return g.fail();
  }
  std::memset(client->szOutputFilename, 0, sizeof client->szOutputFilename);
  std::memcpy(client->szOutputFilename, target.data(), target.size());
  client->fTargetCompression = compressionRatio;
  client->CompressFormat = 4;
  client->nInOutSizeX = fwidth;
  client->nInOutSizeY = height;
  client->nInputBands = 3;
  client->readCallback = readLine;
  client->statusCallback = nullptr;
  client->cancelCallBack = cancel;
  client->userData = this;
  client->fCellIncrementX = mp;
  client->fCellIncrementY = -mp;
  client->fOriginX = leftX;
  client->fOriginY = topY;
  const TecwcCalls c = ecwcBind(h);
  error = c.open(client, false);
  if (error != 0) {
    seterr("the ECW library refused the file (status " + std::to_string(error) + ")");
    return g.fail();
  }
  const int32_t status = c.compress(client);
  c.close(client);
  if (status != 0) {
    seterr("the ECW library could not compress the image (status " + std::to_string(status) + ")");
    return g.fail();
  }
  return true;
}

bool NewCalibratedFile(const std::string& filename, const TdibSection& bm, double leftx,
                       double bottomy, double mp, TzqObject& reporter) {
  TecwCompress c;
  c.setBM(&bm);
  c.leftX = leftx;
  c.topY = bottomy + mp * bm.height();
  c.mp = mp;
  bool ok = c.saveToFile(filename);
  TdibSection big;
  for (int32_t i = 2; !ok && c.error == 60 && i <= kEcwMaxEnlargements + 1; i++) {
    if (!big.create(bm.width() * i, bm.height() * i, 24)) break;
    TdibSection src24;
    const TdibSection* src = &bm;
    if (bm.bitCount() != 24) {
      if (!src24.create(bm.width(), bm.height(), 24)) break;
      for (int32_t y = 0; y < bm.height(); y++)
        for (int32_t x = 0; x < bm.width(); x++) src24.setPixel(x, y, bm.pixel(x, y));
      src = &src24;
    }
    bitmanStretch24(*src, big);
    c.setBM(&big);
    c.mp = mp / i;
    ok = c.saveToFile(filename);
  }
  if (!ok) reporter.seterr(c.err().empty() ? "the ECW file could not be written" : c.err());
  return ok;
}

} // namespace korvane
