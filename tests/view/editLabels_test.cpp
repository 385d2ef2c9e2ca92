// Dragging captions, label arrows and markers with the edit tool, driven
// through the view control: a caption moved, rotated, slid along its line
// or set beside it, an arrow's tip dragged or clicked away, a marker moved;
// a click on a caption opens the caption editor, on a marker the marker
// editor.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/view/editTool_fixture.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"

using namespace korvane;
using namespace kvet;

namespace {

xyrec elP(int32_t px, int32_t py) {
  return {wx(px), wy(py)};
}

// Captions are found in the live overlay's caption boxes, which only the
// style engine lays out (there is none here): after the hover, the
// snapper's report over a caption is put in place as it makes it.
void elReport(EditFixture& f, Tgob& ob, int32_t kind, TPoint anchor, int32_t mode, double fontHt) {
  Tsnapper& sn = f.sn();
  // A caption does not pull the cursor onto its object.
  Tview& v = f.view.view();
  v.cursorx = sn.rawCursorx;
  v.cursory = sn.rawCursory;
  v.worldXY(v.worldx, v.worldy, v.cursorx, v.cursory);
  ThitList& hits = f.g.hits();
  hits.clear();
  Thitrec& h = *hits.getitem(hits.add());
  h.index = f.g.IndexOf(&ob);
  h.tag = reinterpret_cast<intptr_t>(&f.g);
  h.obType = ob.obType();
  h.hittype = hittest_caption;
  sn.snapType = kind;
  sn.snapG = &f.g;
  sn.snapIndex = h.index;
  captionBoxRec cb;
  cb.inx = anchor.x;
  cb.iny = anchor.y;
  cb.linelabelmode = mode;
  cb.fontHt = fontHt;
  cb.box = TRect{anchor.x - 20, anchor.y - 6, anchor.x + 20, anchor.y + 6};
  cb.gob = &ob;
  f.dm.toolMan().liveManRef().updateCaptionBox(cb);
  sn.snapBox = cb;
}

} // namespace

TEST(EditLabels, CaptionsAndArrowsFollowTheDrag) {
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues pts;
    int32_t kind;
    int32_t mode;
    double mp;
    TPoint press;
    std::vector<std::pair<int32_t, int32_t>> path; // empty: a click
    std::function<void(Tgob&)> before;
    std::function<void(Tgob&, Tsnapper&)> check;
  };
  const Case cases[] = {
      // 30 pixels right at 2 m a pixel: the label point moves 60 m, the
      // arrow's tip stays where it was on the map.
      {"free-caption",
       o_point,
       {elP(100, 75)},
       snap_label,
       0,
       2,
       {100, 60},
       {{110, 60}, {130, 60}},
       [](Tgob& o) { o.tipx = 5, o.tipy = 7.0; },
       [](Tgob& o, Tsnapper&) {
         EXPECT_DOUBLE_EQ(double(o.labelx), 60);
         EXPECT_DOUBLE_EQ(double(o.labely), 0);
         EXPECT_DOUBLE_EQ(o.tipx, -55);
         EXPECT_DOUBLE_EQ(double(o.tipy), 7);
       }},
      // A quarter turn of the cursor about the anchor (100, 75).
      {"rotated",
       o_point,
       {elP(100, 75)},
       snap_labelrotate,
       0,
       1,
       {130, 75},
       {{121, 54}, {100, 45}},
       nullptr,
       [](Tgob& o, Tsnapper&) { EXPECT_NEAR(double(o.labelRotation), 90, 1e-9); }},
      {"rotation-clicked-off",
       o_point,
       {elP(100, 75)},
       snap_labelrotate,
       0,
       1,
       {130, 75},
       {},
       [](Tgob& o) { o.labelRotation = 30.0; },
       [](Tgob& o, Tsnapper&) { EXPECT_EQ(double(o.labelRotation), 0); }},
      // The tip goes where the cursor is, relative to the anchor's (1000, 2000).
      {"arrow-dragged",
       o_point,
       {elP(100, 75)},
       snap_labelarrow,
       0,
       1,
       {110, 70},
       {{115, 60}, {120, 55}},
       nullptr,
       [](Tgob& o, Tsnapper&) {
         EXPECT_DOUBLE_EQ(o.tipx, 20);
         EXPECT_DOUBLE_EQ(double(o.tipy), 20);
       }},
      {"arrow-tip-8px-clicked-off",
       o_point,
       {elP(100, 75)},
       snap_labelarrow,
       0,
       1,
       {108, 67},
       {},
       [](Tgob& o) { o.tipx = 8, o.tipy = 8.0; },
       [](Tgob& o, Tsnapper&) {
         EXPECT_EQ(o.tipx, 0);
         EXPECT_EQ(double(o.tipy), 0);
       }},
      {"arrow-tip-12px-kept",
       o_point,
       {elP(100, 75)},
       snap_labelarrow,
       0,
       1,
       {112, 75},
       {},
       [](Tgob& o) { o.tipx = 12, o.tipy = 0.0; },
       [](Tgob& o, Tsnapper&) { EXPECT_EQ(o.tipx, 12); }},
      // Along the line: the caption sits on the foot point, 75 % along.
      {"line-caption-slid",
       o_line,
       {elP(50, 75), elP(150, 75)},
       snap_label,
       1,
       1,
       {100, 75},
       {{110, 72}, {125, 70}},
       nullptr,
       [](Tgob& o, Tsnapper& sn) {
         EXPECT_DOUBLE_EQ(o.tipx, 75);
         EXPECT_EQ(sn.lineXi, 125);
         EXPECT_EQ(sn.lineYi, 75);
       }},
      // Beside the line, 1.5 font heights (10 pixels) to the left, then right.
      {"line-caption-left",
       o_line,
       {elP(50, 75), elP(150, 75)},
       snap_label,
       11,
       1,
       {100, 75},
       {{100, 70}, {100, 60}},
       nullptr,
       [](Tgob& o, Tsnapper&) { EXPECT_EQ(o.getcol(col_linelabelmode), "10150"); }},
      {"line-caption-right",
       o_line,
       {elP(50, 75), elP(150, 75)},
       snap_label,
       11,
       1,
       {100, 75},
       {{100, 80}, {100, 90}},
       nullptr,
       [](Tgob& o, Tsnapper&) { EXPECT_EQ(o.getcol(col_linelabelmode), "9850"); }},
      // A text object goes with its caption.
      {"text-with-caption",
       o_text,
       {elP(100, 75), elP(140, 75)},
       snap_label,
       0,
       1,
       {100, 75},
       {{110, 70}, {120, 65}},
       nullptr,
       [](Tgob& o, Tsnapper&) {
         EXPECT_EQ(o.xy[0], (Txyvalues{elP(120, 65), elP(160, 65)}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tview& v = f.view.view();
    v.setmp(c.mp);
    Tgob* ob = f.g.getItem(f.g.add(c.type, c.pts));
    if (c.before) c.before(*ob);
    int edits = 0;
    f.dm.onCaptionPopup = [&](const std::string&, const std::string&, const std::string&, TPoint) {
      ++edits;
      return TcaptionPopupResult{};
    };
    int32_t px = 0, py = 0;
    v.screenXY(ob->xy[0][0].x, ob->xy[0][0].y, px, py);
    f.move(c.press.x, c.press.y);
    elReport(f, *ob, c.kind, {px, py}, c.mode, 10);
    f.down(c.press.x, c.press.y);
    for (const auto& p : c.path) f.move(p.first, p.second, ssLeft);
    const TPoint end = c.path.empty() ? c.press : TPoint{c.path.back().first, c.path.back().second};
    f.up(end.x, end.y);
    c.check(*ob, f.sn());
    EXPECT_EQ(edits, 0); // only a click on the caption itself opens the editor
    // The next hover resets a rotation's or an arrow's snap kind.
    if (c.kind == snap_label) {
      EXPECT_EQ(f.sn().snapType, snap_none);
    }
  }
}

TEST(EditLabels, AClickOnACaptionOpensTheCaptionEditor) {
  struct Case {
    const char* id;
    int32_t type;
    Txyvalues pts;
    int popups;   // the caption pop-up opened
    bool inPanel; // the object shown in the object edit panel
  } const cases[] = {
      {"point", o_point, {elP(100, 75)}, 1, false},
      {"line", o_line, {elP(50, 75), elP(150, 75)}, 1, false},
      {"text", o_text, {elP(100, 75), elP(140, 75)}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.g.getItem(f.g.add(c.type, c.pts));
    ob->setcol(col_caption, "Mill");
    int popups = 0;
    std::string shown;
    f.dm.onCaptionPopup = [&](const std::string&, const std::string& caption, const std::string&,
                              TPoint) {
      ++popups;
      shown = caption;
      return TcaptionPopupResult{};
    };
    const Txyvalues before = ob->xy[0];
    f.move(101, 60);
    elReport(f, *ob, snap_label, {100, 60}, 0, 10);
    f.down(101, 60);
    f.up(101, 60);
    EXPECT_EQ(popups, c.popups);
    if (c.popups) {
      EXPECT_EQ(shown, "Mill");
    }
    EXPECT_EQ(f.panel != nullptr && f.panel->gob() == ob, c.inPanel);
    EXPECT_EQ(ob->xy[0], before);
    EXPECT_EQ(double(ob->labelx), 0);
  }
}

TEST(EditLabels, AMarkerIsMovedOrClickedIntoItsEditor) {
  struct Case {
    const char* id;
    std::vector<std::pair<int32_t, int32_t>> path;
    int opened;
    xyrec at;
  } const cases[] = {
      {"dragged", {{130, 75}, {140, 85}}, 0, elP(140, 85)},
      {"clicked", {{121, 66}}, 1, elP(120, 65)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tsnapper& sn = f.sn();
    ASSERT_NE(sn.markers, nullptr);
    sn.markers->add(wx(120), wy(65));
    f.dm.toolMan().Redraw(); // the markers are drawn in the view
    int opened = 0;
    f.dm.onMarkerEditor = [&](Tmarkers&, int32_t index, TPoint) {
      ++opened;
      EXPECT_EQ(index, 0);
      return 0;
    };
    f.move(120, 65);
    ASSERT_EQ(sn.snapType, snap_marker);
    f.down(120, 65);
    for (const auto& p : c.path) f.move(p.first, p.second, ssLeft);
    f.up(c.path.back().first, c.path.back().second);
    EXPECT_EQ(opened, c.opened);
    Tgob* m = sn.markers->getitem(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->xy[0][0], c.at);
  }
}
