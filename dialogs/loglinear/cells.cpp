// The number of cells the factors' ranges span, and the layouts of the three dialogs.
#include <cctype>
#include <cstdio>

#include "dialogs/categorical/catcov.h"
#include "dialogs/common/records.h"
#include "dialogs/loglinear/cbloglinear.h"
#include "dialogs/loglinear/loglinear.h"

namespace velkdlg {
using namespace host::dlg;

// Reads factor ranges from item text, multiplies their sizes into the cell count shown in the
// dialog, and supplies small lookups for the other loglinear code. The count is recomputed from
// the whole factor list at each call, so vLoglinShowCellCount has to run after items or ranges
// change. LayoutOf supplies the per-dialog window and control numbers, and its null makes
// CBLOGLINEAR ignore a dialog.
bool LoglinParseRange(const std::string& text, int64_t& lo, int64_t& hi) {
  lo = hi = 0;
  size_t at = text.find('(');
  if (at == std::string::npos || text.find('?', at) != std::string::npos) return false;
  int64_t numbers[2] = {0, 0};
  for (int64_t& n : numbers) {
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size()) return false;
    // A minus counts only directly before the digits: "(-2 3)" gives -2 and 3, which spans six
    // values.
    bool negative = at > 0 && text[at - 1] == '-';
    size_t digits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
      // At most 12 digits keep n, and later hi - lo + 1, well inside int64_t.
      if (digits >= 12) return false;  // no factor has such a range
      n = n * 10 + (text[at] - '0');
    }
    if (negative) n = -n;
  }
  if (numbers[1] < numbers[0]) return false;
  lo = numbers[0];
  hi = numbers[1];
  return true;
}

void vLoglinShowCellCount(int32_t dialog, int32_t factors, int32_t field) {
  StringList* f = ListOf(dialog, factors);
  if (!f || ControlIndex(dialog, field) < 0) return;
  double product = 0.0;
  for (const Element& e : f->elements) {
    int64_t lo = 0, hi = 0;
    if (!LoglinParseRange(e.text, lo, hi)) continue;  // undefined or invalid ranges do not count
    // Zero means no valid range so far; the first one switches to 1. Ranges (1 3) and (0 1) give 3
    // * 2 = 6, while none at all leaves 0.
    if (product == 0.0) product = 1.0;
    product *= static_cast<double>(hi - lo + 1);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%g", product);
  DlgSetControlText(dialog, field, text);
}

namespace loglinear {

const DialogLayout* LayoutOf(int32_t dialog) {
  // Values follow DialogLayout's member order: main, model, second, range, termType, orders,
  // design, modelButton.
  static constexpr DialogLayout general{143, 5220, 5215, 5210, 240, 80, 77, 190};
  static constexpr DialogLayout logit{200, 5236, 5235, 5230, 240, 80, 79, 190};
  static constexpr DialogLayout hierarchical{144, 5285, 5290, 5280, 270, 74, 76, 180};
  switch (dialog) {
    case kGeneralLoglinearDialog: return &general;
    case kLogitLoglinearDialog: return &logit;
    case kHierarchicalLoglinearDialog: return &hierarchical;
    default: return nullptr;
  }
}

void stayOpen(int32_t dialog) {
  if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
}

bool isCustom(int32_t dialog) {
  const ControlRecord* c = findControl(dialog, kCustom);
  return c && c->current().state != 0;
}

int32_t itemCount(int32_t dialog, int32_t list) {
  StringList* l = ListOf(dialog, list);
  return l ? l->count() : 0;
}

// Without a parenthesis find gives npos, and substr then returns the whole text.
std::string cutAtParenthesis(const std::string& text) { return text.substr(0, text.find('(')); }

}  // namespace loglinear
}  // namespace velkdlg
