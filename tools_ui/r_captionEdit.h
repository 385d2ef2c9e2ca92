#pragma once
// The caption editor: the panel of the object edit panel's "caption" tab. It
// edits how one live-layer object is labelled: caption text, horizontal and
// vertical justification, size factor and call-out arrow, and by type the
// placement of a line's label or the height, rotation and fixed-height
// switch of a text. Every control writes into the object at once; a text's
// change is reported 500 ms after the last one, any other change at once.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tgob;
class Tview;
class Tedit;
class TeditPlus;
class TMemoPlus;
class TcomboBox;
class TsliderLite;
class TcheckBox;
class Tbutton;
class TsideItem;
class Ttimer;
class TtoolMan;
class TliveMan;
class TmicroStyle;
class TmicroLibraryItem;
struct captionBoxRec;

// Style property codes the editor reads.
constexpr int32_t cpe_text_hjustify = 7211, cpe_text_autoheight = 7217, cpe_text_textheight = 7218,
                  cpe_caption_hjustify = 1211, cpe_caption_vjustify = 1212;

// The editor is a panel (a child of the side-bar section that holds it)
// rather than a window of its own: the modal form of the same controls is
// used nowhere.
class TCaptionEdit : public TZQcontrol {
public:
  explicit TCaptionEdit(Tcontrol* owner);
  ~TCaptionEdit() override;
  const char* ClassName() const override { return "TCaptionEdit"; }
  const char* moduleName() const override { return "r_captionEdit"; }

  void setMli(TmicroLibraryItem* mli) { fmli = mli; }
  // Binds the editor to an object: its caption box in the live overlay, its
  // height (316 line, 218 text, 186 otherwise; the section follows) and the
  // controls' contents. Nothing is reported.
  void init(Tgob* agob);
  // A text's height and rotation shown again after the edit tool moved it.
  void UpdateGob(Tgob* agob);
  // A vertex or label of the object was dragged: a two-point text takes its
  // rotation from its points, a line its label placement from its column.
  void doMoveVertex(void* sender);
  // A control changed (sender the control) or the report timer fired
  // (sender the timer).
  void doClick(void* sender);
  // Fills the controls from `gob`.
  void doPreShow();
  // Takes into the object what was typed into the caption boxes and is still
  // waiting out their delay (the edit is ending).
  void takeTyping();
  // Drops a pending report without firing it (the edit ended).
  void cancelReport();
  bool reportPending() const;
  // The style's value of a property (the library style's when set, else
  // `def`), overridden by the object's own value.
  int32_t styleValue(int32_t code, int32_t def) const;

  TsideItem* si = nullptr;       // the section holding the editor
  TMemoPlus* memo = nullptr;     // multi-line caption, lines joined with "|"
  std::unique_ptr<Ttimer> timer; // a text's pending report; made at the first change
  TeditPlus* textedit = nullptr; // one-line caption of a stretch-justified text
  TtoolMan* toolman = nullptr;   // the tool manager; not owned
  TliveMan* liveman = nullptr;   // the live overlay that holds the caption boxes; not owned
  captionBoxRec* pcbr = nullptr; // the object's caption box in the live overlay; none
  TcomboBox* hBox = nullptr;
  TcomboBox* Vbox = nullptr;
  TcomboBox* lineOptBox = nullptr;
  TsliderLite* percentSlider = nullptr; // position along the line, %
  TsliderLite* offsetSlider = nullptr;  // distance from the line, -500..500 %
  TsliderLite* sizeBox = nullptr;       // label size factor, 50..250 %
  TcomboBox* arrowBox = nullptr;
  TcheckBox* fixedBox = nullptr;
  Tedit* rotEdit = nullptr; // clockwise degrees of a text
  Tedit* htEdit = nullptr;  // height of a text, metres
  Tgob* gob = nullptr;      // not owned
  int32_t linelabelmode = 0;
  Tbutton* okbut = nullptr;          // hidden inside the edit panel
  Tbutton* cancelBut = nullptr;      //
  TmicroLibraryItem* fmli = nullptr; // the object's current style; not owned
  std::function<void(void*sender)> onCaption, onChange;
  Tview* view = nullptr; // not owned
  bool isNew = false;
  TmicroStyle* ms = nullptr; // the style engine; its text manager adjusts justification

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void fillHbox();
  void applyLineMode();
  void report();
  bool fsetting = false; // controls filled by code: their events change nothing
};

} // namespace korvane
