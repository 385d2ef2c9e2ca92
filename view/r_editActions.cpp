// TactionMan: dispatch, clearing, the live-layer, inherit, selection and
// marker groups.
#include "view/r_editActions.h"

#include <cstdio>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_text.h"
#include "topology/r_PolyClip.h"
#include "topology/r_bufferPolys.h"
#include "topology/r_polyTidy.h"
#include "topology/r_nodesLinks.h"
#include "view/r_markers.h"

namespace korvane {

bool eaInRing(double x, double y, const Txyvalues& ring) {
  bool in = false;
  const size_t n = ring.size();
  for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
    const xyrec& a = ring[i];
    const xyrec& b = ring[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

namespace {

// A marker column's text: the radius with '.' as decimal separator.
std::string eaRadiusText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}
} // namespace

TactionMan::TactionMan() : TzqObject("") {
  clearPending();
}

TactionMan::~TactionMan() {
  clearPending();
}

void TactionMan::clearPending() {
  pendingIndex = pendingIndex2 = pendingLoop = pendingVertex = -1;
  pendingColour = pendingOption = 0;
  pendingX = pendingY = pendingValue = pendingU = 0;
  pendingCaption.clear();
  pendingFilename.clear();
  // A stale "do not keep" must never remove the source of a later buffer
  // whose caller did not set it.
  pendingRetain = true;
  selG = nullptr;
  attCodes.clear();
  attValues.clear();
}

std::string TactionMan::getSaveFilename(int32_t fileType) {
  return onAskFilename ? onAskFilename(true, "live", fileType) : std::string();
}

std::string TactionMan::getOpenFilename(int32_t fileType) {
  return onAskFilename ? onAskFilename(false, "live", fileType) : std::string();
}

bool TactionMan::execute(int32_t command) {
  bool result = false;
  switch (command / 10) {
  case 0:
    result = executeLive(command);
    break;
  case 6:
    result = executeInherit(command);
    break;
  case 10:
  case 11:
    result = executeVertex(command);
    break;
  case 12:
  case 13:
    result = executeTopo(command);
    break;
  case 14:
  case 15:
    result = executeMarker(command);
    break;
  case 16:
    result = executeSelection(command);
    break;
  default:
    break;
  }
  clearPending();
  return result;
}

// ---- live group ----

bool TactionMan::executeLive(int32_t command) {
  if (!g) return false;
  switch (command) {
  case live_clear:
    g->clearObjects();
    g->updateBounds();
    if (markers) markers->clear();
    if (bul) bul->clear();
    return true;
  case live_save: {
    std::string name = pendingFilename.empty() ? getSaveFilename(file_dra) : pendingFilename;
    if (name.empty()) return false;
    pendingFilename = name;
    if (onSaveLiveAsLayer) {
      onSaveLiveAsLayer(this);
      return true;
    }
    if (!writeDrawingFile(*g, name)) {
      seterr(g->err().empty() ? "the live layer could not be saved to " + name : g->err());
      return false;
    }
    return true;
  }
  case live_load:
  case live_append: {
    std::string name = pendingFilename.empty() ? getOpenFilename(file_dra) : pendingFilename;
    if (name.empty()) return false;
    if (command == live_load) {
      // The reader empties its drawing before it reads: a file that cannot
      // be read must leave the live layer as it was, so it is read once into
      // a scratch drawing first.
      TgobArray probe;
      if (!exportHooks.readDra(probe, name)) {
        seterr(probe.err().empty() ? "could not read " + name : probe.err());
        return false;
      }
      if (!exportHooks.readDra(*g, name)) {
        seterr(g->err().empty() ? "could not read " + name : g->err());
        return false;
      }
      pendingFilename = name;
      return true;
    }
    TgobArray tmp;
    if (!exportHooks.readDra(tmp, name)) {
      seterr(tmp.err().empty() ? "could not read " + name : tmp.err());
      return false;
    }
    pendingFilename = name;
    g->append(tmp, true, false);
    return true;
  }
  case live_setattributes:
    if (g->count() == 0 || attCodes.empty() || attValues.size() != attCodes.size()) return false;
    for (int32_t i = 0; i < g->count(); ++i)
      if (Tgob* ob = g->getItem(i))
        for (size_t k = 0; k < attCodes.size(); ++k) ob->setcol(attCodes[k], attValues[k]);
    return true;
  case live_clearstylecodes:
    if (g->count() == 0) return false;
    for (int32_t i = 0; i < g->count(); ++i)
      if (Tgob* ob = g->getItem(i)) ob->microstyle.clear();
    g->setChanged(true);
    return true;
  default:
    return false;
  }
}

// ---- inherit group ----

bool TactionMan::executeInherit(int32_t command) {
  if (command != inherit_attributes || !sourceG || !g) return false;
  Tcolumns& sc = sourceG->getColumns();
  Tcolumns& tc = g->getColumns();
  std::vector<int32_t> map(size_t(sc.count()), -1);
  for (int32_t c = 0; c < sc.count(); ++c) {
    const std::string& name = sc.getName(c);
    for (int32_t t = 0; t < tc.count(); ++t)
      if (osText().StrEqual(tc.getName(t), name)) map[size_t(c)] = t;
    if (map[size_t(c)] < 0) map[size_t(c)] = g->addColumn(name, "", sc.getitem(c)->datatype());
  }
  for (int32_t i = 0; i < g->count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob) continue;
    g->getseed(*ob);
    for (int32_t s = 0; s < sourceG->count(); ++s) {
      Tgob* src = sourceG->getItem(s);
      if (!src || src->obType() != o_polyGon || src->xy.empty()) continue;
      bool in = eaInRing(ob->seedx, ob->seedy, src->xy[0]);
      for (size_t h = 1; in && h < src->xy.size(); ++h)
        if (eaInRing(ob->seedx, ob->seedy, src->xy[h])) in = false;
      if (!in) continue;
      ob->inherit(*src, false);
      for (int32_t c = 0; c < sc.count(); ++c) ob->setcol(map[size_t(c)], src->getcol(c));
      break;
    }
  }
  return false;
}

// ---- selection group ----

bool TactionMan::executeSelection(int32_t command) {
  if (!selG || selG->count() == 0) return false;
  switch (command) {
  case sel_delete: {
    if (!g) return false;
    for (int32_t i = selG->count() - 1; i >= 0; --i) {
      const int32_t at = g->IndexOf(selG->getItem(i));
      if (at >= 0) g->delete_(at);
    }
    selG->clearObjects();
    g->updateBounds();
    if (bul) bul->save("delete selection");
    return true;
  }
  case sel_deselect:
    for (int32_t i = 0; i < selG->count(); ++i)
      if (Tgob* ob = selG->getItem(i)) ob->state = gob_normal;
    selG->clearObjects();
    return true;
  case sel_saveas: {
    const std::string name = pendingFilename.empty() ? getSaveFilename(file_dra) : pendingFilename;
    if (name.empty()) return false;
    TgobArray out;
    if (g) out.inheritColumns(*g);
    out.copy(*selG);
    if (g) out.inheritColumns(*g);
    if (!writeDrawingFile(out, name)) {
      seterr(out.err().empty() ? "the selection could not be saved to " + name : out.err());
      return false;
    }
    return true;
  }
  case sel_setattributes:
    if (attCodes.empty() || attValues.size() != attCodes.size()) return false;
    for (int32_t i = 0; i < selG->count(); ++i)
      if (Tgob* ob = selG->getItem(i))
        for (size_t k = 0; k < attCodes.size(); ++k) ob->setcol(attCodes[k], attValues[k]);
    return true;
  case sel_clearstylecodes:
    for (int32_t i = 0; i < selG->count(); ++i)
      if (Tgob* ob = selG->getItem(i)) ob->microstyle.clear();
    if (g) g->setChanged(true);
    return true;
  default:
    return false;
  }
}

// ---- markers group ----

bool TactionMan::executeMarker(int32_t command) {
  if (!markers) return false;
  Tmarkers& m = *markers;
  auto setLook = [&](int32_t k) {
    Tgob* ob = m.getitem(k);
    if (!ob) return;
    if (pendingValue > 0) ob->setcol(0, eaRadiusText(pendingValue));
    if (pendingColour > 0) ob->setcol(1, std::to_string(pendingColour));
  };
  const bool validIndex = pendingIndex >= 0 && pendingIndex < m.count();
  switch (command) {
  case marker_place:
    setLook(m.add(pendingX, pendingY, pendingCaption));
    return true;
  case markers_clear:
    m.clear();
    return true;
  case markers_save: {
    const std::string name = pendingFilename.empty() ? getSaveFilename(file_dra) : pendingFilename;
    if (name.empty()) return false;
    const int32_t type = osFileTypes().getFileType(name);
    if (type != file_dra && type != file_loc && type != file_csv) {
      seterr("markers are saved as a drawing (.dra) or comma-separated text (.csv, .loc), not as " +
             name);
      return false;
    }
    if (!m.saveAs(name)) {
      seterr("the markers could not be saved to " + name);
      return false;
    }
    return true;
  }
  case marker_delete:
    if (!validIndex) return false;
    m.delete_(pendingIndex);
    return true;
  case markers_load: {
    const std::string name = pendingFilename.empty() ? getOpenFilename(file_dra) : pendingFilename;
    if (name.empty()) return false;
    // The marker reader empties the markers before it reads; a file that
    // cannot be read must leave them as they are and report the failure.
    const int32_t type = osFileTypes().getFileType(name);
    bool readable = false;
    if (type == file_dra) {
      TgobArray probe;
      readable = exportHooks.readDra(probe, name);
    } else if (type == file_csv || type == file_loc) {
      readable = osFiles().FileExists(name);
    }
    if (!readable) {
      seterr("could not read markers from " + name);
      return false;
    }
    m.load(name);
    return true;
  }
  case markers_hide:
    m.visible = false;
    return true;
  case markers_show:
    m.visible = true;
    return true;
  case markers_toline:
  case markers_topoly: {
    if (!g) return false;
    m.live = g;
    Txyvalues xy;
    const bool poly = command == markers_topoly;
    if (!m.toLine(xy, poly) || xy.size() < 2) return false;
    if (poly && !(xy.front().x == xy.back().x && xy.front().y == xy.back().y)) xy.push_back(xy[0]);
    g->add(poly ? o_polyGon : o_line, xy);
    m.clear();
    return true;
  }
  case marker_rename:
    if (!validIndex) return false;
    m.getitem(pendingIndex)->fcaption = pendingCaption;
    return true;
  case marker_amend: {
    if (!validIndex) return false;
    Tgob* ob = m.getitem(pendingIndex);
    if (!ob->xy.empty() && !ob->xy[0].empty()) {
      if (pendingX != 0) ob->xy[0][0].x = pendingX;
      if (pendingY != 0) ob->xy[0][0].y = pendingY;
      ob->seedx = ob->xy[0][0].x;
      ob->seedy = ob->xy[0][0].y;
      ob->updateBounds(false);
    }
    if (!pendingCaption.empty()) ob->fcaption = pendingCaption;
    setLook(pendingIndex);
    return true;
  }
  case markers_topoints: {
    if (!g) return false;
    m.live = g;
    for (int32_t i = 0; i < m.count(); ++i) {
      Tgob* mk = m.getitem(i);
      if (!mk || mk->xy.empty() || mk->xy[0].empty()) continue;
      Tgob* ob = g->getItem(g->addPoint(mk->xy[0][0].x, mk->xy[0][0].y));
      if (!ob) continue;
      ob->fcaption = mk->caption();
      ob->fid = mk->id_();
      ob->styleNumber = mk->styleNumber;
    }
    m.clear();
    return true;
  }
  default:
    return false;
  }
}

} // namespace korvane
