// The blending and tinting service.
#include "graphics/r_blend.h"

#include "platform/gdi/dib.h"

namespace korvane {

Tblend::Tblend()
    : work(std::make_unique<TdibSection>(200, 200, 24)), work24(std::make_unique<TdibSection>()),
      mask1(std::make_unique<TdibSection>()), grey8(std::make_unique<TdibSection>()) {}

Tblend::~Tblend() = default;

} // namespace korvane
