// The extract panel's pages: the criteria selection page and the split by
// field page behind the panel's page interface.
#include "app/r_extractPages.h"

#include "selection/ui/r_fieldSelectPage.h"
#include "selection/ui/r_gobSelectPage.h"
#include "utilities/vector/r_extractPanel.h"

namespace korvane {

namespace {

class TcriteriaExtractPage : public TextractPage {
public:
  explicit TcriteriaExtractPage(Tcontrol* owner) : page(new TgobSelectPage(owner)) {
    page->onChange = [this](TgobSelectPage*) {
      if (onChanged) onChanged();
    };
  }
  Tcontrol* control() override { return page; }
  void setg(TgobArray* g) override { page->setg(g); }
  bool getall() override { return page->getall(); }
  void manualSelect(int32_t selectType, const Txyvalues& xy, double radius, double snap,
                    bool replace) override {
    page->manualSelect(selectType, xy, radius, snap, replace);
  }
  TgobSelectPage* page; // child of the owner
};

class TsplitExtractPage : public TextractPage {
public:
  explicit TsplitExtractPage(Tcontrol* owner) : page(new TfieldSelectPage(owner)) {}
  Tcontrol* control() override { return page; }
  void setg(TgobArray* g) override { page->setg(g); }
  bool save(const std::string& folder, const std::string& name, std::string& why) override {
    return page->save(folder, name, why);
  }
  TfieldSelectPage* page; // child of the owner
};

} // namespace

std::unique_ptr<TextractPage> makeSelectionExtractPage(Tcontrol* owner, int32_t code) {
  if (code == 301) return std::make_unique<TcriteriaExtractPage>(owner);
  if (code == 302) return std::make_unique<TsplitExtractPage>(owner);
  return nullptr;
}

} // namespace korvane
