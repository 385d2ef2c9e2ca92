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
  // Copies the "field:" lines of a project file's section "live" over this
  // file's; false, cause in seterr, when the file cannot be read. A project
  // without such a section or with an empty one changes nothing.
  bool importFields(const std::string& projectFile);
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
  void addField();
  void editField();
  void moveField(int32_t by);
  int32_t lineOf(const std::string& key) const;
  bool floading = false;
};

} // namespace korvane
