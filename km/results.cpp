// The observer of printed figures (used by tests only).
#include "results.h"

#include "host/blocks.h"

namespace km::test {

namespace {
std::function<void(const Figure&)>& observer() {
  static std::function<void(const Figure&)> f;
  return f;
}
}  // namespace

void setFigureObserver(std::function<void(const Figure&)> f) { observer() = std::move(f); }

bool observing() { return static_cast<bool>(observer()); }

void record(const Figure& f) {
  if (!observer()) return;
  Figure g = f;
  g.group = host::CMNGLB.grpno;
  observer()(g);
}

}  // namespace km::test
