// The cursor-over panel: the style name of a hovered object, the rows of its
// built-in, attribute and linked-table columns, and painting them into the
// off-screen bitmap with the picker's fields highlighted.
#include "tools_ui/r_overPanel.h"

#include <algorithm>
#include <cctype>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/stdctrls.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t ovpBlue = 0x00FF0000, ovpRed = 0x000000FF, ovpNavy = 0x00800000;
constexpr int32_t ovpSilver = 0x00C0C0C0, ovpGrey = 0x00808080, ovpLight = 0x00DCDCDC;
constexpr int32_t ovpRowHeight = 13;
constexpr int32_t ovpFirstRow = 20;
// The state the object edit panel gives the object it edits.
constexpr int32_t ovpUnderEdit = 4;

bool ovpPolygon(int32_t t) {
  return t == o_polyGon || t == o_multipolygon;
}
bool ovpLine(int32_t t) {
  return t == o_line || t == o_multiline;
}

// A value of several lines ("a|b") for the word wrapper, whose paragraph
// end is "||".
std::string ovpParagraphs(const std::string& v) {
  std::string out;
  for (char ch : v) {
    if (ch == '|')
      out += "||";
    else
      out += ch;
  }
  return out;
}

void ovpLineAcross(Tcanvas& c, int32_t x1, int32_t x2, int32_t y, int32_t colour) {
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = colour;
  c.MoveTo(x1, y);
  c.LineTo(x2, y);
}

} // namespace

ToverPanel::ToverPanel(Tcontrol* owner)
    : TZQcontrol(owner), bm(std::make_unique<Tbitmap>(1, 1, pf24bit)) {}

ToverPanel::~ToverPanel() = default;

void ToverPanel::doHover(Tgob* agob) {
  fstyleName.clear();
  fgob = agob;
  if (fgob && styleChoice) {
    if (TmicroStyle* ms = styleChoice->getms()) {
      TmicroLibrary& lib = ms->library();
      const int32_t i = lib.findFromStyleNumber(fgob->obType(), fgob->styleNumber);
      if (i >= 0 && i < lib.count()) fstyleName = lib.getItem(i)->name;
    }
  }
  priorGob = fgob;
  redraw();
}

bool ToverPanel::picked(int32_t id) const {
  if (!pickBox) return false;
  for (int32_t i = 0; i < pickBox->Count(); ++i)
    if (pickBox->Objects(i) == id && pickBox->Selected(i)) return true;
  return false;
}

// The built-in rows the default column set has and wants (the column's
// hidden flag follows the answer), the drawing's visible attribute columns,
// then the visible columns of the linked table.
void ToverPanel::buildRows() {
  values.clear();
  g = fgob ? fgob->g : nullptr;
  if (!fgob) return;
  struct Built {
    const char* name;
    int32_t code;
  };
  std::vector<Built> built = {{"caption", col_caption},
                              {"id", col_id},
                              {"style number", col_stylenum},
                              {"style name", col_stylename}};
  const int32_t t = fgob->obType();
  if (ovpLine(t)) built.push_back({"length (m)", col_length});
  if (ovpPolygon(t)) {
    built.push_back({"hectares", col_hectares});
    built.push_back({"acres", col_acres});
    built.push_back({"perimeter (m)", col_length});
  }
  Trecent& rec = createRecent();
  Tcolumns& defaults = rec.getDefaultCols();
  for (const Built& b : built) {
    Tcolumn* col = defaults.findOnTag(b.code);
    if (!col) continue;
    const bool want = rec.want(col);
    col->hidden = !want;
    if (!want) continue;
    const std::string v = b.code == col_stylename ? fstyleName : fgob->getcol(b.code);
    values.push_back(ToverRow{osText().wd("general", b.name), v, b.code});
  }
  if (g) {
    Tcolumns& cols = g->columns();
    for (int32_t i = 0; i < cols.count(); ++i) {
      const Tcolumn* col = cols.getitem(i);
      if (!col || col->hidden) continue;
      values.push_back(ToverRow{col->name, fgob->getcol(i), i});
    }
  }
  if (dataLink && dataLink->data && dataLink->data->source()) {
    Tcolumns& cols = dataLink->data->getcolumns();
    for (int32_t i = 0; i < cols.count(); ++i) {
      const Tcolumn* col = cols.getitem(i);
      if (!col || col->hidden) continue;
      values.push_back(ToverRow{col->name, dataLink->getValue(fgob, i), 1000 + i});
    }
  }
}

void ToverPanel::redraw() {
  const int32_t w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  if (bm->Width() != w || bm->Height() != h) bm->SetSize(w, h);
  Tcanvas& c = bm->Canvas();
  const bool editing = tool == over_pickerTool && fgob && fgob->state == ovpUnderEdit;
  int32_t back = fgob ? 0x00FFFAF5 : 0x00F5F5F5; // (245, 250, 255), (245, 245, 245)
  int32_t tint = ovpBlue;
  if (editing) {
    back = 0x00D7E6FF; // (255, 230, 215)
    tint = ovpRed;
  }
  const int32_t hatch = osBlend().FadeColour(back, 0, 3);

  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = fgob ? ovpBlue : ovpSilver;
  c.Brush.Style = bsSolid;
  c.Brush.Color = back;
  c.Rectangle(0, 0, w, h);
  c.Brush.Color = hatch;
  c.FillRect(TRect{1, 1, w - 1, 16});

  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(7);
  c.Font.Style = fsBold;
  c.Font.Color = fgob ? ovpBlue : ovpSilver;
  if (Tdc* dc = c.Handle()) {
    dc->SetTextCharacterExtra(5);
    c.TextOut(4, 5, asciiUpper(osText().wd("select", "Cursor over")));
    dc->SetTextCharacterExtra(0);
  }
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  ovpLineAcross(c, 1, w - 1, 16, ovpLight);

  if (!fgob) {
    values.clear();
    osCanvas().NullFill(c, TRect{1, 17, w - 1, h - 1}, hatch, back);
    Invalidate();
    return;
  }

  buildRows();
  int32_t nameWidth = 0;
  for (const ToverRow& r : values) nameWidth = std::max(nameWidth, c.TextWidth(r.name));
  nameWidth = std::min(nameWidth, w / 3);
  const int32_t x = nameWidth + 8;

  TwordWrapLite ww;
  int32_t y = ovpFirstRow;
  int32_t priorId = values.empty() ? 0 : values.front().id;
  for (size_t i = 0; i < values.size(); ++i) {
    ToverRow& r = values[i];
    const bool multi = r.value.find('|') != std::string::npos;
    int32_t rh = ovpRowHeight;
    if (multi) {
      c.Font.Color = 0;
      ww.canvas = &c;
      ww.setwidth(std::max(1, w - 8 - (x + 4)));
      ww.setvalue(ovpParagraphs(r.value));
      rh = ww.height() + 8;
    }
    r.height = rh;
    const bool isPicked = tool == over_pickerTool && picked(r.id);
    c.Brush.Style = bsSolid;
    if (isPicked) {
      c.Brush.Color = osBlend().FadeColour(back, tint, 8);
      c.FillRect(TRect{x, y - 2, w - 1, y + rh - 2});
      c.Brush.Color = osBlend().FadeColour(back, tint, 4);
      c.FillRect(TRect{1, y - 2, x, y + rh - 2});
    }
    if (i > 0 && ((r.id >= 0 && priorId < 0) || (r.id > 999 && priorId <= 999)))
      ovpLineAcross(c, 1, w - 1, y - 2, ovpLight);
    priorId = r.id;

    c.Brush.Style = bsClear;
    c.Font.Color = isPicked ? 0 : ovpGrey;
    c.TextOut(x - 4 - c.TextWidth(r.name), y, r.name);
    int32_t vc = r.id < 0 ? ovpNavy : ovpBlue;
    if (tool == over_pickerTool) vc = isPicked ? ovpBlue : ovpSilver;
    c.Font.Color = vc;
    if (multi) {
      ww.fontColour = vc;
      ww.draw(x + 4, y);
      ovpLineAcross(c, x + 4, w - 1, y + rh - 3, ovpLight);
    } else {
      c.TextOut(x + 4, y, r.value);
    }
    y += rh;
  }
  if (y - 3 < h - 1) osCanvas().NullFill(c, TRect{1, y - 3, w - 1, h - 1}, hatch, back);
  ovpLineAcross(c, 1, w - 1, y - 2, ovpLight);
  Invalidate();
}

void ToverPanel::Resize() {
  TZQcontrol::Resize();
  if (Width() > 0 && Height() > 0) bm->SetSize(Width(), Height());
  if (Height() > 10) redraw();
}

void ToverPanel::Paint(Tcanvas& c) {
  if (bm->Width() != Width() || bm->Height() != Height()) redraw();
  c.Draw(0, 0, *bm);
}

} // namespace korvane
