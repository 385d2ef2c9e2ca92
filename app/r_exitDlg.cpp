// The exit dialog: its buttons, layout, paint and clicks; the exit question
// and the session files' end.
#include "app/r_exitDlg.h"

#include <algorithm>

#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

std::string exitPickerSave(int32_t x, int32_t y, const std::string& group, int32_t fType) {
  Tpick pick;
  if (!pick.Save(x, y, group, fType)) return "";
  return pick.filename();
}

} // namespace

TcloseBox::TcloseBox(Tproject* aproject) : Tform(TWindowKind::wkNormal), project(aproject) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCaption(os.wd("layers", "The project has not been saved"));
  SetColor(0x000080); // maroon (0x00BBGGRR)
  livechanged = project && project->live && project->live->liveG().count() > 0;
  pickSave = exitPickerSave;
  auto make = [this](const std::string& caption) {
    auto* b = new TZQbutton(this);
    b->setFontsize(os.fontsize(11));
    b->setCaption(os.wd("layers", caption));
    b->onClick = [this](void* sender) { doClick(static_cast<TZQbutton*>(sender)); };
    return b;
  };
  projBut = make("Save project and exit");
  if (livechanged) yesbut = make("Save live layer to a DRA file and exit");
  tempBut = make("Preserve changes for next session and exit");
  noBut = make("Discard any changes to the project and exit");
  cancelBut = make("Cancel exit and return to program");
  int32_t widest = 0;
  for (TZQbutton* b : {projBut, yesbut, tempBut, noBut, cancelBut})
    if (b) widest = std::max(widest, b->Width());
  w = widest + os.gp(40);
  setUselastProject(false);
}

TcloseBox::~TcloseBox() = default;

int32_t TcloseBox::designHeight() const {
  int32_t h = livechanged ? 200 : 170;
  if (!uselastProject) h -= 30;
  if (!message.empty()) h += 24;
  return h;
}

void TcloseBox::setUselastProject(bool value) {
  uselastProject = value;
  tempBut->SetVisible(value);
  SetBounds(Left(), Top(), w + os.gp(40), os.gp(designHeight()));
  doResize();
}

void TcloseBox::doResize() {
  const int32_t left = (ClientWidth() - w) / 2;
  int32_t top = os.gp(40);
  for (TZQbutton* b : {projBut, yesbut, tempBut, noBut, cancelBut}) {
    if (!b || !b->Visible()) continue;
    b->SetBounds(left, top, w, os.gp(24));
    top += os.gp(30);
  }
}

void TcloseBox::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(0x000080);
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = os.fontname();
  canvas.Font.Color = TColor(0xFFFFFF);
  canvas.Font.SetSize(os.fontsize(12));
  const std::string heading = os.wd("layers", "The project has not been saved");
  canvas.TextOut((ClientWidth() - canvas.TextWidth(heading)) / 2, os.gp(12), heading);
  if (!message.empty()) {
    canvas.Font.SetSize(os.fontsize(9));
    const int32_t y = ClientHeight() - os.gp(26);
    canvas.TextOut(std::max(os.gp(6), (ClientWidth() - canvas.TextWidth(message)) / 2), y, message);
  }
}

bool TcloseBox::execute() {
  const int32_t width = Width(), height = Height();
  SetBounds((Screen().Width() - width) / 2, (Screen().Height() - height) / 3, width, height);
  fresult = ShowModal();
  return fresult == exit_keep || fresult == exit_discard;
}

void TcloseBox::setResult(int32_t value) {
  fresult = value;
  SetModalResult(value);
}

bool TcloseBox::saveLive(TZQbutton* button) {
  const TPoint at = button->ClientToScreen({0, button->Height()});
  const std::string file = pickSave(at.x, at.y, "live", file_dra);
  if (file.empty()) return false;
  TwriteDra writer;
  if (!project || !project->live || !writer.write(project->live->liveG(), file)) {
    message = os.wd("layers", "The live layer could not be saved") + ": " +
              (project ? writer.err() : std::string("no project"));
    return false;
  }
  return true;
}

bool TcloseBox::saveProject(TZQbutton* button) {
  if (!project) {
    message = os.wd("layers", "The project could not be saved") + ": no project";
    return false;
  }
  const std::string session = instanceFolder() + "current.geo";
  const std::string own = project->originalFileName;
  if (!own.empty() && own != session) {
    if (project->saveAs(own)) return true;
    message = os.wd("layers", "The project could not be saved") + ": " + project->err();
    return false;
  }
  const TPoint at = button->ClientToScreen({0, button->Height()});
  const std::string file = pickSave(at.x, at.y, "project", file_geo);
  if (file.empty()) return false;
  if (!project->saveAs(file)) {
    message = os.wd("layers", "The project could not be saved") + ": " + project->err();
    return false;
  }
  if (!project->live || project->live->liveG().count() == 0) return true;
  return saveLive(button);
}

void TcloseBox::doClick(TZQbutton* sender) {
  if (sender == tempBut) {
    setResult(exit_keep);
  } else if (sender == noBut) {
    setResult(exit_discard);
  } else if (sender == cancelBut) {
    setResult(exit_cancel);
  } else if (sender == yesbut || sender == projBut) {
    const std::string before = message;
    message.clear();
    const bool saved = sender == yesbut ? saveLive(sender) : saveProject(sender);
    if (saved) {
      setResult(exit_keep);
    } else if (message != before) {
      // The height grows or shrinks by the message line; keep the buttons put.
      SetBounds(Left(), Top(), Width(), os.gp(designHeight()));
      doResize();
      Invalidate();
    }
  }
}

int32_t askExit(Tproject* project, const std::function<bool(TcloseBox& box)>& run) {
  if (settings().readString("settings", "changed", "no") != "yes") return exit_keep;
  TcloseBox box(project);
  box.setUselastProject(settings().readString("preferences", "start project", "none") == "last");
  const bool go = run ? run(box) : box.execute();
  if (!go) return exit_cancel;
  return box.fresult;
}

void endSession(int32_t result) {
  if (result == exit_discard) {
    const std::string inst = instanceFolder();
    for (const char* f : {"current.geo", "current.livelayer"})
      if (os.FileExists(inst + f) && !os.deletefile(inst + f))
        log(std::string("cannot delete the session file ") + f);
  }
  settings().writestring("settings", "changed", "no");
}

} // namespace korvane
