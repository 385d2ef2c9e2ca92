// The Vector section of the Utilities tab: its menu, the dispatch of a
// chosen row, the engine command with its file checks, the cell generator,
// the preview's painting and closing a command.
#include "utilities/vector/r_vecPanel.h"

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_project.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleData.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/vector/r_extractPanel.h"
#include "utilities/vector/r_generatePanel.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_vecParam.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanel.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

namespace {

struct TvecRowVP {
  int32_t section; // 0: a sub-row of the row before (1008's)
  int32_t id;
  const char* caption; // nullptr: the operation's caption
  const char* help;
};

// The engine rows, in menu order.
constexpr TvecRowVP kRowsVP[] = {
    {3, 301, nullptr, ""},
    {3, 302, nullptr, ""},
    {5, 501, nullptr, "utilities-vector|tidy"},
    {5, 502, nullptr, "utilities-vector|heirarchy"},
    {5, 504, nullptr, "utilities-vector|merge"},
    {5, 505, nullptr, ""},
    {10, 1001, nullptr, "utilities-transform|polystopoints"},
    {10, 1003, nullptr, "utilities-transform|linestopoints"},
    {10, 1021, nullptr, "utilities-transform|linestopoints2"},
    {10, 1004, nullptr, "utilities-transform|pointstoline"},
    {10, 1007, nullptr, "utilities-transform|linestopolys"},
    {10, 1013, nullptr, "utilities-transform|stitchlines"},
    {10, 1014, nullptr, "utilities-transform|spaghetti"},
    {10, 1016, nullptr, "utilities-transform|mergeall"},
    {10, 1008, nullptr, "utilities-transform|polystolines"},
    {0, 1009, nullptr, "utilities-transform|polystolinesgood"},
    {0, 1010, nullptr, "utilities-transform|polystolinesbad"},
    {10, 1011, nullptr, "utilities-transform|shift"},
    {10, 1012, nullptr, "utilities-transform|stretch"},
    {10, 1017, nullptr, "utilities-transform|square"},
    {6, 601, "clip to box", "utilities-vector|cliptobox"},
    {6, 602, "clip to polygons", "utilities-vector|cliptopoly"},
    {8, 801, "from polygons", "utilities-vector|inheritfrompoly"},
    {8, 802, "from lines (mid-points)", "utilities-vector|inheritfrompoint"},
    {8, 803, "from points", "utilities-vector|inheritfrompoint"},
    {9, 901, "from points and lines", ""},
    {9, 902, "internal polygon buffers", ""},
    {9, 903, "external polygon buffers", ""},
    {11, 1105, "set all default captions", "utilities-vectorlabels|set"},
    {11, 1101, "rotate labels", "utilities-vectorlabels|rotate"},
    {11, 1102, "shift labels", "utilities-vectorlabels|shift"},
    {11, 1103, "set justification of labels", "utilities-vectorlabels|justify"},
    {11, 1104, "thin default captions", "utilities-vectorlabels|thin"},
    {11, 1107, "ensure polygon labels are inside", ""},
    {11, 1109, "restore labels to their default positions", ""},
    {11, 1108, "set line labels along line", ""},
    {11, 1110, "set labels to \"what3words\" values", ""},
    {11, 1111, "set arrows to one type", ""},
    {16, 1602, nullptr, "utilities-transform|pointstotext"},
    {16, 1601, nullptr, "utilities-transform|texttopoints"},
    {16, 1603, nullptr, "utilities-transform|textheight"},
    {16, 1604, nullptr, "utilities-transform|textrotation"},
    {16, 1605, nullptr, "utilities-transform|textjustify"},
    {14, 1401, "uniform spacing", ""},
    {14, 1402, "existing vertices preserved", ""},
};

struct TvecSectionVP {
  int32_t id;
  const char* caption;
  const char* help;
};

constexpr TvecSectionVP kSectionsVP[] = {
    {1, "Import vector file", ""},
    {2, "Export vector file", ""},
    {3, "Extract objects", "utilities-vector|extract"},
    {5, "Polygon topology", "utilities-vector|topo"},
    {10, "Transform", ""},
    {6, "Clip", "utilities-vector|clip"},
    {7, "Intersect two files of polygons", "utilities-vector|intersect"},
    {8, "Inherit attributes", "utilities-vector|inherit"},
    {9, "Buffer zones", ""},
    {11, "Amend labels", "utilities-vectorlabels|amend"},
    {16, "Amend text objects", ""},
    {13, "Merge two DRA files", ""},
    {12, "Eliminate duplicate records in a DRA file", ""},
    {14, "Resample lines", ""},
    {15, "Generate cells", ""},
};

// The pop-up help key of a row, or none.
const char* popUpHelpVP(int32_t id) {
  switch (id) {
  case 501:
    return "utilities-vector|topotidy";
  case 502:
    return "utilities-vector|heirarchy2";
  case 504:
    return "utilities-vector|merge";
  case 1101:
    return "utilities-vectorlabels|rotate";
  case 1102:
    return "utilities-vectorlabels|shift";
  case 1103:
    return "utilities-vectorlabels|justify";
  case 1104:
    return "utilities-vectorlabels|thin";
  case 1105:
    return "utilities-vectorlabels|set";
  case 1108:
    return "utilities-vectorlabels|line";
  default:
    return "";
  }
}

} // namespace

Tvecpanel::Tvecpanel(Tcontrol* owner, TsidePage* page) : Tsidemenu(owner), sidePage(page) {
  chooseFile = [](int32_t sx, int32_t sy, const std::string& title, std::string& file) {
    Tpick p;
    if (!title.empty()) p.caption = title;
    if (!p.Open(sx, sy, "dra", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  for (const TvecSectionVP& s : kSectionsVP) {
    Tsidemenuitem* row = add(os.wd("utility", s.caption), s.id);
    row->helpString = s.help;
    row->menu->topid = s.id;
    if (s.id == 1 || s.id == 2)
      markRowNotAvailableYet(*row, os.wd("utility", "Vector import and export"));
    TmenuItem3* parent = nullptr;
    for (const TvecRowVP& r : kRowsVP) {
      if (r.section != s.id && !(r.section == 0 && parent && s.id == 10)) continue;
      const std::string caption = r.caption ? os.wd("utility", r.caption) : VecCodetoStr(r.id);
      TmenuItem3* mi = r.section == 0 ? parent->add(caption, r.id) : row->menu->add(caption, r.id);
      mi->hint = r.help;
      if (r.id == 1008) parent = mi;
      if ((r.id == 301 || r.id == 302) && !makeExtractPage) {
        mi->enabled = false;
        mi->prompt = os.wd("utility", "waits for the criteria and split pages");
      }
      if (r.id == 1110) {
        mi->enabled = false;
        mi->prompt = os.wd("utility", "waits for the what3words service");
      }
    }
  }
  SetBounds(Left(), Top(), Width(), naturalHeight());
  vp = new TviewPanel(this);
  vp->Hide();
  vp->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  onClick = [this](Tcontrol* s) { doClick(s); };
  Tsidemenu::onClose = [this](Tcontrol*) { doClose(); };
}

Tvecpanel::~Tvecpanel() {
  // The page may have freed its pop-out already.
  TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
  if (param) param->sidepopOut = out;
  if (preview) preview->setPP(nullptr);
  generatePanel.reset();
  freeExtract();
  util.reset(); // frees its panel
  g.reset();
  if (preview && Tcontrol::FromHandle(preview->Handle()) == preview) delete preview;
}

void Tvecpanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void Tvecpanel::placePreview() {
  if (!sidePage) return;
  if (!preview) {
    preview = new TviewScroll(sidePage);
    preview->Hide();
  }
  const int32_t left = sidePage->sidebar() ? sidePage->sidebar()->Width() : 0;
  preview->SetBounds(left, 0, std::max(os.gp(100), sidePage->ClientWidth() - left),
                     std::max(os.gp(100), sidePage->ClientHeight()));
}

void Tvecpanel::host(TviewPanel* panel) {
  placePreview();
  if (!preview) return;
  if (preview->viewPanel() != panel) preview->setPP(panel);
  if (g) panel->initView(*g);
  // The next update fits the strip to the drawing's extent.
  preview->first = true;
  preview->Show();
  preview->updateView(nullptr);
  log("preview shows " + std::to_string(g ? g->count() : 0) + " objects");
}

void Tvecpanel::showPopOut(Tcontrol* panel, const std::string& caption) {
  if (!sidePage || !sidePage->popOut()) return;
  TsidePopOut* out = sidePage->popOut();
  out->caption = caption;
  out->setwin(panel);
  out->onClose = [this](Tcontrol*) { doClose(); };
  out->show(fx, fy);
  out->BringToFront();
}

void Tvecpanel::makeEngine() {
  if (util) return;
  param = new TvecParam(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  param->Hide();
  util = std::make_unique<TutilityVec>(std::make_unique<TvecParamLink>(param));
  param->utilVec = util.get();
  param->holder = &g;
  param->onMessage = onMessage;
}

void Tvecpanel::doClick(Tcontrol*) {
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
  }
  if (top == 0) top = id;
  run(top, id);
}

void Tvecpanel::run(int32_t topid, int32_t id) {
  log("vector row " + std::to_string(topid) + " " + std::to_string(id));
  if (sidePage && sidePage->popOut()) sidePage->popOut()->Hide();
  if (sidebar) sidebar->setInfoText(std::string());
  ftopidNow = topid;
  fidNow = id;
  if (topid == vec_generate) {
    if (preview) preview->Hide();
    g.reset();
    generatePanel =
        std::make_unique<TgeneratePanel>(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    generatePanel->sidePopOut = sidePage ? sidePage->popOut() : nullptr;
    fy = (sidePage ? sidePage->ClientToScreen({0, 0}).y : 0) + os.gp(4);
    showPopOut(generatePanel.get(), os.wd("utility", "Generate cells"));
    highlight(vec_generate);
    return;
  }
  if (topid == 1 || topid == 2 || id == vec_labelWhat3Words) return;
  std::string file;
  const std::string title = topid == vec_inherit      ? os.wd("utility", "Choose target file")
                            : topid == vec_mergefiles ? os.wd("utility", "Choose first file")
                                                      : std::string();
  if (!chooseFile || !chooseFile(fx, fy, title, file)) return;
  if (topid == vec_extract)
    doExtract(id, file);
  else
    runEngine(topid, id, file);
}

void Tvecpanel::freeExtract() {
  if (vps && preview && preview->viewPanel() == vps) preview->setPP(nullptr);
  extractPanel.reset();
  if (vps) {
    delete vps;
    vps = nullptr;
  }
}

bool Tvecpanel::doExtract(int32_t code, const std::string& file) {
  std::string why;
  if (!vecFileUsable(vec_extract, code, file, why)) {
    message(why);
    clearSel();
    return false;
  }
  auto d = std::make_unique<TgobArray>();
  if (!readDrawingFile(*d, file) || d->count() == 0) {
    message(file + ": " +
            std::string(d->count() == 0 ? "this file holds no objects" : "cannot be read"));
    clearSel();
    return false;
  }
  ftopidNow = vec_extract;
  fidNow = code;
  fname = file;
  g = std::move(d);
  for (int32_t i = 0; i < g->count(); ++i)
    if (Tgob* ob = g->getItem(i)) ob->state = gob_normal;
  if (!vps) {
    vps = new TviewPanelSelect(this);
    vps->Hide();
    vps->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  }
  if (!extractPanel) {
    extractPanel =
        std::make_unique<TextractPanel>(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    extractPanel->onUpdate = [this](void*) { doNeedRedraw(nullptr); };
    extractPanel->onMessage = onMessage;
  }
  extractPanel->setcode(code);
  extractPanel->setG(g.get());
  if (code == vec_extractobs)
    vps->onselect = [this](void*) {
      if (extractPanel && vps) extractPanel->doSelect(*vps);
    };
  else
    vps->onselect = nullptr;
  if (sidebar) sidebar->setPopUpInfoText(sideHelpValue("utilities-vector|extract2"));
  host(vps);
  showPopOut(extractPanel.get(), os.wd("utility", "Extract objects"));
  extractPanel->Show();
  highlight(vec_extract);
  log("extract " + std::to_string(code) + " of " + std::to_string(g->count()) + " objects");
  return true;
}

bool Tvecpanel::runEngine(int32_t topid, int32_t id, const std::string& file) {
  std::string why;
  if (!vecFileUsable(topid, id, file, why)) {
    message(why);
    clearSel();
    return false;
  }
  if (const char* key = popUpHelpVP(id); *key && sidebar)
    sidebar->setPopUpInfoText(sideHelpValue(key));
  makeEngine();
  ftopidNow = topid;
  fidNow = id;
  fname = file;
  // The engine works in the project's coordinate system.
  util->projType = project ? project->projType : 0;
  util->epsgCode = project && project->layers ? project->layers->epsgCode : 0;
  util->onNeedRedraw = [this](TutilityVec* s) { doNeedRedraw(s); };
  param->onFileChanged = [this](void* d) { doFileChanged(static_cast<TgobArray*>(d)); };
  param->sidepopOut = sidePage ? sidePage->popOut() : nullptr;
  param->vpb = nullptr;
  if (id == vec_cliptobox) {
    if (!vpb) {
      vpb = new TviewPanelBox(this);
      vpb->Hide();
      vpb->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
    }
    vpb->onChanged = [this](void* s) {
      if (param) param->doChanged(s);
    };
    param->vpb = vpb;
  }
  if (!util->step1(topid, id, file, g)) {
    message(file + ": " +
            std::string(topid == vec_topology ? "this file does not contain any polygons"
                                              : "this file holds no objects"));
    return false;
  }
  if (id == vec_cliptobox) {
    vpb->extent = {util->clipx1, util->clipy2, util->clipx2, util->clipy1};
    host(vpb);
  } else {
    host(vp);
  }
  showPopOut(param, util->title());
  param->Show();
  highlight(topid);
  return true;
}

void Tvecpanel::doNeedRedraw(TutilityVec*) {
  if (!preview || !preview->viewPanel()) return;
  preview->viewPanel()->redraw();
  preview->viewPanel()->refresh();
  preview->Invalidate();
}

void Tvecpanel::doFileChanged(TgobArray*) {
  TviewPanel* p = fidNow == vec_cliptobox && vpb ? vpb : vp;
  host(p);
}

void Tvecpanel::doDraw(Tview* view) {
  if (!view || !view->canvas) return;
  Tcanvas& c = *view->canvas;
  TgobArray* d = g.get();
  if (util && (ftopidNow == 5 || ftopidNow == 7 || ftopidNow == 8 || ftopidNow == 9 ||
               ftopidNow == 12 || ftopidNow == 13))
    d = util->getG();
  if (param && util && ftopidNow == vec_topology) param->setView(view);
  TviewPanel* panel = preview ? preview->viewPanel() : vp;
  if (!d || !panel) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view->bounds(x1, y1, x2, y2);
  // The extract's states are its selection: objects not taken are drawn as
  // ghosts, and those outside the view keep their state for the save.
  const bool extract = ftopidNow == vec_extract && extractPanel;
  const bool takeAll = extract && (!extractPanel->selectPage || extractPanel->selectPage->getall());
  for (int32_t i = 0; i < d->count(); ++i)
    if (Tgob* ob = d->getItem(i)) {
      const bool inView = ob->x1 <= std::max(x1, x2) && ob->x2 >= std::min(x1, x2) &&
                          ob->y1 <= std::max(y1, y2) && ob->y2 >= std::min(y1, y2);
      if (!extract)
        ob->state = inView ? gob_select : gob_hidden;
      else if (inView && takeAll)
        ob->state = gob_select;
      else if (inView && ob->state != gob_select)
        ob->state = gob_normal;
    }
  // Ghost pass: the second file, the untransformed copy, then objects drawn
  // as ghosts, each in its own style with every colour the ghost colour.
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0xDCDCDC);
  c.Pen.Color = clSilver;
  c.Pen.Style = psSolid;
  c.Font.Color = clSilver;
  TmicroStyle* ms = systemStyles;
  double keepSymbolSize = 0;
  if (ms) {
    ms->ghost = true;
    ms->ghostColour = 0xFAFAFA;
    keepSymbolSize = ms->fsd->symbol->size;
    ms->fsd->symbol->size = 1.5;
  }
  auto ghostOne = [&](Tgob& ob) {
    if (ms) ms->Draw(*view, ob);
  };
  auto ghost = [&](TgobArray* a) {
    if (!a) return;
    for (int32_t i = 0; i < a->count(); ++i)
      if (Tgob* ob = a->getItem(i)) ghostOne(*ob);
  };
  if (util && ftopidNow == vec_intersect) ghost(util->g2());
  if (util && ftopidNow == vec_transform) ghost(util->original());
  for (int32_t i = 0; i < d->count(); ++i)
    if (Tgob* ob = d->getItem(i); ob && ob->state == gob_normal) ghostOne(*ob);
  // Normal pass.
  if (ms) {
    ms->ghostColour = 0xDCDCDC;
    ms->ghost = false;
  }
  c.Brush.Color = clYellow;
  c.Pen.Color = clBlack;
  c.Font.Color = clBlack;
  for (int32_t i = 0; i < d->count(); ++i)
    if (Tgob* ob = d->getItem(i); ob && ob->state == gob_select) panel->drawgob(*ob, false);
  if (util) util->Draw(*view);
  if (ms) ms->fsd->symbol->size = keepSymbolSize;
}

void Tvecpanel::doClose() {
  if (sidebar) sidebar->setPopUpInfoText(std::string());
  if (sidePage && sidePage->popOut()) {
    TsidePopOut* out = sidePage->popOut();
    out->Hide();
    out->onClose = nullptr;
    out->setwin(nullptr);
  }
  if (preview) {
    preview->Hide();
    preview->setPP(nullptr);
  }
  generatePanel.reset();
  freeExtract();
  if (util && param) {
    // The engine keeps no view of the drawing freed below.
    std::unique_ptr<TgobArray> none;
    param->supress = true;
    util->step1(0, 0, std::string(), none);
    param->supress = false;
  }
  g.reset();
  clearSel();
  highlight(-1);
  log("vector command closed");
}

} // namespace korvane
