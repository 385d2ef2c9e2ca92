#pragma once
// The Resources tab's "Default live layer attributes" panel (unit
// r_attPanel): which system fields the objects of new projects' live layers
// show and which user fields they carry, with type, visibility, width and
// default value, kept as "field:" lines of the section "live" of the column
// settings file. Every change is written at once. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TZQini;
class TlistBox;
class TsideItem;
namespace r_pick {
class TopenFileButton;
}

// Why a user field name is refused, empty when it is accepted: it must be
// non-empty, hold no "=", ",", "|" or line break, not begin with "ZQ:" and
// differ from every name of `others` also when letter case is ignored.
std::string liveFieldNameError(const std::string& name, const std::vector<std::string>& others);
// Why a default value is refused, empty when it is accepted: it must be
// UTF-8 without control characters and not end in a blank, so that the
// "field:" line reads back as written.
std::string liveFieldDefaultError(const std::string& value);

// One user field of the section "live": name, type (ft* code), shown,
// width in pixels and default value.
struct TliveField {
  std::string name;
  int32_t type = 0;
  bool visible = true;
  int32_t width = 0;
  std::string def;
};
// The user fields of the section "live" (its "field:" lines but the system
// ones), in their order.
std::vector<TliveField> readLiveFields(TZQini& ini);
// Writes a user field: the line of `replacing` (a field's name; empty: none)
// takes it in place, else it is appended. Refused, nothing changed and the
// cause in `why`, for a name or default that is refused, a type other than
// text, integer, real, yes/no and date, or a `replacing` that is no field. A width of 0 or less
// takes the type's.
bool writeLiveField(TZQini& ini, const TliveField& field, const std::string& replacing,
                    std::string& why);

// Replaces the "field:" lines of `ini`'s section "live" by those of
// `project`'s: its lines for the nine system fields in the panel's form
// ("yes" or "no", a width), then its user fields that writeLiveField
// accepts, in their order; every other line stays. What was left out goes
// to `refused` (a count and the first cause; empty: nothing). False when
// the section cannot be made.
bool importLiveFields(TZQini& ini, TZQini& project, std::string& refused);

class TattPanel : public TZQcontrol {
public:
  // `ini` is the column settings file (not owned).
  TattPanel(Tcontrol* owner, TZQini* ini);
  const char* ClassName() const override { return "TattPanel"; }

  // "field:ZQ:" + the column number without its sign.
  static std::string getName(int32_t column);
  // "200" for the caption, "80" for any other system field.
  static std::string widStr(int32_t column);
  void UpdateButtons();
  void doResize();
  void doClick(void* sender);
  // importLiveFields from a project file, then the lists shown again and
  // the file saved. False, cause in seterr, when the file cannot be read. A
  // project without such a section or with an empty one changes nothing.
  bool importFields(const std::string& projectFile, std::string* refused = nullptr);
  // The user fields' names, in list order.
  std::vector<std::string> userNames() const;
  void Paint(Tcanvas& canvas) override;

  TZQini* ini = nullptr;
  TlistBox* defListBox = nullptr; // children
  TlistBox* listBox = nullptr;
  Tbutton *addbut = nullptr, *delBut = nullptr, *editBut = nullptr, *upBut = nullptr,
          *downBut = nullptr;
  r_pick::TopenFileButton* importBut = nullptr;
  TsideItem* si = nullptr; // borrowed
  // The questions before "Delete" and an import; by default the toolkit's
  // yes/no pop-up beside the panel.
  std::function<bool(const std::string& question)> onAsk;

protected:
  void Resize() override;

private:
  void save();
  // The ticks written as the live layer's own options too, which the object
  // edit panel's form reads first.
  void mirrorTicks();
  void addField();
  void editField();
  void moveField(int32_t by);
  int32_t lineOf(const std::string& key) const;
  bool floading = false;
};

} // namespace korvane
