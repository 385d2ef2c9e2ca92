// The Web Map Services section: its side menu and the ".wms" file editor.
#include "web/ui/r_wmsCtrl.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/frame/r_pick.h"
#include "web/ui/r_restCtrl.h"
#include "web/r_wms.h"
#include "web/ui/r_wmsTileCtrl.h"
#include "web/ui/r_wmtsImageCtrl.h"
#include "web/r_wmtsList.h"

namespace korvane {

// The address box: Enter asks for the capabilities; typing and leaving the
// box do not.
class TwmsUrlEdit : public Tedit {
public:
  using Tedit::Tedit;
  std::function<void()> onEnter;

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    if (key == VK_RETURN) {
      key = 0;
      if (onEnter) onEnter();
      return;
    }
    Tedit::KeyDown(key, shift);
  }
};

namespace {

constexpr int32_t wp_new = 1, wp_edit = 2, wp_export = 3, wp_rest = 4, wp_wmtsImage = 5;

void wmsCtrlRecord(const std::string& file) {
  if (TrecentFiles* r = recentFiles()) r->add("wms", file);
}

} // namespace

// ---- TwmsEdit ----------------------------------------------------------------

TwmsEdit::TwmsEdit(Tcontrol* owner) : TwebEditFrame(owner) {
  SetParent(owner);
  withBackground = true;
  colour = appState().dlgColour;
  onMessage = [](const std::string& text) { errmsg(text); };
  askSaveName = [this](std::string& file) {
    // The picker opens over the editor's top left, where it has room.
    Tpick p;
    const TPoint at = ClientToScreen({osScreen().gp(20), osScreen().gp(20)});
    if (!p.Save(at.x, at.y, "wms", file_wms) || p.filename().empty()) return false;
    file = p.filename();
    if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += ".wms";
    return true;
  };
  urlEdit = new TwmsUrlEdit(this);
  urlEdit->onEnter = [this] { doClick(urlEdit); };
  const auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  refreshBut = button(osText().wd("layers", "Refresh layers"));
  saveBut = button(osText().wd("general", "Save"));
  saveAsBut = button(osText().wd("general", "Save as"));
  layerBox = new TlistBox(this);
  layerBox->onSelChange = [this](TListBox&) { doClick(layerBox); };
  memo = new Tmemo(this);
  memo->SetReadOnly(true);
  memo->setVerticalScroll(true);
  SetBounds(Left(), Top(), osScreen().gp(712), osScreen().gp(450));
}

TwmsEdit::~TwmsEdit() = default;

void TwmsEdit::fillLayers() {
  layerBox->Clear();
  if (!fwms || fwms->furl.empty()) return;
  for (const auto& [name, l] : fwms->layers) layerBox->Add(name + " - " + l->title);
}

void TwmsEdit::setWms(Twms2* service, TwmsLayer2* layer) {
  fwms = service;
  flay = layer;
  urlEdit->setText(service ? service->furl : std::string());
  fillLayers();
  int32_t sel = -1;
  if (layer && service)
    for (size_t i = 0; i < service->layers.size(); ++i)
      if (service->layers[i].second == layer) sel = int32_t(i);
  layerBox->SetItemIndex(sel);
  if (sel < 0) {
    flay = nullptr;
    memo->SetText("");
  } else {
    chooseLayer(sel);
    return;
  }
  if (onChange) onChange(this);
  Invalidate();
}

void TwmsEdit::chooseLayer(int32_t index) {
  if (!fwms || index < 0 || index >= int32_t(fwms->layers.size())) return;
  layerBox->SetItemIndex(index);
  flay = fwms->layers[size_t(index)].second;
  // The description carries the layer's scale range as the capabilities
  // give it.
  const std::string d = flay->description;
  memo->SetText(d);
  if (onChange) onChange(this);
}

void TwmsEdit::addressEntered() {
  if (!fwms) return;
  const std::string a = urlEdit->text();
  if (!Twms2::webAddress(a)) {
    fwms->clear();
    fillLayers();
    if (onMessage) onMessage(osText().wd("layers", "Not a web address") + ": " + a);
    return;
  }
  SetCursor(crHourGlass);
  fwms->setUrl(a);
  SetCursor(crDefault);
  setWms(fwms, nullptr);
}

void TwmsEdit::refresh() {
  if (!fwms) return;
  const std::string title = flay ? flay->title : std::string();
  layerBox->Clear();
  flay = nullptr;
  const std::string a = urlEdit->text();
  if (Twms2::webAddress(a))
    fwms->setUrl(a);
  else
    fwms->clear();
  urlEdit->setText(fwms->furl.empty() ? a : fwms->furl);
  fillLayers();
  const int32_t i = title.empty() ? -1 : fwms->LayerFromTitle(title);
  if (i >= 0) {
    chooseLayer(i);
  } else {
    layerBox->SetItemIndex(-1);
    memo->SetText("");
    if (onChange) onChange(this);
  }
}

bool TwmsEdit::writeFile(const std::string& filename) {
  if (!fwms) return false;
  if (!fwms->savetofile(filename, flay ? flay->title : std::string())) {
    if (onMessage) onMessage(osText().wd("general", "The file was not saved") + ": " + filename);
    return false;
  }
  wmsCtrlRecord(filename);
  return true;
}

void TwmsEdit::saveAs() {
  std::string file;
  if (!askSaveName || !askSaveName(file)) return;
  writeFile(file);
}

void TwmsEdit::save() {
  if (!fwms) return;
  if (fwms->fname.empty()) {
    std::string file;
    if (!askSaveName || !askSaveName(file)) return;
    if (!writeFile(file)) return;
  } else if (!writeFile(fwms->fname)) {
    return;
  }
  if (onClose) onClose(this);
}

void TwmsEdit::doClick(Tcontrol* sender) {
  if (sender == this) {
    if (hit == 1 && onClose) onClose(this);
  } else if (sender == saveBut) {
    save();
  } else if (sender == saveAsBut) {
    saveAs();
  } else if (sender == urlEdit) {
    addressEntered();
  } else if (sender == layerBox) {
    chooseLayer(layerBox->ItemIndex());
  } else if (sender == refreshBut) {
    refresh();
  }
}

void TwmsEdit::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), H = Height();
  closeBox =
      TRect{W - osScreen().gp(16), osScreen().gp(2), W - osScreen().gp(2), osScreen().gp(16)};
  urlEdit->SetBounds(osScreen().gp(4), osScreen().gp(18),
                     std::max(int32_t(20), W - osScreen().gp(8)), osScreen().gp(20));
  refreshBut->setBounds(osScreen().gp(4), osScreen().gp(42));
  const int32_t lh = std::max(int32_t(20), H - osScreen().gp(86) - osScreen().gp(28));
  layerBox->SetBounds(osScreen().gp(4), osScreen().gp(86), osScreen().gp(350), lh);
  memo->SetBounds(osScreen().gp(358), osScreen().gp(86), osScreen().gp(350), lh);
  saveAsBut->setBoundsR(W - osScreen().gp(4), H - osScreen().gp(24));
  saveBut->setBoundsR(saveAsBut->Left() - osScreen().gp(2), H - osScreen().gp(24));
}

void TwmsEdit::Paint(Tcanvas& canvas) {
  paintFrame(canvas);
  canvas.TextOut(urlEdit->Left(), urlEdit->Top() - osScreen().gp(15),
                 osText().wd("layers", "web server address"));
  canvas.TextOut(layerBox->Left(), layerBox->Top() - osScreen().gp(15),
                 osText().wd("layers", "available layers"));
  canvas.TextOut(memo->Left(), memo->Top() - osScreen().gp(15),
                 osText().wd("layers", "description of layer"));
}

// ---- TwmsPanel ---------------------------------------------------------------

TwmsPanel::TwmsPanel(Tcontrol* owner, Tcontrol* host_) : Tsidemenu(owner), host(host_) {
  askWmsFile = [](int32_t sx, int32_t sy, std::string& file) {
    Tpick p;
    if (!p.Open(sx, sy, "wms", file_wms) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  add(osText().wd("utility", "new Web Map Service file"), wp_new);
  Tsidemenuitem* e = add(osText().wd("utility", "edit Web Map Service file (*.wms)"), wp_edit);
  e->fileGroup = "wms";
  e->fileType = file_wms;
  e->menu->topid = wp_edit;
  Tsidemenuitem* x = add(osText().wd("utility", "Export Web Map Service image"), wp_export);
  x->menu->topid = wp_export;
  x->menu->add(osText().wd("utility", "as bitmap image (bmp,jpg,tiff)"), 1);
  x->menu->add(osText().wd("utility", "as zoomable bitmap image (*.ZQtiles)"), 2);
  x->endOfGroup = true;
  add(osText().wd("utility", "Edit Web Map Tiles Services (RESTful XYZ)"), wp_rest);
  Tsidemenuitem* i =
      add(osText().wd("utility", "Export Web Map Tiles Service image"), wp_wmtsImage);
  i->menu->topid = wp_wmtsImage;
  i->onPopulate = [this](Tcontrol* row) { doPopulate(row); };
  onClick = [this](Tcontrol*) {
    const int32_t top = int32_t(topId()), id = int32_t(this->id());
    runRow(top ? top : id, id, value(), screenx(), screeny());
  };
  Tsidemenu::onClose = [this](Tcontrol*) { closeLater(); };
  SetBounds(Left(), Top(), Width(), naturalHeight());
}

TwmsPanel::~TwmsPanel() {
  closing = true;
  if (rc) rc->store();
  wmtsCtrl.reset();
  rc.reset();
  edit.reset();
  tileCtrl.reset();
  wms.reset();
}

void TwmsPanel::doPopulate(Tcontrol* c) {
  auto* row = static_cast<Tsidemenuitem*>(c);
  row->menu->clear();
  TStrings names;
  getWMTSlist(names);
  for (int32_t k = 0; k < int32_t(names.size()); ++k) row->menu->add(names[size_t(k)], k);
}

void TwmsPanel::place(Tcontrol* c, int32_t sx, int32_t sy) {
  const TPoint p = host->ScreenToClient({sx, sy});
  int32_t left = p.x, top = p.y;
  left = std::max(0, std::min(left, host->ClientWidth() - c->Width()));
  top = std::max(0, std::min(top, host->ClientHeight() - c->Height()));
  c->SetBounds(left, top, c->Width(), c->Height());
  c->SetVisible(true);
  c->BringToFront();
}

void TwmsPanel::closeLater() {
  const HWND h = Handle();
  Application().CallLater(1, [this, h] {
    if (Tcontrol::FromHandle(h) == this) doClose();
  });
}

void TwmsPanel::doClose() {
  if (rc && !rc->store()) log("WMTS.ini not written: " + rc->err());
  wmtsCtrl.reset();
  rc.reset();
  edit.reset();
  tileCtrl.reset();
  priorTopId = 0;
  setHighlit(nullptr);
  clearSel();
  Invalidate();
}

void TwmsPanel::runRow(int32_t top, int32_t id, const std::string& value, int32_t sx, int32_t sy) {
  clearSel();
  setHighlit(nullptr);
  const auto closeEvent = [this](void*) { closeLater(); };
  switch (top) {
  case wp_new:
    edit.reset();
    wms.reset();
    fname.clear();
    if (priorTopId == wp_new) {
      priorTopId = 0;
      return;
    }
    wms = std::make_unique<Twms2>();
    edit = std::make_unique<TwmsEdit>(host);
    edit->onClose = closeEvent;
    edit->setWms(wms.get(), nullptr);
    place(edit.get(), sx, sy);
    highlight(wp_new);
    break;
  case wp_edit: {
    edit.reset();
    wms.reset();
    std::string file = value;
    if (file.empty() && (!askWmsFile || !askWmsFile(sx, sy, file))) return;
    fname = file;
    wms = std::make_unique<Twms2>();
    edit = std::make_unique<TwmsEdit>(host);
    edit->onClose = closeEvent;
    place(edit.get(), sx, sy);
    Application().ProcessMessages();
    SetCursor(crHourGlass);
    std::string title;
    wms->loadfromfile(fname, title);
    wms->fname = fname;
    if (wms->furl.empty()) wms->furl = TZQini(fname, true).readString("wms", "url", "");
    const int32_t i = title.empty() ? -1 : wms->LayerFromTitle(title);
    edit->setWms(wms.get(), i >= 0 ? wms->layers[size_t(i)].second : nullptr);
    SetCursor(crDefault);
    wmsCtrlRecord(fname);
    highlight(wp_edit);
    break;
  }
  case wp_export: {
    tileCtrl.reset();
    std::string file;
    if (!askWmsFile || !askWmsFile(sx, sy, file)) return;
    tileCtrl = std::make_unique<TwmsTileCtrl>(host);
    tileCtrl->onClose = closeEvent;
    tileCtrl->setSingle(id != 2);
    place(tileCtrl.get(), sx, sy);
    tileCtrl->setName(file);
    place(tileCtrl.get(), sx, sy);
    highlight(wp_export);
    break;
  }
  case wp_rest: {
    if (rc) rc->store();
    rc.reset();
    rc = std::make_unique<TrestCtrl>(host);
    rc->onClose = closeEvent;
    const int32_t w =
        std::max(osScreen().gp(300), host->ClientWidth() - Width() - osScreen().gp(8));
    rc->SetBounds(0, 0, w, osScreen().gp(400));
    place(rc.get(), sx, sy);
    highlight(wp_rest);
    break;
  }
  case wp_wmtsImage: {
    wmtsCtrl.reset();
    TStrings names;
    getWMTSlist(names);
    if (id < 0 || id >= int32_t(names.size())) return;
    wmtsCtrl = std::make_unique<TwmtsImageCtrl>(host);
    wmtsCtrl->onClose = closeEvent;
    wmtsCtrl->setName(names[size_t(id)]);
    wmtsCtrl->SetBounds(0, 0, osScreen().gp(300), osScreen().gp(375));
    place(wmtsCtrl.get(), sx, sy);
    highlight(wp_wmtsImage);
    break;
  }
  default:
    return;
  }
  priorTopId = top;
}

} // namespace korvane
