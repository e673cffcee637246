// Growable work-area arrays of doubles and of 32-bit integers.
#include "coxreg/shared/grow_arrays.h"

#include "host/memutil.h"
#include "host/pool.h"

namespace velkreg {

// Both routines fill the new block completely before they release the old one, and change index
// and size last. After a success the old index is stale, even with extra == 0, so references
// obtained through it must be taken again.
void GrowRealArray(int32_t& index, int32_t& size, int32_t extra, int32_t level,
                   host::WorkArea& wa, int32_t& error) {
  error = 1;
  if (extra < 0 || int64_t(size) + extra > INT32_MAX) return;
  int32_t grown = 0;
  host::SPLGTB(wa, level, grown, 8, size + extra, 8);
  if (grown == 0) return;
  if (extra > 0) host::LRZERO(&wa.f64(host::Idx8{grown + size}), extra);
  if (size > 0) {
    host::LRMOVE(&wa.f64(host::Idx8{index}), &wa.f64(host::Idx8{grown}), size);
    host::SPLFRB(wa, level, index, 8);
  }
  index = grown;
  size += extra;
  error = 0;
}

void GrowIntegerArray(int32_t& index, int32_t& size, int32_t extra, int32_t level,
                      host::WorkArea& wa, int32_t& error) {
  error = 1;
  // The sum is formed in 64 bits because two valid counts can exceed 32: 2000000000 + 200000000 is
  // refused here.
  if (extra < 0 || int64_t(size) + extra > INT32_MAX) return;
  int32_t grown = 0;
  host::SPLGTB(wa, level, grown, 4, size + extra, 4);
  if (grown == 0) return;
  if (extra > 0) host::IZERO(&wa.i32(host::Idx4{grown + size}), extra);
  // With size 0 the incoming index is not used, so it need not name a block.
  if (size > 0) {
    host::IMOVE(&wa.i32(host::Idx4{index}), &wa.i32(host::Idx4{grown}), size);
    host::SPLFRB(wa, level, index, 4);
  }
  index = grown;
  size += extra;
  error = 0;
}

}  // namespace velkreg
