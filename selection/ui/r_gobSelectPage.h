#pragma once
// The criteria selection page (TgobSelectPage): picks objects of one
// drawing by a list of criterion rows, an optional manual criterion (the
// objects picked by hand on a map view, always the first row) and an
// "invert" switch. Panels that save or restyle a drawing's objects embed it.
//
// Its result: every selected object of the drawing carries gob_select and
// every other gob_normal; getall says whether the selection is the whole
// drawing. A page without rows means every object. Evaluating never
// changes an object's index or uid. The rows evaluate through the one
// routine of the criteria (evaluateCriteria).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TgobFilter;
class TgobSelectItem;
class Tbutton;
class TcheckBox;

class TgobSelectPage : public TZQcontrol {
public:
  explicit TgobSelectPage(Tcontrol* owner);
  ~TgobSelectPage() override;
  const char* ClassName() const override { return "TgobSelectPage"; }
  const char* moduleName() const override { return "r_gobSelectPage"; }

  // Binds the drawing (not owned; none unbinds): frees every row, empties
  // the manual set; the objects' states stay until the next evaluation.
  void setg(TgobArray* g);
  TgobArray* getg() const { return fg; }
  // True while no row limits the objects, or the result is every object.
  bool getall() const;
  // A gesture on the drawing's view: kind 0 point (first point, `snap`),
  // 1 box (first two points), 2 circle (first point, `radius`), 3 polygon,
  // 4 line (buffer `radius`); world units. The hits replace the manual set
  // (`replace`) or toggle in it; no hit drops the manual criterion. The
  // page then evaluates.
  void manualSelect(int32_t kind, const Txyvalues& xy, double radius, double snap, bool replace);
  // The picked list of a gesture (object indices, hit order) applied.
  void applyPicked(const std::vector<int32_t>& picked, bool replace);
  // Evaluates the rows, the manual set and invert into the objects'
  // states; false, the states as they were and the cause in lastError,
  // while a row's number value is no number.
  bool evaluate();
  // "Add criteria": a new row ("style number", "equals", empty), not yet
  // evaluated.
  TgobSelectItem* addCriterion();
  // A row's "Clear": removes it (the manual criterion empties the manual
  // set) and evaluates.
  void dodelete(TgobSelectItem* row);
  // "Clear all": no row, no manual set, invert off, every object normal.
  void clearAll();
  // The invert box clicked to `value`: evaluates at once.
  void setInverted(bool value);
  bool inverted() const;
  // Frees every row, empties the manual set and resets the filter.
  void clear();
  // The scroll arrows: one row down (+1) or up (-1) while allowed.
  void scroll(int32_t rows);
  bool canScrollUp() const;
  bool canScrollDown() const;
  // The total line ("all objects selected", "n of m objects selected"; ""
  // while unbound) and whether changes are pending (Refresh enabled).
  std::string totalLine() const;
  bool pending() const;
  // The objects selected now (gob_select), in drawing order.
  int32_t selectedCount() const;
  void doClick(void* sender);
  void refreshTotal() { Invalidate(); }
  void layout();
  void Paint(Tcanvas& canvas) override;

  TgobArray* fg = nullptr;        // not owned
  int32_t topIndex = 0;           // first row shown
  int32_t filterHeight = 0;       // the rows' heights summed, pixels
  std::vector<TgobSelectItem*> a; // the rows, children; the manual criterion first
  Tbutton* addBut = nullptr;
  Tbutton* refreshBut = nullptr;
  Tbutton* clearBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  TcheckBox* invertBox = nullptr;
  std::unique_ptr<TgobFilter> filter;
  std::vector<int32_t> fmanual; // indices of the hand-picked objects, picking order
  std::string lastError;
  std::function<void(TgobSelectPage*)> onChange; // after every evaluation and "Clear all"

protected:
  void Resize() override { layout(); }

private:
  void bindRow(TgobSelectItem* row);
  TgobSelectItem* manualRow() const;
  void markAllNormal();
  bool fall = true; // the last result held every object
  // The page for calls that may run after it is freed; expires with it.
  std::shared_ptr<TgobSelectPage*> falive = std::make_shared<TgobSelectPage*>(this);
};

} // namespace korvane
