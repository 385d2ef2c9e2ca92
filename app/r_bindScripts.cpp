// The Utilities page's script editor and style-set utilities panel in the
// running program.
#include "app/r_bindScripts.h"

#include "app/OxbelMain.h"
#include "foundation/r_os_filetypes.h"
#include "project/r_macroHub.h"
#include "app/r_system.h"
#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "utilities/vector/r_vecImport.h"
#include "styles/r_microStyle.h"
#include "utilities/tabs/r_macroPanel.h"
#include "utilities/tabs/r_stylesPanel.h"
#include "utilities/tabs/r_utilityPage.h"

namespace korvane {

void bindScriptHooks() {
  // The script file runs in the main window as a script sent by a second
  // start would; its saves may go into the folder of the editor's file.
  TmacroPanel::runScript = [](const std::string& file, const std::string& saveFolder) {
    TmacroRunResult out;
    TOxbelForm* f = OxbelForm;
    if (!f || !f->macroHub) {
      out.error = "there is no main window to run the script in";
      return out;
    }
    f->macroHub->scriptFolder = saveFolder;
    const TscriptResult r = f->doChannelText(file);
    f->macroHub->scriptFolder.clear();
    out.ok = r.ok;
    out.line = r.line;
    out.error = r.error;
    return out;
  };
  TutilityPage::panelMakers[us_styles] = [](TutilityPage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TstylesPanel(&section, sysMs);
    p->preview = page.preview;
    p->sidepage = &page;
    p->suParent = &page;
    p->si = &section;
    section.onClose = [p](Tcontrol*) { p->doclose(); };
    return p;
  };
}

} // namespace korvane
