#pragma once
// The modal dialog "Apply style": the user picks a style of the style set
// for each kind of object in a selection (polygons, lines, points, text);
// on OK the caller calls apply, which writes each chosen style into the
// objects the way the layer's style choice reads styles back (the object's
// own style number, or the style's number or name in the attribute the
// choice takes styles from). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TcheckBox;
class TgobArray;
class TmicroStyle;
class TmicroLibraryItem;
class TstyleChoice;
class Ttabs;

// The predefined-style list of the style library, bound to one style
// engine; the style library provides it.
class TstylePickList {
public:
  virtual ~TstylePickList() = default;
  // The control to place in the dialog; owned by the list object.
  virtual Tcontrol* control() = 0;
  // Lists the styles of an object kind (o_* code); reloads only on a change.
  virtual void setKind(int32_t kind) = 0;
  // The selected list position; -1 none.
  virtual int32_t index() const = 0;
  virtual void setIndex(int32_t index) = 0;
  // The style at the selected position; none when nothing is selected.
  virtual TmicroLibraryItem* current() = 0;
  // Whether the search filter is on for a kind, and the list's own switch
  // of it (stored in the settings, the list reloaded).
  virtual bool getwith(int32_t kind) = 0;
  virtual void switchFilter() = 0;
  // The rows listed now; -1 when the list cannot tell.
  virtual int32_t count() const { return -1; }
  // After the user picked a style in the list.
  std::function<void()> onChange;
};

// Makes the style library's list for an engine; installed with the style
// library. Until then the dialog has no list and nothing can be picked.
extern std::function<std::unique_ptr<TstylePickList>(Tcontrol* owner, TmicroStyle* ms)>
    makeStylePickList;

class TapplyStyle2 : public TmodalControl {
public:
  TapplyStyle2();
  ~TapplyStyle2() override;
  const char* ClassName() const override { return "TapplyStyle2"; }

  TstyleChoice* styleChoice() const { return fsc; }
  // Stores the choice and offers the styles of the engine it draws with.
  void setSc(TstyleChoice* value);
  // Offers the styles of an engine (not owned): a new picker list.
  void setms(TmicroStyle* value);
  TgobArray* g() const { return fg; }
  // Stores the objects (not owned) and sorts their indexes by kind; tabs
  // are made when more than one of the four kinds is present.
  void setG(TgobArray* value);
  int32_t obType() const { return fobType; }
  void SetType(int32_t kind);
  // Restyles every object of a kind that has a chosen style.
  void apply();
  // Why the list of a kind (o_* code) offers no style, in the user's words:
  // no style set, none of the kind in the set, none through the filter;
  // empty when it offers some.
  std::string emptyReason(int32_t kind) const;

  // The pre-show layout, the clicks and the pointer over the close cross.
  void doPreShow();
  void doPick();
  void doTab();
  void Paint(Tcanvas& canvas) override;

  TstyleChoice* fsc = nullptr; // not owned
  TmicroStyle* ms = nullptr;   // not owned
  TgobArray* fg = nullptr;     // not owned
  Ttabs* tabs = nullptr;       // only for more than one kind
  TcheckBox* filterBox = nullptr;
  std::unique_ptr<TstylePickList> pp;
  int32_t fobType = 0;
  // The chosen style and list position per kind: polygons, lines, points, text.
  TmicroLibraryItem* p[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t polyIndex = -1, lineIndex = -1, pointIndex = -1, textIndex = -1;
  std::vector<int32_t> polys, lines, points, texts;
  // Shown in place of the list while it offers nothing (emptyReason).
  std::string emptyNote;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  int32_t* indexOfKind(int32_t kind);
  int32_t slotOfKind(int32_t kind) const;
  // The note and the list follow the list shown now.
  void showEmptyNote();
};

} // namespace korvane
