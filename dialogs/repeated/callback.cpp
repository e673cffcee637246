// VREPEATEDMEASURESANOVA: dispatch on the dialog, then on initialisation or any other event.
#include "dialogs/repeated/callback.h"

#include "dialogs/repeated/repeated.h"

namespace velkdlg {

int32_t VREPEATEDMEASURESANOVA(int32_t dialog, int32_t control, int32_t event) {
  using namespace repeated;
  if ((dialog >> 16) != 0) return 0;
  if (dialog == kFactorsDialog) {
    if (event == host::dlg::kEventInitialise)
      vRepmFactorsInit(dialog);
    else
      RepmFactorsEvent(dialog, control, event);
  } else if (dialog == kMainDialog) {
    if (event == host::dlg::kEventInitialise)
      vRepmMainInit(dialog);
    else
      RepmMainEvent(dialog, control, event);
  }
  return 0;
}

}  // namespace velkdlg
