#include "tests/app/textFit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ui/controls/r_yoDialog.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "foundation/r_fileTypes.h"
#include "tables/ui/r_grid.h"
#include "tools_ui/r_toolPick.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "ui/frame/r_tabForm.h"
#include "uk/ui/r_gbPages.h"

using namespace korvane;

namespace kvfit {

namespace {

Tcanvas& fitCanvas() {
  static Tbitmap bm(8, 8);
  return bm.Canvas();
}

void fitFont(Tcanvas& c, const std::string& face, int32_t points, bool bold, bool italic,
             int32_t extra) {
  c.Font.Name = face;
  c.Font.SetSize(points);
  c.Font.Style = (bold ? fsBold : 0) | (italic ? fsItalic : 0);
  if (c.Handle()) c.Handle()->SetTextCharacterExtra(extra);
}

// The letter spacing the side bar's captions use: a percentage of the
// font's height.
int32_t fitSpacing(int32_t points, double percent) {
  Tcanvas& c = fitCanvas();
  c.Font.SetSize(points);
  return int32_t(std::lround(std::abs(c.Font.Height) * percent / 100.0));
}

// Class names from the control up to its form: "TcheckBox < TlabelPage2 < ...".
std::string fitPath(const Tcontrol& c) {
  std::string s = c.ClassName();
  int32_t n = 0;
  for (const Tcontrol* p = c.Parent(); p && n < 4; p = p->Parent(), ++n)
    s += std::string(" < ") + p->ClassName();
  return s;
}

// The screen x up to which the control's parents show it.
int32_t fitVisibleRight(const Tcontrol& c) {
  int32_t right = c.ClientToScreen({c.Width(), 0}).x;
  for (const Tcontrol* p = c.Parent(); p; p = p->Parent())
    right = std::min(right, p->ClientToScreen({p->Width(), 0}).x);
  return right;
}

} // namespace

int32_t textWidth(const std::string& text, const std::string& face, int32_t points, bool bold,
                  bool italic, int32_t extra) {
  Tcanvas& c = fitCanvas();
  fitFont(c, face, points, bold, italic, extra);
  const int32_t w = c.TextWidth(text);
  if (c.Handle()) c.Handle()->SetTextCharacterExtra(0);
  return w;
}

void TextFit::add(const std::string& where, const std::string& control, const std::string& text,
                  int32_t need, int32_t room) {
  ++measured;
  if (need <= room) return;
  const std::string key =
      control + "|" + text + "|" + std::to_string(need) + "|" + std::to_string(room);
  if (!seen.insert(key).second) return;
  found.push_back({where, control, text, need, room});
}

void TextFit::check(Tcontrol& root, const std::string& where) {
  if (!root.Visible()) return;
  if (places.empty() || places.back() != where) places.push_back(where);
  one(root, where);
  for (int32_t i = 0; i < root.ControlCount(); ++i)
    if (Tcontrol* child = root.Controls(i)) check(*child, where);
}

// The text's right end in the control's pixels (need) against the width it
// shows (room: its own width less what it keeps on the right, cut to its
// parents).
void TextFit::one(Tcontrol& c, const std::string& where) {
  if (c.Width() <= 0 || c.Height() <= 0) return;
  const int32_t shown = fitVisibleRight(c) - c.ClientToScreen({0, 0}).x;
  auto fit = [&](const std::string& text, int32_t need, int32_t keepRight) {
    if (text.empty()) return;
    add(where, fitPath(c), text, need, std::min(c.Width() - keepRight, shown));
  };
  const std::string face = osScreen().fontname();
  if (auto* b = dynamic_cast<TcheckBox*>(&c)) {
    const int32_t x = int32_t(std::lround(2.5 * b->fontsize));
    if (b->autosize()) {
      const int32_t tw = textWidth(b->caption(), face, b->fontsize, b->asRadio);
      if (b->rightaligned)
        fit(b->caption(), tw + x, 0);
      else
        fit(b->caption(), x + tw, 0);
    } else {
      // A wrapped caption: each word on a line right of the mark, the lines
      // within the control's height, and the control as wide as it shows.
      std::istringstream words(b->caption());
      std::string word;
      while (words >> word) fit(word, x + textWidth(word, face, b->fontsize, false), 0);
      fit(b->caption(), c.Width(), 0);
      add(where, fitPath(c) + " height", b->caption(), b->NaturalHeight(), c.Height());
    }
  } else if (auto* l = dynamic_cast<ThitLabel*>(&c)) {
    fit(l->caption(),
        osScreen().gp(6) + textWidth(l->caption(), face, osScreen().fontsize(), false), 0);
  } else if (auto* b = dynamic_cast<TZQbutton*>(&c)) {
    if (b->ch != 0 || b->caption().empty() || !b->Visible()) return;
    const int32_t size = b->bold ? int32_t(std::lround(1.2 * b->fsize)) : b->fsize;
    int32_t need = textWidth(b->caption(), osScreen().ffontname, size, b->bold) + osScreen().gp(12);
    if (b->option == but_menu)
      need += osScreen().gp(12);
    else if (b->option == but_book)
      need += osScreen().gp(24);
    else if (b->option != but_normal)
      need += osScreen().gp(18);
    if (b->hasrightarrow || b->hasDownArrow) need += osScreen().gp(18);
    if (b->toolicon) need += 34;
    fit(b->caption(), need, 0);
  } else if (auto* t = dynamic_cast<TformTab*>(&c)) {
    const std::string tabFace =
        fontman && !fontman->SansSerif().empty() ? fontman->SansSerif() : std::string("Arial");
    fit(t->fname, textWidth(t->fname, tabFace, osScreen().fontsize(), false) + osScreen().gp(8), 0);
  } else if (auto* s = dynamic_cast<TsideItem*>(&c)) {
    // The caption band: "MAIN" bold and spaced, then the lighter second
    // part, then the sub-caption; a caption button keeps the right end.
    const size_t bar = s->caption.find('|');
    std::string main = s->caption.substr(0, bar);
    for (char& ch : main)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const int32_t p7 = osScreen().fontsize(7.0), p8 = osScreen().fontsize(8.0),
                  p5 = osScreen().fontsize(5.0);
    int32_t need = osScreen().gp(18) + textWidth(main, face, p7, true, false, fitSpacing(p7, 12));
    std::string text = main;
    if (bar != std::string::npos) {
      const std::string second = s->caption.substr(bar + 1);
      need += osScreen().gp(4) + textWidth(second, face, p8, false, false, fitSpacing(p8, 3));
      text += " " + second;
    }
    if (!s->fsubcaption.empty()) {
      need +=
          osScreen().gp(8) + textWidth(s->fsubcaption, face, p8, false, false, fitSpacing(p8, 2));
      text += " " + s->fsubcaption;
    }
    int32_t keep = 0;
    if (!s->buttonCaption.empty())
      keep = osScreen().gp(24) + osScreen().gp(8) +
             textWidth(s->buttonCaption, face, p5, true, false, fitSpacing(p5, 10));
    fit(text, need, keep);
  } else if (auto* r = dynamic_cast<Tsidemenuitem*>(&c)) {
    const std::string& cap = r->caption();
    const int32_t tw = textWidth(cap, face, osScreen().fontsize(), r->enabled() && r->bold);
    const int32_t right = r->asCheckBox ? osScreen().gp(36) : osScreen().gp(18);
    const int32_t avail = osScreen().gp(12) + (r->opensSomething() ? 13 : 0);
    fit(cap, tw, std::max(right, avail));
    if (!r->leftText.empty())
      fit(r->leftText + " | " + cap,
          4 + textWidth(r->leftText, face, osScreen().fontsize(), false) + 12 + tw, right - 4);
  } else if (auto* q = dynamic_cast<Tquickmenuitem*>(&c)) {
    const TmenuItem3* mi = q->mi;
    if (!mi || mi->caption == "-") return;
    const bool title = mi->id == -10 && !mi->enabled;
    const std::string text = Tquickmenuitem::shownText(mi->caption);
    const int32_t x = mi->boolValue ? osScreen().gp(20) : osScreen().gp(6);
    int32_t tw = 0;
    if (title)
      tw = textWidth(text, "Times New Roman", int32_t(osScreen().fontsize() * 1.1 + 0.5), false,
                     true);
    else
      tw = textWidth(text, face, osScreen().fontsize(), mi->bold);
    const bool arrow =
        mi->caption.find("->") != std::string::npos || mi->caption.find("<-") != std::string::npos;
    fit(text, x + tw + (arrow ? osScreen().gp(20) : 0), mi->count() > 0 ? 13 : 0);
  } else if (auto* e = dynamic_cast<Tedit*>(&c); e && c.Parent()) {
    // Side captions, painted by the parent beside the box: the left one
    // ends half a point size before it, the right one starts a quarter after.
    const int32_t pts = osScreen().fontsize();
    if (!e->leftCaption.empty())
      add(where, fitPath(c) + " left caption", e->leftCaption,
          textWidth(e->leftCaption, osScreen().ffontname, pts, false) + pts / 2, c.Left());
    // A unit keyword is painted as the unit's name in the user's units.
    const std::string rc = cmUnitWord(e->rightCaption);
    if (!rc.empty())
      add(where, fitPath(c) + " right caption", rc,
          c.Left() + c.Width() + pts / 4 + textWidth(rc, osScreen().ffontname, pts, false),
          c.Parent()->Width());
  } else if (auto* g = dynamic_cast<TZQgrid*>(&c)) {
    // A date cell shows whole: its text from 4 pixels into the cell.
    for (int32_t k = 0; k < g->colCount(); ++k) {
      const TgridCol* col = g->col(k);
      if (!col || col->ftType != ftDate) continue;
      for (int32_t n = 0; n < g->colCount() && !g->inView(k, g->toprow); ++n) {
        g->scrollIntoView(k, g->toprow);
        g->redraw();
      }
      for (int32_t r = g->toprow; r < g->toprow + g->pageRows(); ++r) {
        TRect box{};
        if (!g->inView(k, r) || !g->getCellRect(box, k, r)) continue;
        const std::string v = g->cachedValue(k, r);
        if (v.empty()) continue;
        add(where, fitPath(c) + " date column " + std::to_string(k), v,
            4 + textWidth(v, osScreen().ffontname, osScreen().fontsize(), false), box.width() - 1);
      }
    }
  } else if (auto* tp = dynamic_cast<TtoolPick*>(&c)) {
    // The tool buttons: upper-case captions at the menu rows' size, spaced
    // by 4 % of the font's height, bold when selected, centred in their boxes.
    const int32_t pts = osScreen().fontsize();
    for (size_t i = 0; i < tp->list.size() && i < tp->box.size(); ++i) {
      std::string cap = tp->list[i].caption;
      for (char& ch : cap)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      const TRect& r = tp->box[i];
      add(where, fitPath(c) + " tool", cap,
          textWidth(cap, face, pts, true, false, fitSpacing(pts, 4)) + 2,
          std::min(r.right, c.Width()) - r.left);
    }
  } else if (auto* t = dynamic_cast<TGBterpage*>(&c)) {
    // The painted "Or..." divider: clear of the page's buttons, inside it.
    const TRect o = t->orBox();
    if (o.right <= o.left) return;
    fit("Or...", o.right, 0);
    for (int32_t i = 0; i < t->ControlCount(); ++i) {
      const Tcontrol* b = t->Controls(i);
      if (!b || !b->Visible()) continue;
      const TRect r = b->BoundsRect();
      const int32_t overlap = std::max(0, std::min(o.bottom, r.bottom) - std::max(o.top, r.top)) *
                              (std::min(o.right, r.right) > std::max(o.left, r.left) ? 1 : 0);
      add(where, fitPath(c) + " over " + b->ClassName(), "Or...", overlap, 0);
    }
  } else if (auto* y = dynamic_cast<TyoLabel*>(&c)) {
    for (const std::string& line : y->lines())
      fit(line, textWidth(line, y->fontName, y->fontSize, false), 0);
  }
}

std::string TextFit::report() const {
  std::ostringstream out;
  for (const Overflow& o : found)
    out << o.where << ": " << o.control << ": \"" << o.text << "\" needs " << o.need << " px, has "
        << o.room << "\n";
  return out.str();
}

} // namespace kvfit
