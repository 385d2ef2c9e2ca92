#pragma once
// The style editors' links into the program: the layer style page's picker
// and the apply-style dialog's list (bound at start-up), the editor of a
// layer's own style file, and the object edit panel's "default style" tab.
#include <string>

#include "platform/vcl/vcl_types.h"

namespace korvane {

class Tcontrol;
class Tlayer;
class TgobEdit;
class TstyleSetEdit;
class TtoolStylePick;

void bindStyleEditorHooks();

// The editor of a layer's own style file, a child of a host control. It
// may be freed with its host: it is only used while its handle says it is
// still there. Closing writes a changed set back to its file.
class TlayerStyleEditor {
public:
  // Opens the editor over the layer's style set; none: closes it.
  void open(Tcontrol* host, Tlayer* layer);
  void close();
  TstyleSetEdit* editor() const;

private:
  TstyleSetEdit* fed = nullptr;
  HWND fhandle = 0;
};

// The object edit panel's "default style" tab lists the edited object's
// type from the panel's style engine; a chosen row restyles the object.
void bindObjectStylePanel(TgobEdit& ed);
// The palette's style button opens "Pick style" upward.
void bindPaletteStylePick(TtoolStylePick& button);

} // namespace korvane
