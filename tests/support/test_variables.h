// Cells and dictionary entries for tests, built the same way in every test binary.
#pragma once

#include <cstdint>

#include "host/activefile.h"
#include "host/dict.h"
#include "host/workarea.h"

namespace velktest {

inline host::Cell8 num(double x) {
  host::Cell8 c{};
  c.d = x;
  return c;
}

// A blank-padded 8-character string cell.
inline host::Cell8 str(const char* s) {
  host::Cell8 c{};
  host::setStringCell(c, s);
  return c;
}

// A numeric variable printed as F8.2.
inline host::Variable numeric(const char* name) {
  host::Variable v;
  v.name = name;
  v.prtfmt = v.wrtfmt = host::DIFENC(5, 8, 2);
  return v;
}

// A string variable of the given width, printed as A<width>.
inline host::Variable string8(const char* name, int32_t width) {
  host::Variable v;
  v.name = name;
  v.width = width;
  v.prtfmt = v.wrtfmt = host::DIFENC(1, width, 0);
  return v;
}

}  // namespace velktest
