// The navigation manager: the command table of doCommand, the object go-to,
// the layer pick lists, the three-word go-to, gazetteer entry lines and the
// named-location lookup.
#include "project/ui/r_navCommands.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "foundation/r_numberText.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "project/r_gaz.h"
#include "project/ui/r_goto.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"

namespace korvane {

std::unique_ptr<TnavMan> navman;
std::function<std::unique_ptr<TzqObject>()> makeShortMan;

namespace {

void navLog(const std::string& line) {
  korvane::log(line);
}

// A number written with '.' whatever the locale; 0 when the field is not one
// number (blanks around it allowed).
double navNumber(const std::string& field, bool* ok = nullptr) {
  size_t b = 0, e = field.size();
  while (b < e && (field[b] == ' ' || field[b] == '\t')) ++b;
  while (e > b && (field[e - 1] == ' ' || field[e - 1] == '\t')) --e;
  double v = 0;
  const char* first = field.data() + b;
  if (b < e && *first == '+') ++first;
  const auto r = std::from_chars(first, field.data() + e, v);
  const bool good = b < e && r.ec == std::errc() && r.ptr == field.data() + e && std::isfinite(v);
  if (ok) *ok = good;
  return good ? v : 0;
}

// The text up to the next comma (the rest keeps what follows it).
std::string navField(std::string& rest) {
  const size_t c = rest.find(',');
  std::string f = rest.substr(0, c);
  rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
  return f;
}

std::string navFixed(double v, int decimals) {
  return trimmedFixedText(v, decimals);
}

bool navSearchable(Tlayer& layer) {
  return (layer.ftype == file_dra || layer.ftype == file_shp || layer.ftype == file_gpx ||
          layer.ftype == file_csv) &&
         layer.count() == 1;
}

} // namespace

TnavMan::TnavMan() : results(std::make_unique<TgobArray>()) {
  results->owned = false;
  if (makeShortMan) shortMan = makeShortMan();
}

TnavMan::~TnavMan() {
  pendingObjects = nullptr;
  foundRec.reset();
  results.reset();
  shortMan.reset();
}

Tproject* TnavMan::theProject() const {
  return proj ? proj : project.get();
}

TlatLong2& TnavMan::conv() const {
  return ll ? *ll : getLL2();
}

void TnavMan::fire() {
  if (onNavigate) onNavigate(this);
}

int32_t TnavMan::runDialog(TgazDlg& dlg) {
  return showDialog ? showDialog(dlg) : showModal(dlg);
}

int32_t TnavMan::showModal(TgazDlg& dlg) {
  return int32_t(dlg.ShowModal());
}

std::string TnavMan::viewLine(const std::string& name, double x, double y, double scale) {
  const bool degrees = x >= -180 && x <= 180 && y >= -90 && y <= 80;
  std::string line = name + "=";
  if (degrees) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.6f,%.6f", x, y);
    line += buf;
  } else {
    line += navFixed(x, 2) + "," + navFixed(y, 2);
  }
  return line + "," + navFixed(scale, 0);
}

void TnavMan::takeEntryLine(const std::string& line) {
  std::string rest = line;
  pendingGazLoc = osText().GetnextEx(rest, '=');
  pendingx = navNumber(navField(rest));
  pendingy = navNumber(navField(rest));
  pendingscale = navNumber(navField(rest));
}

void TnavMan::doCommand(int32_t id, const std::string& s) {
  navLog("Tnavman doCommand a " + std::to_string(id));
  const int32_t dx = screenx, dy = screeny;
  Tproject* p = theProject();
  Tlayers* stack = p ? p->layers.get() : nullptr;
  pendingObjects = nullptr;
  pendingGazLoc.clear();
  selOnGoTo = false;
  asMarkers = false;
  lastCommand = id;
  const auto dialog = [&](int32_t mode) {
    auto d = std::make_unique<TgazDlg>(dx, dy, mode, view);
    d->ll = ll;
    d->results = results.get();
    return d;
  };
  const double viewScale = view ? view->scale() : 0;

  if (id == 1) {
    navLog("TnavMan " + std::to_string(dx) + " " + std::to_string(dy));
    auto d = dialog(nav_coord);
    d->setAbove(true);
    double x = 0, y = 0;
    if (runDialog(*d) == mrOk && osNumbers().StrToDouble(d->xedit->text(), x) &&
        osNumbers().StrToDouble(d->yedit->text(), y)) {
      pendingproject.clear();
      pendingx = x;
      pendingy = y;
      pendingscale = viewScale;
      asMarkers = d->markerBox->checked();
      fire();
    }
  } else if (id == 2) {
    auto d = dialog(nav_scale);
    d->setAbove(true);
    double sc = 0;
    if (runDialog(*d) == mrOk && osNumbers().StrToDouble(d->xedit->text(), sc) && sc > 0) {
      pendingproject.clear();
      pendingx = view ? view->centrex : pendingx;
      pendingy = view ? view->centrey : pendingy;
      pendingscale = sc;
      fire();
    }
  } else if (id == 4 || id == 6 || id == 7 || (id >= 200 && id <= 299)) {
    objectGoTo(id);
  } else if (id == 5 || id == 15) {
    auto d = dialog(nav_newloc);
    d->setAbove(true);
    if (runDialog(*d) == mrOk && view) {
      const std::string name = d->edit->text();
      if (!name.empty()) {
        if (id == 5) {
          if (projectGaz)
            projectGaz->push_back(viewLine(name, view->centrex, view->centrey, view->scale()));
        } else if (sysGaz) {
          sysGaz->addToDefault(name, view->centrex, view->centrey, view->scale());
        }
      }
    }
  } else if (id == 8) {
    pendingproject = "default";
    fire();
  } else if (id == 9) {
    pendingproject.clear();
    double x = pendingx, y = pendingy, sc = pendingscale;
    if (onPreviousView && onPreviousView(x, y, sc)) {
      pendingx = x;
      pendingy = y;
      pendingscale = sc;
    }
    fire();
  } else if (id == 11) {
    const int32_t choice = layerPick(11);
    TgobArray* g = nullptr;
    if (choice == -1 && p && p->live) {
      g = &p->live->liveG();
    } else if (choice >= 0 && stack && choice < stack->count()) {
      Tlayer* layer = stack->getLayer(choice);
      if (layer && layer->count() > 0 && layer->getItem(0)) g = layer->getItem(0)->getg();
    }
    if (g) {
      auto d = dialog(nav_object);
      d->initSearch(g, nullptr);
      if (runDialog(*d) == mrOk && results->count() > 0) {
        pendingproject.clear();
        pendingx = (d->x1 + d->x2) / 2;
        pendingy = (d->y1 + d->y2) / 2;
        pendingscale = viewScale;
        fire();
      }
    }
  } else if (id == 12) {
    const int32_t choice = layerPick(12);
    if (choice == -1 && p && p->live) {
      if (onNavigate) onNavigate(&p->live->liveG());
    } else if (choice >= 0 && choice <= 999 && stack && choice < stack->count()) {
      if (onNavigate) onNavigate(stack->getLayer(choice));
    }
  } else if (id == 14) {
    whatThreeWords();
  } else if (id >= 20 && id <= 98) {
    pendingproject.clear();
    std::string rest = s;
    pendingx = navNumber(navField(rest));
    pendingy = navNumber(navField(rest));
    pendingscale = navNumber(navField(rest));
    fire();
  } else if (id == 99 || (id >= 100 && id <= 199)) {
    TStrings* list = nullptr;
    if (id == 99)
      list = projectGaz;
    else if (sysGaz && id - 100 < sysGaz->count())
      list = &sysGaz->getgaz(id - 100);
    if (list) {
      auto d = dialog(nav_gaz);
      d->setAbove(true);
      d->setList(*list);
      if (runDialog(*d) == mrOk && d->resultid >= 0 && size_t(d->resultid) < list->size()) {
        pendingproject.clear();
        takeEntryLine((*list)[size_t(d->resultid)]);
        fire();
      }
    }
  } else if (id >= 300 && id <= 398) {
    if (onNavigate && stack && id - 300 < stack->count()) onNavigate(stack->getLayer(id - 300));
  } else if (id == 399) {
    if (onNavigate && p && p->live) onNavigate(&p->live->liveG());
  }
  navLog("Tnavman doCommand end");
}

void TnavMan::objectGoTo(int32_t id) {
  Tproject* p = theProject();
  Tlayers* stack = p ? p->layers.get() : nullptr;
  layerIndex = id == 4 ? -1 : id == 6 ? -3 : id == 7 ? -2 : id - 200;
  auto d = std::make_unique<TgazDlg>(screenx, screeny, id == 7 ? nav_marker : nav_object, view);
  d->ll = ll;
  d->results = results.get();
  d->setAbove(true);
  bool ready = false;
  if (id == 4 && p && p->live) {
    d->initSearch(&p->live->liveG(), nullptr);
    ready = true;
  } else if (id == 6) {
    d->initSearch(stack, p && p->live ? &p->live->liveG() : nullptr);
    ready = true;
  } else if (id == 7 && markers) {
    d->initSearch(markers, nullptr);
    ready = true;
  } else if (id >= 200 && stack && layerIndex < stack->count()) {
    Tlayer* layer = stack->getLayer(layerIndex);
    if (layer && layer->count() > 0 && layer->getItem(0) && layer->getItem(0)->getg()) {
      d->initSearch(layer->getItem(0)->getg(), nullptr);
      ready = true;
    }
  }
  if (ready && runDialog(*d) == mrOk && results->count() > 0) {
    pendingproject.clear();
    pendingx = (d->x1 + d->x2) / 2;
    pendingy = (d->y1 + d->y2) / 2;
    pendingscale = view ? view->scale() : pendingscale;
    // The dialog's record goes with the dialog: the manager keeps a copy, so
    // that the mark never points at freed memory.
    const TsearchRec* rec = d->gotoRec ? d->gotoRec.get() : d->record(d->listBox2->ItemIndex());
    foundRec = std::make_unique<TsearchRec>(rec ? *rec : TsearchRec());
    pendingObjects = foundRec.get();
    selOnGoTo = d->selOnGoTo;
    asMarkers = d->asMarkers;
    d.reset();
    fire();
    navLog("Tnavman doCommand e");
  }
  navLog("Tnavman doCommand f");
}

int32_t TnavMan::layerPick(int32_t id) {
  Tproject* p = theProject();
  Tlayers* stack = p ? p->layers.get() : nullptr;
  std::vector<TnavPickItem> items;
  items.emplace_back(99, osText().wd("general", "live layer"));
  for (int32_t i = 0; stack && i < stack->count(); ++i) {
    Tlayer* layer = stack->getLayer(i);
    if (!layer) continue;
    if (id == 11 && !navSearchable(*layer)) continue;
    items.emplace_back(100 + i, layer->name);
  }
  const std::string caption =
      osText().wd("data", id == 11 ? "zoom to object in layer" : "zoom to layer");
  int32_t chosen = -1;
  if (pickList) {
    chosen = pickList(caption, items);
  } else {
    TPopList2 pop(screenx, screeny);
    pop.caption = caption;
    pop.totheright = true;
    pop.above = true;
    for (const TnavPickItem& it : items) pop.listBox()->add(it.second, it.first);
    if (pop.execute()) chosen = pop.listBox()->getItemId();
  }
  return chosen < 0 ? -2 : chosen - 100;
}

void TnavMan::whatThreeWords() {
  auto d = std::make_unique<TgazDlg>(screenx, screeny, nav_what3words, view);
  d->ll = ll;
  d->setAbove(true);
  if (runDialog(*d) != mrOk) return;
  pendingproject.clear();
  const std::string words = d->xedit->text();
  double lo = 0, la = 0;
  if (words.empty() || !what3wordsCoords || !what3wordsCoords(words, lo, la)) return;
  if (d->isUK && !insideUKBox(lo, la)) return;
  double x = 0, y = 0;
  conv().getXY(lo, la, x, y);
  pendingx = x;
  pendingy = y;
  pendingGazLoc = words;
  pendingscale = view ? view->scale() : pendingscale;
  // "Place marker on go to": the receiver captions the marker with the address.
  asMarkers = d->markerBox->checked();
  fire();
}

std::string TnavMan::NamedLocation(double x, double y, double scale) {
  const double sx = currentx, sy = currenty, ss = currentscale;
  currentx = x;
  currenty = y;
  currentscale = scale;
  doNamedLocation(this);
  const std::string name = key;
  currentx = sx;
  currenty = sy;
  currentscale = ss;
  return name;
}

void TnavMan::doNamedLocation(TzqObject* sender) {
  const auto search = [this](const TStrings& list) -> std::string {
    for (const std::string& line : list) {
      std::string rest = line;
      const std::string name = osText().GetnextEx(rest, '=');
      bool okx = false, oky = false, oks = false;
      const double x = navNumber(navField(rest), &okx);
      const double y = navNumber(navField(rest), &oky);
      const double sc = navNumber(rest, &oks);
      if (okx && oky && oks && x == currentx && y == currenty && sc == currentscale) return name;
    }
    return {};
  };
  std::string found;
  Tproject* p = theProject();
  if (p && !p->gaz.empty()) found = search(p->gaz);
  for (int32_t i = 0; found.empty() && sysGaz && i < sysGaz->count(); ++i)
    found = search(sysGaz->getgaz(i));
  if (sender) sender->key = found;
}

} // namespace korvane
