#pragma once
// The settings and outline of a map mask (TmetaClipBase): the outline
// polygons read from a drawing file, whether the mask is in force, the hatch
// and the boundary band's settings, and their keys in a settings group. The
// live layer owns one and keeps its keys in its own group of the project
// file. Making the mask bitmap for a view and drawing the hatch and the band
// belong to the map view's mask (view/r_metaClip.h), which derives from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TgobArray;
class TZQini;
class Tview;

class TmetaClipBase : public TzqObject {
public:
  // intensity 25, active; the defaults from the program settings' group
  // "edit mask".
  TmetaClipBase();
  ~TmetaClipBase() override;
  const char* moduleName() const override { return "r_metaClip"; }

  // Unloads any mask, then reads the drawing file `name` as the outline.
  // An empty name, a missing file or one that is not a drawing leaves the
  // mask unloaded (clipFile empty), silently. With a view known the mask is
  // made for it (setClip); otherwise clipArea sums the outline's polygons.
  void loadFromFile(const std::string& name);
  const std::string& clipFile() const { return fclipfile; }
  TgobArray* clipG() const { return fclipG.get(); }
  TgobArray& visibleClipG() const { return *fg; }
  double clipArea() const { return fclipArea; }
  // The outline is loaded, meets the view in at least one polygon and the
  // mask is active.
  bool isActive() const;

  // Takes the view and outline; the map view's mask also makes the mask
  // bitmap of the outline polygons that meet the view. Here: remembers
  // them, fills visibleClipG with those polygons and sums clipArea.
  virtual void setClip(Tview* view, TgobArray* g);
  // Remembers the view and remakes the mask for it.
  void refreshClip(Tview* view);
  // Remakes the mask for the remembered view whatever changed.
  void refreshClip();
  // Frees the mask bitmap.
  virtual void clear();

  // The keys of `group`; a missing key takes the default (see the .cpp).
  void loadFromIni(const std::string& group, TZQini& ini);
  // Nothing without a loaded mask; otherwise "mask" and the keys that
  // differ from what reading back would assume.
  void SaveToIni(const std::string& group, TZQini& ini);

  Tview* fview = nullptr;            // the view last made for; not owned
  std::unique_ptr<TgobArray> fg;     // outline polygons meeting the view; not owning them
  std::unique_ptr<TgobArray> fclipG; // the outline drawing; none without a mask
  int32_t savedCount = 0;            // objects of fclipG when the mask was made
  int32_t wid = 0, hei = 0;          // mask bitmap size, pixels
  double savedX = 0, savedY = 0;     // view centre when the mask was made, world units
  double savedMp = 0;                // metres per pixel then; 0 forces a remake
  double fclipArea = 0;              // summed area of the outline polygons, square world units
  std::string fclipfile;             // mask file; empty without a mask
  bool showclip = false;             // hatch the map outside the outline
  int32_t intensity = 25;            // hatch opacity, percent
  bool active = true;                // the mask is in force
  bool showBoundary = false;         // draw the band and the boundary line
  bool asMetres = false;             // widths are ground metres, else screen mm
  double bandMM = 0;                 // inner band width
  int32_t bandColour = 0;            // band colour 0x00BBGGRR
  int32_t bandPercent = 0;           // greatest band opacity, percent
  double boundaryMM = 0;             // boundary line width
  int32_t boundaryColour = 0;        // boundary line colour 0x00BBGGRR
  bool defshowclip = false;          // defaults of a group lacking a key
  int32_t defintensity = 25;
  bool defshowBoundary = false;
  bool defasMetres = false;
  double defbandMM = 5;
  int32_t defbandColour = 255;
  int32_t defbandPercent = 35;
  double defboundaryMM = 0.4;
  int32_t defboundaryColour = 100;

protected:
  // Empties fg and fclipArea, then adds every polygon of g meeting the view
  // to fg (and its area to fclipArea); `meets` is told each one drawn.
  void collectOutline(TgobArray& g, const std::function<void(class Tgob&)>& meets);
};

// Makes the mask an owner (the live layer) holds. Until the map view
// installs its own (installMetaClip), a settings-only mask.
extern std::function<std::unique_ptr<TmetaClipBase>()> newMetaClip;

} // namespace korvane
