// The group labeller and the map mask bound in the program.
#include "app/r_bindMasks.h"

#include <memory>

#include "app/r_layerProps.h"
#include "app/r_mapPage.h"
#include "backup/r_backUp.h"
#include "layers/r_layer.h"
#include "project/r_metaClipBase.h"
#include "drawing/r_Data.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "topology/r_crop.h"
#include "utilities/vector/r_utilityVec.h"
#include "view/r_drawMan.h"
#include "view/r_groupLabels.h"
#include "view/r_metaClip.h"
#include "view/r_siteMask.h"
#include "view/r_toolMan.h"

namespace korvane {

void installMapDrawing() {
  installGroupLabels();
  installMetaClip();
  // A passive layer's extract holds its objects cut to the box by the vector
  // utility engine, which leaves the layer's drawing as it was.
  clipDrawingToBox = [](TgobArray& source, double x1, double y1, double x2, double y2,
                        bool includeBox, TgobArray& out) {
    TutilityVec engine;
    engine.clipx1 = x1;
    engine.clipy1 = y1;
    engine.clipx2 = x2;
    engine.clipy2 = y2;
    engine.includeCropBox = includeBox;
    if (!engine.Transform(source, vec_cliptobox) || !engine.g1()) return false;
    TgobArray& clipped = *engine.g1();
    if (clipped.count() == 0) return false;
    if (out.columns().count() == 0) out.inheritColumns(source);
    for (int32_t i = 0; i < clipped.count(); ++i)
      if (Tgob* ob = clipped.getItem(i)) out.getItem(out.add())->assign(*ob);
    out.updateBounds();
    return true;
  };
}

void bindMaskPage(TmapPage2& page) {
  if (!page.drawman || !project || !project->live) return;
  // The live layer lives as long as the project, which outlives the page.
  page.drawman->toolMan().projectMask = dynamic_cast<TmetaClip*>(project->live->metaclip.get());
}

void bindMaskEditor(TlayerEditHooks& h, TmapPage2& page) {
  auto edit = std::make_shared<TmaskEdit>();
  h.siteMask = [edit]() -> TsiteMask* {
    edit->bind(project && project->live ? project->live->metaclip.get() : nullptr);
    return edit->mask() ? edit.get() : nullptr;
  };
  // The live drawing cut to the mask's polygons, one undo step "clip";
  // nothing inside the mask empties it.
  h.clipLive = [&page]() -> bool {
    if (!project || !project->live || !project->live->metaclip) return false;
    TgobArray* mask = project->live->metaclip->clipG();
    if (!mask || mask->count() == 0) return false;
    TgobArray& g = project->live->liveG();
    // A change still waiting to be stored (the mask's own choice schedules
    // one) gets its step first: left pending, it would be stored after the
    // clip as a copy of the clipped drawing, and undo would go back to that.
    TbackUpLive* store = page.drawman ? page.drawman->undoStore() : nullptr;
    if (store) store->applyPending();
    Tcrop crop;
    if (!crop.crop(g, *mask)) {
      g.clearObjects();
      g.updateBounds();
    }
    if (store) store->save("clip");
    page.doRedrawLiveLayer(nullptr);
    return true;
  };
  h.liveEmpty = [] { return !project || !project->live || project->live->empty(); };
  h.zoomToMask = [&page](TsiteMask& m) {
    if (!m.fclipG || m.fclipG->count() == 0) return;
    m.fclipG->updateBounds();
    page.zoomTo(m.fclipG->x1, m.fclipG->y1, m.fclipG->x2, m.fclipG->y2);
  };
}

} // namespace korvane
