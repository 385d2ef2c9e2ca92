// TpopMessage2 (the yes/no question, the plain question and the key/value
// list), the AreYouSure routines and TmessageBox2.
#include "ui/controls/r_edit_ask.h"

#include <algorithm>

#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"

namespace korvane {

namespace {
constexpr int32_t kAskMaroon = 0x000080; // #800000 as 0x00BBGGRR
constexpr int32_t kAskWhite = 0xFFFFFF;

int32_t askTextWidth(int32_t points, const std::string& s) {
  return fontman ? fontman->TextWidth(osScreen().ffontname, points, s) : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// TpopMessage2

TpopMessage2::TpopMessage2() {
  TmodalControl::title.clear();
}

bool TpopMessage2::ask(int32_t screenx, int32_t screeny, const std::string& s) {
  list = nullptr;
  caption = s;
  colour = kAskMaroon;
  SetColor(TColorRef(colour));
  fontcolour = kAskWhite;
  const int32_t points = osScreen().fontsize(10.0);
  const int32_t w = std::max(osScreen().gp(16) + askTextWidth(points, s), osScreen().gp(200));
  okbut->setCaption(osText().wd("general", "Yes"));
  cancelBut->setCaption(osText().wd("general", "No"));
  cancelBut->Show();
  if (screenx <= 0) {
    screenx = (Screen().Width() - w) / 2;
    screeny = Screen().Height() / 3;
  }
  SetBounds(Left(), Top(), w, osScreen().gp(75));
  onPreShow = [this](void*) {
    const TPoint p = okbut->ClientToScreen({okbut->Width() / 2, okbut->Height() / 2});
    SetCursorPos(p.x, p.y);
  };
  return execute(screenx, screeny) == mrOk;
}

bool TpopMessage2::areYouSure(int32_t screenx, int32_t screeny, const std::string& s) {
  title = osText().wd("general", "Are you sure") + "?";
  return ask(screenx, screeny, s);
}

bool TpopMessage2::question(int32_t screenx, int32_t screeny, const std::string& s) {
  return ask(screenx, screeny, s);
}

TPoint TpopMessage2::besideOrDefault(Tcontrol* c) const {
  if (c) return c->ClientToScreen({c->Width(), 0});
  // Raw screen pixels: the pop-up's own width is not taken into account.
  return {Screen().Width() / 2 - 120, Screen().Height() / 3};
}

bool TpopMessage2::areYouSure(Tcontrol* c, const std::string& s) {
  const TPoint p = besideOrDefault(c);
  return areYouSure(p.x, p.y, s);
}

bool TpopMessage2::question(Tcontrol* c, const std::string& s) {
  const TPoint p = besideOrDefault(c);
  return question(p.x, p.y, s);
}

void TpopMessage2::splitKeyValue(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  key = line.substr(0, eq);
  key.erase(std::remove(key.begin(), key.end(), '"'), key.end());
  key = osText().Trim(key);
  value = eq == std::string::npos ? std::string() : osText().Trim(line.substr(eq + 1));
}

void TpopMessage2::showKeyValueList(int32_t screenx, int32_t screeny, TStrings* alist) {
  list = alist;
  colour = kAskMaroon;
  SetColor(TColorRef(colour));
  fontcolour = kAskWhite;
  const int32_t points = osScreen().fontsize(10.0);
  int32_t keyW = 0, valueW = 0, n = 0;
  if (list) {
    n = int32_t(list->size());
    for (const std::string& line : *list) {
      std::string k, v;
      splitKeyValue(line, k, v);
      keyW = std::max(keyW, askTextWidth(points, k));
      valueW = std::max(valueW, askTextWidth(points, v));
    }
  }
  x1 = keyW + osScreen().gp(8);
  okbut->setCaption(osText().wd("general", "Clear"));
  cancelBut->Hide();
  SetBounds(Left(), Top(), x1 + valueW + osScreen().gp(16),
            n * osScreen().gp(18) + osScreen().gp(32));
  onPreShow = nullptr;
  execute(screenx, screeny);
}

void TpopMessage2::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  if (!fontman) return;
  c.Font.Name = osScreen().ffontname;
  c.Font.Color = TColor(fontcolour);
  c.Brush.Style = bsClear;
  const int32_t points = osScreen().fontsize(10.0);
  if (list) {
    c.Font.Style = 0;
    c.Font.SetSize(points);
    int32_t y = osScreen().gp(4);
    for (const std::string& line : *list) {
      std::string k, v;
      splitKeyValue(line, k, v);
      fontman->align(c, 2);
      fontman->TopTextOut(c, x1, y, k + ":");
      fontman->align(c, 0);
      fontman->TopTextOut(c, x1 + osScreen().gp(8), y, v);
      y += osScreen().gp(18);
    }
  } else {
    if (!title.empty()) {
      c.Font.SetSize(points);
      c.Font.Style = fsBold;
      fontman->align(c, 0);
      fontman->TopTextOut(c, osScreen().gp(8), osScreen().gp(6), title);
    }
    c.Font.Style = 0;
    c.Font.SetSize(points);
    fontman->align(c, 6);
    fontman->TopTextOut(c, Width() / 2, osScreen().gp(24), caption);
  }
  fontman->align(c, 0);
  c.Font.Style = 0;
}

bool AreYouSure(int32_t screenx, int32_t screeny, const std::string& question) {
  TpopMessage2 p;
  return p.areYouSure(screenx, screeny, question);
}

bool AreYouSure(Tcontrol* c, const std::string& question) {
  TpopMessage2 p;
  return p.areYouSure(c, question);
}

bool AreYouSure(const std::string& question) {
  TpopMessage2 p;
  return p.areYouSure(nullptr, question);
}

// ---------------------------------------------------------------------------
// TmessageBox2

TmessageBox2::TmessageBox2() : Tform(TWindowKind::wkNormal) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCursor(crHandPoint);
  SetColor(TColorRef(kAskMaroon));
}

TmessageBox2::~TmessageBox2() {
  lines.clear();
}

void TmessageBox2::execute() {
  if (lines.empty()) return;
  const int32_t points = osScreen().fontsize(13.0);
  int32_t widest = 0;
  for (const std::string& s : lines) widest = std::max(widest, askTextWidth(points, s));
  const int32_t w = widest + osScreen().gp(60);
  const int32_t h = int32_t(lines.size()) * osScreen().gp(24) + osScreen().gp(30);
  SetBounds((Screen().Width() - w) / 2, (Screen().Height() - h) / 3, w, h);
  SetModalResult(mrNone);
  ShowModal();
}

void TmessageBox2::Paint(Tcanvas& c) {
  Tform::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(kAskMaroon);
  c.FillRect(ClientRect());
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize(13.0));
  c.Font.Style = 0;
  c.Font.Color = TColor(kAskWhite);
  c.Pen.Color = TColor(kAskWhite);
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  osCanvas().drawCloseCross(c, TRect{Width() - osScreen().gp(20), 0, Width(), osScreen().gp(20)});
  if (!fontman) return;
  c.Brush.Style = bsClear;
  fontman->align(c, uint32_t(alignment));
  const int32_t x = alignment == 0   ? osScreen().gp(30)
                    : alignment == 2 ? Width() - osScreen().gp(30)
                                     : Width() / 2;
  int32_t y = osScreen().gp(20);
  for (const std::string& s : lines) {
    fontman->TopTextOut(c, x, y, s);
    y += osScreen().gp(24);
  }
  fontman->align(c, 0);
}

void TmessageBox2::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseUp(button, shift, x, y);
  SetModalResult(mrOk);
}

} // namespace korvane
