// The exit dialog: its buttons, layout, paint and clicks; the exit question
// and the session files' end.
#include "app/r_exitDlg.h"

#include <algorithm>

#include "drawing/r_Dra.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "drawing/r_Data.h"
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

// What the user reads when a save failed: what could not be saved, the file
// and the system's reason (the last part of the error chain); the whole
// chain goes to the log.
std::string exitFailureText(const std::string& what, const std::string& file,
                            const std::string& error) {
  log(what + " could not be saved to " + file + ": " + error);
  const size_t colon = error.rfind(": ");
  std::string reason = colon == std::string::npos ? error : error.substr(colon + 2);
  if (reason.empty()) reason = "unknown error";
  return osText().wd("layers", what + " could not be saved") + ": " + file + " (" + reason + ")";
}

} // namespace

TcloseBox::TcloseBox(Tproject* aproject) : Tform(TWindowKind::wkNormal), project(aproject) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCaption(osText().wd("layers", "The project has not been saved"));
  SetColor(0x000080); // maroon (0x00BBGGRR)
  livechanged = project && project->live && project->live->liveG().count() > 0;
  pickSave = exitPickerSave;
  auto make = [this](const std::string& caption) {
    auto* b = new TZQbutton(this);
    b->setFontsize(osScreen().fontsize(11));
    b->setCaption(osText().wd("layers", caption));
    b->onClick = [this](void* sender) { doClick(static_cast<TZQbutton*>(sender)); };
    return b;
  };
  projBut = make("Save project and exit");
  if (livechanged) yesbut = make("Save live layer to a DRA file and exit");
  tempBut = make("Preserve changes for next session and exit");
  noBut = make("Discard any changes to the project and exit");
  cancelBut = make("Cancel exit and return to program");
  DefaultButton = projBut;
  int32_t widest = 0;
  for (TZQbutton* b : {projBut, yesbut, tempBut, noBut, cancelBut})
    if (b) widest = std::max(widest, b->Width());
  w = widest + osScreen().gp(40);
  setUselastProject(false);
}

TcloseBox::~TcloseBox() = default;

int32_t TcloseBox::designHeight() const {
  int32_t h = livechanged ? 200 : 170;
  if (!uselastProject) h -= 30;
  if (!messageLines.empty()) h += 8 + 16 * int32_t(messageLines.size());
  return h;
}

void TcloseBox::setUselastProject(bool value) {
  uselastProject = value;
  tempBut->SetVisible(value);
  SetBounds(Left(), Top(), w + osScreen().gp(40), osScreen().gp(designHeight()));
  doResize();
}

void TcloseBox::doResize() {
  const int32_t left = (ClientWidth() - w) / 2;
  int32_t top = osScreen().gp(40);
  for (TZQbutton* b : {projBut, yesbut, tempBut, noBut, cancelBut}) {
    if (!b || !b->Visible()) continue;
    b->SetBounds(left, top, w, osScreen().gp(24));
    top += osScreen().gp(30);
  }
}

void TcloseBox::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(0x000080);
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.Color = TColor(0xFFFFFF);
  canvas.Font.SetSize(osScreen().fontsize(12));
  const std::string heading = osText().wd("layers", "The project has not been saved");
  canvas.TextOut((ClientWidth() - canvas.TextWidth(heading)) / 2, osScreen().gp(12), heading);
  if (!messageLines.empty()) {
    canvas.Font.SetSize(osScreen().fontsize(9));
    int32_t y = ClientHeight() - osScreen().gp(8 + 16 * int32_t(messageLines.size()));
    for (const std::string& line : messageLines) {
      canvas.TextOut(std::max(osScreen().gp(6), (ClientWidth() - canvas.TextWidth(line)) / 2), y,
                     line);
      y += osScreen().gp(16);
    }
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
    message = exitFailureText("The live layer", file, project ? writer.err() : "no project");
    return false;
  }
  return true;
}

bool TcloseBox::saveProject(TZQbutton* button) {
  if (!project) {
    message = osText().wd("layers", "The project could not be saved") + ": no project";
    return false;
  }
  const std::string session = instanceFolder() + "current.geo";
  const std::string own = project->originalFileName;
  if (!own.empty() && own != session) {
    if (project->saveAs(own)) return true;
    message = exitFailureText("The project", own, project->err());
    return false;
  }
  const TPoint at = button->ClientToScreen({0, button->Height()});
  const std::string file = pickSave(at.x, at.y, "project", file_geo);
  if (file.empty()) return false;
  if (!project->saveAs(file)) {
    message = exitFailureText("The project", file, project->err());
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
    message.clear();
    const bool saved = sender == yesbut ? saveLive(sender) : saveProject(sender);
    showMessage();
    if (saved) setResult(exit_keep);
  }
}

void TcloseBox::showMessage() {
  messageLines.clear();
  if (!message.empty()) {
    // Lines break after blanks and '/' (paths are long), else anywhere.
    TdibSection scratch;
    scratch.create(1, 1, 32);
    Tcanvas m(&scratch);
    m.Font.Name = osScreen().fontname();
    m.Font.SetSize(osScreen().fontsize(9));
    const int32_t room = std::max(ClientWidth() - osScreen().gp(12), osScreen().gp(40));
    std::string line;
    size_t lastBreak = std::string::npos;
    for (size_t i = 0; i < message.size();) {
      // One whole character (UTF-8 sequence) at a time.
      size_t n = 1;
      while (i + n < message.size() && (uint8_t(message[i + n]) & 0xC0) == 0x80) ++n;
      const size_t before = line.size();
      line.append(message, i, n);
      const char ch = message[i];
      i += n;
      if (ch == ' ' || ch == '/') lastBreak = line.size();
      if (before == 0 || m.TextWidth(line) <= room) continue;
      const size_t cut =
          lastBreak != std::string::npos && lastBreak < line.size() ? lastBreak : before;
      messageLines.push_back(line.substr(0, cut));
      line.erase(0, cut);
      lastBreak = std::string::npos;
    }
    if (!line.empty()) messageLines.push_back(line);
  }
  // The buttons stay where they are; the dialog grows or shrinks below them.
  SetBounds(Left(), Top(), Width(), osScreen().gp(designHeight()));
  doResize();
  Invalidate();
}

int32_t askExit(Tproject* project, const std::function<bool(TcloseBox& box)>& run) {
  // A second close while the question is open (a later start's "exit", a
  // second click on the close box) is refused rather than asked again.
  static bool asking = false;
  if (asking) return exit_cancel;
  if (settings().readString("settings", "changed", "no") != "yes") return exit_keep;
  struct Asking {
    Asking() { asking = true; }
    ~Asking() { asking = false; }
  } guard;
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
      if (osFiles().FileExists(inst + f) && !osFiles().deletefile(inst + f))
        log(std::string("cannot delete the session file ") + f);
  }
  settings().writestring("settings", "changed", "no");
}

} // namespace korvane
