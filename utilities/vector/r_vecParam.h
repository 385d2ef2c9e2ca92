#pragma once
// The parameter panel of one vector utility operation (TvecParam): the file
// worked on, the operation's values as edit boxes, lists, combo boxes, check
// boxes and sliders, and the buttons that refresh the preview and save the
// result. The engine that owns it (through TvecParamLink) builds it step by
// step (setStep) from the operation's row of the operation table
// (r_vecParam_ops.h); every control reports to doClick. Saves write a drawing
// file by a temporary file renamed over the target, and only when there is
// a result.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "utilities/vector/r_utilityVec.h"

namespace korvane {

class Tbutton;
class TcheckBox;
class TcomboBox;
class Tedit;
class TgobArray;
class TlistBox;
class TquickButton;
class TsidePopOut;
class TsliderLite;
class Tview;
class TviewPanelBox;
struct TvecOperation;
enum class TvecFill : uint8_t;
namespace r_pick {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_pick

// Whether a drawing file can serve operation id of group topid: false, with
// `why` naming the file and the reason, when it cannot be read, holds no
// objects, or lacks the object types the operation needs.
bool vecFileUsable(int32_t topid, int32_t id, const std::string& filename, std::string& why);

class TvecParam : public TZQcontrol {
public:
  explicit TvecParam(Tcontrol* owner);
  ~TvecParam() override;
  const char* ClassName() const override { return "TvecParam"; }
  const char* moduleName() const override { return "r_vecParam"; }

  void clear();
  void setView(Tview* view);
  Tview* view() const { return fview; }
  void setStep(int32_t step);
  int32_t step() const { return fstep; }
  void refreshFields();
  void LoadFields(TlistBox& box);
  void doPopulate(Tcontrol* sender);
  void doChanged(void* sender);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Fills a list or a combo box of the operation with the choices `fill`
  // names (with the engine values that go with them).
  void fillList(TlistBox& box, TvecFill fill);
  void fillCombo(TcomboBox& box, TvecFill fill);

  // ---- the actions behind the controls, callable as a click would ----
  // Reopens the operation on another file; a file the operation cannot use
  // is refused with its reason and the previous file and results stay.
  bool reopen(const std::string& filename);
  bool loadSecond(const std::string& filename);
  void refresh();
  // Writes the operation's result; false (nothing written, the reason shown)
  // when there is no result or the write failed.
  bool save(const std::string& filename);
  // Writes hierarchy save row `row` (1 boundaries, 10 + n the level n polygons).
  bool saveHierarchy(int32_t row, const std::string& filename);
  // The drawing save writes now; none when there is no result.
  TgobArray* result();

  TutilityVec* utilVec = nullptr; // the owner; never freed here
  Tview* fview = nullptr;
  bool supress = false;
  int32_t topid = 0, id = 0, fstep = 0;
  // The drawing's extent when the clip box was opened.
  double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
  r_pick::TopenFileButton *openBut = nullptr, *secondBut = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  TlistBox *fieldBox = nullptr, *fieldBox2 = nullptr;
  TcomboBox *numBox = nullptr, *duplicateBox = nullptr, *fieldCombo = nullptr, *Hcombo = nullptr,
            *Vcombo = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr, *x2edit = nullptr, *y2edit = nullptr,
        *widEdit = nullptr, *fEdit = nullptr, *Redit = nullptr, *minEdit = nullptr,
        *maxEdit = nullptr, *narrowEdit = nullptr, *snapEdit = nullptr;
  TcheckBox *firstBox = nullptr, *lastBox = nullptr, *allbox = nullptr, *bothBox = nullptr,
            *Abox = nullptr, *Bbox = nullptr, *notAbox = nullptr, *notBbox = nullptr,
            *residualBox = nullptr, *inheritAbox = nullptr, *inheritBbox = nullptr,
            *mergeBox = nullptr, *sliverBox = nullptr;
  TsliderLite *lineslider = nullptr, *percentSlider = nullptr;
  Tbutton* refreshBut = nullptr;
  TquickButton* quickBut = nullptr;
  TsidePopOut* sidepopOut = nullptr;
  TviewPanelBox* vpb = nullptr;
  // The holder of the drawing the engine works on (the Vector section's).
  std::unique_ptr<TgobArray>* holder = nullptr;
  std::string secondName;
  TZQevent onFileChanged;
  // How messages reach the user (yo by default); tests read them.
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void message(const std::string& text);
  void doChangedFromEngine();
  void redraw();
  bool bufferRun();
  void mergeRun();
  void editChanged(Tedit* e);
  void applyRedit();
  double editValue(Tedit* e, bool& ok) const;
  // The number in box e, captioned `caption` in the panel; false, with the
  // box named to the user, when its text does not read as a finite number.
  bool boxValue(Tedit* e, const char* caption, double& v);
  // A run's reading of the operation's enabled boxes into the engine; false,
  // with the box named and nothing set, when one holds no number.
  bool readBoxes(const TvecOperation& op);
  // The combo boxes' choices and the caption box into the engine.
  void readChoices(const TvecOperation& op);
  const TvecOperation& operation() const;
  Tedit* makeEdit(double value, int32_t delay, bool events);
  TcheckBox* makeCheck(const std::string& caption, bool radio);
};

// The engine's step panel: forwards setStep and frees the panel it holds
// when the panel is still alive.
class TvecParamLink : public TvecStepPanel {
public:
  explicit TvecParamLink(TvecParam* panel);
  ~TvecParamLink() override;
  void setStep(int32_t step) override;
  void setOperation(int32_t topid, int32_t id) override;
  TvecParam* panel() const;

private:
  TvecParam* fpanel = nullptr;
  HWND fhandle = 0;
};

} // namespace korvane
