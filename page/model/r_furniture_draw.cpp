// Drawing the page into a 24-bit bitmap and the page's script commands.
// Operations: Tfurniture::Draw, drawBox, saveToBitmap, doMacro.
//
// Boxes are painted in pre-order (a box, then its children in drawing
// order): the panel (filled, or tinted by its opacity), the content, then
// the border. Kinds whose drawers are not built here show a silver
// placeholder inside their margins; a box whose file is missing, or whose
// document cannot be converted, shows the no-fill hatch; an empty legend
// box says so on screen.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_pageMetafile.h"
#include "page/model/r_pageOutput.h"
#include "page/model/r_scaleBar.h"
#include "page/model/r_legend.h"
#include "page/model/r_textBox.h"
#include "page/model/r_tokenMan.h"
#include "platform/gdi/canvas.h"
#include "page/output/r_geoPdf.h"
#include "coords/r_LL.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_types.h"
#include "platform/imaging/image_codec.h"
#include "project/r_macro.h"
#include "raster/r_bitMan.h"

namespace korvane {

namespace {

constexpr int64_t kDrawDefaultLimit = 200LL * 1000 * 1000; // bytes, without a printer
constexpr int32_t kDrawSilver = 0xC0C0C0;

// The rectangle clipped to the bitmap.
TRect drawClip(const TdibSection& bm, TRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, bm.width());
  r.bottom = std::min(r.bottom, bm.height());
  return r;
}

void drawFill(TdibSection& bm, const TRect& box, int32_t colour) {
  const TRect r = drawClip(bm, box);
  const uint8_t red = uint8_t(colour & 255), green = uint8_t((colour >> 8) & 255),
                blue = uint8_t((colour >> 16) & 255);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* p = bm.scanLine(y) + size_t(r.left) * 3;
    for (int32_t x = r.left; x < r.right; ++x, p += 3) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
}

// Each channel c becomes round(c + (t - c) * opacity / 100), t the colour's.
void drawTint(TdibSection& bm, const TRect& box, int32_t colour, int32_t opacity) {
  const TRect r = drawClip(bm, box);
  const int32_t t[3] = {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* p = bm.scanLine(y) + size_t(r.left) * 3;
    for (int32_t x = r.left; x < r.right; ++x, p += 3)
      for (int k = 0; k < 3; ++k)
        p[k] = uint8_t(
            std::clamp(int32_t(std::nearbyint(p[k] + (t[k] - p[k]) * opacity / 100.0)), 0, 255));
  }
}

// The no-fill hatch: a diagonal cross-hatch in grey over the rectangle.
void drawHatch(TdibSection& bm, const TRect& box) {
  const TRect r = drawClip(bm, box);
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if ((x + y) % 8 == 0 || (x - y + 8000000) % 8 == 0) bm.setPixel(x, y, RGB(128, 128, 128));
}

// The picture rectangle of an image iw x ih inside `inner`: with
// `fixedWidth` the inner width and the height that follows, else the largest
// rectangle of the image's aspect, centred.
TRect drawPictureRect(const TRect& inner, int32_t iw, int32_t ih, bool fixedWidth) {
  const double w = inner.right - inner.left, h = inner.bottom - inner.top;
  const double aspect = double(iw) / ih;
  TRect r = inner;
  if (fixedWidth) {
    r.bottom = inner.top + int32_t(std::nearbyint(w / aspect));
  } else if (w / h > aspect) {
    const int32_t pw = int32_t(std::nearbyint(h * aspect));
    r.left = inner.left + int32_t(std::nearbyint((w - pw) / 2));
    r.right = r.left + pw;
  } else {
    const int32_t ph = int32_t(std::nearbyint(w / aspect));
    r.top = inner.top + int32_t(std::nearbyint((h - ph) / 2));
    r.bottom = r.top + ph;
  }
  return r;
}

// Draws `img` scaled into `pic`, only where `visible` allows; each target
// pixel takes the mean of the source pixels it covers.
void drawScaled(TdibSection& bm, const TdibSection& img, const TRect& pic, const TRect& visible) {
  const TRect v = drawClip(bm, visible);
  const double pw = pic.right - pic.left, ph = pic.bottom - pic.top;
  if (pw <= 0 || ph <= 0) return;
  const double sx = img.width() / pw, sy = img.height() / ph;
  for (int32_t y = v.top; y < v.bottom; ++y) {
    const int32_t y0 = std::clamp(int32_t((y - pic.top) * sy), 0, img.height() - 1);
    const int32_t y1 = std::clamp(int32_t(std::ceil((y + 1 - pic.top) * sy)), y0 + 1, img.height());
    uint8_t* d = bm.scanLine(y) + size_t(v.left) * 3;
    for (int32_t x = v.left; x < v.right; ++x, d += 3) {
      const int32_t x0 = std::clamp(int32_t((x - pic.left) * sx), 0, img.width() - 1);
      const int32_t x1 =
          std::clamp(int32_t(std::ceil((x + 1 - pic.left) * sx)), x0 + 1, img.width());
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t yy = y0; yy < y1; ++yy) {
        const uint8_t* s = img.scanLine(yy) + size_t(x0) * 3;
        for (int32_t xx = x0; xx < x1; ++xx, s += 3, ++n) {
          b += s[0];
          g += s[1];
          r += s[2];
        }
      }
      d[0] = uint8_t((b + n / 2) / n);
      d[1] = uint8_t((g + n / 2) / n);
      d[2] = uint8_t((r + n / 2) / n);
    }
  }
}

// On screen, a legend box with nothing to show says so, in grey text of
// 2.5 mm (less in a low box), on one line or broken after the colon, clipped
// to the box. Page output leaves such a box blank.
void drawEmptyLegend(Tcanvas& cv, const TRect& box, double ppmm) {
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0 || !std::isfinite(ppmm) || ppmm <= 0) return;
  const std::string head = osText().wd("legend", "empty legend:");
  const std::string tail = osText().wd("legend", "choose a legend file or add items");
  cv.Font.Name = osScreen().fontname();
  cv.Font.Color = 0x808080;
  cv.Font.Style = 0;
  cv.Font.Orientation = 0;
  const int32_t capPx = int32_t(std::clamp(std::min(2.5 * ppmm, h / 3.0), 1.0, 200.0));
  cv.Font.Height = fontman->fontHeight(cv, capPx);
  const int32_t pad = std::max(2, capPx / 2);
  Tdc* dc = cv.Handle();
  if (dc) {
    dc->SaveDC();
    dc->IntersectClipRect(box.left, box.top, box.right, box.bottom);
  }
  const std::string whole = head + " " + tail;
  if (cv.TextWidth(whole) + 2 * pad <= w) {
    fontman->TopTextOut(cv, box.left + pad, box.top + pad, whole);
  } else {
    fontman->TopTextOut(cv, box.left + pad, box.top + pad, head);
    fontman->TopTextOut(cv, box.left + pad, box.top + pad + 2 * capPx, tail);
  }
  if (dc) dc->RestoreDC(-1);
}

} // namespace

void Tfurniture::drawBox(Tview& view, Tpageitem* p, bool withBoxes) {
  if (!pageBm) return;
  TdibSection& bm = *pageBm;
  const TRect box = p->screenBox(view);
  if (p == root.get()) {
    if (withBoxes) drawFill(bm, TRect{0, 0, bm.width(), bm.height()}, 0x786450);
    drawFill(bm, box, 0xFFFFFF);
    return;
  }
  if (p->colour >= 0 && p->opacity > 0) {
    // An arrow reaching out of the box goes under its panel, where the
    // boxes drawn later may cover it.
    if (std::abs(p->arrowxmm) > p->fwidth / 2 || std::abs(p->arrowymm) > p->fheight / 2 ||
        p->arrowx != 0 || p->arrowy != 0)
      DrawArrow(view, box, p, false);
    if (p->opacity >= 100)
      drawFill(bm, box, p->colour);
    else
      drawTint(bm, box, p->colour, p->opacity);
  }
  const int32_t t = p->ftype;
  const bool inset = t == t_rtf || t == t_north || t == t_scale || t == t_text || t == t_emf ||
                     t == t_legend || t == t_image || t == t_doc;
  const TRect inner = inset ? p->innerBox(view) : box;
  if (t == t_map && p->mapData) {
    if (box.right <= box.left || box.bottom <= box.top) return;
    drawMapBox(view, p, box);
  } else if (t == t_scale && p->scaleData && view.canvas) {
    if (!scalebar) scalebar = std::make_unique<TscaleBar>();
    view.canvas->Pen.Color = p->scaleData->colour;
    scalebar->assign(*p->scaleData);
    const TscaleData& sd = *p->scaleData;
    const double sc = sd.mapdata && sd.mapdata->scale > 0 ? sd.mapdata->scale : 10000;
    // The bar's length comes from the box's width on the paper, not from
    // its pixels, so that the screen shows the length the page prints.
    const double widthmm =
        p->fwidth - std::max(p->marginmm, p->leftMargin4) - std::max(p->marginmm, p->rightMargin4);
    scalebar->Draw(*view.canvas, sc, view.ppmm() * magnify, sd.option, inner.left, inner.top,
                   inner.right - inner.left, std::max(widthmm, 1e-6));
  } else if (t == t_north && p->northData && view.canvas) {
    if (!north) north = std::make_unique<Tnorth>();
    north->assign(*p->northData);
    north->Draw(*view.canvas, p->northData->option, inner, view.ppmm());
  } else if (t == t_text && p->textData && view.canvas) {
    if (!textBox) textBox = std::make_unique<TtextBox>();
    textBox->assign(*p->textData);
    textBox->wordWrap->onDetoken = pageDetoken();
    textBox->Draw(*view.canvas, inner, view.ppmm() * magnify);
  } else if (t == t_rtf && p->rtfData && view.canvas) {
    if (!rtfDraw) rtfDraw = std::make_unique<TrtfDraw>();
    rtfDraw->assign(*p->rtfData);
    rtfDraw->onTokens = pageDetoken();
    if (!rtfDraw->getEmpty())
      rtfDraw->Draw(*view.canvas, inner, view.ppmm() * magnify);
    else if (!p->filename.empty() && !osFiles().FileExists(p->filename))
      drawHatch(bm, inner);
  } else if (t == t_legend && view.canvas) {
    if (!p->filename.empty() && !osFiles().FileExists(p->filename)) {
      drawHatch(bm, inner);
    } else {
      bool drawn = false;
      std::error_code lec;
      if (!p->filename.empty() && std::filesystem::is_regular_file(p->filename, lec)) {
        if (!legend) legend = std::make_unique<Tlegend>(systemMs);
        const TboxRecPlus* mm = mainMap();
        legend->scaleForLegend = mm && mm->scale > 0 ? mm->scale : 10000;
        legend->Draw(*view.canvas, inner, view.ppmm() * magnify, p->filename);
        drawn = legend->columnCount > 0;
      }
      if (!drawn && !printing) drawEmptyLegend(*view.canvas, inner, view.ppmm() * magnify);
    }
  } else if (t == t_map || t == t_rtf || t == t_north || t == t_scale || t == t_text ||
             t == t_legend) {
    drawFill(bm, inner, kDrawSilver);
  } else if (t == t_image || t == t_emf || t == t_doc) {
    TRect area = inner;
    if (t == t_image && p->rtfData && !p->rtfData->getEmpty() && view.canvas) {
      // The caption under the picture.
      if (!rtfDraw) rtfDraw = std::make_unique<TrtfDraw>();
      rtfDraw->assign(*p->rtfData);
      rtfDraw->onTokens = pageDetoken();
      area.bottom = rtfDraw->DrawAtBottom(*view.canvas, inner, view.ppmm() * magnify);
    }
    TdibSection img;
    TimageReadOptions opts;
    std::error_code ec; // a pipe or device of the image's name is not read
    opts.force24 = true;
    std::shared_ptr<const TpageMetafile> meta;
    std::string why;
    if (p->filename.empty()) {
      // nothing to show
    } else if (!osFiles().FileExists(p->filename)) {
      drawHatch(bm, area);
    } else if (t == t_doc) {
      meta = docBoxMetafile(*this, *p, why);
      if (!meta) drawHatch(bm, area);
    } else if (t == t_emf || osFileTypes().getFileType(p->filename) == file_emf) {
      meta = pageMetafile(p->filename);
    } else if (std::filesystem::is_regular_file(p->filename, ec) &&
               readImage(p->filename, img, &opts) && img.ok() && img.bitCount() == 24) {
      const TRect pic = drawPictureRect(area, img.width(), img.height(), p->fixedwidth);
      const TRect visible{std::max(pic.left, area.left), std::max(pic.top, area.top),
                          std::min(pic.right, area.right), std::min(pic.bottom, area.bottom)};
      if (visible.right > visible.left && visible.bottom > visible.top)
        drawScaled(bm, img, pic, visible);
    } else {
      drawFill(bm, area, kDrawSilver); // an image that cannot be read
    }
    // A picture that cannot be read leaves the box without content.
    if (meta && area.bottom > area.top) {
      if (view.canvas) {
        drawPageMetafile(*view.canvas, *meta, area, p->realsize, view.ppmm());
      } else {
        Tcanvas canvas(&bm);
        drawPageMetafile(canvas, *meta, area, p->realsize, view.ppmm());
      }
    }
  }
  if (p->linecolour >= 0 && p->linewidth > 0) {
    const double px = p->linewidth * view.ppmm() * magnify;
    const int32_t w = std::max(1, int32_t(std::nearbyint(px)));
    const int32_t lo = w / 2, hi = w - lo;
    const uint8_t e = p->edges;
    if (e & 2)
      drawFill(bm, TRect{box.left - lo, box.top - lo, box.left + hi, box.bottom + hi},
               p->linecolour);
    if (e & 8)
      drawFill(bm, TRect{box.right - lo, box.top - lo, box.right + hi, box.bottom + hi},
               p->linecolour);
    if (e & 4)
      drawFill(bm, TRect{box.left - lo, box.top - lo, box.right + hi, box.top + hi}, p->linecolour);
    if (e & 16)
      drawFill(bm, TRect{box.left - lo, box.bottom - lo, box.right + hi, box.bottom + hi},
               p->linecolour);
  }
}

TmicroStyle* Tfurniture::systemMs = nullptr;

std::function<std::string(const std::string&)> Tfurniture::pageDetoken() {
  if (onDetoken) return onDetoken;
  if (!tokenman) return nullptr;
  // No page canvas fills the tokens: the token manager does, with the
  // main map's centre and scale as its view.
  return [this](const std::string& text) {
    Tview v;
    // The project's view names the coordinate system of the page's maps.
    if (projectView) v.projection = projectView->projection;
    const TboxRecPlus* mm = mainMap();
    if (mm) {
      v.setppmm(1);
      v.centrex = mm->centrex;
      v.centrey = mm->centrey;
      v.setscale(mm->scale);
    }
    Tview* keep = tokenman->view;
    if (mm) tokenman->view = &v;
    const std::string out = tokenman->detoken(text);
    tokenman->view = keep;
    return out;
  };
}

void Tfurniture::drawMapBox(Tview& view, Tpageitem* p, const TRect& box) {
  Tmapdata& rec = *p->mapData;
  if (!mapBox) {
    mapBox = std::make_unique<TmapBox>();
    refreshingMapItem = false;
  }
  const TRect inner = p->innerBox(view);
  if (refreshingMapItem) {
    if (rec.showPreview && inner.right - inner.left > 200 && inner.bottom - inner.top > 200 &&
        rec.previewBm->ok()) {
      const TdibSection& pv = *rec.previewBm;
      const TRect r = drawClip(*pageBm, inner);
      for (int32_t y = r.top; y < r.bottom && y - box.top < pv.height(); ++y) {
        if (y < box.top) continue;
        const int32_t x0 = std::max(r.left, box.left);
        const int32_t x1 = std::min(r.right, box.left + pv.width());
        if (x1 > x0)
          std::copy_n(pv.scanLine(y - box.top) + size_t(x0 - box.left) * 3, size_t(x1 - x0) * 3,
                      pageBm->scanLine(y) + size_t(x0) * 3);
      }
    }
    return;
  }
  TmapBox& d = *mapBox;
  rec.filename = p->filename;
  rec.ppmm = view.ppmm();
  d.assign(rec);
  d.p = p;
  d.owner = &rec;
  d.mapCore.swap(rec.mapCore);
  d.LL = rec.collarType == c_fullll ? &pageLL() : LL.get();
  d.bm = pageBm;
  d.onDetoken = pageDetoken();
  d.onDrawMap = onDrawMap;
  d.pendingInnerBox = inner;
  d.DrawMap(view, box, projectView, printing);
  // The record keeps the centre and scale the box was drawn at.
  rec.centrex = d.centrex;
  rec.centrey = d.centrey;
  rec.scale = d.scale;
  if (rec.asLocation)
    for (const TboxRecPlus& v : mapViews)
      if (v.p != p) d.DrawLocation(view, box, v.left, v.bottom, v.right, v.top);
  d.Draw(view, inner, view.ppmm() * magnify);
  if (!printing && d.showPreview) d.drawDragBox(view, box);
  d.mapCore.swap(rec.mapCore);
  d.p = nullptr;
  d.owner = nullptr;
  d.bm = nullptr;
}

void Tfurniture::DrawMapItem(Tview& view, Tpageitem* p) {
  if (!p || !pageBm) return;
  drawBox(view, p, true);
  refreshingMapItem = true;
  for (int32_t i = 0; i < p->getCount(); ++i) Draw(view, p->getItem(i), true);
  refreshingMapItem = false;
  for (TboxRecPlus& r : mapViews)
    if (r.p == p && p->mapData) {
      p->mapData->getExtent(p->fwidth, p->fheight, r.left, r.bottom, r.right, r.top);
      r.x = p->getx();
      r.y = p->gety();
      r.widthmm = p->fwidth;
      r.heightmm = p->fheight;
      r.centrex = p->mapData->centrex;
      r.centrey = p->mapData->centrey;
      r.scale = p->mapData->scale;
    }
}

void Tfurniture::Draw(Tview& view, Tpageitem* p, bool withBoxes) {
  setproc("doDraw");
  ProcGuard guard(*this);
  if (!p) return;
  if (p == root.get()) {
    UpdateMapViews();
    parentScalebars();
  }
  for (Tpageitem* b : preorder(p, true)) drawBox(view, b, withBoxes);
  // Every arrow of the page lies over the boxes.
  fHasArrows = false;
  DrawArrows(view);
}

bool Tfurniture::saveToBitmap(TdibSection& bm24, int32_t pixelwidth) {
  setproc("saveToBitmap");
  ProcGuard guard(*this);
  const double W = root->fwidth, H = root->fheight;
  if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) {
    seterr("the paper has no size");
    return guard.fail();
  }
  if (pixelwidth < 1) {
    seterr("the page bitmap must be at least one pixel wide");
    return guard.fail();
  }
  const double hd = std::nearbyint(pixelwidth * H / W);
  const int32_t height = int32_t(std::clamp(hd, 1.0, 2147483647.0));
  const int64_t bytes = dibRowBytes(pixelwidth, 24) * int64_t(height);
  const int64_t limit = bitmapLimit ? bitmapLimit() : kDrawDefaultLimit;
  if (hd > 2147483647.0 || bytes > limit) {
    seterr("the page bitmap of " + std::to_string(pixelwidth) + " x " +
           std::to_string(int64_t(hd)) + " pixels would need " +
           std::to_string((dibRowBytes(pixelwidth, 24) * int64_t(hd) + 999999) / 1000000) +
           " MB, more than the limit of " + std::to_string(limit / 1000000) + " MB");
    return guard.fail();
  }
  if (!bm24.create(pixelwidth, height, 24)) {
    seterr("no memory for a page bitmap of " + std::to_string(pixelwidth) + " x " +
           std::to_string(height) + " pixels");
    return guard.fail();
  }
  Tview view;
  view.box = TRect{0, 0, pixelwidth, height};
  view.setppmm(pixelwidth / W);
  view.setscale(1);
  view.centrex = W / 2000;
  view.centrey = H / 2000;
  const double keep = magnify;
  magnify = 1;
  printing = true;
  pageBm = &bm24;
  Tcanvas canvas(&bm24);
  view.canvas = &canvas;
  Draw(view, false);
  view.canvas = nullptr;
  pageBm = nullptr;
  printing = false;
  magnify = keep;
  return true;
}

TgeoProjection Tfurniture::pageProjection() {
  TgeoProjection g;
  TlatLong& ll = pageLL();
  const int32_t code = ll.fcode;
  g.projection = code;
  if (ll.fp) {
    const TProjParams& pp = *ll.fp;
    g.reflatitude = pp.reflatitude;
    g.reflongitude = pp.reflongitude;
    g.scaling = pp.scaling;
    g.refeasting = pp.refeasting;
    g.refnorthing = pp.refnorthing;
    g.singleParallel = pp.singleParallel;
    g.parallelNorth = pp.parallelNorth;
    g.parallelSouth = pp.parallelSouth;
  }
  const int32_t epsg = pageEpsgCode(*this);
  if (code == 61 || code == 62) {
    // Systems defined by their parameters: their WKT on WGS 84.
    auto n = [](double v) { return osNumbers().DoubleToStrUK(v, 9); };
    const std::string geog = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\","
                             "6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
                             "UNIT[\"degree\",0.0174532925199433]]";
    std::string p;
    if (code == 61)
      p = "PROJCS[\"Transverse Mercator\"," + geog +
          ",PROJECTION[\"Transverse_Mercator\"],"
          "PARAMETER[\"latitude_of_origin\"," +
          n(g.reflatitude) + "],PARAMETER[\"central_meridian\"," + n(g.reflongitude) +
          "],PARAMETER[\"scale_factor\"," + n(g.scaling) + "],";
    else if (g.singleParallel)
      p = "PROJCS[\"Lambert Conformal Conic\"," + geog +
          ",PROJECTION[\"Lambert_Conformal_Conic_1SP\"],PARAMETER[\"latitude_of_origin\"," +
          n(g.parallelNorth) + "],PARAMETER[\"central_meridian\"," + n(g.reflongitude) +
          "],PARAMETER[\"scale_factor\"," + n(g.scaling) + "],";
    else
      p = "PROJCS[\"Lambert Conformal Conic\"," + geog +
          ",PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"standard_parallel_1\"," +
          n(g.parallelNorth) + "],PARAMETER[\"standard_parallel_2\"," + n(g.parallelSouth) +
          "],PARAMETER[\"latitude_of_origin\"," + n(g.reflatitude) +
          "],PARAMETER[\"central_meridian\"," + n(g.reflongitude) + "],";
    g.wkt = p + "PARAMETER[\"false_easting\"," + n(g.refeasting) +
            "],PARAMETER[\"false_northing\"," + n(g.refnorthing) + "],UNIT[\"metre\",1]]";
  }
  if (epsg > 0) {
    try {
      Tepsg2 db;
      g.wkt = db.getWKT(epsg);
    } catch (...) {
      g.wkt.clear();
    }
  }
  return g;
}

bool Tfurniture::doMacro(TmacroRec& mr) {
  setproc("doMacro");
  ProcGuard guard(*this);
  if (mr.command == cm_loadtemplate) {
    if (mr.filename.empty()) {
      seterr("load template needs a file name");
      return guard.fail();
    }
    return guard.result(LoadFromFile(mr.filename));
  }
  if (mr.command != cm_print) return true;
  const int32_t width =
      mr.width > 0 ? mr.width : int32_t(std::clamp(std::nearbyint(root->fwidth * 10), 1.0, 1e9));
  if (!mr.filename.empty()) {
    const int32_t type = osFileTypes().getFileType(mr.filename);
    if (type == file_pdf || type == file_bmp || type == file_tif || type == file_jpeg ||
        type == file_zip) {
      // Rendered in bands and streamed into the file's writer.
      TpageSaveRequest rq;
      rq.fileType = type;
      rq.filename = mr.filename;
      rq.width = width;
      std::string why;
      if (!savePage(*this, rq, why)) {
        seterr("cannot write " + mr.filename + ": " + why);
        return guard.fail();
      }
      return true;
    }
  }
  TdibSection bm;
  if (!saveToBitmap(bm, width)) return guard.fail();
  std::string why;
  if (!mr.filename.empty()) {
    // The image goes to a temporary file beside the target, renamed over it when whole.
    platform::TsaveFile save;
    if (!save.begin(mr.filename, why, true)) {
      seterr("cannot write " + mr.filename + ": " + why);
      return guard.fail();
    }
    const bool ok = getBitman().savetofile(bm, save.path());
    if (!ok) why = getBitman().err();
    if (!ok || !save.commit(why)) {
      save.cancel();
      seterr("cannot write " + mr.filename + ": " + why);
      return guard.fail();
    }
    return true;
  }
  if (!printBitmap) {
    seterr("no printer");
    return guard.fail();
  }
  if (!printBitmap(bm, mr.target, mr.ppmm, root->fwidth, root->fheight, why)) {
    seterr(why.empty() ? std::string("the print job failed") : why);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
