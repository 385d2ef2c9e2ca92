// The Resources tab's legend editor (see r_resLegend.h): the legend routines,
// TlegendSourceList, TlegendPage, TlegendPanel and TlegendImage.
#include "utilities/tabs/r_resLegend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/r_styleSearch.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_wic.h"
#include "layers/r_layers_stack.h"
#include "page/model/r_legend.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr int32_t resLegendTabSystem = 1, resLegendTabProject = 2, resLegendTabFile = 3;

std::string resLegendExt(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file.substr(dot);
}

TmicroLibrary* resLegendProjectLibrary() {
  if (!project || !project->layers || !project->layers->projectStyles) return nullptr;
  return &project->layers->projectStyles->library();
}

void resLegendSetProjectGlobals() {
  projectStyles = resLegendProjectLibrary();
  projectStylefile = project ? project->fname : std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// The routines

int32_t legendDropItems(TmicroLibrary& legend, int32_t position,
                        const std::vector<const TmicroLibraryItem*>& sources,
                        const std::string& sourceFile) {
  int32_t at = std::clamp(position, 0, legend.count());
  for (const TmicroLibraryItem* src : sources) {
    if (!src) continue;
    at = legend.insert(at, src->obtype);
    TmicroLibraryItem* s = legend.getItem(at);
    const uint32_t fresh = s->uid;
    s->assign(*src);
    uint32_t uid = src->uid;
    if (legend.find(uid) >= 0) uid = fresh;
    s->uid = uid;
    s->legStylefile = sourceFile;
    s->legAutoUpdate = true;
    ++at;
  }
  legend.changed = true;
  return at;
}

bool legendLoadFile(TmicroLibrary& legend, const std::string& file, std::string& why) {
  legend.clearAll();
  if (!legend.loadfromfile(file)) {
    why = osText().wd("general", "cannot read") + " " + file + ": " + legend.err();
    legend.clearAll();
    return false;
  }
  legend.clearDefaults();
  // A legend may show one style twice: its items keep the style numbers they
  // were saved with (the library's reader renumbers repeated ones).
  TZQini stored(file, true);
  for (const TiniSection& sec : stored.sections()) {
    if (sec.name == "legend") continue;
    const std::string uid = stored.readString(sec.name, "uid", "");
    char* end = nullptr;
    const unsigned long long u = std::strtoull(uid.c_str(), &end, 10);
    if (uid.empty() || *end != 0 || u > 0xFFFFFFFFull) continue;
    const int32_t at = legend.find(uint32_t(u));
    if (at >= 0)
      legend.getItem(at)->UserStyleNum =
          stored.readInteger(sec.name, "style number", legend.getItem(at)->UserStyleNum);
  }
  resLegendSetProjectGlobals();
  legend.updateLegend();
  legend.fname = file;
  legend.changed = false;
  return true;
}

bool legendSaveFile(TmicroLibrary& legend, const std::string& file, std::string& why) {
  if (legend.savetofile(file)) return true;
  why = osText().wd("general", "cannot write") + " " + file + ": " + legend.err();
  return false;
}

TlegendImageSize legendImageSize(double widmm, double margin, int32_t widpix,
                                 int32_t legendHeight) {
  TlegendImageSize s;
  if (!(widmm > 30) || !(margin >= 0) || !std::isfinite(widmm) || !std::isfinite(margin) ||
      widpix <= 50 || widpix > 3000)
    return s;
  s.ppmm = widpix / widmm;
  s.legendMM = widmm - 2 * margin;
  if (!(s.legendMM > 0)) return s;
  s.inset = int32_t(std::nearbyint(margin * s.ppmm)); // halves to even
  s.width = widpix;
  s.height = std::max(0, legendHeight) + int32_t(std::lround(2 * margin * s.ppmm));
  s.valid = true;
  return s;
}

bool legendRenderImage(TmicroLibrary& legend, double widmm, double margin, int32_t widpix,
                       Tbitmap& bm, std::string& why) {
  why.clear();
  TlegendImageSize s = legendImageSize(widmm, margin, widpix, 0);
  if (!s.valid) {
    why = osText().wd("legend", "The width must be over 30 mm, the margin 0 or more and the pixel "
                                "width 51 to 3000");
    return false;
  }
  Tlegend leg(legend.ms);
  Tbitmap probe(8, 8);
  const int32_t h = leg.NaturalHeight(probe.Canvas(), s.legendMM, s.ppmm, legend);
  s = legendImageSize(widmm, margin, widpix, h);
  if (int64_t(s.width) * int64_t(s.height) > legendImagePixelLimit) {
    why = osText().wd("legend", "The image would be") + " " + std::to_string(s.width) + " x " +
          std::to_string(s.height) + " " + osText().wd("legend", "pixels, more than the") + " " +
          std::to_string(legendImagePixelLimit) + " " + osText().wd("legend", "pixels allowed");
    return false;
  }
  if (!bm.SetSize(s.width, std::max(1, s.height))) {
    why = osText().wd("legend", "Not enough memory for the image");
    return false;
  }
  Tcanvas& c = bm.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect(TRect{0, 0, bm.Width(), bm.Height()});
  leg.doDraw(c, TRect{s.inset, s.inset, s.width - s.inset, s.height - s.inset}, s.ppmm, legend);
  return true;
}

bool legendSaveImage(Tbitmap& bm, const std::string& file, std::string& why) {
  // Encoded in memory, then written through a temporary file renamed over
  // the target: a failed write leaves the old image whole.
  const int32_t type = imageTypeOf(file);
  const TimageFormat format = type == file_tiff   ? TimageFormat::tiff
                              : type == file_jpeg ? TimageFormat::jpeg
                              : type == file_png  ? TimageFormat::png
                                                  : TimageFormat::bmp;
  std::vector<uint8_t> bytes;
  if (!encodeImage(format, bm.Dib(), bytes)) {
    why = osText().wd("general", "cannot write") + " " + file;
    return false;
  }
  std::string cause;
  if (!platform::saveFileBytes(
          file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          cause)) {
    why = osText().wd("general", "cannot write") + " " + file + ": " + cause;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TlegendSourceList

namespace {

// The items list stamps each paint in the log with the time it took, so the
// window's frames can be timed from the log.
class resLegendItemList : public TlistBox {
public:
  explicit resLegendItemList(Tcontrol* owner) : TlistBox(owner) {}
  const char* ClassName() const override { return "TlegendItemList"; }
  void Paint(Tcanvas& canvas) override {
    const auto t0 = std::chrono::steady_clock::now();
    TlistBox::Paint(canvas);
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    if (Count() > 0) log("legend items painted in " + std::to_string(us) + " us");
  }
};

} // namespace

TlegendSourceList::TlegendSourceList(Tcontrol* owner) : TlistBox(owner) {}

// The rows, or with none the note saying why, wrapped at word breaks
// within the list's width.
void TlegendSourceList::Paint(Tcanvas& canvas) {
  TlistBox::Paint(canvas);
  if (Count() > 0 || emptyNote.empty()) return;
  canvas.Font = Font;
  canvas.Font.Color = clGray;
  canvas.Brush.Style = bsClear;
  const int32_t margin = osScreen().gp(6);
  const int32_t width = std::max(1, ClientWidth() - 2 * margin);
  const int32_t lineHeight = canvas.TextHeight("Ay") + osScreen().gp(2);
  int32_t y = margin;
  std::string line;
  size_t at = 0;
  while (at < emptyNote.size()) {
    size_t end = emptyNote.find(' ', at);
    if (end == std::string::npos) end = emptyNote.size();
    const std::string word = emptyNote.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && canvas.TextWidth(longer) > width) {
      canvas.TextOut(margin, y, line);
      y += lineHeight;
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) canvas.TextOut(margin, y, line);
}

void TlegendSourceList::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  fpressed = button == TMouseButton::mbLeft;
  fdragging = false;
  fpress = TPoint{x, y};
  fpressIndex = ItemAtPos({x, y});
  const bool plain = !(shift & (ssShift | ssCtrl));
  // A plain press on a selected row may start dragging the whole selection.
  fkeepSelection = fpressed && plain && fpressIndex >= 0 && Selected(fpressIndex);
  if (fkeepSelection) return;
  TlistBox::MouseDown(button, shift, x, y);
}

void TlegendSourceList::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (fpressed && !fdragging && SelCount() > 0 &&
      std::abs(x - fpress.x) + std::abs(y - fpress.y) > 4) {
    fdragging = true;
    Screen().SetCursor(SelCount() == 1 ? crDrag : crMultiDrag);
  }
  if (fdragging) return;
  TlistBox::MouseMove(shift, x, y);
}

void TlegendSourceList::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  const bool wasDragging = fdragging;
  const bool kept = fkeepSelection;
  fpressed = fdragging = fkeepSelection = false;
  if (wasDragging) {
    Screen().SetCursor(crDefault);
    if (onDrop) onDrop(ClientToScreen(TPoint{x, y}));
    return;
  }
  if (kept) {
    // A plain click on a selected row without a drag selects it alone.
    TlistBox::MouseDown(button, shift, fpress.x, fpress.y);
  }
  TlistBox::MouseUp(button, shift, x, y);
}

// ---------------------------------------------------------------------------
// TlegendPage

TlegendPage::TlegendPage(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner), ms(engine) {
  askName = [this](std::string& text) {
    TmemoEdit m;
    return m.execute(text, renameBut);
  };
  target = std::make_unique<TmicroLibrary>("", engine);
  target->clearDefaults();
  bm = std::make_unique<Tbitmap>(8, 8);

  listBox = new resLegendItemList(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  listBox->SetMultiSelect(true);
  listBox->SetExtendedSelect(true);
  listBox->hideFocusRect = true;
  listBox->onMeasureItem = [this](TListBox&, int32_t index, int32_t& h) { h = measureRow(index); };
  listBox->onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState st) {
    drawItem(index, r, st);
  };
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };

  listBox2 = new TlegendSourceList(this);
  listBox2->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox2->SetItemHeight(osScreen().gp(42));
  listBox2->SetMultiSelect(true);
  listBox2->SetExtendedSelect(true);
  listBox2->onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState st) {
    drawSource(index, r, st);
  };
  listBox2->onDrop = [this](TPoint p) { dropAt(p); };

  auto button = [this](const std::string& caption, const std::string& hint) {
    Tbutton* b = new Tbutton(this);
    b->setCaption(caption);
    if (!hint.empty()) {
      b->SetHint(hint);
      b->SetShowHint(true);
    }
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  delBut = button(osText().wd("styles", "Delete"), "");
  renameBut = button(osText().wd("styles", "Rename"), "");
  upBut = button("\xE2\x96\xB2", osText().wd("styles", "Move style up"));
  downBut = button("\xE2\x96\xBC", osText().wd("styles", "Move style down"));

  bSet styles;
  styles.set(file_styles);
  auto* ob = new r_pick::TopenFileButton(this, "legends", file_styles, styles);
  ob->setCaption(osText().wd("styles", "Choose style file"));
  ob->onResult = [this](void*) { doClick(openBut); };
  openBut = ob;

  tabs = new Ttabs(this);
  tabs->add(osText().wd("styles", "System styles"), resLegendTabSystem);
  tabs->add(osText().wd("styles", "Project styles"), resLegendTabProject);
  tabs->add(osText().wd("styles", "Style file"), resLegendTabFile);
  subTabs = new Ttabs(this);
  subTabs->add(osText().wd("styles", "Polygon"), o_polyGon);
  subTabs->add(osText().wd("styles", "Line"), o_line);
  subTabs->add(osText().wd("styles", "Point"), o_point);
  subTabs->add(osText().wd("styles", "Text"), o_text);
  subTabs->setid(o_polyGon);
  search = new TmicroSearch(this);
  search->onchange = [this](void*) { doClick(search); };
  TmicroLibrary* own = resLegendProjectLibrary();
  tabs->setid(own && own->count() > 4 ? resLegendTabProject : resLegendTabSystem);
  tabs->onTab = [this](void*) { doClick(tabs); };
  subTabs->onTab = [this](void*) { doClick(subTabs); };
  SetBounds(0, 0, osScreen().gp(900), osScreen().gp(600));
  updateButtons();
}

TlegendPage::~TlegendPage() = default;

double TlegendPage::ppmm() const {
  const double p = osScreen().getppmm();
  return p > 0 ? p : 96 / 25.4;
}

int32_t TlegendPage::columnPixels() const {
  return int32_t(std::lround(target->legColumnWidth * ppmm()));
}

TmicroLibrary* TlegendPage::sourceLibrary() const {
  switch (tabs->getid()) {
  case resLegendTabSystem:
    return ms ? &ms->library() : nullptr;
  case resLegendTabProject:
    return resLegendProjectLibrary();
  case resLegendTabFile:
    return ml.get();
  default:
    return nullptr;
  }
}

void TlegendPage::fillSource() {
  const int32_t type = subTabs->getid();
  TmicroLibrary* lib = sourceLibrary();
  search->setactive(false);
  const TtypeSearch& kept = typeSearch(type);
  search->min = kept.min;
  search->max = kept.max;
  search->name = kept.name;
  search->update();
  listedNotes = search->notes;
  listBox2->Clear();
  const int32_t tab = tabs->getid();
  const char* setName = tab == resLegendTabSystem    ? "The system style set"
                        : tab == resLegendTabProject ? "The project style set"
                                                     : "The style file";
  bool ofType = false; // the set holds styles of the type, searched or not
  if (lib) {
    sourceStyleFile = lib->filename().empty() && project ? project->fname : lib->filename();
    projectStyles = resLegendProjectLibrary();
    projectStylefile = sourceStyleFile;
    for (int32_t i = 0; i < lib->count(); ++i) {
      TmicroLibraryItem* s = lib->getItem(i);
      if (s->isDefault() || s->obtype != type) continue;
      ofType = true;
      if (search->valid(*s)) listBox2->Add(s->name, reinterpret_cast<intptr_t>(s));
    }
  } else {
    sourceStyleFile.clear();
  }
  const std::string typeName = type == o_line    ? "line"
                               : type == o_point ? "point"
                               : type == o_text  ? "text"
                                                 : "polygon";
  if (!lib && tab == resLegendTabFile)
    listBox2->emptyNote =
        osText().wd("styles", "No style file chosen: \"Choose style file\" opens one.");
  else if (!lib && tab == resLegendTabProject)
    listBox2->emptyNote = osText().wd("styles", "This project has no style set of its own.");
  else if (!lib)
    listBox2->emptyNote = osText().wd("styles", "There is no system style set.");
  else if (ofType)
    listBox2->emptyNote = osText().wd("styles", "No " + typeName + " style matches the search.");
  else
    listBox2->emptyNote =
        osText().wd("styles", std::string(setName) + " has no " + typeName + " styles.");
  search->setactive(true);
}

void TlegendPage::reenter() {
  resLegendSetProjectGlobals();
  target->updateLegend();
  forgetRows();
  doClick(tabs);
  updatelegend(true);
  updateButtons();
}

void TlegendPage::updateButtons() {
  if (Ttab* t = tabs->getIDtab(resLegendTabProject)) {
    TmicroLibrary* own = resLegendProjectLibrary();
    t->grayed = own == nullptr;
  }
  const int32_t i = listBox->ItemIndex();
  const bool focus = i >= 0 && i < listBox->Count();
  delBut->SetEnabled(focus);
  renameBut->SetEnabled(focus);
  upBut->SetEnabled(focus && i > 0);
  downBut->SetEnabled(focus && i < listBox->Count() - 1);
  listBox->Invalidate();
  if (onItem) onItem(listBox);
}

void TlegendPage::updatelegend(bool keepSelection) {
  const int32_t focused = listBox->ItemIndex();
  std::vector<bool> was;
  for (int32_t i = 0; i < listBox->Count(); ++i) was.push_back(listBox->Selected(i));
  listBox->Clear();
  const int32_t first = target->withDefaults() ? 4 : 0;
  for (int32_t i = first; i < target->count(); ++i) {
    TmicroLibraryItem* s = target->getItem(i);
    listBox->Add(s->name, reinterpret_cast<intptr_t>(s));
  }
  listBox->MeasureItems();
  if (keepSelection && focused >= 0 && focused < listBox->Count()) {
    listBox->SetItemIndex(focused);
    for (int32_t i = 0; i < listBox->Count(); ++i)
      listBox->SetSelected(i, i < int32_t(was.size()) && was[size_t(i)]);
  } else {
    listBox->ClearSelection();
    listBox->SetItemIndex(-1);
  }
  listBox->Invalidate();
  if (onChange) onChange(this);
}

std::vector<TmicroLibraryItem*> TlegendPage::selectedItems() const {
  std::vector<TmicroLibraryItem*> out;
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (listBox->Selected(i))
      out.push_back(reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i)));
  return out;
}

void TlegendPage::forgetRows() {
  rows.clear();
}

void TlegendPage::forgetRows(const std::vector<const TmicroLibraryItem*>& items) {
  for (const TmicroLibraryItem* s : items) rows.erase(s);
}

int32_t TlegendPage::measureRow(int32_t index) {
  const double p = ppmm();
  const int32_t at = index + (target->withDefaults() ? 4 : 0);
  if (at < 0 || at >= target->count()) return osScreen().gp(30);
  const TmicroLibraryItem* s = target->getItem(at);
  int32_t h = int32_t((s->heightmm + s->legGap + target->legSpace) * p);
  if (index == 0) {
    topMargin = target->legTitle.empty() ? 0 : int32_t(std::lround(target->legTitleSize * 1.7 * p));
    h += topMargin;
  }
  if (ms) {
    const int32_t least = ms->LegendItemMinHeight(bm->Canvas(), *target, at, p);
    if (least > h) h = least;
  }
  return h > 0 ? h : osScreen().gp(30);
}

void TlegendPage::drawItem(int32_t index, const TRect& rect, TOwnerDrawState state) {
  Tcanvas* cv = listBox->Canvas();
  if (!cv) return;
  const int32_t at = index + (target->withDefaults() ? 4 : 0);
  if (at < 0 || at >= target->count()) return;
  const TmicroLibraryItem* s = target->getItem(at);
  const int32_t c = columnPixels();
  const int32_t rowH = rect.bottom - rect.top;
  cv->Brush.Color = 0xF5F5F5;
  cv->FillRect(TRect{rect.left + c, rect.top, rect.right, rect.bottom});
  const bool selected = (state & odSelected) != 0;
  const bool focused = index == listBox->ItemIndex();
  const int32_t frame = !selected ? 0 : focused ? 2 : 1;
  TrowImage& row = rows[s];
  if (!row.big || row.width != c || row.height != rowH) {
    // The entry at five times the scale, drawn once until it or the layout changes.
    row.big = std::make_unique<Tbitmap>(std::max(1, 5 * c), std::max(1, 5 * rowH));
    Tcanvas& b = row.big->Canvas();
    b.Brush.Color = clWhite;
    b.FillRect(TRect{0, 0, row.big->Width(), row.big->Height()});
    if (ms) ms->DrawLegendItem(b, 0, 0, *target, at, 5 * ppmm());
    row.small.reset();
    row.width = c;
    row.height = rowH;
    ++rowsDrawn;
  }
  if (!row.small || row.frame != frame) {
    Tbitmap framed(row.big->Width(), row.big->Height());
    framed.Canvas().Draw(0, 0, *row.big);
    if (frame > 0) {
      Tcanvas& f = framed.Canvas();
      f.Pen.Color = 0x0000FF;
      f.Pen.Width = frame == 2 ? 5 : 2;
      f.Pen.Style = frame == 2 ? psSolid : psDash;
      f.Brush.Style = bsClear;
      const int32_t top = index == 0 ? 5 * (topMargin + 1) : 5;
      f.Rectangle(0, top, framed.Width() - 3, framed.Height() - 3);
      f.Brush.Style = bsSolid;
      f.Pen.Style = psSolid;
      f.Pen.Width = 1;
    }
    row.small = std::make_unique<Tbitmap>(std::max(1, c), std::max(1, rowH));
    if (Tblend* blend = os.blend())
      StretchBlt(*blend, row.small->Canvas().Handle(), 0, 0, c, rowH, framed.Canvas().Handle(), 0,
                 0, framed.Width(), framed.Height(), SRCCOPY);
    else
      row.small->Canvas().StretchDraw(TRect{0, 0, c, rowH}, framed);
    row.frame = frame;
  }
  cv->Draw(rect.left, rect.top, *row.small);
  cv->Pen.Color = 0xC0C0C0;
  cv->Pen.Style = psDot;
  cv->MoveTo(rect.left + c, rect.top);
  cv->LineTo(rect.left + c, rect.bottom);
  if (s->withBreak) {
    cv->Pen.Color = 0x0000FF;
    cv->MoveTo(rect.left, rect.top);
    cv->LineTo(rect.right, rect.top);
  }
  cv->Pen.Style = psSolid;
  if (focused) {
    cv->Pen.Color = 0;
    cv->Pen.Style = psDot;
    cv->Brush.Style = bsClear;
    cv->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    cv->Brush.Style = bsSolid;
    cv->Pen.Style = psSolid;
  }
}

void TlegendPage::drawSource(int32_t index, const TRect& rect, TOwnerDrawState state) {
  Tcanvas* cv = listBox2->Canvas();
  auto* s = reinterpret_cast<TmicroLibraryItem*>(listBox2->Objects(index));
  if (!cv || !s) return;
  const bool selected = (state & odSelected) != 0;
  cv->FillRect(rect);
  const int32_t r = rect.bottom - rect.top;
  const TRect patch{rect.left, rect.top, rect.left + 2 * r, rect.bottom};
  cv->Brush.Color = clWhite;
  cv->FillRect(patch);
  if (ms) ms->DrawPreview(*cv, patch, *s, ppmm());
  cv->Brush.Style = bsClear;
  cv->Font.Color = selected ? 0xFFFFFF : 0;
  cv->TextOut(patch.right + osScreen().gp(4), rect.top + osScreen().gp(4), s->name);
  if (!s->notes.empty()) {
    cv->Font.SetSize(7);
    cv->Font.Color = selected ? 0xFFFFFF : 0x808080;
    std::string notes = s->notes;
    std::replace(notes.begin(), notes.end(), '|', ' ');
    cv->TextOut(patch.right + osScreen().gp(8), rect.top + osScreen().gp(17), notes);
    cv->Font.SetSize(8);
  }
  if (s->UserStyleNum >= 0) {
    const std::string n = std::to_string(s->UserStyleNum);
    cv->Font.Color = 0xC0C0C0;
    cv->TextOut(rect.right - osScreen().gp(24) - cv->TextWidth(n),
                rect.bottom - osScreen().gp(2) - cv->TextHeight(n), n);
  }
  cv->Brush.Style = bsSolid;
}

int32_t TlegendPage::dropRow(TPoint listPoint) const {
  if (listBox->Count() == 0) return 0;
  const int32_t row = listBox->ItemAtPos(listPoint, true);
  return row < 0 ? listBox->Count() : row;
}

void TlegendPage::dropAt(TPoint screen) {
  const TPoint p = listBox->ScreenToClient(screen);
  if (p.x < 0 || p.y < 0 || p.x >= listBox->Width() || p.y >= listBox->Height()) return;
  std::vector<const TmicroLibraryItem*> sources;
  for (int32_t i = 0; i < listBox2->Count(); ++i)
    if (listBox2->Selected(i))
      sources.push_back(reinterpret_cast<const TmicroLibraryItem*>(listBox2->Objects(i)));
  if (sources.empty()) return;
  const int32_t first = target->withDefaults() ? 4 : 0;
  const int32_t row = dropRow(p);
  legendDropItems(*target, first + row, sources, sourceStyleFile);
  log("legend: " + std::to_string(sources.size()) + " items dropped at row " +
      std::to_string(row + 1));
  updatelegend(false);
  updateButtons();
}

void TlegendPage::moveFocused(int32_t by) {
  const int32_t i = listBox->ItemIndex();
  const int32_t j = i + by;
  if (i < 0 || j < 0 || i >= listBox->Count() || j >= listBox->Count()) return;
  auto* a = reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i));
  auto* b = reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(j));
  target->exchange(a, b);
  target->changed = true;
  const bool si = listBox->Selected(i), sj = listBox->Selected(j);
  listBox->SetString(i, b->name);
  listBox->SetObject(i, reinterpret_cast<intptr_t>(b));
  listBox->SetString(j, a->name);
  listBox->SetObject(j, reinterpret_cast<intptr_t>(a));
  listBox->MeasureItems();
  listBox->SetItemIndex(j);
  listBox->SetSelected(j, si);
  listBox->SetSelected(i, sj);
  if (i == 0 || j == 0) forgetRows({a, b}); // the title sits over the first row
  updateButtons();
}

void TlegendPage::doClick(void* sender) {
  if (sender == search) {
    TtypeSearch& kept = typeSearch(subTabs->getid());
    // Showing the kept values starts the boxes' delayed change too: a change
    // that changes nothing keeps the list (and its selection).
    if (kept.min == search->min && kept.max == search->max && kept.name == search->name &&
        listedNotes == search->notes)
      return;
    kept.min = search->min;
    kept.max = search->max;
    kept.name = search->name;
    fillSource();
  } else if (sender == tabs || sender == subTabs) {
    const bool file = tabs->getid() == resLegendTabFile;
    openBut->SetVisible(file);
    const bool list = !file || ml != nullptr;
    subTabs->SetVisible(list);
    search->SetVisible(list);
    listBox2->SetVisible(list);
    Resize();
    fillSource();
    Invalidate();
  } else if (sender == openBut) {
    auto* ob = static_cast<r_pick::TopenFileButton*>(openBut);
    const std::string file = ob->filename();
    if (file.empty()) return;
    if (!ml) ml = std::make_unique<TmicroLibrary>("", ms);
    if (!ml->loadfromfile(file))
      yo(osText().wd("general", "cannot read") + " " + file + ": " + ml->err());
    tabs->setid(resLegendTabFile);
    doClick(tabs);
  } else if (sender == listBox) {
    updateButtons();
  } else if (sender == upBut) {
    moveFocused(-1);
  } else if (sender == downBut) {
    moveFocused(1);
  } else if (sender == delBut) {
    const std::vector<TmicroLibraryItem*> gone = selectedItems();
    for (TmicroLibraryItem* s : gone) {
      rows.erase(s);
      target->delete_(s);
    }
    if (!gone.empty() && target->count() > 0 && !target->withDefaults())
      rows.erase(target->getItem(0)); // a new first row carries the title
    updatelegend(false);
    updateButtons();
  } else if (sender == renameBut) {
    const int32_t i = listBox->ItemIndex();
    if (i < 0 || i >= listBox->Count()) return;
    auto* s = reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i));
    std::string text = s->legName.empty() ? s->name : s->legName;
    if (askName && askName(text)) {
      s->legName = text;
      target->changed = true;
      rows.erase(s);
      listBox->MeasureItems();
      updateButtons();
    }
  }
}

void TlegendPage::Resize() {
  const int32_t c = columnPixels();
  const int32_t listW = c + osScreen().gp(40);
  listBox->SetBounds(0, osScreen().gp(20), listW,
                     std::max(osScreen().gp(40), Height() - osScreen().gp(20)));
  // The buttons' width from their captions, at least as wide as the font
  // they paint them in needs.
  Tcanvas& cv = bm->Canvas();
  auto widest = [&] {
    return std::max(cv.TextWidth(delBut->caption()), cv.TextWidth(renameBut->caption()));
  };
  int32_t tw = widest();
  const TcanvasFont keep = cv.Font;
  cv.Font.Name = osScreen().ffontname;
  cv.Font.SetSize(renameBut->fontsize());
  cv.Font.Style = 0;
  tw = std::max(tw, widest());
  cv.Font = keep;
  const int32_t bw = tw + osScreen().gp(16);
  const int32_t bx = listW + osScreen().gp(4);
  delBut->SetBounds(bx, osScreen().gp(4), bw, osScreen().gp(20));
  upBut->SetBounds(bx, osScreen().gp(26), bw / 2, osScreen().gp(20));
  downBut->SetBounds(bx + bw / 2, osScreen().gp(26), bw - bw / 2, osScreen().gp(20));
  renameBut->SetBounds(bx, osScreen().gp(48), bw, osScreen().gp(20));
  controlBox = TRect{0, 0, bx + bw + osScreen().gp(4), osScreen().gp(74)};
  const int32_t sx = bx + bw + osScreen().gp(50);
  tabs->SetBounds(sx, osScreen().gp(20), osScreen().gp(300), tabs->gettabheight());
  const int32_t th = tabs->gettabheight();
  openBut->SetBounds(sx + osScreen().gp(2), osScreen().gp(20) + th + osScreen().gp(2),
                     osScreen().gp(140), osScreen().gp(24));
  const bool file = tabs->getid() == resLegendTabFile;
  const int32_t subTop = osScreen().gp(20) + th + (file ? osScreen().gp(28) : 0);
  subTabs->SetBounds(sx, subTop, osScreen().gp(300), th);
  const int32_t searchTop = subTop + th - 1;
  search->SetBounds(sx, searchTop, osScreen().gp(300), osScreen().gp(113));
  const int32_t listTop = searchTop + search->Height() - 2;
  listBox2->SetBounds(sx, listTop, osScreen().gp(300),
                      std::max(osScreen().gp(40), Height() - listTop));
}

void TlegendPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = appState().dlgColour;
  canvas.FillRect(TRect{0, 0, tabs->Left(), Height()});
  osCanvas().NullFill(canvas, TRect{tabs->Left() + tabs->Width(), 0, Width(), Height()});
  canvas.Brush.Color = clWhite;
  canvas.FillRect(controlBox);
  canvas.FillRect(TRect{tabs->Left() - 1, 0, tabs->Left() + tabs->Width() + 2, Height()});
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = 0;
  canvas.TextOut(osScreen().gp(6), osScreen().gp(6), osText().wd("styles", "Items in the legend"));
  canvas.TextOut(tabs->Left() + osScreen().gp(6), osScreen().gp(6),
                 osText().wd("styles", "Source of legend items"));
  if (ml && openBut->Visible() && !ml->filename().empty()) {
    canvas.Font.Color = 0xFF0000;
    const int32_t x = openBut->Left() + openBut->Width() + osScreen().gp(4);
    const int32_t room = listBox2->Left() + listBox2->Width() - osScreen().gp(4) - x;
    const std::string shown = osScreen().shortenedFilename(canvas, room, ml->filename());
    canvas.TextOut(x, openBut->Top() + (openBut->Height() - canvas.TextHeight(shown)) / 2, shown);
  }
  // The drag sign between the two lists.
  const int32_t left = listBox->Left() + listBox->Width(), right = listBox2->Left();
  const int32_t w = osScreen().gp(48), h = osScreen().gp(16);
  const int32_t ax = left + (right - left - w) / 2, ay = controlBox.bottom + osScreen().gp(150);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Pen.Color = 0xFF0000;
  const TPoint arrow[] = {{ax, ay + h / 2},         {ax + h / 2, ay},
                          {ax + h / 2, ay + h / 4}, {ax + w, ay + h / 4},
                          {ax + w, ay + 3 * h / 4}, {ax + h / 2, ay + 3 * h / 4},
                          {ax + h / 2, ay + h}};
  canvas.Polygon(arrow, 7);
  canvas.Brush.Style = bsClear;
  canvas.Font.SetSize(8);
  canvas.Font.Color = 0xFF0000;
  std::string drag = osText().wd("general", "Drag");
  for (char& ch : drag)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  canvas.TextOut(ax + (w - canvas.TextWidth(drag)) / 2 + h / 4,
                 ay + (h - canvas.TextHeight(drag)) / 2, drag);
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// TlegendPanel

namespace {

TsliderLite* resLegendSlider(TlegendPanel* panel, double lo, double hi, double step, int32_t dec) {
  auto* s = new TsliderLite(panel);
  s->min = lo;
  s->max = hi;
  s->setStep(step);
  s->setDec(dec);
  s->units = "mm";
  s->onChange = [panel, s](void*) { panel->doClick(s); };
  return s;
}

TcheckBox* resLegendCheck(TlegendPanel* panel, const std::string& caption) {
  auto* b = new TcheckBox(panel);
  b->setcaption(caption);
  b->onClick = [panel, b](void*) { panel->doClick(b); };
  return b;
}

} // namespace

TlegendPanel::TlegendPanel(Tcontrol* owner) : TZQcontrol(owner) {
  sidemenu = new Tsidemenu(this);
  sidemenu->add(osText().wd("basemap", "Clear"), 1);
  Tsidemenuitem* open = sidemenu->add(osText().wd("basemap", "Choose legend file"), 2);
  open->helpString = "resource-legend|open";
  // Legend files used before are offered under the row; without any a click browses.
  if (recent) {
    const TStrings files = recent->recentFilesOfType("legend", file_legend);
    if (!files.empty()) {
      open->menu->topid = 2;
      TmenuItem3* browse = open->menu->add(osText().wd("project", "Browse for legend"), 2);
      browse->endOfGroup = true;
      for (const std::string& f : files) open->menu->add(f, 1)->hint = f;
    }
  }
  sidemenu->add(osText().wd("basemap", "Save"), 3);
  sidemenu->add(osText().wd("basemap", "Save as"), 4);
  sidemenu->add(osText().wd("basemap", "Export as an image"), 5);
  sidemenu->onClick = [this](Tcontrol*) {
    const int32_t row = int32_t(sidemenu->topId() ? sidemenu->topId() : sidemenu->id());
    doMenu(row, int32_t(sidemenu->id()), sidemenu->value());
  };
  widBox = resLegendSlider(this, 30, 120, 1, 0);
  patchBox = resLegendSlider(this, 8, 50, 1, 0);
  spaceBox = resLegendSlider(this, 0, 10, 0.1, 1);
  fp = new TfontPick(this);
  fp->onClick = [this](void*) { doClick(fp); };
  fontBox = resLegendSlider(this, 1.5, 6, 0.1, 1);
  titleEdit = new Tedit(this);
  titleEdit->onChange = [this](void*) { doClick(titleEdit); };
  fpT = new TfontPick(this);
  fpT->onClick = [this](void*) { doClick(fpT); };
  titleBox = resLegendSlider(this, 2, 10, 0.1, 1);
  boldBox = resLegendCheck(this, osText().wd("styles", "bold"));
  italicBox = resLegendCheck(this, osText().wd("styles", "italic"));
  heiBox = resLegendSlider(this, 5, 40, 1, 0);
  gapBox = resLegendSlider(this, 0, 10, 0.1, 1);
  borderBox = new TcomboBox(this);
  borderBox->add(osText().wd("style", "as defined in the style"), 1);
  borderBox->add(osText().wd("style", "thin black line"), 2);
  borderBox->add(osText().wd("style", "dotted black line"), 3);
  borderBox->add(osText().wd("style", "no border"), 4);
  borderBox->setselid(1);
  borderBox->onClick = [this](void*) { doClick(borderBox); };
  lineBox = resLegendCheck(this, osText().wd("styles", "horizontal line above"));
  breakBox = resLegendCheck(this, osText().wd("styles", "column break above"));
  labelEdit = new Tedit(this);
  labelEdit->onChange = [this](void*) { doClick(labelEdit); };
  updateBox = resLegendCheck(
      this, osText().wd("style", "automatically update from style set if available"));

  askFile = [this](bool save, bool image, std::string& file) {
    Tpick p;
    bSet types;
    if (image) {
      types.set(file_bmp);
      types.set(file_tif);
      types.set(file_jpeg);
    } else {
      types.set(file_legend);
    }
    const bool ok = save ? p.Save(sidemenu->screenx(), sidemenu->screeny(), "legend", types)
                         : p.Open(sidemenu->screenx(), sidemenu->screeny(), "legend", types);
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    if (save && resLegendExt(file).empty()) file += image ? ".tif" : ".legend";
    return true;
  };
  askImage = [this](TmicroLibrary& legend, Tbitmap& image) {
    TlegendImage pop(legend);
    if (pop.execute(sidemenu->screenx(), sidemenu->screeny()) != mrOk) return false;
    if (!pop.why.empty()) {
      yo(pop.why);
      return false;
    }
    image.SetSize(pop.bm->Width(), pop.bm->Height());
    image.Canvas().Draw(0, 0, *pop.bm);
    return true;
  };
  SetBounds(0, 0, osScreen().gp(220), osScreen().gp(538));
  updateMenu();
}

TlegendPanel::~TlegendPanel() = default;

bool TlegendPanel::loadfile(const std::string& file) {
  if (!legendpage) return false;
  std::string why;
  fname = file;
  const bool ok = legendLoadFile(*legendpage->target, file, why);
  if (!ok)
    yo(why);
  else if (recent)
    recent->add("legend", file);
  legendpage->forgetRows();
  legendpage->updatelegend(false);
  if (legendControl) legendControl->key = fname;
  doClick(legendpage);
  doClick(legendpage->listBox);
  if (si) si->setStatus(fname);
  if (onCaption) onCaption(si);
  log("legend loaded: " + file);
  return ok;
}

void TlegendPanel::leave() {
  if (!legendpage || !legendControl || fname.empty() || legendControl->key != fname) return;
  std::string why;
  if (!legendSaveFile(*legendpage->target, fname, why))
    yo(why);
  else
    log("legend saved on leaving: " + fname);
}

void TlegendPanel::updateMenu() {
  const bool items = legendpage && legendpage->listBox->Count() > 0;
  sidemenu->enable(1, items);
  sidemenu->enable(3, items && !fname.empty());
  sidemenu->enable(4, items);
  sidemenu->enable(5, items);
}

void TlegendPanel::doMenu(int32_t row, int32_t sub, const std::string& value) {
  TmessageOperation operation;
  if (!legendpage) return;
  TmicroLibrary& lib = *legendpage->target;
  std::string file, why;
  switch (row) {
  case 1:
    lib.clearAll();
    legendpage->forgetRows();
    legendpage->updatelegend(false);
    fname.clear();
    doClick(legendpage->listBox);
    break;
  case 2:
    if (sub == 1 && !value.empty())
      loadfile(value);
    else if (askFile && askFile(false, false, file))
      loadfile(file);
    legendpage->listBox->SetItemIndex(-1);
    legendpage->listBox->ClearSelection();
    doClick(legendpage->listBox);
    break;
  case 3:
    if (fname.empty()) break;
    if (!legendSaveFile(lib, fname, why))
      yo(why);
    else
      loadfile(fname);
    break;
  case 4:
    if (!askFile || !askFile(true, false, file)) break;
    if (!legendSaveFile(lib, file, why)) {
      yo(why);
      break;
    }
    fname = file;
    loadfile(fname);
    break;
  case 5: {
    Tbitmap image;
    if (!askImage || !askImage(lib, image)) break;
    if (!askFile || !askFile(true, true, file)) break;
    if (!legendSaveImage(image, file, why))
      yo(why);
    else
      log("legend image written: " + file);
    break;
  }
  default:
    break;
  }
  if (si) si->setStatus(fname);
  sidemenu->clearSel();
  updateMenu();
}

void TlegendPanel::showValues() {
  if (!legendpage) return;
  TmicroLibrary& lib = *legendpage->target;
  fsetting = true;
  widBox->setPos(lib.legColumnWidth);
  patchBox->setPos(lib.legPatchWidth);
  spaceBox->setPos(lib.legSpace);
  fp->setname(lib.legFont);
  fontBox->setPos(lib.legFontSize);
  if (titleEdit->text() != lib.legTitle) titleEdit->setText(lib.legTitle);
  fpT->setname(lib.legTitleFont);
  titleBox->setPos(lib.legTitleSize);
  boldBox->setchecked(lib.legTitleBold);
  italicBox->setchecked(lib.legTitleItalic);
  const bool title = !lib.legTitle.empty();
  boldBox->setenabled(title);
  italicBox->setenabled(title);
  titleBox->setEnable(title);
  fpT->SetEnabled(title);
  TlistBox* list = legendpage->listBox;
  const bool any = list->SelCount() > 0;
  for (TsliderLite* s : {heiBox, gapBox}) s->setEnable(any);
  for (TcheckBox* b : {lineBox, breakBox, updateBox}) b->setenabled(any);
  labelEdit->setEnabled(any);
  borderBox->SetEnabled(any);
  const int32_t i = list->ItemIndex();
  if (any && i >= 0 && i < list->Count()) {
    auto* s = reinterpret_cast<TmicroLibraryItem*>(list->Objects(i));
    heiBox->setPos(s->heightmm);
    gapBox->setPos(s->legGap);
    borderBox->setselid(s->legBorder);
    lineBox->setchecked(s->withLine);
    breakBox->setchecked(s->withBreak);
    if (labelEdit->text() != s->legLabel) labelEdit->setText(s->legLabel);
    updateBox->setchecked(s->legAutoUpdate);
  }
  fsetting = false;
}

void TlegendPanel::doClick(void* sender) {
  if (fsetting || !legendpage) return;
  TmicroLibrary& lib = *legendpage->target;
  TlistBox* list = legendpage->listBox;
  if (sender == list) {
    showValues();
    updateMenu();
    Invalidate();
    return;
  }
  if (sender == legendpage) {
    sidemenu->enable(5, list->Count() > 0);
    fsetting = true;
    widBox->setPos(lib.legColumnWidth);
    patchBox->setPos(lib.legPatchWidth);
    fsetting = false;
    updateMenu();
    return;
  }
  lib.changed = true;
  // Library-wide settings.
  if (sender == widBox) {
    lib.legColumnWidth = widBox->getPos();
    legendpage->forgetRows();
    legendpage->Resize();
    legendpage->listBox->Invalidate();
  } else if (sender == spaceBox || sender == titleBox || sender == fp) {
    if (sender == spaceBox) lib.legSpace = spaceBox->getPos();
    if (sender == titleBox) lib.legTitleSize = titleBox->getPos();
    if (sender == fp) lib.legFont = fp->fontname();
    legendpage->forgetRows();
    legendpage->updatelegend(true);
  } else if (sender == fontBox || sender == patchBox || sender == fpT || sender == boldBox ||
             sender == italicBox) {
    if (sender == fontBox) lib.legFontSize = fontBox->getPos();
    if (sender == patchBox) lib.legPatchWidth = patchBox->getPos();
    if (sender == fpT) lib.legTitleFont = fpT->fontname();
    if (sender == boldBox) lib.legTitleBold = boldBox->checked();
    if (sender == italicBox) lib.legTitleItalic = italicBox->checked();
    legendpage->forgetRows();
    list->Invalidate();
  } else if (sender == titleEdit) {
    const bool had = !lib.legTitle.empty();
    lib.legTitle = titleEdit->text();
    const bool has = !lib.legTitle.empty();
    if (list->Count() > 0)
      legendpage->forgetRows({reinterpret_cast<const TmicroLibraryItem*>(list->Objects(0))});
    if (had != has) {
      legendpage->updatelegend(true);
      Invalidate();
    } else {
      list->Invalidate();
    }
    showValues();
  } else {
    // Item settings go to every selected item.
    std::vector<TmicroLibraryItem*> items = legendpage->selectedItems();
    if (items.empty()) return;
    bool remeasure = false;
    for (TmicroLibraryItem* s : items) {
      if (sender == heiBox) s->heightmm = heiBox->getPos(), remeasure = true;
      if (sender == gapBox) s->legGap = gapBox->getPos(), remeasure = true;
      if (sender == borderBox) s->legBorder = std::max(1, borderBox->getselId()), remeasure = true;
      if (sender == lineBox) s->withLine = lineBox->checked();
      if (sender == breakBox) s->withBreak = breakBox->checked();
      if (sender == labelEdit) s->legLabel = labelEdit->text();
      if (sender == updateBox) s->legAutoUpdate = updateBox->checked();
    }
    legendpage->forgetRows({items.begin(), items.end()});
    if (remeasure)
      legendpage->updatelegend(true);
    else
      list->Invalidate();
  }
}

void TlegendPanel::Resize() {
  const int32_t w = Width();
  sidemenu->SetBounds(0, 0, w, sidemenu->naturalHeight());
  int32_t y = sidemenu->naturalHeight() + osScreen().gp(8);
  const int32_t sx = osScreen().gp(140),
                sw = std::max(osScreen().gp(60), w - sx - osScreen().gp(4));
  auto slider = [&](TsliderLite* s) {
    s->SetBounds(sx, y, sw, osScreen().gp(20));
    y += osScreen().gp(24);
  };
  auto above = [&](Tcontrol* c, int32_t h) {
    y += osScreen().gp(14);
    c->SetBounds(osScreen().gp(4), y, w - osScreen().gp(8), h);
    y += h + osScreen().gp(4);
  };
  slider(widBox);
  slider(patchBox);
  slider(spaceBox);
  above(fp, osScreen().gp(22));
  slider(fontBox);
  above(titleEdit, osScreen().gp(22));
  above(fpT, osScreen().gp(22));
  slider(titleBox);
  boldBox->SetBounds(osScreen().gp(4), y, w / 2 - osScreen().gp(4), osScreen().gp(20));
  italicBox->SetBounds(w / 2, y, w / 2 - osScreen().gp(4), osScreen().gp(20));
  y += osScreen().gp(30);
  bandTop = y - osScreen().gp(6);
  slider(heiBox);
  slider(gapBox);
  borderBox->SetBounds(sx, y, sw, osScreen().gp(22));
  y += osScreen().gp(26);
  lineBox->SetBounds(osScreen().gp(4), y, w - osScreen().gp(8), osScreen().gp(20));
  y += osScreen().gp(22);
  breakBox->SetBounds(osScreen().gp(4), y, w - osScreen().gp(8), osScreen().gp(20));
  y += osScreen().gp(22);
  labelEdit->SetBounds(sx, y, sw, osScreen().gp(22));
  y += osScreen().gp(26);
  updateBox->SetBounds(osScreen().gp(4), y, w - osScreen().gp(8), osScreen().gp(20));
  bandBottom = y + osScreen().gp(34);
}

void TlegendPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = appState().dlgColour;
  canvas.FillRect(TRect{0, 0, Width(), Height()});
  const int32_t d = appState().dlgColour;
  const int32_t faded = (((d & 0xFF) + 255) / 2) | ((((d >> 8) & 0xFF) + 255) / 2) << 8 |
                        ((((d >> 16) & 0xFF) + 255) / 2) << 16;
  canvas.Brush.Color = faded;
  canvas.FillRect(TRect{0, bandTop, Width(), bandBottom});
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = 0;
  auto left = [&](Tcontrol* c, const std::string& text) {
    canvas.TextOut(osScreen().gp(4), c->Top() + (c->Height() - canvas.TextHeight(text)) / 2, text);
  };
  auto top = [&](Tcontrol* c, const std::string& text) {
    canvas.TextOut(c->Left(), c->Top() - osScreen().gp(14), text);
  };
  left(widBox, osText().wd("styles", "minimum column width"));
  left(patchBox, osText().wd("styles", "patch width"));
  left(spaceBox, osText().wd("styles", "vertical gap"));
  top(fp, osText().wd("styles", "font for legend items"));
  left(fontBox, osText().wd("styles", "font height"));
  top(titleEdit, osText().wd("styles", "title for legend"));
  top(fpT, osText().wd("styles", "font for legend title"));
  left(titleBox, osText().wd("styles", "title height"));
  left(heiBox, osText().wd("styles", "min. item height"));
  left(gapBox, osText().wd("styles", "extra gap above"));
  left(borderBox, osText().wd("styles", "polygon border"));
  left(labelEdit, osText().wd("styles", "label"));
  const bool any = heiBox->enabled();
  if (any) {
    canvas.Pen.Color = 0x0000FF;
    canvas.Rectangle(0, bandTop, Width(), bandBottom);
    TlistBox* list = legendpage ? legendpage->listBox : nullptr;
    const int32_t i = list ? list->ItemIndex() : -1;
    if (list && i >= 0 && i < list->Count()) {
      auto* s = reinterpret_cast<TmicroLibraryItem*>(list->Objects(i));
      if (!s->legStylefile.empty()) {
        canvas.Font.Color = 0xFF0000;
        canvas.TextOut(
            osScreen().gp(4), updateBox->Top() + osScreen().gp(18),
            osScreen().shortenedFilename(canvas, Width() - osScreen().gp(8), s->legStylefile));
      }
    }
  } else {
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Pen.Style = psDot;
    canvas.MoveTo(0, bandTop);
    canvas.LineTo(Width(), bandTop);
    canvas.MoveTo(0, bandBottom);
    canvas.LineTo(Width(), bandBottom);
    canvas.Pen.Style = psSolid;
  }
  canvas.Brush.Style = bsSolid;
}

// ---------------------------------------------------------------------------
// TlegendImage

TlegendImage::TlegendImage(TmicroLibrary& legend) : ml(legend) {
  title = osText().wd("legend", "Export as an image");
  auto edit = [this](const std::string& text) {
    auto* e = new Tedit(this);
    e->setText(text);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  widedit = edit("80.0");
  marginEdit = edit("5.0");
  pixEdit = edit("1000");
  bm = std::make_unique<Tbitmap>(1, 1);
  SetBounds(0, 0, osScreen().gp(350), osScreen().gp(500));
  Redraw();
}

TlegendImage::~TlegendImage() = default;

void TlegendImage::Redraw() {
  Tbitmap next;
  std::string cause;
  if (legendRenderImage(ml, widmm, margin, widpix, next, cause)) {
    bm = std::make_unique<Tbitmap>(next.Width(), next.Height());
    bm->Canvas().Draw(0, 0, next);
    why.clear();
  } else {
    why = cause;
  }
  Invalidate();
}

void TlegendImage::doClick(void* sender) {
  double v = 0;
  if (sender == widedit && osNumbers().StrToDouble(widedit->text(), v)) widmm = v;
  if (sender == marginEdit && osNumbers().StrToDouble(marginEdit->text(), v)) margin = v;
  if (sender == pixEdit) {
    int32_t n = 0;
    if (osNumbers().StrToInt(pixEdit->text(), n)) widpix = n;
  }
  Redraw();
}

void TlegendImage::Resize() {
  TmodalControl::Resize();
  const int32_t y0 = osScreen().gp(30);
  widedit->SetBounds(osScreen().gp(100), y0, osScreen().gp(60), osScreen().gp(20));
  marginEdit->SetBounds(osScreen().gp(100), y0 + osScreen().gp(24), osScreen().gp(60),
                        osScreen().gp(20));
  pixEdit->SetBounds(osScreen().gp(100), y0 + osScreen().gp(48), osScreen().gp(60),
                     osScreen().gp(20));
}

void TlegendImage::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = 0;
  auto cap = [&](Tedit* e, const std::string& text) {
    canvas.TextOut(e->Left() - osScreen().gp(4) - canvas.TextWidth(text),
                   e->Top() + osScreen().gp(2), text);
  };
  cap(widedit, osText().wd("legend", "width in mms"));
  cap(marginEdit, osText().wd("legend", "margin in mms"));
  cap(pixEdit, osText().wd("legend", "width in pixels"));
  canvas.Brush.Style = bsSolid;
  if (!why.empty()) {
    canvas.Font.Color = 0x0000FF;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(osScreen().gp(4), pixEdit->Top() + pixEdit->Height() + osScreen().gp(4), why);
    canvas.Brush.Style = bsSolid;
  }
  if (bm && bm->Height() > 1) {
    const TRect box{osScreen().gp(4), pixEdit->Top() + pixEdit->Height() + osScreen().gp(8),
                    Width() - osScreen().gp(4), Height() - osScreen().gp(28)};
    osBlend().BitmapToBox(canvas, *bm, box);
  }
}

} // namespace korvane
