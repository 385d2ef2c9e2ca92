// The XYZ tile-service image export.
#include "web/ui/r_wmtsImageCtrl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "web/r_webExport.h"
#include "web/ui/r_wicPreview.h"
#include "web/r_wmtsList.h"
#include "web/r_xyzTiles.h"

namespace korvane {

namespace {

constexpr int64_t kWmtsImageMaxPixels = 15000000;

bool wmtsImageNumber(const std::string& t, double& v) {
  const char* b = t.data();
  const char* e = b + t.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool wmtsImageInteger(const std::string& t, int64_t& v) {
  const char* b = t.data();
  const char* e = b + t.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e;
}

std::string wmtsImageText(double v, int decimals) {
  return fixedText(v, decimals);
}

} // namespace

TwmtsImageCtrl::TwmtsImageCtrl(Tcontrol* owner)
    : TwebEditFrame(owner), vw(std::make_unique<Tview>()), latLong(std::make_unique<TlatLong2>()) {
  SetParent(owner);
  withBackground = true;
  colour = appState().dlgColour;
  onMessage = [](const std::string& text) { errmsg(text); };
  showPreview = [](const std::string& file) { previewImage(file); };
  askTarget = [this](std::string& file) {
    Tpick p;
    bSet types;
    types.set(file_bmp);
    types.set(file_tif);
    types.set(file_jpeg);
    if (!p.Save(okBut, "wmts image", types) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  askDrawing = [this](std::string& file) {
    Tpick p;
    if (!p.Open(extentBut, "dra", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  TZQini& s = settings();
  const int32_t type = s.readInteger("wmts", "projection", p_UKgrid);
  if (type == p_epsg)
    latLong->setEpsg(s.readInteger("wmts", "epsg", 27700));
  else
    latLong->setProj(type);
  projBox = new TprojPanelLite(this, latLong.get());
  projBox->onChange = [this](void*) { doClick(projBox); };
  const auto edit = [this](const std::string& text) {
    auto* e = new Tedit(this);
    e->setText(text);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  xedit = edit(s.readString("wmts", "last x", "100000"));
  yedit = edit(s.readString("wmts", "last y", "100000"));
  mpedit = edit(s.readString("wmts", "mp", "10.0000"));
  widedit = edit(s.readString("wmts", "width", "3000"));
  heiEdit = edit(s.readString("wmts", "height", "3000"));
  const auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  okBut = button(osText().wd("utility", "Save image"));
  extentBut = button(osText().wd("utility", "Define extent from DRA file"));
  recalc();
}

TwmtsImageCtrl::~TwmtsImageCtrl() = default;

void TwmtsImageCtrl::setName(const std::string& name) {
  fname = name;
  url = serviceUrl(name, zoomLimit);
  TStrings names;
  known = false;
  if (!wmtsListFile().empty() && osFiles().FileExists(wmtsListFile())) {
    TZQini ini(wmtsListFile(), true);
    known = ini.sectionExists(name) && !url.empty();
  }
  recalc();
}

bool TwmtsImageCtrl::canSave() const {
  const int64_t w = vw->width(), h = vw->height();
  return known && w > 0 && h > 0 && w * h < kWmtsImageMaxPixels && vw->mp() > 0;
}

void TwmtsImageCtrl::recalc() {
  double x = 0, y = 0, mp = 0;
  if (!wmtsImageNumber(xedit->text(), x)) x = 0;
  if (!wmtsImageNumber(yedit->text(), y)) y = 0;
  if (!wmtsImageNumber(mpedit->text(), mp) || !(mp > 0)) mp = 0;
  int64_t w = 0, h = 0;
  if (!wmtsImageInteger(widedit->text(), w) || w < 0 || w > 1000000) w = 0;
  if (!wmtsImageInteger(heiEdit->text(), h) || h < 0 || h > 1000000) h = 0;
  vw->centrex = x;
  vw->centrey = y;
  if (mp > 0) vw->setmp(mp);
  vw->box = TRect{0, 0, int32_t(w), int32_t(h)};
  if (okBut) okBut->setEnabled(canSave());
  Invalidate();
}

bool TwmtsImageCtrl::saveImage(const std::string& filename) {
  ferr.clear();
  recalc();
  if (!known) {
    seterr("the service \"" + fname + "\" is not in WMTS.ini");
    return false;
  }
  if (!canSave()) {
    seterr("an image of " + std::to_string(vw->width()) + " x " + std::to_string(vw->height()) +
           " pixels cannot be saved");
    return false;
  }
  Tbm24 bm;
  bm.setsize(vw->width(), vw->height());
  if (!bm.bitmap() || bm.width() != vw->width()) {
    seterr("no memory for the image");
    return false;
  }
  bm.fillWhite();
  Tview v;
  v.assign(*vw);
  v.box = vw->box;
  v.setbm24(&bm);
  TWebTiles tiles(fname, url, zoomLimit);
  tiles.Draw(v, *latLong);
  if (tiles.lastDrawMissing > 0) {
    seterr(std::to_string(tiles.lastDrawMissing) +
           " tiles could not be fetched; nothing was saved");
    return false;
  }
  if (tiles.lastDrawTiles == 0) {
    seterr("no tile of the service covers the image; nothing was saved");
    return false;
  }
  // A TIFF is written without compression, as GIS software takes it up
  // directly: at the export's sizes LZW would cost a good share of the
  // export's time.
  TimageWriteOptions wo;
  wo.tiffCompression = TtiffCompression::none;
  std::string why;
  if (!webSaveGeoImage(filename, *bm.bitmap(), v.leftx(), v.topy(), v.mp(), latLong->projType(),
                       latLong->epsgcode(), why, &wo)) {
    seterr(why);
    return false;
  }
  return true;
}

void TwmtsImageCtrl::writeSettings() {
  TZQini& s = settings();
  s.writestring("wmts", "last x", std::to_string(std::llround(vw->centrex)));
  s.writestring("wmts", "last y", std::to_string(std::llround(vw->centrey)));
  s.writestring("wmts", "mp", wmtsImageText(vw->mp(), 4));
  s.writeInteger("wmts", "width", vw->width());
  s.writeInteger("wmts", "height", vw->height());
  s.writeInteger("wmts", "projection", latLong->projType());
  if (latLong->projType() == p_epsg) s.writeInteger("wmts", "epsg", latLong->epsgcode());
  s.save();
}

void TwmtsImageCtrl::doClick(Tcontrol* sender) {
  if (sender == this) {
    if (hit == 1 && onClose) onClose(this);
    return;
  }
  if (sender == xedit || sender == yedit || sender == mpedit || sender == widedit ||
      sender == heiEdit) {
    recalc();
    return;
  }
  if (sender == extentBut) {
    std::string file;
    if (!askDrawing || !askDrawing(file)) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!DraBounds(file, x1, y1, x2, y2) || !(x2 > x1) || !(y2 > y1)) {
      if (onMessage) onMessage(osText().wd("utility", "The drawing has no extent") + ": " + file);
      return;
    }
    const double mp = vw->mp() > 0 ? vw->mp() : 10;
    xedit->setText(std::to_string(std::llround((x1 + x2) / 2)));
    yedit->setText(std::to_string(std::llround((y1 + y2) / 2)));
    widedit->setText(std::to_string(std::llround((x2 - x1) / mp)));
    heiEdit->setText(std::to_string(std::llround((y2 - y1) / mp)));
    recalc();
    return;
  }
  if (sender == okBut) {
    recalc();
    if (!canSave()) return;
    std::string file;
    if (!askTarget || !askTarget(file)) return;
    if (!saveImage(file)) {
      if (onMessage) onMessage(osText().wd("utility", "The image was not saved") + ": " + err());
      return;
    }
    writeSettings();
    if (showPreview) showPreview(file);
  }
}

void TwmtsImageCtrl::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width();
  const int32_t w = std::min(W, osScreen().gp(300));
  projBox->SetBounds(osScreen().gp(8), osScreen().gp(28),
                     std::max(int32_t(40), w - osScreen().gp(16)),
                     projBox->Height() > 0 ? projBox->Height() : osScreen().gp(48));
  int32_t top = projBox->Top() + projBox->Height() + osScreen().gp(8);
  for (Tedit* e : {xedit, yedit, mpedit, widedit, heiEdit}) {
    e->SetBounds(osScreen().gp(120), top, osScreen().gp(70), osScreen().gp(20));
    top += osScreen().gp(24);
  }
  extentBut->setBounds(osScreen().gp(120), heiEdit->Top() + osScreen().gp(24));
  okBut->setBoundsR(w - osScreen().gp(8), extentBut->Top() + osScreen().gp(104));
  closeBox =
      TRect{W - osScreen().gp(18), osScreen().gp(2), W - osScreen().gp(2), osScreen().gp(18)};
}

void TwmtsImageCtrl::Paint(Tcanvas& canvas) {
  paintFrame(canvas, "Web Map Tiles Services image - " + fname);
  const char* const left[] = {"centre x", "centre y", "resolution", "image width", "image height"};
  const char* const right[] = {"metres", "metres", "metres per pixel", "pixels", "pixels"};
  Tedit* boxes[] = {xedit, yedit, mpedit, widedit, heiEdit};
  for (int i = 0; i < 5; ++i) {
    fontman->VCentredText(canvas, osScreen().gp(8), boxes[i]->Top(),
                          boxes[i]->Top() + boxes[i]->Height(), osText().wd("utility", left[i]));
    fontman->VCentredText(canvas, boxes[i]->Left() + boxes[i]->Width() + osScreen().gp(4),
                          boxes[i]->Top(), boxes[i]->Top() + boxes[i]->Height(),
                          osText().wd("utility", right[i]));
  }
  canvas.Font.Color = TColor(0xFF0000);
  int32_t y = extentBut->Top() + osScreen().gp(30);
  const std::pair<const char*, double> lines[] = {{"min x = ", vw->leftx()},
                                                  {"min y = ", vw->bottomy()},
                                                  {"max x = ", vw->rightx()},
                                                  {"max y = ", vw->topy()}};
  for (const auto& [caption, v] : lines) {
    canvas.TextOut(osScreen().gp(120), y, caption + wmtsImageText(v, 0));
    y += osScreen().gp(16);
  }
  if (!canSave()) {
    canvas.Font.Color = TColor(0x0000FF);
    canvas.TextOut(osScreen().gp(120), y,
                   known ? "IMAGE TOO LARGE" : osText().wd("utility", "UNKNOWN SERVICE"));
  }
}

} // namespace korvane
