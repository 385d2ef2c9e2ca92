#include "view/r_markers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "geometry/r_util.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t mkColRadius = 0, mkColColour = 1, mkColUnits = 2;

// Reads a number with '.' as decimal separator; anything else reads 0.
double mkNumber(const std::string& s) {
  if (s.empty()) return 0;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0 : d;
}

std::string mkTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// The value of an attribute column as setcol was given it: unformatted, and
// without the quotes setcol puts round a value holding a comma (or one
// already in quotes), so that what goes back through setcol is stored alike.
std::string mkRaw(Tgob& ob, int32_t col) {
  if (col < 0) return {};
  TStrings& d = ob.getDataList();
  std::string v = col < int32_t(d.size()) ? d[size_t(col)] : std::string();
  if (v.size() > 1 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

} // namespace

std::vector<std::vector<std::string>> markersCsvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<std::string> rec;
  std::string field;
  bool quotedField = false; // the field was quoted: its blanks are kept
  bool inQuotes = false;
  bool any = false; // the record has any character
  auto endField = [&] {
    rec.push_back(quotedField ? field : mkTrim(field));
    field.clear();
    quotedField = false;
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"' && mkTrim(field).empty()) {
      field.clear();
      inQuotes = true;
      quotedField = true;
      any = true;
    } else if (c == ',') {
      endField();
      any = true;
    } else if (c == '\n') {
      if (any || !field.empty()) {
        endField();
        out.push_back(std::move(rec));
      }
      rec.clear();
      field.clear();
      any = false;
    } else if (c != '\r' || quotedField) {
      if (!quotedField) field.push_back(c);
      any = true;
    }
  }
  if (any || !field.empty()) {
    endField();
    out.push_back(std::move(rec));
  }
  return out;
}

std::string markersCsvQuote(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"') s.push_back('"');
    s.push_back(c);
  }
  s.push_back('"');
  return s;
}

// A value field: the column's value (as mkRaw gives it, without the quotes
// of its stored form), quoted when it holds what the reader would split or
// trim (a comma, a double quote, a line break, blanks at either end).
std::string markersCsvField(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() > ' ' && text.back() > ' '));
  return plain ? text : markersCsvQuote(text);
}

Tmarkers::Tmarkers()
    : g(std::make_unique<TgobArray>()), hitsA(std::make_unique<ThitList>()),
      hitsB(std::make_unique<ThitList>()) {
  g->addColumn("radius", "", ftDouble);
  g->addColumn("colour", "", ftInteger);
  g->addColumn("units", "", ftInteger);
}

Tmarkers::~Tmarkers() = default;

int32_t Tmarkers::add(double x, double y) {
  return add(x, y, pendingName);
}

int32_t Tmarkers::add(double x, double y, const std::string& caption) {
  const int32_t index = g->addPoint(x, y);
  Tgob* ob = g->getItem(index);
  if (ob) {
    ob->fcaption = caption.empty() ? std::to_string(index + 1) : caption;
    ob->setHjustify(6);
    ob->setcol(mkColRadius, "0");
    ob->setcol(mkColColour, std::to_string(osBlend().FadeColour(15386796, 16777215, 60)));
    int32_t unit = u_metric_m;
    if (units) {
      const int32_t c =
          units->unitNameToCode(settings().readString("preferences", "marker unit", "m"));
      if (c != u_no_unit) unit = c;
    }
    ob->setcol(mkColUnits, std::to_string(unit));
  }
  g->updateBounds();
  pendingName.clear();
  return index;
}

void Tmarkers::delete_(int32_t index) {
  if (index >= 0 && index < count()) g->delete_(index);
}

void Tmarkers::clear() {
  g->clearObjects();
  visible = true;
}

Tgob* Tmarkers::getitem(int32_t index) const {
  return index >= 0 && index < count() ? g->getItem(index) : nullptr;
}

int32_t Tmarkers::count() const {
  return g->getcount();
}

std::string Tmarkers::value(int32_t index, int32_t col) const {
  Tgob* ob = getitem(index);
  return ob ? mkRaw(*ob, col) : std::string();
}

int32_t Tmarkers::hit(double x, double y) {
  if (count() == 0 || !fview) return -1;
  return g->hitOne(x, y, fview->snap());
}

bool Tmarkers::saveAs(const std::string& filename) {
  if (count() == 0) return true;
  const int32_t type = osFileTypes().getFileType(filename);
  if (type == file_dra) return SaveDraFile(*g, filename);
  // A markers file is a drawing or comma-separated text: a name of another
  // type writes nothing, and says so rather than reporting a save.
  if (type != file_loc && type != file_csv) return false;
  std::string s = "id,x,y,radius,colour,units\r\n";
  for (int32_t i = 0; i < count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    const auto& p = ob->xy[0][0];
    // The caption is quoted with inner quotes doubled, so a caption holding
    // a comma, a quote or a line break reads back whole.
    s += markersCsvQuote(ob->caption()) + "," + osNumbers().DoubleToStrUK(p.x, 2) + "," +
         osNumbers().DoubleToStrUK(p.y, 2) + "," + markersCsvField(mkRaw(*ob, mkColRadius)) + "," +
         markersCsvField(mkRaw(*ob, mkColColour)) + "," + markersCsvField(mkRaw(*ob, mkColUnits)) +
         "\r\n";
  }
  std::string why;
  return platform::saveFileBytes(filename, s, why);
}

void Tmarkers::load(const std::string& filename) {
  const int32_t type = osFileTypes().getFileType(filename);
  if (type == file_dra)
    loadDra(filename);
  else if (type == file_loc || type == file_csv)
    loadCsv(filename);
}

void Tmarkers::loadDra(const std::string& filename) {
  TgobArray tmp;
  TreadDra2 reader;
  const bool ok = reader.Read(tmp, filename);
  clear();
  if (!ok) return;
  const int32_t cols[3] = {gobColIndex(&tmp, "radius"), gobColIndex(&tmp, "colour"),
                           gobColIndex(&tmp, "units")};
  for (int32_t i = 0; i < tmp.getcount(); ++i) {
    Tgob* ob = tmp.getItem(i);
    if (!ob) continue;
    tmp.getseed(*ob);
    const int32_t k = add(ob->seedx, ob->seedy, ob->caption());
    Tgob* m = g->getItem(k);
    for (int32_t c = 0; c < 3; ++c)
      if (m && cols[c] >= 0) m->setcol(c, mkRaw(*ob, cols[c]));
  }
}

void Tmarkers::loadCsv(const std::string& filename) {
  std::ifstream f(filename, std::ios::binary);
  if (!f) return;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  if (text.compare(0, 2, "\xFF\xFE") == 0)
    text = utf16BytesToUtf8(text.data() + 2, text.size() - 2, false);
  else if (text.compare(0, 2, "\xFE\xFF") == 0)
    text = utf16BytesToUtf8(text.data() + 2, text.size() - 2, true);
  const auto recs = markersCsvRecords(text);
  if (recs.size() < 2) return;
  int32_t fName = -1, fx = -1, fy = -1, fRadius = -1, fColour = -1, fUnits = -1;
  for (int32_t i = 0; i < int32_t(recs[0].size()); ++i) {
    std::string h = recs[0][i];
    asciiLowerInPlace(h);
    if (h == "id" || h == "name" || h == "caption") fName = i;
    if (h == "x") fx = i;
    if (h == "y") fy = i;
    if (h == "radius") fRadius = i;
    if (h == "colour") fColour = i;
    if (h == "units") fUnits = i;
  }
  if (fx < 0 || fy < 0) return;
  clear();
  for (size_t r = 1; r < recs.size(); ++r) {
    const auto& rec = recs[r];
    const int32_t n = int32_t(rec.size());
    // A line without its x or y has no place for a marker.
    if (fx >= n || fy >= n) continue;
    auto field = [&](int32_t i) { return i >= 0 && i < n ? rec[i] : std::string(); };
    const int32_t k = add(mkNumber(rec[fx]), mkNumber(rec[fy]), field(fName));
    Tgob* m = g->getItem(k);
    if (!m) continue;
    if (fRadius >= 0) m->setcol(mkColRadius, field(fRadius));
    if (fColour >= 0) m->setcol(mkColColour, field(fColour));
    if (fUnits >= 0 && fUnits < n) m->setcol(mkColUnits, rec[fUnits]);
  }
}

void Tmarkers::collectHits(int32_t index, ThitList& list) {
  list.clear();
  Tgob* ob = getitem(index);
  if (!ob || ob->xy.empty() || ob->xy[0].empty()) return;
  const double x = ob->xy[0][0].x, y = ob->xy[0][0].y;
  const double snap = fview ? fview->snap() : 0;
  if (live) live->hitEdge(list, x, y, snap);
  if (others && others->getcount() > 0) {
    ThitList more;
    others->hitEdge(more, x, y, snap);
    list.append(more, true);
  }
}

namespace {

Tgob* mkHitObject(const Thitrec& h) {
  auto* drawing = reinterpret_cast<TgobArray*>(h.tag);
  return drawing ? drawing->getItem(h.index) : nullptr;
}

void mkAppendPoint(Txyvalues& xy, const xyrec& p) {
  if (xy.empty() || !(xy.back().x == p.x && xy.back().y == p.y)) xy.push_back(p);
}

} // namespace

bool Tmarkers::toLine(Txyvalues& xy, bool asPoly) {
  xy.clear();
  const int32_t n = count();
  if (n < (asPoly ? 3 : 2)) return false;
  TlineMan& lm = getLineman();
  Tutil& ut = getUtil();
  const int32_t pairs = asPoly ? n : n - 1;
  collectHits(0, *hitsA);
  for (int32_t p = 0; p < pairs; ++p) {
    const int32_t i = p, j = (p + 1) % n;
    if (p > 0) hitsA->assign(*hitsB, true);
    collectHits(j, *hitsB);
    const Thitrec* ha = nullptr;
    const Thitrec* hb = nullptr;
    Tgob* common = nullptr;
    for (int32_t a = 0; a < hitsA->count() && !common; ++a) {
      const Thitrec* ra = hitsA->getitem(a);
      Tgob* oa = ra ? mkHitObject(*ra) : nullptr;
      if (!oa) continue;
      for (int32_t b = 0; b < hitsB->count(); ++b) {
        const Thitrec* rb = hitsB->getitem(b);
        if (rb && rb->loop == ra->loop && mkHitObject(*rb) == oa) {
          ha = ra;
          hb = rb;
          common = oa;
          break;
        }
      }
    }
    Txyvalues piece;
    bool reverse = false;
    if (common && ha->loop >= 0 && ha->loop < int32_t(common->xy.size())) {
      const Txyvalues& part = common->xy[size_t(ha->loop)];
      const double pa = ha->vertex + ha->u, pb = hb->vertex + hb->u;
      reverse = pa > pb;
      const double d0 = std::min(pa, pb), d1 = std::max(pa, pb);
      if (common->obType() == o_line) {
        lm.extract(piece, part, d0, d1);
      } else if (d0 == 0) {
        Txyvalues before = part, after;
        const int32_t v = int32_t(std::floor(d1));
        if (lm.splitChain(before, after, v, d1 - v)) {
          if (lm.linelength(after) < lm.linelength(before)) {
            piece = std::move(after);
            reverse = !reverse;
          } else {
            piece = std::move(before);
          }
        }
      } else {
        TpolyXyValues pieces;
        Tdlist cuts{d0, d1};
        if (lm.splitchain(part, pieces, cuts) && pieces.size() >= 2) {
          piece = pieces[1];
          if (pieces.size() == 3) {
            // The third stretch in front of the first: the way round through
            // the ring's start, from d1 to d0.
            Txyvalues round = pieces[0];
            lm.prePend(round, pieces[2], false);
            if (lm.linelength(round) < lm.linelength(piece)) {
              piece = std::move(round);
              reverse = !reverse;
            }
          }
        }
      }
    }
    if (!piece.empty()) {
      ut.append(xy, piece, reverse);
    } else {
      mkAppendPoint(xy, getitem(i)->xy[0][0]);
      mkAppendPoint(xy, getitem(j)->xy[0][0]);
    }
  }
  hitsA->clear();
  hitsB->clear();
  if (!xy.empty() && asPoly) xy.back() = xy.front();
  return !xy.empty();
}

void DrawMarker(Tcanvas& cv, double ppmm, int32_t x, int32_t y, const std::string& caption,
                int32_t justify, int32_t colour, double fontSizeMM) {
  if (caption.empty()) return;
  if (fontman) {
    cv.Font.Name = osScreen().fontname();
    // The height comes back negative (a character height) and is used as a
    // size in points, which makes it a cell height.
    cv.Font.SetSize(fontman->fontHeight(cv, osScreen().fontname(), ppmm, fontSizeMM));
  }
  cv.Pen.Color = clBlack;
  cv.Pen.Style = psSolid;
  cv.Pen.Width = std::max(1, int32_t(std::lround(0.2 * ppmm)));
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(colour);
  const int32_t m = int32_t(std::lround(0.8 * ppmm));
  const int32_t h = int32_t(std::lround(fontSizeMM * ppmm)) + 2 * m;
  const int32_t c = h / 5;
  int32_t w = cv.TextWidth(caption) + 2 * m;
  std::vector<TPoint> p;
  int32_t tx = x;
  if (justify == 0) {
    p = {{x, y}, {x + 2 * c, y - h}, {x + w, y - h}, {x + w, y - 2 * h}, {x, y - 2 * h}};
    tx = x + w / 2;
  } else if (justify == 2) {
    p = {{x, y}, {x, y - 2 * h}, {x - w, y - 2 * h}, {x - w, y - h}, {x - 2 * c, y - h}};
    tx = x - w / 2;
  } else {
    w /= 2;
    p = {{x, y},         {x + c, y - h}, {x + w, y - h}, {x + w, y - 2 * h}, {x - w, y - 2 * h},
         {x - w, y - h}, {x - c, y - h}};
  }
  cv.Polygon(p.data(), int32_t(p.size()));
  if (fontman) {
    const TcanvasBrush keep = cv.Brush;
    cv.Brush.Style = bsClear;
    fontman->BaseTextOut(cv, tx - cv.TextWidth(caption) / 2, y - h - m, caption);
    cv.Brush = keep;
  }
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(65535);
  cv.Ellipse(x - 4, y - 4, x + 4, y + 4);
}

void Tmarkers::Draw(Tview& view) {
  if (count() == 0) return;
  fview = &view;
  const double vx1 = view.leftx(), vy1 = view.bottomy(), vx2 = view.rightx(), vy2 = view.topy();
  for (int32_t i = 0; i < count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob) continue;
    if (ob->x2 >= vx1 && ob->x1 <= vx2 && ob->y2 >= vy1 && ob->y1 <= vy2) Draw(view, i);
  }
}

void Tmarkers::Draw(Tview& view, int32_t index) {
  Tgob* ob = getitem(index);
  if (!visible || !ob || ob->xy.empty() || ob->xy[0].empty()) return;
  int32_t x = 0, y = 0;
  view.screenXY(ob->xy[0][0].x, ob->xy[0][0].y, x, y);
  Tbitmap* bm = view.bm();
  const std::string radiusText = mkRaw(*ob, mkColRadius);
  double r = mkNumber(radiusText);
  if (bm && r > 0 && view.mp() > 0) {
    std::string unitText = "m";
    switch (int32_t(mkNumber(mkRaw(*ob, mkColUnits)))) {
    case u_metric_km:
      r *= 1000, unitText = "km";
      break;
    case u_imperial_mile:
      r *= 1609.344, unitText = "miles";
      break;
    case u_imperial_yd:
      r *= 0.9144, unitText = "yards";
      break;
    case u_imperial_ft:
      r *= 0.9144 / 3, unitText = "feet";
      break;
    case u_imperial_surveyft:
      r *= 0.304800609, unitText = "feet";
      break;
    default:
      break;
    }
    const double kd = std::round(r / view.mp());
    // A disc far larger than any screen is cut to the view anyway.
    const int64_t k = kd > 1e9 ? int64_t(1e9) : int64_t(kd);
    if (k > 0) {
      const int64_t left = std::max<int64_t>({int64_t(x) - k, view.box.left, 0});
      const int64_t right = std::min<int64_t>({int64_t(x) + k, view.box.right, bm->Width()});
      const int64_t top = std::max<int64_t>({int64_t(y) - k, view.box.top, 0});
      const int64_t bottom = std::min<int64_t>({int64_t(y) + k, view.box.bottom, bm->Height()});
      const double k2 = double(k) * double(k);
      for (int64_t row = top; row < bottom; ++row) {
        uint8_t* line = bm->ScanLine(int32_t(row));
        const double dy = double(row - y);
        for (int64_t col = left; col < right; ++col) {
          const double dx = double(col - x);
          if (dx * dx + dy * dy > k2) continue;
          const double f = row == y || col == x ? 0.8 : 0.9;
          uint8_t* px = line + 3 * col;
          px[0] = uint8_t(std::lround(px[0] + (255 - px[0]) * f));
          px[1] = uint8_t(std::lround(px[1] * f));
          px[2] = uint8_t(std::lround(px[2] * f));
        }
      }
      if (fontman && view.canvas) {
        Tcanvas& cv = *view.canvas;
        cv.Font.Name = osScreen().fontname();
        cv.Font.SetSize(fontman->fontHeight(cv, osScreen().fontname(), view.ppmm(), 1.6));
        cv.Font.Color = TColor(16711680);
        const TcanvasBrush keep = cv.Brush;
        cv.Brush.Style = bsClear;
        const std::string label = radiusText + " " + unitText;
        fontman->VCentredText(cv, int32_t(x + k / 2) - cv.TextWidth(label) / 2, y, label);
        cv.Brush = keep;
        cv.Font.Color = clBlack;
      }
    }
  }
  if (view.canvas)
    DrawMarker(*view.canvas, view.ppmm(), x, y, ob->caption(), ob->hJustify(),
               int32_t(mkNumber(mkRaw(*ob, mkColColour))), 3.0);
}

} // namespace korvane
