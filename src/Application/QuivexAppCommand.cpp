/*
 * Carries out each queued engine message on the GUI thread by handing its stored values to the
 * matching method of the GUI side.
 */
#include "Application/QuivexAppCommand.h"

#include <memory>

#include "Application/QuivexUIMessageInternalInterface.h"

// The self-deleting commands own themselves through the call, so an exception of the
// GUI side frees them too.

void QuivexAppCommandUpdateStatusBar::execute(QuivexUIMessageInternalInterface* ui) {
  std::unique_ptr<QuivexAppCommandUpdateStatusBar> self(this);
  ui->updateStatusBar(status_);
}

// No self-owning pointer here: the command outlives the call, so the waiting caller can read
// answer_ and then delete it.
void QuivexAppCommandAskUserYesNo::execute(QuivexUIMessageInternalInterface* ui) {
  answer_ = ui->askUserYesNo(text_, caption_);
}

void QuivexAppCommandReportError::execute(QuivexUIMessageInternalInterface* ui) {
  answer_ = ui->report_error(quivex_error(code_, detail_));
}

void QuivexAppCommandTellUser::execute(QuivexUIMessageInternalInterface* ui) {
  std::unique_ptr<QuivexAppCommandTellUser> self(this);
  ui->tellUser(text_, caption_);
}

void QuivexAppCommandPassMsg::execute(QuivexUIMessageInternalInterface* ui) {
  std::unique_ptr<QuivexAppCommandPassMsg> self(this);
  ui->passMsg(flags_);
}
