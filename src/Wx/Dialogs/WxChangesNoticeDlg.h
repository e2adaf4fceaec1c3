#pragma once
// The notice shown after a settings dialog changed a simulation's options: OK, or
// "Restart Now", with a box to stop it from showing again.

#include "Application/OpenDialogAction.h"

class wxWindow;

ChangesNoticeResult runChangesNotice(wxWindow* parent);
