#pragma once
// Writers of a 24-bit image that arrives in bands of rows, for pictures too
// large to hold whole: BMP (each band's rows placed at their bottom-up
// offsets), TIFF (libtiff strips, BigTIFF when the pixels pass 2 GiB) and
// JPEG (libjpeg-turbo scanlines). Each writes a temporary file beside the
// target and renames it over the target only when the last row is written,
// so that a failure leaves an earlier file as it was.
//
// The codec libraries stay inside the .cpp file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/image_codec.h"

namespace korvane {

// The largest JPEG side libjpeg takes, in pixels.
constexpr int32_t kJpegMaxSide = 65500;
// The largest pixel block of a BMP file, in bytes (its sizes are 32-bit).
constexpr int64_t kBmpMaxPixelBytes = int64_t(2147483647) - 54;

class TbandImageWriter {
public:
  virtual ~TbandImageWriter() = default; // an unfinished file is removed
  // The next band's rows, from the top down: a 24-bit bitmap of the image's
  // width. False, `why` saying why, for a band of another width or depth,
  // rows past the image's height or a disk that takes no more.
  virtual bool rows(const TdibSection& band, std::string& why) = 0;
  // Ends the file and renames it over the target. False, `why` saying why,
  // when rows are missing or the file cannot be completed; the target is
  // then left as it was.
  virtual bool finish(std::string& why) = 0;
};

// Whether `format` (bmp, tiff or jpeg) holds an image of width x height
// pixels; false, `why` naming the limit, when it does not.
bool bandFormatHolds(TimageFormat format, int32_t width, int32_t height, std::string& why);

// Opens a writer of `target`: none, `why` saying why, for another format, a
// size the format cannot hold, a temporary file that cannot be made or an
// extra TIFF tag (`tiffTags`, TIFF only) that cannot be set.
std::unique_ptr<TbandImageWriter> openBandWriter(TimageFormat format, const std::string& target,
                                                 int32_t width, int32_t height, std::string& why,
                                                 int32_t jpegQuality = 75,
                                                 const std::vector<TtiffTag>& tiffTags = {});

} // namespace korvane
