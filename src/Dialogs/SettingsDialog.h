#pragma once
// What the settings dialogs share, without a window: the state of their controls
// (text, check, enabled, shown) keyed by control id, the exchange of that state with
// an options group, the wizard buttons, messages and the defaults files. The windowing
// layer copies its widgets into the controls before a handler runs and back after it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Base/ValueRange.h"
#include "Dialogs/DialogFieldText.h"
#include "Dialogs/DialogMessage.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsGroup.h"

class OptionsRuntime;
class simulation_options;
struct OptionLimit;
struct OptionRefusal;

// A field of the options a dialog edits, and the control that shows it: as the
// stored value times shownScale, in shownUnit (null: the option's own unit).
struct OptionControl {
  const void* field;
  int control;
  double shownScale = 1.0;
  const char* shownUnit = nullptr;
};

// A range of stored values as a field shows them: its bounds times scale, in unit
// (null: the range's own).
ValueRange shownRange(const ValueRange& range, double scale, const char* unit = nullptr);

// Control ids every settings dialog uses.
enum SettingsDialogControl : int {
  IdOk = 1,
  IdCancel = 2,
  IdWizardNext = 1143,
  IdWizardFinish = 1144,
  IdWizardCancel = 1145,
  IdWizardPrevious = 1147,
  IdLoadDefaults = 1230,
};

struct DialogControl {
  std::string label;  // what the user reads beside the control, naming it in messages
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  int selection = -1;  // a choice list's selected item, a slider's or a spin's position
  std::vector<std::string> items;  // a check list's items, a grid's second column
  std::vector<bool> itemChecks;    // a check list's checked items
};

class DialogControls {
 public:
  DialogControl& at(int id) { return controls_[id]; }
  const std::string& text(int id) const { return find(id).text; }
  const std::string& label(int id) const { return find(id).label; }
  void setLabel(int id, const std::string& label) { controls_[id].label = label; }
  // Shows a value; the text is remembered so that an untouched field reads back the
  // stored value exactly rather than its rounded display.
  void showText(int id, const std::string& text);
  bool isShownText(int id) const;
  // The field's text was taken into the stored value: typed again later, it reads as
  // untouched. A refused OK keeps what it took, so the text shown when the dialog
  // opened no longer stands for the stored value and is read again when typed back.
  void markTaken(int id);
  bool isChecked(int id) const { return find(id).checked; }
  void setChecked(int id, bool checked) { controls_[id].checked = checked; }
  bool isEnabled(int id) const { return find(id).enabled; }
  void enable(int id, bool enabled) { controls_[id].enabled = enabled; }
  void enable(const std::vector<int>& ids, bool enabled);
  bool isVisible(int id) const { return find(id).visible; }
  void show(int id, bool visible) { controls_[id].visible = visible; }
  void show(const std::vector<int>& ids, bool visible);

  // Position of the checked button of a radio group, or -1 when none is.
  int checkedPosition(const std::vector<int>& group) const;
  // Checks the button at position and unchecks the others; a position outside the
  // group leaves none checked.
  void checkPosition(const std::vector<int>& group, int position);

  int focus = 0;  // the control given the focus last (0: the dialog)

 private:
  const DialogControl& find(int id) const;
  std::map<int, DialogControl> controls_;
  std::map<int, std::string> shown_;
};

// One pass of data exchange between the controls and a group: showing writes the
// values into the controls; taking reads and checks them, and stops at the first
// refusal with a message naming the control by its label and what is allowed (in the
// units the control shows), the focus on that control.
class DataExchange {
 public:
  DataExchange(DialogControls& controls, bool taking, const MessageSink& sink, std::string caption)
      : controls_(controls), taking_(taking), sink_(sink), caption_(std::move(caption)) {}

  bool taking() const { return taking_; }
  bool failed() const { return failed_; }

  void integer(int id, int32_t& value);
  void integer(int id, int32_t& value, int32_t lowest, int32_t highest);
  // Refuses a minus sign instead of wrapping it.
  void unsignedInteger(int id, int32_t& value);
  // A count a run takes only within its limit, refused here beyond it, as OK refuses a
  // number ("Invalid Divisions: 4294967295 (allowed 1 to 100000)"), whatever an int
  // can hold. An untouched field keeps the stored value.
  void limitedInteger(int id, int32_t& value, const OptionLimit& limit);
  void number(int id, double& value);
  void number(int id, double& value, double lowest, double highest);
  void number(int id, float& value);
  void number(int id, float& value, float lowest, float highest);
  // Shown as value × scale; the entry divided by scale is stored and checked.
  void scaledNumber(int id, double& value, double scale, double lowest, double highest);
  void scaledNumber(int id, double& value, double scale);
  // The same with the range in shown units (a percent from 0 to 100).
  void scaledNumberShownRange(int id, double& value, double scale, double shownLowest, double shownHighest);
  // A number a run takes only within its limit, shown as scale times the stored value
  // (in shownUnit; null: the limit's own). A text that is no number is refused with
  // the limit: "Energy: Please enter a number (allowed above 0 up to 500 keV)." A
  // number is stored as typed, divided by scale, for OK to refuse what a run would
  // (refuseUnusableOption), which is where the range other fields set is known. An
  // untouched field keeps the stored value, whatever it is.
  void limitedNumber(int id, double& value, const OptionLimit& limit, double scale = 1.0,
                     const char* shownUnit = nullptr);
  // The same for a float, refused here beyond its limit as typed ("Invalid Spacing
  // (nm): 1e+30 nm (allowed 0 to 1000000000 nm)"), a field without a label in the
  // run's wording.
  void limitedNumber(int id, float& value, const OptionLimit& limit);
  void check(int id, int32_t& value);
  void check(int id, uint8_t& value);
  // A free text (a name), taken as typed.
  void text(int id, std::string& value);
  // The selected item of a choice list; with none selected the value stays.
  void choice(int id, int32_t& value);
  // The position of the checked button; with none checked the value stays.
  void radio(const std::vector<int>& group, int32_t& value);

 private:
  // The text named by the field's label, or the whole message as given.
  bool refuse(int id, const std::string& text);
  bool refuseWith(int id, const std::string& message);
  // entered, in the units the field shows, lies outside shown, the limit's range so shown.
  void refuseOutside(int id, const OptionLimit& limit, double entered, const ValueRange& shown, double scale);
  DialogControls& controls_;
  bool taking_;
  bool failed_ = false;
  const MessageSink& sink_;
  std::string caption_;
};

// What reading a defaults file gave: the whole file, no file (nothing saved yet), or
// a file that could not be read whole.
enum class DefaultsRead { Whole, Missing, Damaged };
bool defaultsFileExists(const std::string& path);

// Base of the settings dialogs: the controls, the wizard mode and the message sink.
class SettingsDialog {
 public:
  // Closed: OK (or a wizard button, which takes the data) gives Accepted.
  enum class End { Open, Accepted, Cancelled };

  SettingsDialog(int* wizardMode, std::string caption) : wizardMode_(wizardMode), caption_(std::move(caption)) {}
  virtual ~SettingsDialog() = default;

  DialogControls& controls() { return controls_; }
  const std::string& caption() const { return caption_; }
  void setMessageSink(MessageSink sink) { sink_ = std::move(sink); }
  bool inWizard() const { return wizardMode_ && *wizardMode_ != 0; }

  // Shows the working values; a dialog that is never a wizard page hides the wizard
  // buttons.
  virtual void initDialog() {
    exchange(false);
    applyWizardButtons(false);
  }
  virtual End onOk() = 0;
  // "Load Defaults" and "Save Defaults", for the dialogs that have them.
  virtual void onLoadDefaults() {}
  virtual void onSaveDefaults() {}
  End onCancel() { return End::Cancelled; }
  // "Next -->" 1, "<-- Previous" 2, "Finish" 3, the wizard's "Cancel" 4, then OK;
  // a refused OK leaves the dialog open with the mode already set.
  End onWizardButton(int id);
  // The opener's answer: 0 when the dialog was accepted, 1 otherwise.
  static int openerResult(End end) { return end == End::Accepted ? 0 : 1; }

 protected:
  // Shows the four wizard buttons ("Next -->" only when withNext) and hides OK and
  // Cancel in wizard mode; outside it the wizard buttons stay hidden.
  void applyWizardButtons(bool withNext);
  void message(const std::string& text, const std::string& caption, MessageIcon icon = MessageIcon::Information) const;
  // Refuses what a field holds: the message names it by its label, and the cursor goes
  // into it.
  void refuseField(int id, const std::string& text);
  // OK's check once the data is taken: the first of the fields (addresses inside
  // options, a copy holding the working values) that a run would refuse is named in
  // one message, by the label of its control and in the units the control shows
  // (the run's option name and units for a control without a label), and its
  // control gets the focus; true then. A number that the refusal would print as an
  // included end of its range is set to that end in options, which is then used.
  bool refuseUnusableOption(simulation_options& options, const std::vector<OptionControl>& fields);
  // The same for the runtime options (addresses inside runtime).
  bool refuseUnusableRuntime(const OptionsRuntime& runtime, const std::vector<OptionControl>& fields);
  // Shows the working values (taking false) or takes and checks the entries.
  virtual bool exchange(bool taking) = 0;
  // OK's and Save's first step: the focus leaves the edits, then the data is taken.
  bool takeData() {
    controls_.focus = 0;
    return exchange(true);
  }
  void saveDefaultsIfTaken(const OptionsGroup& working, const char* fileName) {
    if (takeData()) saveDefaultsFile(working, fileName);
  }
  // "Load Defaults": the file read whole becomes the working copy and is shown; a
  // damaged file changes nothing and says so; no file changes nothing, silently.
  template <class Group>
  DefaultsRead loadDefaultsAndShow(Group& working, const char* fileName);
  const MessageSink& sink() const { return quiet_ ? noSink_ : sink_; }
  // Runs what while refusals stay silent and keep the focus where it is: for data
  // taken at each keystroke.
  template <class What>
  void quietly(What what) {
    const int focus = controls_.focus;
    quiet_ = true;
    what();
    quiet_ = false;
    controls_.focus = focus;
  }

  DialogControls controls_;
  int* wizardMode_;

 private:
  // Says what the run refuses, as refuseUnusableOption says it; false when nothing is.
  bool refuseAsRun(const OptionRefusal& refused, const std::vector<OptionControl>& fields);
  std::string caption_;
  MessageSink sink_;
  MessageSink noSink_;
  bool quiet_ = false;
};

// Reads the group's defaults file into a copy of working and assigns it only when the
// whole file was read: half a file changes nothing.
template <class Group>
DefaultsRead loadDefaultsInto(Group& working, const std::string& fileName) {
  const std::string path = defaultsFilePath(fileName);
  Group fresh(working);
  if (fresh.readFile(path).code != ErrorNone)
    return defaultsFileExists(path) ? DefaultsRead::Damaged : DefaultsRead::Missing;
  working = fresh;
  return DefaultsRead::Whole;
}

// The notice shown when a defaults file could not be read whole.
std::string damagedDefaultsText(const std::string& fileName);

template <class Group>
DefaultsRead SettingsDialog::loadDefaultsAndShow(Group& working, const char* fileName) {
  const DefaultsRead read = loadDefaultsInto(working, fileName);
  if (read == DefaultsRead::Damaged) message(damagedDefaultsText(fileName), caption());
  exchange(false);
  return read;
}

// A settings dialog over a working copy of the caller's group, assigned back by OK,
// with the group's defaults file behind "Save Defaults" and "Load Defaults".
template <class Group>
class GroupSettingsDialog : public SettingsDialog {
 public:
  const Group& working() const { return working_; }
  void onLoadDefaults() override { loadDefaultsAndShow(working_, defaultsFile_); }
  void onSaveDefaults() override { saveDefaultsIfTaken(working_, defaultsFile_); }

 protected:
  GroupSettingsDialog(Group& caller, std::string caption, const char* defaultsFile, int* wizardMode = nullptr)
      : SettingsDialog(wizardMode, std::move(caption)),
        caller_(caller),
        working_(caller),
        defaultsFile_(defaultsFile) {}

  Group& caller_;
  Group working_;

 private:
  const char* defaultsFile_;
};
