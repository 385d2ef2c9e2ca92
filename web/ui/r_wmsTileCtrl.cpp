// The WMS image export.
#include "web/ui/r_wmsTileCtrl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/core/pl_random.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_tileMaker.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "web/r_download.h"
#include "web/r_webExport.h"
#include "web/r_wms.h"

namespace korvane {

namespace {

bool wmsTileNumber(const std::string& t, double& v) {
  const char* b = t.data();
  const char* e = b + t.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

std::string wmsTileText(double v, int32_t decimals) {
  return fixedText(v, decimals);
}

// The run's own temporary folder, removed with everything in it when the
// object goes.
struct TwmsTileTemp {
  TwmsTileTemp() {
    std::string base = osExists() ? osFiles().tempdir() : std::string();
    std::error_code ec;
    if (base.empty()) base = std::filesystem::temp_directory_path(ec).string();
    if (!base.empty() && base.back() != '/') base += '/';
    std::filesystem::create_directories(base, ec);
    // A new folder of a random name, made by this run alone (creating a
    // folder that exists fails), readable by the user only.
    for (int attempt = 0; attempt < 16 && dir.empty(); ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, "wms-export-%016llx",
                    (unsigned long long)platform::randomWord());
      const std::string d = base + name;
      if (std::filesystem::create_directory(d, ec)) {
        std::filesystem::permissions(d, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        dir = d + "/";
      }
    }
  }
  ~TwmsTileTemp() {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

} // namespace

TwmsTileCtrl::TwmsTileCtrl(Tcontrol* owner) : TwebEditFrame(owner) {
  SetParent(owner);
  withBackground = true;
  colour = appState().dlgColour;
  onMessage = [](const std::string& text) { errmsg(text); };
  askTarget = [this](std::string& file) {
    Tpick p;
    bool ok;
    // At the panel's left edge level with "Save as": beside the button, at
    // the panel's right edge, the picker would run off the screen.
    const TPoint at = ClientToScreen({0, saveBut->Top()});
    if (asSingle) {
      bSet types;
      types.set(file_bmp);
      types.set(file_tif);
      types.set(file_jpeg);
      ok = p.Save(at.x, at.y, "wms image", types);
    } else {
      ok = p.Save(at.x, at.y, "wms image", file_zqtiles);
    }
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  askDrawing = [this](std::string& file) {
    Tpick p;
    if (!p.Open(extentBut, "dra", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  layerList = new TlistBox(this);
  layerList->onSelChange = [this](TListBox&) { doClick(layerList); };
  projList = new TlistBox(this);
  projList->onSelChange = [this](TListBox&) { doClick(projList); };
  const auto edit = [this]() {
    auto* e = new Tedit(this);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  xedit = edit();
  yedit = edit();
  mpEdit = edit();
  wedit = edit();
  hedit = edit();
  const auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  saveBut = button(osText().wd("utility", "Save as"));
  extentBut = button(osText().wd("utility", "Define extent from DRA file"));
  SetBounds(Left(), Top(), osScreen().gp(600), osScreen().gp(100));
}

TwmsTileCtrl::~TwmsTileCtrl() = default;

void TwmsTileCtrl::setName(const std::string& wmsFile) {
  fname = wmsFile;
  decplaces = 0;
  lay = nullptr;
  EPSGcode = 0;
  wms = std::make_unique<Twms2>();
  std::string title;
  wms->loadfromfile(wmsFile, title);
  const std::string wanted = TZQini(wmsFile, true).readString("wms", "layer", "");
  fsetting = true;
  layerList->Clear();
  int32_t sel = 0;
  for (size_t i = 0; i < wms->layers.size(); ++i) {
    const TwmsLayer2* l = wms->layers[i].second;
    layerList->Add(l->name + " - " + l->title);
    if (l->title == wanted && !wanted.empty()) sel = int32_t(i);
  }
  layerList->SetItemIndex(layerList->Count() > 0 ? sel : -1);
  projList->Clear();
  int32_t psel = 0;
  for (const auto& [text, proj] : wms->projections) {
    if (text.rfind("EPSG:", 0) != 0 || proj.code <= 0) continue;
    const int32_t at = projList->add("EPSG:" + std::to_string(proj.code), proj.code);
    if (proj.code == 27700) psel = at;
  }
  projList->SetItemIndex(projList->Count() > 0 ? psel : -1);
  fsetting = false;
  laidOut = false;
  chooseLayer(layerList->ItemIndex());
}

void TwmsTileCtrl::chooseLayer(int32_t index) {
  if (!wms || index < 0 || index >= int32_t(wms->layers.size())) {
    lay = nullptr;
    recalc();
    return;
  }
  fsetting = true;
  layerList->SetItemIndex(index);
  fsetting = false;
  lay = wms->layers[size_t(index)].second;
  Resize();
  chooseProj(projList->ItemIndex());
}

void TwmsTileCtrl::chooseProj(int32_t index) {
  if (!wms || !lay || index < 0 || index >= projList->Count()) {
    EPSGcode = 0;
    recalc();
    return;
  }
  fsetting = true;
  projList->SetItemIndex(index);
  fsetting = false;
  EPSGcode = projList->getID(index);
  x1 = y1 = x2 = y2 = 0;
  wms->bounds("EPSG:" + std::to_string(EPSGcode), x1, y1, x2, y2);
  if (x2 - x1 < 400) decplaces = 4;
  xc = std::round((x1 + x2) / 2);
  yc = std::round((y1 + y2) / 2);
  mp = (lay->dropIn > 0 ? lay->dropIn : 1000) / 4000;
  wid = hei = mp * (asSingle ? 2500 : 4000);
  showValues();
  recalc();
}

void TwmsTileCtrl::showValues() {
  fsetting = true;
  xedit->setText(wmsTileText(xc, decplaces));
  yedit->setText(wmsTileText(yc, decplaces));
  mpEdit->setText(wmsTileText(mp, decplaces + 4));
  wedit->setText(wmsTileText(wid, decplaces));
  hedit->setText(wmsTileText(hei, decplaces));
  fsetting = false;
}

void TwmsTileCtrl::recalc() {
  x1d = std::max(xc - wid / 2, x1);
  y1d = std::max(yc - hei / 2, y1);
  x2d = std::min(xc + wid / 2, x2);
  y2d = std::min(yc + hei / 2, y2);
  const double fx = mp > 0 ? std::round((x2d - x1d) / mp) : 0;
  const double fy = mp > 0 ? std::round((y2d - y1d) / mp) : 0;
  px = std::isfinite(fx) ? int64_t(std::clamp(fx, -1e12, 1e12)) : 0;
  py = std::isfinite(fy) ? int64_t(std::clamp(fy, -1e12, 1e12)) : 0;
  cols = px > 0 ? int32_t(std::min<int64_t>((px + edge - 1) / edge, 1 << 30)) : 0;
  rows = py > 0 ? int32_t(std::min<int64_t>((py + edge - 1) / edge, 1 << 30)) : 0;
  if (saveBut) saveBut->setEnabled(canSave());
  Invalidate();
}

bool TwmsTileCtrl::canSave() const {
  if (!lay || lay->name.empty() || EPSGcode <= 0 || !(mp > 0)) return false;
  if (asSingle) return px > 0 && py > 0 && px * py <= pixLimit;
  return cols > 0 && rows > 0 && int64_t(cols) * rows <= tileLimit;
}

std::string TwmsTileCtrl::statusText() const {
  if (px <= 0 || py <= 0 || cols <= 0 || rows <= 0) return "INVALID SETTINGS";
  if (!canSave()) return "TOO LARGE";
  return {};
}

bool TwmsTileCtrl::saveAs(const std::string& filename) {
  ferr.clear();
  recalc();
  if (!canSave()) {
    seterr(px > 0 && py > 0 ? "the export is too large" : "the export's settings are invalid");
    return false;
  }
  TwmsTileTemp temp;
  lastTempDir = temp.dir;
  if (temp.dir.empty()) {
    seterr("no temporary folder for the squares");
    return false;
  }
  const std::string format = wms->exportFormat();
  const int32_t n = cols * rows;
  int32_t missing = 0;
  bool cancelled = false;
  {
    Tdownloader window;
    window.fileStr = "map square";
    int32_t index = 0;
    auto saved = wms->fetch;
    wms->fetch = [&window, &index, n](const std::string& url, std::string& body, int64_t max) {
      return window.execute(index, n, url, body, max);
    };
    for (int32_t r = 0; r < rows && !cancelled; ++r)
      for (int32_t c = 0; c < cols && !cancelled; ++c, ++index) {
        const double cx = x1d + (c + 0.5) * edge * mp, cy = y1d + (r + 0.5) * edge * mp;
        std::string body;
        if (!wms->image().fetchImage(lay->name, EPSGcode, cx, cy, mp, edge, edge, format, body)) {
          if (window.dw && window.dw->abort) {
            cancelled = true;
            break;
          }
          log("square " + std::to_string(r) + "-" + std::to_string(c) + ": " + wms->lastError);
          ++missing;
          continue;
        }
        TdibSection sq;
        TimageReadOptions o;
        o.force24 = true;
        if (!readImageMemory(reinterpret_cast<const uint8_t*>(body.data()), body.size(), sq, &o) ||
            sq.width() != edge || sq.height() != edge) {
          ++missing;
          continue;
        }
        const std::string f = temp.dir + std::to_string(r) + "-" + std::to_string(c) + ".tif";
        std::string why;
        if (!webSaveGeoImage(f, sq, cx - edge / 2.0 * mp, cy + edge / 2.0 * mp, mp, p_epsg,
                             EPSGcode, why)) {
          seterr(why);
          wms->fetch = saved;
          return false;
        }
      }
    wms->fetch = saved;
  }
  if (cancelled) {
    seterr("the export was cancelled; nothing was saved");
    return false;
  }
  if (missing > 0) {
    seterr(std::to_string(missing) + " of " + std::to_string(n) +
           " squares could not be fetched; nothing was saved");
    return false;
  }
  if (!asSingle) {
    TtileMaker tm;
    if (!tm.makeFile(temp.dir, filename, file_tif)) {
      seterr("the tile set was not made: " + tm.lastError());
      return false;
    }
    return true;
  }
  TdibSection out(int32_t(px), int32_t(py), 24);
  if (out.width() != px) {
    seterr("no memory for the image");
    return false;
  }
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      TdibSection sq;
      TimageReadOptions o;
      o.force24 = true;
      const std::string f = temp.dir + std::to_string(r) + "-" + std::to_string(c) + ".tif";
      if (!readImage(f, sq, &o)) {
        seterr("failed");
        return false;
      }
      const int32_t top = int32_t(py) - (r + 1) * edge, left = c * edge;
      const int32_t w = std::min(sq.width(), int32_t(px) - left);
      for (int32_t y = 0; y < sq.height(); ++y) {
        const int32_t dy = top + y;
        if (dy < 0 || dy >= py || w <= 0) continue;
        std::copy_n(sq.scanLine(y), size_t(w) * 3, out.scanLine(dy) + size_t(left) * 3);
      }
    }
  std::string why;
  if (!webSaveGeoImage(filename, out, x1d, y1d + double(py) * mp, mp, p_epsg, EPSGcode, why)) {
    seterr(why);
    return false;
  }
  return true;
}

void TwmsTileCtrl::doClick(Tcontrol* sender) {
  if (sender == this) {
    if (hit == 1 && onClose) onClose(this);
    return;
  }
  if (fsetting) return;
  if (sender == layerList) return chooseLayer(layerList->ItemIndex());
  if (sender == projList) return chooseProj(projList->ItemIndex());
  double v = 0;
  if ((sender == xedit || sender == yedit) &&
      wmsTileNumber(static_cast<Tedit*>(sender)->text(), v)) {
    (sender == xedit ? xc : yc) = v;
    return recalc();
  }
  if ((sender == mpEdit || sender == wedit || sender == hedit) &&
      wmsTileNumber(static_cast<Tedit*>(sender)->text(), v) && v > 0) {
    (sender == mpEdit ? mp : sender == wedit ? wid : hei) = v;
    return recalc();
  }
  if (sender == extentBut) {
    std::string file;
    if (!askDrawing || !askDrawing(file)) return;
    double a = 0, b = 0, c = 0, d = 0;
    if (!DraBounds(file, a, b, c, d) || !(c > a) || !(d > b) || !(mp > 0)) return;
    xc = std::round((a + c) / 2);
    yc = std::round((b + d) / 2);
    wid = std::round((c - a) / mp) * mp;
    hei = std::round((d - b) / mp) * mp;
    showValues();
    return recalc();
  }
  if (sender == saveBut) {
    if (!canSave()) return;
    std::string file;
    if (!askTarget || !askTarget(file)) return;
    if (!saveAs(file) && onMessage) onMessage(err());
  }
}

void TwmsTileCtrl::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width();
  closeBox =
      TRect{W - osScreen().gp(18), osScreen().gp(2), W - osScreen().gp(2), osScreen().gp(18)};
  if (!lay || laidOut || Height() != osScreen().gp(100)) return;
  laidOut = true;
  const int32_t rowH = std::max(int32_t(14), layerList->ItemHeight());
  const int32_t lh = std::min(rowH * std::max(1, layerList->Count()) + 4, osScreen().gp(200));
  const int32_t ph = std::min(rowH * std::max(1, projList->Count()) + 4, osScreen().gp(120));
  layerList->SetBounds(osScreen().gp(8), osScreen().gp(20), osScreen().gp(284), lh);
  projList->SetBounds(osScreen().gp(8), osScreen().gp(40) + lh, osScreen().gp(284), ph);
  const int32_t bx = osScreen().gp(8) + osScreen().gp(284) + osScreen().gp(110);
  int32_t top = osScreen().gp(20);
  for (Tedit* e : {xedit, yedit, mpEdit, wedit, hedit}) {
    e->SetBounds(bx, top, osScreen().gp(90), osScreen().gp(20));
    top += osScreen().gp(24);
  }
  extentBut->setBounds(bx - osScreen().gp(100), top + osScreen().gp(4));
  const int32_t bottom =
      std::max(projList->Top() + ph + osScreen().gp(140), top + osScreen().gp(220));
  saveBut->setBoundsR(W - osScreen().gp(8), bottom - osScreen().gp(28));
  SetBounds(Left(), Top(), Width(), bottom);
}

void TwmsTileCtrl::Paint(Tcanvas& canvas) {
  paintFrame(canvas);
  canvas.TextOut(osScreen().gp(8), osScreen().gp(3),
                 osText().wd("utility", asSingle ? "Export Web Map Service image"
                                                 : "Export Web Map Service zoomable image"));
  const char* const left[] = {"Centre x", "Centre y", "Resolution", "Width", "Height"};
  const char* const right[] = {"metres", "metres", "metres per pixel", "metres", "metres"};
  Tedit* boxes[] = {xedit, yedit, mpEdit, wedit, hedit};
  for (int i = 0; i < 5 && lay; ++i) {
    fontman->VCentredText(canvas, boxes[i]->Left() - osScreen().gp(100), boxes[i]->Top(),
                          boxes[i]->Top() + boxes[i]->Height(), osText().wd("utility", left[i]));
    fontman->VCentredText(canvas, boxes[i]->Left() + boxes[i]->Width() + osScreen().gp(4),
                          boxes[i]->Top(), boxes[i]->Top() + boxes[i]->Height(),
                          osText().wd("utility", right[i]));
  }
  std::string t = "WMS Data set parameters:|min x = " + wmsTileText(x1, decplaces) +
                  "|min y = " + wmsTileText(y1, decplaces) +
                  "|max x = " + wmsTileText(x2, decplaces) +
                  "|max y = " + wmsTileText(y2, decplaces);
  if (lay)
    t += "|min scale = " + wmsTileText(lay->dropIn, 0) +
         "|max scale = " + wmsTileText(lay->dropOut, 0);
  canvas.Font.Color = TColor(0xFF0000);
  const int32_t infoTop = projList->Top() + projList->Height() + osScreen().gp(8);
  fontman->WordWrap(canvas, osScreen().gp(48), infoTop, osScreen().gp(284), t, true, 1.0);
  std::string n =
      "New image parameters:|min x = " + wmsTileText(x1d, decplaces) +
      "|min y = " + wmsTileText(y1d, decplaces) + "|max x = " + wmsTileText(x2d, decplaces) +
      "|max y = " + wmsTileText(y2d, decplaces) + "|pixels = " +
      (asSingle
           ? std::to_string(px) + " x " + std::to_string(py)
           : std::to_string(int64_t(cols) * edge) + " x " + std::to_string(int64_t(rows) * edge));
  const std::string status = statusText();
  if (!status.empty()) {
    n += "| |" + status;
    canvas.Font.Color = TColor(0x0000FF);
  }
  fontman->WordWrap(canvas, extentBut->Left(), extentBut->Top() + osScreen().gp(40),
                    osScreen().gp(250), n, true, 1.0);
}

} // namespace korvane
