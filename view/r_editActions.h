#pragma once
// The edit-action executor (TactionMan): one numbered edit on the live
// layer's drawing. Callers set the pending values (object, loop, vertex,
// point, distance, option, file name, caption, attribute codes) and call
// execute with a command number; execute runs the action, then clears the
// pending values, so every call stands alone. The command numbers below are
// shared by the object menu, the drawing manager and the live layer panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class TbackUpLive;
class ThitList;
class Tmarkers;
class TpolyAdd;
class TpolyNet;
class TbufferPolys;
class TpolyTidy;

// ---- command numbers (execute's group is the number divided by ten) ----
constexpr int32_t live_clear = 1;
constexpr int32_t live_save = 2;
constexpr int32_t live_load = 3;
constexpr int32_t live_append = 4;
constexpr int32_t live_setattributes = 5;
constexpr int32_t live_clearstylecodes = 6;
constexpr int32_t live_actions = 7;
constexpr int32_t live_edit = 8;
constexpr int32_t object_edit = 9;
constexpr int32_t live_summary = 10;
constexpr int32_t live_styles = 11;
constexpr int32_t live_extract = 12;
constexpr int32_t live_selectall = 13;
constexpr int32_t live_stepback = 14;
constexpr int32_t liveact_caption = 50;
constexpr int32_t liveact_id = 51;
constexpr int32_t inherit_attributes = 60;
constexpr int32_t live_labels = 66;
constexpr int32_t live_zoomto = 67;
constexpr int32_t live_bluedots = 68;
constexpr int32_t project_redraw = 70;
constexpr int32_t project_redrawlive = 71;
constexpr int32_t vertex_delete = 101;
constexpr int32_t vertex_coord = 102;
constexpr int32_t vertex_insert = 103;
constexpr int32_t delete_loop = 104;
constexpr int32_t object_delete = 105;
constexpr int32_t vertex_split = 106;
constexpr int32_t absorb_islands = 107;
constexpr int32_t line_topolygon = 108;
constexpr int32_t lines_join = 109;
constexpr int32_t lines_extend = 110;
constexpr int32_t line_reverse = 111;
constexpr int32_t topo_polygon_buffer = 120;
constexpr int32_t topo_line_buffer = 121;
constexpr int32_t topo_point_buffer = 122;
constexpr int32_t topo_line_cut = 123;
constexpr int32_t topo_join = 124;
constexpr int32_t topo_snap = 125;
constexpr int32_t topo_outline = 127;
constexpr int32_t topo_merge = 128;
constexpr int32_t topo_spaghetti = 129;
constexpr int32_t topo_overlaps = 130;
constexpr int32_t topo_slivers = 131;
constexpr int32_t topo_boundaries_all = 132;
constexpr int32_t topo_boundaries_external = 133;
constexpr int32_t topo_boundaries_internal = 134;
constexpr int32_t topo_polygon_cut = 135;
constexpr int32_t marker_place = 140;
constexpr int32_t markers_clear = 141;
constexpr int32_t markers_save = 142;
constexpr int32_t marker_delete = 143;
constexpr int32_t markers_load = 144;
constexpr int32_t markers_hide = 145;
constexpr int32_t markers_show = 146;
constexpr int32_t markers_toline = 147;
constexpr int32_t markers_topoly = 148;
constexpr int32_t marker_rename = 149;
constexpr int32_t marker_amend = 150;
constexpr int32_t markers_topoints = 151;
constexpr int32_t sel_delete = 160;
constexpr int32_t sel_deselect = 161;
constexpr int32_t sel_saveas = 162;
constexpr int32_t sel_setattributes = 163;
constexpr int32_t sel_clearstylecodes = 164;
constexpr int32_t sel_buffer = 165;

// ---- buffer kinds (pendingOption of the buffer commands) ----
constexpr int32_t buffer_internalAndResidue = 0;
constexpr int32_t buffer_external = 1;
constexpr int32_t buffer_internal = 2;
constexpr int32_t buffer_residue = 3;
constexpr int32_t buffer_internalandexternal = 4;
constexpr int32_t buffer_all = 5;
constexpr int32_t buffer_line_full = 10;
constexpr int32_t buffer_line_right = 11;
constexpr int32_t buffer_line_rightline = 12;
constexpr int32_t buffer_line_left = 13;
constexpr int32_t buffer_line_leftline = 14;

class TactionMan : public TzqObject {
public:
  TactionMan();
  ~TactionMan() override;
  const char* moduleName() const override { return "r_editActions"; }

  // Runs one command on `g` and then clears the pending values (whatever
  // the outcome). True when the action was carried out; an unknown number,
  // an index, loop or vertex out of range, a wrong object type, a missing
  // drawing, a cancelled file choice or a failed read or write give false.
  bool execute(int32_t command);
  // Resets the pending values: texts empty, option and colour 0, value, U,
  // X and Y 0, indexes, loop and vertex -1, selG none, attCodes and
  // attValues empty, pendingRetain true. hits stays.
  void clearPending();

  // The file picker under the remembered-folder group "live" for one file
  // type (save or open); empty when cancelled or when no picker is bound.
  std::string getSaveFilename(int32_t fileType);
  std::string getOpenFilename(int32_t fileType);
  std::function<std::string(bool save, const std::string& group, int32_t fileType)> onAskFilename;

  // Engines of the topology commands, made on first need.
  std::unique_ptr<TpolyAdd> polyAdd;
  std::unique_ptr<TpolyNet> polyNet;
  std::unique_ptr<TpolyTidy> polyTidy;
  std::unique_ptr<TbufferPolys> bufferPolys;

  // Saving the live layer (command 2) goes here when bound, with
  // pendingFilename set to the chosen file.
  TNotifyEvent onSaveLiveAsLayer;

  // ---- pending values ----
  int32_t pendingIndex = -1;  // object (or marker) acted on
  int32_t pendingIndex2 = -1; // second object; number of buffers for 120 and 121
  int32_t pendingLoop = -1;   // part (ring) of the object
  int32_t pendingVertex = -1; // vertex of the part
  int32_t pendingColour = 0;  // marker colour, used when above 0
  int32_t pendingOption = 0;  // buffer or cutter kind
  double pendingX = 0, pendingY = 0;
  double pendingValue = 0; // distance, width, radius (metres) or sliver size (m2)
  double pendingU = 0;     // fraction along the segment from pendingVertex
  std::string pendingCaption;
  std::string pendingFilename; // empty: the user is asked
  // Keep the source polygon or line of a buffer; false removes it once the
  // buffers were added.
  bool pendingRetain = true;
  TiList attCodes;          // column codes (attribute indexes or col_*)
  TStrings attValues;       // one value per entry of attCodes
  ThitList* hits = nullptr; // hit records for 101 to 103; not owned

  // ---- borrowed drawings and stores ----
  TbackUpLive* bul = nullptr;
  TgobArray* g = nullptr;
  TgobArray* sourceG = nullptr;
  TgobArray* selG = nullptr;
  Tmarkers* markers = nullptr;

private:
  bool executeLive(int32_t command);
  bool executeInherit(int32_t command);
  bool executeSelection(int32_t command);
  bool executeVertex(int32_t command);
  bool executeTopo(int32_t command);
  bool executeMarker(int32_t command);
  // Vertex group parts (r_editActions_vertex.cpp).
  bool vertexEdit(int32_t command, int32_t index, int32_t loop, int32_t vertex, double x, double y);
  bool splitObject();
  bool absorbIslands();
  bool joinLines();
  bool extendLine();
  // Topology group parts (r_editActions_topo.cpp).
  bool polygonBuffer();
  bool lineBuffer();
  bool pointBuffer();
  bool lineCut();
  void replaceG(TgobArray& result, const TiList* ids = nullptr);
  void deleteSource(int32_t index, const void* ob);
};

// Even-odd test of a point against one ring (closed or not), no tolerance:
// the actions' test of a polygon's seed point.
bool eaInRing(double x, double y, const Txyvalues& ring);

} // namespace korvane
