#pragma once
// The layer editor's label style editor: a caption page without its never
// box, editing the layer's one label style.
#include <memory>

namespace korvane {

class Tcontrol;
class TlabelStyleEditor;

// A caption page on `owner` behind the layer label page's interface.
std::unique_ptr<TlabelStyleEditor> makeLabelPageEditor(Tcontrol* owner);

} // namespace korvane
