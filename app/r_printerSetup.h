#pragma once
// The printer set-up dialog: the printers of the print server, and the
// paper, orientation and resolution the chosen one supports.

namespace korvane {

class TPrint;
class Tform;

// Shows the dialog over the printer object; true when a printer was
// confirmed (its choice then stored and the object refreshed).
bool showPrinterSetup(TPrint& p);
// The dialog's form while it is shown, else none (for the log and tests of
// the window).
Tform* printerSetupForm();

} // namespace korvane
