// The selection pages that lower subsystems host, bound at start-up: the
// criteria and split pages of the Vector section's extract panel.
#include "app/r_bindSelection2.h"

#include "app/r_extractPages.h"
#include "utilities/vector/r_extractPanel.h"

namespace korvane {

void bindSelection2Hooks() {
  makeExtractPage = makeSelectionExtractPage;
}

} // namespace korvane
