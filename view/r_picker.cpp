// TpickerOps: options, hover feedback, press and release (drag copy, click
// copy, quick-colour painting), the Insert key's extra copies, and the copy
// of attributes between two live objects.
#include "view/r_picker.h"

#include <charconv>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "styles/r_styleCodes.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolOptions.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {
constexpr TCursor kPickerCursor = 19;     // the panel's cursor of the picker tool
constexpr int32_t kPickerLinkBase = 1000; // copy codes 1000..1999: data link fields
constexpr int32_t kPickerLinkEnd = 1999;
constexpr int32_t kPickerColumnEnd = 999; // copy codes 0..999: attribute columns

void pkFire(const TNotifyEvent& e, TzqObject* sender) {
  if (e) e(sender);
}

// The items of a comma-separated list; an item in double quotes may hold
// commas, and "" inside it stands for one quote. Items are trimmed.
std::vector<std::string> pkSplitList(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, wasQuoted = false;
  auto flush = [&] {
    if (!wasQuoted) {
      const size_t a = cur.find_first_not_of(" \t");
      const size_t b = cur.find_last_not_of(" \t");
      cur = a == std::string::npos ? std::string() : cur.substr(a, b - a + 1);
    }
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
      cur.clear();
    } else if (c == ',') {
      flush();
    } else if (!wasQuoted) {
      cur += c;
    }
  }
  flush();
  return out;
}

// The whole text as a decimal integer (an optional '-' and digits only).
bool pkInteger(const std::string& s, int32_t& value) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}
} // namespace

TpickerOps::TpickerOps() {
  for (int32_t t : {o_point, o_line, o_polyGon, o_text}) validTypes.set(size_t(t));
  colsToCopy = {col_stylenum};
}

TpickerOps::~TpickerOps() = default;

std::string TpickerOps::helpStr(int32_t) {
  return osText().wd("help",
                     "The picker tool enables you to drag attributes from one object in the "
                     "live layer to another.");
}

void TpickerOps::setOptions(const TZQini& ini) {
  setproc("setoptions");
  ProcGuard guard(*this);
  const std::string list = ini.readString("options", "picker", "");
  colsToCopy.clear();
  for (const std::string& item : pkSplitList(list)) {
    int32_t code = 0;
    if (pkInteger(item, code)) {
      colsToCopy.push_back(code);
      continue;
    }
    seterr("lookup " + item);
    int32_t index = g ? g->getColumns().indexOf(item) : -1;
    if (index >= 0) {
      colsToCopy.push_back(index);
    } else if (dataLink && dataLink->data) {
      index = dataLink->data->getcolumns().indexOf(item);
      if (index >= 0) colsToCopy.push_back(index + kPickerLinkBase);
    }
  }
  autoIncrement = readYesNo(ini, "options", "auto-increment id", false);
}

void TpickerOps::setColour(int32_t value) {
  fcolour = value;
  ffillstyle = 1;
  sourceG = nullptr;
  if (pendingSource && alive(pendingSource, pendingUid)) pendingSource->state = gob_normal;
  pendingSource = nullptr;
}

void TpickerOps::setSource(Tgob* ob) {
  fcolour = -1;
  sourceG = ob;
  int32_t id = 0;
  startId = autoIncrement && ob && pkInteger(ob->getid(), id) ? id : -1;
}

bool TpickerOps::valid(const Tgob* ob) const {
  return ob && ob->obType() >= 0 && ob->obType() < int32_t(validTypes.size()) &&
         validTypes.test(size_t(ob->obType()));
}

bool TpickerOps::alive(const Tgob* ob, uint32_t uid) const {
  // The object is looked for among the drawing's slots before any of its
  // fields is read: one deleted since it was kept is never touched.
  if (!ob || !g) return false;
  for (int32_t i = 0; i < g->count(); ++i)
    if (g->getItem(i) == ob) return ob->uid == uid;
  return false;
}

bool TpickerOps::isOverPanel() const {
  return overPanel && overPanel();
}

void TpickerOps::envSound(int32_t sound) {
  os.sound(sound);
}

bool TpickerOps::pointerInView() const {
  if (!fview || !fmouseInView) return false;
  const TRect& b = fview->box;
  return fview->cursorx >= b.left && fview->cursorx < b.right && fview->cursory >= b.top &&
         fview->cursory < b.bottom;
}

Tgob* TpickerOps::hitListObject() const {
  if (!g) return nullptr;
  const Thitrec* h = g->hits().getitem(0);
  if (!h || h->index < 0 || h->index >= g->count()) return nullptr;
  return g->getItem(h->index);
}

Tgob* TpickerOps::hitAtCursor() const {
  if (!g || !fview) return nullptr;
  const Tview& v = *fview;
  int32_t at = g->hitPoly(v.worldx, v.worldy);
  if (at < 0) at = g->hitOne(v.worldx, v.worldy, v.snap());
  return at >= 0 ? g->getItem(at) : nullptr;
}

void TpickerOps::fireHover(Tgob* ob) {
  pkFire(onHover, ob);
}

void TpickerOps::redrawAfterChange() {
  if (snapper) snapper->fullredrawNeeded = true;
  pkFire(onNeedRedrawLiveLayer, fview);
  pkFire(onNeedRefresh, fview);
}

void TpickerOps::copyAttributes(Tgob& from, Tgob& to, bool numberIds) {
  for (int32_t code : colsToCopy) {
    if (code == col_stylenum) {
      to.styleNumber = from.styleNumber;
    } else if (code == col_stylecodes) {
      to.microstyle = from.microstyle;
    } else if (code == col_caption) {
      to.setcol(col_caption, from.getcaption());
    } else if (code == col_id) {
      if (!numberIds || startId == -1) {
        to.setcol(col_id, from.getid());
      } else {
        ++startId;
        to.setcol(col_id, std::to_string(startId));
      }
    } else if (code >= 0 && code <= kPickerColumnEnd) {
      // A column the target's drawing lacks copies nothing; the stored text
      // is copied as it stands (already quoted where it holds a comma).
      if (!to.g || code >= to.g->getColumns().count()) continue;
      std::string v;
      if (size_t(code) < from.fdataList.size()) v = from.fdataList.at(size_t(code));
      TStrings& d = to.getDataList();
      if (int32_t(d.size()) <= code) d.resize(size_t(code) + 1);
      d[size_t(code)] = v;
      to.g->setChanged(true);
    } else if (code >= kPickerLinkBase && code <= kPickerLinkEnd && dataLink) {
      const int32_t field = code - kPickerLinkBase;
      dataLink->setValue(&to, field, dataLink->getValue(&from, field));
    }
  }
}

void TpickerOps::paintGob(Tgob& ob) {
  switch (ob.obType()) {
  case o_point:
    ob.updateStyle(symbol_colour, fcolour);
    break;
  case o_line:
    ob.updateStyle(line_colour, fcolour);
    break;
  case o_polyGon:
    ob.updateStyle(fill_colour, fcolour);
    ob.updateStyle(fill_type, ffillstyle);
    ob.updateStyle(fill_hatch_colour, osBlend().FadeColour(fcolour, 0, 40));
    break;
  case o_text:
    ob.updateStyle(text_colour, fcolour);
    break;
  default:
    break;
  }
  redrawAfterChange();
  priorG = nullptr;
}

void TpickerOps::doMouseDown2(TzqObject*) {
  if (!fview) return;
  if (fview->button == TMouseButton::mbRight) {
    fdragging = false;
    if (snapper && snapper->onRightClick) snapper->onRightClick(snapper);
    return;
  }
  Tgob* ob = hitListObject();
  if (!valid(ob)) return;
  pendingSource = ob;
  pendingUid = ob->uid;
  ob->state = gob_select;
  fireHover(ob);
}

void TpickerOps::doMouseMove2(TzqObject*) {
  if (!fview) return;
  const Tview& v = *fview;
  Tgob* ob = hitAtCursor();
  const bool left = (v.shiftState & ssLeft) != 0;
  Tgob* hover = hoverGob;
  if (!ob) {
    if (win) win->SetCursor(isOverPanel() && left ? crNo : crDefault);
    hover = nullptr;
  } else if (left) {
    if (win) {
      if (!valid(ob) || ob == sourceG)
        win->SetCursor(crNo);
      else
        win->SetCursor(colsToCopy.size() < 2 ? crDrag : crMultiDrag);
    }
  } else {
    if (win) win->SetCursor(kPickerCursor);
    hover = ob;
  }
  if (hover != hoverGob) {
    hoverGob = hover;
    fireHover(hover);
  }
}

void TpickerOps::doMouseUp2(TzqObject*) {
  setproc("TpickerOps.doMouseUp2");
  ProcGuard guard(*this);
  if (!isOverPanel()) return;
  if (!g || g->count() == 0) {
    const std::string text =
        osText().wd("tools",
                    "The picker tool works with the live layer. The live layer is currently "
                    "empty") +
        ".";
    if (onMessage)
      onMessage(text);
    else
      log(text);
  }
  Tgob* pending = alive(pendingSource, pendingUid) ? pendingSource : nullptr;
  if (priorG && !alive(priorG, priorUid)) priorG = nullptr;
  Tgob* t = hitListObject();
  if (g && g->count() > 0 && valid(t)) {
    if (pending && t != pending) {
      setSource(pending);
      copyAttributes(*pending, *t, true);
      redrawAfterChange();
      priorG = pending;
      priorUid = pending->uid;
      sourceG = nullptr;
      fcolour = -1;
    } else {
      if (t == pending) {
        t->state = gob_normal;
        fireHover(t);
      }
      if (fcolour >= 0) paintGob(*t);
      if (priorG) {
        copyAttributes(*priorG, *t, true);
        redrawAfterChange();
        fireHover(pending);
      }
    }
  }
  if (pending) pending->state = gob_normal;
  pendingSource = nullptr;
  sourceG = nullptr;
  if (g) g->hits().clear();
}

void TpickerOps::Drop() {
  doMouseUp2(this);
}

void TpickerOps::MouseMoving(int32_t x, int32_t y, TShiftState shift) {
  if (!fview) return;
  Tview& v = *fview;
  v.worldXY(v.worldx, v.worldy, x, y);
  v.cursorx = x;
  v.cursory = y;
  v.shiftState = shift;
  doMouseMove2(this);
}

void TpickerOps::doPaint2(TzqObject*) {
  if (!topbm || topbm->Empty()) return;
  if (livebm) topbm->Canvas().Draw(0, 0, *livebm);
  if (fcanvas) fcanvas->Draw(0, 0, *topbm);
}

void TpickerOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  const bool navKey = (key >= 36 && key <= 40) || key == 77 || key == 107 || key == 109;
  if (navKey) {
    if (navOps) navOps->doKeyUp(sender, key, shift);
    return;
  }
  if (key != 45 || !leftDown) return;
  Tgob* s = alive(pendingSource, pendingUid) ? pendingSource : nullptr;
  Tgob* t = hitListObject();
  if (!s || !valid(t) || t == s) return;
  copyAttributes(*s, *t, false);
  pkFire(onNeedRedrawLiveLayer, fview);
  pkFire(onNeedRefresh, fview);
  if (onSound) onSound(sound_minibeep);
}

} // namespace korvane
