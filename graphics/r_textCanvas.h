#pragma once
// Text along paths on a real device context: the geometry engine's text
// canvas (TtextCanvas) over a Tdc, so that TlineMan::GetTextPath and
// GetTextBounds draw glyph outlines into the context's path.
#include <memory>
#include <string>
#include <vector>

#include "geometry/r_Geom.h"

namespace korvane {

class Tdc;
class TdibSection;

class TdcTextCanvas : public TtextCanvas {
public:
  // Draws into dc, which must outlive this object.
  explicit TdcTextCanvas(Tdc& dc);
  // Draws into a bitmap of its own (width x height pixels), for measuring.
  TdcTextCanvas(int32_t width, int32_t height);
  ~TdcTextCanvas() override;

  void setFont(const std::string& fontname, int32_t height) override;
  int32_t capHeight() override;
  void setCharacterExtra(int32_t extra) override;
  int32_t textWidth(const std::string& text) override;
  void beginPath() override;
  void endPath() override;
  void drawText(double ox, double oy, double rotation, int32_t lx, int32_t ly,
                const std::string& text) override;
  void flatPath(std::vector<xyrec>& points) override;

  Tdc& dc() { return *fdc; }

private:
  std::unique_ptr<TdibSection> fbitmap;
  std::unique_ptr<Tdc> fown;
  Tdc* fdc;
};

} // namespace korvane
