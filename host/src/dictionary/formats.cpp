// Print and write formats as one integer code: type, width and decimals.
#include "host/dict.h"

namespace host {

int32_t DIFENC(int32_t type, int32_t width, int32_t decimals) {
  return type * 65536 + width * 256 + decimals;
}

void DIFDEC(int32_t code, int32_t& type, int32_t& width, int32_t& decimals) {
  type = code / 65536;
  width = (code / 256) % 256;
  decimals = code % 256;
}

}  // namespace host
