// The Bitmaps section of the Utilities tab: its menu, the common start of a
// command, "Raster to vector", the preview's drawing, closing, finishing,
// re-entering and resizing.
#include "utilities/bitmap/r_bitmapPanel.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_calibPanel.h"
#include "utilities/bitmap/r_sizeOptions.h"
#include "utilities/bitmap/r_utilityBm.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanel.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

namespace {

struct TbitRowBP {
  const char* caption;
  int32_t id;
  const char* help;
};

constexpr TbitRowBP kRowsBP[] = {
    {"Calibrate bitmap", ubit_calib, "utilities-bitmap|calibrate"},
    {"create world file from calibrated image", ubit_world, ""},
    {"Convert format", ubit_format, "utilities-bitmap|format"},
    {"Merge and/or make extract", ubit_extract, "utilities-bitmap|extract"},
    {"Reduce size of image", ubit_size, ""},
    {"Raster to vector", ubit_r2v, "utilities-bitmap|r2v"},
    {"Create zoomable tile set", ubit_tiles, ""},
};

constexpr TbitRowBP kCalibRowsBP[] = {
    {"Known point and known distance", ubit_calib_distance, "utilities-bitmap|distance"},
    {"Two known points", ubit_calib_two, "utilities-bitmap|two"},
    {"Four known points near corners", ubit_calib_four, "utilities-bitmap|four"},
    {"Fit to reference vector file", ubit_calib_vec, "utilities-bitmap|vector"},
    {"Known extent of image", ubit_calib_extent, "utilities-bitmap|extent"},
};

constexpr TbitRowBP kR2vRowsBP[] = {
    {"Monochrome edges to vector", ubit_r2vedges, "utilities-bitmap|edges"},
    {"Thinned monochrome to vector", ubit_r2vthinned, "utilities-bitmap|thinned"},
    {"Flood fill monochrome to vector", ubit_r2vflood, "utilities-bitmap|flood"},
};

const char* popUpKeyBP(int32_t method) {
  return method == ubit_r2vedges     ? "utilities-bitmap|edges2"
         : method == ubit_r2vthinned ? "utilities-bitmap|thinned2"
                                     : "utilities-bitmap|flood2";
}

} // namespace

Tbitmappanel::Tbitmappanel(Tcontrol* owner, TsidePage* page) : Tsidemenu(owner), sidePage(page) {
  chooseFile = [](int32_t sx, int32_t sy, const std::string& title, std::string& file) {
    Tpick p;
    p.caption = title;
    p.wantedBitDepth = 1;
    bSet types;
    types.set(file_bmp);
    types.set(file_tif);
    if (!p.Open(sx, sy, "raster", types) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  imageManGet();
  const std::string waits =
      osText().wd("utility", "Calibrating scans, warper and the Bitmaps section");
  for (const TbitRowBP& r : kRowsBP) {
    Tsidemenuitem* row = add(osText().wd("utility", r.caption), r.id);
    row->helpString = r.help;
    row->menu->topid = r.id;
    if (r.id == ubit_calib) {
      for (const TbitRowBP& s : kCalibRowsBP) {
        TmenuItem3* mi = row->menu->add(osText().wd("utility", s.caption), s.id);
        mi->hint = s.help;
      }
      continue;
    }
    if (r.id == ubit_world) continue;
    if (r.id == ubit_format) {
      const bool ecw = ecwWriterPresent();
      for (int32_t st : {file_bmp, file_tif, file_jpeg}) {
        TmenuItem3* from = row->menu->add(
            osText().wd("utility", "Convert from") + " " + osFileTypes().getEXT(st), ubit_format);
        for (int32_t tt : {file_bmp, file_tif, file_jpeg, file_ecw}) {
          if (tt == st || (tt == file_ecw && !ecw)) continue;
          from->add("-> " + osFileTypes().getEXT(tt) + "  ", st * 100 + tt);
        }
      }
      row->menu->add(osText().wd("utility", "invert monochrome image"), ubit_invert)->hint =
          "utilities-bitmap|invert";
      continue;
    }
    if (r.id == ubit_size || r.id == ubit_extract) continue;
    if (r.id == ubit_tiles) {
      const char* heads[2] = {"From one large file", "From directory of tiles"};
      for (int32_t k = 0; k < 2; ++k) {
        TmenuItem3* from = row->menu->add(osText().wd("utility", heads[k]), k + 1);
        for (int32_t t : {file_tif, file_jpeg, file_bmp})
          from->add(osFileTypes().fileDescription(t), k * 100 + t);
      }
      continue;
    }
    if (r.id != ubit_r2v) {
      markRowNotAvailableYet(*row, waits);
      continue;
    }
    for (const TbitRowBP& s : kR2vRowsBP) {
      TmenuItem3* mi = row->menu->add(osText().wd("utility", s.caption), s.id);
      mi->hint = s.help;
    }
  }
  SetBounds(Left(), Top(), Width(), naturalHeight());
  onClick = [this](Tcontrol* s) { doClick(s); };
  Tsidemenu::onClose = [this](Tcontrol* s) { doClose(s); };
}

Tbitmappanel::~Tbitmappanel() {
  onchangeHeight = nullptr;
  closeCalibration();
  closeFit();
  closeExtract();
  if (preview) preview->setPP(nullptr);
  if (sidePage && sidePage->popOut()) sidePage->popOut()->setwin(nullptr);
  r2vOptions.reset();
  if (preview && Tcontrol::FromHandle(preview->Handle()) == preview) delete preview;
}

void Tbitmappanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void Tbitmappanel::setStatus(const std::string& text) {
  if (si) si->setStatus(text);
}

void Tbitmappanel::placePreview() {
  if (!sidePage) return;
  if (!preview) {
    preview = new TviewScroll(sidePage);
    preview->Hide();
  }
  const int32_t left = sidePage->sidebar() ? sidePage->sidebar()->Width() : 0;
  preview->SetBounds(left, 0, std::max(osScreen().gp(100), sidePage->ClientWidth() - left),
                     std::max(osScreen().gp(100), sidePage->ClientHeight()));
}

void Tbitmappanel::doClick(Tcontrol*) {
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
  }
  if (top == 0) top = id;
  run(top, id);
}

void Tbitmappanel::run(int32_t topid, int32_t id, const std::string& file) {
  if (id == 0) return;
  log(std::to_string(topid) + " " + std::to_string(id) + " " + (io ? "yes" : "no"));
  if (io)
    doFinish(this);
  else
    doClose(this);
  highlight(topid);
  setStatus(std::string());
  ftopidNow = topid;
  fidNow = id;
  if (topid == ubit_r2v && id >= ubit_r2vedges && id <= ubit_r2vflood) rasterToVector(id, file);
  if (topid == ubit_calib && id != ubit_calib_vec && id != ubit_calib_scale) calibrate(id, file);
  if (topid == ubit_calib && id == ubit_calib_vec) fitToDrawing();
  if (topid == ubit_world) worldFile(file);
  if (topid == ubit_size) resizeImages(std::string(), {});
  if (topid == ubit_extract)
    mergeExtract(file.empty() ? std::vector<std::string>() : std::vector<std::string>{file});
  if (topid == ubit_tiles && id > 2) tileSet(id, file, std::string());
  if (topid == ubit_format && id == ubit_invert) invert(file);
  if (topid == ubit_format && id > 100)
    convertFormat(id, file.empty() ? std::vector<std::string>() : std::vector<std::string>{file});
}

void Tbitmappanel::rasterToVector(int32_t method, const std::string& given) {
  std::string file = given;
  if (file.empty() &&
      (!chooseFile ||
       !chooseFile(fx, fy, osText().wd("utility", "Choose monochrome image"), file))) {
    highlight(-1);
    return;
  }
  TimageMan& man = imageManGet();
  int32_t k = man.find(file);
  if (k < 0) k = man.add(file);
  io = k >= 0 ? man.getItem(k) : nullptr;
  if (!io || !io->calibrated) {
    message(osText().wd("utility", "file must be calibrated"));
    highlight(-1);
    return;
  }
  setStatus(file);
  if (!vpL) {
    vpL = new TviewPanelLines(this);
    vpL->Hide();
    vpL->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  }
  placePreview();
  if (preview) {
    preview->setPP(vpL);
    vpL->initView(io->x1, io->y1, io->x2, io->y2);
    preview->first = true;
    preview->Show();
    preview->updateView(nullptr);
  }
  if (!r2vOptions)
    r2vOptions = std::make_unique<Tr2vOptions>(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  r2vOptions->onMessage = onMessage;
  if (sidebar) sidebar->setPopUpInfoText(sideHelpValue(popUpKeyBP(method)));
  r2vOptions->setOption(method);
  r2vOptions->screenx = fx;
  r2vOptions->screeny = fy;
  if (sidePage && sidePage->popOut()) {
    TsidePopOut* out = sidePage->popOut();
    out->caption = osText().wd("utility", kR2vRowsBP[method - 1].caption);
    out->setwin(r2vOptions.get());
    out->onClose = [this](Tcontrol* s) { doClose(s); };
    out->show(fx, fy);
    out->BringToFront();
  }
  highlight(ubit_r2v);
  vpL->asFloodFill = method == ubit_r2vflood;
  r2vOptions->vpL = vpL;
  r2vOptions->setIo(io);
  r2vOptions->doClick(nullptr);
  vpL->onLinesChanged = [this](void* s) {
    if (r2vOptions) r2vOptions->doClick(s);
  };
  if (method == ubit_r2vflood) {
    if (sidebar && sidebar->tools) {
      sidebar->tools->clear();
      sidebar->tools->add(tool_line);
      sidebar->tools->add(tool_flood);
      sidebar->tools->setTool(tool_flood);
      sidebar->tools->onTool = [this](void* s) {
        if (vpL) vpL->doTool(s);
      };
      sidebar->tools->Show();
    }
    vpL->setTool(tool_flood);
    vpL->onresult = [this](void* s) {
      if (r2vOptions) r2vOptions->doFlood(s);
    };
    vpL->rawbmX = vpL->rawbmY = 0;
  } else {
    vpL->onresult = nullptr;
    vpL->setTool(tool_line);
  }
  vpL->redraw();
  vpL->refresh();
  if (onCaption) onCaption(si);
  log("raster to vector " + std::to_string(method) + " on " + file + ": " +
      std::to_string(io->width) + " x " + std::to_string(io->height));
}

void Tbitmappanel::doDraw(Tview* view) {
  if (!view || !view->canvas) return;
  Tcanvas& c = *view->canvas;
  osCanvas().NullFill(c, view->box);
  TimageMan& man = imageManGet();
  man.blackColour = 0xB4B4B4;
  if (io) {
    man.Draw(*view, *io, 100);
    // The image manager's direct draw keeps a one-bit image's black: it is
    // turned grey here, so that traced results stand out over the scan.
    if (io->depth == 1 && view->bm() && view->bm()->Dib().bitCount() == 24) {
      TdibSection& d = view->bm()->Dib();
      int32_t ax = 0, ay = 0, bx = 0, by = 0;
      view->screenXY(io->x1, io->y2, ax, ay);
      view->screenXY(io->x2, io->y1, bx, by);
      const int32_t x1 = std::clamp(std::min(ax, bx), 0, d.width());
      const int32_t x2 = std::clamp(std::max(ax, bx), 0, d.width());
      const int32_t y1 = std::clamp(std::min(ay, by), 0, d.height());
      const int32_t y2 = std::clamp(std::max(ay, by), 0, d.height());
      for (int32_t y = y1; y < y2; y++) {
        uint8_t* p = d.scanLine(y) + size_t(x1) * 3;
        for (int32_t x = x1; x < x2; x++, p += 3)
          if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[0] = p[1] = p[2] = 0xB4;
      }
    }
  }
  if (ftopidNow != ubit_r2v || !r2vOptions) return;
  c.Brush.Style = bsSolid;
  c.Brush.Color = clYellow;
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  TgobArray& g = *r2vOptions->g;
  if (g.count() == 0) return;
  // Regions of a monochrome scan are black or white: they are drawn yellow
  // like any result without colours; other images' regions in their colour.
  const int32_t col = io && io->depth == 1 ? -1 : g.columns().indexOf("colour");
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    Tpoints pts;
    std::vector<int32_t> counts;
    for (const Txyvalues& part : ob->xy) {
      Tpoints p;
      if (!view->screenXY(part, p)) continue;
      counts.push_back(int32_t(p.size()));
      pts.insert(pts.end(), p.begin(), p.end());
    }
    if (pts.empty()) continue;
    if (ob->obType() == o_line) {
      osCanvas().polyline(c, pts, counts);
      for (const TPoint& e : {pts.front(), pts.back()})
        c.Ellipse(e.x - 4, e.y - 4, e.x + 4, e.y + 4);
    } else if (ob->obType() == o_polyGon) {
      if (col >= 0) c.Brush.Color = TColor(osNumbers().StrToInt(ob->getcol(col)));
      osCanvas().polygon(c, pts, counts, 40);
    }
  }
}

void Tbitmappanel::doClose(Tcontrol*) {
  for (Tsidemenuitem* row : a)
    if (row) row->fhighlit = false;
  if (sidebar && sidebar->tools) sidebar->tools->clear();
  clearSel();
  setStatus(std::string());
  closeCalibration();
  closeFit();
  closeExtract();
  if (r2vOptions) {
    if (sidePage && sidePage->popOut()) {
      TsidePopOut* out = sidePage->popOut();
      out->Hide();
      out->onClose = nullptr;
      out->setwin(nullptr);
    }
    r2vOptions->Hide();
    if (vpL) {
      vpL->onLinesChanged = nullptr;
      vpL->onresult = nullptr;
      vpL->onPreFlood = nullptr;
      vpL->lines.clear();
      vpL->setraw(nullptr);
    }
    r2vOptions.reset();
    Invalidate();
  }
  if (preview) {
    preview->setPP(nullptr);
    preview->Hide();
  }
  if (sidebar) sidebar->setPopUpInfoText(std::string());
  ftopidNow = fidNow = 0;
  if (onCaption) onCaption(si);
}

void Tbitmappanel::doFinish(Tcontrol* sender) {
  if (sender && sender == sizeOptions) doClose(sender);
  if (sender == this || sender == r2vOptions.get() || (sender && sender == calibPanel) ||
      (sender && sender == calibOptions)) {
    if (io) imageManGet().delete_(io);
    io = nullptr;
    doClose(sender);
  }
  highlight(-1);
}

void Tbitmappanel::reenter() {
  if (!sidebar || !sidebar->tools) return;
  sidebar->tools->Hide();
  if (ftopidNow == ubit_r2v && fidNow == ubit_r2vflood) sidebar->tools->Show();
}

void Tbitmappanel::resize() {
  if (preview && preview->Visible()) placePreview();
  if (calibControl) placeFit();
}

} // namespace korvane
