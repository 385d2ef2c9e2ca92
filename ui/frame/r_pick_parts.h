#pragma once
// The parts of the picker's own window: the clickable path bar TpickPath and
// the preview pane TpickPreview (drawings, shapefiles and images).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;

// The current folder as clickable segments after a caption.
class TpickPath : public TZQcontrol {
public:
  explicit TpickPath(Tcontrol* owner);
  ~TpickPath() override;
  const char* ClassName() const override { return "TpickPath"; }

  int32_t hit = -1;              // segment under the pointer; -1 none
  std::vector<std::string> list; // the segments, each ending in '/'
  std::vector<TRect> box;        // one rectangle per segment
  TeditEvent onresult;           // a segment was clicked
  std::string caption;           // drawn before the segments with ":"

  // Segments 0 to hit joined; empty when hit is -1.
  std::string path() const;
  // Splits a folder into segments: "/" (or a leading "//server/") first, then
  // each '/'-separated part with '/' added; lays out the boxes.
  void setPath(const std::string& folder);
  // The segment at a client point; -1 when none.
  int32_t segmentAt(int32_t x, int32_t y) const;
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void layoutBoxes();
};

// Draws the chosen file: a drawing or shapefile through the preview
// sources, a BMP, TIFF or JPEG of depth 1, 8, 24 or 32 fitted to the pane.
class TpickPreview : public TZQcontrol {
public:
  explicit TpickPreview(Tcontrol* owner);
  ~TpickPreview() override;
  const char* ClassName() const override { return "TpickPreview"; }

  std::string fname;
  std::unique_ptr<Tbitmap> bm; // 24 bits, the pane's client size
  int32_t objects = 0;         // objects drawn by the last preview
  bool tooLarge = false;       // the last image was too large to preview

  void setFilename(const std::string& name);
  void refresh();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;

private:
  void drawGeometry(const std::string& name, bool shapes);
  void drawImage(const std::string& name);
};

} // namespace korvane
