#pragma once
// What the modal settings dialogs share: a working copy of the caller's group,
// assigned back only by the dialog's OK, and the "Save Defaults" / "Load Defaults"
// pair over the group's defaults file. Dialog supplies loadControls(),
// takeControls() and kDefaultsFileName.

#include <memory>
#include <string>

#include "Dialogs/DialogDefaults.h"
#include "Dialogs/SettingsFieldExchange.h"

template <class Dialog, class Group>
class SettingsDialogPresenter {
 public:
  const Group& workingCopy() const { return *working_; }

  // Where "Save Defaults" and "Load Defaults" find the file.
  std::string defaultsFolder = dialogDefaultsFolder();

  // A refused field writes nothing.
  FieldError saveDefaults() {
    if (auto e = self().takeControls()) return e;
    saveDialogDefaults(*working_, defaultsFolder, Dialog::kDefaultsFileName);
    return std::nullopt;
  }
  void loadDefaults() {
    loadDialogDefaults(*working_, defaultsFolder, Dialog::kDefaultsFileName);
    self().loadControls();
  }

 protected:
  explicit SettingsDialogPresenter(Group& caller) : caller_(caller), working_(std::make_unique<Group>(caller)) {}

  Group& caller_;
  std::unique_ptr<Group> working_;

 private:
  Dialog& self() { return static_cast<Dialog&>(*this); }
};
