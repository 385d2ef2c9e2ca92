// TgroupLabels: one circle label per group of same-caption polygons.
#include "view/r_groupLabels.h"

#include "graphics/r_trans.h"

namespace korvane {

TgroupLabels::TgroupLabels() : TzqObject("") {}
TgroupLabels::~TgroupLabels() = default;
void TgroupLabels::clear() {
  captions.clear();
  keys.clear();
  found = false;
}
void TgroupLabels::setg(TgobArray* value) {
  clear();
  fg = value;
}
const TStrings& TgroupLabels::getCaption(Tgob&) {
  return list;
}
void TgroupLabels::Draw(Tview&, double, TColorRef, int32_t, int32_t) {}
void TgroupLabels::DrawArrow(Tcanvas&, double, int32_t, int32_t, int32_t, int32_t) {}
void TgroupLabels::DrawCircle(Tcanvas&, int32_t, int32_t, int32_t, const std::string&) {}
void TgroupLabels::DrawSplitCircle(Tcanvas&, int32_t, int32_t, int32_t, const std::string&,
                                   double) {}
std::pair<std::string, std::string> groupLabelHectares(double) {
  return {};
}

} // namespace korvane
