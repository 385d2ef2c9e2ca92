// TdrawMan: creation, the current style and automatic id of new objects,
// and the edit panel's new-object flow (open, finish, delete).
#include "view/r_drawMan.h"

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice.h"
#include "layers/r_vecDraw.h"
#include "project/r_project.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "view/r_drawTool.h"
#include "view/r_editActions.h"
#include "view/r_editTool.h"
#include "view/r_groupLabels.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_picker.h"
#include "view/r_selectTool.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {
constexpr int32_t kDrawManNewState = 4; // state of an object just made by a tool

std::string dmJoin(const std::string& dir, const char* name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}
} // namespace

TdrawMan::TdrawMan(TmicroStyle* ms, TgobArray* g_, const std::string& configDir)
    : TzqObject(""), fms(ms), g(g_) {
  const std::string dir = configDir.empty() ? osFiles().configdir() : configDir;
  // A first start takes the program folder's style set; a failed copy
  // leaves the engine below with an empty set.
  const std::string stylesFile = dmJoin(dir, "styles.ini");
  const std::string shipped = dmJoin(osFiles().basedir(), "styles.ini");
  if (!osFiles().FileExists(stylesFile) && osFiles().FileExists(shipped))
    (void)osFiles().copyfile(shipped, stylesFile);
  if (!fms) {
    ownedMs = std::make_unique<TmicroStyle>(stylesFile);
    fms = ownedMs.get();
    stylesOwned = true;
  }
  bul = std::make_unique<TbackUpLive>(dmJoin(dir, "backUpLive.db"));
  bul->setG(g);
  // Undo and redo of the whole program go through this store.
  if (project) project->bul = bul.get();
  ftoolMan = std::make_unique<TtoolMan>(bul.get(), g, dir);
  ftoolMan->fms = fms;
  // Undo, redo and restore redraw the live layer.
  bul->onNeedRedraw = [this](TzqObject* sender) { ftoolMan->RedrawLive(sender); };
  ftoolMan->onNewObject = [this](TzqObject* sender) {
    if (auto* ob = dynamic_cast<Tgob*>(sender)) doNewObject(*ob);
  };
  ftoolMan->onStartLine = [this](TzqObject*) { doStartLine(); };
  // The brushes: a stroke may merge or remove polygons, so a selection of
  // the live drawing is dropped before it; polygons it changed move the live
  // layer's bounds and mark it changed.
  ftoolMan->onPreChange = [this](TzqObject*) { dropLiveSelection(); };
  ftoolMan->onModifyObject = [this](TzqObject*) { liveBoundsChanged(); };
  ftoolMan->snapperRef().onDelete = [this](Tgob* ob) { doDelete(ob); };
  ftoolMan->onEditMarker = [this](TzqObject*) { doEditMarker(); };
  ftoolMan->onRedrawLivelayer = [this](TzqObject*) { doredrawLive(); };
  ftoolMan->onRightClick = [this](TzqObject*) { doRightClick(); };
  ftoolMan->onTextBounds = [this](TzqObject* s) {
    if (auto* ob = dynamic_cast<Tgob*>(s)) doTextBounds(*ob);
  };
  bindEditTool();
  ftoolMan->liveManRef().onDrawLiveGob = [this](TzqObject* s) { doDrawLiveGob(s); };
  // The attribute picker copies the live layer's data link fields.
  ftoolMan->liveDataLink = [this]() -> TdataLinkLite* {
    return live ? live->dataLink.get() : nullptr;
  };
  ftoolMan->liveManRef().onDrawLiveCaption = [this](TzqObject* s) {
    if (auto* v = dynamic_cast<Tview*>(s)) doDrawLiveCaption(*v);
  };
}

// The edit tool's events reach the caption editor and the object edit panel;
// the manager's edit-mode seams reach the edit tool, made on first need.
void TdrawMan::bindEditTool() {
  ftoolMan->onEditLabel = [this](TzqObject* s) {
    if (auto* ob = dynamic_cast<Tgob*>(s)) doEditLabel(*ob);
  };
  ftoolMan->onEditMode = [this](TgobArray& set) {
    std::vector<Tgob*> objects;
    for (Tgob* o : set.a)
      if (o) objects.push_back(o);
    if (auto* e = dynamic_cast<TeditOps*>(ftoolMan->ops(tk_edit))) {
      if (objects.empty())
        e->onModifyGob = nullptr;
      else
        e->onModifyGob = [this](TzqObject* s) {
          if (auto* ob = dynamic_cast<Tgob*>(s); ob && ge) ge->gobModified(*ob);
        };
    }
    doEditMode(objects);
  };
  onIntoEditMode = [this](Tgob& ob) {
    // The caption editor is reached from the edit tool; the tool is chosen
    // (and so made) when another one is in force.
    if (ftoolMan->tool() != tool_edit) ftoolMan->settool(tool_edit);
    if (auto* e = dynamic_cast<TeditOps*>(ftoolMan->ops(tk_edit))) e->intoEditMode(ob);
  };
  takePendingTool = [this]() {
    auto* e = dynamic_cast<TeditOps*>(ftoolMan->ops(tk_edit));
    if (!e) return 0;
    const int32_t t = e->pendingTool;
    e->pendingTool = 0;
    return t;
  };
  onQuitEdit = [this]() {
    if (auto* e = dynamic_cast<TeditOps*>(ftoolMan->ops(tk_edit))) e->doQuitEdit(e);
  };
  onDeleteEdit = [this]() {
    if (auto* e = dynamic_cast<TeditOps*>(ftoolMan->ops(tk_edit))) e->doDeleteEdit(e);
  };
}

TdrawMan::~TdrawMan() {
  ftoolMenu.reset();
  am.reset(); // it borrows the undo store freed below
  ge.reset();
  ftoolMan.reset();
  // The project must not keep the store freed here.
  if (project && project->bul == bul.get()) project->bul = nullptr;
  bul.reset();
  ownedMs.reset();
}

void TdrawMan::setms(TmicroStyle* ms) {
  fms = ms;
  ftoolMan->fms = ms;
}

void TdrawMan::setPanel(TviewPanel* panel) {
  fpanel = panel;
  ftoolMan->setpanel(panel);
  if (panel && onPaletteView) onPaletteView(panel->view());
}

void TdrawMan::applyCurrentStyle(Tgob& ob) {
  if (!live || !live->styleChoice) return;
  TstyleChoice& sc = *live->styleChoice;
  TmicroStyle* ms = sc.getms();
  if (!ms) return;
  // Types other than the four with a current style keep their style.
  if (std::string(styleUidKey(ob.obType())).empty()) return;
  seterr("err1");
  TmicroLibrary& lib = ms->library();
  const int32_t at = lib.findOrDefault(currentStyleUid(ftoolMan->toolsini(), ob.obType()));
  if (at < 0 || at >= lib.getcount()) return;
  const TmicroLibraryItem* item = lib.getItem(at);
  if (!item) return;
  seterr("err2");
  if (sc.option == 2 || sc.option == 3) {
    const std::string text = sc.option == 2 ? std::to_string(item->UserStyleNum) : item->name;
    // Captions, ids and attribute columns are written here; a field of the
    // data link (1000..9999) needs the link's own writer.
    if (sc.fieldid == col_caption || sc.fieldid == col_id || (sc.fieldid >= 0 && sc.fieldid <= 999))
      ob.setcol(sc.fieldid, text);
    return;
  }
  ob.styleNumber = item->UserStyleNum;
}

void TdrawMan::liveBoundsChanged() {
  if (live && g && live->count() > 0)
    if (TlayerFile* f = live->getItem(0)) {
      f->x1 = g->x1;
      f->y1 = g->y1;
      f->x2 = g->x2;
      f->y2 = g->y2;
      live->UpdateBounds();
    }
  if (onLiveChanged) onLiveChanged(this);
}

void TdrawMan::doNewObject(Tgob& ob) {
  setproc("doNewObject");
  ProcGuard guard(*this);
  ob.state = kDrawManNewState;
  applyCurrentStyle(ob);
  newObject(ob);
  liveBoundsChanged();
}

TobjectEditPanel* TdrawMan::prepareEditPanel() {
  if (!ge && onMakeEditPanel) ge = onMakeEditPanel(*this);
  return ge.get();
}

void TdrawMan::newObject(Tgob& ob) {
  setproc("newObject");
  ProcGuard guard(*this);
  TobjectEditPanel* panel = prepareEditPanel();
  if (live && live->autoId) {
    ob.setcol(col_id, live->autoIDprefix + std::to_string(live->autoIDnext));
    ++live->autoIDnext;
  }
  if (ob.obType() == o_point && fpanel) {
    const double r = 10 * fpanel->view().mp();
    if (!ob.xy.empty() && !ob.xy[0].empty()) {
      const double x = ob.xy[0][0].x, y = ob.xy[0][0].y;
      ob.x1 = x - r;
      ob.y1 = y - r;
      ob.x2 = x + r;
      ob.y2 = y + r;
    }
  }
  ftoolMan->RedrawLive(nullptr);
  if (live && live->styleChoice) ob.tipType = live->styleChoice->labelArrow;
  if (panel) panel->showGob(ob, true);
  // A right click on the map with nothing drawn finishes the new object.
  ftoolMan->snapperRef().onFinishEdit = [this](TzqObject*) { finishFromMap(); };
  layoutOpen();
}

void TdrawMan::finishFromMap() {
  // The panel's own finish is bypassed: what was typed there still goes in.
  if (ge) ge->takeTyping();
  if (ge && ge->gob()) ge->gob()->state = 0;
  finishNew();
}

void TdrawMan::endNewObject() {
  // No object is being made any more, and a right click opens the menu again.
  if (auto* d = dynamic_cast<TdrawOps*>(ftoolMan->ops(tk_draw))) d->newIndex = -1;
  Tsnapper& sn = ftoolMan->snapperRef();
  sn.onFinishEdit = nullptr;
  // The drawing tool held the new object in edit mode while it highlighted
  // it; the edit tool keeps its own edit.
  if (ftoolMan->tool() != tool_edit) sn.inEditMode = sn.inEditModePlus = false;
}

void TdrawMan::finishNew() {
  if (!ge) return;
  const bool changed = ge->changed();
  ge->hidePanel();
  endNewObject();
  if (changed) {
    ftoolMan->snapperRef().fullredrawNeeded = false;
    ftoolMan->RedrawLive(nullptr);
  }
  layoutClosed();
  ftoolMan->Refresh();
}

void TdrawMan::deleteNew() {
  if (!ge) return;
  Tgob* ob = ge->gob();
  ge->hidePanel();
  // The panel must not keep a reference to the object freed below.
  ge->dropGob();
  endNewObject();
  ftoolMan->snapperRef().fullredrawNeeded = false;
  if (ob && g) {
    const int32_t at = g->IndexOf(ob);
    if (at >= 0) g->delete_(at);
    g->updateBounds();
  }
  layoutClosed();
  ftoolMan->RedrawLive(nullptr);
  liveBoundsChanged();
}

void TdrawMan::doDelete(Tgob* ob) {
  if (!ob || !g) return;
  const int32_t at = g->IndexOf(ob);
  if (at < 0) return;
  if (ge) {
    // The panel must not keep a reference to the object freed below.
    if (ge->gob() == ob) ge->dropGob();
    ge->hidePanel();
  }
  ftoolMan->snapperRef().onFinishEdit = nullptr;
  g->delete_(at);
  g->updateBounds();
  layoutClosed();
  ftoolMan->RedrawLive(nullptr);
  liveBoundsChanged();
}

void TdrawMan::doStartLine() {
  if (!ge) return;
  ge->hidePanel();
  ftoolMan->snapperRef().onFinishEdit = nullptr;
  layoutClosed();
}

TeditLayout editPanelLayout(int32_t viewHeight, int32_t scaleHeight, int32_t toolsHeight,
                            int32_t xdivide) {
  TeditLayout l;
  l.scaleTop = viewHeight - scaleHeight - toolsHeight;
  l.paletteTop = viewHeight - toolsHeight;
  l.panelWidth = xdivide;
  l.panelHeight = l.scaleTop;
  return l;
}

void TdrawMan::layoutOpen() {
  if (!ge || !fpanel) return;
  const int32_t th = toolsHeight ? toolsHeight() : (palette ? palette->Height() : 0);
  const int32_t sh = scalePanel ? scalePanel->Height() : 0;
  const TeditLayout l = editPanelLayout(fpanel->Height(), sh, th, xdivide);
  ge->placePanel(l.panelLeft, l.panelTop, l.panelWidth, l.panelHeight);
  if (scalePanel) scalePanel->SetTop(l.scaleTop);
  if (palette) palette->SetTop(l.paletteTop);
}

void TdrawMan::layoutClosed() {
  if (!scalePanel) return;
  scalePanel->SetTop(int32_t(scalePanel->Tag));
  if (palette) palette->SetTop(scalePanel->Top() + scalePanel->Height());
}

void TdrawMan::HeightChanged() {
  if (ge && ge->isVisible()) layoutOpen();
}

TPoint captionPopupAt(TPoint cursor, int32_t w, int32_t h, const TRect& mainWindow,
                      int32_t margin) {
  TPoint at = cursor;
  if (cursor.x + w > mainWindow.right) at.x = cursor.x - w;
  if (cursor.y + h + margin > mainWindow.bottom) at.y = cursor.y - h;
  return at;
}

void TdrawMan::doEditLabel(Tgob& ob) {
  if (ob.obType() == o_text) {
    if (TobjectEditPanel* panel = prepareEditPanel()) panel->showGob(ob, false);
    ftoolMan->snapperRef().onFinishEdit = [this](TzqObject*) { finishFromMap(); };
    layoutOpen();
    return;
  }
  if (!onCaptionPopup) return;
  const char* extra = ob.obType() == o_point     ? "Edit point"
                      : ob.obType() == o_line    ? "Edit line"
                      : ob.obType() == o_polyGon ? "Edit polygon"
                                                 : "";
  TPoint cursor{0, 0};
  if (fpanel)
    cursor = fpanel->ClientToScreen(TPoint{fpanel->view().cursorx, fpanel->view().cursory});
  const TRect win = mainWindowRect ? mainWindowRect() : TRect{0, 0, 1 << 20, 1 << 20};
  const TPoint at = captionPopupAt(cursor, popupWidth, popupHeight, win, osScreen().gp(12));
  const TcaptionPopupResult r = onCaptionPopup("caption", ob.getcaption(), extra, at);
  if (r.result == 1) {
    ob.setcol(col_caption, r.text);
    ftoolMan->RedrawLive(nullptr);
  } else if (r.result == 2) {
    ob.setcol(col_caption, r.text);
    if (onIntoEditMode) onIntoEditMode(ob);
  }
}

void TdrawMan::doEditMode(const std::vector<Tgob*>& objects) {
  Tsnapper& sn = ftoolMan->snapperRef();
  if (!sn.inEditMode) {
    if (ge) ge->hidePanel();
    sn.onFinishEdit = nullptr;
    layoutClosed();
    const int32_t pending = takePendingTool ? takePendingTool() : 0;
    if (pending > 0) ftoolMan->settool(pending);
    return;
  }
  if (objects.empty() || !objects[0]) return;
  if (TobjectEditPanel* panel = prepareEditPanel()) panel->showGob(*objects[0], false);
  // A right click on the map with nothing drawn quits the edit, past the
  // panel's own finish: what was typed there still goes in.
  sn.onFinishEdit = [this](TzqObject*) {
    if (ge) ge->takeTyping();
    doFinishEdit(false);
  };
  layoutOpen();
}

void TdrawMan::doFinishEdit(bool deleteButton) {
  if (deleteButton) {
    // The object goes: the panel must not keep a reference to it.
    if (ge) ge->dropGob();
    if (onDeleteEdit) onDeleteEdit();
  } else if (onQuitEdit) {
    onQuitEdit();
  }
  if (ge) ge->hidePanel();
  ftoolMan->snapperRef().onFinishEdit = nullptr;
  layoutClosed();
}

void TdrawMan::quitEditMode() {
  if (!ge) return;
  Tsnapper& sn = ftoolMan->snapperRef();
  sn.inEditMode = sn.inEditModePlus = false;
  doEditMode({});
}

void TdrawMan::doTextBounds(Tgob& ob) {
  TmicroStyle* ms = fms;
  if (!ms && live && live->styleChoice) ms = live->styleChoice->getms();
  if (!ms || !ms->textMan) return;
  ms->textMan->LoadGobStyle(ob, nullptr);
  ms->textMan->UpdateTextBounds(ob);
}

void TdrawMan::doDrawLiveGob(TzqObject* sender) {
  setproc("doDrawLiveGob");
  ProcGuard guard(*this);
  if (!live || !live->styleChoice) return;
  TliveMan& lm = ftoolMan->liveManRef();
  if (!live->vecDraw) live->vecDraw = std::make_unique<TvecDraw>();
  TvecDraw& vd = *live->vecDraw;
  TstyleChoice& sc = *live->styleChoice;
  if (!sender) {
    seterr("prepare");
    lm.withCaptions = sc.labelVisible;
    TmicroStyle* ms = sc.getms();
    vd.ms = ms;
    if (ms) ms->showvertices = sc.showVertices;
    vd.isLiveLayer = true;
    vd.pendingStyles = nullptr;
    // A linked table whose file changed is read again before the objects draw.
    if (sc.dataLink) sc.dataLink->StartRedraw();
    TstyleChoice* psc = &sc;
    vd.onWantStyle = [psc](TzqObject* s) { psc->doWantStyle(s); };
    vd.onWantCaption = [psc](TzqObject* s) { psc->doWantCaptions(s); };
    vd.wantLabels = !sc.labelOptions.empty();
    lm.withGrouplabels = sc.labelBackground == 2 || sc.labelBackground == 3;
    if (lm.withGrouplabels && lm.groupLabels) {
      r_groupLabels::TgroupLabels& gl = *lm.groupLabels;
      gl.labelOptions = &sc.labelOptions;
      gl.fontMM = sc.labelCircleDia / 4;
      gl.labelType = sc.labelBackground;
      gl.scale = live->viewScale();
      gl.ownerText = [psc](Tgob& ob, int32_t column) { return psc->groupLabelText(ob, column); };
    }
    // The drawer paints each object it draws into the overlay's id bitmap.
    lm.checksize();
    vd.idbm = lm.ptid ? lm.idbm.get() : nullptr;
    return;
  }
  if (auto* ob = dynamic_cast<Tgob*>(sender)) {
    if (vd.ms) ob->transitoryIndex = vd.GetPriority(*ob);
    return;
  }
  auto* v = dynamic_cast<Tview*>(sender);
  if (!v || !lm.pendingGob || !vd.ms) return;
  seterr("draw");
  const captionBoxRec saved = lm.pendingBox;
  vd.supressLabels = lm.withGrouplabels;
  vd.idIndex = int32_t(lm.pendingGob->index);
  vd.doDraw(*v, *lm.pendingGob);
  lm.pendingBox = saved;
}

void TdrawMan::doDrawLiveCaption(Tview& v) {
  setproc("doDrawLiveCaption");
  ProcGuard guard(*this);
  TliveMan& lm = ftoolMan->liveManRef();
  Tgob* ob = lm.pendingGob;
  if (!ob || !live || !live->styleChoice) return;
  const bool isText = ob->obType() == o_text;
  if (!lm.withCaptions && !isText) return;
  if (!live->vecDraw) live->vecDraw = std::make_unique<TvecDraw>();
  TvecDraw& vd = *live->vecDraw;
  TstyleChoice& sc = *live->styleChoice;
  captionBoxRec cb = lm.pendingBox;
  vd.pendingGob = ob;
  vd.pendingCaptions.clear();
  sc.doWantCaptions(&vd);
  cb.active = sc.labelActive();
  cb.empty = vd.pendingCaptions.empty();
  int32_t x = 0, y = 0;
  if (isText) {
    if (v.screenXY(ob->xy, x, y)) {
      cb.inx = x;
      cb.iny = y;
      cb.box = TRect{x - 4, y - 2, x + 4, y + 2};
    }
    cb.gob = ob;
    cb.circle = false;
  } else if (!cb.empty && vd.ms) {
    // The box the overlay recorded while drawing the object, laid out anew.
    captionBoxRec* recorded = nullptr;
    if (lm.findCaption(ob, recorded)) cb = *recorded;
    cb.active = sc.labelActive();
    cb.empty = false;
    cb.gob = ob;
    const TRect box = vd.doLabel(v, *ob);
    TmicroStyle& ms = *vd.ms;
    cb.inx = ms.lastInx;
    cb.iny = ms.lastIny;
    cb.fontHt = ms.lastFontHt;
    cb.circle = ms.lastLabelCircle;
    cb.linelabelmode = ms.lineLabelMode;
    cb.box = box;
    lm.updateCaptionBox(cb);
  } else {
    // No caption: a small box at the label point, for picking the object.
    if (g) g->getseed(*ob);
    v.screenXY(ob->seedx + ob->labelx, ob->seedy + ob->labely, x, y);
    cb.inx = x;
    cb.iny = y;
    cb.box = TRect{x - 12, y - 6, x + 12, y + 6};
    cb.gob = ob;
    cb.linelabelmode = 0;
    cb.circle = false;
    lm.updateCaptionBox(cb);
  }
  lm.pendingBox = cb;
}

void TdrawMan::doredrawLive() {
  setproc("doRedrawLive");
  ProcGuard guard(*this);
  TliveMan& lm = ftoolMan->liveManRef();
  if (fpanel) lm.view = &fpanel->view();
  lm.basebm = &ftoolMan->baseBm();
  lm.livebm = &ftoolMan->liveBitmap();
  lm.basebm24 = &ftoolMan->baseBm24();
  lm.livebm24 = &ftoolMan->liveBm24();
  lm.liveG = g;
  if (const TRect* area = ftoolMan->liveArea())
    lm.RedrawLive(area);
  else
    lm.RedrawLive();
  if (onLiveRedrawn) onLiveRedrawn(g);
}

void TdrawMan::doEditMarker() {
  Tsnapper& sn = ftoolMan->snapperRef();
  if (!sn.markers || !onMarkerEditor) return;
  const int32_t index = sn.snapMarker;
  if (index < 0 || index >= sn.markers->count()) return;
  TPoint at{0, 0};
  if (fpanel) at = fpanel->ClientToScreen(TPoint{fpanel->view().cursorx, fpanel->view().cursory});
  const int32_t result = onMarkerEditor(*sn.markers, index, at);
  if (result == -1) {
    sn.markers->delete_(index);
    sn.snapType = 0;
    sn.snapMarker = -1;
  }
  if (result == -1 || result == 1) ftoolMan->RedrawLive(nullptr);
}

void TdrawMan::doColourPick(int32_t colour, int32_t fillStyle) {
  auto* picker = dynamic_cast<TpickerOps*>(ftoolMan->ops(tk_picker));
  if (!picker) return;
  picker->setColour(colour);
  picker->setFill(fillStyle);
  picker->Drop();
}

// The menu is made on first need; the tool manager is the sender.
void TdrawMan::doRightClick() {
  if (!ftoolMenu && onMakeToolMenu) ftoolMenu = onMakeToolMenu(*this);
  if (ftoolMenu) ftoolMenu->doExecute(ftoolMan.get());
}

void TdrawMan::dropLiveSelection() {
  auto* so = dynamic_cast<TselectOps*>(ftoolMan->ops(tk_select));
  if (!so || so->g != g || !g) return;
  so->clearSelection();
  if (so->selectedG) so->selectedG->clearObjects();
  g->hits().clear();
}

void TdrawMan::doChangeQueryLayer(int32_t index, int32_t obType) {
  setproc("doChangeQueryLayer");
  ProcGuard guard(*this);
  TselectOps* so = dynamic_cast<TselectOps*>(ftoolMan->ops(tk_select));
  if (so && so->g)
    for (int32_t i = 0; i < so->g->count(); ++i)
      if (Tgob* ob = so->g->getItem(i)) ob->state = gob_normal;
  if (!so) {
    ftoolMan->settool(tool_select);
    so = dynamic_cast<TselectOps*>(ftoolMan->ops(tk_select));
  }
  if (!so) return;
  so->clearSelection();
  so->isLive = index < 0;
  so->g = index < 0 ? g : (queryDrawing ? queryDrawing(index) : nullptr);
  so->obType = obType;
  if (onClearSelection) onClearSelection(this);
}

} // namespace korvane
