// The 3D terrain section's menu: its rows, the set-up of each operation,
// the saves, the previews and the end of an operation's display.
#include "utilities/terrain/r_terPanel.h"

#include <algorithm>
#include <cmath>

#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "project/r_project.h"
#include "layers/r_layers_stack.h"
#include "layers/ui/r_projChoose.h"
#include "terrain/r_3d.h"
#include "terrain/r_conTer.h"
#include "terrain/r_gridRender.h"
#include "terrain/r_slope.h"
#include "terrain/r_srtm.h"
#include "terrain/r_terSet.h"
#include "terrain/r_tri.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_wait2.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "uk/r_ukData.h"
#include "utilities/terrain/r_slopeOptions.h"
#include "utilities/terrain/r_terConvert.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanel.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

bool terGBPresent() {
  return terGBSet() != nullptr;
}

TterSet* terGBSet() {
  TukData* uk = getProjection().ukdata();
  return uk ? uk->getTer() : nullptr;
}

namespace {

std::string fileTitleTP(const std::string& file) {
  return osFiles().ExtractFilePrefix(file);
}

// The busy window's bar alone, without a caption of the work's own.
class TwaitPercent final : public TprogressReport {
public:
  void percent(double p) override { wait(p); }
};

} // namespace

TterPanel::TterPanel(Tcontrol* owner, TsidePage* page) : Tsidemenu(owner), sidePage(page) {
  ukPresent = terGBPresent();
  log(std::string("3D terrain menu: GB terrain data ") + (ukPresent ? "present" : "absent"));
  if (ukPresent) loadOverview();
  vp = new TviewPanel(this);
  vp->Hide();
  vp->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  choose = [this](const std::string& kind, std::string& file, std::vector<std::string>& files) {
    Tpick p;
    bool ok = false;
    if (kind == "asc" || kind == "ascs") {
      p.multiselect = kind == "ascs";
      ok = p.Open(fx, fy, "surface", file_asc);
    } else if (kind == "ter") {
      ok = p.Open(fx, fy, "surface", file_ter);
    } else if (kind == "tersave") {
      p.defaultPrefix = file;
      ok = p.Save(fx, fy, "surface", file_ter);
    } else if (kind == "srtmsave") {
      ok = p.Save(fx, fy, "srtm", file_ter);
    } else if (kind == "spot") {
      bSet t;
      t.set(file_csv);
      t.set(file_xyz);
      ok = p.Open(fx, fy, "surface", t);
    } else if (kind == "contours") {
      bSet t;
      t.set(file_dra);
      t.set(file_shp);
      ok = p.Open(fx, fy, "surface", t);
    } else if (kind == "image") {
      bSet t;
      for (int32_t ty : {file_bmp, file_tiff, file_jpeg}) t.set(ty);
      ok = p.Open(fx, fy, "raster", t);
    } else if (kind == "bitmap") {
      bSet t;
      for (int32_t ty : {file_bmp, file_tiff, file_jpeg}) t.set(ty);
      ok = p.Save(fx, fy, "surface", t);
    } else if (kind == "dra") {
      ok = p.Save(fx, fy, "surface", file_dra);
    } else if (kind == "hgt") {
      ok = p.chooseDir(fx, fy, "srtm", file_hgt);
    } else if (kind == "dir") {
      ok = p.chooseDir(fx, fy, "surface");
    }
    if (!ok) return false;
    file = p.filename();
    files.clear();
    // Several chosen files come as names in the chosen folder.
    if (p.multiselect)
      for (const std::string& f : p.files())
        files.push_back(f.find('/') == std::string::npos ? p.path() + f : f);
    if (files.empty() && !file.empty()) files.push_back(file);
    return !file.empty() || !files.empty();
  };
  reenter();
  onClick = [this](Tcontrol* s) { doClick(s); };
  Tsidemenu::onClose = [this](Tcontrol*) { doClose(); };
}

TterPanel::~TterPanel() {
  if (preview) preview->setPP(nullptr);
  TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
  if (out && out->win() == optPanel) {
    out->onClose = nullptr;
    out->setwin(nullptr);
  }
  delete optPanel;
  if (preview && Tcontrol::FromHandle(preview->Handle()) == preview) delete preview;
}

void TterPanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

bool TterPanel::pick(const std::string& kind, std::string& file) {
  std::vector<std::string> files;
  if (!choose || !choose(kind, file, files)) return false;
  if (file.empty() && !files.empty()) file = files[0];
  return !file.empty();
}

void TterPanel::reenter() {
  clear();
  auto row = [this](const char* caption, int32_t id, const char* help) {
    Tsidemenuitem* r = add(osText().wd("utility", caption), id);
    if (help) r->helpString = help;
    return r;
  };
  row("Import ESRI ASC grid file or files", ter_opAsc, "utilities-3d|import");
  row("Import spot heights", ter_opSpot, "utilities-3d|spot");
  row("Import from contours", ter_opFromContours, nullptr)->endOfGroup = true;
  row("Make extract from directory of SRTM *.hgt files", ter_opSrtm, nullptr);
  const struct {
    const char* caption;
    int32_t id;
    const char* help;
    const char* gb;
    const char* file;
  } withGB[] = {
      {"Make extract", ter_opExtract, "utilities-3d|extract", "utilities-3d|extractgb",
       "utilities-3d|extractter"},
      {"Generate contours", ter_opContours, "utilities-3d|contours", "utilities-3d|contoursgb",
       "utilities-3d|contourster"},
      {"Generate bitmap", ter_opBitmap, "utilities-3d|bitmap", "utilities-3d|bitmapgb",
       "utilities-3d|bitmapter"},
      {"Terraform bitmap", ter_opTerraform, "utilities-3d|terraform", "utilities-3d|terraformgb",
       "utilities-3d|terraformter"},
  };
  for (const auto& w : withGB) {
    Tsidemenuitem* r = row(w.caption, w.id, w.help);
    if (!ukPresent) continue;
    r->menu->topid = w.id;
    r->menu->add(osText().wd("utility", "from GB 3D terrain base data"), ter_opGB)->hint = w.gb;
    r->menu->add(osText().wd("utility", "from TER file"), w.id)->hint = w.file;
  }
  SetBounds(Left(), Top(), Width(), naturalHeight());
  if (sidePage && sidePage->popOut())
    sidePage->popOut()->onClose = [this](Tcontrol*) { doClosePopOut(); };
  Resize();
}

void TterPanel::doClick(Tcontrol*) {
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
  }
  if (top == 0) top = id;
  clearSel();
  run(top, id);
}

void TterPanel::newOptions(bool keep) {
  if (!keep || !optPanel) {
    TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
    if (optPanel) {
      if (out && out->win() == optPanel) out->setwin(nullptr);
      delete optPanel;
    }
    optPanel = new TterOptions(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    optPanel->Hide();
  }
  optPanel->isGB = isGB;
  optPanel->onSave = [this](void* s) { doEvent(s); };
  optPanel->onChange = [this](void* s) { doEvent(s); };
  optPanel->onPreview = [this](void*) { doPreview(); };
  optPanel->onSaveBitmap = [this](void*) {
    std::string target;
    if (pick("bitmap", target)) saveBitmap(target);
  };
  optPanel->extentPanel->onChanged = [this](void* s) { doEvent(s); };
}

void TterPanel::showPopOut(const std::string& caption) {
  if (!sidePage || !sidePage->popOut() || !optPanel) return;
  TsidePopOut* out = sidePage->popOut();
  optPanel->sidePopOut = out;
  out->caption = caption;
  out->setwin(optPanel);
  out->onClose = [this](Tcontrol*) { doClosePopOut(); };
  optPanel->Show();
  out->show(fx, fy);
  out->BringToFront();
  log("terrain pop-out: " + caption);
  logControls();
}

void TterPanel::logBox() {
  // Where the box view shows the box's centre on the screen.
  if (!vpb || !vpb->Visible()) return;
  int32_t px = 0, py = 0;
  vpb->view().screenXY((vpb->extent.left + vpb->extent.right) / 2,
                       (vpb->extent.top + vpb->extent.bottom) / 2, px, py);
  const TPoint at = vpb->ClientToScreen({px, py});
  log("terrain box centre at " + std::to_string(at.x) + " " + std::to_string(at.y));
  log("terrain box map centre " +
      osNumbers().DoubleToStringUK((vpb->extent.left + vpb->extent.right) / 2, 2) + " " +
      osNumbers().DoubleToStringUK((vpb->extent.top + vpb->extent.bottom) / 2, 2));
}

void TterPanel::logControls() {
  // Where the visible option controls are on the screen (their centres).
  if (!optPanel) return;
  Tcontrol* slopeUpdate = optPanel->slopeOpts ? optPanel->slopeOpts->updateBut : nullptr;
  Tcontrol* slopeSave = optPanel->slopeOpts ? optPanel->slopeOpts->saveBut : nullptr;
  const std::pair<Tcontrol*, const char*> named[] = {{optPanel->spaceEdit, "spacing"},
                                                     {optPanel->pixelEdit, "pixel width"},
                                                     {optPanel->saveBut, "save"},
                                                     {optPanel->updateBut, "update"},
                                                     {optPanel->bmSaveBut, "bitmap save"},
                                                     {slopeUpdate, "update"},
                                                     {slopeSave, "bitmap save"},
                                                     {optPanel->importBut, "import"},
                                                     {optPanel->singleBox, "single"},
                                                     {optPanel->zeroBox, "sea level"},
                                                     {optPanel->extentPanel->xEdit, "centre x"},
                                                     {optPanel->extentPanel->yEdit, "centre y"},
                                                     {optPanel->extentPanel->heiEdit, "height"},
                                                     {optPanel->extentPanel->widEdit, "width"}};
  for (const auto& [c, name] : named) {
    if (!c || !c->Visible() || (c->Parent() && !c->Parent()->Visible())) continue;
    const TPoint at = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    log(std::string("terrain control ") + name + " at " + std::to_string(at.x) + " " +
        std::to_string(at.y));
  }
  // The lists, with the screen row under each where its drop-down opens.
  TprojOptions* po = optPanel->po;
  terLogList(optPanel->xBox, "height field");
  terLogList(po ? po->projBox : nullptr, "projection");
  terLogList(po && po->epsgBox ? po->epsgBox->epsgBox : nullptr, "epsg code");
}

void TterPanel::host(TviewPanel* view) {
  if (!sidePage) return;
  if (!preview) {
    preview = new TviewScroll(sidePage);
    preview->Hide();
  }
  const int32_t left = sidePage->sidebar() ? sidePage->sidebar()->Width() : 0;
  preview->SetBounds(left, 0, std::max(osScreen().gp(100), sidePage->ClientWidth() - left),
                     std::max(osScreen().gp(100), sidePage->ClientHeight()));
  view->Show();
  if (preview->viewPanel() != view) preview->setPP(view);
  preview->first = true;
  preview->Show();
  preview->updateView(nullptr);
  view->redraw();
  view->refresh();
  // The options stay above the preview.
  if (TsidePopOut* out = sidePage->popOut(); out && out->Visible()) out->BringToFront();
}

TviewPanelBox* TterPanel::boxView() {
  if (!vpb) {
    vpb = new TviewPanelBox(this);
    vpb->Hide();
    vpb->wantInside = true;
    vpb->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
    vpb->onChanged = [this](void* s) { doEvent(s); };
  }
  return vpb;
}

bool TterPanel::openTer(const std::string& file) {
  auto t = std::make_unique<TTerRead>(file);
  if (!t->valid()) {
    message(file + ": " + (t->err().empty() ? "not a terrain file" : t->err()));
    return false;
  }
  ter = std::move(t);
  terName = file;
  log("terrain file " + file + " " + std::to_string(ter->cols) + " x " + std::to_string(ter->rows));
  return true;
}

void TterPanel::run(int32_t topid, int32_t id) {
  log("terrain row " + std::to_string(topid) + " " + std::to_string(id));
  isGB = id == ter_opGB;
  if (isGB && (topid == ter_opExtract || topid == ter_opContours || topid == ter_opBitmap)) {
    highlight(topid);
    setupGB(topid);
    return;
  }
  doClose();
  highlight(topid);
  op = topid;
  std::string file;
  switch (topid) {
  case ter_opAsc: {
    std::vector<std::string> files;
    if (!choose || !choose("ascs", file, files) || files.empty()) break;
    if (files.size() == 1) {
      std::string target = fileTitleTP(files[0]);
      if (!pick("tersave", target)) break;
      importSurface(files[0], target, true);
    } else {
      std::string dir;
      if (!pick("dir", dir)) break;
      if (!dir.empty() && dir.back() != '/') dir += '/';
      int32_t made = 0;
      {
        Tprogress busy(osText().wd("general", "importing"));
        for (size_t i = 0; i < files.size(); ++i) {
          const double pct = (double(i) + 0.5) / double(files.size()) * 100;
          busy.percent(pct);
          log("importing " + osNumbers().DoubleToStringUK(pct, 0) + "%");
          made += importSurface(files[i], dir + fileTitleTP(files[i]) + ".ter", false);
        }
      }
      log("imported " + std::to_string(made) + " of " + std::to_string(files.size()) +
          " grids into " + dir);
    }
    op = 0;
    highlight(-1);
    break;
  }
  case ter_opSpot: {
    if (!pick("spot", file)) break;
    fname = file;
    if (si) si->setStatus(file);
    newOptions(true);
    if (osFileTypes().getFileType(file) == file_xyz) {
      optPanel->setOption(ter_opSpot);
      optPanel->setFile(file);
      importPoints(file, "", "", "");
    } else {
      optPanel->setOption(ter_optFields);
      optPanel->setFile(file);
    }
    showPopOut(osText().wd("utility", "Point heights to surface"));
    break;
  }
  case ter_opExtract: {
    if (!pick("ter", file) || !openTer(file)) break;
    TviewPanelBox* b = boxView();
    b->grid = ter->cellsize;
    const double x2 = ter->minx + (ter->cols - 1) * ter->cellsize;
    const double y2 = ter->miny + (ter->rows - 1) * ter->cellsize;
    b->initView(ter->minx, ter->miny, x2, y2);
    b->extent = boxrec{ter->minx, y2, x2, ter->miny};
    newOptions(true);
    optPanel->setOption(ter_opExtract);
    optPanel->extentPanel->setExtent(ter->minx, ter->miny, x2, y2);
    host(b);
    showPopOut(osText().wd("utility", "Make extract"));
    logBox();
    break;
  }
  case ter_opContours:
  case ter_opBitmap: {
    if (!pick("ter", file) || !openTer(file)) break;
    g = std::make_unique<TgobArray>();
    vp->initView(ter->boxx1, ter->boxy1, ter->boxx2, ter->boxy2);
    newOptions(true);
    optPanel->setOption(topid);
    host(vp);
    if (topid == ter_opContours)
      generateContours();
    else
      doPreview();
    vp->redraw();
    vp->refresh();
    showPopOut(
        osText().wd("utility", topid == ter_opContours ? "Generate contours" : "Generate bitmap"));
    break;
  }
  case ter_opTerraform: {
    if (!pick("image", file)) break;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
    if (!getCalibration(file, x1, y1, x2, y2, mp) || !(x2 > x1) || !(y2 > y1)) {
      message(osText().wd("utility", "the bitmap is not calibrated"));
      break;
    }
    fname = file;
    rx1 = x1, ry1 = y1, rx2 = x2, ry2 = y2;
    if (!isGB) {
      std::string tf;
      if (!pick("ter", tf) || !openTer(tf)) break;
      if (ter->boxx2 < rx1 || ter->boxx1 > rx2 || ter->boxy2 < ry1 || ter->boxy1 > ry2) {
        ter.reset();
        message(osText().wd("utility",
                            "The selected terrain file does not include the area of the image"));
        break;
      }
    }
    auto bm = std::make_unique<Tbitmap>();
    if (!BMload(*bm, file)) {
      message(file + ": " + osText().wd("utility", "could not be read"));
      break;
    }
    imageBm = std::move(bm);
    newOptions(false);
    optPanel->setOption(ter_opTerraform);
    optPanel->loadGB();
    vp->initView(rx1, ry1, rx2, ry2);
    host(vp);
    doPreview();
    vp->redraw();
    vp->refresh();
    showPopOut(osText().wd("utility", "Terraform bitmap"));
    break;
  }
  case ter_opSrtm: {
    if (!pick("hgt", file)) break;
    newOptions(false);
    optPanel->setOption(ter_opSrtm);
    optPanel->setFile(file);
    showPopOut(osText().wd("utility", "SRTM extract"));
    break;
  }
  case ter_opFromContours: {
    if (!pick("contours", file)) break;
    newOptions(false);
    optPanel->setOption(ter_opFromContours);
    optPanel->setFile(file);
    showPopOut(osText().wd("utility", "Make surface from contours"));
    break;
  }
  default:
    break;
  }
}

void TterPanel::setupGB(int32_t operation) {
  TterSet* set = terGBSet();
  if (!set) {
    message(osText().wd("utility", "The GB 3D terrain data are not installed"));
    return;
  }
  op = operation;
  TviewPanelBox* b = boxView();
  b->grid = 0;
  b->initView(set->x1, set->y1, set->x2, set->y2);
  newOptions(true);
  optPanel->setOption(operation);
  TextentPanel* e = optPanel->extentPanel;
  e->setExtent(set->x1, set->y1, set->x2, set->y2);
  if (optPanel->loadGB()) {
    b->view().centrex = (e->x1() + e->x2()) / 2;
    b->view().centrey = (e->y1() + e->y2()) / 2;
  }
  b->extent = boxrec{e->x1(), e->y2(), e->x2(), e->y1()};
  showPopOut(osText().wd("utility", operation == ter_opExtract    ? "Make extract"
                                    : operation == ter_opContours ? "Generate contours"
                                                                  : "Generate bitmap"));
  if (operation == ter_opContours && !g) g = std::make_unique<TgobArray>();
  host(b);
  b->ZoomToBoxPlus(e->x1(), e->y1(), e->x2(), e->y2());
  b->redraw();
  b->refresh();
  logBox();
}

void TterPanel::doEvent(void* sender) {
  if (!optPanel) return;
  TextentPanel* ext = optPanel->extentPanel;
  if (sender == optPanel->spaceEdit && !isGB) {
    if (op == ter_opSpot && vpb) {
      vpb->grid = optPanel->spacing;
      vpb->redraw();
      vpb->refresh();
    } else if (op == ter_opContours) {
      generateContours();
      vp->redraw();
      vp->refresh();
    }
    return;
  }
  if (sender == optPanel->importBut) {
    const std::string x = optPanel->xBox ? optPanel->xBox->gettext() : "";
    const std::string y = optPanel->yBox ? optPanel->yBox->gettext() : "";
    const std::string z = optPanel->zBox ? optPanel->zBox->gettext() : "";
    if (importPoints(optPanel->source(), x, y, z)) {
      optPanel->setOption(ter_opSpot);
      showPopOut(osText().wd("utility", "Point heights to surface"));
    }
    return;
  }
  if (sender == optPanel) {
    std::string target;
    switch (op) {
    case ter_opSpot:
      if (!vpb || !tri) return;
      target = fileTitleTP(fname);
      if (!pick("tersave", target)) return;
      if (TriToTer(target, vpb->extent.left, vpb->extent.bottom, vpb->extent.right, vpb->extent.top,
                   vpb->grid))
        doClose();
      return;
    case ter_opExtract:
      if (!pick("tersave", target)) return;
      if (makeextract(target)) doClose();
      return;
    case ter_opContours:
      if (!pick("dra", target)) return;
      if (isGB && !generateContours()) return;
      if (isGB && vpb) {
        vpb->redraw();
        vpb->refresh();
      }
      if (g && writeDrawingFile(*g, target))
        log("contours saved to " + target + ": " + std::to_string(g->count()) + " lines");
      else
        message(target + ": " + osText().wd("utility", "could not be written"));
      return;
    case ter_opSrtm: {
      const double x1 = ext->x1(), y1 = ext->y1(), x2 = ext->x2(), y2 = ext->y2();
      if (!pick("srtmsave", target)) return;
      const int32_t type = optPanel->po ? optPanel->po->projType : p_UKgrid;
      const int32_t code = optPanel->po ? optPanel->po->epsgCode : 27700;
      if (sidePage && sidePage->popOut()) sidePage->popOut()->Hide();
      std::string why;
      TwaitPercent shown;
      const bool ok =
          terSrtmExtract(optPanel->source(), target, type, code, x1, y1, x2, y2, why, &shown);
      waitHide();
      if (!ok) {
        message(why);
      } else {
        for (auto [k, v] : {std::pair{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}})
          settings().writeFloatUK("srtm", k, v);
        log("srtm extract " + target + " in " + std::to_string(type) + " " + std::to_string(code));
      }
      highlight(-1);
      clearSel();
      return;
    }
    case ter_opFromContours: {
      target = fileTitleTP(optPanel->source());
      if (!pick("tersave", target)) return;
      optPanel->Hide();
      const int32_t col = optPanel->xBox ? optPanel->xBox->getselId() : -10;
      MakeFromContours(optPanel->source(), target, col, optPanel->spacing);
      doClose();
      return;
    }
    default:
      return;
    }
  }
  if (sender == ext) {
    const std::string centre = ext->xEdit->text() + " " + ext->yEdit->text();
    if (op != ter_opExtract && op != ter_opContours) {
      log("terrain extent centre " + centre + ": the box stays");
      return;
    }
    if (vpb) {
      vpb->extent = boxrec{ext->x1(), ext->y2(), ext->x2(), ext->y1()};
      vpb->view().centrex = (ext->x1() + ext->x2()) / 2;
      vpb->view().centrey = (ext->y1() + ext->y2()) / 2;
      log("terrain box moved to centre " + centre);
    }
    if (isGB) optPanel->saveGB();
    previewValid = false;
    if (vpb) {
      vpb->redraw();
      vpb->refresh();
    }
    return;
  }
  if (sender == vpb) {
    ext->setExtent(vpb->extent.left, vpb->extent.bottom, vpb->extent.right, vpb->extent.top);
    log("box " + ext->leftEdit->text() + " " + ext->bottomEdit->text() + " " +
        ext->rightEdit->text() + " " + ext->topEdit->text() + " centre " + ext->xEdit->text() +
        " " + ext->yEdit->text() + " size " + ext->widEdit->text() + " " + ext->heiEdit->text());
    previewValid = false;
    if (isGB) optPanel->saveGB();
    vpb->refresh();
    return;
  }
  // A GB operation's option changes run its set-up again.
  if (isGB && (op == ter_opExtract || op == ter_opContours || op == ter_opBitmap)) setupGB(op);
}

void TterPanel::area(double& x1, double& y1, double& x2, double& y2) const {
  if (op == ter_opTerraform) {
    x1 = rx1, y1 = ry1, x2 = rx2, y2 = ry2;
  } else if (isGB && optPanel) {
    x1 = optPanel->extentPanel->x1(), y1 = optPanel->extentPanel->y1();
    x2 = optPanel->extentPanel->x2(), y2 = optPanel->extentPanel->y2();
  } else if (ter) {
    x1 = ter->boxx1, y1 = ter->boxy1, x2 = ter->boxx2, y2 = ter->boxy2; // GDAL's box of its cells
  } else {
    x1 = y1 = x2 = y2 = 0;
  }
}

bool TterPanel::doPreview() {
  if (!optPanel) return false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  area(x1, y1, x2, y2);
  const int32_t width = op == ter_opTerraform && imageBm ? imageBm->Width() : optPanel->pixelwidth;
  if (!previewBm) previewBm = std::make_unique<Tbm24>();
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("utility", "updating"));
    TterSet* set = isGB ? terGBSet() : nullptr;
    if (op == ter_opBitmap && slope)
      ok = terSlopeBitmap(isGB ? nullptr : ter.get(), set, x1, y1, x2, y2, width, *previewBm,
                          *slope, why);
    else
      ok = terShadeBitmap(isGB ? nullptr : ter.get(), set, x1, y1, x2, y2, width, *previewBm, why,
                          op == ter_opTerraform ? imageBm.get() : nullptr);
  }
  if (!ok) {
    previewValid = false;
    message(why);
    return false;
  }
  previewValid = true;
  log("shaded bitmap " + std::to_string(previewBm->width()) + " x " +
      std::to_string(previewBm->height()));
  TviewPanel* v = isGB ? static_cast<TviewPanel*>(vpb) : vp;
  if (v) {
    v->redraw();
    v->refresh();
  }
  return true;
}

bool TterPanel::saveBitmap(const std::string& target) {
  if (!previewValid && !doPreview()) return false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  area(x1, y1, x2, y2);
  int32_t type = p_UKgrid, code = 27700;
  if (project) {
    type = project->projType;
    if (project->layers && project->layers->epsgCode > 0)
      code = project->layers->epsgCode;
    else
      code = terSystemEpsg(type, code);
  }
  std::string why;
  if (!terSaveBitmap(*previewBm, target, x1, y1, x2, type, code, why)) {
    message(why);
    return false;
  }
  log("shaded bitmap saved to " + target);
  return true;
}

void TterPanel::loadOverview() {
  const std::string name = osFiles().resourcedir + "gb.png";
  auto bm = std::make_unique<Tbitmap>();
  double x1 = 0, y2 = 0, mp = 0, mpy = 0;
  if (!osFiles().FileExists(name) || !BMload(*bm, name) || bm->Width() < 1 || bm->Height() < 1 ||
      !getWorldFile(osFiles().resourcedir + "gb.pgw", x1, y2, mp, mpy) || !(mp > 0) || !(mpy > 0)) {
    log("GB overview image " + name + " not read: the 100 km squares drawn alone");
    return;
  }
  overview = std::move(bm);
  ovLeft = x1, ovTop = y2, ovMp = mp, ovMpy = mpy;
  log("GB overview image " + name + ": " + std::to_string(overview->Width()) + " x " +
      std::to_string(overview->Height()));
}

void TterPanel::drawOverview(Tview& view) {
  // The part of the picture in the view, in whole source pixels, stretched
  // over the screen rectangle those pixels cover, so that it stays in place
  // at any zoom.
  if (!overview || !view.canvas) return;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  const int32_t w = overview->Width(), h = overview->Height();
  const auto clampTo = [](double v, int32_t n) { return int32_t(std::clamp(v, 0.0, double(n))); };
  const int32_t c0 = clampTo(std::floor((vx1 - ovLeft) / ovMp), w);
  const int32_t c1 = clampTo(std::ceil((vx2 - ovLeft) / ovMp), w);
  const int32_t r0 = clampTo(std::floor((ovTop - vy2) / ovMpy), h);
  const int32_t r1 = clampTo(std::ceil((ovTop - vy1) / ovMpy), h);
  if (c1 <= c0 || r1 <= r0) return;
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  view.screenXY(ovLeft + c0 * ovMp, ovTop - r0 * ovMpy, ax, ay);
  view.screenXY(ovLeft + c1 * ovMp, ovTop - r1 * ovMpy, bx, by);
  if (bx <= ax || by <= ay) return;
  view.canvas->CopyRect(TRect{ax, ay, bx, by}, overview->Canvas(), TRect{c0, r0, c1, r1});
}

void TterPanel::drawSquares(Tview& view) {
  // The GB overview: the National Grid's 100 km squares and their letters.
  Tcanvas& c = *view.canvas;
  c.Pen.Color = TColor(0xA0A0A0);
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = TColor(0x808080);
  c.Brush.Style = bsClear;
  const char* letters = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
  for (int e = 0; e < 7; ++e)
    for (int n = 0; n < 13; ++n) {
      int32_t ax = 0, ay = 0, bx = 0, by = 0;
      view.screenXY(e * 100000.0, n * 100000.0, ax, ay);
      view.screenXY((e + 1) * 100000.0, (n + 1) * 100000.0, bx, by);
      c.MoveTo(ax, ay);
      c.LineTo(bx, ay);
      c.LineTo(bx, by);
      c.LineTo(ax, by);
      c.LineTo(ax, ay);
      // The 500 km square's letter (S, T, N, O, H, J) and the 100 km one's.
      const int e5 = e / 5 + 2, n5 = n / 5 + 1;
      const int first = (4 - n5) * 5 + e5 - 0, second = (4 - n % 5) * 5 + e % 5;
      if (first < 0 || first >= 25) continue;
      const std::string name{letters[first], letters[second]};
      c.TextOut((ax + bx) / 2 - c.TextWidth(name) / 2, (ay + by) / 2 - c.TextHeight(name) / 2,
                name);
    }
}

void TterPanel::doDraw(Tview* view) {
  if (!view || !view->canvas) return;
  Tcanvas& c = *view->canvas;
  if (isGB && op != ter_opTerraform) {
    drawOverview(*view);
    drawSquares(*view);
    if (op == ter_opContours && g) {
      if (!gr) gr = std::make_unique<TgridRender>();
      gr->PreviewContours(*view, *g);
    }
    if (op == ter_opBitmap && previewValid && previewBm && optPanel) {
      int32_t ax = 0, ay = 0, bx = 0, by = 0;
      double x1, y1, x2, y2;
      area(x1, y1, x2, y2);
      view->screenXY(x1, y2, ax, ay);
      view->screenXY(x2, y1, bx, by);
      previewBm->DrawExtract(&c, TRect{0, 0, previewBm->width(), previewBm->height()},
                             TRect{ax, ay, bx, by});
    }
    return;
  }
  switch (op) {
  case ter_opAsc:
  case ter_opExtract:
    if (ter) {
      if (!gr) gr = std::make_unique<TgridRender>();
      gr->showSlope = true;
      gr->showAltitude = false;
      gr->Preview(*view, *ter);
    }
    break;
  case ter_opSpot:
    if (tri) {
      c.Brush.Style = bsSolid;
      c.Brush.Color = TColor(0xDCFFFF);
      for (const auto& t : tri->realTriangles()) {
        const Txyzvalues& p = tri->xyz();
        const size_t off = tri->primed ? 3 : 0;
        Txyvalues ring;
        for (uint32_t k : t) ring.push_back({p[k + off].x, p[k + off].y});
        Tpoints pts;
        if (view->screenXY(ring, pts) && pts.size() == 3) c.Polygon(pts.data(), 3);
      }
    }
    break;
  case ter_opContours:
    if (g) {
      if (!gr) gr = std::make_unique<TgridRender>();
      gr->PreviewContours(*view, *g);
    }
    break;
  default:
    break;
  }
  if ((op == ter_opBitmap || op == ter_opTerraform) && previewValid && previewBm) {
    double x1, y1, x2, y2;
    area(x1, y1, x2, y2);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    view->screenXY(x1, y2, ax, ay);
    view->screenXY(x2, y1, bx, by);
    // The bitmap keeps its aspect inside the area's rectangle.
    const double sw = bx - ax, sh = by - ay;
    const double k = std::min(sw / previewBm->width(), sh / previewBm->height());
    const int32_t w = int32_t(previewBm->width() * k), h = int32_t(previewBm->height() * k);
    const int32_t l = ax + int32_t((sw - w) / 2), t = ay + int32_t((sh - h) / 2);
    previewBm->DrawExtract(&c, TRect{0, 0, previewBm->width(), previewBm->height()},
                           TRect{l, t, l + w, t + h});
  }
}

void TterPanel::doClose() {
  highlight(-1);
  clearSel();
  if (si) si->setStatus(std::string());
  tri.reset();
  if (sidePage && sidePage->popOut()) sidePage->popOut()->Hide();
  if (optPanel) optPanel->Hide();
  if (preview) {
    preview->setPP(nullptr);
    preview->Hide();
  }
  op = 0;
}

void TterPanel::doClosePopOut() {
  doClose();
}

// ---- the conversions on the menu's state ----

bool TterPanel::importSurface(const std::string& source, const std::string& target,
                              bool showPreview) {
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("general", "importing"));
    ok = terImportAsc(source, target, why);
  }
  if (!ok) {
    message(why);
    return false;
  }
  log("imported " + source + " to " + target);
  if (showPreview && openTer(target)) {
    vp->initView(ter->boxx1, ter->boxy1, ter->boxx2, ter->boxy2);
    host(vp);
  }
  return true;
}

bool TterPanel::importPoints(const std::string& file, const std::string& xField,
                             const std::string& yField, const std::string& zField) {
  TspotHeights s;
  bool ok = false;
  {
    Tprogress busy(osText().wd("general", "importing"));
    ok = readSpotHeightsFile(file, xField, yField, zField, s, &busy);
  }
  if (!ok) {
    message(file + ": " + s.why);
    return false;
  }
  tri = std::make_unique<Ttri>();
  tri->setXYZ(s.points);
  log("spot heights " + std::to_string(s.points.size()) + " from " + file + ", " +
      std::to_string(s.blank) + " blank and " + std::to_string(s.bad) + " non-numeric lines");
  if (!s.skippedText().empty()) message(file + ": " + s.skippedText());
  TviewPanelBox* b = boxView();
  b->grid = optPanel ? optPanel->spacing : 50;
  b->initView(tri->minx, tri->miny, tri->maxx, tri->maxy);
  b->extent = boxrec{tri->minx, tri->maxy, tri->maxx, tri->miny};
  op = ter_opSpot;
  host(b);
  return true;
}

bool TterPanel::TriToTer(const std::string& target, double x1, double y1, double x2, double y2,
                         double cellsize) {
  if (!tri) return false;
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("general", "importing"));
    ok = terTriToTer(*tri, target, x1, y1, x2, y2, cellsize, why, &busy);
  }
  if (!ok) {
    message(why);
    return false;
  }
  log("surface saved to " + target);
  return true;
}

bool TterPanel::makeextract(const std::string& target) {
  if (!optPanel) return false;
  TextentPanel* e = optPanel->extentPanel;
  TterSet* set = isGB ? terGBSet() : nullptr;
  if (!isGB && !ter) return false;
  if (isGB && !set) return false;
  TterExtractSource s = isGB ? terSetSource(*set) : terFileSource(*ter);
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("utility", "making extract"));
    ok = terMakeExtract(s, target, e->x1(), e->y1(), e->x2(), e->y2(), why, &busy, set);
  }
  if (!ok) {
    message(why);
    return false;
  }
  log("extract saved to " + target);
  return true;
}

bool TterPanel::MakeFromContours(const std::string& source, const std::string& target,
                                 int32_t dataCol, double cell) {
  Tprogress busy(osText().wd("general", "Importing"));
  TconTer c;
  c.dataCol = dataCol;
  c.onPercent = [&c, &busy](TzqObject*) { busy.percent(c.percent()); };
  if (!c.setFile(source) || !c.make(cell) || !c.ter()) {
    message(source + ": " + (c.err().empty() ? "no terrain could be made" : c.err()));
    return false;
  }
  if (!c.ter()->saveAs(target)) {
    message(c.ter()->err());
    return false;
  }
  log("surface from contours saved to " + target + ": " + std::to_string(c.linesPainted) +
      " lines, heights from column " + std::to_string(dataCol));
  return true;
}

bool TterPanel::generateContours() {
  if (!optPanel) return false;
  if (!g) g = std::make_unique<TgobArray>();
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("utility", "generating contours"));
    const bool one = optPanel->singleBox->checked(), zero = optPanel->zeroBox->checked();
    if (isGB) {
      TterSet* set = terGBSet();
      TextentPanel* e = optPanel->extentPanel;
      ok = set && terSetContours(*set, e->x1(), e->y1(), e->x2(), e->y2(), optPanel->spacing, one,
                                 zero, *g, why);
    } else if (ter) {
      ok = terFileContours(*ter, optPanel->spacing, one, zero, *g, why);
    }
  }
  if (!ok) {
    if (!why.empty()) message(why);
    return false;
  }
  log("contours generated: " + std::to_string(g->count()) + " lines at " +
      osNumbers().DoubleToStringUK(optPanel->spacing, 6));
  return true;
}

} // namespace korvane
