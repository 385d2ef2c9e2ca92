// The design panel's command menu.
// Operations: command, doZoom, doPopulate, doBoxmenu, boxList,
// refreshFileList, openTemplate, writeTemplate, saveTemplate,
// saveTemplateAs, addTemplateBox, newPage, addBox, setStatus.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "page/design/r_pageEdits.h"
#include "page/design/r_panelPage.h"
#include "page/design/r_papers.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/core/pl_save.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr const char* kTemplateGroup = "template";

std::string defaultTemplateFile() {
  return osFiles().configdir() + "default.template";
}

// The picker at the menu's fly-out position; the chosen file or empty.
std::string menuPick(Tsidemenu* menu, bool save, const std::string& group, int32_t type) {
  Tpick pick;
  const bool ok = save ? pick.Save(menu->screenx(), menu->screeny(), group, type)
                       : pick.Open(menu->screenx(), menu->screeny(), group, type);
  return ok ? pick.filename() : std::string();
}

// A box's place on the paper, in mm from its left and top edges.
struct TpaperRect {
  double left, top, width, height;
  bool meets(const TpaperRect& o) const {
    return left < o.left + o.width && o.left < left + width && top < o.top + o.height &&
           o.top < top + height;
  }
  bool holds(const TpaperRect& o) const {
    return o.left >= left && o.top >= top && o.left + o.width <= left + width &&
           o.top + o.height <= top + height;
  }
};

// The place nearest (left, top) where a box of `width` by `height` lies
// inside `within` and meets none of `others` (edges may touch), tried on a
// 5 mm grid from within's corner; false, left and top unchanged, when there
// is none.
bool freePlace(const TpaperRect& within, double width, double height,
               const std::vector<TpaperRect>& others, double& left, double& top) {
  const auto fits = [&](double l, double t) {
    const TpaperRect r{l, t, width, height};
    return within.holds(r) && std::none_of(others.begin(), others.end(),
                                           [&](const TpaperRect& o) { return r.meets(o); });
  };
  if (fits(left, top)) return true;
  constexpr double step = 5;
  bool found = false;
  double bestL = left, bestT = top, best = 0;
  for (double t = within.top; t + height <= within.top + within.height; t += step)
    for (double l = within.left; l + width <= within.left + within.width; l += step) {
      const double d = (l - left) * (l - left) + (t - top) * (t - top);
      if ((found && d >= best) || !fits(l, t)) continue;
      found = true;
      best = d;
      bestL = l;
      bestT = t;
    }
  if (!found) return false;
  left = bestL;
  top = bestT;
  return true;
}

// Moves `box`, a new child of the paper at its centred place, to where it
// covers no other box when there is room: on the map box its centred place
// lies in, beside the boxes on that map; elsewhere on the paper, beside every
// box. Else it stays where it is. The boxes inside `box` (a template's) are
// no others.
void placeNewBox(Tfurniture* f, Tpageitem* box) {
  Tpageitem* root = f->root.get();
  const auto inBox = [box](Tpageitem* b) {
    for (Tpageitem* q = b; q; q = q->parent)
      if (q == box) return true;
    return false;
  };
  std::vector<Tpageitem*> others;
  for (Tpageitem* b : f->preorder(root, false))
    if (b != root && !inBox(b)) others.push_back(b);
  const auto paperRect = [root](Tpageitem* b) {
    return TpaperRect{b->getx() - root->leftmm, root->fheight - b->gety() - root->topmm, b->fwidth,
                      b->fheight};
  };
  const TpaperRect centred = paperRect(box);
  TpaperRect within{0, 0, root->fwidth, root->fheight};
  Tpageitem* onMap = nullptr;
  for (Tpageitem* b : others)
    if (b->ftype == t_map && paperRect(b).holds(centred)) {
      onMap = b;
      within = paperRect(b);
    }
  std::vector<TpaperRect> avoid;
  for (Tpageitem* b : others)
    if (b != onMap && !(onMap && b->ftype == t_map)) avoid.push_back(paperRect(b));
  double left = centred.left, top = centred.top;
  if (freePlace(within, centred.width, centred.height, avoid, left, top)) {
    box->leftmm += left - centred.left;
    box->topmm += top - centred.top;
  }
  log("page box placed " + osNumbers().DoubleToStrUK(left, 1) + " " +
      osNumbers().DoubleToStrUK(top, 1));
}

} // namespace

std::string TypeName(int32_t type) {
  const char* name = "";
  switch (type) {
  case 0:
    name = "page";
    break;
  case t_blank:
    name = "blank panel";
    break;
  case t_map:
    name = "map collar";
    break;
  case t_rtf:
    name = "rich text";
    break;
  case t_north:
    name = "north point";
    break;
  case t_scale:
    name = "scale";
    break;
  case t_text:
    name = "text";
    break;
  case t_legend:
    name = "legend";
    break;
  case t_image:
    name = "image";
    break;
  case t_doc:
    name = "document";
    break;
  default:
    return std::string();
  }
  return osText().wd("furniture", name);
}

void TtemplatePanel::failed(const std::string& what, const std::string& why) {
  log(what + ": " + why);
  if (onFailure) onFailure(what, why);
}

// The canvas lets go of the boxes it points at before the page's boxes go.
void TtemplatePanel::forgetBoxes() {
  if (!tv) return;
  tv->fover = tv->priorOver = tv->boxmenuItem = nullptr;
}

void TtemplatePanel::setStatus(const std::string& text) {
  if (si) si->setStatus(text);
}

std::vector<Tpageitem*> TtemplatePanel::boxList() const {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return {};
  return f->preorder(f->root.get(), true);
}

void TtemplatePanel::refreshFileList() {
  if (!openSmi) return;
  openSmi->menu->clear();
  const TStrings files =
      recent ? recent->recentFilesOfType(kTemplateGroup, file_template) : TStrings();
  if (files.empty()) return;
  TmenuItem3* browse = openSmi->menu->add(osText().wd("general", "Browse"), 1);
  browse->endOfGroup = true;
  for (const std::string& f : files) openSmi->menu->add(f, 2)->hint = f;
}

void TtemplatePanel::doPopulate(Tsidemenuitem* row) {
  if (!row) return;
  row->menu->clear();
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return;
  Tpageitem* sel = f->selected();
  const bool isBox = sel && sel != f->root.get();
  if (row->id == pm_select) {
    const std::vector<Tpageitem*> boxes = boxList();
    for (size_t i = 0; i < boxes.size(); ++i) {
      const std::string caption = i == 0 ? osText().wd("page", "page")
                                         : TypeName(boxes[i]->ftype) + " " + std::to_string(i + 1);
      row->menu->add(caption, int64_t(i + 1));
    }
  } else if (row->id == pm_retype && isBox) {
    struct TtypeDef {
      const char* caption;
      int32_t type;
      const char* help;
    };
    constexpr TtypeDef kTypes[] = {{"plain panel", t_blank, "page-design|plain"},
                                   {"north point", t_north, "page-design|north"},
                                   {"scale bar", t_scale, "page-design|scale"},
                                   {"image", t_image, "page-design|image"},
                                   {"text", t_rtf, "page-design|richtext"},
                                   {"document", t_doc, "page-design|doc"},
                                   {"legend", t_legend, "page-design|legend"},
                                   {"map", t_map, "page-design|map"}};
    for (const TtypeDef& d : kTypes)
      if (d.type != sel->ftype)
        row->menu->add(osText().wd("page", d.caption), d.type)->hint = d.help;
  } else if (row->id == pm_order && isBox && sel->parent) {
    const Tpageitem* parent = sel->parent;
    const int32_t at = parent->indexOf(sel), last = parent->getCount() - 1;
    row->menu->add(osText().wd("page", "Send to back"), 1)->enabled = at > 0;
    row->menu->add(osText().wd("page", "Bring to top"), 2)->enabled = at < last;
    row->menu->add(osText().wd("page", "Send back one"), 3)->enabled = at > 0;
    row->menu->add(osText().wd("page", "Bring up one"), 4)->enabled = at < last;
  }
}

void TtemplatePanel::doBoxmenu(TmenuItem3* item) {
  if (!tv) return;
  Tpageitem* box = nullptr;
  if (item && item->id >= 1) {
    const std::vector<Tpageitem*> boxes = boxList();
    if (size_t(item->id) <= boxes.size()) box = boxes[size_t(item->id - 1)];
  }
  if (box == tv->boxmenuItem) return;
  tv->boxmenuItem = box;
  tv->Invalidate();
}

void TtemplatePanel::doZoom(int32_t id) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return;
  Tview& v = *tv->view;
  if (id == 1) {
    zoomto(f->root.get());
    return;
  }
  if (id == 2) {
    zoomto(fp && fp != f->root.get() ? fp : f->root.get());
    return;
  }
  if (id < 25 || id > 400) return;
  f->magnify = id / 100.0;
  v.setscale(100.0 / id);
  if (tp) tp->updatescroll();
  tv->redraw(true);
  tv->Invalidate();
  showZoom();
}

void TtemplatePanel::newPage(int32_t kind) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f) return;
  setP(f->root.get());
  fname.clear();
  updatemenu();
  setStatus(osText().wd("utility", "New template"));
  f->mapBox.reset();
  forgetBoxes();
  f->LoadNewpage();
  Tpageitem* map = nullptr;
  if (kind == 20 || kind == 21) {
    Tpageitem* root = f->root.get();
    map = root->getItem(root->add(t_map));
    map->leftmm = map->topmm = 10;
    map->fwidth = std::max(10.0, root->fwidth - 20);
    map->fheight = std::max(10.0, root->fheight - 20);
    if (kind == 21) map->mapData->collarType = c_none;
    if (mapScale > 0) {
      map->mapData->centrex = mapViewX;
      map->mapData->centrey = mapViewY;
      map->mapData->scale = mapScale;
    }
    f->renumber();
    f->UpdateMapViews();
  }
  f->setsel(f->root.get());
  setP(f->root.get());
  zoomto(f->root.get());
  log("page new " + std::to_string(kind));
}

Tpageitem* TtemplatePanel::addBox(int32_t type) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return nullptr;
  Tpageitem* root = f->root.get();
  Tpageitem* box = root->getItem(root->add(type));
  const double fmp = tv->view->mp();
  auto quarter = [fmp](int32_t pixels) {
    return std::floor(std::round(pixels / 4.0 * fmp * 1000) / 5) * 5;
  };
  double w = quarter(tv->Width()), h = quarter(tv->Height());
  if (type == t_north) h = w = w / 4;
  if (type == t_scale) h = w / 8;
  if (!boxSizeOk(w)) w = 50;
  if (!boxSizeOk(h)) h = 50;
  box->fwidth = w;
  box->fheight = h;
  const double cx = tv->view->centrex * 1000, cy = tv->view->centrey * 1000;
  box->leftmm = std::round(cx - w / 2);
  box->topmm = std::round(root->fheight - (cy + h / 2));
  if (!positionOk(box->leftmm, root->fwidth)) box->leftmm = 10;
  if (!positionOk(box->topmm, root->fheight)) box->topmm = 10;
  placeNewBox(f, box);
  if (f->projectView) {
    box->arrowx = f->projectView->centrex;
    box->arrowy = f->projectView->centrey;
  }
  if (box->mapData && mapScale > 0) {
    box->mapData->centrex = mapViewX;
    box->mapData->centrey = mapViewY;
    box->mapData->scale = mapScale;
  }
  f->renumber();
  if (type == t_map) f->UpdateMapViews();
  f->setsel(box);
  try {
    tv->redraw(true);
  } catch (...) {
    log("add except");
  }
  tv->Invalidate();
  return box;
}

bool TtemplatePanel::openTemplate(const std::string& filename) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f) return false;
  setP(f->root.get());
  forgetBoxes();
  if (!f->LoadFromFile(filename)) {
    seterr(f->err());
    failed(osText().wd("page", "The template could not be read") + ": " + filename, f->err());
    return false;
  }
  fname = filename;
  if (recent) recent->add(kTemplateGroup, filename);
  f->mapBox.reset();
  f->renumber();
  f->UpdateMapViews();
  f->setsel(f->root.get());
  setStatus(filename);
  updatemenu();
  setP(f->root.get());
  doZoom(1);
  refreshFileList();
  changedWork();
  return true;
}

bool TtemplatePanel::writeTemplate(const std::string& filename, const std::string& dir,
                                   std::string& why) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) {
    why = "no page";
    return false;
  }
  flushPages();
  TStrings list;
  f->SaveToList(f->root.get(), dir, list);
  std::string text;
  for (const std::string& line : list) text += line + "\n";
  return platform::saveFileBytes(filename, text, why);
}

bool TtemplatePanel::saveTemplateAs(const std::string& filename) {
  std::string why;
  if (!writeTemplate(filename, osFiles().ExtractFilePath(filename), why)) {
    seterr(why);
    failed(osText().wd("page", "The template could not be saved") + ": " + filename, why);
    return false;
  }
  // The file saved becomes the template "Save template" writes.
  if (asTemplate) fname = filename;
  if (recent) recent->add(kTemplateGroup, filename);
  setStatus(filename);
  refreshFileList();
  updatemenu();
  log("template saved " + filename);
  return true;
}

bool TtemplatePanel::saveTemplate() {
  if (fname.empty()) return false;
  std::string why;
  if (!writeTemplate(fname, osFiles().ExtractFilePath(fname), why)) {
    seterr(why);
    failed(osText().wd("page", "The template could not be saved") + ": " + fname, why);
    return false;
  }
  log("template saved " + fname);
  return true;
}

bool TtemplatePanel::addTemplateBox(const std::string& filename) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return false;
  TZQini ini(filename, true);
  if (!ini.valid || !ini.sectionExists("page")) {
    seterr("the template " + filename + " cannot be read");
    failed(osText().wd("page", "The template could not be read") + ": " + filename, err());
    return false;
  }
  auto edge = [&ini](const char* key) {
    const double v = ini.readFloat("page", key, 100);
    return boxSizeOk(v) ? v : 100.0;
  };
  const double w = edge("paper width"), h = edge("paper height");
  Tpageitem* root = f->root.get();
  Tpageitem* box = root->getItem(root->add(t_template));
  // Reading the template's boxes must not take the page's own settings.
  const double snap = f->snapGrid, trim = f->trimMM, overlap = f->overlapMM;
  const bool ok = f->LoadFromIni(box, ini);
  f->snapGrid = snap;
  f->trimMM = trim;
  f->overlapMM = overlap;
  if (!ok) {
    root->delete_(box);
    f->renumber();
    seterr(f->err());
    failed(osText().wd("page", "The template could not be read") + ": " + filename, f->err());
    return false;
  }
  box->ftype = t_template;
  box->setwidth(w);
  box->setheight(h);
  const double cx = tv->view->centrex * 1000, cy = tv->view->centrey * 1000;
  box->setx(cx - w / 2);
  box->sety(cy + h / 2);
  placeNewBox(f, box);
  f->renumber();
  f->Updatesnap(box);
  f->checkParent(box);
  f->UpdateMapViews();
  f->setsel(root);
  tv->redraw(true);
  tv->Invalidate();
  return true;
}

void TtemplatePanel::command(int64_t row, int64_t id, const std::string& value) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return;
  flushPages();
  log("page command " + std::to_string(row) + " " + std::to_string(id));
  switch (row) {
  case pm_open: {
    std::string file = id == 2 ? value : std::string();
    if (file.empty()) file = menuPick(sidemenu, false, kTemplateGroup, file_template);
    if (!file.empty()) openTemplate(file);
    break;
  }
  case pm_save:
    if (asTemplate) {
      saveTemplate();
    } else if (fproject && !fproject->fname.empty()) {
      // A failed save leaves the changed mark as it was.
      if (fproject->saveAs(fproject->fname))
        clearChanged();
      else
        failed(osText().wd("page", "The project could not be saved") + ": " + fproject->fname,
               fproject->err());
    } else if (fproject) {
      const std::string file = menuPick(sidemenu, true, "project", file_geo);
      if (!file.empty() && fproject->saveAs(file)) {
        pendingprojectname = file;
        if (onNewProject) onNewProject(this);
        clearChanged();
      } else if (!file.empty()) {
        failed(osText().wd("page", "The project could not be saved") + ": " + file,
               fproject->err());
      }
    }
    break;
  case pm_saveAs: {
    const std::string file = menuPick(sidemenu, true, kTemplateGroup, file_template);
    if (!file.empty()) saveTemplateAs(file);
    break;
  }
  case pm_add: {
    const int32_t type = int32_t(id);
    if (type == t_template) {
      const std::string file = menuPick(sidemenu, false, kTemplateGroup, file_template);
      if (file.empty() || !addTemplateBox(file)) break;
    } else if (type == t_north || type == t_scale || type == t_image || type == t_rtf ||
               type == t_doc || type == t_legend || type == t_map || type == t_blank) {
      if (!addBox(type)) break;
    } else {
      break;
    }
    for (Tpageitem* c : std::vector<Tpageitem*>(boxList()))
      if (c->parent == f->root.get()) f->checkParent(c);
    f->renumber();
    setP(f->selected());
    if (type == t_image && imageT && imageT->enabled) tabs->setSel(imageT);
    changedWork();
    break;
  }
  case pm_delete: {
    Tpageitem* box = f->selected();
    if (!box || box == f->root.get() || !box->parent) break;
    Tpageitem* parent = box->parent;
    if (box->ftype == t_map) f->mapBox.reset();
    forgetBoxes();
    fp = nullptr;
    parent->delete_(box);
    f->renumber();
    f->UpdateMapViews();
    f->setsel(parent);
    setP(parent);
    tv->redraw(true);
    tv->Invalidate();
    changedWork();
    break;
  }
  case pm_zoom:
    doZoom(int32_t(id));
    break;
  case pm_saveDefault: {
    std::string why;
    if (!writeTemplate(defaultTemplateFile(), "", why))
      failed(osText().wd("page", "The template could not be saved") + ": " + defaultTemplateFile(),
             why);
    break;
  }
  case pm_editDefault:
    fname = defaultTemplateFile();
    updatemenu();
    setStatus(osText().wd("utility", "system template"));
    forgetBoxes();
    if (!osFiles().FileExists(fname) || !f->LoadFromFile(fname)) f->LoadNewpage();
    f->renumber();
    f->setsel(f->root.get());
    setP(f->root.get());
    zoomto(f->root.get());
    doZoom(1);
    break;
  case pm_retype: {
    Tpageitem* box = f->selected();
    if (!box || box == f->root.get() || id <= 0) break;
    if (box->ftype == t_map) f->mapBox.reset();
    box->setType(int32_t(id));
    box->filename.clear();
    f->UpdateMapViews();
    fp = nullptr;
    setP(box);
    tv->redraw(true);
    tv->Invalidate();
    if (id == t_image && imageT && imageT->enabled) tabs->setSel(imageT);
    changedWork();
    break;
  }
  case pm_new:
    if (id == 20 || id == 21 || id == 22) newPage(int32_t(id));
    break;
  case pm_select: {
    const std::vector<Tpageitem*> boxes = boxList();
    if (id < 1 || size_t(id) > boxes.size()) break;
    Tpageitem* box = boxes[size_t(id - 1)];
    f->setsel(box);
    tv->boxmenuItem = nullptr;
    setP(box);
    tv->redraw(true);
    tv->Invalidate();
    if (box->ftype == t_image && imageT && imageT->enabled) tabs->setSel(imageT);
    break;
  }
  case pm_order: {
    Tpageitem* box = f->selected();
    if (!box || !box->parent) break;
    log("change order " + std::to_string(id));
    Tpageitem* parent = box->parent;
    bool moved = false;
    if (id == 1) moved = parent->sendToBack(box);
    if (id == 2) moved = parent->bringToFront(box);
    if (id == 3) moved = parent->sendBackOne(box);
    if (id == 4) moved = parent->bringForwardOne(box);
    f->renumber();
    tv->redraw(true);
    tv->Invalidate();
    if (moved) changedWork();
    break;
  }
  default:
    break;
  }
  updatemenu();
}

} // namespace korvane
