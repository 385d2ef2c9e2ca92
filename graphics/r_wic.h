#pragma once
// Image access for raster layers, the image manager, tile building and
// previews: Twic names an image (a file, an encoded image in memory, or a
// bitmap) and hands out pixel rectangles of it in 24-bit BGR or 1-bit rows,
// samples pixels, draws the calibrated image into a map view, fits it into a
// box and saves it or a part of it with a world file. Decoding runs on the
// platform's image codecs; a tiled or striped TIFF is read block by block, so
// an extract decodes only the tiles it touches, other formats are decoded once
// and kept until release().
//
// All Twic objects share one extract buffer and two work bitmaps (wicBase):
// an extract stays valid only until the next reading operation of any Twic.
// Scaled drawing goes through the shared smoothing drawer wicBase.smooth and
// its mask. Failures return false, nil or an empty rectangle with the cause in err().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tbitmap;
class Tcanvas;
class TrawBitmap24;
class Tview;
class TtiffReader;
class TdibSection;
class TbmSmooth;
class Tbm24;

// The shared work state of image access; one instance, made on first use.
class TwicBase : public TzqObject {
public:
  TwicBase();
  ~TwicBase() override;
  const char* moduleName() const override { return "r_wic"; }

  std::unique_ptr<Tbitmap> bm;       // 24-bit work bitmap
  std::unique_ptr<Tbitmap> mono;     // 1-bit work bitmap
  std::unique_ptr<TbmSmooth> smooth; // the smoothing drawer (and mask) of every scaled draw
  std::vector<uint8_t> buf;          // the shared extract buffer; grows, never shrinks
};

// The shared instance; made when missing.
TwicBase& wicBaseGet();
// Frees the shared instance (program end; tests).
void wicBaseFree();

// The decoder: one image decoded (or, for TIFF, opened for block reads).
class Twic2 : public TzqObject {
public:
  explicit Twic2(const std::string& name);
  // An encoded image in memory; the caller keeps the bytes alive.
  Twic2(const uint8_t* data, size_t len);
  ~Twic2() override;
  const char* moduleName() const override { return "r_wic"; }

  bool ok() const { return fok; }
  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  // Copies the rectangle (right and bottom exclusive, inside the image) into
  // wicBase.buf as top-down rows of 24-bit BGR, or of 1 bit (set bit white)
  // when mono; returns the row length (width x 3, or whole bytes of the bits
  // rounded up to 4), -1 on failure.
  int32_t getExtract(int32_t left, int32_t top, int32_t right, int32_t bottom, bool mono);
  // Rows of one strip or tile of a TIFF page (the page's height for a single
  // strip); 0 for an image decoded whole.
  int32_t blockHeight() const;
  // The colour of a GeoTIFF's NoData value (its GDAL_NODATA tag) for 8-bit
  // grey or colour samples without alpha: the value in every channel, red in
  // bits 0-7; -1 when there is none.
  int32_t noDataColour() const { return fnoData; }
  // Encodes the decoded image by the type of the name (BMP, TIFF, JPEG, PNG;
  // other types in the format it was read in).
  bool SaveAs(const std::string& name);
  // Encodes into memory by file-type code; other codes give the read format.
  bool SaveAs(std::vector<uint8_t>& out, int32_t typeCode);

private:
  bool decodeAll();  // the whole image into fimage (TIFF read on demand)
  void readNoData(); // fnoData from the TIFF's GDAL_NODATA tag
  bool window(const TRect& r, bool mono, TdibSection& out);

  bool fok = false;
  int32_t fwidth = 0, fheight = 0;
  int32_t fformat = 0; // platform TimageFormat of the source
  int32_t fnoData = -1;
  std::unique_ptr<TdibSection> fimage;
  std::unique_ptr<TtiffReader> ftiff;
};

class Twic : public TzqObject {
public:
  // An image file; an empty name gives an empty image.
  explicit Twic(const std::string& name);
  // An encoded image in memory of the given file-type code; the caller keeps
  // the bytes alive.
  Twic(const std::vector<uint8_t>* mem, int32_t typeCode);
  // A bitmap in memory (kept as a BMP image); 1-bit bitmaps set mono.
  explicit Twic(Tbitmap& bitmap);
  explicit Twic(TrawBitmap24& bitmap);
  ~Twic() override;
  const char* moduleName() const override { return "r_wic"; }

  // Another file: type, size, depth and calibration.
  void changeFile(const std::string& name);
  // Another image in memory: type and size; the calibration stays.
  void changeMem(const std::vector<uint8_t>* mem, int32_t typeCode);
  // Frees the decoder and an owned memory image.
  void release();

  // Decodes the rectangle (clamped; right and bottom exclusive) in colour into
  // the shared buffer. False when the clamped rectangle is empty.
  bool getBuf(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The rectangle / whole image in the 24-bit (1-bit) work bitmap; nullptr when empty.
  Tbitmap* getImage(int32_t left, int32_t top, int32_t right, int32_t bottom);
  Tbitmap* getImage();
  Tbitmap* getMonoImage(int32_t left, int32_t top, int32_t right, int32_t bottom);
  Tbitmap* getMonoImage();

  // A pixel of the last extract (column, row relative to it); false outside
  // it. The Tbgr form is false for mono images.
  bool getPixel(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b) const;
  bool getPixel(int32_t col, int32_t row, Tbgr& c) const;
  // Bilinear sample of the last colour extract at fractional coordinates;
  // pixels outside the extract weigh nothing; white when none is inside.
  void getPixelD(double col, double row, Tbgr& c) const;
  // The same sample as separate red, green and blue bytes.
  void getPixelD(double col, double row, uint8_t& r, uint8_t& g, uint8_t& b) const;

  // The image's NoData colour (Twic2::noDataColour); -1 for none.
  int32_t noDataColour();
  // Draws the calibrated image into a view (axis-parallel); true when it
  // overlaps the view's world box. NoData pixels leave the view as it was. The source window is
  // decoded and resampled a band of rows at a time (whole strips or tiles), never held whole;
  // afterwards the last extract is the last band.
  bool Draw(Tview& view);
  // Draws a pixel rectangle scaled into a canvas rectangle.
  bool Draw(Tcanvas& canvas, const TRect& source, const TRect& target);
  // Copies a pixel rectangle unscaled to the canvas at (0, 0).
  bool DrawExtract(Tcanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Draws a pixel rectangle scaled into a rectangle of a 24-bit bitmap.
  bool DrawExtract(Tbitmap& bm, const TRect& target, const TRect& source);
  bool DrawExtract(Tbm24& bm, const TRect& target, const TRect& source);
  // Draws the whole image into the box keeping its proportions; the rectangle
  // used, empty for a box under 20 pixels either way.
  TRect BitmapToBox(Tcanvas& canvas, const TRect& box);

  // The whole image / a rectangle copied into the given bitmap.
  bool getAsBm(Tbitmap& bm);
  bool getAsBm(TrawBitmap24& bm);
  bool getAsBm(TrawBitmap24& bm, int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Saves the whole image / a rectangle by the name's type, with a world file
  // when calibrated; or encodes the whole image into memory.
  bool SaveAs(const std::string& name);
  bool SaveAs(const std::string& name, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool SaveAs(std::vector<uint8_t>& out, int32_t typeCode);

  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t depth() const { return fdepth; }
  int32_t format() const { return ftype; }
  bool calibrated() const { return fcalibrated; }
  double x1() const { return fx1; }
  double y1() const { return fy1; }
  double x2() const { return fx2; }
  double y2() const { return fy2; }
  double mp() const { return fmp; }
  // Ground height of one pixel: (y2 - y1) / height, which differs from mp for
  // non-square pixels; mp when the height is unknown.
  double pixelHeight() const;
  void setCalibration(double x1, double y1, double x2, double y2, double mp);
  void setSize(int32_t width, int32_t height); // for types without a header reader
  int32_t extractWidth() const { return wid; }
  int32_t extractHeight() const { return hei; }
  int32_t rowLength() const { return rowL; }

  bool forceActualSize = false; // the work bitmap takes exactly the extract's size
  bool mono = false;            // read pixels as 1-bit

private:
  void init();
  bool ensureDecoder();
  // Clamps the rectangle and decodes it; false when empty or on failure.
  bool doGetBuf(int32_t left, int32_t top, int32_t right, int32_t bottom, bool monoBits);
  Tbitmap* toWork(bool monoBits);
  void fromBitmap(const TdibSection& dib, int32_t typeCode);

  std::unique_ptr<Twic2> wic2;
  std::string fname;
  const std::vector<uint8_t>* fmem = nullptr;
  std::unique_ptr<std::vector<uint8_t>> fbmMem;
  bool fcalibrated = false;
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fmp = 1;
  int32_t wid = 0, hei = 0;
  int32_t ftype = 0;
  int32_t fdepth = 0, fwidth = 0, fheight = 0;
  int32_t rowL = 0;
  bool fmonoExtract = false; // the last extract holds 1-bit rows
};

// Loads any image file into a bitmap; false (bitmap unchanged) on failure.
bool BMload(Tbitmap& bm, const std::string& name);
// Saves a bitmap by the name's type (BMP, TIFF, JPEG, PNG; other types BMP),
// replacing the file.
bool BMsave(Tbitmap& bm, const std::string& name);
bool BMsave(TrawBitmap24& bm, const std::string& name);

// File-type code of an image name: the raster codes of getfiletype plus PNG
// (140) and GIF (161).
int32_t imageTypeOf(const std::string& name);

} // namespace korvane
