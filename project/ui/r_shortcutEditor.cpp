// The shortcut editor's window: controls per kind, their reactions, layout
// and painting over the editor model.
#include "project/ui/r_shortcutEditor.h"

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "project/r_shortcut.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

bSet seTypes(std::initializer_list<int32_t> types) {
  bSet s;
  for (int32_t t : types) s.set(size_t(t));
  return s;
}

} // namespace

Tshort2Form::Tshort2Form(Tshort2& m) : model(m) {
  SetBorderStyle(TBorderStyle::bsNone);
  auto button = [this](const std::string& caption, int32_t option, TModalResult result) {
    auto* b = new Tbutton(this);
    b->option = option;
    if (!caption.empty()) b->setCaption(caption);
    b->modalResult = result;
    // A button with a modal result ends the window; a click handler would stop it.
    if (result == mrNone) b->onClick = [this](void* s) { doClick(s); };
    return b;
  };
  okBut = button("OK", but_normal, mrOk);
  DefaultButton = okBut;
  delBut = button(osText().wd("navigate", "Delete"), but_normal, mrNo);
  upBut = button("", but_up, mrNone);
  downBut = button("", but_down, mrNone);
  nameedit = new TeditPlus(this);
  nameedit->withCharPick = false;
  nameedit->onChange = [this](void*) { doClick(nameedit); };
  hintEdit = new TeditPlus(this);
  hintEdit->withCharPick = false;
  hintEdit->onChange = [this](void*) { doClick(hintEdit); };
  xedit = new Tedit(this);
  xedit->onChange = [this](void*) { doClick(xedit); };
  yedit = new Tedit(this);
  yedit->onChange = [this](void*) { doClick(yedit); };
  scaleBox = new TcomboBox(this);
  for (int32_t i = 0; i < Tshort2::kScaleCount; ++i) {
    const int32_t s = Tshort2::scaleItems()[i];
    scaleBox->add("1:" + std::to_string(s), s);
  }
  scaleBox->onClick = [this](void*) { doClick(scaleBox); };
  auto fileButton = [this](const std::string& group, int32_t def, const bSet& types,
                           const std::string& caption) {
    auto* b = new r_pick::TopenFileButton(this, group, def, types);
    b->setCaption(osText().wd("navigate", caption));
    b->onResult = [this, b](void*) { doClick(b); };
    return b;
  };
  openBut = fileButton("projects", file_geo, seTypes({file_geo}), "Change project");
  viewbut = fileButton("projects", file_jpeg, seTypes({5, 24, 32, 33, 160, 162, 255}),
                       "Change file to view");
  scriptBut = fileButton("scripts", file_script, seTypes({file_script}), "Choose script");
  onClick = [this](Tcontrol&) { doClick(this); };
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) { doMouseMove(x, y); };
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(0, 0, osScreen().gp(400), osScreen().gp(204));
  load();
}

Tshort2Form::~Tshort2Form() = default;

void Tshort2Form::load() {
  fquiet = true;
  const int32_t k = model.shortType;
  nameedit->SetVisible(model.nameVisible);
  nameedit->setText(model.caption);
  hintEdit->setText(model.hint);
  openBut->SetVisible(model.fileVisible && k == short_project);
  viewbut->SetVisible(model.fileVisible && k == short_view);
  scriptBut->SetVisible(model.fileVisible && k == short_script);
  xedit->SetVisible(model.gotoVisible);
  yedit->SetVisible(model.gotoVisible);
  scaleBox->SetVisible(model.gotoVisible);
  xedit->setText(model.xText);
  yedit->setText(model.yText);
  scaleBox->setselid(model.scale);
  delBut->SetVisible(model.delVisible);
  upBut->SetVisible(model.delVisible);
  downBut->SetVisible(model.delVisible);
  upBut->setEnabled(model.upEnabled);
  downBut->setEnabled(model.downEnabled);
  fquiet = false;
  Invalidate();
}

int32_t Tshort2Form::execute(int32_t screenx, int32_t screeny) {
  model.cx = screenx;
  model.cy = screeny;
  SetBounds(screenx, screeny, Width(), Height());
  const TModalResult r = ShowModal();
  return r == mrOk ? 1 : r == mrNo ? 7 : 2;
}

void Tshort2Form::doClick(void* sender) {
  if (fquiet) return;
  if (sender == this) {
    if (fhand()) SetModalResult(mrCancel);
  } else if (sender == upBut || sender == downBut) {
    if (sender == upBut ? model.moveUp() : model.moveDown()) {
      upBut->setEnabled(model.upEnabled);
      downBut->setEnabled(model.downEnabled);
    }
  } else if (sender == nameedit) {
    model.setName(nameedit->text());
  } else if (sender == hintEdit) {
    model.setHint(hintEdit->text());
  } else if (sender == xedit) {
    model.setX(xedit->text());
  } else if (sender == yedit) {
    model.setY(yedit->text());
  } else if (sender == scaleBox) {
    model.setScale(scaleBox->getselId());
  } else if (sender == openBut || sender == viewbut || sender == scriptBut) {
    model.setFile(static_cast<r_pick::TopenFileButton*>(sender)->filename());
    fquiet = true;
    nameedit->setText(model.caption);
    hintEdit->setText(model.hint);
    fquiet = false;
    Invalidate();
  }
}

bool Tshort2Form::fhand() const {
  return fover;
}

void Tshort2Form::doResize() {
  const int32_t w = ClientWidth(), h = ClientHeight(), g20 = osScreen().gp(20);
  topbox = TRect{1, 1, w - 1, g20};
  nameedit->SetBounds(osScreen().gp(4), osScreen().gp(40), osScreen().gp(250), g20);
  hintEdit->SetBounds(osScreen().gp(4), osScreen().gp(85), w - osScreen().gp(8), g20);
  for (r_pick::TopenFileButton* b : {openBut, viewbut, scriptBut})
    b->SetBounds(osScreen().gp(4), osScreen().gp(110), std::max(b->Width(), osScreen().gp(120)),
                 g20);
  xedit->SetBounds(osScreen().gp(200), osScreen().gp(110), osScreen().gp(80), g20);
  yedit->SetBounds(osScreen().gp(200), osScreen().gp(135), osScreen().gp(80), g20);
  scaleBox->SetBounds(osScreen().gp(200), osScreen().gp(160), osScreen().gp(80), g20);
  upBut->SetBounds(osScreen().gp(4), h - osScreen().gp(24), g20, g20);
  downBut->SetBounds(osScreen().gp(26), h - osScreen().gp(24), g20, g20);
  delBut->SetBounds(osScreen().gp(48), h - osScreen().gp(24),
                    std::max(delBut->Width(), osScreen().gp(60)), g20);
  const int32_t okw = std::max(okBut->Width(), osScreen().gp(40));
  okBut->SetBounds(w - okw - osScreen().gp(4), h - osScreen().gp(24), okw, g20);
}

void Tshort2Form::Paint(Tcanvas& canvas) {
  const int32_t w = ClientWidth(), h = ClientHeight();
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, w, h);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "Arial";
  canvas.Font.Color = clBlack;
  canvas.Font.Style = fsBold;
  canvas.Font.SetSize(osScreen().fontsize(12.0));
  canvas.TextOut(6, 8, model.typeStr);
  crossBox =
      osCanvas().drawCloseCross(canvas, TRect{w - osScreen().gp(20), 1, w - 1, osScreen().gp(20)});
  canvas.Font.Style = 0;
  canvas.Font.SetSize(osScreen().fontsize(9.0));
  auto label = [&](const Tcontrol* c, const char* text, int32_t x, int32_t y) {
    if (c->Visible()) canvas.TextOut(x, y, osText().wd("navigate", text));
  };
  label(nameedit, "shortcut name", osScreen().gp(4), osScreen().gp(24));
  label(hintEdit, "shortcut hint", osScreen().gp(4), osScreen().gp(69));
  label(xedit, "X ordinate", osScreen().gp(120), osScreen().gp(112));
  label(yedit, "Y ordinate", osScreen().gp(120), osScreen().gp(137));
  label(xedit, "metres", osScreen().gp(284), osScreen().gp(112));
  label(yedit, "metres", osScreen().gp(284), osScreen().gp(137));
  label(scaleBox, "scale", osScreen().gp(120), osScreen().gp(162));
  if (!model.fname.empty()) {
    canvas.Font.Color = clBlue;
    canvas.TextOut(osScreen().gp(4), osScreen().gp(134),
                   osScreen().shortenedFilename(canvas, w - osScreen().gp(8), model.fname));
  }
}

void Tshort2Form::doMouseMove(int32_t x, int32_t y) {
  fover = x >= crossBox.left && x < crossBox.right && y >= crossBox.top && y < crossBox.bottom;
  SetCursor(fover ? crHandPoint : crDefault);
}

int32_t runShortcutEditor(Tshort2& ed, int32_t screenx, int32_t screeny) {
  Tshort2Form f(ed);
  return f.execute(screenx, screeny);
}

// The user is asked once per project whether its file and script shortcuts
// may run; without a window no one can answer, so they are refused.
bool askAllowShortcutsNow(const std::string& projectFile, const std::string& line) {
  if (!messageWindowsPossible()) return false;
  const std::string name =
      projectFile.empty() ? osText().wd("project", "this project") : shortBareName(projectFile);
  TpopMessage2 ask;
  return ask.question(0, 0,
                      osText().wd("project", "Allow the file and script shortcuts of") + " " +
                          name + "? (" + splitShortcut(line).caption + ")");
}

} // namespace korvane
