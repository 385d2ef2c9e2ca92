#pragma once
// The image preview: a modal pop-up showing an image file fitted into 500
// pixels with its file name above it. The image is read once, at the
// picture's size; a file that does not decode, or has a side of 0, shows a
// message instead.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tbm24;

// The picture's size for an image of w x h pixels: 500 along the longer
// side, the other side in proportion, rounded; false for a side of 0 or less.
bool previewSize(int32_t w, int32_t h, int32_t& pw, int32_t& ph);

class TpreviewImage : public TmodalControl {
public:
  TpreviewImage();
  ~TpreviewImage() override;
  const char* ClassName() const override { return "TpreviewImage"; }

  // Reads the image at its picture size and sizes the pop-up (no showing).
  // False, with the reason in `why`, when the file cannot be shown.
  bool setFile(const std::string& filename, std::string& why);
  void Paint(Tcanvas& canvas) override;

  std::string fname;
  TRect box{};
  std::unique_ptr<Tbm24> picture;

protected:
  // A release over the close cross closes the preview, also when no move
  // came first (the pop-up shown under a pointer at rest).
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

// Shows the image file in the modal preview and returns when it is closed;
// a file that cannot be shown gives a message instead.
void previewImage(const std::string& filename);

} // namespace korvane
