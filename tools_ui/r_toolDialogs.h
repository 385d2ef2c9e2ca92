#pragma once
// The tool option dialogs: small borderless modal windows that open at the
// right-click point and ask for the options of a topology edit before the
// drawing manager runs it. Each shows the values stored last in the tool
// options file (group "options"), checks the input, writes it back on OK and
// leaves the choice in public result fields.
//
//   TcutDlg      cutter width and kind ("temp cutter width", "temp cutter option")
//   TbufferDlg   buffer width, number, kind, keep source ("buffer width",
//                "buffer numbers", "buffer option", "retain original polygons")
//   TmergeDlg    merge criteria ("merge": "all" or a comma list of "caption",
//                "id", "style number" and column names)
//   ToverlapDlg  sliver size and whether slivers are absorbed ("sliver size",
//                "absorb slivers")
//
// A width or sliver size that is not a number makes execute return false
// after OK: nothing is stored. Cancel returns false.
#include <cstdint>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TZQini;
class TgobArray;
class Tedit;
class TlistBox;
class TcomboBox;
class TcheckBox;
class Tbutton;
class Tcanvas;
class TdrawMan;

// Reads a number typed by the user (locale separators); false when the text
// is not one finite number.
bool toolDlgNumber(const std::string& text, double& v);
// A number shown to the user: at most 2 decimals, trailing zeros dropped.
std::string toolDlgText(double v);

// The frame the four share: borderless, on top, dialog colour, OK and Cancel
// at the bottom right. execute shows it modally with its corner at (x, y).
class TtoolDlgBase : public TzqForm {
public:
  explicit TtoolDlgBase(TZQini& ini);
  ~TtoolDlgBase() override;
  // Shows the dialog at the screen point; true for OK (modal result 1).
  bool showAt(int32_t x, int32_t y);
  void Paint(Tcanvas& canvas) override;
  // Lays the controls out and reloads the stored values.
  virtual void layout() = 0;
  // Paints the captions beside the controls.
  virtual void paintCaptions(Tcanvas& canvas) = 0;

  TZQini& ini;
  Tbutton* okbut = nullptr;
  Tbutton* cancelBut = nullptr;

protected:
  void placeButtons();
  // Caption left of control c (right-aligned to it; top-aligned when `top`),
  // or right of it, or above it; silver when c is disabled.
  void captionLeft(Tcanvas& cv, Tcontrol* c, const std::string& group, const std::string& text,
                   bool top = false);
  void captionRight(Tcanvas& cv, Tcontrol* c, const std::string& group, const std::string& text);
  void captionAbove(Tcanvas& cv, Tcontrol* c, const std::string& group, const std::string& text);
};

class TcutDlg : public TtoolDlgBase {
public:
  TcutDlg(Tcontrol* owner, TZQini& ini);
  const char* moduleName() const override { return "r_toolDialogs"; }
  // OK: the width must be a number (0 cuts with the line itself); sets
  // cutterwidth and cutterOption (-1 when no kind is chosen) and writes them.
  bool execute(int32_t x, int32_t y);
  // The OK step of execute: checks the input, sets the results and writes
  // the keys; false (nothing stored) when the input is not valid.
  bool accept();
  void layout() override;
  void paintCaptions(Tcanvas& canvas) override;
  // The kind list is enabled only while the width is above 0.
  void widthChanged();

  Tedit* wedit = nullptr;
  TlistBox* optBox = nullptr;
  double cutterwidth = 0;   // metres
  int32_t cutterOption = 0; // 0 preserve, 1 delete, 2 merge buffer segments
};

class TbufferDlg : public TtoolDlgBase {
public:
  // selG: the objects to buffer (not owned); its types choose the kinds.
  TbufferDlg(Tcontrol* owner, TZQini& ini, TgobArray* selG);
  const char* moduleName() const override { return "r_toolDialogs"; }
  // Opens at (x, y), moved left or up to stay on the primary monitor's work
  // area. OK: the width must be a number; sets the results and writes them.
  bool execute(int32_t x, int32_t y);
  // The OK step of execute: checks the input, sets the results and writes
  // the keys; false (nothing stored) when the input is not valid.
  bool accept();
  void layout() override;
  void paintCaptions(Tcanvas& canvas) override;
  void widthChanged();  // OK enabled only while the width is above 0
  void optionChanged(); // the check box is disabled while the kind is 1
  // Where execute places the dialog's corner for a click at (x, y).
  TPoint placeFor(int32_t x, int32_t y) const;

  bSet obTypes; // object type codes present in selG
  Tedit* wedit = nullptr;
  TlistBox* optBox = nullptr;     // none when selG holds neither polygon nor one line
  TcomboBox* numBox = nullptr;    // "1" to "100"
  TcheckBox* retainBox = nullptr; // only when selG holds a polygon
  TgobArray* selG = nullptr;
  double bufferwidth = 0;   // metres
  int32_t bufferOption = 0; // buffer kind (edit-action buffer kinds)
  int32_t bufferNumber = 1; // number of buffers
  bool retainOriginals = true;
  int32_t polygonCount = 0;
};

class TmergeDlg : public TtoolDlgBase {
public:
  // g: the live drawing (its attribute columns become rows); not owned.
  TmergeDlg(Tcontrol* owner, TZQini& ini, TgobArray* g);
  const char* moduleName() const override { return "r_toolDialogs"; }
  // OK: results [-99] for all adjacent polygons, else the ticked rows' ids.
  bool execute(int32_t x, int32_t y);
  // The OK step of execute: checks the input, sets the results and writes
  // the keys; false (nothing stored) when the input is not valid.
  bool accept();
  void layout() override;
  void paintCaptions(Tcanvas& canvas) override;
  void allChanged(); // the list is enabled only while allBox is unchecked

  TgobArray* g = nullptr;
  TcheckBox* allBox = nullptr;
  TlistBox* optBox = nullptr;
  int32_t h = 0;  // the list's height
  TiList results; // the chosen criteria
};

class ToverlapDlg : public TtoolDlgBase {
public:
  ToverlapDlg(Tcontrol* owner, TZQini& ini);
  const char* moduleName() const override { return "r_toolDialogs"; }
  // OK checked: the size must be a number and becomes sliverSize; unchecked
  // sliverSize is 0.
  bool execute(int32_t x, int32_t y);
  // The OK step of execute: checks the input, sets the results and writes
  // the keys; false (nothing stored) when the input is not valid.
  bool accept();
  void layout() override;
  void paintCaptions(Tcanvas& canvas) override;
  void checkChanged(); // the size box is enabled only while slivBox is checked
  void sizeChanged();  // OK enabled while the size is a number

  Tedit* slivedit = nullptr;
  TcheckBox* slivBox = nullptr;
  double sliverSize = 0; // square metres
};

// Binds the drawing manager's cutter, buffer, merge and sliver dialog seams
// to these dialogs over the tool manager's tool options file; numbers are
// handed back as '.' texts.
void bindToolDialogs(TdrawMan& dm);

} // namespace korvane
