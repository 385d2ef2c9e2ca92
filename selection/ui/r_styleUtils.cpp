// The style list utility: opening a set by option, the list with previews,
// picking and saving styles, renaming, deleting, moving and sorting, and
// writing option 5's edits back.
#include "selection/ui/r_styleUtils.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_collate.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"

namespace korvane {

TstyleUtils::TstyleUtils(Tcontrol* owner) : TZQcontrol(owner) {
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  nameEdit = new Tedit(this);
  nameEdit->onChange = [this](void*) { doClick(nameEdit); };
  delBut = button(osText().wd("general", "Delete"));
  upBut = button("\xE2\x96\xB2");
  downBut = button("\xE2\x96\xBC");
  alphaBut = button(osText().wd("general", "Sort alphabetically"));
  allBut = button(osText().wd("general", "Select all"));
  saveBut = button(osText().wd("general", "Save as"));
  saveBut->setEnabled(false);
  styleBox = new TlistBox(this);
  styleBox->SetMultiSelect(true);
  styleBox->SetExtendedSelect(true);
  styleBox->SetItemHeight(osScreen().gp(60));
  styleBox->hideFocusRect = true;
  styleBox->onSelChange = [this](TListBox&) { doClick(styleBox); };
  styleBox->onDrawItem = [this](TListBox& box, int32_t index, const TRect& r, TOwnerDrawState st) {
    Tcanvas* c = box.Canvas();
    TmicroLibrary* lib = library();
    if (!c || !lib || index < 0 || index >= lib->count()) return;
    c->Brush.Style = bsSolid;
    c->Brush.Color =
        (st & odSelected) ? osBlend().FadeColour(15386796, 0xFFFFFF, 40) : TColor(0xFFFFFF);
    c->Pen.Style = psClear;
    c->FillRect(r);
    const TRect patch{r.left, r.top, r.left + osScreen().gp(120), r.bottom};
    engine()->DrawPreview(*c, patch, *lib->getItem(index), osScreen().getppmm());
    c->Brush.Style = bsClear;
    c->Font.Name = osScreen().fontname();
    c->Font.SetSize(8);
    c->Font.Style = 0;
    c->Font.Color = 0;
    const std::string& name = box.Strings(index);
    c->TextOut(patch.right + osScreen().gp(4), (r.top + r.bottom - c->TextHeight("A")) / 2, name);
  };
  onPickFile = [this](int32_t fileType, std::string& file) {
    Tpick p;
    if (!p.Save(saveBut, fileType) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  SetBounds(0, 0, osScreen().gp(640), osScreen().gp(400));
  setOption(5);
}

TstyleUtils::~TstyleUtils() {
  closeSet();
}

TmicroStyle* TstyleUtils::engine() const {
  return foption == 2 ? ms2.get() : ms.get();
}

TmicroLibrary* TstyleUtils::library() const {
  TmicroStyle* e = engine();
  return e ? &e->library() : nullptr;
}

void TstyleUtils::closeSet() {
  if (foption == 5) saveEdits();
  ms.reset();
  ms2.reset();
  if (styleBox) styleBox->Clear();
}

bool TstyleUtils::saveEdits() {
  if (foption != 5 || !ms || fstyles.empty() || !ms->library().changed) return true;
  TmicroLibrary& lib = ms->library();
  if (lib.savetofile(fstyles)) {
    lib.changed = false;
    log("style set written back: " + fstyles);
    return true;
  }
  lastError = osText().wd("general", "could not write") + " " + fstyles +
              (lib.err().empty() ? "" : ": " + lib.err());
  log("message: " + lastError);
  if (onMessage)
    onMessage(lastError);
  else
    yo(lastError);
  return false;
}

void TstyleUtils::setOption(int32_t option) {
  closeSet();
  foption = option;
  doResize();
  enableRows();
}

bool TstyleUtils::setstyles(const std::string& filename) {
  setproc("setstyles");
  closeSet();
  fstyles = filename;
  auto e = std::make_unique<TmicroStyle>(filename);
  // The engine never writes its file back by itself: option 5 writes its
  // edits through saveEdits, and options 2 and 3 only read.
  e->readOnly = true;
  bool ok = !e->loadFailed;
  if (ok) e->library().clearDefaults();
  if (!ok) lastError = filename + ": " + e->library().err();
  (foption == 2 ? ms2 : ms) = std::move(e);
  if (ok) fillList();
  if (foption == 2 && (!ok || styleBox->Count() == 0)) {
    ms2.reset();
    fstyles.clear();
    ok = false;
  }
  if (foption != 2 && !ok) {
    // A file that cannot be read is never written back.
    ms.reset();
    fstyles.clear();
  }
  enableRows();
  log("styles listed: " + std::to_string(styleBox->Count()) + " of " + filename);
  setproc("");
  return ok && styleBox->Count() > 0;
}

void TstyleUtils::fillList() {
  styleBox->Clear();
  if (TmicroLibrary* lib = library())
    for (int32_t i = 0; i < lib->count(); ++i) styleBox->Add(lib->getItem(i)->name);
  styleBox->Invalidate();
}

std::vector<std::string> TstyleUtils::names() const {
  std::vector<std::string> out;
  for (int32_t i = 0; i < styleBox->Count(); ++i) out.push_back(styleBox->Strings(i));
  return out;
}

void TstyleUtils::enableRows() {
  const int32_t n = styleBox->Count(), sel = styleBox->SelCount();
  saveBut->setEnabled(sel > 0);
  delBut->setEnabled(sel > 0);
  upBut->setEnabled(sel > 0 && !styleBox->Selected(0));
  downBut->setEnabled(sel > 0 && !styleBox->Selected(n - 1));
  alphaBut->setEnabled(n > 1);
  nameEdit->setEnabled(sel == 1);
  fsettingName = true;
  std::string name;
  for (int32_t i = 0; sel == 1 && i < n; ++i)
    if (styleBox->Selected(i)) name = styleBox->Strings(i);
  if (nameEdit->text() != name) nameEdit->setText(name);
  fsettingName = false;
}

void TstyleUtils::doClick(void* sender) {
  TmicroLibrary* lib = library();
  if (sender == allBut) {
    for (int32_t i = 0; i < styleBox->Count(); ++i) styleBox->SetSelected(i, true);
    styleBox->Invalidate();
    enableRows();
  } else if (sender == styleBox) {
    enableRows();
  } else if (sender == saveBut) {
    std::string file;
    const int32_t type = foption == 2 ? file_styles : file_csv;
    if (onPickFile && onPickFile(type, file)) exportStyles(file);
  } else if (sender == nameEdit) {
    if (fsettingName || !lib || foption != 5) return;
    const std::string name = nameEdit->text();
    for (int32_t i = 0; i < styleBox->Count() && i < lib->count(); ++i)
      if (styleBox->Selected(i)) {
        lib->getItem(i)->name = name;
        styleBox->SetString(i, name);
        lib->changed = true;
      }
    styleBox->Invalidate();
  } else if (sender == delBut) {
    deleteRows();
  } else if (sender == upBut) {
    moveRows(true);
  } else if (sender == downBut) {
    moveRows(false);
  } else if (sender == alphaBut) {
    sortRows();
  }
}

void TstyleUtils::deleteRows() {
  TmicroLibrary* lib = library();
  if (!lib) return;
  for (int32_t i = styleBox->Count() - 1; i >= 0; --i)
    if (styleBox->Selected(i) && i < lib->count()) {
      lib->delete_(i);
      styleBox->Delete(i);
    }
  styleBox->ClearSelection();
  enableRows();
}

void TstyleUtils::moveRows(bool up) {
  TmicroLibrary* lib = library();
  const int32_t n = styleBox->Count();
  if (!lib || n != lib->count()) return;
  auto swap = [&](int32_t i, int32_t j) {
    lib->exchange(i, j);
    const std::string a = styleBox->Strings(i), b = styleBox->Strings(j);
    const bool sa = styleBox->Selected(i), sb = styleBox->Selected(j);
    styleBox->SetString(i, b);
    styleBox->SetString(j, a);
    styleBox->SetSelected(i, sb);
    styleBox->SetSelected(j, sa);
  };
  if (up) {
    if (styleBox->Selected(0)) return;
    for (int32_t i = 1; i < n; ++i)
      if (styleBox->Selected(i)) swap(i - 1, i);
  } else {
    if (styleBox->Selected(n - 1)) return;
    for (int32_t i = n - 2; i >= 0; --i)
      if (styleBox->Selected(i)) swap(i, i + 1);
  }
  styleBox->Invalidate();
  enableRows();
}

void TstyleUtils::sortRows() {
  TmicroLibrary* lib = library();
  if (!lib) return;
  std::vector<std::pair<std::string, size_t>> keys;
  for (size_t i = 0; i < lib->a.size(); ++i) keys.emplace_back(localeSortKey(lib->a[i]->name), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::unique_ptr<TmicroLibraryItem>> sorted;
  sorted.reserve(keys.size());
  for (const auto& k : keys) sorted.push_back(std::move(lib->a[k.second]));
  lib->a = std::move(sorted);
  lib->changed = true;
  fillList();
  styleBox->ClearSelection();
  enableRows();
}

bool TstyleUtils::exportStyles(const std::string& filename) {
  setproc("exportStyles");
  lastError.clear();
  const int32_t type = osFileTypes().getFileType(filename);
  TmicroLibrary* lib = library();
  bool ok = false;
  if ((type == file_csv || type == file_styles) && lib) {
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < styleBox->Count() && i < lib->count(); ++i)
      if (styleBox->Selected(i)) positions.push_back(i);
    if (positions.empty()) {
      lastError = osText().wd("utility", "no styles are selected");
    } else if (!(ok = lib->savetofile(filename, &positions))) {
      lastError = osText().wd("general", "could not write") + " " + filename +
                  (lib->err().empty() ? "" : ": " + lib->err());
      log("message: " + lastError);
      if (onMessage)
        onMessage(lastError);
      else
        yo(lastError);
    } else {
      log("styles saved: " + std::to_string(positions.size()) + " to " + filename);
    }
  }
  setproc("");
  return ok;
}

void TstyleUtils::doResize() {
  if (!styleBox) return;
  for (Tcontrol* c : std::initializer_list<Tcontrol*>{nameEdit, delBut, upBut, downBut, alphaBut,
                                                      allBut, saveBut, styleBox})
    c->SetVisible(false);
  const int32_t bottom = std::max(osScreen().gp(40), Height() - osScreen().gp(4));
  if (foption == 2 || foption == 3) {
    styleBox->SetBounds(osScreen().gp(8), osScreen().gp(40), osScreen().gp(500),
                        bottom - osScreen().gp(40));
    allBut->setBounds(osScreen().gp(512), osScreen().gp(40));
    saveBut->setCaption(
        osText().wd("utilities", foption == 2 ? "Save as style file" : "Save as CSV file"));
    saveBut->setBounds(osScreen().gp(512), osScreen().gp(64));
    for (Tcontrol* c : std::initializer_list<Tcontrol*>{styleBox, allBut, saveBut})
      c->SetVisible(true);
  } else if (foption == 5) {
    nameEdit->SetBounds(osScreen().gp(68), osScreen().gp(8), osScreen().gp(440), osScreen().gp(20));
    styleBox->SetBounds(osScreen().gp(8), osScreen().gp(32), osScreen().gp(500),
                        bottom - osScreen().gp(32));
    delBut->setBounds(osScreen().gp(512), osScreen().gp(32));
    upBut->SetBounds(osScreen().gp(512), osScreen().gp(56), osScreen().gp(20), osScreen().gp(20));
    downBut->SetBounds(osScreen().gp(536), osScreen().gp(56), osScreen().gp(20), osScreen().gp(20));
    alphaBut->setBounds(osScreen().gp(512), osScreen().gp(80));
    for (Tcontrol* c :
         std::initializer_list<Tcontrol*>{nameEdit, styleBox, delBut, upBut, downBut, alphaBut})
      c->SetVisible(true);
  }
  Invalidate();
}

void TstyleUtils::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = 0;
  c.Font.Color = 0;
  if (foption == 3)
    c.TextOut(osScreen().gp(8), osScreen().gp(22), osText().wd("utility", "Pick styles to export"));
  if (foption == 5)
    c.TextOut(osScreen().gp(8), osScreen().gp(11), osText().wd("utility", "style name"));
}

} // namespace korvane
