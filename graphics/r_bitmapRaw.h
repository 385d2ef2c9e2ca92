#pragma once
// The program's own bitmaps with directly addressed pixel memory:
//  - TrawBitmap24: 24-bit, bottom-up rows of blue, green, red bytes padded to
//    4 bytes, with a memory device context over the same pixels, pixel-level
//    reads, writes, tone changes, blends and resampled draws, and uncompressed
//    24-bit BMP files and memory images;
//  - Tbm24: a TrawBitmap24 with a canvas bound to its device context;
//  - TbitmapMono: 1-bit, black (index 0) and white (index 1), most significant
//    bit leftmost, used as a scratch mask drawn with GDI and read bit by bit.
// Row numbers count from the top in every operation. The pixel memory and the
// context are platform objects kept behind pointers and made on first need.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "graphics/r_ColourBase.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TdibSection;
class Tdc;
class Tcanvas;

#pragma pack(push, 1)
// BITMAPFILEHEADER, 14 bytes little-endian: "BM", file size, two reserved
// words, offset of the pixels.
struct TbmFileHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};
// BITMAPINFOHEADER, 40 bytes little-endian.
struct TbmInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0; // positive: rows stored bottom-up
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
// BITMAPINFO as kept by the bitmaps: the info header and one colour entry.
struct TbmInfo {
  TbmInfoHeader bmiHeader;
  uint32_t bmiColors[1] = {0};
};
#pragma pack(pop)
static_assert(sizeof(TbmFileHeader) == 14 && sizeof(TbmInfoHeader) == 40);

class TrawBitmap24 : public TzqObject {
public:
  TrawBitmap24();
  ~TrawBitmap24() override;
  const char* moduleName() const override { return "r_bitmapRaw"; }

  // ---- size, handles, raw access ----
  // Sets the size in pixels and rebuilds the description; the pixels are lost
  // and the pixel memory is made again on the next access. A pixel area of
  // 2 GiB or more is never made: the cause is recorded with seterr, the
  // row length is 0 and getBitmap gives nullptr.
  void setsize(int32_t width, int32_t height);
  void setWid(int32_t value);
  void setHei(int32_t value);
  // Releases the device context and the pixel memory.
  void clear();
  // The pixel memory, made when missing (nullptr for a 0 x 0 bitmap).
  TdibSection* getBitmap();
  TdibSection* bitmap() { return getBitmap(); }
  // The memory device context with the pixel memory selected, made when missing.
  Tdc* getBMdc();
  Tdc* dc() { return getBMdc(); }
  // Start of the pixel memory (the bottom row), made when missing.
  uint8_t* getPt();
  uint8_t* imageData() { return getPt(); }
  // First byte of a row, 0 being the top row; no range test.
  uint8_t* rowPt(int32_t row);
  bool inRange(double col, double row) const;

  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t rowLength() const { return rowL; }
  int64_t imageSize() const { return fImageSize; }
  const TRect& clientrect() const { return fbox; }
  const TRect& clientrectPlus() const { return fboxPlus; }

  // ---- fills ----
  void fillWhite();
  void fillBlack();
  void fillAll(const Tbgr& colour);
  // Fills the part of box inside clientrect (right column and bottom row of
  // box excluded) at an opacity of percent (0..100).
  void fillRect(const TRect& box, const Tbgr& colour, int32_t percent);

  // ---- pixel writes (outside the bitmap: ignored) ----
  void setPixel(int32_t col, int32_t row, const Tbgr& c);
  void setPixel(int32_t col, int32_t row, uint8_t r, uint8_t g, uint8_t b);
  void setPixel(int32_t col, int32_t row, int32_t colour); // colour value, red in bits 0-7
  // Mixes the colour in at percent (below 100) or writes it (100 or more).
  void setPixel(int32_t col, int32_t row, double percent, uint8_t r, uint8_t g, uint8_t b);
  void setPixel(int32_t col, int32_t row, const Tbgr& c, int32_t percent);
  // Spreads the colour over the up to four pixels a fractional position touches.
  void setPixel(double col, double row, double percent, uint8_t r, uint8_t g, uint8_t b);
  void setPixelR(int32_t col, int32_t row, uint8_t value);
  void setPixelG(int32_t col, int32_t row, uint8_t value);
  void setPixelB(int32_t col, int32_t row, uint8_t value);

  // ---- pixel reads (positions clamped to the nearest edge pixel; a 0-wide
  // or 0-high bitmap reads white) ----
  void getPixel(int32_t col, int32_t row, Tbgr& c);
  void getPixeli(int32_t col, int32_t row, Tbgr& c) { getPixel(col, row, c); }
  void getPixel(int32_t col, int32_t row, uint8_t& r, uint8_t& g, uint8_t& b);
  void getPixel(int32_t col, int32_t row, int32_t& colour);
  // Corner-based bilinear read (pixel (i, j) valued at its top-left corner).
  // Samples outside the bitmap take the incoming r, g, b when useInitialValues,
  // else black; below -1 in either axis the outputs stay as passed. Sets dCnt.
  void getPixelD(double col, double row, uint8_t& r, uint8_t& g, uint8_t& b, bool useInitialValues);
  void getPixelD(double col, double row, uint8_t& r, uint8_t& g, uint8_t& b) {
    getPixelD(col, row, r, g, b, false);
  }
  // Centre-based bilinear read (pixel centres at i + 0.5, edges repeated).
  void getPixelD(double col, double row, Tbgr& c);

  // ---- tone changes ----
  void darken(int32_t col, int32_t row, double percent);
  void darken(double percent);
  void lighten(int32_t col, int32_t row, double percent);
  void lighten(double percent);
  void makeGrey(int32_t col, int32_t row);
  void makeGrey();
  // 0: makeGrey; otherwise white stays white and black takes the colour value.
  void makeMonochrome(int32_t colour);
  // A one-pixel line, both ends included.
  void setLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Tbgr& c);

  // ---- compositing between raw bitmaps (Self is the source) ----
  void blend(TrawBitmap24& source, double percent);
  void blend(TrawBitmap24& source, double percent, bool whiteIsTransparent, int32_t left,
             int32_t top);
  void blend(TrawBitmap24& source, double percent, int32_t TransparentColour, int32_t left,
             int32_t top);
  void Draw(TrawBitmap24& target, int32_t x, int32_t y, double percent);
  void Draw(TrawBitmap24& target, int32_t x, int32_t y, double percent, int32_t transparentColour);
  void DrawD(TrawBitmap24& target, double x, double y, double percent, int32_t transparentColour);
  void DrawD(TrawBitmap24& target, double x, double y, double multiply, double percent);
  void Draw(TrawBitmap24& target, const TRect& box, double percent);

  // ---- output through device contexts ----
  void Draw(Tdc* dc, int32_t x, int32_t y);
  void Draw(Tdc* dc, const TRect& box);
  // Copies the rectangle extract to x, y; a negative x or y cuts the copy.
  void DrawExtract(Tdc* dc, int32_t x, int32_t y, const TRect& extract);
  void DrawExtract(Tdc* dc, const TRect& source, const TRect& target);

  // ---- persistence ----
  // Loads an uncompressed bottom-up 24-bit BMP file. A missing file does
  // nothing; another bit count or a damaged file leaves the picture as it was
  // and records the cause with seterr.
  void loadfromFile(const std::string& filename);
  // Writes the BMP file when the folder part of the name exists and the
  // pixel memory exists; otherwise writes nothing.
  void savetofile(const std::string& filename);
  void loadfromMem(const std::vector<uint8_t>& mem);
  // Replaces the buffer with the 54 header bytes and the pixels; false
  // without pixel memory.
  bool saveToMem(std::vector<uint8_t>& mem);
  // Loads the program resource `name`: the BMP file "<name>.bmp" (else
  // "<name>") of the resource folder. False when it is missing, empty or not
  // an uncompressed 24-bit BMP (callers then draw without it).
  bool loadFromResource(const std::string& name);
  // Puts the picture on the desktop clipboard; false without pixels or when
  // the desktop has no clipboard for bitmaps (the cause recorded with seterr).
  bool saveToClipboard();

  TNotifyEvent onChangeSize; // after every size change, sender this bitmap
  TNotifyEvent onLoad;       // after every successful load

  TbmFileHeader fh;      // file header kept for saving; all zero until sized
  alignas(4) TbmInfo bi; // info header of the pixel memory, its fields aligned

  int32_t dCnt = 0; // source pixels the last corner-based read took: 1, 2 or 4

protected:
  // Called at the end of clear(): a descendant detaches what it bound to the context.
  std::function<void()> fonRelease;

private:
  void init();
  bool loadBytes(const uint8_t* data, size_t size);
  uint8_t* px(int32_t col, int32_t row) {
    return fpt + size_t(rowL) * size_t(fheight - 1 - row) + 3 * size_t(col);
  }
  bool inside(int32_t col, int32_t row) const {
    return col >= 0 && row >= 0 && col < fwidth && row < fheight;
  }
  void mixPixel(int32_t col, int32_t row, double percent, uint8_t r, uint8_t g, uint8_t b);

  std::vector<uint8_t> mem;             // staging buffer of the loaders
  std::unique_ptr<TdibSection> h;       // pixel memory; none until first needed
  std::unique_ptr<Tdc> fdc;             // memory context with h selected; none until first needed
  int32_t fwidth = 0;                   // pixels
  int32_t fheight = 0;                  // pixels
  int32_t rowL = 0;                     // bytes per row, a multiple of 4; 0 when too large
  int64_t fImageSize = 0;               // bytes of the pixel area
  uint8_t* fpt = nullptr;               // start of the pixel memory; nullptr when none
  std::unique_ptr<TrawBitmap24> tempbm; // work bitmap of translucent fills
  TRect fbox;                           // (0, 0, width - 1, height - 1)
  TRect fboxPlus;                       // (0, 0, width, height)
};

class Tbm24 : public TrawBitmap24 {
public:
  Tbm24();
  ~Tbm24() override;
  // The canvas bound to the device context, made on first use and re-bound at
  // every size change.
  Tcanvas* getcv();
  Tcanvas* canvas() { return getcv(); }
  TrawBitmap24* getRaw() { return this; }
  using TrawBitmap24::Draw;
  void Draw(Tcanvas* cv);
  void Draw(Tcanvas* cv, int32_t x, int32_t y);
  void DrawExtract(Tcanvas* cv, const TRect& source, const TRect& target);
  // Fills polygons in pixel coordinates with the canvas's brush colour at
  // `opacity` percent: one ring through all of `a` when `polys` has at most
  // one entry, else one ring per count. Counts beyond `a` draw nothing.
  void fillPolygon(const Tpoints& a, const TiList& polys, int32_t opacity);

private:
  void doChangeSize(TzqObject* sender);
  std::unique_ptr<Tcanvas> cv; // made on first use
};

class TbitmapMono : public TzqObject {
public:
  TbitmapMono();
  ~TbitmapMono() override;
  const char* moduleName() const override { return "r_bitmapRaw"; }

  // Size changes to a positive size drop the pixels; a size of 0 or less
  // keeps the old pixel memory, context and header. As for TrawBitmap24, a
  // pixel area of 2 GiB or more is refused with the cause recorded.
  void setwidth(int32_t value);
  void setHeight(int32_t value);
  void setSize(int32_t width, int32_t height);
  // Releases everything and forgets the size.
  void clear();
  TdibSection* getBitmap();
  TdibSection* bitmap() { return getBitmap(); }
  Tdc* getBMdc();
  Tdc* dc() { return getBMdc(); }
  int32_t width() const { return fwidth; }
  int32_t height() const { return fheight; }
  int32_t rowLength() const { return rowL; }
  int64_t imageSize() const { return fImageSize; }

  void fillBlack();
  void fillWhite();
  void blackPen();
  void whitePen();
  void blackBrush();
  void whiteBrush();
  // A solid pen of width pixels in a colour value; draws as the nearer of black and white.
  void solidPen(int32_t width, int32_t colour);
  bool hasCustomPen() const { return customPen; }

  // Bit access, no range test: the caller keeps 0 <= col < width, 0 <= row < height.
  bool isWhite(int32_t col, int32_t row) const;
  void setPixel(int32_t col, int32_t row, bool white);
  void invert(int32_t col, int32_t row);
  bool inRange(int32_t col, int32_t row) const;
  uint8_t* getRow(int32_t index);
  void Draw(Tdc* dc, int32_t x, int32_t y);

  // The 62-byte header (file header, info header, two colour entries) and the pixels.
  void savetofile(const std::string& filename);
  void saveToMem(std::vector<uint8_t>& mem);
  // Loads a bottom-up 1-bit BMP in that layout; other input leaves the bitmap
  // cleared and records the cause with seterr. Returns true on success.
  bool loadFromfile(const std::string& filename);
  bool LoadFromMem(const std::vector<uint8_t>& mem);

  TbmFileHeader fh;
  alignas(4) TbmInfo bi;                          // packed, so aligned here for its 32-bit fields
  uint32_t colours[2] = {0x00000000, 0x00FFFFFF}; // B, G, R, 0 entries: black, white

private:
  void init();
  void doclear(bool forgetSize);
  uint8_t* fpt = nullptr;         // start of the pixel memory; nullptr when none
  std::unique_ptr<TdibSection> h; // pixel memory; none until first needed
  std::unique_ptr<Tdc> fdc;       // memory context with h selected
  bool customPen = false;         // a pen made by solidPen is selected
  int32_t fwidth = 0;
  int32_t fheight = 0;
  int32_t rowL = 0;       // 0 when the bitmap is too large to make
  int64_t fImageSize = 0; // bytes of the pixel area
};

} // namespace korvane
