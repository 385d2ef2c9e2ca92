// The browse handlers of r_pick's file buttons and TopenDirButton: each
// makes one Tpick, asks it once beside the button and frees it.
#include "ui/frame/r_pick_buttons.h"

#include "foundation/r_fileTypes.h"
#include "foundation/r_os_filetypes.h"
#include "platform/vcl/application.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace r_pick {

std::function<void(Tpick&)> onButtonPicker = [](Tpick&) {};

namespace {

// A picker for one browse of a button, with the default type's extension.
void pickBtnPrepare(Tpick& p, const r_edit::TopenFileButton& b) {
  if (b.defaultext > 0) p.setExt(osFileTypes().getEXT(b.defaultext));
  if (onButtonPicker) onButtonPicker(p);
}

} // namespace

TopenFileButton::TopenFileButton(Tcontrol* owner, const std::string& grp, int32_t defaultType,
                                 const bSet& accepted)
    : r_edit::TopenFileButton(owner, grp, defaultType, accepted) {
  setFilter(accepted);
  onBrowse = [this](void*) {
    Tpick p(Application().MainForm());
    pickBtnPrepare(p, *this);
    if (!p.Open(this, group, filter())) return;
    pendingResult = true;
    fname = p.filename();
  };
}

TsaveFileButton::TsaveFileButton(Tcontrol* owner, const std::string& grp, int32_t defaultType,
                                 const bSet& accepted)
    : r_edit::TsaveFileButton(owner, grp, defaultType, accepted) {
  onBrowse = [this](void*) {
    Application().ProcessMessages();
    Tpick p(Application().MainForm());
    pickBtnPrepare(p, *this);
    p.defaultPrefix = sourcePrefix;
    if (!p.Save(this, group, filter())) return;
    pendingResult = true;
    fname = p.filename();
  };
}

} // namespace r_pick

namespace {

bSet dirBtnTypes(int32_t defaultType) {
  bSet s;
  if (defaultType >= 0 && defaultType < 256) s.set(size_t(defaultType));
  s.set(size_t(file_any));
  return s;
}

} // namespace

TopenDirButton::TopenDirButton(Tcontrol* owner, const std::string& grp, int32_t defaultType)
    : r_edit::TopenFileButton(owner, grp, defaultType, dirBtnTypes(defaultType)) {
  onBrowse = [this](void*) {
    Tpick p(Application().MainForm());
    if (r_pick::onButtonPicker) r_pick::onButtonPicker(p);
    if (!p.chooseDir(this, defaultext, group)) return;
    pendingResult = true;
    const std::string folder = p.path();
    if (TrecentFiles* r = recentFiles()) r->add(group, folder);
    fname = folder;
  };
}

} // namespace korvane
