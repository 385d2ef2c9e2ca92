// The live layer report (summary lines, CSV export, "summarize by" entries)
// and the style report panel of the Live layer section.
#include "app/r_liveReport.h"

#include <fstream>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "layers/r_layerReport.h"
#include "platform/gdi/canvas.h"
#include "platform/core/pl_save.h"
#include "project/r_livelayer.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit2_scroll.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

std::string lrTwo(double v) {
  return osNumbers().DoubleToStr(v, 2);
}

// A CSV text cell: in double quotes, embedded quotes doubled.
std::string lrQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string lrAreaText(double m2) {
  return units ? units->areaStr(m2, true) : lrTwo(m2 / 10000) + " ha";
}

std::string lrLengthText(double m) {
  return units ? units->LengthStr(m, true) : lrTwo(m) + "m";
}

} // namespace

std::string liveCountPhrase(int32_t n, const std::string& kind) {
  return std::to_string(n) + " " + osText().wd("general", n > 1 ? kind + "s" : kind);
}

std::vector<std::string> liveReportLines(const std::vector<TreportLine>& report,
                                         const std::string& fieldName, bool withTotals) {
  std::vector<std::string> out;
  for (size_t i = 1; i < report.size(); i++) {
    const TreportItem& r = report[i].item;
    std::string v = report[i].value;
    if (v.find(' ') != std::string::npos) v = "\"" + v + "\"";
    std::string s = fieldName + " = " + v;
    if (r.polycnt > 0)
      s += ",  " + liveCountPhrase(r.polycnt, "polygon") + " " + lrTwo(r.area / 10000) + " ha";
    if (r.linecnt > 0)
      s += ",  " + liveCountPhrase(r.linecnt, "line") + "  " + lrTwo(r.linelength) + "m";
    if (r.pointcnt > 0) s += ", " + liveCountPhrase(r.pointcnt, "point");
    if (r.textcnt > 0) s += ", " + liveCountPhrase(r.textcnt, "text object");
    out.push_back(s);
  }
  if (withTotals && !report.empty()) {
    const TreportItem& t = report[0].item;
    if (t.polycnt > 0)
      out.push_back(osText().wd("live", "total number of polygons") + " =  " +
                    std::to_string(t.polycnt) + "    " + osText().wd("general", "area") + " = " +
                    lrTwo(t.area / 10000) + " ha");
    if (t.linecnt > 0)
      out.push_back(osText().wd("live", "total number of lines") + " =  " +
                    std::to_string(t.linecnt) + "    " + osText().wd("general", "length") + " = " +
                    lrTwo(t.linelength) + "m");
    if (t.pointcnt > 0)
      out.push_back(osText().wd("live", "total number of points") + " =  " +
                    std::to_string(t.pointcnt));
    if (t.textcnt > 0)
      out.push_back(osText().wd("live", "total number of text objects") + " =  " +
                    std::to_string(t.textcnt));
  }
  return out;
}

std::vector<std::string> liveReportCsv(const std::vector<TreportLine>& report) {
  std::vector<std::string> rows;
  if (report.size() < 2) return rows;
  const TreportItem& t = report[0].item;
  const bool polys = t.polycnt > 0, lines = t.linecnt > 0, points = t.pointcnt > 0,
             texts = t.textcnt > 0;
  std::string h = lrQuote(osText().wd("live", "value"));
  if (polys)
    h += "," + lrQuote(osText().wd("live", "polygon count")) + "," +
         lrQuote(osText().wd("live", "polygon hectares"));
  if (lines)
    h += "," + lrQuote(osText().wd("live", "line count")) + "," +
         lrQuote(osText().wd("live", "line length metres"));
  if (points) h += "," + lrQuote(osText().wd("live", "points"));
  if (texts) h += "," + lrQuote(osText().wd("live", "text objects"));
  rows.push_back(h);
  for (size_t i = 1; i < report.size(); i++) {
    const TreportItem& r = report[i].item;
    std::string s = lrQuote(report[i].value);
    if (polys) s += "," + std::to_string(r.polycnt) + "," + lrQuote(lrTwo(r.area / 10000));
    if (lines) s += "," + std::to_string(r.linecnt) + "," + lrQuote(lrTwo(r.linelength));
    if (points) s += "," + std::to_string(r.pointcnt);
    if (texts) s += "," + std::to_string(r.textcnt);
    rows.push_back(s);
  }
  return rows;
}

bool liveWriteLines(const std::string& filename, const std::vector<std::string>& rows,
                    std::string* why) {
  std::string text, cause;
  for (const std::string& r : rows) text += r + "\r\n";
  if (!platform::saveFileBytes(filename, text, cause)) {
    if (why) *why = "cannot write \"" + filename + "\": " + cause;
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, int32_t>> liveReportFields(Tlivelayer* live) {
  std::vector<std::pair<std::string, int32_t>> out = {
      {osText().wd("data", "object type"), col_obtype},
      {osText().wd("data", "caption"), col_caption},
      {osText().wd("data", "id"), col_id},
      {osText().wd("data", "style number"), col_stylenum},
      {osText().wd("data", "style name"), col_stylename}};
  if (live) {
    Tcolumns& cols = live->liveG().columns();
    for (int32_t i = 0; i < cols.count(); i++) out.push_back({cols.getName(i), i});
  }
  return out;
}

// ---------------------------------------------------------------------------

TliveReport::TliveReport(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  fieldBox = new TcomboBox(this);
  fieldBox->onClick = [this](void* sender) { doClick(sender); };
  refreshBut = new Tbutton(this);
  refreshBut->setCaption(osText().wd("live", "Refresh summary"));
  refreshBut->onClick = [this](void* sender) { doClick(sender); };
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("live", "Export to file"));
  saveBut->onClick = [this](void* sender) { doClick(sender); };
  saveBut->setEnabled(false);
  panel = new TVscrollCanvas(this);
  panel->onPaint = [this](void*) { doPaint(); };
  panel->SetBounds(0, osScreen().gp(50), osScreen().gp(300), osScreen().gp(200));
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

TliveReport::~TliveReport() = default;

void TliveReport::setLive(Tlivelayer* live) {
  flive = live;
  const int32_t keep = fields.empty() ? col_obtype : fselected;
  fields = liveReportFields(live);
  fselected = fields.front().second;
  for (const auto& f : fields)
    if (f.second == keep) fselected = keep;
  fieldBox->Clear();
  for (const auto& f : fields) fieldBox->add(f.first, f.second);
  fieldBox->setselid(fselected);
}

void TliveReport::selectField(int32_t id) {
  for (const auto& f : fields)
    if (f.second == id) fselected = id;
  fieldBox->setselid(fselected);
}

void TliveReport::generateReport() {
  list.clear();
  if (flive) {
    flive->generateReport(fselected);
    std::string name;
    for (const auto& f : fields)
      if (f.second == fselected) name = f.first;
    list = liveReportLines(flive->report, name, fselected != col_obtype);
  }
  panel->setHeight(int32_t(list.size()) * osScreen().gp(16) + osScreen().gp(8));
  saveBut->setEnabled(exportEnabled());
  panel->refresh();
  Invalidate();
}

bool TliveReport::exportEnabled() const {
  return flive && flive->report.size() > 1;
}

bool TliveReport::SaveAsCSV(const std::string& filename, std::string* why) {
  if (!flive) return false;
  const std::vector<std::string> rows = liveReportCsv(flive->report);
  if (rows.empty()) return false;
  return liveWriteLines(filename, rows, why);
}

bool TliveReport::exportTo(const std::string& filename, int32_t type, std::string* why) {
  generateReport();
  return type == 27 ? SaveAsCSV(filename, why) : liveWriteLines(filename, list, why);
}

void TliveReport::doClick(void* sender) {
  if (sender == fieldBox) {
    selectField(fieldBox->getselId());
    generateReport();
  } else if (sender == refreshBut) {
    generateReport();
  } else if (sender == saveBut) {
    Tpick pick(this);
    bSet types;
    types.set(20);
    types.set(27);
    if (pick.Save(saveBut, "live", types) && !pick.filename().empty()) {
      const std::string file = pick.filename();
      const int32_t type = osFiles().ExtractFileExt(file) == osFileTypes().getEXT(27) ? 27 : 20;
      std::string why;
      if (!exportTo(file, type, &why) && !why.empty()) errmsg(why);
    }
  }
  Invalidate();
}

void TliveReport::doResize() {
  const int32_t w = Width();
  fieldBox->SetBounds(osScreen().gp(110), osScreen().gp(4), std::max(0, w - osScreen().gp(114)),
                      osScreen().gp(20));
  refreshBut->SetBounds(osScreen().gp(110), osScreen().gp(28), refreshBut->Width(),
                        osScreen().gp(18));
  saveBut->SetBounds(refreshBut->Left() + refreshBut->Width() + osScreen().gp(4), osScreen().gp(28),
                     saveBut->Width(), osScreen().gp(18));
  const int32_t top = osScreen().gp(28 + 22);
  panel->SetBounds(0, top, w, std::max(0, Height() - top));
}

void TliveReport::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(4), osScreen().gp(6), osText().wd("data", "summarize by"));
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Handle = osCanvas().dottedpen(0xC0C0C0); // RGB 192, 192, 192
  canvas.MoveTo(0, panel->Top() - 1);
  canvas.LineTo(Width(), panel->Top() - 1);
  canvas.Pen.Handle.reset();
}

// The summary lines on the canvas, top-aligned from (4, 4) design pixels,
// 16 apart; nothing before a live layer is set or while the canvas is empty.
void TliveReport::doPaint() {
  Tcanvas* c = panel->canvas();
  if (!c) return;
  const TRect r = panel->canvasRect();
  c->Brush.Color = TColor(0xF0FAFF); // RGB 255, 250, 240
  c->Brush.Style = bsSolid;
  c->FillRect(r);
  if (!flive || r.right <= 0 || r.bottom <= 0) return;
  c->Font.Name = osScreen().fontname();
  c->Font.SetSize(osScreen().fontsize());
  c->Font.Color = TColor(0);
  c->Font.Style = 0;
  c->Brush.Style = bsClear;
  int32_t y = osScreen().gp(4);
  for (const std::string& s : list) {
    c->TextOut(osScreen().gp(4), y, s);
    y += osScreen().gp(16);
  }
  c->Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------

TreportPanel::TreportPanel(Tcontrol* owner) : TZQcontrol(owner) {}
TreportPanel::~TreportPanel() = default;

void TreportPanel::doUpdate(TlayerReport* report, bool refresh) {
  if (report) layerReport = report;
  entries.clear();
  if (!layerReport) return;
  if (refresh) layerReport->refresh();
  double area = 0;
  int32_t polys = 0;
  const auto addList = [&](const TreportList& l, const char* one, const char* many) {
    for (const auto& [name, rec] : l) {
      if (!rec) continue;
      TreportEntry e;
      e.name = name;
      e.obType = rec->obType;
      if (rec->cnt > 0) {
        e.line = rec->cnt == 1 ? "1 " + osText().wd("general", one)
                               : std::to_string(rec->cnt) + " " + osText().wd("general", many);
        if (rec->obType == o_line)
          e.line += "   " + osText().wd("general", "length") + ": " + lrLengthText(rec->linelength);
        if (rec->obType == o_polyGon)
          e.line += "   " + osText().wd("general", "area") + ": " + lrAreaText(rec->area);
      }
      if (rec->obType == o_polyGon) area += rec->area, polys += rec->cnt;
      entries.push_back(e);
    }
  };
  addList(layerReport->polys, "polygon", "polygons");
  addList(layerReport->lines, "line", "lines");
  addList(layerReport->points, "point", "points");
  addList(layerReport->textObs, "text object", "text objects");
  if (area > 0) {
    TreportEntry t;
    t.textOnly = true;
    t.name = osText().wd("general", "total") + ": " +
             (polys == 1 ? "1 " + osText().wd("general", "polygon")
                         : std::to_string(polys) + " " + osText().wd("general", "polygons")) +
             "   " + osText().wd("general", "area") + ": " + lrAreaText(area);
    entries.push_back(t);
  }
  Invalidate();
}

void TreportPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  if (entries.empty()) {
    canvas.Brush.Color = TColor(0xF4F4F4);
    canvas.FillRect(ClientRect());
    const std::string s = osText().wd("live", "the live layer is empty");
    canvas.Font.Color = TColor(0x606060);
    canvas.Brush.Style = bsClear;
    canvas.TextOut((Width() - canvas.TextWidth(s)) / 2, osScreen().gp(8), s);
    canvas.Brush.Style = bsSolid;
    return;
  }
  const int32_t h = osScreen().gp(40);
  int32_t top = 0;
  for (const TreportEntry& e : entries) {
    const TRect r{0, top, Width(), top + h};
    canvas.Brush.Color = TColor(e.textOnly ? 0xFFFFFF : 0xE6F5F5); // RGB 245, 245, 230
    canvas.FillRect(r);
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = TColor(0);
    if (e.textOnly) {
      canvas.Font.Style = 0;
      canvas.TextOut(4, top + 4, e.name);
    } else {
      canvas.Font.Style = fsBold;
      canvas.TextOut(80, top + 4, e.name);
      canvas.Font.Style = 0;
      canvas.Font.Color = TColor(0x808080);
      canvas.TextOut(80, top + 20, e.line);
    }
    canvas.Brush.Style = bsSolid;
    top += h;
  }
}

} // namespace korvane
