#pragma once
// The Latitude and Longitude section of the Utilities tab (TLLpanel): world
// maps of countries, sea and graticule in six projections, the coordinate
// converter of one point (TcoordPanel), and the change of coordinate system
// of a drawing, KML, GPX or calibrated image file (TprojOptions2). The world
// map options (TLLoptions) choose its layers, centre the orthographic map and
// save it. The map building and the conversion of a drawing are free
// routines so that they can be run without any window.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TBitOps;
class TdelayedOwner;
class Tbutton;
class TcheckBox;
class TcomboBox;
class Tbitmap;
class Tedit;
class TepsgPanel;
class TgobArray;
class TlatLong;
class TlatLong2;
class TPickLatLong;
class TprojPanelLite;
class TsideItem;
class TsidePage;
class Ttimer;
class Tview;
class TviewPanel;
class TviewScroll;

// The world country file beside the program.
constexpr const char* worldCountryFile = "llworld_iso3166.dra";
// The engine's code for a world map row: "Gall equal area (aka Peters)" is
// the equal-area cylindrical projection of Gall and Peters.
constexpr int32_t ll_rowGall = 3004;

// Builds the world map of projection `code` (100, 64, 3001, 65, 3003, 3004,
// 3008; 69 draws like 64) with `ll`, which the caller has set to that code
// (and, for 65, to its centre). `g` holds the countries in degrees on entry
// and their projected outlines on return; countries of the orthographic map
// with no visible point are removed. `sea` and `grid` are emptied and
// filled. Points that do not project stay as they were.
void buildWorldMap(TlatLong& ll, int32_t code, TgobArray& g, TgobArray& sea, TgobArray& grid);

// One coordinate system: projection type code and EPSG code (used for type
// 10000, "EPSG").
struct TLLsystem {
  int32_t projType = 0;
  int32_t epsgCode = 27700;
};
// The system's own EPSG code: the built-in types' codes, else epsgCode.
int32_t ownEpsgCode(const TLLsystem& s);
// Sets a converter to a system: "EPSG" 3857 and 27700 select the built-in
// Web Mercator and GB National Grid, any other code the database's system; a
// built-in type clears the converter's EPSG code.
void selectSystem(TlatLong2& ll, const TLLsystem& s);

// Whether a system takes a longitude/latitude point, and whether grid values
// are plausible in it. Without the OSTN15 shift files the British and Irish
// grids convert by their Helmert transformations: their broad boxes decide.
bool systemTakesLL(TlatLong2& ll, double Long, double lat);
bool systemTakesXY(TlatLong2& ll, double x, double y);

// Converts every point of `g` in place for a change of mode 2 (longitude/
// latitude to `first`), 3 (`first` to longitude/latitude) or 5 (`first` to
// `second`), with `conv` (left set to `first`). Each object's and the
// drawing's bounds are recomputed, and the projection definition names the
// new system. A point that does not convert (no finite result, or outside
// the range of the system it goes to) fails the whole change: false, `why`
// giving how many objects failed and naming the first; `g` is then partly
// converted and must not be written.
bool convertDrawing(TgobArray& g, int32_t mode, const TLLsystem& first, const TLLsystem& second,
                    TlatLong2& conv, std::string& why);
// Writes a converted drawing by the file's type: drawing file, shapefile
// (EPSG 4326), KML or GPX. False, nothing replaced, with `why` naming the file.
bool writeConvertedDrawing(TgobArray& g, const std::string& filename, std::string& why);

class TLLpanel;

// The options of "Generate world map".
class TLLoptions : public TZQcontrol {
public:
  explicit TLLoptions(Tcontrol* owner);
  ~TLLoptions() override;
  const char* ClassName() const override { return "TLLoptions"; }
  const char* moduleName() const override { return "r_LLoptions"; }

  void setOption(int32_t p);
  int32_t option() const { return foption; }
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Builds the saved map (the "ISO3166" column first) and writes it through
  // a temporary file; false with the cause shown and nothing replaced.
  bool saveTo(const std::string& filename);

  TviewPanel* vp = nullptr;
  TLLpanel* llPanel = nullptr;
  int32_t foption = 0;
  Tedit *latEdit = nullptr, *longEdit = nullptr;
  TcheckBox *landBox = nullptr, *seabox = nullptr, *gridBox = nullptr;
  Tbutton *saveBut = nullptr, *refreshBut = nullptr;
  // Asks for the file to save; the picker beside the button by default.
  std::function<bool(std::string& file)> chooseSave;

protected:
  void Resize() override;
};

// The coordinate converter of one point.
class TcoordPanel : public TZQcontrol {
public:
  explicit TcoordPanel(Tcontrol* owner);
  ~TcoordPanel() override;
  const char* ClassName() const override { return "TcoordPanel"; }
  const char* moduleName() const override { return "r_LLoptions"; }

  void doChangeHeight(void* sender);
  bool LLvalid();
  bool XYvalid();
  void doClick(void* sender);
  // Runs the conversion of a direction at once (1 longitude/latitude to
  // grid, 2 grid to longitude/latitude), as the timer does.
  void convert(int32_t direction);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // The clipboard texts of the two copy buttons.
  std::string llText() const;
  std::string xyText() const;
  bool isValid() const { return fvalid; }

  std::unique_ptr<Ttimer> timer;
  int32_t timerTag = 0;
  bool working = false;
  double x = 0, y = 0;
  double Long = 0, lat = 0;
  std::unique_ptr<TlatLong2> LL;
  TLLpanel* llPanel = nullptr;
  TprojPanelLite* projPanel = nullptr;
  Tedit *xedit = nullptr, *yEdit = nullptr;
  TPickLatLong *latEdit = nullptr, *longEdit = nullptr;
  Tbutton *copyLLBut = nullptr, *copyXYbut = nullptr;
  TZQevent onChangeHeight;
  int32_t conversions = 0; // conversions run so far

protected:
  void Resize() override;

private:
  void markValid(bool ok);
  void startTimer(int32_t direction);
  bool fvalid = false;
};

// The options of "Change projection of file".
class TprojOptions2 : public TZQcontrol {
public:
  explicit TprojOptions2(Tcontrol* owner);
  ~TprojOptions2() override;
  const char* ClassName() const override { return "TprojOptions2"; }
  const char* moduleName() const override { return "r_LLproj"; }

  void setOption(int32_t mode);
  void reenter();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // The output types offered by the mode and the file.
  bSet outputTypes() const;
  // Converts the section's file and writes it; false, nothing replaced, with
  // the cause shown naming the file.
  bool saveTo(const std::string& filename);

  TviewPanel* vp = nullptr;
  Tbitmap* bm = nullptr; // the section's image; none for drawings
  double sx1 = 0, sy1 = 0, smp = 0;
  TLLpanel* llPanel = nullptr;
  int32_t foption = 5;
  int32_t projType = 0, epsgCode = 27700;
  int32_t projType2 = 101, epsgcode2 = 4326;
  int32_t y0 = 116;
  Tbutton* saveBut = nullptr;
  TcomboBox *projBox = nullptr, *projBox2 = nullptr;
  TepsgPanel *epsgBox = nullptr, *epsgBox2 = nullptr;
  TZQevent onFinish;
  bool isLatLong = false;
  // Asks for the file to save among the types; the picker by default.
  std::function<bool(const bSet& types, std::string& file)> chooseSave;

protected:
  void Resize() override;

private:
  void store();
  void load(bool forLayout);
  void showChoice(TcomboBox* box, TepsgPanel* ep, int32_t type, int32_t code, bool forLayout);
};

class TLLpanel : public Tsidemenu {
public:
  // `page` holds the pop-out and the preview strip.
  TLLpanel(Tcontrol* owner, TsidePage* page);
  ~TLLpanel() override;
  const char* ClassName() const override { return "TLLpanel"; }
  const char* moduleName() const override { return "r_LLpanel"; }

  void doClick(Tcontrol* sender);
  // Runs a command as if chosen: top id 1 with a projection code, 2, 3, 5 or 6.
  void run(int32_t topid, int32_t id);
  // Opens a file for a change of mode 2, 3 or 5; false when it was refused
  // (the message shown) or could not be read.
  bool openFile(int32_t mode, const std::string& file);
  void doClose(Tcontrol* sender = nullptr);
  void Redraw();
  void doDraw(Tview* view);
  // Places the preview strip right of the side bar.
  void placePreview();

  TsideItem* si = nullptr;
  TsidePage* sidePage = nullptr;
  std::unique_ptr<TlatLong> ll;
  TLLoptions* options = nullptr;
  TprojOptions2* projOptions = nullptr;
  TcoordPanel* coordOptions = nullptr;
  bool withLand = true, withSea = true, withGrid = true;
  std::unique_ptr<TgobArray> g, sea, grid, pg;
  std::unique_ptr<Tbitmap> bm;
  std::unique_ptr<TBitOps> bo;
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0, smp = 0;
  TviewPanel* vp = nullptr;
  TviewScroll* preview = nullptr; // child of the page
  int32_t ftopidNow = 0, fidNow = 0;
  std::string fileName; // the file whose projection is to change
  // How a file is asked for at a screen point; the picker by default.
  std::function<bool(int32_t mode, std::string& file)> chooseFile;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;
  void message(const std::string& text);
  // Closes the section after a pause, unless it is freed first.
  void closeLater(uint32_t milliseconds);

private:
  // Pending delayed closes; freed (so cancelled) with the section.
  std::unique_ptr<TdelayedOwner> fdelays;
  void showPopOut(Tcontrol* panel, const std::string& caption);
  void host();
  void freePanels();
};

} // namespace korvane
