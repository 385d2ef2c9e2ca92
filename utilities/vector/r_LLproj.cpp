// The projection change options (TprojOptions2): the two system lists with
// their EPSG choosers, the remembered choices, and saving the converted
// drawing or the reprojected image.
#include <iterator>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "raster/r_LLbits.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "utilities/vector/r_LLpanel.h"

namespace korvane {

namespace {

struct TLLentryLJ {
  const char* caption;
  int32_t id;
};

constexpr TLLentryLJ kSystemsLJ[] = {{"GB National Grid", p_UKgrid},
                                     {"Irish Grid", p_irish},
                                     {"Irish Grid (Transverse Mercator)", p_irishtm},
                                     {"Netherlands RD New", p_dutch},
                                     {"WGS84 Psuedo-Mercator", p_webmercator},
                                     {"EPSG", p_epsg},
                                     {"raw latitude and longitude (WGS84)", p_latlong_wgs84}};

bool listedLJ(int32_t type) {
  for (const TLLentryLJ& e : kSystemsLJ)
    if (e.id == type) return true;
  return false;
}

// A stored system that no entry names is shown as "EPSG" with its code, which
// is the system a conversion then uses.
void shownSystemLJ(int32_t& type, int32_t& code) {
  if (listedLJ(type)) return;
  const int32_t own = ownEpsgCode({type, code});
  int32_t e = epsgOfProjType(type);
  if (e <= 0) e = own;
  if (e > 0) {
    type = p_epsg;
    code = e;
  }
}

} // namespace

TprojOptions2::TprojOptions2(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  TlatLong2& conv = getLL2();
  SetBounds(0, 0, osScreen().gp(450), osScreen().gp(260));
  y0 = osScreen().gp(116);
  auto list = [this] {
    auto* c = new TcomboBox(this);
    for (const TLLentryLJ& e : kSystemsLJ) c->add(osText().wd("general", e.caption), e.id);
    c->onClick = [this, c](void*) { doClick(c); };
    c->onChange = [this, c](void*) { doClick(c); };
    return c;
  };
  auto chooser = [this, &conv] {
    auto* p = new TepsgPanel(this, &conv.getEpsg());
    p->onChange = [this, p](void*) { doClick(p); };
    p->Hide();
    return p;
  };
  projBox = list();
  epsgBox = chooser();
  projBox2 = list();
  epsgBox2 = chooser();
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("general", "Save as"));
  saveBut->onClick = [this](void*) { doClick(saveBut); };
  chooseSave = [this](const bSet& types, std::string& file) {
    Tpick p;
    const TPoint at = saveBut->ClientToScreen({0, saveBut->Height()});
    if (!p.Save(at.x, at.y, "dra", types) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  doResize();
}

TprojOptions2::~TprojOptions2() = default;

void TprojOptions2::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TprojOptions2::setOption(int32_t mode) {
  foption = mode;
  Invalidate();
}

void TprojOptions2::store() {
  TZQini& s = settings();
  s.writestring("preferences", "projection", projString(projType, epsgCode));
  s.writestring("preferences", "projection2", projString(projType2, epsgcode2));
}

void TprojOptions2::showChoice(TcomboBox* box, TepsgPanel* ep, int32_t type, int32_t code,
                               bool forLayout) {
  ep->setCode(code);
  int32_t found = -1;
  for (int32_t i = 0; i < int32_t(std::size(kSystemsLJ)) && found < 0; ++i)
    if (box->getID(i) == type) found = i;
  if (found >= 0)
    box->setIndex(found);
  else if (!forLayout)
    box->setIndex(0);
  ep->SetVisible(type == p_epsg);
}

void TprojOptions2::load(bool forLayout) {
  TZQini& s = settings();
  if (isLatLong) {
    projType = p_latlong_wgs84;
    epsgCode = 0;
  } else {
    projCode(s.readString("preferences", "projection", "UK National Grid"), projType, epsgCode);
  }
  projCode(s.readString("preferences", "projection2", "UK National Grid"), projType2, epsgcode2);
  shownSystemLJ(projType, epsgCode);
  shownSystemLJ(projType2, epsgcode2);
  showChoice(projBox, epsgBox, projType, epsgCode, forLayout);
  projBox->setEnabled(!isLatLong);
  showChoice(projBox2, epsgBox2, projType2, epsgcode2, forLayout);
  Invalidate();
}

void TprojOptions2::reenter() {
  load(false);
}

void TprojOptions2::doResize() {
  if (!saveBut) return;
  const int32_t w = Width() - osScreen().gp(8);
  projBox->SetBounds(osScreen().gp(4), osScreen().gp(18), w, osScreen().gp(20));
  epsgBox->SetBounds(osScreen().gp(4), osScreen().gp(62), w, osScreen().gp(20));
  projBox2->SetBounds(osScreen().gp(4), y0 + osScreen().gp(18), w, osScreen().gp(20));
  epsgBox2->SetBounds(osScreen().gp(4), y0 + osScreen().gp(62), w, epsgBox2->Height());
  if (llPanel) load(true);
  saveBut->SetBounds(Width() - osScreen().gp(4) - osScreen().gp(80), Height() - osScreen().gp(24),
                     osScreen().gp(80), osScreen().gp(20));
}

void TprojOptions2::doClick(void* sender) {
  if (sender == projBox || sender == projBox2) {
    const bool firstList = sender == projBox;
    TcomboBox* box = firstList ? projBox : projBox2;
    TepsgPanel* ep = firstList ? epsgBox : epsgBox2;
    const int32_t type = box->getselId();
    if (type < 0) return;
    int32_t& t = firstList ? projType : projType2;
    int32_t& c = firstList ? epsgCode : epsgcode2;
    t = type;
    c = type == p_epsg ? ep->epsgCode() : ownEpsgCode({type, c});
    ep->SetVisible(type == p_epsg);
    Invalidate();
    store();
    log("projection systems " + std::to_string(projType) + " " + std::to_string(projType2));
  } else if (sender == epsgBox) {
    epsgCode = epsgBox->epsgCode();
    store();
  } else if (sender == epsgBox2) {
    epsgcode2 = epsgBox2->epsgCode();
    store();
  } else if (sender == saveBut) {
    std::string file;
    if (!chooseSave || !chooseSave(outputTypes(), file)) return;
    saveTo(file);
  }
}

bSet TprojOptions2::outputTypes() const {
  bSet t;
  if (bm) {
    for (int32_t k : {file_bmp, file_tiff, file_jpeg}) t.set(k);
    return t;
  }
  t.set(file_dra);
  if (foption == 3 || (foption == 5 && projType2 == p_latlong_wgs84))
    for (int32_t k : {file_shp, file_kml, file_gpx}) t.set(k);
  return t;
}

bool TprojOptions2::saveTo(const std::string& filename) {
  if (!llPanel) return false;
  const bSet types = outputTypes();
  const int32_t ftype = osFileTypes().getFileType(filename);
  if (ftype < 0 || ftype > 255 || !types.test(size_t(ftype))) {
    llPanel->message(filename + ": " +
                     osText().wd("utility", "this type of file cannot be written here"));
    return false;
  }
  bool ok = false;
  std::string why;
  {
    Tprogress busy(osText().wd("utility", "converting"));
    TlatLong2& conv = getLL2();
    const TLLsystem first{projType, epsgCode}, second{projType2, epsgcode2};
    if (bm) {
      selectSystem(conv, first);
      TlatLong2 T;
      T.setProj(p_latlong_wgs84);
      if (foption == 5) selectSystem(T, second);
      // The British grid converts by its Helmert where the shift files are
      // missing, as drawings do.
      TacceptWithoutOstn accept(conv), acceptT(T);
      TLLbits b;
      b.sLL = foption == 2 ? &T : &conv;
      b.tLL = foption == 2 ? &conv : &T;
      ok = b.setsource(&bm->Dib(), sx1, sy1, smp);
      if (ok) {
        b.convert();
        ok = b.saveToFile(filename);
      }
      if (!ok)
        why = osText().wd("utility", "could not write") + " " + filename +
              (b.err().empty() ? std::string() : ": " + b.err());
    } else if (llPanel->pg) {
      TgobArray G;
      G.copy(*llPanel->pg);
      ok = convertDrawing(G, foption, first, second, conv, why);
      if (ok)
        ok = writeConvertedDrawing(G, filename, why);
      else
        why = filename + ": " + why;
    } else {
      why = osText().wd("utility", "there is no file to convert");
    }
  }
  if (!ok) {
    llPanel->message(why);
    return false;
  }
  log("converted " + llPanel->fileName + " to " + filename);
  done();
  llPanel->closeLater(100);
  return true;
}

void TprojOptions2::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  auto caption = [&](Tcontrol* c, const char* text) {
    if (c->Visible() && fontman) fontman->CaptionT(canvas, c, osText().wd("general", text));
  };
  caption(projBox, "Source projection system");
  caption(epsgBox, "Source EPSG code");
  canvas.Pen.Handle = osCanvas().dottedpen(0x808080);
  canvas.MoveTo(osScreen().gp(8), y0);
  canvas.LineTo(Width() - osScreen().gp(8), y0);
  canvas.Pen.Handle.reset();
  caption(projBox2, "Target projection system");
  caption(epsgBox2, "Target EPSG code");
}

} // namespace korvane
