// The object menu: TtoolMenu (doExecute, execute, buildMenu, doMeasureItem,
// doDrawItem) and bindToolMenu.
#include "tools_ui/r_objectMenu.h"

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "storage/r_File.h"
#include "tools_ui/r_toolDialogs.h"
#include "ui/controls/r_edit.h"
#include "view/r_editActions.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"

namespace korvane {

namespace {

constexpr int64_t omHeader = -2;
constexpr int32_t omNavy = 0x800000; // red 0, green 0, blue 128 (0x00BBGGRR)

// A header row: disabled, navy with white text.
void omHeaderRow(TmenuItem3& root, const char* caption) {
  TmenuItem3* r = root.add(osText().wd("tools", caption), omHeader);
  r->backcolour = omNavy;
  r->fontcolour = 0xFFFFFF;
  r->hint = caption;
}

TmenuItem3* omRow(TmenuItem3& root, const char* caption, int32_t id) {
  TmenuItem3* r = root.add(osText().wd("tools", caption), id);
  r->backcolour = 0xF5F5F5;
  return r;
}

// A file row with its recent-file sub-rows: "browse" (id), a separator and
// one row per file with base + its position.
void omFileRow(TmenuItem3& root, const char* caption, int32_t id, const TStrings& files,
               int32_t base) {
  TmenuItem3* r = omRow(root, caption, id);
  if (files.empty()) return;
  r->hint = "live";
  TmenuItem3* b = r->add(osText().wd("tools", "browse"), id);
  b->backcolour = 0xF5F5F5;
  r->add("-", -1);
  for (size_t i = 0; i < files.size() && i < 100; ++i) {
    TmenuItem3* f = r->add(files[i], base + int32_t(i));
    f->backcolour = 0xF5F5F5;
  }
}

// The first part's point count of an object; 0 when it has none.
int32_t omFirstPartCount(const Tgob& ob) {
  return ob.xy.empty() ? 0 : int32_t(ob.xy[0].size());
}

bool omFirstPartClosed(const Tgob& ob) {
  if (ob.xy.empty() || ob.xy[0].size() < 2) return false;
  const auto& p = ob.xy[0];
  return p.front().x == p.back().x && p.front().y == p.back().y;
}

// Whether a hit lies on a vertex (u exactly 0) at the first or last point of
// its object's first part, and that object.
Tgob* omEndHit(TgobArray& g, const Thitrec* h) {
  if (!h || h->u != 0) return nullptr;
  Tgob* ob = g.getItem(h->index);
  if (!ob || h->loop != 0) return nullptr;
  const int32_t n = omFirstPartCount(*ob);
  if (n == 0) return nullptr;
  return h->vertex == 0 || h->vertex == n - 1 ? ob : nullptr;
}

} // namespace

TtoolMenu::TtoolMenu() = default;
TtoolMenu::~TtoolMenu() = default;

bool TtoolMenu::doExecute(TzqObject* sender) {
  (void)sender;
  if (!toolMan) return false;
  ClipCursor(nullptr);
  snapper = &toolMan->snapperRef();
  selG = toolMan->liveManRef().selG;
  g = toolMan->g;
  const TPoint p = GetCursorPos();
  return execute(p.x, p.y);
}

void TtoolMenu::buildMenu(TmenuItem3& root) {
  shiftX = shiftY = 0;
  const bool editMode = snapper && snapper->inEditMode;
  const auto lineRows = [&](Tgob& ob) {
    omHeaderRow(root, "LINE");
    omRow(root, "edit object", object_edit);
    omRow(root, "delete object", object_delete);
    omRow(root, "cut live layer with line", topo_line_cut);
    omRow(root, "create buffer zone", topo_line_buffer);
    omRow(root, "reverse line", line_reverse);
    if (omFirstPartClosed(ob)) {
      omRow(root, "convert line to polygon", line_topolygon);
      return;
    }
    if (editMode || !g) return;
    ThitList& hits = g->hits();
    if (!omEndHit(*g, hits.getitem(0))) return;
    if (hits.count() == 1 && hits.getitem(0)->obType == o_line) {
      omRow(root, "extend or shorten line", lines_extend);
    } else if (hits.count() == 2) {
      const Thitrec* a = hits.getitem(0);
      const Thitrec* b = hits.getitem(1);
      if (a->obType == o_line && b->obType == o_line && omEndHit(*g, b))
        omRow(root, "join lines", lines_join);
    }
  };
  const auto polygonRows = [&](Tgob& ob) {
    omHeaderRow(root, "POLYGON");
    if (editMode) {
      omRow(root, "quit edit mode", object_edit);
      omRow(root, "delete object", object_delete);
    } else {
      omRow(root, "edit object", object_edit);
      omRow(root, "delete object", object_delete);
      omRow(root, "create buffer zone", topo_polygon_buffer);
      if (g && g->count() > 1) omRow(root, "cut live layer with polygon", topo_polygon_cut);
    }
    if (ob.xy.size() >= 2) omRow(root, "remove islands", absorb_islands);
  };
  const auto polygonTail = [&](Tgob& ob) {
    if (ob.xy.size() == 1)
      omRow(root, "convert polygon to line", vertex_split);
    else if (snapper->snapLoop > 0)
      omRow(root, "delete loop", delete_loop);
  };

  // ---- object rows ----
  Tgob* ob = nullptr;
  if (snapper && g && snapper->snapType > 0 && snapper->snapG == g)
    ob = g->getItem(snapper->snapIndex);
  if (ob) {
    const int32_t t = snapper->snapType;
    const int32_t type = ob->obType();
    if (t == snap_vertex || t == snap_text || t == snap_point) {
      if (type == o_point) {
        shiftX = -10;
        shiftY = -osScreen().gp(21);
        omHeaderRow(root, "POINT OBJECT");
        omRow(root, "edit object", object_edit);
        omRow(root, "delete object", object_delete);
        omRow(root, "specify coordinates", vertex_coord);
      } else if (type == o_text) {
        omHeaderRow(root, "TEXT OBJECT");
        omRow(root, "edit object", object_edit);
        omRow(root, "delete object", object_delete);
        omHeaderRow(root, "VERTEX");
        omRow(root, "specify coordinates", vertex_coord);
        omRow(root, "place marker", marker_place);
      } else {
        omHeaderRow(root, "VERTEX");
        omRow(root, "delete vertex", vertex_delete);
        omRow(root, "specify coordinates", vertex_coord);
        omRow(root, "place marker", marker_place);
        if (type == o_line) {
          if (snapper->snapV > 0 && snapper->snapV < omFirstPartCount(*ob) - 1)
            omRow(root, "divide line into two segments", vertex_split);
          lineRows(*ob);
        } else if (type == o_polyGon) {
          polygonRows(*ob);
          polygonTail(*ob);
        }
      }
    } else if (t == snap_line) {
      omHeaderRow(root, "LINE SEGMENT");
      omRow(root, "insert new vertex", vertex_insert);
      if (type == o_line) {
        omRow(root, "divide line into two segments", vertex_split);
        lineRows(*ob);
      } else if (type == o_polyGon) {
        polygonRows(*ob);
        polygonTail(*ob);
      }
      omRow(root, "place marker", marker_place);
    } else if (t == snap_polygon) {
      shiftX = -10;
      shiftY = -osScreen().gp(21);
      polygonRows(*ob);
    }
  }

  // ---- markers ----
  Tmarkers* mk = snapper ? snapper->markers : nullptr;
  const int32_t nm = mk ? mk->count() : 0;
  if (nm > 0) {
    omHeaderRow(root, "MARKERS");
    if (snapper->snapType == snap_marker) omRow(root, "delete marker", marker_delete);
    omRow(root, "delete all markers", markers_clear);
    if (mk->visible)
      omRow(root, "hide markers", markers_hide);
    else
      omRow(root, "show markers", markers_show);
    omRow(root, "save markers to", markers_save);
    if (nm > 1) omRow(root, "convert markers to line", markers_toline);
    if (nm > 2) omRow(root, "convert markers to polygon", markers_topoly);
  }

  // ---- selection ----
  if (selG && selG->count() > 0) {
    omHeaderRow(root, "SELECTION");
    omRow(root, "delete selection", sel_delete);
    omRow(root, "de-select", sel_deselect);
    omRow(root, "save selection as", sel_saveas);
  }

  // ---- live layer ----
  omHeaderRow(root, "LIVE LAYER");
  TStrings files;
  if (recentLiveFiles) files = recentLiveFiles();
  if (!editMode) omFileRow(root, "load file into live layer", live_load, files, 1000);
  if (g && g->count() > 0) {
    if (!editMode) {
      omFileRow(root, "add file to live layer", live_append, files, 1100);
      omFileRow(root, "save live layer as", live_save, files, 1200);
    }
    omRow(root, "clear live layer", live_clear);
    omRow(root, "zoom to live layer extent", live_zoomto);
  }
}

bool TtoolMenu::execute(int32_t x, int32_t y) {
  menuX = x;
  menuY = y;
  itemID = 0;
  itemCaption.clear();
  itemParentHint.clear();
  Tcontrol* owner = menuOwner ? menuOwner : Application().MainForm();
  std::unique_ptr<TpopUpMenu3> popup = std::make_unique<TpopUpMenu3>(owner);
  pm = popup.get();
  pm->absorbAfterClick = true;
  pm->onMeasureItem = [this](void* s) { doMeasureItem(s); };
  pm->onDrawItem = [this](void* s) { doDrawItem(s); };
  pm->onPopup = [this](void*) {
    if (onPopup) onPopup(this);
  };
  pm->clear();
  buildMenu(*pm->root);
  const bool chosen = pm->PopUp(x + shiftX, y + shiftY);
  if (snapper) snapper->snapType = snap_none;
  bool result = false;
  if (chosen && pm->selected()) {
    TmenuItem3* node = pm->selected();
    int32_t id = int32_t(node->id);
    const bool editMode = snapper && snapper->inEditMode;
    if (id == object_edit) {
      if (editMode) {
        if (onQuitEdit) onQuitEdit();
        id = 0;
      } else if (snapper) {
        snapper->snapType = snap_edit;
      }
    } else if (id == object_delete && editMode) {
      if (onDeleteEdit) onDeleteEdit();
      id = 0;
    }
    itemID = id;
    itemCaption = node->caption;
    itemParentHint = node->parent ? node->parent->hint : std::string();
    pm = nullptr;
    popup.reset();
    if (id > 0 && onMenu) onMenu(this);
    result = true;
  }
  pm = nullptr;
  popup.reset();
  ClipCursor(nullptr);
  snapper = nullptr;
  return result;
}

void TtoolMenu::doMeasureItem(void* sender) {
  auto* m = static_cast<TpopUpMenu3*>(sender);
  if (m && m->pendingItem && m->pendingItem->id < 0) m->pendingheight = osScreen().gp(12);
}

void TtoolMenu::doDrawItem(void* sender) {
  auto* m = static_cast<TpopUpMenu3*>(sender);
  if (!m || !m->pendingItem || !m->pendingCanvas || m->pendingItem->id >= 0) return;
  Tcanvas& cv = *m->pendingCanvas;
  cv.Font.SetSize(osScreen().fontsize(7.0));
  cv.Font.Style = fsBold;
  if (m->pendingItem->caption != "-") {
    cv.Brush.Style = bsSolid;
    cv.Brush.Color = TColor(omNavy);
    cv.FillRect(m->pendingBox);
    cv.Brush.Style = bsClear;
    cv.Font.Color = TColor(0xFFFFFF);
  }
}

void bindToolMenu(TdrawMan& dm) {
  bindToolDialogs(dm);
  dm.onMakeToolMenu = [](TdrawMan& d) -> std::unique_ptr<TtoolMenuLink> {
    auto m = std::make_unique<TtoolMenu>();
    m->toolMan = &d.toolMan();
    m->g = d.g;
    m->onQuitEdit = [&d]() {
      if (d.onQuitEdit) d.onQuitEdit();
    };
    m->onDeleteEdit = [&d]() {
      if (d.onDeleteEdit) d.onDeleteEdit();
    };
    TtoolMenu* menu = m.get();
    m->onMenu = [&d, menu](TzqObject*) {
      d.menu.itemID = menu->itemID;
      d.menu.itemCaption = menu->itemCaption;
      d.menu.itemParentHint = menu->itemParentHint;
      d.menu.menuAt = TPoint{menu->menuX, menu->menuY};
      d.menu.snapper = menu->snapper;
      d.menu.selG = menu->selG;
      d.doMenu();
      d.menu.snapper = nullptr;
      d.menu.selG = nullptr;
    };
    return m;
  };
}

TStrings TtoolMenu::recentStoreLive() {
  return recent ? recent->getGroup("live") : TStrings();
}

} // namespace korvane
