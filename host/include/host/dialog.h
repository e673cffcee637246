// The headless dialog manager, its message services, the engine link and the list toolkit.
#pragma once

#include "host/dlg/checks.h"
#include "host/dlg/composer.h"
#include "host/dlg/engine.h"
#include "host/dlg/fields.h"
#include "host/dlg/invariants.h"
#include "host/dlg/json.h"
#include "host/dlg/lists.h"
#include "host/dlg/manager.h"
#include "host/dlg/memory.h"
#include "host/dlg/messages.h"
#include "host/dlg/mirror.h"
#include "host/dlg/records.h"
#include "host/dlg/templates.h"
