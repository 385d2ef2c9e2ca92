#pragma once
// The Modify attributes panel (TAttributeModify2): sets one attribute of
// every object of a drawing (the caption, the id, the style number, a column
// or a new column made on the spot) to a value composed of up to six terms:
// serial numbers, constant texts, captions, ids, style numbers, areas and
// other attribute values. A chosen column can also be deleted, after a
// question when it holds values. Apply and Delete are each one undo step,
// taken back by undo (or Ctrl+Z in the panel) in the reverse order.
//
// The panel changes the drawing directly and keeps no copy of it beyond what
// its undo steps need. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TcomboBox;
class Tedit;
class TgobArray;
class Tcolumn;

// Target ids beyond the built-in column codes.
constexpr int32_t am_newColumn = -96;
// Term ids beyond the built-in column codes.
constexpr int32_t am_none = -99, am_serial = -98, am_constant = -97, am_hectares3 = -95;

class TAttributeModify2 : public TZQcontrol {
public:
  // `g` is not owned and must outlive the panel.
  TAttributeModify2(Tcontrol* owner, TgobArray* g);
  ~TAttributeModify2() override;
  const char* ClassName() const override { return "TAttributeModify2"; }
  const char* moduleName() const override { return "r_attributeModify"; }

  TgobArray* getG() const { return fg; }
  // Refills the target list and selects `id`.
  void Reload(int32_t id);
  // Refills one term list and selects `id`.
  void load(TcomboBox& combo, int32_t id);
  // Refills the six term lists, each keeping its choice when it still exists.
  void ReloadOthers();
  // Composes the terms for every object and writes them to the target; one
  // undo step. False, nothing changed, without a drawing.
  bool apply();
  // Deletes the chosen target column (asking first when it holds values);
  // one undo step. False when nothing was deleted.
  bool deleteColumn();
  // Takes back the last Apply or Delete; false when there is none.
  bool undo();
  bool canUndo() const { return !undoSteps.empty(); }
  // The value the terms give object `index` of the drawing.
  std::string compose(int32_t index);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Ctrl+Z: undo.
  void KeyDown(uint16_t& key, TShiftState shift) override;

  TgobArray* fg = nullptr; // not owned
  int32_t cx = 0, cy = 0;  // the panel's left and top in its parent
  int32_t capH = 0;        // caption row height; unused
  int32_t w2 = 0;          // pixel width of "starting from"
  Tbutton* applyBut = nullptr;
  Tbutton* delBut = nullptr; // shown while a column is the target
  TcomboBox* targetBox = nullptr;
  Tedit* targetedit = nullptr; // the new column's name
  TcomboBox* combos[6] = {};
  Tedit* edit[6] = {};
  bool changed = false;         // values were applied or a column deleted
  bool withNewColumns = true;   // offers making and deleting columns
  TeditEvent onRedrawLiveLayer; // after values were applied or taken back
  // Asks a yes/no question (confirm by default).
  std::function<bool(const std::string& question)> onConfirm;

protected:
  void Resize() override;

private:
  // One undo step: the target's earlier values by object, or a deleted
  // column with its values.
  struct TamStep {
    int32_t target = 0;              // column code or index written
    bool madeColumn = false;         // Apply made the target column
    bool deleted = false;            // a Delete: target is the index removed
    std::unique_ptr<Tcolumn> column; // the deleted column's settings
    std::vector<uint32_t> uids;      // the objects, by uid
    std::vector<std::string> values; // their earlier raw values
    std::vector<uint8_t> hadValue;   // an attribute value existed
  };
  void afterSchemaChange(int32_t target);
  void placeTermEdit(int32_t i);
  std::vector<std::unique_ptr<TamStep>> undoSteps;
};

} // namespace korvane
