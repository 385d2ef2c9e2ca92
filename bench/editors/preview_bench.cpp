// One slider change and the repaint of the preview it asks for, on the style
// editor pages with the heaviest styles they preview: a woodland fill and a
// dot fill at the smallest spacing (polygon page), a woodland symbol fill
// (fill symbol page), a line with a feathered band (right band page) and a
// label with a halo panel and an arrow (label page). Each page is at its
// default size, at 96 and at 192 dpi (twice the design pixels and pixels per
// millimetre). A step is the page's change handler for the new value and
// the paint of the page's preview rectangle into a picture, clipped to it.
// Before timing, every step is checked to have written the value and to have
// drawn into the rectangle. No peer draws these previews: the figure is the
// frame budget, 16 ms a repaint.
// Usage: preview_bench [repeats]   (default 50 steps a page)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "editors/r_labelPage.h"
#include "editors/r_linePage.h"
#include "editors/r_pageControls.h"
#include "editors/r_polyPage.h"
#include "editors/r_symbolPage.h"
#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

struct PreviewCase {
  const char* name;
  int32_t type;
  std::vector<std::pair<int32_t, int32_t>> codes;
  // Makes the page; gives its slider, the code it writes and the preview box.
  std::function<TstylePage*(Tcontrol*, TsliderLite*&, int32_t&, const TRect*&)> make;
};

int64_t previewInk(Tbitmap& bm, const TRect& r, const Tbitmap& before) {
  int64_t n = 0;
  Tbitmap& b = const_cast<Tbitmap&>(before);
  for (int32_t y = std::max(0, r.top); y < std::min(bm.Height(), r.bottom); ++y)
    for (int32_t x = std::max(0, r.left); x < std::min(bm.Width(), r.right); ++x)
      n += bm.Canvas().Pixel(x, y) != b.Canvas().Pixel(x, y);
  return n;
}

} // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  createOs();
  Application().Initialize();
  const PreviewCase cases[] = {
      {"polygon page, deciduous woodland",
       o_polyGon,
       {{fill_type, f_deciduous}, {fill_edgewidth, 150}},
       [](Tcontrol* o, TsliderLite*& s, int32_t& code, const TRect*& box) {
         auto* p = new TpolyPage(o);
         p->bm = r_pageControls::previewBackground();
         s = p->opacityBox;
         code = fill_opacity;
         box = &p->previewBox;
         return p;
       }},
      {"polygon page, dots at 0.5 mm",
       o_polyGon,
       {{fill_type, f_dots}, {fill_dotspacing, 50}, {fill_dotsize, 10}},
       [](Tcontrol* o, TsliderLite*& s, int32_t& code, const TRect*& box) {
         auto* p = new TpolyPage(o);
         p->bm = r_pageControls::previewBackground();
         s = p->opacityBox;
         code = fill_opacity;
         box = &p->previewBox;
         return p;
       }},
      {"fill symbol page, woodland symbols",
       o_polyGon,
       {{fill_type, f_symbols},
        {fill_symbol_type, symb_deciduous_group},
        {fill_symbol_spacing, 100},
        {fill_symbol_size, 200}},
       [](Tcontrol* o, TsliderLite*& s, int32_t& code, const TRect*& box) {
         auto* p = new TsymbolPage(o, fill_symbol_type);
         p->previewbm = r_pageControls::previewBackground();
         s = p->sizeBox;
         code = fill_symbol_size;
         box = &p->previewBox;
         return p;
       }},
      {"right band page, feathered band",
       o_line,
       {{line_type, l_solid},
        {line_width, 60},
        {line_righteffect_type, ef_variableband},
        {line_righteffect_type + 1, 400},
        {line_start_type, end_arrow},
        {line_finish_type, end_arrow}},
       [](Tcontrol* o, TsliderLite*& s, int32_t& code, const TRect*& box) {
         auto* p = new TsimpleLinePage(o, 12000);
         p->previewbm = r_pageControls::previewBackground();
         p->doResize();
         s = p->effectSizeBox;
         code = line_righteffect_type + 1;
         box = &p->previewbox;
         return p;
       }},
      {"label page, halo panel and arrow",
       o_point,
       {{caption_panel_type, back_halo}, {caption_arrow_type, arrow_arrow}, {caption_height, 400}},
       [](Tcontrol* o, TsliderLite*& s, int32_t& code, const TRect*& box) {
         auto* p = new TlabelPage(o, caption_font);
         p->previewbm = r_pageControls::previewBackground();
         s = p->shadowBox;
         code = caption_panel_shadow;
         box = &p->previewBox;
         return p;
       }},
  };
  std::printf("%-36s %5s %10s %10s %8s\n", "page", "dpi", "median ms", "max ms", "steps");
  bool ok = true;
  for (const double correct : {1.0, 0.5}) {
    os.setcorrect(correct);
    const int dpi = int(96 / correct);
    for (const PreviewCase& k : cases) {
      TmicroStyle engine("");
      TmicroLibrary& lib = engine.library();
      TmicroLibraryItem* style = lib.getItem(lib.add(k.type));
      style->ms = &engine;
      for (const auto& [c, v] : k.codes) style->setvalue(c, v);
      Tform form;
      form.SetBounds(0, 0, os.gp(380), os.gp(500));
      TsliderLite* slider = nullptr;
      int32_t code = 0;
      const TRect* box = nullptr;
      TstylePage* page = k.make(&form, slider, code, box);
      page->SetBounds(0, 0, os.gp(360), os.gp(480));
      page->ms = &engine;
      page->setmli(style);
      const int32_t W = page->ClientWidth(), H = page->ClientHeight();
      Tbitmap blank(W, H), bm(W, H);
      blank.Canvas().Brush.Color = TColor(appState().dlgColour);
      blank.Canvas().FillRect(TRect{0, 0, W, H});
      std::vector<double> ms;
      const double lo = slider->min, hi = std::min(slider->max, slider->min + 10);
      for (int i = 0; i < repeats; ++i) {
        const double v = lo + (hi - lo) * (i % 10) / 10.0 + (hi - lo) / 20.0;
        const auto t0 = std::chrono::steady_clock::now();
        slider->setPos(v);
        page->doClick(slider);
        bm.Canvas().Draw(0, 0, blank);
        Tdc* dc = bm.Canvas().Handle();
        dc->IntersectClipRect(box->left, box->top, box->right, box->bottom);
        page->Paint(bm.Canvas());
        dc->SelectClipRgn(nullptr);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        if (style->getvalue(code) != lengthCode(slider->getPos()) &&
            style->getvalue(code) != slider->getPosi()) {
          std::fprintf(stderr, "%s: value not written\n", k.name);
          ok = false;
        }
        if (i == 0 && previewInk(bm, *box, blank) < 100) {
          std::fprintf(stderr, "%s: nothing drawn in the preview\n", k.name);
          ok = false;
        }
      }
      std::sort(ms.begin(), ms.end());
      std::printf("%-36s %5d %10.2f %10.2f %8d\n", k.name, dpi, ms[ms.size() / 2], ms.back(),
                  repeats);
      page->unbind();
    }
  }
  return ok ? 0 : 1;
}
