#pragma once
// The drop-down choice of the toolkit (unit r_edit): the platform combo box
// with an id beside every item, its own drawing of rows and field, its own
// drop-down button, an optional free-text mode with an attached edit box and a
// "various" state. Values set by code raise none of its value events
// (onClick, onTextEdit, onFinishEdit, onChange, onItemsChanged); only the
// user's actions do.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class TcomboBox : public TComboBox {
public:
  explicit TcomboBox(Tcontrol* owner);
  ~TcomboBox() override;
  const char* ClassName() const override { return "TcomboBox"; }

  // Appends an item with its id; returns its index (its sorted place when sorted).
  int32_t add(const std::string& s, int32_t id);
  int32_t getID(int32_t index) const; // 0 outside the list
  int32_t getselId() const;           // -1 when nothing is selected
  void setselid(int32_t value);       // first item with the id; none: unchanged
  void setIndex(int32_t value);       // past the end: 0, or -1 when empty
  int32_t getIndex() const { return ItemIndex(); }
  std::string gettext() const;
  void settext(const std::string& value);
  // Items as "a|b|c|"; setting a non-empty text replaces every item (ids 0).
  std::string getbartext() const;
  void setbartext(const std::string& value);
  void setFontColour(int32_t value); // 0x00BBGGRR; white becomes black
  bool various() const { return fvarious; }
  void setVarious(bool value);
  bool editable() const { return feditable; }
  void setEditable(bool value);
  bool withCharPick() const { return fwithCharPick; }
  void setCharPick(bool value);
  bool enabled() const { return fenabled; }
  void setEnabled(bool value);
  bool cumulative() const { return fcumulative; }
  void setCumulative(bool value) { fcumulative = value; }
  bool sorted() const { return fsorted; }
  void setSorted(bool value);
  void setTopIndex(int32_t value) { SetTopIndex(value); }
  // Commits the edit box's text, adding it as an item when it is none;
  // returns its index.
  int32_t addText();
  // Hides the edit box when it holds the keyboard focus, closing the list.
  void AbandonEdit();
  // Lays out the panels and button; fills empty items from values.
  void doresize();
  // The row and field drawing (the platform's draw-item event goes here).
  void dodrawItem(int32_t index, const TRect& rect, TOwnerDrawState state);
  // Deletes an item after asking, as a right click in cumulative mode does;
  // y in client pixels.
  void RightMouseUp(int32_t y);

  std::string ftext; // last item picked or set, or the typed text when editable
  bool fcumulative = false;
  bool fwithCharPick = false;
  bool fsorted = false;
  bool fvarious = false;
  bool feditable = false;
  bool fenabled = true;
  Tcontrol* varPanel = nullptr;    // the "Various" panel, only in the various state
  TdeadPanel* deadPanel = nullptr; // over the field; visible only when editable
  Tbutton* downBut = nullptr;      // Tag 1: the click that closed the list is still to come
  int32_t tag2 = -1;
  int32_t over = 0;
  TidStrings values;            // items the owner fills before the first resize
  TeditPlus* editBox = nullptr; // made when editable is first switched on
  TeditEvent onCloseUp, onPopulate, onFinishEdit, onTextEdit, onChange, onClick, onItemsChanged;
  int32_t fontsize = 0; // points of the items when above 0
  std::string caption, key;
  // Asks whether to delete an item in cumulative mode; confirm() unless set.
  std::function<bool(const std::string& question, int32_t screenx, int32_t screeny)> onAsk;

protected:
  void Resize() override;
  void WndProc(Tmsg& msg) override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void doClick();
  void doDropDown();
  void doCloseUp();
  void doEditChange();
  void doFinishEdit();
  void focusParent();
  void showInEdit(const std::string& text);
  void resort();
  // Closes the list without the close-up steps (the control's own closing).
  void closeByCode();
  void hideEditQuietly();
  bool finternal = false;  // the edit box's text is being set by the control
  bool ffinishing = false; // doFinishEdit runs
  bool fcodeClose = false; // closeByCode runs
};

} // namespace korvane
