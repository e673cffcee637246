// OK and Paste of the analysis-of-variance dialogs: the multivariate option check, the custom
// model check, and the hidden design, covariate, keyword and contrast controls.
#include <algorithm>

#include "dialogs/anova/anova.h"
#include "dialogs/categorical/catcov.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/loglinear.h"
#include "dialogs/terms/terms.h"
#include "host/dialog.h"

namespace velkdlg::anova {
using namespace host::dlg;
using loglinear::stayOpen;

namespace {

// The options of the multivariate dialog of which one at least must be chosen at OK.
constexpr int32_t kOptions[] = {360, 370, 530, 540, 550, 905, 560, 580, 590, 610, 600, 650,
                                660, 670, 710, 720, 730, 740, 750, 680, 690, 700, 760, 770};

// Significance check boxes and the keyword each prints; the first two are on at first.
struct Keyword {
  int32_t box, string;
};
constexpr Keyword kKeywords[] = {{530, 2153}, {540, 2154}, {905, 2155}, {550, 2156}, {580, 2157}, {590, 2158}};

int16_t storedState(int32_t dialog, int32_t id) {
  const ControlRecord* c = findControl(dialog, id);
  return c ? c->stored.state : 0;
}

bool anyOptionChosen(int32_t dialog) {
  for (int32_t id : kOptions) {
    if (ControlIndex(dialog, id) < 0) return true;  // 1068 shown; nothing to refuse on
    if (storedState(dialog, id) != 0) return true;
  }
  const ControlRecord* chosen = findControl(dialog, kChosenNames);
  return chosen && chosen->stored.items && chosen->stored.items->count() > 0;
}

// The custom model must hold every factor and covariate; 1 when the user goes back to it.
int32_t customModelCheck(int32_t dialog) {
  StringList* factors = ListOf(dialog, kFactors);
  StringList* candidates = factors ? DlgCopyList(*factors) : nullptr;
  if (!candidates) return MgrOutOfMemoryBox(), 1;
  for (const Element& e : ListOf(dialog, kCovariates)->elements) SlistAdd(*candidates, e.text, copyData(e.data));
  int32_t back = loglinear::LoglinModelCheck(dialog, kTerms, *candidates);
  DlgDisposeList(candidates, true);
  return back;
}

bool holdsKey(const std::vector<int32_t>& keys, const StringList& variables) {
  return std::any_of(keys.begin(), keys.end(), [&](int32_t k) { return ListHasKey(variables, k); });
}

}  // namespace

int32_t DesignTermsBuild(int32_t covariates, int32_t terms, int32_t design, int32_t mainCovariates, int32_t dialog) {
  for (int32_t id : {covariates, terms, design, mainCovariates})
    if (ControlIndex(dialog, id) < 0) return -1;
  DlgClearList(dialog, design);
  DlgClearList(dialog, mainCovariates);
  const StringList& model = *ListOf(dialog, terms);
  const StringList& covs = *ListOf(dialog, covariates);
  // A covariate that forms a term by itself enters as a main effect; every other term is a design
  // term, marked when it holds a covariate.
  std::vector<bool> holdsCovariate;
  for (const Element& e : model.elements) {
    if (!e.data) {
      MgrErrorBox(3346, "MNM002");
      DlgClearList(dialog, design);
      DlgClearList(dialog, mainCovariates);
      return -1;
    }
    std::vector<int32_t> keys = TermKeys(e);
    bool withCovariate = holdsKey(keys, covs);
    if (withCovariate && keys.size() == 1) {
      int32_t at = FindByVariable(covs, keys.front());
      addListItem(dialog, mainCovariates, covs.elements[static_cast<size_t>(at)].text, nullptr);
      ListOf(dialog, mainCovariates)->elements.back().word = keys.front();
      continue;
    }
    VarList* data = copyData(e.data);
    if (!addListItem(dialog, design, e.text, data)) releaseData(data);
    holdsCovariate.push_back(withCovariate);
  }
  StringList& main = *ListOf(dialog, mainCovariates);
  bool designWasEmpty = ListOf(dialog, design)->count() == 0;
  if (designWasEmpty) addListItem(dialog, design, resourceString(2151), nullptr);
  if (main.count() == 0) return 0;
  // A covariate that also stands in an interaction keeps its place among the design terms.
  const StringList& designTerms = *ListOf(dialog, design);
  for (int32_t i = main.count() - 1; i >= 0; --i) {
    int32_t key = main.elements[static_cast<size_t>(i)].word;
    for (size_t t = 0; t < holdsCovariate.size(); ++t) {
      std::vector<int32_t> keys = TermKeys(designTerms.elements[t]);
      if (holdsCovariate[t] && std::find(keys.begin(), keys.end(), key) != keys.end()) {
        removeListItem(dialog, mainCovariates, i);
        break;
      }
    }
  }
  if (!designWasEmpty) {
    DlgClearList(dialog, design);
    for (const Element& e : model.elements)
      if (DlgListFind(main, e.text) < 0) addListItem(dialog, design, e.text, nullptr);
  }
  for (Element& e : main.elements) e.word = 0;
  return main.count() > 0 ? 1 : 0;
}

void vSignifKeywords(int32_t entries, int32_t target, SignifMode mode, int32_t dialog) {
  if (!isMultivariate(dialog) || ControlIndex(dialog, target) < 0) return;
  DlgClearList(dialog, target);
  std::string keywords;
  for (int32_t i = 0; i < entries && i < static_cast<int32_t>(std::size(kKeywords)); ++i) {
    bool on = storedState(dialog, kKeywords[i].box) != 0;
    if (on == (mode == SignifMode::Checked)) keywords += resourceString(kKeywords[i].string) + resourceString(3335);
  }
  if (keywords.empty()) return;
  keywords.pop_back();
  addListItem(dialog, target, keywords, nullptr);
}

void AnovaAccept(int32_t dialog) {
  if (isMultivariate(dialog) && !anyOptionChosen(dialog)) {
    MgrErrorBox(2152);
    return stayOpen(dialog);
  }
  // The hidden controls follow the options as they were accepted: a sub-dialog cancelled after
  // its options were changed leaves their enabling behind.
  bool custom = storedState(dialog, kCustom) != 0;
  (custom ? DlgEnableControl : DlgDisableControl)(dialog, kDesignTerms);
  if (!custom) DlgDisableControl(dialog, kMainCovariates);
  (storedState(dialog, kUseContrasts) != 0 ? DlgEnableControl : DlgDisableControl)(dialog, kContrastSyntax);
  if (custom) {
    if (customModelCheck(dialog) == 1) return stayOpen(dialog);
    int32_t result = DesignTermsBuild(kCovariates, kTerms, kDesignTerms, kMainCovariates, dialog);
    // Without its design terms the command would silently run the full factorial model.
    if (result < 0) return stayOpen(dialog);
    (result == 1 ? DlgEnableControl : DlgDisableControl)(dialog, kMainCovariates);
  }
  if (isMultivariate(dialog)) {
    vSignifKeywords(6, kSignificance, SignifMode::Checked, dialog);
    vSignifKeywords(2, kUncheckedDefaults, SignifMode::Unchecked, dialog);
  }
  loglinear::vLoglinBuildContrastSyntax(dialog, kContrastFactors, kContrastSyntax);
}

}  // namespace velkdlg::anova
