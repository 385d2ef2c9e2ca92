#pragma once
// The attribute form (TdataEntry): a scrolling list of rows, each a label on
// the left and a value on the right, for one drawing object or for the
// objects of a drawing shown together. The rows are the built-in values the
// data options switch on (object type, areas, length, caption, id, style
// number, style name), then the drawing's visible attribute columns. A value
// is edited in place: text in the form's one-line edit box, written once
// when the edit ends (Return, a click on another row, the form shown again
// or closed; Escape leaves the value), a yes/no value toggled by a click.
// Where the objects shown disagree a row shows "Various". Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tcolumn;
class Tgob;
class TgobArray;
class TVscrollBar2;
class TdataLinkLite;
class TdateBox;
// The object a hit record names: the one at its slot in the drawing it was
// tagged with; none when either is missing.
Tgob* dataEntryHitGob(const Thitrec* hit);

class TdataEntry;
class TdataEditBox;
class TmultiLine;
class TdataPickList;
class Tquicklist;
struct TquickEntry;

// Row codes of the built-in values are the drawing model's col_* codes;
// 0..999 are attribute column indexes.
class TdataField : public TZQcontrol {
public:
  TdataField(TdataEntry* form, int32_t code, const std::string& label, Tcolumn* column);
  const char* ClassName() const override { return "TdataField"; }
  const char* moduleName() const override { return "r_dataEntry"; }

  TdataEntry* dataEntry;
  Tcolumn* fcolumn; // none for built-in rows
  int32_t columnCode;
  std::string key;    // the label
  std::string fvalue; // the value shown
  int32_t xdivide = 0;
  TRect box; // the value box
  bool various = false;
  bool valid = true;
  bool isOver = false;
  bool isStyleLink = false;
  bool isLink = false;         // a key of the data link
  TdateBox* dateBox = nullptr; // over the value box of a date row
  // The row's value cannot be edited (read-only built-in values and columns).
  bool readOnly() const;
  // A yes/no column.
  bool yesNo() const;
  // A date or date-time column (edited with the date picker).
  bool isDate() const;
  // The values offered by the column's pick list; none when it has none.
  const TStrings* pickList() const;
  void setval(const std::string& value);
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void Resize() override;
};

class TdataEntry : public TZQcontrol {
public:
  explicit TdataEntry(Tcontrol* owner);
  ~TdataEntry() override;
  const char* ClassName() const override { return "TdataEntry"; }
  const char* moduleName() const override { return "r_dataEntry"; }

  // The option group whose show flags the form takes ("data options": the
  // live layer's and the object edit panel's).
  const std::string& group() const { return fgroup; }
  void setGroup(const std::string& group);
  // The group's options read again, as stored now.
  void readOptions();
  // Shows one object; none: the objects of `fg`, else those of `fhits`,
  // together (an open edit is written first).
  void setGob(Tgob* gob);
  Tgob* gob() const { return fgob; }
  // The rows' total height; 30 design pixels without rows.
  int32_t NaturalHeight();
  // Frees every row (an open edit is dropped unwritten).
  void clearFields();
  // Writes the open edit when its text changed and closes it; true when
  // nothing is left open (a style number that is not a whole number keeps
  // the editor open, marked).
  bool commitEdit();
  // Closes the open edit without writing.
  void cancelEdit();
  // The row being edited; none when no edit is open.
  TdataField* editing() const { return feditOpen ? df : nullptr; }
  const std::vector<TdataField*>& rows() const { return a; }
  // The one-line edit box shared by the rows.
  Tedit* editBox() const;
  // The multi-line editor of the caption row in multi-line mode.
  TmultiLine* multiLine() const { return memo; }
  TdataField* rowOf(int32_t code) const;

  TgobArray* fg = nullptr;   // a drawing whose objects are shown together (setGob(nullptr))
  ThitList* fhits = nullptr; // else a hit list whose objects are; not owned
  // The link to an external table whose columns follow the drawing's (row
  // codes 1000 + column); none: no linked rows. Not owned.
  TdataLinkLite* dataLink = nullptr;
  int32_t itemheight;    // row height
  int32_t fieldid = -99; // row code of the style-deciding column; -99 none
  bool multiLineCaption = false;
  bool withCaption = true, withType = true, withId = true, withStyle = true, withStylename = false,
       withArea = true, withHectares = true, withacres = true, withLength = true;
  std::string noDataStr;
  TStrings fieldOptions; // the data link's field options, for the option reads
  TdataField* changedField = nullptr;

  TeditEvent onChanged;                        // a drawing value was written
  TeditEvent onExtChanged;                     // a linked-table value was written
  std::function<void(Tgob*)> onCaptionChanged; // an object's caption was written
  std::function<void(Tgob*)> onWantStyleName;  // fill the object's lastStyleName

  // A click on the value box of a row: edits or toggles it, or offers its
  // pick list (a "Various" yes/no row: yes or no) as a menu at the row.
  void doRowClick(TdataField* row);
  // A value chosen from a row's pick list, or a date from its date box.
  void choose(TdataField* row, const std::string& value);
  // The date picked in a date row's box (a date-time value keeps its time of day).
  void datePicked(TdataField* row, double dt);
  // Shows the row's pick list beside it (at its top-right corner, in the
  // window), while the pointer rests on the row or the list; a value chosen
  // is written as choose() does.
  void showPickList(TdataField* row);
  void hidePickList();
  // The shown pick list and its row; none when no list is shown.
  Tquicklist* pickListShown() const;
  TdataField* pickListRow() const { return pickListShown() ? fqlRow : nullptr; }
  // Scrolls by whole rows (negative: towards the start).
  void scrollRows(int32_t rows);
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;

private:
  friend class TdataEditBox;
  void build(TgobArray* g);
  void addRow(int32_t code, const std::string& label, Tcolumn* column);
  std::string valueOf(Tgob* gob, int32_t code);
  std::vector<Tgob*> concerned() const;
  void writeValue(TdataField* row, const std::string& text);
  // A click on a linked row without a row in the table: adds the row for
  // the object's key when the link allows it.
  void requestNewRow(TdataField* row);
  void layout();

  std::string fgroup;
  Tgob* fgob = nullptr;
  std::vector<TdataField*> a;
  TdataField* df = nullptr;
  TdataEditBox* edit = nullptr;
  TmultiLine* memo = nullptr;
  bool feditMemo = false; // the open edit is in the multi-line editor
  TVscrollBar2* scroll = nullptr;
  bool feditOpen = false;
  bool fclosing = false;
  std::string fstartText; // the value the open edit began with
  int32_t fxdivide = 0;
  int32_t ftop = 0; // rows scrolled past at the top
  friend class TdataPickList;
  TdataPickList* fql = nullptr; // made on first use; a child of the window
  TdataField* fqlRow = nullptr;
  std::unique_ptr<std::vector<TquickEntry>> fqlEntries;
};

} // namespace korvane
