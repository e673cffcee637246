// The procedure's one data block.
#include "hiloglinear/command/hl_block.h"

namespace hiloglinear {

HlBlock& hlBlock() {
  static HlBlock block;
  return block;
}

}  // namespace hiloglinear
