// ECW compression: binding the compression library, saveToFile with its
// line reader and cancel check, and NewCalibratedFile with its bounded
// enlargement.
#include "raster/r_ecwCompress.h"

#include <cmath>
#include <cstring>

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
  const std::string lib = os.basedir() + "NCSecwc" + platform::libraryExtension();
  if (!os.FileExists(lib)) return;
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
  const size_t w = bm && bm->ok() ? size_t(bm->width()) : 0;
  for (auto& l : line) l.assign(w, 0);
}

// Line n of the source as red, green and blue floats.
bool TecwCompress::readLine(ecwcsdk::Tclient* client, uint32_t n, float** bands) {
  auto* self = static_cast<TecwCompress*>(client->userData);
  const TdibSection* bm = self->fbm;
  if (!bm || n >= uint32_t(bm->height())) return false;
  for (int32_t i = 0; i < bm->width(); i++) {
    const TColorRef c = bm->pixel(i, int32_t(n));
    bands[0][i] = GetRValue(c);
    bands[1][i] = GetGValue(c);
    bands[2][i] = GetBValue(c);
  }
  return true;
}

bool TecwCompress::cancel(ecwcsdk::Tclient* client) {
  return static_cast<TecwCompress*>(client->userData)->abort;
}

bool TecwCompress::saveToFile(const std::string& target) {
  setproc("saveToFile");
  ProcGuard g(*this);
  if (!fpresent || !client) {
    seterr("ECW images cannot be written on this system");
    return g.fail();
  }
  if (!fbm || !fbm->ok()) {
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
  client->nInOutSizeX = fbm->width();
  client->nInOutSizeY = fbm->height();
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
