#pragma once
// The object edit panel: laid over the Map tab's left column while one
// live-layer object is created or edited. A header with the title, the
// finish button, a close cross and the drawing-order menu arrow; below it a
// side bar with the caption, style, attributes and geometry tabs. It keeps a
// copy of the object as loaded (for "Revert to original"), turns the tabs'
// change reports into redraw requests, and ends the edit by finish, delete
// or revert, which its owner carries out through the events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tgob;
class TgobArray;
class Tview;
class Tbutton;
class TsideBar;
class TsideItem;
class TmenuItem3;
class TquickMenu;
class TtoolMan;
class TmicroStyle;
class TmicroLibraryItem;
class TCaptionEdit;
class TpointEdit;
class TnoStylePanel;
class TattributeEdit;

// Side-bar tab codes.
constexpr int32_t gbe_caption = 1, gbe_defaultStyle = 2, gbe_attributes = 3, gbe_geometry = 4,
                  gbe_style = 5;

// The live layer's undo store as the panel uses it: its position, dropping
// the snapshots after a position, and a delayed minor snapshot. Each call is
// skipped when unbound.
struct TgobEditUndo {
  std::function<int32_t()> position;
  std::function<void(int32_t index)> clearToPosition;
  std::function<void(const std::string& clue)> delayedMinorSave;
};

class TgobEdit : public TZQcontrol {
public:
  TgobEdit(Tcontrol* owner, TmicroStyle* engine);
  ~TgobEdit() override;
  const char* ClassName() const override { return "TgobEdit"; }
  const char* moduleName() const override { return "r_gobEdit"; }

  Tgob* gob() const { return fgob; }
  // Loads an object (none ends the reference): the former one's state goes
  // back to 0, the new one's becomes 4 (under edit), the copy for revert is
  // taken, the tabs are re-bound. Reports within 500 ms after are dropped.
  void setGob(Tgob* agob);
  // Forgets the object under edit without touching it: for an owner that
  // removed it from its drawing by a route of its own. A report pending in
  // the caption editor is dropped.
  void dropGob();
  TmicroStyle* ms() const { return fms; }
  void setMs(TmicroStyle* engine);
  TtoolMan* toolman() const { return fToolMan; }
  void setToolMan(TtoolMan* manager);
  TCaptionEdit* captionEdit() const { return ce; }
  // Ends an open edit from outside: with the mouse last elsewhere it is
  // confirmed; last over the close cross a new object is deleted and an
  // existing one restored and finished; over the menu arrow nothing.
  void finish();
  // What was typed into the caption boxes and still waits goes into the
  // object, and a caption other than the one loaded marks it changed: the
  // edit is ending, whichever way.
  void takeTyping();
  // The edit tool changed the object's shape: the attribute editor (polygon)
  // or the caption editor's height and rotation (text) follow.
  void doModifyGob(Tgob* agob);
  bool styleOpen();

  // Handlers, public for the owner's tools and the tests.
  void doNeedPanel(Tcontrol* section);
  void doOpenPanel(Tcontrol* section);
  void doChange(void* sender);
  void doCaptionChange(void* sender);
  void doStyleChange(void* sender);
  void doClick(void* sender);
  // A row of the drawing-order menu (ids 1..6).
  void doMenuRow(int32_t id);
  // Whether a row of the drawing-order menu is enabled now.
  bool menuRowEnabled(int32_t id) const;
  // The header part at a client point: 1 close cross, 2 menu arrow, 0 none;
  // sets `hit`, frees an open menu unless 2, opens it for 2.
  void doMouseMove(int32_t x, int32_t y);
  void doMouseUp(int32_t x, int32_t y);
  // The panel's title: New or Edit, the type name, "properties", upper case.
  std::string title() const;

  Tgob* fgob = nullptr;             // the object under edit; not owned
  std::unique_ptr<Tgob> original;   // the object as loaded
  TCaptionEdit* ce = nullptr;       // caption tab; a child once made
  TpointEdit* pe = nullptr;         // geometry tab
  TnoStylePanel* ns = nullptr;      // style notice tab
  TmicroStyle* fms = nullptr;       // not owned
  Tcontrol* gse2 = nullptr;         // the "default style" tab's editor (onMakeStyleEditor)
  TattributeEdit* ae = nullptr;     // attributes tab
  TsideBar* side = nullptr;         // made at the first load; a child
  std::unique_ptr<TmenuItem3> root; // the drawing-order menu's rows
  TquickMenu* qm = nullptr;         // the drawing-order menu while shown
  uint32_t startCnt = 0;            // tick count of the last load, ms
  std::string captionAtLoad;        // the object's caption at the last load
  int32_t newColour = 0x00DCDCFF, newHoverColour = 0x00F0F0FF; // (255,220,220), (255,240,240)
  int32_t oldColour = 0x00DCFFDC, oldHoverColour = 0x00F0FFF0; // (220,255,220), (240,255,240)
  int32_t backUpIndex = 0; // the undo store's position at the last load
  int32_t hit = 0;         // header part last under the mouse: 0, 1 cross, 2 arrow
  TRect closeBox{}, menuBox{};
  TtoolMan* fToolMan = nullptr; // not owned
  bool indexChanged = false;    // the drawing order changed during this edit
  bool isNew = false;           // the object was just drawn (set before loading)
  bool changed = false;         // an accepted change since the last load
  Tbutton* delBut = nullptr;
  Tbutton* finishBut = nullptr;
  Tbutton* revBut = nullptr;
  std::function<void(void*sender)> onQuitEdit, onDelete, onNeedRedrawlive, onNeedStyleName,
      onChange, onStyleChange;
  Tview* view = nullptr;            // not owned
  TgobEditUndo backUp;              // the live layer's undo store
  int32_t fieldID = -99;            // column of the style choice's styles; col_none
  TStrings* fieldOptions = nullptr; // not owned; none
  // The live layer's style option: 1 one style per type, 2 number in an
  // attribute, 3 name in an attribute, 4 every object its own style.
  int32_t styleOption = 1;
  // Tick source in milliseconds (tickCount unless replaced).
  std::function<uint32_t()> clock;
  // Seams to the parts that join later: the object style editor of the
  // "default style" tab (made over the owner; its current style), the
  // attribute form (loads an object), the edit tool's index of the object
  // and the live overlay of the tool manager for the caption editor.
  std::function<Tcontrol*(Tcontrol* owner)> onMakeStyleEditor;
  std::function<void(Tgob* gob)> onStyleEditorGob;
  std::function<TmicroLibraryItem*()> onCurrentStyle;
  std::function<void(Tgob* gob)> onLoadAttributeForm;
  std::function<void(int32_t index)> onEditIndex;
  class TliveMan* liveman = nullptr;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void markChanged();
  void closeMenu();
  void finishAction();
  void deleteAction();
  void revertAction();
  bool gobInDrawing() const;
  uint32_t now() const;
  TgobArray* fdrawing = nullptr; // the drawing of the object under edit
  int32_t fslot = -1;            // its slot there at the load
};

} // namespace korvane
