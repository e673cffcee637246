// Case passes (placeholder until the case passes land).
#include "host/session.h"

namespace host {
bool casePassOpen() { return false; }
}  // namespace host
