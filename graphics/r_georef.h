#pragma once
// Image georeferencing: where a raster image lies on the map. Reads and writes
// world files and the calibration block appended to image files, reads GeoTIFF
// tags and British National Grid tile names, and searches an image's sources
// in a fixed order (world file, tile name, GeoTIFF, calibration block), except
// that a TIFF's GeoTIFF tags win over its world file, as in GDAL (a world file
// that disagrees with them is noted in the program log).
//
// A calibration is the image's extent in map units, x1 (left), y1 (bottom),
// x2 (right), y2 (top), the outer pixel borders, and mp, the ground size of one
// pixel's width; x2 = x1 + width x mp and y1 = y2 - height x the pixel height,
// which may differ from mp (non-square pixels): (y2 - y1) / height is the pixel
// height. An uncalibrated image is described in pixels: 0, 0, width, height,
// mp 1. World files follow the convention of every GIS: lines 5 and 6 give the
// centre of the top-left pixel. A rotated, sheared or flipped georeference
// cannot be drawn axis-parallel: it is refused with the cause reported, never
// placed as if unrotated.
// Failures return false with the cause in imageFileError() (r_imageFiles.h).
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct TtiffTag;

// The full search. width and height are in/out: for types whose header is not
// read here (getfiletype 0, PNG among them) the values passed in are the size.
// True when some source calibrates the image. A source that is present but
// refused (rotated, flipped, a projection unit not known) ends the search:
// false with the cause in imageFileError().
bool getCalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                    double& mp, int32_t& width, int32_t& height);
// The same with the size starting at 0.
bool getCalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                    double& mp);
// Left edge, top edge and mp only; uncalibrated gives 0, 0, 1.
bool getCalibration(const std::string& name, double& x1, double& y2, double& mp);

// Name of an image's world file ("bpw", "tfw", "jgw" by type); empty for any
// other type.
std::string worldFileName(const std::string& imageName);
// Reads one world file: mp from line 1 (0 or less read as 1), the pixel height
// mpy from line 4 (negated; 0 read as mp), the outer corner (x1, y2) from the
// pixel centre in lines 5 and 6. Numbers in US survey feet or international
// feet (by the unit of a ".prj" file beside it) become metres. False when the
// file is missing, has fewer than six lines or a line that is no number, has
// rotation terms or rows running upwards, or its ".prj" names a unit that is
// not known.
bool getWorldFile(const std::string& worldName, double& x1, double& y2, double& mp);
bool getWorldFile(const std::string& worldName, double& x1, double& y2, double& mp, double& mpy);
// Writes the world file of an image whose bottom-left corner is (x1, y1), of
// height pixels of mp; width is not used. False (nothing written) for types
// without a world file or when the file cannot be written; an existing world
// file is replaced only once the new one is complete.
bool MakeWorldFile(const std::string& imageName, int32_t width, int32_t height, double x1,
                   double y1, double mp);
// The same for pixels mp wide and mpy high.
bool MakeWorldFile(const std::string& imageName, int32_t width, int32_t height, double x1,
                   double y1, double mp, double mpy);

// 48-bit reals of the calibration block: byte 0 exponent biased by 129 (0:
// the value 0), bytes 1-5 a 39-bit fraction from the least significant byte,
// bit 7 of byte 5 the sign. toReal48 rounds to the nearest fraction and fails
// on values too large for the exponent byte.
bool toReal48(double value, uint8_t out[6]);
double fromReal48(const uint8_t in[6]);

// Appends (or replaces) the 50-byte calibration blocks of an image whose
// top-left corner is (x1, y2); height goes into the block, width is not used.
// The image is changed through a copy beside it that replaces it only when
// complete. False, the file untouched, when it does not exist or cannot be
// copied or replaced.
bool ZQcalibrate(const std::string& name, int32_t width, int32_t height, double x1, double y2,
                 double mp);
// Reads the appended calibration block (versions 3 and 4). False when absent.
bool getZQcalibration(const std::string& name, double& x1, double& y2, double& mp);

// GeoTIFF: the pixel scale (tag 33550, x and y) and the first tie point
// (33922) of the first image directory, or its model transformation (34264)
// without rotation; the tie point's raster position honoured and a
// PixelIsPoint raster type (geo key 1025) moved to pixel corners; size and
// depth (lastDepth) from the same directory. Later directories (overviews,
// further pages) are not read, as in every GeoTIFF reader. True when a pixel scale above 0
// was found; otherwise the extent is in pixels. A rotated or flipped
// georeference is refused with its cause in imageFileError(). Works on
// classic TIFF and BigTIFF.
bool GetGeoTiff(const std::string& name, double& x1, double& y1, double& x2, double& y2, double& mp,
                int32_t& width, int32_t& height, std::string& description);
bool GetGeoTiff(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                double& mp);

// The GeoTIFF tags that place an image whose top-left corner is (x1, y2)
// with pixels mpx wide and mpy high (map units): the pixel scale (33550),
// the tie point of the top-left pixel corner (33922) and the key directory
// (34735) with a PixelIsArea raster type and, for `epsg` 4326 (geographic
// latitude/longitude), a geographic model with that system, for any other
// code above 0 a projected model with it as ProjectedCSTypeGeoKey; 0 names
// no system.
std::vector<TtiffTag> geoTiffTags(double x1, double y2, double mpx, double mpy, int32_t epsg);

// British National Grid tile name (the file name without folder and
// extension) as a box in metres. width > 0 is the pixel width, 0 means read it
// from a BMP, TIFF or JPEG header, < 0 means mp is not computed. False when
// the name is no tile reference or (width >= 0) no pixel width is known.
bool OScalibration(const std::string& name, int32_t width, int32_t height, double& x1, double& y1,
                   double& x2, double& y2, double& mp);
bool OScalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                   double& mp);
bool OScalibration(const std::string& name, double& x1, double& y1, double& x2, double& y2);

// The south-west corner (e, n) and side in metres of a National Grid tile
// named `name` (no folder or extension, either case): two letters (100 km),
// two letters and two digits (`cell`, 10 km unless told), two letters and a
// quadrant NE, NW, SE or SW (50 km), two digits and a quadrant (5 km), four
// digits (1 km) and four digits and a quadrant (500 m). With `longForms` also
// eight digits (a 1 km square by its hectometre corner), four digits and a
// quarter 0..3 (500 m), four digits and two digits 0..3 (250 m), and a 1 km
// name followed by anything longer (the 1 km tile). False, outputs
// untouched, for any other name.
bool gridTileBox(const std::string& name, double& e, double& n, double& side, double cell = 10000,
                 bool longForms = true);

} // namespace korvane
