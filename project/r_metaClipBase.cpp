// TmetaClipBase: construction with the settings' defaults, loading the
// outline, the polygons meeting a view, and the settings group's keys.
#include "project/r_metaClipBase.h"

#include <filesystem>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"

namespace korvane {

std::function<std::unique_ptr<TmetaClipBase>()> newMetaClip;

namespace {

const char* yesNo(bool b) {
  return b ? "yes" : "no";
}

} // namespace

TmetaClipBase::TmetaClipBase() : TzqObject("") {
  fg = std::make_unique<TgobArray>();
  fg->owned = false;
  TZQini& s = settings();
  const char* group = "edit mask";
  defshowclip = s.readString(group, "show mask", "no") == "yes";
  defintensity = s.readInteger(group, "mask intensity", 25);
  defasMetres = s.readString(group, "boundary as metres", "no") == "yes";
  defshowBoundary = s.readString(group, "show boundary", "no") == "yes";
  defbandMM = s.readFloatUK(group, "band width", 5);
  defbandPercent = s.readInteger(group, "band percent", 35);
  defbandColour = s.readInteger(group, "band colour", 255);
  defboundaryMM = s.readFloatUK(group, "boundary width", 0.4);
  defboundaryColour = s.readInteger(group, "boundary colour", 100);
}

TmetaClipBase::~TmetaClipBase() = default;

bool TmetaClipBase::isActive() const {
  if (!fclipG || !active) return false;
  for (int32_t i = 0; i < fg->count(); i++) {
    Tgob* ob = fg->getItem(i);
    if (ob && ob->obType() == o_polyGon) return true;
  }
  return false;
}

void TmetaClipBase::loadFromFile(const std::string& name) {
  if (!fclipfile.empty()) {
    fg->a.clear();
    fclipG.reset();
    fclipfile.clear();
  }
  clear();
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return;
  TgobArray* g = nullptr;
  if (!ReadDraFile(g, name) || !g) {
    delete g;
    return;
  }
  fclipG.reset(g);
  fclipfile = name;
  if (fview) {
    setClip(fview, fclipG.get());
    return;
  }
  fclipArea = 0;
  for (int32_t i = 0; i < fclipG->count(); i++) {
    Tgob* ob = fclipG->getItem(i);
    if (ob && ob->obType() == o_polyGon) fclipArea += ob->getarea();
  }
}

void TmetaClipBase::collectOutline(TgobArray& g, const std::function<void(Tgob&)>& meets) {
  fg->a.clear();
  fclipArea = 0;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->obType() != o_polyGon) continue;
    fclipArea += ob->getarea();
    if (!fview) continue;
    if (ob->x2 < fview->leftx() || ob->x1 > fview->rightx() || ob->y2 < fview->bottomy() ||
        ob->y1 > fview->topy())
      continue;
    if (meets) meets(*ob);
    fg->a.push_back(ob);
  }
}

void TmetaClipBase::setClip(Tview* view, TgobArray* g) {
  fview = view;
  if (!g) return;
  collectOutline(*g, nullptr);
  savedCount = g->count();
}

void TmetaClipBase::refreshClip(Tview* view) {
  fview = view;
  setClip(view, fclipG.get());
}

void TmetaClipBase::refreshClip() {
  savedMp = 0;
  setClip(fview, fclipG.get());
}

void TmetaClipBase::clear() {
  wid = 0;
  hei = 0;
  savedMp = 0;
}

void TmetaClipBase::loadFromIni(const std::string& group, TZQini& ini) {
  loadFromFile(ini.readFilename(group, "mask", ""));
  showclip = ini.readString(group, "show mask", yesNo(defshowclip)) == "yes";
  active = ini.readString(group, "mask active", "yes") == "yes";
  intensity = ini.readInteger(group, "mask intensity", defintensity);
  asMetres = ini.readString(group, "boundary as metres", yesNo(defasMetres)) == "yes";
  showBoundary = ini.readString(group, "show boundary", yesNo(defshowBoundary)) == "yes";
  bandMM = ini.readFloatUK(group, "band width", defbandMM);
  bandPercent = ini.readInteger(group, "band percent", defbandPercent);
  bandColour = ini.readInteger(group, "band colour", defbandColour);
  boundaryMM = ini.readFloatUK(group, "boundary width", defboundaryMM);
  boundaryColour = ini.readInteger(group, "boundary colour", defboundaryColour);
}

void TmetaClipBase::SaveToIni(const std::string& group, TZQini& ini) {
  if (fclipfile.empty()) return;
  ini.writeFilename(group, "mask", fclipfile);
  if (!active) ini.writestring(group, "mask active", "no");
  if (showclip) {
    ini.writestring(group, "show mask", "yes");
    if (intensity != defintensity) ini.writeInteger(group, "mask intensity", intensity);
  }
  if (showBoundary) {
    ini.writestring(group, "show boundary", "yes");
    ini.writestring(group, "boundary as metres", yesNo(asMetres));
    ini.writeFloatUK(group, "band width", bandMM);
    ini.writeInteger(group, "band percent", bandPercent);
    ini.writeInteger(group, "band colour", bandColour);
    ini.writeFloatUK(group, "boundary width", boundaryMM);
    ini.writeInteger(group, "boundary colour", boundaryColour);
  }
}

} // namespace korvane
