#pragma once
// Writing ECW files through the ECW SDK's compression library, bound at run
// time from the program folder: a bitmap compressed line by line into a
// calibrated ECW file. Without the library nothing is written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_base.h"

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
  // The source bitmap (kept by the caller) and its line width.
  void setBM(const TdibSection* bm);
  // Compresses the source into target: false without the library, for an
  // empty source, a name longer than 259 bytes or a refused opening (its
  // status in error).
  bool saveToFile(const std::string& target);

  double leftX = 0, topY = 0;  // north-west corner, metres
  double mp = 1;               // metres per pixel
  float compressionRatio = 10; // target ratio
  int32_t error = 0;           // status of the last refused opening
  bool abort = false;          // asks the library to stop

private:
  static bool readLine(ecwcsdk::Tclient* client, uint32_t line, float** bands);
  static bool cancel(ecwcsdk::Tclient* client);

  void* h = nullptr;                  // the library; unloaded with the compressor
  ecwcsdk::Tclient* client = nullptr; // allocated by the library
  const TdibSection* fbm = nullptr;   // not owned
  std::vector<float> line[3];         // red, green, blue of one line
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
