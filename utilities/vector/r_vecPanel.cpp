// The Vector section of the Utilities tab: its menu, the dispatch of a
// chosen row, the engine command with its file checks, the cell generator,
// the preview's painting and closing a command.
#include "utilities/vector/r_vecPanel.h"

#include <span>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_project.h"
#include "formats/r_csv.h"
#include "formats/r_gpxWords.h"
#include "project/r_navKeys.h"
#include "utilities/vector/r_LLpanel.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleData.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/vector/r_extractPanel.h"
#include "utilities/vector/r_generatePanel.h"
#include "utilities/vector/r_savePanel.h"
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

struct TvecFileRowVP {
  int32_t parent; // 0: a row of the section; else the row holding it
  int32_t id;
  const char* caption; // nullptr: the file type's description
  const char* help;
};

// The rows of "Import vector file", in menu order.
constexpr TvecFileRowVP kImportRowsVP[] = {
    {0, 6, nullptr, "utilities-import vector|shp"},
    {0, 900, "Import directory of shape files", ""},
    {0, 8, nullptr, "utilities-import vector|mif"},
    {0, 7, nullptr, "utilities-import vector|dxf"},
    {0, 73, nullptr, ""},
    {73, 400, "Ordnance Survey OpenMap", ""},
    {73, 401, "Ordnance Survey VectorMap Local", ""},
    {73, 402, "Ordnance Survey MasterMap Topography", ""},
    {73, 408, "Land Registry \"Inspire\" polygons (England & Wales)", ""},
    {73, 409, "Generic GML", ""},
    {0, 211, nullptr, ""},
    {211, 501, "Ordnance Survey VectorMap Local", ""},
    {211, 500, "Generic GeoPakage", ""},
    {0, 146, nullptr, "utilities-import vector|gpx"},
    {0, 125, nullptr, "utilities-import vector|kml"},
    {0, 214, nullptr, "utilities-import vector|geojson"},
    {0, 182, nullptr, "utilities-import vector|osm"},
    {0, 27, nullptr, "utilities-import vector|csv"},
    {0, 162, nullptr, "utilities-import vector|xlsx"},
};

// The rows of "Export vector file": the target types.
constexpr TvecFileRowVP kExportRowsVP[] = {
    {0, 6, nullptr, "utilities-export vector|shp"},
    {0, 8, nullptr, "utilities-export vector|mif"},
    {0, 7, nullptr, "utilities-export vector|dxf"},
    {0, 146, nullptr, "utilities-export vector|gpf"},
    {0, 125, nullptr, "utilities-export vector|kml"},
    {0, 211, nullptr, "utilities-export vector|gpkg"},
    {0, 182, nullptr, ""},
    {0, 27, nullptr, ""},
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
  chooseImportFile = [](int32_t sx, int32_t sy, const bSet& types, std::string& file,
                        std::string& table) {
    Tpick p;
    int32_t lowest = 0;
    for (int32_t t = 0; t < 255 && !lowest; ++t)
      if (types.test(size_t(t))) lowest = t;
    if (!p.Open(sx, sy, osFileTypes().getEXT(lowest), types) || p.filename().empty()) return false;
    file = p.filename();
    table = p.table();
    return true;
  };
  chooseFolder = [](int32_t sx, int32_t sy, const std::string& title, bool allowNew,
                    std::string& folder) {
    Tpick p;
    p.allowNewDir = allowNew;
    if (!title.empty()) p.caption = title;
    if (!p.chooseDir(sx, sy, "shp", allowNew ? file_dra : file_shp) || p.path().empty())
      return false;
    folder = p.path();
    return true;
  };
  onAsk = [](const std::string& q) { return AreYouSure(q); };
  chooseSaveFile = [](int32_t sx, int32_t sy, const std::string& offered, std::string& file) {
    Tpick p;
    p.defaultPrefix = offered;
    if (!p.Save(sx, sy, "vector", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  for (const TvecSectionVP& s : kSectionsVP) {
    Tsidemenuitem* row = add(osText().wd("utility", s.caption), s.id);
    row->helpString = s.help;
    row->menu->topid = s.id;
    if (s.id == 1 || s.id == 2) {
      TmenuItem3* holder = nullptr;
      for (const TvecFileRowVP& r : s.id == 1 ? std::span<const TvecFileRowVP>(kImportRowsVP)
                                              : std::span<const TvecFileRowVP>(kExportRowsVP)) {
        std::string caption =
            r.caption ? osText().wd("utility", r.caption) : osFileTypes().fileDescription(r.id);
        if (r.id == vecImport_shapeFolder) caption += " (*.shp)";
        if (s.id == 2) caption = "DRA -> " + caption;
        TmenuItem3* mi =
            r.parent && holder ? holder->add(caption, r.id) : row->menu->add(caption, r.id);
        mi->hint = r.help;
        if (r.id == 73 || r.id == 211) holder = mi;
      }
      continue;
    }
    TmenuItem3* parent = nullptr;
    for (const TvecRowVP& r : kRowsVP) {
      if (r.section != s.id && !(r.section == 0 && parent && s.id == 10)) continue;
      const std::string caption =
          r.caption ? osText().wd("utility", r.caption) : VecCodetoStr(r.id);
      TmenuItem3* mi = r.section == 0 ? parent->add(caption, r.id) : row->menu->add(caption, r.id);
      mi->hint = r.help;
      if (r.id == 1008) parent = mi;
      if ((r.id == 301 || r.id == 302) && !makeExtractPage) {
        mi->enabled = false;
        mi->prompt = osText().wd("utility", "waits for the criteria and split pages");
      }
      if (r.id == 1110 && !threeWordsOffered()) {
        mi->enabled = false;
        mi->prompt =
            osText().wd("utility", "needs a what3words key: type it in the Help tab's preferences");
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
  savepanel.reset();
  exportPanel.reset();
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
  preview->SetBounds(left, 0, std::max(osScreen().gp(100), sidePage->ClientWidth() - left),
                     std::max(osScreen().gp(100), sidePage->ClientHeight()));
}

void Tvecpanel::host(TviewPanel* panel) {
  placePreview();
  if (!preview) return;
  if (preview->viewPanel() != panel) preview->setPP(panel);
  if (g) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (importExtent(*g, ftopidNow == 1 && importSrc.isLL, x1, y1, x2, y2))
      panel->initView(x1, y1, x2, y2);
  }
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
    fy = (sidePage ? sidePage->ClientToScreen({0, 0}).y : 0) + osScreen().gp(4);
    showPopOut(generatePanel.get(), osText().wd("utility", "Generate cells"));
    highlight(vec_generate);
    return;
  }
  if (topid == 1) {
    if (preview) preview->Hide();
    g.reset();
    if (id == vecImport_shapeFolder) {
      std::string from, to;
      if (!chooseFolder || !chooseFolder(fx, fy, std::string(), false, from)) return;
      if (!chooseFolder(fx, fy, osText().wd("utility", "Choose directory for new \"dra\" files"),
                        true, to))
        return;
      folderImport(from, to);
      return;
    }
    std::string file, table;
    if (!chooseImportFile || !chooseImportFile(fx, fy, importPickTypes(id), file, table)) return;
    startImport(id, file, table);
    return;
  }
  if (topid == 2) {
    if (preview) preview->Hide();
    g.reset();
    std::string file;
    if (!chooseFile || !chooseFile(fx, fy, std::string(), file)) return;
    startExport(id, file);
    return;
  }
  if (id == vec_labelWhat3Words) {
    if (!threeWordsOffered()) return;
    std::string file, target;
    if (!chooseFile || !chooseFile(fx, fy, "Choose file", file)) return;
    if (!chooseSaveFile || !chooseSaveFile(fx, fy, osFiles().ExtractFilePrefix(file), target))
      return;
    threeWordCaptions(file, target);
    return;
  }
  std::string file;
  const std::string title = topid == vec_inherit      ? osText().wd("utility", "Choose target file")
                            : topid == vec_mergefiles ? osText().wd("utility", "Choose first file")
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
  showPopOut(extractPanel.get(), osText().wd("utility", "Extract objects"));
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

void Tvecpanel::makeSavePanel() {
  if (savepanel) return;
  savepanel = std::make_unique<TsavePanel>(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  savepanel->Hide();
  savepanel->onUpdate = [this](void*) { importUpdate(); };
  savepanel->onResult = [this](void*) { importResult(); };
  savepanel->onclose = [this](void*) { doClose(); };
}

bool Tvecpanel::startImport(int32_t row, const std::string& file, const std::string& table) {
  setproc("doImport");
  makeSavePanel();
  const int32_t ftype = importTypeOfRow(row);
  ftopidNow = 1;
  fidNow = row;
  fname = file;
  savepanel->setcols(nullptr);
  savepanel->csv.reset();
  sheet.clear();
  savepanel->originalFtype = osFileTypes().getFileType(file);
  savepanel->saveBut->sourcePrefix = osFiles().ExtractFilePrefix(file);
  if (si) si->setStatus(file);
  std::string why, first;
  bool ok = false;
  {
    Tprogress busy(osText().wd("utility", "reading file"));
    g = std::make_unique<TgobArray>();
    savepanel->valid = true;
    if (ftype == file_csv || ftype == file_xlsx) {
      importSrc = TimportSource{};
      importSrc.row = row;
      importSrc.ftype = ftype;
      importSrc.file = file;
      std::string csvFile = file;
      ok = ftype == file_csv || sheet.make(file, table, why);
      if (ok && ftype == file_xlsx) csvFile = sheet.csv();
      if (ok) {
        savepanel->csv = std::make_unique<TGobCsv>(g.get());
        ok = savepanel->csv->setFilename(csvFile);
        if (!ok) why = "invalid file: " + file + " (" + savepanel->csv->err() + ")";
      }
      if (ok) {
        // Three-word addresses are sent only while the service is offered and
        // after the user agrees, once per import; the import then looks them
        // up off this thread.
        if (!threeWordsOffered()) savepanel->csv->wordsToPosition = nullptr;
        auto answer = std::make_shared<int>(0); // 0 not asked, 1 yes, 2 no
        savepanel->csv->ask = [this, answer](const std::string& q) {
          if (*answer == 0) {
            log("question: " + q);
            *answer = onAsk(q) ? 1 : 2;
          }
          return *answer == 1;
        };
        savepanel->setcols(&savepanel->csv->fields);
        // Columns not yet known still open the panel.
        savepanel->valid = savepanel->csv->valid && csvImport(file) && g->count() > 0;
      }
    } else {
      ok = importRead(row, file, g, importSrc, why, first);
      // what the reader skipped is told, as the table import's lines without a position are
      if (ok && !importSrc.notes.empty()) {
        std::string notes;
        for (const std::string& n : importSrc.notes) notes += (notes.empty() ? "" : "; ") + n;
        message(file + ": " + notes);
      }
    }
  }
  if (!ok) {
    if (!first.empty()) message(first);
    message(why);
    g.reset();
    savepanel->setcols(nullptr);
    savepanel->csv.reset();
    sheet.clear();
    clearSel();
    setproc("");
    return false;
  }
  savepanel->ftype = ftype;
  savepanel->setLL(importSrc.isLL);
  savepanel->setfeat(importSrc.features);
  savepanel->fname.clear();
  host(vp);
  savepanel->saveBut->setEnabled(g->count() > 0);
  savepanel->sidePopOut = sidePage ? sidePage->popOut() : nullptr;
  showPopOut(savepanel.get(), osText().wd("utility", "Save") + " " + osFileTypes().getEXT(ftype) +
                                  " " + osText().wd("utility", "as DRA file"));
  savepanel->Show();
  highlight(1);
  log("import read " + std::to_string(g->count()) + " objects, " +
      std::to_string(importSrc.features.size()) + " features from " + file);
  setproc("");
  return true;
}

bool Tvecpanel::csvImport(const std::string& file) {
  // A refused or stopped import, and lines left without a position, are told.
  const bool imported = savepanel->csv->doImport();
  if (!imported && !savepanel->csv->err().empty())
    message(file + ": " + savepanel->csv->err());
  else if (imported && !savepanel->csv->report.empty())
    message(file + ": " + savepanel->csv->report);
  return imported;
}

void Tvecpanel::importUpdate() {
  if (!savepanel || !g) return;
  if (savepanel->csv) {
    // Addresses are placed in the target system.
    if (!savepanel->csv->w3wField.empty()) {
      savepanel->csv->projType = savepanel->projType;
      savepanel->csv->epsgcode = savepanel->epsgcode;
    } else {
      savepanel->csv->projType = -1;
    }
    savepanel->valid = csvImport(importSrc.file) && g->count() > 0;
  } else if (importSrc.ftype == file_gpkg && importSrc.row == vecImport_gpkg) {
    bSet tables;
    for (int32_t i = 0; i < savepanel->listBox->Count() && i < 256; ++i)
      if (savepanel->listBox->Selected(i)) tables.set(size_t(i));
    TidStrings read;
    std::string why;
    TStrings notes;
    if (!importGpkgTables(fname, tables, *g, read, why, &notes)) {
      message(why);
    } else if (!notes.empty()) {
      // what the chosen tables could not keep is told, as after the first read
      std::string said;
      for (const std::string& n : notes) said += (said.empty() ? "" : "; ") + n;
      message(fname + ": " + said);
    }
    importSrc.notes = notes;
    log("import tables " + std::to_string(read.size()) + " of " + fname);
  }
  host(vp);
  doNeedRedraw(nullptr);
  savepanel->saveBut->setEnabled(g->count() > 0);
  log("import preview " + std::to_string(g->count()) + " objects");
}

bool Tvecpanel::importResult() {
  if (!savepanel || !g || savepanel->filename().empty()) return false;
  setproc("doImport");
  TimportSource src = importSrc;
  // A table in a degree format is converted as the panel says.
  if (savepanel->csv) src.isLL = savepanel->isLatLong();
  const TidStrings* chosen = importSrc.features.empty() ? nullptr : &savepanel->fsel;
  std::string why;
  const bool ok =
      importSave(*g, savepanel->filename(), src, chosen,
                 TimportTarget{savepanel->projType, savepanel->epsgcode}, getLL2(), why);
  savepanel->state = gob_select;
  if (!ok) {
    message(why);
    setproc("");
    return false;
  }
  if (importSrc.ftype == file_shp || importSrc.ftype == file_mif || importSrc.ftype == file_osm) {
    if (sidePage && sidePage->popOut()) sidePage->popOut()->Hide();
    done();
  }
  setproc("");
  return true;
}

bool Tvecpanel::folderImport(const std::string& sourceDir, const std::string& targetDir) {
  TfolderImport r;
  std::string why;
  auto ask = [this, &targetDir](const TStrings& existing) {
    const std::string q =
        std::to_string(existing.size()) + " " +
        osText().wd("utility", existing.size() == 1 ? "drawing file exists already in"
                                                    : "drawing files exist already in") +
        " " + targetDir + ": " + osText().wd("utility", "replace them?");
    log("question: " + q);
    return onAsk(q);
  };
  bool ok = false;
  {
    Tprogress busy(osText().wd("utility", "reading file"));
    ok = importShapeFolder(sourceDir, targetDir, ask, r, why);
  }
  if (!ok) {
    if (!why.empty()) message(why);
    log("folder import stopped");
    return false;
  }
  log("folder import wrote " + std::to_string(r.written.size()) + " files, " +
      std::to_string(r.failed.size()) + " failed");
  if (!r.failed.empty()) {
    std::string list;
    for (const std::string& f : r.failed) list += (list.empty() ? "" : "\n") + f;
    message(osText().wd("utility", "These shapefiles were not imported:") + "\n" + list);
    return false;
  }
  if (!r.written.empty()) done();
  return true;
}

bool Tvecpanel::threeWordsOffered() {
  return bool(csvThreeWords) && what3wordsOffered();
}

bool Tvecpanel::threeWordCaptions(const std::string& file, const std::string& target) {
  TgobArray d;
  if (!readDrawingFile(d, file)) {
    message(file + ": " + std::string(d.err().empty() ? "cannot be read" : d.err()));
    return false;
  }
  // Positions are sent in longitude and latitude from the project's system.
  TlatLong2 conv;
  const int32_t type = project ? project->projType : p_UKgrid;
  const int32_t code = project && project->layers ? project->layers->epsgCode : 27700;
  selectSystem(conv, TLLsystem{type, type == p_epsg ? code : ownEpsgCode({type, code})});
  TexportWords words;
  words.ask = [this](const std::string& q) {
    log("question: " + q);
    return onAsk(q);
  };
  if (!words.lookUp(d, &conv, true)) {
    message(file + ": " + words.err());
    return false;
  }
  int32_t changed = 0;
  for (int32_t i = 0; i < d.count(); ++i) {
    Tgob* ob = d.getItem(i);
    const std::string& w = words.wordsOf(i);
    if (!ob || w.empty()) continue;
    ob->fcaption = w;
    ++changed;
  }
  TwriteDra w;
  if (!w.write(d, target)) {
    message(osText().wd("utility", "could not write") + " " + target +
            (w.err().empty() ? std::string() : ": " + w.err()));
    return false;
  }
  log("three-word captions " + std::to_string(changed) + ", without an address " +
      std::to_string(words.missing) + ", saved " + target);
  std::string note = std::to_string(changed) + " " + osText().wd("utility", "captions set") + "; " +
                     std::to_string(words.missing) + " " +
                     osText().wd("utility", "positions got no address and kept their captions");
  message(note);
  done();
  return true;
}

bool Tvecpanel::startExport(int32_t ftype, const std::string& file) {
  auto d = std::make_unique<TgobArray>();
  if (!readDrawingFile(*d, file)) {
    message(file + ": " + std::string(d->err().empty() ? "cannot be read" : d->err()));
    clearSel();
    return false;
  }
  ftopidNow = 2;
  fidNow = ftype;
  fname = file;
  g = std::move(d);
  if (!exportPanel) {
    exportPanel =
        std::make_unique<TexportPanel>(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    exportPanel->Hide();
    exportPanel->onMessage = onMessage;
    exportPanel->onDone = [this] { doClose(); };
    exportPanel->onAsk = [this](const std::string& q) {
      log("question: " + q);
      return onAsk(q);
    };
  } else {
    exportPanel->fname.clear();
  }
  exportPanel->sourcePrefix = osFiles().ExtractFilePrefix(file);
  exportPanel->saveBut->sourcePrefix = exportPanel->sourcePrefix;
  exportPanel->setG(g.get());
  exportPanel->polycnt = exportPanel->linecnt = exportPanel->pointcnt = exportPanel->textcnt = 0;
  for (int32_t i = 0; i < g->count(); ++i)
    if (Tgob* ob = g->getItem(i)) {
      if (ob->fobtype == o_polyGon) ++exportPanel->polycnt;
      if (ob->fobtype == o_line) ++exportPanel->linecnt;
      if (ob->fobtype == o_point) ++exportPanel->pointcnt;
      if (ob->fobtype == o_text) ++exportPanel->textcnt;
    }
  host(vp);
  exportPanel->sidePopOut = sidePage ? sidePage->popOut() : nullptr;
  exportPanel->setType(ftype);
  showPopOut(exportPanel.get(),
             osText().wd("utility", "Export DRA to") + " " + osFileTypes().getEXT(ftype));
  exportPanel->Show();
  highlight(2);
  log("export of " + std::to_string(g->count()) + " objects to " + osFileTypes().getEXT(ftype));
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
      if (ftopidNow == 1 && savepanel)
        ob->state =
            inView && importObjectChosen(importSrc, savepanel->fsel, *ob) ? gob_select : gob_hidden;
      else if (!extract)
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
  sheet.clear();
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
