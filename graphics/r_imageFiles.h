#pragma once
// Image file probing: the raster type of a file from its name, and the size in
// pixels and bit depth of BMP, JPEG, PNG and TIFF images read from their first
// bytes without decoding pixels; whether the raster code accepts an image.
//
// Sizes are 32-bit signed pixel counts. Every header size, offset and count is
// checked against the file: a file that is cut short or lies about itself
// gives false with the cause in imageFileError(), never a read past its end.
// The stream forms read from the stream's start; the stream must be seekable.
#include <cstdint>
#include <istream>
#include <string>

namespace korvane {

// Bit depth found by the most recent header read that reports one (BMP, TIFF,
// JPEG and GeoTIFF reads); read it right after the probe.
extern int32_t lastDepth;

// The eight bytes that begin every PNG file.
using TPNGSig = uint8_t[8];
inline constexpr uint8_t ValidSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Cause of the last failure of a probe or calibration routine; empty after a success.
const std::string& imageFileError();

// Raster file-type code from the end of a name: "tif"/"iff" 4, "jpg" or
// "jpeg" 5, "bmp" 3, "jp2" 100, "j2k" 210, "ecw" 14, "les" 215 (tile sets);
// 0 for anything else. Case is ignored; no dot is needed.
int32_t getfiletype(const std::string& name);

// True when the file begins with FF D8 / with the PNG signature.
bool isJpeg(const std::string& name);
bool isPNG(const std::string& name);

// Size from the first start-of-frame segment (codes C0 to C3) and lastDepth =
// 8 x components. False when the file cannot be read or no such frame lies
// before the end. The stream form leaves the position after the frame header
// on success and at 0 otherwise.
bool GetJPGSize(const std::string& name, int32_t& width, int32_t& height);
bool GetJPGSize(std::istream& s, int32_t& width, int32_t& height);

// Size from the PNG header chunk (32-bit values). Outputs are set only when
// the signature and header chunk are valid.
bool GetPNGSize(const std::string& name, int32_t& width, int32_t& height);
bool GetPNGSize(std::istream& s, int32_t& width, int32_t& height);

// Size from the BMP information header: the height as stored (negative for a
// top-down BMP); depth = bit count, 0 read as 24, also put in lastDepth. A file
// that cannot be read leaves the outputs unchanged.
bool GetBmpSize(const std::string& name, int32_t& width, int32_t& height);
bool GetBmpSize(const std::string& name, int32_t& width, int32_t& height, int32_t& depth);
bool GetBmpSize(std::istream& s, int32_t& width, int32_t& height, int32_t& depth);

// Size and depth (samples per pixel x bits of the first sample; 1 and 1 when
// the tags are absent) from the first TIFF directory; depth also into
// lastDepth. On failure width and height are -1 and depth 1.
bool GetTifSize(const std::string& name, int32_t& width, int32_t& height);
bool GetTifSize(const std::string& name, int32_t& width, int32_t& height, int32_t& depth);
bool GetTifSize(std::istream& s, int32_t& width, int32_t& height, int32_t& depth);
// Bit depth of a TIFF file; 1 when it cannot be read.
int32_t getTiffDepth(const std::string& name);

// Whether the raster code accepts the image: a BMP or TIFF of depth 1, 8, 24
// or 32, or any name of type JPEG or ECW (not opened). Sets lastDepth (24
// unless a BMP or TIFF header gives another).
bool recognised(const std::string& name);

} // namespace korvane
