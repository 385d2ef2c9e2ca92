#pragma once
// Writing ECW files through the ECW SDK's compression library, bound at run
// time from the program folder: a bitmap compressed line by line into a
// calibrated ECW file. Without the library nothing is written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TdibSection;
namespace ecwcsdk {
struct Tclient;
}

class TecwCompress : public TzqObject {
public:
  TecwCompress();
  ~TecwCompress() override;
  const char* moduleName() const override { return "r_ecwCompress"; }

  bool present() const { return fpresent; }
  // The source bitmap (kept by the caller): height from it, its width
  // through setwidth. A null source leaves width and height 0.
  void setBM(const TdibSection* bm);
  // The line width in pixels (below 0 taken as 0); rowBuf becomes width x 3
  // bytes.
  void setwidth(int32_t width);
  // Copies line fline of the source into rowBuf as blue, green, red bytes
  // (the line's first fwidth pixels); nothing without a source or for a line
  // outside it. `sender` is the compressor asking.
  void fillLine(TecwCompress& sender);
  // Compresses fwidth x height lines into target, each line from onFillLine
  // when assigned, else from the source bitmap: false without the library,
  // without a source or line event, for a width or height of 0, a name
  // longer than 259 bytes, a refused opening (its status in error), or when
  // the library stops (cancelled or a line not given).
  bool saveToFile(const std::string& target);

  // Fills rowBuf with line fline (fwidth x 3 bytes, blue, green, red) in
  // place of fillLine; asked once per line, top line first.
  std::function<void(TecwCompress& sender)> onFillLine;
  // Asked before each line; may set abort to stop the compression.
  std::function<void(TecwCompress& sender)> onContinue;

  double leftX = 0, topY = 0;  // north-west corner, metres
  double mp = 1;               // metres per pixel
  float compressionRatio = 10; // target ratio
  int32_t error = 0;           // status of the last refused opening
  bool abort = false;          // asks the library to stop
  int32_t fwidth = 0;          // line width, pixels (set through setwidth)
  int32_t height = 0;          // number of lines
  int32_t fline = 0;           // the line being asked for, 0 at the top
  std::vector<uint8_t> rowBuf; // one line, 3 bytes a pixel (blue, green, red)

private:
  static bool readLine(ecwcsdk::Tclient* client, uint32_t line, float** bands);
  static bool cancel(ecwcsdk::Tclient* client);

  void* h = nullptr;                  // the library; unloaded with the compressor
  ecwcsdk::Tclient* client = nullptr; // allocated by the library
  const TdibSection* fbm = nullptr;   // not owned
  bool fpresent = false;
};

// Writes bm as a calibrated ECW file with the bottom-left corner (leftx,
// bottomy) at mp metres per pixel. An image the library finds too small is
// enlarged 2, 3 ... times (mp divided alike) and tried again, at most
// kEcwMaxEnlargements times. False with the cause in err() of `reporter`.
constexpr int32_t kEcwMaxEnlargements = 8;
bool NewCalibratedFile(const std::string& filename, const TdibSection& bm, double leftx,
                       double bottomy, double mp, TzqObject& reporter);

} // namespace korvane
