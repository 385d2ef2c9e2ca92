// The Resources tab's Styles section (see r_resStyles.h): TstylesPage and
// the revert of the system style set's file.
#include "utilities/tabs/r_resStyles.h"

#include <algorithm>
#include <string>

#include "drawing/r_DataSymbols.h"
#include "editors/r_styleSetEdit.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "storage/r_File.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/tabs/r_resourcePage.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr const char* resStylesGroup = "styles";

} // namespace

bool revertStyleFile(const std::string& installed, const std::string& target, std::string& why) {
  std::string bytes, cause;
  if (!platform::readRegularFile(installed, bytes, cause)) {
    why = osText().wd("general", "cannot copy") + " " + installed + ": " + cause;
    return false;
  }
  // The user's file stays as "_old" beside the copy.
  std::string mine;
  if (platform::readRegularFile(target, mine, cause) &&
      !platform::saveFileBytes(target + "_old", mine, cause)) {
    why = osText().wd("general", "cannot write") + " " + target + "_old: " + cause;
    return false;
  }
  if (!platform::saveFileBytes(target, bytes, cause)) {
    why = osText().wd("general", "cannot write") + " " + target + ": " + cause;
    return false;
  }
  return true;
}

TstylesPage::TstylesPage(Tcontrol* owner, TmicroStyle* systemEngine)
    : TZQcontrol(owner), fms(systemEngine) {
  installedFile = osFiles().basedir() + "styles.ini";
  systemFile = osFiles().configdir() + "styles.ini";
  ask = [](const std::string& q) { return confirm(q); };
  askFile = [this](bool save, int32_t type, std::string& file) {
    Tpick p;
    const bool ok = save ? p.Save(sidemenu->screenx(), sidemenu->screeny(), resStylesGroup, type)
                         : p.Open(sidemenu->screenx(), sidemenu->screeny(), resStylesGroup, type);
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    const size_t slash = file.find_last_of('/');
    if (save && file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
      file += type == file_csv ? ".csv" : type == file_txt ? ".txt" : ".styles";
    return true;
  };
  sidemenu = new Tsidemenu(this);
  sidemenu->add(osText().wd("utility", "Edit the system style set"), stylesRow_editSystem);
  sidemenu->add(osText().wd("utility", "Replace the system style set"), stylesRow_replace);
  sidemenu->add(osText().wd("utility", "Revert to original system style set"), stylesRow_revert);
  Tsidemenuitem* files =
      sidemenu->add(osText().wd("basemap", "Create or edit a style file"), stylesRow_file);
  files->menu->topid = stylesRow_file;
  sidemenu->add(osText().wd("basemap", "Save as"), stylesRow_saveAs);
  sidemenu->add(osText().wd("basemap", "Export as CSV file"), stylesRow_csv);
  sidemenu->add(osText().wd("basemap", "Export list of style properties"), stylesRow_properties);
  sidemenu->onClick = [this](Tcontrol*) { doClick(sidemenu); };
  refreshFileList();
  sidemenu->enable(stylesRow_saveAs, false);
  sidemenu->enable(stylesRow_csv, false);
  SetBounds(0, 0, osScreen().gp(200), sidemenu->naturalHeight());
}

TstylesPage::~TstylesPage() {
  // The editor is the Resources page's; it must go before the set it edits.
  if (resourcePage && resourcePage->sse) resourcePage->sse.reset();
  closeGuest();
}

void TstylesPage::refreshFileList() {
  Tsidemenuitem* row = sidemenu->find(stylesRow_file);
  if (!row) return;
  row->menu->clear();
  row->menu->topid = stylesRow_file;
  row->menu->add(osText().wd("project", "Browse for style file"), 2);
  row->menu->add(osText().wd("project", "Create new style file"), 3);
  TmenuItem3* csv = row->menu->add(osText().wd("project", "Import styles from a CSV file"), 4);
  if (!recent) return;
  const TStrings& files = recent->recentFilesOfType(resStylesGroup, file_styles);
  if (!files.empty()) csv->endOfGroup = true;
  for (const std::string& f : files) {
    TmenuItem3* m = row->menu->add(f, 1);
    m->hint = f;
  }
}

void TstylesPage::noEditor() {
  sidemenu->highlight(-1);
  sidemenu->enable(stylesRow_saveAs, false);
  sidemenu->enable(stylesRow_csv, false);
}

bool TstylesPage::saveGuest() {
  if (!fGuest || fGuest->fname.empty() || !fGuest->library().changed) return true;
  TmicroLibrary& lib = fGuest->library();
  if (lib.savetofile(fGuest->fname)) {
    lib.changed = false;
    return true;
  }
  yo(osText().wd("general", "cannot write") + " " + fGuest->fname + ": " + lib.err());
  return false;
}

void TstylesPage::closeGuest() {
  if (!fGuest) return;
  saveGuest();
  fGuest.reset();
}

TstyleSetEdit* TstylesPage::openEditor(TmicroStyle* engine, const std::string& caption,
                                       int32_t option, bool keepInside) {
  if (!resourcePage || !engine) return nullptr;
  auto* e = new TstyleSetEdit(resourcePage, engine, false);
  resourcePage->sse.reset(e);
  e->symbolSetOption = option;
  e->setCaption(caption);
  if (option == 1)
    e->onHide = [this](void* s) { doSystem(s); };
  else
    e->onHide = [this](void* s) { doClick(s); };
  TPoint p = resourcePage->ScreenToClient(TPoint{sidemenu->screenx() - 1, sidemenu->screeny()});
  if (keepInside && p.y + e->Height() > resourcePage->Height())
    p.y = resourcePage->Height() - e->Height() - 4;
  if (p.y < 0) p.y = 0;
  e->SetBounds(p.x, p.y, e->Width(), e->Height());
  e->show();
  e->BringToFront();
  log("style set editor opened: " + caption);
  return e;
}

void TstylesPage::revert() {
  if (ask &&
      !ask(osText().wd("styles", "Replace the system style set by the one installed with the "
                                 "program? The present set is kept as styles.ini_old.")))
    return;
  std::string why;
  if (!revertStyleFile(installedFile, systemFile, why)) {
    yo(why);
    return;
  }
  if (resourcePage && resourcePage->sse) resourcePage->sse.reset();
  noEditor();
  if (fms && !fms->library().loadfromfile(systemFile)) yo(fms->library().err());
  if (fms) fms->library().changed = false;
  log("system style set reverted");
}

void TstylesPage::doClick(void* sender) {
  if (resourcePage && sender == resourcePage->sse.get() && sender) {
    saveGuest();
    noEditor();
    return;
  }
  if (sender != sidemenu) return;
  // Each click is an operation of its own: a question asked again on a
  // later click is shown again.
  TmessageOperation operation;
  sidemenu->highlight(-1);
  const int32_t top = int32_t(sidemenu->topId() ? sidemenu->topId() : sidemenu->id());
  const int32_t id = int32_t(sidemenu->id());
  const std::string value = sidemenu->value();
  std::string file;
  TstyleSetEdit* open =
      resourcePage ? dynamic_cast<TstyleSetEdit*>(resourcePage->sse.get()) : nullptr;
  const std::string editing = osText().wd("general", "Editing") + ": ";
  switch (top) {
  case stylesRow_editSystem:
    sidemenu->highlight(stylesRow_editSystem);
    sidemenu->enable(stylesRow_saveAs, true);
    sidemenu->enable(stylesRow_csv, true);
    if (resourcePage) resourcePage->sse.reset();
    openEditor(fms, osText().wd("styles", "System styles"), 1, false);
    if (si) si->setStatus(editing + osText().wd("styles", "System styles"));
    break;
  case stylesRow_file: {
    sidemenu->highlight(stylesRow_file);
    sidemenu->enable(stylesRow_saveAs, true);
    sidemenu->enable(stylesRow_csv, true);
    if (resourcePage) resourcePage->sse.reset();
    closeGuest();
    std::string subject, caption;
    bool keep = true;
    if (id == 1) {
      file = value;
      if (recent) recent->add(resStylesGroup, file);
    } else if (id == 2) {
      if (!askFile || !askFile(false, file_styles, file)) {
        noEditor();
        break;
      }
    } else if (id == 3) {
      fGuest = std::make_unique<TmicroStyle>(std::string());
      caption = osText().wd("styles", "new style set");
      subject = osText().wd("utility", "new style set");
      keep = false;
    } else if (id == 4) {
      if (!askFile || !askFile(false, file_csv, file)) {
        noEditor();
        break;
      }
      if (osFiles().FileInUse(file)) {
        yo(osText().wd("general", "The file is in use elsewhere"));
        break;
      }
      fGuest = std::make_unique<TmicroStyle>(std::string());
      if (!fGuest->library().loadfromfile(file)) yo(fGuest->library().err());
      fGuest->fname.clear();
      fGuest->library().fname.clear();
      caption = osText().wd("styles", "new style set");
      subject = file;
    } else {
      noEditor();
      break;
    }
    if (!fGuest) {
      // Read only: the file is written when its editor closes, and only
      // when its set was edited.
      fGuest = std::make_unique<TmicroStyle>(file);
      fGuest->readOnly = true;
      if (fGuest->loadFailed) yo(fGuest->library().err());
      caption = subject = file;
    }
    openEditor(fGuest.get(), caption, 2, keep);
    if (si) si->setStatus(editing + subject);
    if (id == 2 || id == 4) refreshFileList();
    break;
  }
  case stylesRow_saveAs:
    if (open && askFile && askFile(true, file_styles, file)) {
      if (!open->ms()->library().savetofile(file)) yo(open->ms()->library().err());
      refreshFileList();
    }
    break;
  case stylesRow_replace:
    if (fms && askFile && askFile(false, file_styles, file)) {
      if (resourcePage) resourcePage->sse.reset();
      // The chosen file is only read: the system set keeps its own file.
      TmicroLibrary& lib = fms->library();
      const std::string own = lib.fname;
      const bool ok = lib.loadfromfile(file);
      lib.fname = own;
      lib.changed = true;
      if (!ok) yo(lib.err());
      log("system style set replaced from " + file);
      sidemenu->forceclick(stylesRow_editSystem);
    }
    break;
  case stylesRow_revert:
    revert();
    break;
  case stylesRow_csv:
    if (open && askFile && askFile(true, file_csv, file)) {
      if (!open->ms()->library().savetofile(file)) yo(open->ms()->library().err());
    }
    break;
  case stylesRow_properties:
    if (askFile && askFile(true, file_txt, file) && !savestylecodes(file)) yo(os.err);
    break;
  default:
    break;
  }
  sidemenu->setSelected(nullptr);
}

void TstylesPage::doSystem(void*) {
  noEditor();
  if (!fms) return;
  TmicroLibrary& lib = fms->library();
  if (lib.savetofile(systemFile)) {
    lib.changed = false;
    log("system style set written");
  } else {
    yo(osText().wd("general", "cannot write") + " " + systemFile + ": " + lib.err());
  }
  if (customSymbols && customSymbols->changed)
    customSymbols->saveToFile(osFiles().configdir() + "custom symbols.txt");
}

void TstylesPage::sectionClosing() {
  auto* open = resourcePage ? dynamic_cast<TstyleSetEdit*>(resourcePage->sse.get()) : nullptr;
  if (!open) return;
  if (open->ms() != fms)
    saveGuest();
  else if (fms && fms->library().changed)
    doSystem(open);
  noEditor();
}

void TstylesPage::Resize() {
  TZQcontrol::Resize();
  sidemenu->SetBounds(0, 0, Width(), sidemenu->naturalHeight());
  if (si) sidemenu->sidebar = si->sidebar;
}

void TstylesPage::Paint(Tcanvas& canvas) {
  osCanvas().NullFill(canvas, ClientRect());
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
