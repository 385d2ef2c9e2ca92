#pragma once
// The binding every style editor page shares: one library style, several
// library styles edited together, or one drawing object. A page reads a
// value by property code (shifted into its code group), tells whether the
// bound styles differ in it, and writes a change into every bound target at
// once through the style model; it keeps no copy of the style. Lengths are
// held in hundredths of a millimetre, or of a metre when the style's
// sizeonground is 1. Main thread only.
#include <cstdint>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tgob;
class TmicroArray;
class TmicroLibraryItem;
class TmicroStyle;

// The stored hundredths of a typed length (`units` x 100, rounded to the
// nearest, a half to the even neighbour), held at the largest or smallest
// 32-bit value where it does not fit; 0 for a value that is not a number.
int32_t lengthCode(double units);

class TstylePage : public TZQcontrol {
public:
  // offset: added to every code but those in `passCodes`.
  explicit TstylePage(Tcontrol* owner, int32_t offset = 0);
  const char* moduleName() const override { return "r_stylePage"; }

  // One library style (none: unbinds); shows its values.
  void setmli(TmicroLibraryItem* style);
  // Several library styles (not owned); the first is also `mli`. An absent
  // or empty array unbinds the page: it then shows nothing and writes nothing.
  void setMicroArray(TmicroArray* styles);
  // One drawing object (none: unbinds).
  void setgob(Tgob* ob);
  // Lets go of every target: the owner calls it before the bound styles or
  // object are freed. The page disables its controls.
  void unbind();
  bool bound() const { return mli != nullptr || g != nullptr; }

  // The code of this page's group for a code of its first group.
  virtual int32_t adjustCode(int32_t code) const;
  // The bound value for a code of the first group: the library style's (the
  // engine's default when it holds none), else the object's, else 0.
  int32_t getValue(int32_t code) const;
  // Several library styles bound and they differ in the code.
  bool isVarious(int32_t code) const;
  // Writes into every bound target; nothing when unbound. The style model
  // drops a value equal to the code's default.
  void writeValue(int32_t code, int32_t value) { writeCode(adjustCode(code), value); }
  // The write step for a code taken as it stands (no group offset).
  void writeCode(int32_t code, int32_t value);
  // The object type of what is bound (the first style's or the object's); 0 none.
  int32_t boundType() const;
  // Whether lengths are metres on the ground.
  bool onGround() const { return getValue(20004) == 1; }
  // Shows the bound values in the controls; pages override it.
  virtual void updatevalues() {}
  // The one change handler of the page's controls, called with the control.
  virtual void doClick(void* sender) { (void)sender; }

  TmicroStyle* ms = nullptr;        // style engine; not owned
  TmicroLibraryItem* mli = nullptr; // one style, or the first of `ma`; not owned
  TmicroArray* ma = nullptr;        // several styles; not owned
  Tgob* g = nullptr;                // one object; not owned
  int32_t codeOffset = 0;
  std::vector<int32_t> passCodes; // codes read and written unchanged
  TeditEvent onchange;            // after a change was written; sender: the page

protected:
  // Called by the binding operations before updatevalues.
  virtual void bindingChanged() {}
};

} // namespace korvane
