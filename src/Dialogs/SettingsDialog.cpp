/*
 * Keeps each dialog control's state in maps keyed by id, moves it to and from option values
 * through DataExchange, and turns option refusals into messages. When showing, DataExchange writes
 * formatted values into the controls and records each shown text. When taking, a field whose text
 * still equals what was shown or last taken keeps its stored value, so display rounding never
 * changes it. The first refusal marks the pass failed, moves the focus and sends one message, and
 * every later call in that pass returns at once. SettingsDialog's OK check asks what a run would
 * refuse, moves values that print as a range end onto that end, and names refused fields by their
 * controls' labels.
 */
#include "Dialogs/SettingsDialog.h"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"

namespace {

// Gives, for example, "Please enter an integer between 0 and 100." using the fields' own number
// formatting.
std::string rangeText(const char* kind, double lowest, double highest) {
  return std::string("Please enter ") + kind + " between " + formatFieldNumber(lowest) + " and " +
         formatFieldNumber(highest) + ".";
}

}  // namespace

ValueRange shownRange(const ValueRange& range, double scale, const char* unit) {
  ValueRange shown = range;
  // For example, 0.001 to 0.5 at scale 1000 shows as 1 to 500. The unit is replaced only when one
  // is given.
  shown.lowest *= scale;
  shown.highest *= scale;
  if (unit) shown.unit = unit;
  return shown;
}

bool defaultsFileExists(const std::string& path) {
  std::error_code ignored;
  // The error_code overload makes an unreadable path answer false instead of throwing.
  return std::filesystem::is_regular_file(path, ignored);
}

std::string damagedDefaultsText(const std::string& fileName) {
  return "The defaults file \"" + fileName + "\" could not be read whole; the settings were left as they were.";
}

// ---------------------------------------------------------------- controls

const DialogControl& DialogControls::find(int id) const {
  // An unknown id reads as a default control: empty text and label, unchecked, enabled and
  // visible. Unlike at, this lookup never inserts a control.
  static const DialogControl absent;
  auto found = controls_.find(id);
  return found == controls_.end() ? absent : found->second;
}

void DialogControls::showText(int id, const std::string& text) {
  controls_[id].text = text;
  shown_[id] = text;
}

bool DialogControls::isShownText(int id) const {
  auto found = shown_.find(id);
  // A control never shown or taken has no entry and so always counts as touched.
  return found != shown_.end() && found->second == text(id);
}

void DialogControls::markTaken(int id) { shown_[id] = text(id); }

void DialogControls::enable(const std::vector<int>& ids, bool enabled) {
  for (int id : ids) enable(id, enabled);
}

void DialogControls::show(const std::vector<int>& ids, bool visible) {
  for (int id : ids) show(id, visible);
}

int DialogControls::checkedPosition(const std::vector<int>& group) const {
  for (size_t i = 0; i < group.size(); ++i)
    if (isChecked(group[i])) return static_cast<int>(i);
  return -1;
}

void DialogControls::checkPosition(const std::vector<int>& group, int position) {
  // A position of -1 unchecks every button.
  for (size_t i = 0; i < group.size(); ++i) setChecked(group[i], static_cast<int>(i) == position);
}

// ---------------------------------------------------------------- exchange

bool DataExchange::refuse(int id, const std::string& text) {
  return refuseWith(id, namedFieldMessage(controls_.label(id), text));
}

bool DataExchange::refuseWith(int id, const std::string& message) {
  // failed_ makes every later call of this pass return at once, so only the first refusal is
  // reported.
  failed_ = true;
  controls_.focus = id;
  // Without a sink the refusal makes no message but still fails the pass.
  if (sink_) sink_({message, caption_, MessageIcon::Stop, id});
  return false;
}

void DataExchange::integer(int id, int32_t& value) {
  integer(id, value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// Every refusal names the range, the field's own when it has none: a number too large
// for the field says how large it may be.
void DataExchange::integer(int id, int32_t& value, int32_t lowest, int32_t highest) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, std::to_string(value));
    return;
  }
  long long entered = 0;
  // The text is parsed into a long long so an entry beyond int32 is compared with the bounds
  // instead of wrapping: 3000000000 is refused. This overload never checks isShownText, so the
  // shown text is always read again.
  if (!parseFieldInteger(controls_.text(id), entered) || entered < lowest || entered > highest) {
    refuse(id, rangeText("an integer", lowest, highest));
    return;
  }
  value = static_cast<int32_t>(entered);
}

void DataExchange::unsignedInteger(int id, int32_t& value) {
  if (failed_) return;
  if (!taking_) {
    // The stored value is shown as unsigned, so -1 shows as 4294967295. Left untouched, it keeps
    // -1 through the early return below.
    controls_.showText(id, std::to_string(static_cast<uint32_t>(value)));
    return;
  }
  if (controls_.isShownText(id)) return;  // a stored value beyond 2^31 shows wrapped: keep it as it is
  long long entered = 0;
  const std::string& body = controls_.text(id);
  const int32_t highest = std::numeric_limits<int32_t>::max();
  // A minus sign anywhere is refused, even in "-0".
  if (body.find('-') != std::string::npos || !parseFieldInteger(body, entered) || entered < 0 || entered > highest) {
    refuse(id, rangeText("an integer", 0, highest));
    return;
  }
  value = static_cast<int32_t>(entered);
  controls_.markTaken(id);
}

void DataExchange::limitedInteger(int id, int32_t& value, const OptionLimit& limit) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, std::to_string(value));
    return;
  }
  if (controls_.isShownText(id)) return;  // untouched: exactly what was stored
  long long entered = 0;
  if (!parseFieldInteger(controls_.text(id), entered)) {
    refuse(id, "Please enter an integer (allowed " + limit.range.describe() + ").");
    return;
  }
  // The limits of counts lie within an int32: a value beyond one is refused here.
  if (!limit.range.contains(static_cast<double>(entered))) {
    refuseOutside(id, limit, static_cast<double>(entered), limit.range, 1.0);
    return;
  }
  value = static_cast<int32_t>(entered);
  controls_.markTaken(id);
}

void DataExchange::scaledNumber(int id, double& value, double scale, double lowest, double highest) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, formatFieldNumber(value * scale));
    return;
  }
  // The range as the field shows it.
  const std::string range = rangeText("a number", lowest * scale, highest * scale);
  double entered = 0.0;
  // An untouched field still goes through the range check below, so a stored value outside the
  // range is refused too.
  if (controls_.isShownText(id)) {
    entered = value;  // untouched: exactly what was stored
  } else if (parseFieldNumber(controls_.text(id), entered)) {
    // For example, at scale 100 a typed 50 stores 0.5.
    entered /= scale;
  } else {
    // With no upper bound the range text would print infinity, so the plain number message is used
    // instead.
    refuse(id, std::isinf(highest) ? kEnterNumberMessage : range);
    return;
  }
  if (entered < lowest || entered > highest) {
    refuse(id, range);
    return;
  }
  value = entered;
  controls_.markTaken(id);
}

void DataExchange::scaledNumber(int id, double& value, double scale) {
  const double inf = std::numeric_limits<double>::infinity();
  scaledNumber(id, value, scale, -inf, inf);
}

void DataExchange::scaledNumberShownRange(int id, double& value, double scale, double shownLowest,
                                          double shownHighest) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, formatFieldNumber(value * scale));
    return;
  }
  if (controls_.isShownText(id)) return;  // untouched: exactly what was stored
  double entered = 0.0;
  // The range is judged in shown units before dividing: a percent at scale 100 with 0 to 100 shown
  // stores a typed 25 as 0.25.
  if (!parseFieldNumber(controls_.text(id), entered) || entered < shownLowest || entered > shownHighest) {
    refuse(id, rangeText("a number", shownLowest, shownHighest));
    return;
  }
  value = entered / scale;
  controls_.markTaken(id);
}

void DataExchange::limitedNumber(int id, double& value, const OptionLimit& limit, double scale,
                                 const char* shownUnit) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, formatFieldNumber(value * scale));
    return;
  }
  if (controls_.isShownText(id)) return;  // untouched: exactly what was stored
  const ValueRange shown = shownRange(limit.range, scale, shownUnit);
  double entered = 0.0;
  if (!parseFieldNumber(controls_.text(id), entered)) {
    refuse(id, "Please enter a number (allowed " + shown.describe() + ").");
    return;
  }
  // Stored as typed: OK judges it with the rest, as a run would (a range another field
  // narrows included).
  value = entered / scale;
  controls_.markTaken(id);
}

void DataExchange::limitedNumber(int id, float& value, const OptionLimit& limit) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, formatFieldFloat(value));
    return;
  }
  if (controls_.isShownText(id)) return;  // untouched: exactly what was stored
  double entered = 0.0;
  if (!parseFieldNumber(controls_.text(id), entered)) {
    refuse(id, "Please enter a number (allowed " + limit.range.describe() + ").");
    return;
  }
  // Judged here, as typed: a float holds neither every number typed nor exactly it.
  if (!limit.range.contains(entered)) {
    refuseOutside(id, limit, entered, limit.range, 1.0);
    return;
  }
  value = static_cast<float>(entered);
  controls_.markTaken(id);
}

void DataExchange::refuseOutside(int id, const OptionLimit& limit, double entered, const ValueRange& shown,
                                 double scale) {
  const std::string name = fieldName(controls_.label(id));
  // A field without a label gets the run's wording, with entered divided back by scale. Every
  // caller here passes a scale of 1.
  refuseWith(id, name.empty() ? invalidOptionText(limit, entered / scale) : invalidValueText(name, entered, shown));
}

void DataExchange::number(int id, double& value, double lowest, double highest) {
  scaledNumber(id, value, 1.0, lowest, highest);
}

void DataExchange::number(int id, double& value) { scaledNumber(id, value, 1.0); }

void DataExchange::number(int id, float& value) {
  const float most = std::numeric_limits<float>::max();
  // The full float range counts as unranged, so the refusal then names no bounds.
  number(id, value, -most, most);
}

void DataExchange::number(int id, float& value, float lowest, float highest) {
  if (failed_) return;
  if (!taking_) {
    controls_.showText(id, formatFieldFloat(value));
    return;
  }
  if (controls_.isShownText(id)) return;  // untouched: exactly what was stored
  const bool ranged = lowest != -std::numeric_limits<float>::max() || highest != std::numeric_limits<float>::max();
  float entered = 0.0f;
  if (!parseFieldFloat(controls_.text(id), entered) || entered < lowest || entered > highest) {
    refuse(id, ranged ? rangeText("a number", lowest, highest) : "Please enter a number.");
    return;
  }
  value = entered;
  controls_.markTaken(id);
}

void DataExchange::check(int id, int32_t& value) {
  if (failed_) return;
  // Taking stores 1 or 0. Showing checks the box for any nonzero value.
  if (taking_)
    value = controls_.isChecked(id) ? 1 : 0;
  else
    controls_.setChecked(id, value != 0);
}

void DataExchange::check(int id, uint8_t& value) {
  // Widened so the int32 exchange can be reused. Taking always gives 0 or 1.
  int32_t wide = value;
  check(id, wide);
  value = static_cast<uint8_t>(wide);
}

void DataExchange::text(int id, std::string& value) {
  if (failed_) return;
  // Free text is never marked taken, so it is always read back as typed.
  if (taking_)
    value = controls_.text(id);
  else
    controls_.showText(id, value);
}

void DataExchange::choice(int id, int32_t& value) {
  if (failed_) return;
  if (!taking_)
    controls_.at(id).selection = value;
  else if (controls_.at(id).selection >= 0)
    value = controls_.at(id).selection;
}

void DataExchange::radio(const std::vector<int>& group, int32_t& value) {
  if (failed_) return;
  if (!taking_) {
    controls_.checkPosition(group, value);
    return;
  }
  const int position = controls_.checkedPosition(group);
  if (position >= 0) value = position;
}

// ---------------------------------------------------------------- dialog base

SettingsDialog::End SettingsDialog::onWizardButton(int id) {
  // The mode is set before onOk runs. An unknown id leaves it unchanged, and a null wizardMode_
  // skips this step.
  if (wizardMode_) {
    switch (id) {
      case IdWizardNext: *wizardMode_ = 1; break;
      case IdWizardPrevious: *wizardMode_ = 2; break;
      case IdWizardFinish: *wizardMode_ = 3; break;
      case IdWizardCancel: *wizardMode_ = 4; break;
      default: break;
    }
  }
  return onOk();
}

void SettingsDialog::applyWizardButtons(bool withNext) {
  const bool wizard = inWizard();
  // Next shows only in wizard mode and only when withNext. OK and Cancel show exactly when the
  // wizard buttons are hidden.
  controls_.show(IdWizardNext, wizard && withNext);
  controls_.show({IdWizardFinish, IdWizardCancel, IdWizardPrevious}, wizard);
  controls_.show({IdOk, IdCancel}, !wizard);
}

void SettingsDialog::message(const std::string& text, const std::string& caption, MessageIcon icon) const {
  // Control id 0 in the message ties it to no field.
  if (sink()) sink()({text, caption, icon, 0});
}

void SettingsDialog::refuseField(int id, const std::string& text) {
  controls_.focus = id;
  // Unlike a DataExchange refusal, this fails no pass. While quiet, the sink is the empty one and
  // no message goes out.
  if (sink()) sink()({namedFieldMessage(controls_.label(id), text), caption(), MessageIcon::Stop, id});
}

namespace {

std::vector<OptionControl>::const_iterator findControl(const std::vector<OptionControl>& fields, const void* field) {
  // Fields are matched by address, not by value.
  return std::find_if(fields.begin(), fields.end(), [field](const OptionControl& f) { return f.field == field; });
}

}  // namespace

bool SettingsDialog::refuseUnusableOption(simulation_options& options, const std::vector<OptionControl>& fields) {
  std::vector<const void*> addresses;
  for (const OptionControl& f : fields) addresses.push_back(f.field);
  OptionRefusal refused = findOptionRefusal(options, addresses);
  // A number that prints as an end of the range its field shows is that end (a bound
  // another field sets, printed rounded, typed back); each field is moved once at most.
  std::vector<const void*> moved;
  // Only double refusals are moved, and each field at most once, so the loop ends within the
  // number of fields.
  while (refused.refused() && refused.holdsDouble &&
         std::find(moved.begin(), moved.end(), refused.fields.front()) == moved.end()) {
    const auto control = findControl(fields, refused.fields.front());
    if (control == fields.end()) break;
    const int bound = shownRange(refused.range, control->shownScale, control->shownUnit)
                          .boundPrintedAs(refused.value * control->shownScale);
    // A bound of 0 means the value prints as neither end, so it is left as the run's refusal.
    if (bound == 0) break;
    // The address lies in options, which the caller gave to be changed.
    *static_cast<double*>(const_cast<void*>(control->field)) = bound < 0 ? refused.range.lowest : refused.range.highest;
    moved.push_back(control->field);
    // The search is repeated because the moved value may clear this refusal and reveal another.
    refused = findOptionRefusal(options, addresses);
  }
  return refuseAsRun(refused, fields);
}

bool SettingsDialog::refuseUnusableRuntime(const OptionsRuntime& runtime, const std::vector<OptionControl>& fields) {
  return refuseAsRun(findRuntimeRefusal(runtime), fields);
}

bool SettingsDialog::refuseAsRun(const OptionRefusal& refused, const std::vector<OptionControl>& fields) {
  if (!refused.refused()) return false;
  const auto first = findControl(fields, refused.fields.front());
  // The focus moves only when the first refused field has a control in fields.
  if (first != fields.end()) controls_.focus = first->control;
  // Named by the labels of the refused fields' controls (a grid's counts: each of
  // them) and in the units the first of them shows; a control without a label keeps
  // the run's own wording.
  std::string subject;
  for (const void* field : refused.fields) {
    const auto control = findControl(fields, field);
    const std::string name = control == fields.end() ? std::string() : fieldName(controls_.label(control->control));
    // One unnamed field drops the whole subject, so the run's own text is kept.
    if (name.empty()) {
      subject.clear();
      break;
    }
    // For example, the labels X and Y give "X * Y".
    subject += (subject.empty() ? "" : " * ") + name;
  }
  std::string text = refused.text();
  if (!subject.empty())
    text = invalidValueText(subject, refused.value * first->shownScale,
                            shownRange(refused.range, first->shownScale, first->shownUnit));
  // The message carries the focused control's id, which is 0 when no field matched.
  if (sink()) sink()({text, caption(), MessageIcon::Stop, controls_.focus});
  return true;
}
