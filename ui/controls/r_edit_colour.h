#pragma once
// The colour button and the colour chooser of the control toolkit (unit
// r_edit). A colour is a base RGB colour (0x00BBGGRR, -1 for none) with an
// intensity of 0 to 100 percent that fades it towards white. The button
// shows the colour as a round swatch and opens the chooser beside itself;
// the chooser offers a palette of 125 colours with whiteness and blackness,
// red, green, blue and intensity sliders, RGB and hexadecimal texts, lighter
// and darker steps, the colour library, colour files and "No colour".
//
// The legacy style engine's colour parser and last picked colour are reached
// through `legacyColours`. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/r_colour.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TcheckBox;
class TcomboBox;
class Tslider;
class TsliderLite;
class TcolourPick;
namespace r_edit {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_edit

// ---- seams set by the legacy style engine ----
struct TlegacyColours {
  // Makes the process-wide legacy style manager when it does not exist.
  std::function<void()> makeStyleman;
  // Reads a colour text into base colour and tint; unset, the toolkit reads
  // it with the colour grammar of the graphics layer.
  std::function<bool(const std::string& text, int32_t& colour, int32_t& tint)> colourFromName;
  // The colour last picked from the map; negative when none.
  std::function<int32_t()> lastcolour;
};
extern TlegacyColours legacyColours;
// Lets a test drive a chooser once its dialog shows; by default nothing: the
// user drives it.
extern std::function<void(TcolourPick&)> onColourPickShowing;

// The recent-files group and menu id of the colour file buttons.
constexpr const char* colour_fileGroup = "colours";
constexpr int32_t colour_fromMap = 10;

// Writes a colour file: section "unnamed colour" with "red", "green", "blue"
// (the base colour's channels) and "intensity". The file is written in full
// beside the target and renamed over it, so a failed write leaves an
// existing file as it was. False (cause in os.err) when it cannot be written.
bool saveColourFile(const std::string& filename, int32_t colour, int32_t intensity);
// Reads a colour file: "intensity" (default 100), "red", "green", "blue"
// (default 0). False when the file cannot be read as a settings file.
bool loadColourFile(const std::string& filename, int32_t& colour, int32_t& intensity);

// ---------------------------------------------------------------------------
// A push button with the colour as a round swatch at its right end; a click
// opens the chooser beside it.
class TcolourButton : public TZQbutton {
public:
  explicit TcolourButton(Tcontrol* owner);
  ~TcolourButton() override;
  const char* ClassName() const override { return "TcolourButton"; }

  std::string fstr;          // the colour's text form (last given or chosen)
  std::string fsavedCaption; // the caption kept while "various" is shown
  bool fvarious = false;
  bool withNoColour = false;  // the chooser offers "No colour"
  bool returnCursor = true;   // the pointer goes back after the chooser closes
  TeditEvent onSelect;        // the user chose a colour
  int32_t selectedColour = 0; // base colour, -1 none
  int32_t selectedTint = 50;  // 0..100

  void setcolour(int32_t colour, int32_t tint);
  // The shown RGB: the base colour faded from white by the tint; -1 for none.
  int32_t getcolI() const;
  // Base colour = rgb, tint 100.
  void setcoli(int32_t rgb);
  const std::string& colourstr() const { return fstr; }
  // Keeps the text and reads base colour and tint from it.
  void setstr(const std::string& text);
  bool various() const { return fvarious; }
  void setVarious(bool value);
  // The click: opens the chooser beside the button.
  void doExecute();
  void Paint(Tcanvas& canvas) override;
};

// ---------------------------------------------------------------------------
// The colour chooser: a panel shown modally in the toolkit's dialog form.
class TcolourPick : public TZQcontrol {
public:
  explicit TcolourPick(Tcontrol* owner);
  ~TcolourPick() override;
  const char* ClassName() const override { return "TcolourPick"; }
  const char* moduleName() const override { return "r_edit"; }

  TZQdlg* dlg = nullptr;         // the dialog while execute runs
  int32_t fcolour = 0;           // base colour, -1 none
  int32_t spotx = -1, spoty = 5; // palette cell of fcolour; spotx -1 none
  int32_t fintensity = 100;
  int32_t blackness = 0, whiteness = 0; // palette fading, percent
  bool supress = false;                 // set while the chooser updates its own controls
  bool fNoColour = false;
  std::unique_ptr<Tbitmap> bm;     // the palette
  std::unique_ptr<Tbitmap> basebm; // the whole chooser off screen
  TRect palBox, oldBox, selbox;
  TcheckBox* noBox = nullptr;
  TlistBox* listBox = nullptr; // library colours; made only when needed
  TcomboBox* fillBox = nullptr;
  r_edit::TopenFileButton* openBut = nullptr;
  r_edit::TsaveFileButton* saveBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* saveBut2 = nullptr;
  Tedit* rgbEdit = nullptr;
  Tedit* hexedit = nullptr;
  TsliderLite* whiteSlide = nullptr;
  TsliderLite* blackSlide = nullptr;
  Tslider* rslide = nullptr;
  Tslider* gslide = nullptr;
  Tslider* bslide = nullptr;
  Tslider* islide = nullptr;
  TeditEvent onChange; // after every change the user makes
  bool withFillstyle = false;
  std::string name; // carried for the caller
  bool withNoColour = false;
  int32_t oldColour = -1, oldIntensity = 100; // oldColour -1: no previous swatch
  int32_t fillStyle = 1;                      // 1..7, carried for the caller
  bool rightalign = false;

  // ---- properties ----
  int32_t colour() const { return fcolour; }
  void setcolour(int32_t value);
  int32_t intensity() const { return fintensity; }
  void setintensity(int32_t value);
  Trgbp getRGBP() const;
  void setrgbp(const Trgbp& value);
  bool NoColour() const { return fNoColour; }
  void setNoColour(bool value);
  // "none", or the colour's name or number, ":" and the intensity.
  std::string getstr() const;
  void setstr(const std::string& text);

  // ---- operations ----
  // Centred on the screen; beside a control; beside a screen rectangle
  // (centred when it is empty). True when a colour or "no colour" was chosen.
  bool execute();
  bool execute(Tcontrol* beside);
  bool execute(const TRect& ownerBox);
  // "255:128:0"; white when no colour is chosen.
  std::string RGBstr() const;
  // "FF8000"; "FFFFFF" when no colour is chosen.
  std::string Hexstr() const;
  // White faded towards fcolour by fintensity.
  int32_t fadedColour() const;
  // The palette colour of a cell (col 0..24, row 0..4).
  int32_t determineColour(int32_t col, int32_t row) const;
  void redraw();
  void updatespot();
  // The one change handler of the chooser's controls.
  void dochange(void* sender);
  // The pre-show step of the dialog (first call defers itself 40 ms).
  void doPreshow(void* sender);
  // Handles a mouse-up at a client point as the panel does.
  void pointerUp(int32_t x, int32_t y);
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void fillLibraryList();
  int32_t listHeight() const;
  void placeSelBox();
  void paintPanel(Tcanvas& c);
  // A file button's menu row: a swatch of the file's colour before its name.
  void drawFileRow(void* menu, int32_t id, const TRect& box);
  void changed();
  bool fpreshowDeferred = false; // the dialog's pre-show call was put off once
};

} // namespace korvane
