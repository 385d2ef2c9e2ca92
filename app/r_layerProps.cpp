#include "app/r_layerProps.h"

#include <algorithm>
#include <cctype>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "layers/ui/r_layerPageData.h"
#include "layers/ui/r_layerPageFeatures.h"
#include "layers/ui/r_layerPageFiles.h"
#include "layers/ui/r_layerPageLabel.h"
#include "layers/ui/r_layerPageMask.h"
#include "layers/ui/r_layerPageStyle.h"
#include "layers/ui/r_layerPageVis.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dataLinks.h"
#include "ui/controls/r_edit_tabs.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// Vector file types whose styles and labels the editor offers.
bool lpStyled(int32_t type) {
  return type == file_dra || type == file_shp || type == file_gpx || type == file_gpkg;
}

// Library codes that have an options page.
bool lpLibraryOptions(int32_t code) {
  static const int32_t codes[] = {10, 11, 13, 16, 17, 20, 21, 24};
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The tab strip's order and the captions, group "layers".
struct TlpTabDef {
  int32_t id;
  const char* caption;
};
constexpr TlpTabDef lpTabOrder[] = {{ltab_styles, "Styles"},
                                    {ltab_labels, "Labels"},
                                    {ltab_visibility, "Visibility"},
                                    {ltab_features, "Features"},
                                    {ltab_siteMask, "Site mask"},
                                    {ltab_attributes, "Attributes"},
                                    {ltab_link, "External data link"},
                                    {ltab_click, "Click options"},
                                    {ltab_files, "Files"},
                                    {ltab_report, "Report"},
                                    {ltab_libOptions, "Options"},
                                    {ltab_liveOptions, "Options"}};

} // namespace

std::vector<TlayerTabState> layerEditTabs(const Tlayer& layer) {
  const int32_t type = layer.ftype;
  const bool live = layer.fIsLive;
  const bool styled = lpStyled(type);
  const bool oneFile = layer.a.size() == 1;
  std::vector<TlayerTabState> out;
  for (const TlpTabDef& d : lpTabOrder) {
    TlayerTabState t;
    t.id = d.id;
    t.caption = osText().wd("layers", d.caption);
    if (!layer.valid) {
      t.enabled = d.id == ltab_files;
      out.push_back(t);
      continue;
    }
    switch (d.id) {
    case ltab_styles:
    case ltab_labels:
      t.enabled = styled;
      break;
    case ltab_visibility:
      t.enabled = !live;
      break;
    case ltab_features:
      t.enabled = false;
      break;
    case ltab_siteMask:
    case ltab_report:
    case ltab_liveOptions:
      t.enabled = live;
      break;
    case ltab_attributes:
      t.enabled = styled && oneFile;
      break;
    case ltab_link:
      t.enabled = type == file_dra && oneFile;
      break;
    case ltab_click:
      t.enabled = styled && oneFile && !live;
      break;
    case ltab_files:
      t.enabled = !live && layer.predefined == 0;
      if (t.enabled)
        t.caption = asciiUpper(osFileTypes().getEXT(type)) + " " + osText().wd("layers", "Files");
      break;
    case ltab_libOptions:
      t.enabled = lpLibraryOptions(layer.predefined);
      break;
    default:
      break;
    }
    out.push_back(t);
  }
  return out;
}

TlayerEdit::TlayerEdit(Tcontrol* owner) : TZQcontrol(owner) {
  SetVisible(false);
  isHidden = true;
  withBackground = true;
  colour = appState().dlgColour;
  nameedit = new Tedit(this);
  nameedit->onChange = [this](void* sender) { doClick(sender); };
  refreshBut = new Tbutton(this);
  refreshBut->setCaption(osText().wd("general", "Refresh map"));
  refreshBut->onClick = [this](void* sender) { doClick(sender); };
  // Grey until an edit leaves the map to be drawn again.
  refreshBut->setEnabled(false);
  tabs = new Ttabs(this);
  for (const TlpTabDef& d : lpTabOrder) tabs->add(osText().wd("layers", d.caption), d.id);
  lastTab = tabs->getIDtab(ltab_styles);
  tabs->onTab = [this](void* sender) { doClick(sender); };
  auto redButton = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->fontcolour = 0x0000FF;
    // Grey until an edit gives the button something to write.
    b->setEnabled(false);
    b->SetVisible(false);
    return b;
  };
  updateBut = redButton(osText().wd("data", "Update file"));
  updateExtBut = redButton(osText().wd("data", "Update external data file"));
  // The row is measured on a strip wide enough for all twelve tabs.
  tabs->SetBounds(1, osScreen().gp(28), 4000, osScreen().gp(300));
  tabs->doResize();
  minwidth = tabs->extent() + osScreen().gp(8);
  minheight = osScreen().gp(350);
  SetBounds(Left(), Top(), minwidth, minheight);
  onClick = [this](Tcontrol&) { doClick(this); };
  onResize = [this](Tcontrol&) { doResize(); };
}

TlayerEdit::~TlayerEdit() = default;

bool TlayerEdit::isLive() const {
  return flayer && flayer->fIsLive;
}

Tcontrol* TlayerEdit::page(int32_t tabId) const {
  switch (tabId) {
  case ltab_visibility:
    return visPage;
  case ltab_styles:
    return stylePage;
  case ltab_files:
    return filesPage;
  case ltab_labels:
    return labelPage;
  case ltab_link:
    return linkPage;
  case ltab_click:
    return clickPage;
  case ltab_attributes:
    return tablePage;
  case ltab_report:
    return report;
  case ltab_libOptions:
    return predefinedpage;
  case ltab_liveOptions:
    return optionsPage;
  case ltab_features:
    return featuresPage;
  case ltab_siteMask:
    return editMaskPage;
  default:
    return nullptr;
  }
}

void TlayerEdit::setlayer(Tlayer* layer) {
  if (!layer || layer == flayer) return;
  refreshBut->setEnabled(false);
  flayer = layer;
  isUK = hooks.isUK && hooks.isUK();
  binding = true;
  nameedit->setText(layer->name);
  binding = false;
  const std::vector<TlayerTabState> states = layerEditTabs(*layer);
  for (const TlayerTabState& s : states) {
    Ttab* t = tabs->getIDtab(s.id);
    t->enabled = s.enabled;
    tabs->setname(tabs->indexOf(t), s.caption);
  }
  if (!layer->valid) {
    SetHeight(minheight);
    Ttab* files = tabs->getIDtab(ltab_files);
    lastTab = files;
    tabs->setSel(files);
    tabs->redraw();
    return;
  }
  if (visPage) visPage->setLayer(layer);
  if (layer->fileClass == file_class_vector) {
    if (stylePage) {
      stylePage->setLayer(layer);
      if (isLive())
        stylePage->onStyleChoice = [this](void*) {
          if (hooks.styleChoice) hooks.styleChoice();
        };
      else
        stylePage->onStyleChoice = nullptr;
    }
    if (labelPage) {
      labelPage->isUK = isUK;
      labelPage->setLayer(layer);
    }
    if (linkPage) linkPage->setLayer(layer);
    if (tablePage) {
      // The attributes page is rebuilt for the new layer's columns.
      tabs->getIDtab(ltab_attributes)->setPage(nullptr);
      delete tablePage;
      tablePage = nullptr;
    }
    if (clickPage) clickPage->setLayer(layer);
  }
  if (filesPage) filesPage->setLayer(layer);
  if (predefinedpage) predefinedpage->setLayer(layer);
  if (report && isLive() && hooks.bindReport) hooks.bindReport(report);

  const int32_t wanted = lastTab ? lastTab->id : ltab_styles;
  Ttab* next = tabs->getIDtab(wanted);
  if (!next || !next->enabled) {
    next = tabs->getIDtab(ltab_styles);
    if (!next->enabled) next = tabs->getIDtab(ltab_visibility);
  }
  lastTab = next;
  tabs->setSel(next);
  if (tabs->selectedTab() != next) selectTab(next); // already selected: bind again
  tabs->Show();
  tabs->redraw();
  nameedit->SetVisible(!isLive());
  sizeFor(lastTab->id);
}

void TlayerEdit::reenter() {
  if (lastTab) selectTab(lastTab);
}

bool TlayerEdit::showTab(int32_t tabId) {
  Ttab* tab = tabs->getIDtab(tabId);
  if (!flayer || !tab || !tab->enabled) return false;
  if (tabs->selectedTab() == tab)
    selectTab(tab);
  else
    tabs->setSel(tab);
  return true;
}

void TlayerEdit::sizeFor(int32_t tabId) {
  updateBut->SetVisible(tabId == ltab_attributes);
  // The linked table's own button stands beside it while a table is linked.
  updateExtBut->SetVisible(tabId == ltab_attributes && flayer && flayer->dataLink &&
                           flayer->dataLink->data);
  if (tabId == ltab_attributes) {
    const TSize p = hooks.parentSize ? hooks.parentSize() : TSize{Width(), Height()};
    SetBounds(Left(), Top(), std::max(minwidth, p.cx - Left() - osScreen().gp(8)),
              std::max(minheight, p.cy - Top() - osScreen().gp(20)));
  } else if (tabId == ltab_click) {
    SetBounds(Left(), Top(), minwidth, osScreen().gp(400));
  } else {
    SetBounds(Left(), Top(), minwidth, minheight);
  }
  doResize();
}

void TlayerEdit::refreshStep() {
  refreshBut->setEnabled(false);
  if (hooks.redraw) hooks.redraw();
}

void TlayerEdit::rename(const std::string& text) {
  if (!flayer || binding) return;
  flayer->name = text;
  if (hooks.rowChanged) hooks.rowChanged(flayer);
}

void TlayerEdit::doClick(void* sender) {
  if (sender == this) {
    if (hooks.onHide) hooks.onHide(*this);
    if (hooks.deselectRow) hooks.deselectRow();
    if (refreshBut->enabled()) refreshStep();
    return;
  }
  if (sender == nameedit) {
    rename(nameedit->text());
    return;
  }
  if (editMaskPage && sender == editMaskPage->clipBut) {
    if (hooks.clipLive && hooks.clipLive() && hooks.setChanged) hooks.setChanged();
    refreshStep();
    return;
  }
  if (sender == refreshBut) {
    refreshStep();
    return;
  }
  if (sender == tabs->selectedTab() && sender) {
    selectTab(static_cast<Ttab*>(sender));
  }
}

// Makes the tab's page on first use and binds it to the layer.
namespace {

// Makes a tab's page on first use and puts it on the tab; true when made now.
template <class P, class... A> bool lpMake(P*& slot, Ttab* tab, TlayerEdit* owner, A... args) {
  if (slot) return false;
  slot = new P(owner, args...);
  tab->setPage(slot);
  return true;
}

} // namespace

void TlayerEdit::bindPage(Ttab* tab) {
  Tlayer* layer = flayer;
  if (!layer) return;
  Tlayers* stack = hooks.layers ? hooks.layers() : nullptr;
  auto changed = [this](void* sender) { doChanged(sender); };
  switch (tab->id) {
  case ltab_visibility:
    if (lpMake(visPage, tab, this)) {
      visPage->onChange = changed;
    }
    visPage->onCopyToLive = hooks.onCopyToLive;
    visPage->layers = stack;
    visPage->setLayer(layer);
    visPage->reenter();
    visPage->SetHeight(osScreen().gp(340));
    break;
  case ltab_styles:
    if (lpMake(stylePage, tab, this)) {
      stylePage->onChange = changed;
      stylePage->onStyleSetChange = [this](Tlayer* l) {
        if (l && l->fIsLive && hooks.styleSetChanged) hooks.styleSetChanged(l);
      };
      // The style-set editor comes with the style editors: until then the
      // editor stays open.
      stylePage->onStyleSetEdit = [this](Tlayer* l) {
        if (!hooks.styleSetEdit) return;
        Hide();
        isHidden = true;
        if (hooks.styleSetEdit) hooks.styleSetEdit(l);
      };
    }
    stylePage->setLayer(layer);
    if (isLive())
      stylePage->onStyleChoice = [this](void*) {
        if (hooks.styleChoice) hooks.styleChoice();
      };
    else
      stylePage->onStyleChoice = nullptr;
    break;
  case ltab_files:
    lpMake(filesPage, tab, this);
    filesPage->setLayer(layer);
    filesPage->onChange = changed;
    break;
  case ltab_labels:
    if (lpMake(labelPage, tab, this)) {
      labelPage->onChange = changed;
    }
    labelPage->isUK = isUK;
    labelPage->setLayer(layer);
    labelPage->SetHeight(osScreen().gp(350));
    break;
  case ltab_link:
    if (lpMake(linkPage, tab, this)) {
      linkPage->onChange = changed;
    }
    linkPage->setLayer(layer);
    break;
  case ltab_click:
    if (lpMake(clickPage, tab, this)) {
      clickPage->onChange = changed;
    }
    clickPage->setLayer(layer);
    clickPage->SetHeight(osScreen().gp(400));
    break;
  case ltab_attributes:
    if (lpMake(tablePage, tab, this, updateBut, updateExtBut)) {
      tablePage->onChange = changed;
    }
    tablePage->setLayer(layer);
    break;
  case ltab_report:
    if (!report && hooks.makeReport) {
      report = hooks.makeReport(this);
      if (report) tab->setPage(report);
    }
    if (report && hooks.bindReport) hooks.bindReport(report);
    break;
  case ltab_libOptions:
    lpMake(predefinedpage, tab, this);
    predefinedpage->setLayer(layer);
    predefinedpage->onChange = changed;
    break;
  case ltab_liveOptions:
    if (lpMake(optionsPage, tab, this)) {
      optionsPage->livelayer = layer;
      optionsPage->layers = stack;
      optionsPage->onChanged = changed;
    }
    optionsPage->reenter();
    break;
  case ltab_features:
    if (lpMake(featuresPage, tab, this)) {
      featuresPage->onChange = changed;
    }
    featuresPage->layers = stack;
    featuresPage->setLayer(layer);
    featuresPage->reenter();
    break;
  case ltab_siteMask:
    if (lpMake(editMaskPage, tab, this)) {
      editMaskPage->onChanged = changed;
      editMaskPage->onClipLive = [this](void* sender) { doClick(sender); };
    }
    if (hooks.siteMask) editMaskPage->setMeta(hooks.siteMask());
    if (editMaskPage->clipBut) {
      // Cutting the live drawing to the mask waits for the drawing crop.
      editMaskPage->clipBut->SetEnabled(hooks.clipLive && !(hooks.liveEmpty && hooks.liveEmpty()));
      editMaskPage->clipBut->SetHint(hooks.clipLive ? std::string()
                                                    : "Clipping to the site mask is not available");
      editMaskPage->clipBut->SetShowHint(!hooks.clipLive);
    }
    break;
  default:
    break;
  }
}

void TlayerEdit::selectTab(Ttab* tab) {
  if (!tab) return;
  sizeFor(tab->id);
  lastTab = tab;
  bindPage(tab);
  ::korvane::log("ttab end");
}

void TlayerEdit::doChanged(void* sender) {
  // The options page reports every grid change with its spacing box: the
  // grid is redrawn at once.
  if (optionsPage && sender == optionsPage->stepBox)
    refreshStep();
  else
    refreshBut->setEnabled(true);
  if (optionsPage && (sender == optionsPage || sender == optionsPage->stepBox) && isLive() &&
      hooks.resizeOverlapBuffer)
    hooks.resizeOverlapBuffer();
  // The page's values reach the mask the map draws and the project saves.
  if (editMaskPage && sender == editMaskPage && editMaskPage->fmeta)
    editMaskPage->fmeta->refreshClip();
  // A mask chosen for an empty project frames the map on the mask.
  if (editMaskPage && sender == editMaskPage && hooks.siteMask && hooks.zoomToMask) {
    TsiteMask* mask = hooks.siteMask();
    Tlayers* stack = hooks.layers ? hooks.layers() : nullptr;
    const bool noLayers = !stack || stack->getcount() == 0;
    const bool liveEmpty = hooks.liveEmpty && hooks.liveEmpty();
    if (mask && !mask->fclipfile.empty() && noLayers && liveEmpty) hooks.zoomToMask(*mask);
  }
  if (isLive()) {
    if (hooks.liveChangedMinor) hooks.liveChangedMinor();
  } else if (hooks.rowChanged) {
    hooks.rowChanged(flayer);
  }
  if (hooks.setChanged) hooks.setChanged();
}

void TlayerEdit::doResize() {
  const int32_t h = osScreen().gp(20), y = osScreen().gp(4);
  const int32_t rw = osScreen().gp(90);
  refreshBut->SetBounds(Width() - osScreen().gp(24) - rw, y, rw, h);
  updateBut->SetBounds(refreshBut->Left() - osScreen().gp(4) - rw, y, rw, h);
  const int32_t nameLeft = osScreen().gp(180);
  nameedit->SetBounds(nameLeft, y,
                      std::max(osScreen().gp(40), minwidth - rw - osScreen().gp(28) - nameLeft), h);
  // The linked table's button stands left of "Update file", clear of the
  // name edit, so that neither hides the other on a narrow Map tab.
  const int32_t extw = osScreen().gp(160);
  updateExtBut->SetBounds(std::max(nameedit->Left() + nameedit->Width() + osScreen().gp(4),
                                   updateBut->Left() - osScreen().gp(4) - extw),
                          y, extw, h);
  tabs->SetBounds(1, osScreen().gp(28), Width() - 3, Height() - osScreen().gp(30));
}

void TlayerEdit::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = flayer ? clWhite : TColor(appState().dlgColour);
  canvas.Pen.Color = clGray;
  canvas.Pen.Width = 1;
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  if (isLive()) {
    canvas.Font.Color = clNavy;
    if (fontman) fontman->fontSpace(canvas, 8);
    canvas.TextOut(osScreen().gp(8), osScreen().gp(8),
                   asciiUpper(osText().wd("live", "Live layer properties")));
    if (fontman) fontman->fontSpace(canvas, 0);
  } else {
    const std::string title = asciiUpper(osText().wd("layers", "Layer properties")) + ": ";
    const int32_t ty = nameedit->Top() + (nameedit->Height() - canvas.TextHeight("Ay")) / 2;
    canvas.Font.Color = clBlue;
    canvas.TextOut(osScreen().gp(4), ty, title);
    canvas.Font.Color = clBlack;
    canvas.TextOut(osScreen().gp(4) + canvas.TextWidth(title), ty, osText().wd("layers", "Name"));
  }
  const int32_t cx = Width() - osScreen().gp(12), cy = osScreen().gp(12), a = osScreen().gp(4);
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 2;
  canvas.MoveTo(cx - a, cy - a);
  canvas.LineTo(cx + a, cy + a);
  canvas.MoveTo(cx + a, cy - a);
  canvas.LineTo(cx - a, cy + a);
  canvas.Pen.Width = 1;
}

bool openLayerEditor(TlayerEdit& editor, Tlayers& layers, int32_t n) {
  if (n < 0 || n >= layers.getcount()) return false;
  Tlayer* layer = layers.getLayer(n);
  if (!layer) return false;
  editor.setlayer(layer);
  editor.isHidden = false;
  editor.Show();
  editor.BringToFront();
  return true;
}

} // namespace korvane
