#pragma once
// ECW and JPEG 2000 images. These are read through the ECW SDK, a library
// outside the program bound at run time; no such library is available on this
// platform yet, so ecwValid() is false, ECW files report "ECW images cannot
// be read on this system" and extracts write nothing. The size of a JPEG 2000
// file is still read from its codestream header.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_base.h"

namespace korvane {

constexpr const char* kEcwUnavailable = "ECW images cannot be read on this system";

// Size of a JPEG 2000 image (a JP2 file or a bare J2K codestream) from its
// image and tile size marker: width = Xsiz - XOsiz, height = Ysiz - YOsiz,
// bands = Csiz. False for other files or a header cut short.
bool GetJP2Size(const std::string& name, int32_t& width, int32_t& height, int32_t& bands);

class TecwLite : public TzqObject {
public:
  TecwLite();
  ~TecwLite() override;
  const char* moduleName() const override { return "r_ecw"; }

  // Opens a file; without the SDK fname stays empty and err() says why.
  void setname(const std::string& name);
  const std::string& filename() const { return fname; }
  void refreshView();
  void finishView();
  // Reads a window resampled to targetMp into bottom-up 24-bit rows below
  // target (rows of rowL bytes, bufferRows of them). Writes nothing when no
  // file is open; never more than bufferRows rows. Gives rowL.
  int32_t GetExtract(uint8_t* target, int32_t rowL, int32_t bufferRows, int32_t leftx,
                     int32_t topRow, int32_t rightX, int32_t bottomRow, double targetMp);
  double mp() const { return fmperp; }
  bool present() const { return fpresent; }

  std::string fname;
  int32_t bitdepth = 24;
  int32_t fwidth = 0, fheight = 0;
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fmperp = 0;
  double kx1 = 0, ky1 = 0, kx2 = 0, ky2 = 0, kmp = 0;
  bool calibrated = false;

private:
  bool fpresent = false;
};

class TecwMan : public TzqObject {
public:
  TecwMan();
  ~TecwMan() override;
  const char* moduleName() const override { return "r_ecw"; }
  bool present() const { return fpresent; }
  // Extent and metres per pixel of an ECW or JPEG 2000 file; false without the SDK.
  bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                 double& mp);

private:
  std::unique_ptr<TecwLite> fecw;
  bool fpresent = false;
};

// The shared manager, made on first use.
TecwMan& ecwManGet();
// Whether ECW images can be read here.
bool ecwValid();
// Extent of an ECW or JPEG 2000 file; false when it does not exist or cannot be read.
bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2, double& mp);
bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2);

} // namespace korvane
