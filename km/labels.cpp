// The text that stands for one value of the strata, factor, status or ID variable: its value
// label when it has one, else the value itself.
#include <algorithm>

#include "host/dict.h"
#include "host/editing.h"
#include "km.h"
#include "options.h"

namespace km {

namespace {
// Writes one value into a fixed field of a text line and blanks what is left of the field. The
// role number picks the variable's description in the options block, and its width decides the
// path: a string over 8 characters is copied without a label lookup, while a shorter string or a
// number tries its label first and then falls back to its own text. On each path n ends as the
// number of characters written, which the closing blank fill needs.
const KmVariableRole& roleOf(int32_t role) {
  const KmOptions& o = kmOptions();
  switch (role) {
    case 1: return o.stratarole;
    case 2: return o.factorrole;
    case 3: return o.statusrole;
    default: return o.idrole;
  }
}
}  // namespace

void KmLevelLabel(WorkArea&, const host::Cell8& value, std::span<char> text, int32_t position,
                  int32_t width, int32_t role, bool leftJustify) {
  const KmVariableRole& r = roleOf(role);
  if (width <= 0) return;
  const char* chars = value.c;  // a long string runs on into the following cells
  int32_t n = 0;
  if (r.width > 8) {
    n = std::min(r.labelwidth, width);
    host::CHMVCC(std::string_view(chars, n), 1, text, position, n);
  } else {
    bool labelled = false;
    if (r.nlabels != 0) {
      host::DICGET(r.var);
      char label[60];
      const int32_t lw = std::min(width, 60);
      host::VLBLST(1, &value, lw, std::span<char>(label, 60));
      // A label of nothing but blanks gives no length, so the value itself is shown instead.
      const int32_t L = host::ICHWDN(std::string_view(label, lw), lw, ' ');
      if (L > 0) {
        host::CHMVCC(std::string_view(label, L), 1, text, position, L);
        n = L;
        labelled = true;
      }
    }
    if (!labelled && r.width > 0) {
      n = std::min(r.width, width);
      host::CHMVCC(std::string_view(chars, n), 1, text, position, n);
    } else if (!labelled) {
      char edited[40];
      const int32_t m = host::OBOCV(value.d, r.fmttype, std::min(r.fmtwidth, 40), r.fmtdecimals,
                                    std::span<char>(edited, 40));
      if (leftJustify) {
        const int32_t t = host::LTRMC(std::string_view(edited, m), m);
        n = std::min(t, width);
        // The number sits at the right of its m characters: with m 8 and t 3 the copy starts at
        // character 6.
        host::CHMVCC(std::string_view(edited, m), m - t + 1, text, position, n);
      } else {
        n = std::min(m, width);
        host::CHMVCC(std::string_view(edited, m), 1, text, position, n);
      }
    }
  }
  if (n < width) host::CHBLKC(text, position + n, width - n);
}

}  // namespace km
