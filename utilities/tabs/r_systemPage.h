#pragma once
// The Help tab's system page (TsystemPage): one option at a time, chosen by
// `option`: 1 the computer information with "Copy", 2 the screen calibration
// (interface scaling, dimensional accuracy and a ruler), 4 the preferences,
// 5 the UK data download panel (TukHelpPanel); 0 nothing. Every change of a
// setting is written to the settings file at once and takes effect at the
// next start. The what3words key goes to the secret store, never to the file.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class Tbitmap;
class Tbutton;
class TcheckBox;
class TcomboBox;
class Tedit;
class ThyperLink;
class TlatLong2;
class Tmemo;
class TprojPanelLite;
class TsliderLite;
class TwordWrapLite;

// Facts about the computer that the information option lists, gathered once
// per call; tests give their own.
struct TsystemFacts {
  std::string exePath;                    // the running executable
  double exeTime = 0;                     // its last-write time (date-time)
  std::string osName, osVersion, machine; // distribution, kernel release, `uname -m`
  std::string userName;
  int32_t screenW = 0, screenH = 0, bits = 24; // the current monitor
  double hdpi = 0, vdpi = 0;                   // as the display reports them; 0 unknown
  int32_t dpi = 96;                            // logical dpi
  double magnification = 1;                    // the program's interface magnification
  int32_t ramMb = 0;
  bool root = false;
  std::string zoneName; // the time zone's standard name in English
  double zoneHours = 0; // its standard offset east of UTC, hours
  std::string country;  // the locale country's English name
  bool decimalComma = false;
  // The printer block: shown when a printer answers (`printing`).
  bool printing = false;
  std::string printerName; // the current printer
  double paperWidthMM = 0; // its paper as used, mm
  double paperLengthMM = 0;
  int32_t printerDpi = 0;
  bool landscape = false;
  std::vector<std::string> printers; // every printer the print server lists
};
// The facts of this computer and run.
TsystemFacts gatherSystemFacts();
// The information lines of `facts` (the page's memo).
void systemDataLines(const TsystemFacts& facts, TStrings& lines);
// A folder as shown: "Documents/..." inside the documents folder.
std::string shownFolder(const std::string& folder);
// A date-time in the locale's short date form (ICU's short style).
std::string shortLocaleDate(double dt);

// The ruler of the calibration: tick positions for `ppmm` pixels per
// millimetre in a bitmap of `width` pixels, from x0 (40 design pixels) to the
// largest whole number of centimetres that fits in width less 50 design
// pixels. Empty when less than a centimetre fits.
std::vector<int32_t> rulerTicks(double ppmm, int32_t width, int32_t x0, int32_t margin);

class TukHelpPanel : public TZQcontrol {
public:
  explicit TukHelpPanel(Tcontrol* owner);
  ~TukHelpPanel() override;
  const char* ClassName() const override { return "TukHelpPanel"; }
  const char* moduleName() const override { return "r_systemPage"; }

  // Works out what is missing, then sizes or hides the panel.
  void reenter();
  // A UK locale and both data sets missing.
  bool needtoshow() const;
  // The terrain link: downloads and installs the GB terrain data.
  void doClick(Tcontrol* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  bool needTerrain = false;
  bool needZoomstack = false;
  ThyperLink* terrainLink = nullptr; // children
  ThyperLink* zoomLink = nullptr;
  std::unique_ptr<TwordWrapLite> wwT, wwZ;
  std::string lastResult; // the last install's outcome as shown; empty before one

protected:
  void Resize() override;
};

class TsystemPage : public TZQcontrol {
public:
  explicit TsystemPage(Tcontrol* owner);
  ~TsystemPage() override;
  const char* ClassName() const override { return "TsystemPage"; }
  const char* moduleName() const override { return "r_systemPage"; }

  int32_t option() const { return foption; }
  void setOption(int32_t value);
  void reenter();
  void getSystemData(TStrings& lines);
  // The handler of every control of the page; nullptr redraws the ruler.
  void doClick(Tcontrol* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Pixels per millimetre of the ruler now.
  double rulerPpmm() const;
  // The full name of the monitor the program runs on.
  std::string currentMonitorName() const;
  int32_t monitorCount() const;

  int32_t foption = 0;
  int32_t topY = 0;
  double original = 100, original2 = 100;
  Tmemo* memo = nullptr;
  std::unique_ptr<Tbitmap> bm;
  Tbutton* copyBut = nullptr;
  TsliderLite* slider = nullptr;
  TsliderLite* slider2 = nullptr;
  TukHelpPanel* ukHelp = nullptr;
  TRect closeBox{};
  TcomboBox* monitorBox = nullptr;
  bool changed = false;
  TZQevent onClose;
  // the preferences (option 4)
  Tedit* w3wEdit = nullptr;
  TcheckBox* w3wShow = nullptr;
  std::string filename;
  TcheckBox* maxBox = nullptr;
  TcheckBox* noneBox = nullptr;
  TcheckBox* lastBox = nullptr;
  TcheckBox* namedBox = nullptr;
  TcheckBox* overwriteBox = nullptr;
  TcheckBox* showmenuBox = nullptr;
  std::array<TcomboBox*, 12> fk{};
  TprojPanelLite* projPanel = nullptr;
  std::unique_ptr<TlatLong2> prefLL; // the projection panel's own converter
  // The monitors' full names the page offers; empty: the platform's list
  // (read when the chooser is made).
  std::vector<std::string> monitorNames;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Resize() override;

private:
  void buildPreferences();
  void layoutPreferences();
  void paintPreferences(Tcanvas& canvas);
  bool clickPreferences(Tcontrol* sender);
  void writeStartup();
  void storeW3wKey();
  void makeMonitorBox();
  void drawRuler();
  void writeSettings();
};

} // namespace korvane
