// The Vector section's extract panel: the hosted selection page, the
// preview's hand selection and the save of either extract.
#include "utilities/vector/r_extractPanel.h"

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick_buttons.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

std::function<std::unique_ptr<TextractPage>(Tcontrol* owner, int32_t code)> makeExtractPage;

TextractPanel::TextractPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  if (makeExtractPage) {
    selectPage = makeExtractPage(this, 301);
    selectPage2 = makeExtractPage(this, 302);
  }
  if (selectPage)
    selectPage->onChanged = [this] {
      if (onUpdate) onUpdate(this);
    };
  bSet types;
  types.set(file_dra);
  saveBut = new r_pick::TsaveFileButton(this, "dra extract", file_dra, types);
  saveBut->setCaption(osText().wd("general", "Save as"));
  saveBut->onResult = [this](void*) { doClick(saveBut); };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(500));
  doResize();
}

TextractPanel::~TextractPanel() = default;

void TextractPanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TextractPanel::setG(TgobArray* g) {
  fg = g;
  if (selectPage) selectPage->setg(g);
  if (selectPage2) selectPage2->setg(g);
}

void TextractPanel::setcode(int32_t code) {
  fcode = code;
  doResize();
}

void TextractPanel::doSelect(TviewPanelSelect& view) {
  if (!selectPage) return;
  selectPage->manualSelect(view.selectType, view.xy, view.radius, 3 * view.view().mp(),
                           !view.appendSelection);
  if (onUpdate) onUpdate(this);
}

void TextractPanel::doClick(void* sender) {
  if (sender == saveBut) saveTo(saveBut->filename());
}

bool TextractPanel::saveTo(const std::string& filename) {
  setproc("saveTo");
  bool ok = false;
  if (filename.empty() || !fg) {
  } else if (fcode == 302) {
    std::string why;
    if (!selectPage2) {
      message(filename + ": " + osText().wd("utility", "the split page is not available"));
    } else if (!selectPage2->save(osFiles().ExtractFilePath(filename),
                                  osFiles().ExtractFilePrefix(filename), why)) {
      message(osText().wd("utility", "could not write") + " " + filename +
              (why.empty() ? "" : ": " + why));
    } else {
      ok = true;
    }
  } else {
    const bool all = !selectPage || selectPage->getall();
    int32_t chosen = 0;
    for (int32_t i = 0; i < fg->count(); ++i)
      if (Tgob* ob = fg->getItem(i)) chosen += all || ob->state == gob_select;
    if (chosen == 0) {
      // Nothing is written over the chosen file.
      message(filename + ": " + osText().wd("utility", "no objects are selected"));
    } else {
      TwriteDra w;
      ok = all ? w.write(*fg, filename) : w.writeState(*fg, filename, gob_select);
      if (!ok)
        message(osText().wd("utility", "could not write") + " " + filename +
                (w.err().empty() ? "" : ": " + w.err()));
      else
        log("extract saved " + std::to_string(chosen) + " objects to " + filename);
    }
  }
  if (ok) done();
  setproc("");
  return ok;
}

void TextractPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TextractPanel::doResize() {
  if (!saveBut) return;
  saveBut->SetBounds(Width() - osScreen().gp(4) - saveBut->Width(), osScreen().gp(4),
                     saveBut->Width(), saveBut->Height());
  const int32_t top = osScreen().gp(28);
  for (auto* p : {selectPage.get(), selectPage2.get()}) {
    if (!p || !p->control()) continue;
    Tcontrol* c = p->control();
    c->SetBounds(0, top, Width(), std::max(0, Height() - top));
    c->SetVisible(p == (fcode == 302 ? selectPage2.get() : selectPage.get()));
  }
}

void TextractPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
}

} // namespace korvane
