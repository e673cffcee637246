// Token scanner (placeholder until the scanner lands).
#include "host/session.h"

namespace host {
TokenPlace currentTokenPlace() { return {}; }
}  // namespace host
