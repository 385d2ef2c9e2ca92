#pragma once
// The file buttons of unit r_pick: the toolkit's open and save buttons and a
// folder button whose browse step runs the picking service Tpick beside the
// button. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/r_types.h"
#include "ui/controls/r_edit_filebtn.h"

namespace korvane {

class Tpick;

namespace r_pick {

// Lets an owner (or a test) see the picker a button's browse made, before
// its request runs; by default nothing is changed.
extern std::function<void(Tpick&)> onButtonPicker;

class TopenFileButton : public r_edit::TopenFileButton {
public:
  TopenFileButton(Tcontrol* owner, const std::string& group, int32_t defaultType,
                  const bSet& accepted);
  const char* ClassName() const override { return "TopenFileButton"; }
};

class TsaveFileButton : public r_edit::TsaveFileButton {
public:
  TsaveFileButton(Tcontrol* owner, const std::string& group, int32_t defaultType,
                  const bSet& accepted);
  const char* ClassName() const override { return "TsaveFileButton"; }
  std::string sourcePrefix; // the name a save offers (without extension)
};

} // namespace r_pick

// A button that chooses a folder (accepting its default type and any file)
// and records the chosen folder under its group.
class TopenDirButton : public r_edit::TopenFileButton {
public:
  TopenDirButton(Tcontrol* owner, const std::string& group, int32_t defaultType);
  const char* ClassName() const override { return "TopenDirButton"; }
  const std::string& path() const { return filename(); }
};

} // namespace korvane
