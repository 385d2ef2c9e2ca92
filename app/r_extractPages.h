#pragma once
// The Vector section's extract panel hosts two pages of the selection
// subsystem, which sits below it: the criteria selection page for "extract
// objects by criteria" (301) and the split by field page for "extract and
// separate all objects by value" (302). The program binds makeExtractPage
// to makeSelectionExtractPage.
#include <cstdint>
#include <memory>

namespace korvane {

class Tcontrol;
class TextractPage;

// The page of extract `code` (301 or 302) as a child of `owner`; none for
// any other code.
std::unique_ptr<TextractPage> makeSelectionExtractPage(Tcontrol* owner, int32_t code);

} // namespace korvane
