// The dialog library's version stamp; its callbacks arrive with the dialogs.
#include "host/plugin.h"

VELK_VERSION_RECORD(DLG_VERSION);
