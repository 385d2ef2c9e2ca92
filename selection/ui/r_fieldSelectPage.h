#pragma once
// Split by field (TfieldSelectPage): the fields that can split a drawing
// (caption, id, style number, for texts their justification, height and
// rotation, then the attribute columns) and the distinct values of the
// chosen one; save writes one drawing file per value.
//
// Values compare exactly, letter case included, in the list and in the
// files, so every object lands in exactly one file. A value becomes part of
// a file name only after the characters a file name cannot hold are
// replaced (splitNamePart), and names that come out equal are told apart
// with " (2)", " (3)": every file lies inside the chosen folder. Each file
// is written through a temporary name; the source drawing's objects are
// never changed (their index and uid stay).
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class Tgob;
class TlistBox;
class Tmemo;

// The longest value part of a split file's name, in characters.
constexpr size_t kSplitNameChars = 100;

// The value as part of a file name: path separators, control characters,
// the characters file systems refuse (< > : " | ? * and backslash) and
// bytes that are no UTF-8 become "_", as do a leading dot and trailing dots
// and blanks; cut to kSplitNameChars characters. Never empty.
std::string splitNamePart(const std::string& value);
// The file names (folder + prefix + "-" + part + ".dra") of the values in
// order; equal names get " (2)", " (3)" ... before the extension. Every
// name lies directly inside `folder` (which ends with a separator).
std::vector<std::string> splitFileNames(const std::string& folder, const std::string& prefix,
                                        const std::vector<std::string>& values);

class TfieldSelectPage : public TZQcontrol {
public:
  explicit TfieldSelectPage(Tcontrol* owner);
  ~TfieldSelectPage() override;
  const char* ClassName() const override { return "TfieldSelectPage"; }
  const char* moduleName() const override { return "r_fieldSelectPage"; }

  // Binds the drawing (not owned), fills the field list and chooses
  // "default style number".
  void setg(TgobArray* g);
  // The field list's click: the values of the chosen field.
  void doClick(void* sender);
  // Chooses the field of `id` (a built-in code or a column index) as a
  // click would; false when the list has no such field.
  bool chooseField(int32_t id);
  int32_t fieldId() const;
  // The value text of an object for a field id.
  static std::string valueText(Tgob& ob, int32_t id);
  // The distinct values of the chosen field in the order first met.
  const std::vector<std::string>& values() const { return fvalues; }
  // Writes one drawing file per value into `folder` (ending with a
  // separator), named after `prefix` and the value. False when any file was
  // not written: `why` names the values not written and the cause; the
  // files written stay whole.
  bool save(const std::string& folder, const std::string& prefix, std::string& why);
  void Paint(Tcanvas& canvas) override;
  void doResize();

  bool withText = false;
  TgobArray* fg = nullptr;      // not owned
  TlistBox* fieldBox = nullptr; // child; ids are field codes
  Tmemo* valueBox = nullptr;    // child, read-only: one value a line

protected:
  void Resize() override { doResize(); }

private:
  // One pass over the drawing: the distinct values of the field in order
  // met, and the objects of each.
  void group(int32_t id, std::vector<std::string>& values, std::vector<TiList>& members) const;
  std::vector<std::string> fvalues;
};

} // namespace korvane
