#pragma once
// ECW and JPEG 2000 images. They are read through the ECW SDK, a library
// outside the program that is bound at run time when it lies in the program
// folder (raster/r_ecwSdk.h gives the calls); without it ecwValid() is false,
// ECW files report kEcwUnavailable, extracts write nothing and nothing opens.
// ECW files are written by the external program "ecwWrite" in the program
// folder. The size of a JPEG 2000 file is also read from its codestream header.
//
// TecwLite is the reader of one file (its extent, windows resampled to any
// metres per pixel); TecwMan keeps readers open by id. Tecw is the raster
// side: any pixel box of the image read into a bitmap at any size, rows of
// columns at full resolution into a bottom-up band buffer, and the part of the
// image inside a map view drawn onto the view's canvas.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

namespace ecwsdk {
struct TViewInfo;
}

constexpr const char* kEcwUnavailable = "ECW images cannot be read on this system";

// Size of a JPEG 2000 image (a JP2 file or a bare J2K codestream) from its
// image and tile size marker: width = Xsiz - XOsiz, height = Ysiz - YOsiz,
// bands = Csiz. False for other files or a header cut short.
bool GetJP2Size(const std::string& name, int32_t& width, int32_t& height, int32_t& bands);

// One ECW or JPEG 2000 file read through the SDK. States: no file (fname
// empty, no view), open (after setname or refreshView) and closed with a known
// file (after finishView).
class TecwLite : public TzqObject {
public:
  // Binds the SDK when it is installed; silent when it is not.
  TecwLite();
  ~TecwLite() override;
  const char* moduleName() const override { return "r_ecw"; }

  // Opens the file and computes its extent; without the SDK, or when the SDK
  // cannot open it, fname stays empty and err() says why. The view stays open.
  void setname(const std::string& name);
  const std::string& filename() const { return fname; }
  // Opens the view of fname again (the extent is not recomputed).
  void refreshView();
  // Closes the view, keeping the file name.
  void finishView();
  // Reads the window of cells [leftx, rightX) x [topRow, bottomRow) (rows from
  // the top) resampled to targetMp metres per pixel into bottom-up 24-bit rows
  // (blue, green, red): `target` is the bottom row of a buffer of bufferRows
  // rows of rowL bytes each, rows counted upward. The output is one pixel wider
  // than the wanted pixels in the window (see the .cpp); rows beyond the buffer
  // or the view are left as they are. Gives rowL.
  int32_t GetExtract(uint8_t* target, int32_t rowL, int32_t bufferRows, int32_t leftx,
                     int32_t topRow, int32_t rightX, int32_t bottomRow, double targetMp);
  // The same with the row length computed: the output width x 3 bytes, rounded
  // up to a multiple of 4.
  int32_t GetExtract(uint8_t* target, int32_t bufferRows, int32_t leftx, int32_t topRow,
                     int32_t rightX, int32_t bottomRow, double targetMp);
  // Sets the SDK's view to width x height pixels of mp from the lower-left
  // corner (x1, y1) in the file's units; false when the window misses the file
  // or is under one cell after clamping.
  bool prepareView(int32_t width, int32_t height, double x1, double y1, double mp);
  // Reads the next line of the view set by prepareView (wid pixels) as
  // 3-byte blue, green, red pixels into line; the SDK's status (0 success),
  // -1 without a view.
  int32_t getNextLine(uint8_t* line);
  double mp() const { return fmperp; }
  bool present() const { return fpresent; }
  bool viewOpen() const { return view != nullptr; }

  std::string fname;
  std::vector<uint32_t> bandList{0, 1, 2, 0};
  int32_t bitdepth = 24;
  int32_t fwidth = 0, fheight = 0;
  int32_t wid = 0, hei = 0; // pixel size of the last view set
  double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0, fmperp = 0;
  double kx1 = 0, ky1 = 0, kx2 = 0, ky2 = 0, kmp = 0;
  bool calibrated = false;

private:
  void clear();
  bool openView();

  void* view = nullptr;
  ecwsdk::TViewInfo* FileInfo = nullptr;
  bool fpresent = false;
};

// The process's ECW manager: extent queries and files kept open by id.
class TecwMan : public TzqObject {
public:
  // Binds the SDK; when its library is there but cannot be loaded, shows
  // "failed to load ECW library" and logs "Tecwman failed " and the cause.
  TecwMan();
  ~TecwMan() override;
  const char* moduleName() const override { return "r_ecw"; }
  bool present() const { return fpresent; }
  // Extent (left, bottom, right, top) and metres per pixel of a file: its own
  // when it names a projection or is no British National Grid tile name, else
  // the tile's. False without the SDK or when the file cannot be opened.
  bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2,
                 double& mp);
  // A reader kept open for the file, made at the first request for the name;
  // 0 without the SDK or when the file cannot be opened.
  int32_t add(const std::string& name);
  TecwLite* getitem(int32_t id) const; // nullptr for an unknown id
  void close(int32_t id);
  void close(const std::string& name);

private:
  std::unique_ptr<TecwLite> fecw;
  std::map<int32_t, std::pair<std::string, std::unique_ptr<TecwLite>>> files;
  int32_t nextId = 1;
  bool fpresent = false;
};

// Converts images to ECW (or JPEG 2000, by the target's extension) with the
// external program "ecwWrite" in the program folder, given the source, the
// target and the main window's handle. The writer reports its result by a
// "wm_korvane" message with lParam 1 for success (when it can reach the
// window) or, as every program here can, by its exit status: 0 counts as the
// notice of success, any other status as a notice of failure.
class TecwWrite : public TzqObject {
public:
  const char* moduleName() const override { return "r_ecw"; }
  void convert(const std::string& source, const std::string& target);
  // Every file of the file type `fileType` in sourceFolder, to targetFolder.
  void convert(const std::string& sourceFolder, int32_t fileType, const std::string& targetFolder);
  bool success() const { return fsuccess; }
  // The completion notice: os's last message is "wm_korvane"; lParam 1 is success.
  void doFinish(TzqObject* sender);

private:
  void run(const std::string& source, const std::string& target, bool withWindow);
  bool fsuccess = false;
};

// The shared manager, made on first use.
TecwMan& ecwManGet();
// Frees the shared manager and unbinds the SDK (at program end).
void ecwUnload();
// Whether ECW images can be read here.
bool ecwValid();
// Extent of an ECW or JPEG 2000 file; false when it does not exist or cannot be read.
bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2, double& mp);
bool getBounds(const std::string& name, double& x1, double& y1, double& x2, double& y2);

class TdibSection;
class Tview;

// One ECW or JPEG 2000 file read into bitmaps and views; the SDK binding and
// the file's extent come from its TecwLite.
class Tecw : public TzqObject {
public:
  Tecw();
  ~Tecw() override;
  const char* moduleName() const override { return "r_ecw"; }

  // Opens a file; afterwards fname is empty when it could not be opened.
  void setname(const std::string& filename);
  void clear();
  bool present() const;

  // Reads the image's pixel box (right and bottom exclusive) into the
  // top-left targetwidth x targetheight pixels of a 24-bit bm: straight at
  // the target's size when reducing, at the data's own size and stretched
  // when enlarging. False without a file, for a box missing the image or a
  // target too small for the size.
  bool DrawToBMP(TdibSection& bm, int32_t targetwidth, int32_t targetheight, const TRect& box);
  // Rows y to y + rows - 1 of columns xleft to xright - 1 at full resolution
  // into pt, a bottom-up buffer of `rows` rows of BMProwL bytes: line i goes
  // to row rows - 1 - i, starting xleft x 3 bytes into the row. False
  // without a file or for columns or rows outside the image.
  bool GetBand(int32_t xleft, int32_t xright, int32_t y, int32_t rows, uint8_t* pt);
  // Draws the part of the image inside the view (unrotated) onto the bitmap
  // selected into the view's canvas, in strips of at most 500 screen rows.
  // False when nothing was drawn.
  bool Draw(Tview& view);
  // Sets the view to width x height pixels of mp from the south-west corner
  // (x1, y1), metres; false when it misses the image. xindent and yindent
  // become the target pixels before the first image pixel when the window
  // starts west or north of the image (0 otherwise, and on failure).
  bool prepareView(int32_t width, int32_t height, double x1, double y1, double mp);
  // The next line of the view as 3-byte blue, green, red pixels; the SDK's
  // status, 0 on success.
  int32_t getNextLine(uint8_t* line);
  // Writes bm as an ECW file (JPEG 2000 by the name's extension) at 0, 0
  // with 1 metre per pixel, or with its bottom-left corner and mp.
  bool NewFile(const std::string& filename, const TdibSection& bm);
  bool NewCalibratedFile(const std::string& filename, const TdibSection& bm, double leftx,
                         double bottomy, double mp);

  std::string fname;       // the open file; empty when none
  int32_t fwidth = 0;      // pixels
  int32_t fheight = 0;     // pixels
  int32_t BMProwL = 0;     // bytes of one 24-bit row of the image's width, a multiple of 4
  double fx1 = 0, fy1 = 0; // bottom-left corner, metres
  double fx2 = 0, fy2 = 0; // top-right corner, metres
  double fmperp = 0;       // metres per pixel
  int32_t xindent = 0;     // view pixels west of the image's first column (last prepareView)
  int32_t yindent = 0;     // view pixels north of the image's first row (last prepareView)

private:
  bool readView(TdibSection& into, int32_t width, int32_t height, double x1, double y1, double mp);

  std::unique_ptr<TecwLite> reader;
  std::unique_ptr<TdibSection> temp;   // the view at the data's size when enlarging
  std::unique_ptr<TdibSection> tempbm; // one strip of a view drawing
};

} // namespace korvane
