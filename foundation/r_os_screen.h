#pragma once
// The environment object's screen topic: design pixels to screen pixels,
// millimetres to pixels, the monitor's dpi, the dialog font and its sizes.
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <string>

namespace korvane {

class Tcanvas;

class TosScreen {
public:
  // Design pixels to screen pixels: p x M / fcorrect x userFontMagnification
  // x A, M the combined magnification, A the automatic factor (1 when off).
  double gpd(double pixels);
  int32_t gp(int32_t pixels) { return gp(double(pixels)); }
  int32_t gp(double pixels);
  int32_t growPixels(int32_t pixels) { return gp(pixels); }
  // Screen pixels back to design pixels (no user or automatic factor).
  int32_t shrinkPixels(int32_t pixels);
  // Millimetres to screen pixels; a positive length never gives 0.
  int32_t pixels(double mms);
  double getppmm();
  // The primary monitor's dpi (at least 96) divided by fcorrect. The first
  // call reads the display and sets fRawPpmm, fppmm and the magnification.
  double getdpi();
  double ffontMagnification();
  void setMagnify(double value) {
    getdpi(); // the dpi's own magnification must not replace this one later
    fffontMagnification = value;
  }
  void setcorrect(double value) { fcorrect = value; }
  // fauto := screen width / 1920 when value > 0, else 0.
  void setdesignWidth(int32_t value);
  // fauto := -(desktop scaling dpi) / 96.
  void UseWindowsfontScaling();
  // Chooses the dialog font (installed `value`, else the default face or the
  // nearest installed one) and measures it.
  void setfontname(const std::string& value);
  const std::string& fontname() const {
    settleDialogFont();
    return ffontname;
  }
  const std::string& defFontName() const {
    settleDialogFont();
    return fdeffontname;
  }
  // Leaves the choice of the default face and dialog font (setfontname(""))
  // to the first call that needs them: the graphics services call it in
  // place of choosing at start, which would read the installed fonts.
  void deferDialogFont() { fdialogFontPending = true; }
  int32_t fontsize(const std::string& name, double height);
  int32_t fontsize(double height);
  int32_t fontsize(double fonttypefactor, double height);
  int32_t fontsize();
  int32_t ArialFontSize(double height);
  // `filename` with leading folder names replaced by "..." one at a time
  // (then the root or drive too) until it fits maxwidth pixels in the
  // canvas's font; the file name itself is never cut, so the result may stay
  // wider. Empty for an empty name.
  std::string shortenedFilename(Tcanvas& canvas, int32_t maxwidth, const std::string& filename);

  // screen scaling
  double fppmm = 0;         // screen pixels per millimetre; 0 until getdpi
  double fRawPpmm = 0;      // dpi / 25.4; 0 until getdpi
  double fauto = 0;         // automatic size factor
  std::string ffontname;    // the dialog font
  std::string fdeffontname; // the font manager's sans-serif face
  double ffdpi = 0;         // primary monitor dpi; 0 until first asked
  double fffontMagnification = 1;
  double fcorrect = 1;
  double fontTypeFactor = 1;
  double fontTypeTopFactor = 0.25;
  double fontTypeBaseline = 0;
  double userFontMagnification = 1;

protected:
  TosScreen() = default;
  ~TosScreen() = default;
  TosScreen(const TosScreen&) = delete;
  TosScreen& operator=(const TosScreen&) = delete;

  // Makes the choice deferDialogFont left, once.
  void settleDialogFont() const {
    if (fdialogFontPending) const_cast<TosScreen*>(this)->chooseDialogFont();
  }
  void chooseDialogFont();
  bool fdialogFontPending = false;
};

// The screen topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosScreen& osScreen();

} // namespace korvane
