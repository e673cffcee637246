// Expressions and the time program (placeholder until the expression reader lands).
#include "host/expr.h"

namespace host {
struct Expression::Node {};
Expression::~Expression() = default;
TimeProgram& timeProgram() {
  static TimeProgram p;
  return p;
}
void runTimeProgram(Cell8*) {}
}  // namespace host
