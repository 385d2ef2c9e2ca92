// Tr2vOptions: create, setOption, setIo, doClick (switches, Execute, Clear,
// Clear temporary lines, Save as), doPreFlood, doFlood, layout and painting.
#include "utilities/bitmap/r_utilityBm.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "graphics/r_brush.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_wait2.h"
#include "ui/frame/r_pick.h"
#include "utilities/bitmap/r_geomBits.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

Tr2vOptions::Tr2vOptions(Tcontrol* owner)
    : TZQcontrol(owner), r2v(std::make_unique<Tr2v>()), g(std::make_unique<TgobArray>()) {
  r2v->withBounds = true;
  r2v->asPolys = true;
  r2v->deleteDangles = false;
  r2v->tidyLines = false;
  r2v->RemoveSelfBorders = false;
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(200), osScreen().gp(200));
  auto box = [this](const char* caption, bool checked) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("utility", caption));
    b->setColour(appState().dlgColour);
    b->setchecked(checked);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  polyBox = box("Save as polygons", true);
  smallBox = box("Delete polygons smaller than", false);
  pixEdit = new Tedit(this);
  pixEdit->setText("8");
  pixEdit->setEnabled(false);
  dangleBox = box("Delete dangles", false);
  islandBox = box("Ignore islands", false);
  smoothBox = box("Smoothen edges", false);
  thinbox = box("Use thinned bitmap", false);
  boundBox = box("Include bounding box", true);
  auto button = [this](const char* caption, bool enabled) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("utility", caption));
    b->setEnabled(enabled);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  executeBut = button("Execute", true);
  saveBut = button("Save as", false);
  clearBut = button("Clear", false);
  linesBut = button("Clear temporary lines", false);
  doResize();
}

Tr2vOptions::~Tr2vOptions() = default;

void Tr2vOptions::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void Tr2vOptions::setOption(int32_t value) {
  foption = value;
  const int32_t h = value == 1 ? 144 : value == 2 ? 164 : value == 3 ? 120 : 200;
  SetBounds(Left(), Top(), Width(), osScreen().gp(h));
  doResize();
}

// The working copy in the image's own depth, read again from its file.
bool Tr2vOptions::freshCopy() {
  bm.reset();
  if (!fio) return false;
  auto copy = std::make_unique<TdibSection>();
  if (fio->width > r2vMaxSide || fio->height > r2vMaxSide) return false;
  if (!readImage(fio->filename, *copy)) return false;
  bm = std::move(copy);
  return true;
}

void Tr2vOptions::setIo(TimageOb* value) {
  fio = value;
  if (foption != ubit_r2vflood || !fio || !vpL) return;
  std::unique_ptr<Tbitmap> raw;
  if (imageManGet().getAsBM(raw, *fio)) {
    vpL->setraw(raw.get());
    rawPicture = std::move(raw);
  }
}

void Tr2vOptions::afterChange() {
  if (vpL) {
    vpL->redraw();
    vpL->refresh();
  }
  const bool any = g->count() > 0;
  saveBut->setEnabled(any);
  clearBut->setEnabled(any);
  linesBut->setEnabled(vpL && !vpL->lines.empty());
}

void Tr2vOptions::doClick(void* sender) {
  if (sender && sender == vpL) {
    log("linesChanged " + std::to_string(vpL->lines.size()));
    linesBut->setEnabled(!vpL->lines.empty());
    return;
  }
  if (sender == polyBox) {
    smallBox->setenabled(polyBox->checked());
    sender = smallBox;
  }
  if (sender == smallBox) {
    pixEdit->setEnabled(smallBox->checked() && smallBox->enabled());
    Invalidate();
    return;
  }
  if (sender == thinbox) {
    if (vpL) {
      if (thinbox->checked())
        vpL->onPreFlood = [this](void* s) { doPreFlood(s); };
      else
        vpL->onPreFlood = nullptr;
    }
    return;
  }
  if (sender == executeBut) {
    if (!fio) return;
    std::string why;
    bool ok = false;
    {
      Tprogress busy(osText().wd("utility", "processing"));
      r2v->onPercent = [](TzqObject* s) { waitShowPercent(s); };
      if (foption != ubit_r2vflood && !freshCopy())
        why = fio->width > r2vMaxSide || fio->height > r2vMaxSide
                  ? "the image is " + std::to_string(fio->width) + " x " +
                        std::to_string(fio->height) + " pixels: at most " +
                        std::to_string(r2vMaxSide) + " pixels a side can be converted"
                  : "the image cannot be read";
      TgobArray temp;
      if (vpL)
        for (const Txyvalues& l : vpL->lines) temp.add(o_line, l);
      r2v->tempLines = temp.count() ? &temp : nullptr;
      r2v->asPolys = polyBox->checked();
      r2v->withBounds = boundBox->checked();
      r2v->smallestPolyPixels = smallBox->checked() ? osNumbers().StrToInt(pixEdit->text()) : 0;
      if (foption == ubit_r2vthinned) r2v->deleteDangles = dangleBox->checked();
      if (bm && why.empty()) {
        if (foption == ubit_r2vedges)
          ok = r2v->simple(*bm, fio->x1, fio->y2, fio->mp, *g);
        else if (foption == ubit_r2vthinned)
          ok = r2v->convert(*bm, fio->x1, fio->y2, fio->mp, g.get());
        if (!ok) why = r2v->reason();
      }
      r2v->tempLines = nullptr;
      r2v->onPercent = nullptr;
      afterChange();
    }
    log("executed method " + std::to_string(foption) + ": " + std::to_string(g->count()) +
        " objects" + (why.empty() ? std::string() : ", " + why));
    if (!ok && !why.empty()) message(osText().wd("utility", "No result") + ": " + why);
    return;
  }
  if (sender == linesBut) {
    if (vpL) vpL->lines.clear();
    linesBut->setEnabled(false);
    afterChange();
    return;
  }
  if (sender == clearBut) {
    g->clearObjects();
    afterChange();
    return;
  }
  if (sender == saveBut) {
    Tpick pick(this);
    if (pick.Save(screenx, screeny, "vector", file_dra) && !pick.filename().empty())
      saveTo(pick.filename());
  }
}

bool Tr2vOptions::saveTo(const std::string& filename) {
  if (filename.empty()) return false;
  TwriteDra w;
  if (!w.write(*g, filename)) {
    message(osText().wd("utility", "could not write") + " " + filename +
            (w.err().empty() ? std::string() : ": " + w.err()));
    return false;
  }
  log("saved " + std::to_string(g->count()) + " objects to " + filename);
  done();
  return true;
}

void Tr2vOptions::doPreFlood(void*) {
  if (foption != ubit_r2vflood || !thinbox->checked() || !vpL || !vpL->thinned) return;
  if (!fio) return;
  r2v->convert(*vpL->thinned, fio->x1, fio->y2, fio->mp, nullptr);
}

void Tr2vOptions::doFlood(void*) {
  if (!vpL || !vpL->mono || !fio) return;
  Tprogress busy(osText().wd("utility", "processing"));
  TgobArray temp;
  r2v->tempLines = nullptr;
  r2v->asPolys = true;
  r2v->withBounds = true;
  r2v->smallestPolyPixels = 0;
  TdibSection mask = *vpL->mono;
  r2v->simple(mask, fio->x1, fio->y2, fio->mp, temp);
  const Tview& v = vpL->view();
  const int32_t hit = temp.hitPoly(v.worldx, v.worldy);
  Tgob* ob = hit >= 0 ? temp.getItem(hit) : nullptr;
  // The flooded area is the region of set bits, whatever colour the mask's
  // palette gives them (the thinned copy's palette is the other way round).
  const uint32_t rgb = mask.palette().size() > 1 ? mask.palette()[1] : 0xFFFFFFu;
  const std::string setColour =
      std::to_string(((rgb >> 16) & 0xFF) + 256 * ((rgb >> 8) & 0xFF) + 65536 * (rgb & 0xFF));
  if (ob && ob->getdata("colour") == setColour) {
    TTidyLine tidier;
    TpolyXyValues rings = ob->xy;
    if (islandBox->checked() && rings.size() > 1) rings.resize(1);
    if (smoothBox->checked())
      for (Txyvalues& ring : rings) tidier.tidy(2 * fio->mp, ring);
    g->add(o_polyGon, rings);
    log("flood added a polygon of " + std::to_string(rings.size()) + " rings");
  } else {
    log("flood: no polygon holds the click");
  }
  afterChange();
}

void Tr2vOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void Tr2vOptions::doResize() {
  if (!linesBut) return;
  for (Tcontrol* c : {static_cast<Tcontrol*>(polyBox), static_cast<Tcontrol*>(smallBox),
                      static_cast<Tcontrol*>(pixEdit), static_cast<Tcontrol*>(dangleBox),
                      static_cast<Tcontrol*>(islandBox), static_cast<Tcontrol*>(smoothBox),
                      static_cast<Tcontrol*>(thinbox), static_cast<Tcontrol*>(boundBox)})
    c->Hide();
  const int32_t x0 = osScreen().gp(4), w = std::max(osScreen().gp(40), ClientWidth() - x0);
  int32_t y = osScreen().gp(4);
  auto place = [&](Tcontrol* c, int32_t top) {
    c->SetBounds(x0, top, w, osScreen().gp(16));
    c->Show();
  };
  if (foption == ubit_r2vflood) {
    place(islandBox, y);
    place(smoothBox, y + osScreen().gp(20));
    place(thinbox, y + 2 * osScreen().gp(20));
  } else {
    place(polyBox, y);
    place(smallBox, y + osScreen().gp(20));
    pixEdit->SetBounds(osScreen().gp(60), y + 2 * osScreen().gp(20), osScreen().gp(40),
                       osScreen().gp(20));
    pixEdit->Show();
    y += 2 * osScreen().gp(20) + osScreen().gp(24);
    if (foption == ubit_r2vthinned) {
      place(dangleBox, y);
      y += osScreen().gp(20);
    }
    place(boundBox, y);
  }
  const int32_t bottom = ClientHeight();
  linesBut->SetBounds(osScreen().gp(4), bottom - osScreen().gp(48), osScreen().gp(130),
                      osScreen().gp(20));
  int32_t right = ClientWidth() - osScreen().gp(4);
  auto row = [&](Tcontrol* c, int32_t width) {
    c->SetBounds(right - width, bottom - osScreen().gp(24), width, osScreen().gp(20));
    right -= width + osScreen().gp(4);
  };
  executeBut->SetVisible(foption != ubit_r2vflood);
  if (foption != ubit_r2vflood) row(executeBut, osScreen().gp(56));
  row(saveBut, osScreen().gp(56));
  row(clearBut, osScreen().gp(56));
}

void Tr2vOptions::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  if (foption != ubit_r2vflood && pixEdit)
    fontman->CaptionR(canvas, pixEdit, osText().wd("general", "pixels"),
                      pixEdit->enabled() ? 0 : 0x808080);
}

} // namespace korvane
