// The Latitude and Longitude section: its menu, the dispatch of a chosen row,
// the world map's rebuilding, the opening of a file whose coordinate system
// is to change, the preview's painting and closing a command.
#include "utilities/vector/r_LLpanel.h"

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "foundation/r_delayed.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bitOps.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

struct TLLrowLP {
  const char* caption;
  int32_t id;
  const char* help;
};

constexpr TLLrowLP kWorldRowsLP[] = {
    {"unprojected lat/long", p_latlong, "utilities-latlong|latlong"},
    {"Mercator", p_mercator, "utilities-latlong|mercator"},
    {"Times", p_times, "utilities-latlong|times"},
    {"Orthographic", p_orthographic, "utilities-latlong|ortho"},
    {"Gall equal area (aka Peters)", ll_rowGall, "utilities-latlong|gall"},
    {"Quarnel equal area", p_quarnel, "utilities-latlong|quarnel"},
};

// Whether a box is a longitude/latitude extent.
bool inLLRangeLP(double x1, double y1, double x2, double y2) {
  return x1 > -185 && y1 >= -90 && x2 < 185 && y2 <= 90;
}

} // namespace

TLLpanel::TLLpanel(Tcontrol* owner, TsidePage* page) : Tsidemenu(owner), sidePage(page) {
  ll = std::make_unique<TlatLong>();
  g = std::make_unique<TgobArray>();
  sea = std::make_unique<TgobArray>();
  grid = std::make_unique<TgobArray>();
  Tsidemenuitem* world = add(osText().wd("utility", "Generate world map"), 1);
  world->helpString = "utilities-latlong|world";
  world->menu->topid = 1;
  for (const TLLrowLP& r : kWorldRowsLP) world->menu->add(r.caption, r.id)->hint = r.help;
  Tsidemenuitem* change = add(osText().wd("utility", "Change projection of file"), 5);
  change->helpString = "utilities-latlong|import";
  change->menu->topid = 5;
  Tsidemenuitem* convert = add(osText().wd("utility", "Convert coordinate"), 6);
  convert->menu->topid = 6;
  chooseFile = [this](int32_t mode, std::string& file) {
    Tpick p;
    bSet types;
    for (int32_t t : {file_dra, file_bmp, file_tiff, file_jpeg}) types.set(t);
    if (mode != 3) {
      types.set(file_kml);
      types.set(file_gpx);
    }
    if (!p.Open(fx, fy, "dra", types) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  vp = new TviewPanel(this);
  vp->Hide();
  vp->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  Tsidemenu::onClose = [this](Tcontrol* s) { doClose(s); };
  onClick = [this](Tcontrol* s) { doClick(s); };
  SetBounds(Left(), Top(), Width(), naturalHeight());
}

TLLpanel::~TLLpanel() {
  fdelays.reset();
  if (preview) preview->setPP(nullptr);
  freePanels();
  if (preview && Tcontrol::FromHandle(preview->Handle()) == preview) delete preview;
}

void TLLpanel::freePanels() {
  TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
  if (out && (out->win() == options || out->win() == projOptions || out->win() == coordOptions)) {
    out->onClose = nullptr;
    out->setwin(nullptr);
  }
  if (options) {
    if (Tsidemenuitem* row = find(1)) row->setPanel(nullptr);
    delete options;
    options = nullptr;
  }
  delete projOptions;
  projOptions = nullptr;
}

void TLLpanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TLLpanel::closeLater(uint32_t milliseconds) {
  if (!fdelays) fdelays = std::make_unique<TdelayedOwner>();
  fdelays->delay(milliseconds, [this](TzqObject*) { doClose(nullptr); });
}

void TLLpanel::placePreview() {
  if (!sidePage) return;
  if (!preview) {
    preview = new TviewScroll(sidePage);
    preview->Hide();
  }
  const int32_t left = sidePage->sidebar() ? sidePage->sidebar()->Width() : 0;
  preview->SetBounds(left, 0, std::max(osScreen().gp(100), sidePage->ClientWidth() - left),
                     std::max(osScreen().gp(100), sidePage->ClientHeight()));
}

void TLLpanel::host() {
  placePreview();
  vp->Show();
  if (!preview) {
    vp->redraw();
    vp->refresh();
    return;
  }
  if (preview->viewPanel() != vp) preview->setPP(vp);
  preview->first = true;
  preview->Show();
  preview->updateView(nullptr);
  vp->redraw();
  vp->refresh();
}

void TLLpanel::showPopOut(Tcontrol* panel, const std::string& caption) {
  highlight(ftopidNow);
  if (!sidePage || !sidePage->popOut()) return;
  TsidePopOut* out = sidePage->popOut();
  out->caption = caption;
  out->setwin(panel);
  out->onClose = [this](Tcontrol*) { doClick(sidePage ? sidePage->popOut() : nullptr); };
  out->show(fx, fy);
  out->BringToFront();
}

void TLLpanel::doClick(Tcontrol* sender) {
  if (sender && sidePage && sender == sidePage->popOut()) {
    freePanels();
    sidePage->popOut()->Hide();
    if (preview) preview->Hide();
    highlight(-1);
    return;
  }
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
  }
  if (top == 0) top = id;
  clearSel();
  run(top, id);
}

void TLLpanel::run(int32_t topid, int32_t id) {
  log("latlong row " + std::to_string(topid) + " " + std::to_string(id));
  if (topid == 1) {
    ftopidNow = 1;
    fidNow = id;
    // A projection change panel in the pop-out goes.
    if (projOptions) {
      if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == projOptions)
        sidePage->popOut()->setwin(nullptr);
      delete projOptions;
      projOptions = nullptr;
    }
    if (!options) options = new TLLoptions(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    options->llPanel = this;
    options->vp = vp;
    options->setOption(id);
    ll->setcode(id);
    if (id == p_quarnel) {
      // A fresh projection at each selection.
      ll->quarnel.reset();
      ll->setcode(id);
    }
    if (id == p_orthographic && ll->ortho) {
      ll->ortho->setReflongitude(-5);
      ll->ortho->setReflatitude(55);
    }
    Redraw();
    host();
    showPopOut(options, osText().wd("utility", "World map"));
    return;
  }
  if (topid == 2 || topid == 3 || topid == 5) {
    std::string file;
    if (!chooseFile || !chooseFile(topid, file)) return;
    openFile(topid, file);
    return;
  }
  if (topid == 6) {
    ftopidNow = 6;
    if (!coordOptions)
      coordOptions = new TcoordPanel(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    coordOptions->llPanel = this;
    if (preview) preview->Hide();
    showPopOut(coordOptions, osText().wd("utility", "Convert coordinate"));
    TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
    coordOptions->onChangeHeight = [out](void*) {
      if (out) out->doRefreshSize(nullptr);
    };
  }
}

bool TLLpanel::openFile(int32_t mode, const std::string& file) {
  if (si) si->setStatus(file);
  const int32_t type = osFileTypes().getFileType(file);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  const bool image = type == file_bmp || type == file_tiff || type == file_jpeg;
  const bool latlongFile = type == file_kml || type == file_gpx;
  if (type == file_dra) {
    if (mode == 2) {
      if (!DraBounds(file, x1, y1, x2, y2) || !inLLRangeLP(x1, y1, x2, y2)) {
        message(osText().wd("utility", "The coordinates of this file exceed lat/long ranges"));
        return false;
      }
    }
  } else if (image) {
    if (!getCalibration(file, x1, y1, x2, y2, mp)) {
      message(osText().wd("utility", "This file is not calibrated"));
      return false;
    }
    if (mode == 2 && !inLLRangeLP(x1, y1, x2, y2)) {
      message(osText().wd("utility", "The coordinates of this file exceed lat/long ranges"));
      return false;
    }
  } else if (!(latlongFile && mode != 3)) {
    message(file + ": " + osText().wd("utility", "this type of file cannot be converted"));
    return false;
  }
  // Read before anything is let go, so that a file that cannot be read
  // leaves the previous one.
  auto d = std::make_unique<TgobArray>();
  std::unique_ptr<Tbitmap> b;
  bool ok = true;
  std::string cause;
  if (type == file_dra) {
    TreadDra2 r;
    ok = r.Read(*d, file);
    cause = r.err();
  } else if (image) {
    b = std::make_unique<Tbitmap>();
    ok = BMload(*b, file);
  } else if (type == file_kml) {
    Tkml k;
    ok = k.doImport(*d, file);
    cause = k.err();
  } else {
    Tgpx x;
    ok = x.read(*d, file);
    cause = x.err();
  }
  if (!ok) {
    message(file + ": " + osText().wd("utility", "could not be read") +
            (cause.empty() ? std::string() : " (" + cause + ")"));
    return false;
  }
  pg = std::move(d);
  bm = std::move(b);
  fileName = file;
  if (image) {
    sx1 = x1;
    sy1 = y1;
    sx2 = x2;
    sy2 = y2;
    smp = mp;
  }
  ftopidNow = mode;
  if (options) {
    if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == options)
      sidePage->popOut()->setwin(nullptr);
    if (Tsidemenuitem* row = find(1)) row->setPanel(nullptr);
    delete options;
    options = nullptr;
  }
  if (!projOptions)
    projOptions = new TprojOptions2(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  projOptions->llPanel = this;
  projOptions->isLatLong = latlongFile;
  projOptions->setOption(mode);
  projOptions->bm = bm.get();
  if (image) {
    projOptions->sx1 = sx1;
    projOptions->sy1 = sy1;
    projOptions->smp = smp;
  }
  projOptions->vp = vp;
  const char* caption = mode == 2   ? "Convert to projection"
                        : mode == 3 ? "Convert from projection to lat/long"
                                    : "Change projection";
  if (image)
    vp->initView(sx1, sy1, sx2, sy2);
  else
    vp->initView(*pg);
  host();
  showPopOut(projOptions, osText().wd("utility", caption));
  projOptions->reenter();
  log("latlong file " + file + " opened for mode " + std::to_string(mode));
  return true;
}

void TLLpanel::Redraw() {
  g->clear();
  sea->clear();
  grid->clear();
  std::string file = osFiles().resourcedir + worldCountryFile;
  if (!osFiles().FileExists(file)) file = osFiles().basedir() + worldCountryFile;
  if (osFiles().FileExists(file)) {
    TreadDra2 r;
    if (!r.Read(*g, file)) log("world country file not read: " + r.err());
  } else {
    log("no world country file " + file);
  }
  buildWorldMap(*ll, fidNow, *g, *sea, *grid);
  log("world map " + std::to_string(fidNow) + ": " + std::to_string(g->count()) + " countries, " +
      std::to_string(sea->count()) + " sea, " + std::to_string(grid->count()) + " grid lines");
  if (sea->count() > 0) vp->initView(*sea);
}

namespace {

void drawArrayLP(Tview& view, TgobArray& a) {
  Tcanvas& c = *view.canvas;
  Tpoints pts;
  TiList counts;
  for (int32_t i = 0; i < a.count(); ++i) {
    Tgob* ob = a.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    pts.clear();
    counts.clear();
    if (!view.screenXY(ob->xy, pts, counts) || pts.empty()) continue;
    if (ob->obType() == o_line) {
      c.Polyline(pts.data(), int32_t(pts.size()));
    } else if (ob->obType() == o_polyGon) {
      osCanvas().polygon(c, pts, counts);
    }
  }
}

} // namespace

void TLLpanel::doDraw(Tview* view) {
  if (!view || !view->canvas) return;
  Tcanvas& c = *view->canvas;
  c.Brush.Style = bsSolid;
  if (ftopidNow == 1) {
    c.Brush.Color = TColor(osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 60));
    if (withSea) drawArrayLP(*view, *sea);
    c.Brush.Color = TColor(0xDCFFFF);
    if (withLand) drawArrayLP(*view, *g);
    if (withGrid) {
      const TColor before = c.Pen.Color;
      c.Pen.Handle = osCanvas().dottedpen(0x808080);
      drawArrayLP(*view, *grid);
      c.Pen.Handle.reset();
      c.Pen.Color = before;
    }
    return;
  }
  if (ftopidNow == 2 || ftopidNow == 3 || ftopidNow == 5) {
    c.Brush.Color = TColor(0xDCFFFF);
    if (bm) {
      if (!bo) bo = std::make_unique<TBitOps>();
      osCanvas().NullFill(c, TRect{0, 0, view->width(), view->height()});
      bo->RenderBitmap(*view, bm->Dib(), sx1, sy1, smp, 100);
    } else if (pg) {
      drawArrayLP(*view, *pg);
    }
  }
}

void TLLpanel::doClose(Tcontrol*) {
  highlight(-1);
  clearSel();
  if (si) si->setStatus(std::string());
  if (options) {
    options->Hide();
    if (Tsidemenuitem* row = find(1)) row->setPanel(nullptr);
    if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == options)
      sidePage->popOut()->setwin(nullptr);
    delete options;
    options = nullptr;
    SetBounds(Left(), Top(), Width(), naturalHeight());
    if (si) si->fheight = si->capHt + naturalHeight();
  }
  if (sidePage && sidePage->popOut()) {
    TsidePopOut* out = sidePage->popOut();
    out->Hide();
    if (out->win() == projOptions) {
      out->onClose = nullptr;
      out->setwin(nullptr);
      delete projOptions;
      projOptions = nullptr;
    }
  }
  if (preview) {
    preview->setPP(nullptr);
    preview->Hide();
  }
  ftopidNow = 0;
}

} // namespace korvane
