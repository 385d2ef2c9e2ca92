#pragma once
// MrSID images through the MrSID SDK, bound at run time from a folder the
// caller names: size, bands, extent, metres per pixel and magnification
// range, and any part of the image around a world point decoded at a
// power-of-two magnification near a wanted pixel size. Without the library
// MrSID files do not open and everything else works.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;

class Tsid : public TzqObject {
public:
  // Binds the library "ltidsdk" + the library extension in dir.
  explicit Tsid(const std::string& dir);
  ~Tsid() override;
  const char* moduleName() const override { return "r_sid"; }

  bool valid() const { return fvalid; }
  // Opens a file and reads its description. False (fname empty, the cause in
  // err()) without the library or when the SDK cannot open it.
  bool setname(const std::string& filename);
  // Decodes the scene for a target box of pixels of mp metres centred on the
  // world point (centrex, centrey), clipped to the image; the box becomes the
  // part the scene covers. False for a window outside the image, a scene of
  // no pixels or more than maxScenePixels, or a refused decode.
  bool getScene(TRect& box, double centrex, double centrey, double mp, int32_t& cols,
                int32_t& rows);
  // Decodes and draws into the box of a 24-bit bitmap, scaled to keep its
  // aspect ratio; grey for a one-band image.
  bool draw(TdibSection& target, const TRect& box, double centrex, double centrey, double mp);
  bool DrawToBMP(TdibSection& target, double centrex, double centrey, double mp);
  // The power-of-two magnification for an image of fmpp metres per pixel
  // drawn at mp, m = fmpp / mp: coarser (m < 1) 1 / o for the first power of
  // two o >= 1 / m; finer (m > 1) the largest power of two not above m; 1
  // when equal.
  static double magnification(double fmpp, double mp);

  std::string fname;
  uint32_t fwidth = 0, fheight = 0;
  uint16_t bands = 0;
  int32_t Colour = 0, dataType = 0;
  double fminx = 0, fminy = 0, fmaxx = 0, fmaxy = 0; // extent, map units
  double fmpp = 0;                                   // metres per pixel
  double minMag = 0, maxMag = 0;
  double lastMagnification = 0; // of the last decoded scene
  int64_t maxScenePixels = int64_t(1) << 28;

private:
  void closeImage();

  void* sidH = nullptr; // library handle; never unloaded
  void* pt = nullptr;   // the SDK's image
  bool fvalid = false;
  std::vector<uint8_t> b1, b2, b3; // band buffers of the last scene
};

} // namespace korvane
