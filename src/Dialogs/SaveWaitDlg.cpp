/*
 * Builds the wait window's text: the save's report, then what waiting and giving up each leave.
 */
#include "Dialogs/SaveWaitDlg.h"

std::string SaveWaitDlg::text(const std::string& reported) {
  return reported +
         "\n\nThe save goes on as soon as that program is done. Give Up leaves the file as it was and your work "
         "unsaved.";
}
