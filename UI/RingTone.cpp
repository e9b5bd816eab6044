// The ring tone of an incoming call. For now the phone rings silently.
#include "MainDialog.h"

LRESULT MainDialog::StartRingTone(WindowMessage&) {
  return 1;
}

LRESULT MainDialog::StopRingTone(WindowMessage&) {
  return 1;
}
