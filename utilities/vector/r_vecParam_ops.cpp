// The operation table of the vector utility parameter panel.
#include "utilities/vector/r_vecParam_ops.h"

#include <numbers>

#include "drawing/r_Data.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

using P = TvecParam;
using U = TutilityVec;
using R = TvecRead;
using F = TvecFill;
using At = TvecCaptionAt;

constexpr double radPerDeg = std::numbers::pi / 180;

// The intersect's result group and its two inherit boxes.
constexpr TvecCheck intersectCheck(TcheckBox* TvecParam::*field, const char* caption,
                                   int32_t result, bool checked = false) {
  return {.field = field,
          .caption = caption,
          .radio = true,
          .checked = checked,
          .value = &U::intersectResult,
          .choice = result};
}

void enableIntersectChoices(P& p, bool on) {
  for (TcheckBox* b :
       {p.allbox, p.bothBox, p.Abox, p.Bbox, p.notAbox, p.notBbox, p.inheritAbox, p.inheritBbox})
    if (b) b->setenabled(on);
  if (p.saveBut) p.saveBut->setEnabled(on);
}

void startInherit(P& p, U& u) {
  if (p.mergeBox) p.mergeBox->setenabled(false);
  u.merge = false;
}

void inheritStep2(P& p, U&) {
  if (!p.fieldBox) return;
  if (p.mergeBox) p.mergeBox->setenabled(true);
  p.fieldBox->SetEnabled(true);
  p.fillList(*p.fieldBox, F::inheritFields);
  if (p.saveBut) p.saveBut->setEnabled(true);
}

void startBuffer(P& p, U& u) {
  if (p.refreshBut) p.refreshBut->setEnabled(u.dw > 0);
}

// The second file's types are checked when it is chosen.
constexpr TvecOperation inheritRow(int32_t id, const char* second) {
  return {.id = id,
          .secondFile = second,
          .lists = {{{.field = &P::fieldBox,
                      .fill = F::inheritFields,
                      .checkList = true,
                      .enabled = false,
                      .caption = "attributes"}}},
          .checks = {{{.field = &P::mergeBox, .caption = "Preserve original attributes"}}},
          .saveAtStart = false,
          .saveRun = TvecRun::inherit,
          .start = startInherit,
          .step2 = inheritStep2};
}

constexpr TvecOperation bufferRow(int32_t id, std::array<int32_t, 2> needs, bool residue) {
  TvecOperation op{.id = id,
                   .needs = needs,
                   .boxes = {{{.field = &P::widEdit,
                               .caption = "fixed buffer width",
                               .unit = "m",
                               .value = &U::dw,
                               .read = R::check}}},
                   .lists = {{{.field = &P::fieldBox,
                               .fill = F::bufferFields,
                               .secondColumn = true,
                               .caption = "or use data field",
                               .at = At::band}}},
                   .refresh = "Apply",
                   // Nothing to save before a buffer run has made something.
                   .saveAtStart = false,
                   .refreshRun = TvecRun::buffer,
                   .written = TvecOut::g2,
                   .start = startBuffer};
  if (residue)
    op.checks[0] = {
        .field = &P::residualBox, .caption = "preserve residual areas", .checked = true};
  return op;
}

// A spacing box whose change enables the refresh, and the refresh that
// runs the operation again from the drawing as opened.
constexpr TvecOperation spacingRow(int32_t id, const char* caption, bool restore) {
  return {.id = id,
          .needs = {o_line, o_polyGon},
          .boxes = {{{.field = &P::xedit,
                      .caption = caption,
                      .unit = "m",
                      .value = &U::dx,
                      .read = R::above}}},
          .refresh = "Refresh preview",
          .refreshRun = TvecRun::fromOriginal,
          .saveRun = TvecRun::fromOriginal,
          .restoreAfterSave = restore,
          .written = TvecOut::drawing};
}

// A box of a number or a column's value, chosen in fieldCombo.
constexpr TvecCombo fieldOrFixed(int32_t TutilityVec::*value) {
  return {.field = &P::fieldCombo,
          .fill = F::fieldOrFixed,
          .caption = "set from data field",
          .value = value,
          .noChoice = vec_fixedValue};
}

constexpr TvecOperation textValueRow(int32_t id, const char* caption, const char* unit) {
  return {
      .id = id,
      .needs = {o_text},
      .boxes =
          {{{.field = &P::Redit, .caption = caption, .unit = unit, .value = &U::dr, .delay = 500}}},
      // The box and the field choice set the texts as they change.
      .combos = {{fieldOrFixed(nullptr)}},
      .written = TvecOut::g1OrDrawing};
}

constexpr TvecOperation polygonsRow(int32_t id) {
  return {.id = id, .needs = {o_polyGon}, .written = TvecOut::drawing};
}

const TvecOperation kOperations[] = {
    // ---- topology: the results are the second drawing ----
    {.id = vec_topology, .needs = {o_polyGon}, .written = TvecOut::g2},
    {.id = vec_topotidy,
     .needs = {o_polyGon},
     .boxes = {{{.field = &P::minEdit,
                 .caption = "minimum sliver area",
                 .unit = "m2",
                 .value = &U::minsize,
                 .read = R::set,
                 .text = "50"},
                {.field = &P::maxEdit,
                 .caption = "maximum sliver area",
                 .unit = "m2",
                 .value = &U::maxsize,
                 .read = R::set,
                 .text = "500"},
                {.field = &P::narrowEdit,
                 .caption = "narrowness",
                 .value = &U::narrowness,
                 .read = R::set,
                 .text = "7"},
                {.field = &P::snapEdit,
                 .caption = "maximum snap",
                 .unit = "m",
                 .value = &U::snap,
                 .read = R::set,
                 .text = "2"}}},
     .checks = {{{.field = &P::sliverBox,
                  .caption = "eliminate slivers",
                  .checked = true,
                  .shown = false}}},
     .refreshAtStart = true,
     .refreshRun = TvecRun::tidy,
     .saveRun = TvecRun::tidy,
     .written = TvecOut::g2,
     .minHeight = 200},
    {.id = vec_topoheirarchy,
     .needs = {o_polyGon},
     .lists = {{{.field = &P::fieldBox,
                 .fill = F::hierarchyFields,
                 .checkList = true,
                 .caption = "attribute or attributes containing name"}}},
     .written = TvecOut::g2},
    {.id = vec_topomerge,
     .needs = {o_polyGon},
     .lists = {{{.field = &P::fieldBox,
                 .fill = F::mergeFields,
                 .checkList = true,
                 .caption = "attribute or attributes on which to merge"}}},
     .refreshRun = TvecRun::merge,
     .saveRun = TvecRun::merge,
     .written = TvecOut::g2},
    // ---- clipping: the result is the first working drawing ----
    {.id = vec_cliptobox,
     .boxes = {{{.field = &P::xedit,
                 .caption = "minimum X",
                 .unit = "m",
                 .value = &U::clipx1,
                 .read = R::check},
                {.field = &P::yedit,
                 .caption = "minimum Y",
                 .unit = "m",
                 .value = &U::clipy1,
                 .read = R::check},
                {.field = &P::x2edit,
                 .caption = "maximum X",
                 .unit = "m",
                 .value = &U::clipx2,
                 .read = R::check},
                {.field = &P::y2edit,
                 .caption = "maximum Y",
                 .unit = "m",
                 .value = &U::clipy2,
                 .read = R::check}}},
     .saveRun = TvecRun::transform,
     .written = TvecOut::g1,
     .start =
         [](P& p, U& u) {
           if (TgobArray* g = u.drawing()) {
             g->updateBounds();
             p.ex1 = g->x1;
             p.ey1 = g->y1;
             p.ex2 = g->x2;
             p.ey2 = g->y2;
           }
         }},
    {.id = vec_cliptopoly,
     .secondFile = "Choose clipping file",
     .saveRun = TvecRun::transform,
     .written = TvecOut::g1},
    // ---- two drawings ----
    {.id = vec_intersect,
     .needs = {o_polyGon},
     .secondFile = "Choose second file",
     .checks = {{intersectCheck(&P::allbox, "Save all polygons", ir_all, true),
                 intersectCheck(&P::bothBox, "Only save polygons in both files", ir_both),
                 intersectCheck(&P::Abox, "Only save polygons in first file", ir_first),
                 intersectCheck(&P::Bbox, "Only save polygons in second file", ir_second),
                 intersectCheck(&P::notAbox, "Only save polygons not in first file", ir_notFirst),
                 intersectCheck(&P::notBbox, "Only save polygons not in second file", ir_notSecond),
                 {.field = &P::inheritAbox, .caption = "Inherit attributes from first file"},
                 {.field = &P::inheritBbox, .caption = "Inherit attributes from second file"}}},
     .saveRun = TvecRun::intersect,
     .start = [](P& p, U&) { enableIntersectChoices(p, false); },
     .step2 = [](P& p, U&) { enableIntersectChoices(p, true); }},
    inheritRow(vec_inheritFromPoly, "Choose polygon file with attributes"),
    inheritRow(vec_inheritFromLine, "Choose line file with attributes"),
    inheritRow(vec_inheritFromPoint, "Choose point file with attributes"),
    // ---- buffers: the zones are the second drawing ----
    bufferRow(vec_bufferlines, {o_point, o_line}, false),
    bufferRow(vec_bufferinternal, {o_polyGon}, true),
    bufferRow(vec_bufferexternal, {o_polyGon}, false),
    // ---- transforms: step1 has applied the others; the drawing is written ----
    {.id = vec_transform, .written = TvecOut::drawing},
    polygonsRow(vec_polygonstopoints),
    polygonsRow(vec_polystolinegood),
    polygonsRow(vec_polystolinebad),
    polygonsRow(vec_merge),
    polygonsRow(vec_square),
    {.id = vec_linestopoints, .needs = {o_line, o_polyGon}, .written = TvecOut::drawing},
    {.id = vec_pointstoline, .needs = {o_point}, .written = TvecOut::drawing},
    {.id = vec_stitchlines, .needs = {o_line}, .written = TvecOut::drawing},
    {.id = vec_shift,
     .boxes = {{{.field = &P::xedit,
                 .caption = "shift east by",
                 .unit = "m",
                 .value = &U::dx,
                 .read = R::set,
                 .reports = false},
                {.field = &P::yedit,
                 .caption = "shift north by",
                 .unit = "m",
                 .value = &U::dy,
                 .read = R::set,
                 .reports = false}}},
     .saveRun = TvecRun::fromOriginal,
     .restoreAfterSave = true,
     .written = TvecOut::drawing},
    {.id = vec_stretch,
     .boxes = {{{.field = &P::xedit,
                 .caption = "centre X",
                 .unit = "m",
                 .value = &U::dx,
                 .read = R::set,
                 .reports = false},
                {.field = &P::yedit,
                 .caption = "centre Y",
                 .unit = "m",
                 .value = &U::dy,
                 .read = R::set,
                 .reports = false},
                {.field = &P::fEdit,
                 .caption = "multiply by",
                 .value = &U::df,
                 .read = R::set,
                 .reports = false},
                // Typed in degrees, handed on in radians.
                {.field = &P::Redit,
                 .caption = "rotate clockwise by",
                 .unit = "degrees",
                 .value = &U::dr,
                 .read = R::set,
                 .toEngine = radPerDeg,
                 .shownPer = radPerDeg,
                 .reports = false}}},
     .saveRun = TvecRun::fromOriginal,
     .restoreAfterSave = true,
     .written = TvecOut::drawing},
    spacingRow(vec_linestopoints2, "spacing of points", true),
    // ---- labels: the working copy the preview shows ----
    {.id = vec_labels, .saveRun = TvecRun::transform},
    {.id = vec_labelrotate,
     // The live preview turns by plus the angle; the saved labels by minus.
     .boxes = {{{.field = &P::Redit,
                 .caption = "clockwise rotation",
                 .unit = "degrees",
                 .value = &U::dr,
                 .read = R::set,
                 .toEngine = -radPerDeg,
                 .shownPer = radPerDeg,
                 .delay = 500}}},
     .combos = {{fieldOrFixed(&U::iValue)}},
     .saveRun = TvecRun::transform},
    {.id = vec_labelshift,
     .boxes = {{{.field = &P::xedit,
                 .caption = "X shift",
                 .unit = "m",
                 .value = &U::dx,
                 .read = R::set,
                 .delay = 500},
                {.field = &P::yedit,
                 .caption = "Y shift",
                 .unit = "m",
                 .value = &U::dy,
                 .read = R::set,
                 .delay = 500}}},
     .saveRun = TvecRun::transform},
    {.id = vec_labeljustify,
     .lists =
         {{{.field = &P::fieldBox, .fill = F::justifyH, .caption = "horizontal justification"},
           {.field = &P::fieldBox2, .fill = F::justifyV, .caption = "vertical justification"}}},
     .saveRun = TvecRun::transform},
    {.id = vec_labelthin,
     .combos = {{{.field = &P::numBox, .fill = F::thinCounts, .caption = "keep 1 caption in"}}},
     .saveRun = TvecRun::transform},
    {.id = vec_labelset,
     .combos = {{fieldOrFixed(&U::iValue)}},
     .captionBox = true,
     .saveRun = TvecRun::transform},
    {.id = vec_linelabel,
     .sliders = {{{.field = &P::lineslider,
                   .caption = "label position above or below line",
                   .min = -500,
                   .max = 500,
                   .pos = 0,
                   .value = &U::iValue},
                  {.field = &P::percentSlider,
                   .caption = "label position along line",
                   .min = 0,
                   .max = 100,
                   .pos = 50,
                   .value = &U::iValue2}}},
     .saveRun = TvecRun::transform},
    {.id = vec_labelarrow,
     .combos = {{{.field = &P::fieldCombo,
                  .fill = F::arrows,
                  .caption = "arrow type",
                  .value = &U::iValue,
                  .noChoice = -1}}},
     .saveRun = TvecRun::transform},
    // ---- duplicates and merging files: the drawing is written ----
    {.id = vec_duplicates,
     .lists = {{{.field = &P::fieldBox2,
                 .fill = F::duplicateFields,
                 .caption = "attribute to test for duplicates"}}},
     .checks = {{{.field = &P::firstBox,
                  .caption = "Retain first occurrence",
                  .radio = true,
                  .compact = true,
                  .value = &U::iValue,
                  .choice = 1},
                 {.field = &P::lastBox,
                  .caption = "Retain last occurrence",
                  .radio = true,
                  .checked = true,
                  .compact = true,
                  .value = &U::iValue,
                  .choice = 0}}},
     .saveAtStart = false,
     .saveRun = TvecRun::transform,
     .written = TvecOut::drawing},
    {.id = vec_mergefiles,
     .secondFile = "Choose second file",
     .combos = {{{.field = &P::duplicateBox,
                  .fill = F::duplicateRules,
                  .caption = "Duplicates",
                  .at = At::above}}},
     .lists = {{{.field = &P::fieldBox2,
                 .fill = F::mergeFileFields,
                 .enabled = false,
                 .caption = "attribute to test for duplicates"}}},
     .saveAtStart = false,
     .saveRun = TvecRun::mergeFiles,
     .written = TvecOut::drawing},
    // ---- resampling ----
    {.id = vec_resample, .needs = {o_line, o_polyGon}, .written = TvecOut::drawing},
    spacingRow(vec_resamplefixed, "maximum spacing of vertices", false),
    spacingRow(vec_resamplelossless, "maximum spacing of vertices", false),
    // ---- texts ----
    {.id = vec_text, .saveRun = TvecRun::transform, .written = TvecOut::drawing},
    {.id = vec_texttopoints,
     .needs = {o_text},
     .saveRun = TvecRun::transform,
     .written = TvecOut::drawing},
    {.id = vec_pointtotext,
     .needs = {o_point},
     .saveRun = TvecRun::transform,
     .written = TvecOut::drawing},
    textValueRow(vec_textheight, "fixed height", "m"),
    textValueRow(vec_textrotation, "fixed angle", "degrees"),
    {.id = vec_textjustify,
     .needs = {o_text},
     .combos = {{{.field = &P::Hcombo,
                  .fill = F::textJustifyH,
                  .caption = "horizontal",
                  .value = &U::iValue,
                  .noChoice = vec_justifyCode + 6},
                 {.field = &P::Vcombo,
                  .fill = F::textJustifyV,
                  .caption = "vertical",
                  .value = &U::iValue2,
                  .noChoice = vec_justifyCode + 6}}},
     .saveRun = TvecRun::transform,
     .written = TvecOut::drawing},
};

constexpr int32_t groupOf(int32_t code) {
  return code >= 100 ? code / 100 : code;
}

} // namespace

const TvecOperation& vecOperation(int32_t topid, int32_t id) {
  static const TvecOperation none{};
  const TvecOperation* group = &none;
  if (topid <= 0) return none;
  for (const TvecOperation& op : kOperations) {
    if (op.id == id && groupOf(id) == topid) return op;
    if (op.id == topid) group = &op;
  }
  return *group;
}

} // namespace korvane
