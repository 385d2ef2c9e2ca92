#pragma once
// The layer editor's label page (TlabelPage2): which contents label each
// object of a vector layer and in which order (chosen from the available
// options: caption, id, areas, length, style name and number, coordinates,
// grid references, the layer's columns and its external data columns), the
// label kind (each object's style, circle or split circle for polygons, or
// one label style of the layer edited on the page), the label scale range,
// offsets, circle size and unit, duplicates, the grid-reference gap, hiding
// labels and, for the live layer, the blue label dots. Every change is
// written into the layer's style choice (or the layer) at once and reported
// through onChange. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class TcomboBox;
class TmicroLibraryItem;

// The style editors' label page (text, background panel and arrow of a
// style's caption properties), editing one style.
class TlabelStyleEditor {
public:
  virtual ~TlabelStyleEditor() = default;
  // The control to place on the page; owned by the page.
  virtual Tcontrol* control() = 0;
  // Hides the editor's "never" box.
  virtual void hideNever() = 0;
  // False: edits one style, not a group of styles.
  virtual void setGroupEdit(bool group) = 0;
  // Binds the editor to a style (not owned) and shows its values.
  virtual void setmli(TmicroLibraryItem* style) = 0;
  // After the user changed a value; the bound style's codes hold it by then.
  std::function<void()> onchange;
};

// Makes the editor; installed with the style editors. Until then the page
// offers "Apply one style" without an editor and the layer keeps its codes.
extern std::function<std::unique_ptr<TlabelStyleEditor>(Tcontrol* owner)> makeLabelStyleEditor;

class TlabelPage2 : public TZQcontrol {
public:
  explicit TlabelPage2(Tcontrol* owner);
  ~TlabelPage2() override;
  const char* ClassName() const override { return "TlabelPage2"; }
  const char* moduleName() const override { return "r_layerPageLabel"; }

  // Binds the page to a layer; isUK is set before.
  void setLayer(Tlayer* layer);
  Tlayer* layer() const { return flayer; }
  // Enabling, visibility and circle mode; nothing without a layer.
  void updateButtons();
  void doResize();
  // The one handler of every control.
  void doClick(void* sender);
  // Whether the layer's polygons are labelled with circles.
  bool circleModeOf() const;

  Tlayer* flayer = nullptr;                     // not owned
  std::unique_ptr<TmicroLibraryItem> mli;       // working copy of the layer's label style
  std::unique_ptr<TlabelStyleEditor> styleTabs; // none until the style editors are installed
  bool circleMode = false;
  bool isUK = false;            // the host offers the British National Grid options
  TlistBox* listBox = nullptr;  // available options
  TlistBox* listBox2 = nullptr; // chosen options, in order
  Tbutton* delbut = nullptr;
  Tbutton* upbut = nullptr;
  Tbutton* downBut = nullptr;
  TcomboBox* backBox = nullptr;
  TcomboBox* metresBox = nullptr;
  TcheckBox* HideBox = nullptr;
  TcheckBox* showBox = nullptr;
  TcheckBox* blueBox = nullptr;
  TcheckBox* dupBox = nullptr;
  TcheckBox* OSgapBox = nullptr;
  Tedit* dropInEdit = nullptr;
  Tedit* dropOutEdit = nullptr;
  Tedit* offXedit = nullptr;
  Tedit* offYedit = nullptr;
  Tedit* diaEdit = nullptr;
  TeditEvent onChange; // sender: the page

  void Paint(Tcanvas& canvas) override;

private:
  void fillAvailable();
  void fillChosen();
  void cutToOne();
  void rewriteOptions();
  void drawLine(TListBox& list, int32_t index, const TRect& rect, TOwnerDrawState state);
  void changed();
  bool filled = false; // the combo boxes hold their items
};

} // namespace korvane
