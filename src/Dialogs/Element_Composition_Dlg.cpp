/*
 * Edits a working copy of one region's composition and copies it into the region only when "Done"
 * passes every check. readControls moves the edit texts into the copy: it refuses the first bad
 * field, names it and points the focus at it. writeControls moves the copy back into the edits.
 * Plasmon and work-function energies are held here ×1000 of the composition's values and are
 * scaled back at library add and at OK. A cell edit in the element list changes one fraction,
 * rederives the other column and the density, and marks the fractions as typed by the user.
 * Library lookups, additions and all messages go through the library and host objects.
 */
#include "Dialogs/Element_Composition_Dlg.h"

#include <utility>

#include "Dialogs/DialogFieldText.h"
#include "Dialogs/SampleDialogHost.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "Models/Region_LibraryEntry.h"

namespace {

// The formula length is checked before any number, so an overlong formula is reported even when a
// numeric edit is also bad.
constexpr size_t kMaxFormulaLength = 50;
// Each numeric edit must lie in [0, 1e50]; both ends are accepted.
constexpr double kMaxValue = 1e50;

// Scales a [0,1] colour channel to 0..255 by truncation, e.g. 0.5 gives 127.
int channelByte(double c) { return static_cast<int>(c * 255.0); }

// Models 0, 1 and 5 are refused when the composition is a virtual element; validate replaces each
// of them.
bool isSupportedWithVirtual(int model) { return model != 0 && model != 1 && model != 5; }

}  // namespace

Element_Composition_Dlg::Element_Composition_Dlg(simulation_options& options, Region_Composition& target,
                                                 Region_Library& library, SampleDialogHost& host)
    : options_(options), target_(target), library_(library), host_(host), composition_(target) {
  // The virtual Z and A and the scaled energies must be set before writeControls copies them into
  // the edits.
  takeVirtualValues();
  plasmonEnergy_ = composition_.plasmonEnergy * 1000.0;
  workFunction_ = composition_.workFunction * 1000.0;
  writeControls();
  // The name list is cached once; addToLibrary appends each new name, so the library is never
  // reread.
  for (const Region_LibraryEntry* entry : library_.getEntries()) libraryNames_.push_back(entry->name);
}

bool Element_Composition_Dlg::isVirtualState() const {
  return composition_.elements.size() == 1 && composition_.elements[0]->isVirtual;
}

void Element_Composition_Dlg::takeVirtualValues() {
  // When the composition is not virtual, Z and A read 0, which readControls accepts.
  virtualZ_ = isVirtualState() ? composition_.elements[0]->atomicNumber : 0.0;
  virtualA_ = isVirtualState() ? composition_.elements[0]->atomicWeight : 0.0;
}

// Image 1 marks an element whose density is -1, the same marker that validate rejects. Numbers are
// shown to six significant digits.
std::vector<Element_Composition_Dlg::Row> Element_Composition_Dlg::rows() const {
  std::vector<Row> list;
  for (const ElementPtr& element : composition_.elements)
    list.push_back({element->density == -1.0 ? 1 : 0, element->symbolText(),
                    formatSignificant(element->atomicNumber, 6), formatSignificant(element->FWt, 6),
                    formatSignificant(element->atomicFraction, 6)});
  return list;
}

const char* Element_Composition_Dlg::label(int id) {
  switch (id) {
    case kCompositionName: return "Name:";
    case kCompositionFormula: return "Composition:";
    case kCompositionDensity: return "Density (g/cm3):";
    case kCompositionVirtualZ: return "Z:";
    case kCompositionVirtualA: return "A:";
    case kCompositionPlasmon: return "Plasmon Energy (eV):";
    case kCompositionWorkFunction: return "Work-Function Energy (eV):";
    default: return "";
  }
}

// Setting focus lets the window move the cursor to the refused edit; the message is prefixed with
// that edit's label.
void Element_Composition_Dlg::refuse(int id, const std::string& text) {
  controls.focus = id;
  host_.showMessage(namedFieldMessage(label(id), text), "Error");
}

// Focus is cleared after the read, so a refusal shows its message without pulling the cursor away
// from where the user is typing.
bool Element_Composition_Dlg::readControlsWhileTyping() {
  const bool read = readControls();
  controls.focus = 0;
  return read;
}

bool Element_Composition_Dlg::readControls() {
  if (controls.formula.size() > kMaxFormulaLength) {
    refuse(kCompositionFormula, "Enter no more than 50 characters.");
    return false;
  }
  // The assignments below rely on this order: density, Z, A, plasmon energy, work function.
  double values[5] = {};
  const std::pair<int, const std::string*> fields[5] = {{kCompositionDensity, &controls.density},
                                                        {kCompositionVirtualZ, &controls.virtualZ},
                                                        {kCompositionVirtualA, &controls.virtualA},
                                                        {kCompositionPlasmon, &controls.plasmonEnergy},
                                                        {kCompositionWorkFunction, &controls.workFunction}};
  for (int i = 0; i < 5; ++i) {
    const auto [id, text] = fields[i];
    if (!parseFieldNumber(*text, values[i])) {
      refuse(id, kEnterNumberMessage);
      return false;
    }
    // The loop stops at the first bad field, so later fields are not checked and no message is
    // shown for them.
    if (values[i] < 0.0 || values[i] > kMaxValue) {
      refuse(id, "Please enter a number between 0 and 1e+50.");
      return false;
    }
  }
  // This is reached only after all five numbers pass, so a refusal leaves the working copy
  // unchanged.
  composition_.name = controls.name;
  composition_.compositionText = controls.formula;
  composition_.density = values[0];
  virtualZ_ = values[1];
  virtualA_ = values[2];
  plasmonEnergy_ = values[3];
  workFunction_ = values[4];
  composition_.userDensityFlag = controls.userDensity ? 1 : 0;
  composition_.userCompositionFlag = controls.userDistributions ? 1 : 0;
  return true;
}

void Element_Composition_Dlg::writeControls() {
  controls.name = composition_.name;
  controls.formula = composition_.compositionText;
  controls.density = formatFieldNumber(composition_.density);
  controls.virtualZ = formatFieldNumber(virtualZ_);
  controls.virtualA = formatFieldNumber(virtualA_);
  controls.plasmonEnergy = formatFieldNumber(plasmonEnergy_);
  controls.workFunction = formatFieldNumber(workFunction_);
  controls.userDensity = composition_.userDensityFlag != 0;
  controls.userDistributions = composition_.userCompositionFlag != 0;
}

// Shows density to five significant digits. Callers run it after writeControls so that this form
// is the one that stays in the edit.
void Element_Composition_Dlg::writeDensity() { controls.density = formatSignificant(composition_.density, 5); }

// A new formula discards typed fractions and reparses the elements. Density is recomputed unless
// user density is set, and the energies are refilled from the database. The read result is
// ignored, so a bad numeric field does not stop the reparse.
void Element_Composition_Dlg::onFormulaChanged() {
  readControlsWhileTyping();
  controls.userDistributions = false;
  composition_.userCompositionFlag = 0;
  composition_.setComposition(controls.formula);
  if (!composition_.userDensityFlag) composition_.computeDensity();
  plasmonEnergy_ = composition_.getPlasmonEnergyFromDatabase();
  workFunction_ = composition_.getWorkFunctionFromDatabase();
  writeControls();
  writeDensity();
}

// Ticking user density here means a later formula change keeps the typed density instead of
// recomputing it.
void Element_Composition_Dlg::onDensityTyped() {
  composition_.userDensityFlag = 1;
  controls.userDensity = true;
}

void Element_Composition_Dlg::onUserDensityClicked() {
  if (!readControls()) return;
  // After the box is unticked, the density goes back to the value computed from the elements.
  if (!composition_.userDensityFlag) composition_.computeDensity();
  writeDensity();
}

void Element_Composition_Dlg::onUserDistributionsClicked() {
  // The flag is read from the working copy, not from the box. A set flag means typed fractions are
  // undone by reparsing the formula; an unset flag means nothing changes.
  const bool wasSet = composition_.userCompositionFlag != 0;
  if (wasSet) onFormulaChanged();
}

void Element_Composition_Dlg::onVirtualClicked() {
  if (!readControls()) return;
  // Toggles between one virtual element built from the Z, A and density just read, and the
  // elements parsed from the stored formula.
  if (isVirtualState()) {
    composition_.elements.clear();
    composition_.setComposition(composition_.compositionText);
  } else {
    composition_.setVirtualElement(virtualZ_, virtualA_, composition_.density);
  }
}

void Element_Composition_Dlg::onListClick(int row, int column) {
  // Any click first commits an edit in progress. Auto-complete is enabled only by a click in the
  // element column. Only the weight and atomic columns open an editor, seeded with the six-digit
  // value.
  if (editing_) endEdit();
  if (row < 0 || row >= static_cast<int>(composition_.elements.size())) return;
  autoCompleteEnabled_ = column == ElementColumn;
  if (column != WeightColumn && column != AtomicColumn) return;
  editing_ = true;
  editRow_ = row;
  editColumn_ = column;
  const ElementData& element = *composition_.elements[row];
  editText = formatSignificant(column == WeightColumn ? element.FWt : element.atomicFraction, 6);
}

void Element_Composition_Dlg::onHeaderEvent() {
  if (editing_) endEdit();
}

// Atomic fraction is (w/A) / Σ(w/A). With weights 0.5 and 0.5 and A of 12 and 16, the terms are
// 0.04167 and 0.03125, so the fractions are 0.571 and 0.429. An element with A of 0 gets 0 and
// adds nothing to the total.
void Element_Composition_Dlg::deriveAtomicFromWeight() {
  double total = 0.0;
  for (const ElementPtr& e : composition_.elements)
    if (e->atomicWeight != 0.0) total += e->FWt / e->atomicWeight;
  for (ElementPtr& e : composition_.elements)
    e->atomicFraction = (e->atomicWeight == 0.0 || total == 0.0) ? 0.0 : (e->FWt / e->atomicWeight) / total;
}

// Weight fraction is x·A / Σ(x·A). With atomic fractions 0.5 and 0.5 and A of 12 and 16, the total
// is 14, so the weights are 0.429 and 0.571.
void Element_Composition_Dlg::deriveWeightFromAtomic() {
  double total = 0.0;
  for (const ElementPtr& e : composition_.elements)
    if (e->atomicWeight != 0.0) total += e->atomicFraction * e->atomicWeight;
  for (ElementPtr& e : composition_.elements)
    e->FWt = (e->atomicWeight == 0.0 || total == 0.0) ? 0.0 : e->atomicWeight * e->atomicFraction / total;
}

// Density is 1 / Σ(w/ρ), skipping elements marked -1. Weights 0.5 and 0.5 with densities 2 and 8
// give a sum of 0.3125 and a density of 3.2; a zero sum yields 0.
void Element_Composition_Dlg::densityFromWeights() {
  double sum = 0.0;
  for (const ElementPtr& e : composition_.elements)
    if (e->density != -1.0) sum += e->FWt / e->density;
  composition_.density = sum == 0.0 ? 0.0 : 1.0 / sum;
}

void Element_Composition_Dlg::endEdit() {
  if (!editing_) return;
  readControlsWhileTyping();
  composition_.userCompositionFlag = 1;
  controls.userDistributions = true;
  editing_ = false;
  const double value = leadingNumber(editText);
  // The row is checked again because the element list may have been rebuilt since the edit began.
  if (editRow_ >= 0 && editRow_ < static_cast<int>(composition_.elements.size())) {
    if (editColumn_ == WeightColumn) {
      composition_.elements[editRow_]->FWt = value;
      deriveAtomicFromWeight();
    } else {
      composition_.elements[editRow_]->atomicFraction = value;
      deriveWeightFromAtomic();
    }
  }
  // After every committed cell, density is recomputed from the weights, whatever the user-density
  // setting.
  densityFromWeights();
  writeDensity();
}

// Sets the marked row so that each column sums to 1; e.g. other weights of 0.3 and 0.5 give it
// 0.2. The column of the last cell edited then drives the other column; while editColumn_ still
// holds its initial 0, neither column is rederived.
void Element_Composition_Dlg::autoComplete(int markRow) {
  autoCompleteEnabled_ = false;
  if (editing_) endEdit();
  if (markRow < 0 || markRow >= static_cast<int>(composition_.elements.size())) return;
  double weights = 0.0, atoms = 0.0;
  for (const ElementPtr& e : composition_.elements) {
    weights += e->FWt;
    atoms += e->atomicFraction;
  }
  ElementData& row = *composition_.elements[markRow];
  row.FWt = 1.0 - (weights - row.FWt);
  row.atomicFraction = 1.0 - (atoms - row.atomicFraction);
  if (editColumn_ == WeightColumn) deriveAtomicFromWeight();
  if (editColumn_ == AtomicColumn) deriveWeightFromAtomic();
  composition_.computeDensity();
  writeDensity();
}

// An unknown name leaves everything as it is. A found entry replaces the copy, and the energies
// are rescaled as in the constructor.
void Element_Composition_Dlg::loadFromLibrary() {
  const Region_LibraryEntry* entry = library_.findEntry(composition_.name);
  if (!entry) return;
  composition_.assignFromLibraryEntry(*entry);
  takeVirtualValues();
  plasmonEnergy_ = composition_.plasmonEnergy * 1000.0;
  workFunction_ = composition_.workFunction * 1000.0;
  writeControls();
}

void Element_Composition_Dlg::onNameChosen(const std::string& name) {
  composition_.name = name;
  // The chosen name is written first, so the edit shows it even when the library has no entry for
  // it.
  writeControls();
  loadFromLibrary();
}

void Element_Composition_Dlg::onNameTyped() {
  if (!readControlsWhileTyping()) return;
  if (!library_.findEntry(composition_.name)) return;
  if (host_.askYesNo("Do you want to replace current composition?", "Composition Found!", true)) loadFromLibrary();
}

// The energies go back to the composition's scale before the add. A return of -1 leads to the
// replace question; any other result is taken as the error code, and only that path adds the name
// to the list. An error without detail reports the library path.
void Element_Composition_Dlg::addToLibrary() {
  if (!readControls()) return;
  composition_.plasmonEnergy = plasmonEnergy_ * 0.001;
  composition_.workFunction = workFunction_ * 0.001;
  const int added = library_.addEntry(composition_);
  quivex_error error;
  if (added == -1) {
    if (!host_.askYesNo("Composition aldready exist : replace current composition?", "Composition aldready exist",
                        false))
      return;
    error = library_.replaceEntry(composition_);
  } else {
    libraryNames_.push_back(composition_.name);
    error.code = added;
  }
  // The entry stays in memory; the user must know the file was not written.
  if (error.code != ErrorNone) {
    if (error.detail.empty()) error.detail = library_.getPath();
    host_.showMessage(getErrorMessage(error), "Library Error");
  }
}

void Element_Composition_Dlg::chooseColour() {
  // Packs red into the low byte, then green, then blue, e.g. (1, 0, 0.5) gives 255 | 127<<16. A
  // false return leaves the colour unchanged.
  int rgb = channelByte(composition_.color[0]) | (channelByte(composition_.color[1]) << 8) |
            (channelByte(composition_.color[2]) << 16);
  if (!host_.chooseColour(rgb)) return;
  composition_.color[0] = (rgb & 0xff) / 255.0;
  composition_.color[1] = ((rgb >> 8) & 0xff) / 255.0;
  composition_.color[2] = ((rgb >> 16) & 0xff) / 255.0;
}

void Element_Composition_Dlg::getFromDatabase() {
  // The database values come from the current elements; the formula edit is read here but is not
  // reparsed.
  if (!readControls()) return;
  plasmonEnergy_ = composition_.getPlasmonEnergyFromDatabase();
  workFunction_ = composition_.getWorkFunctionFromDatabase();
  writeControls();
}

// An empty composition passes without checks. For a virtual element, unsupported models and
// secondary electrons are changed in the options at once, even if the dialog is later refused.
bool Element_Composition_Dlg::validate() {
  if (composition_.elements.empty()) return true;
  if (isVirtualState()) {
    OptionsPhysicModel& models = options_.physicModel;
    if (!isSupportedWithVirtual(models.totalCrossSectionModel) ||
        !isSupportedWithVirtual(models.partialCrossSectionModel)) {
      host_.showMessage("Physical Model not supported with virtual element, switching to Rutherford models",
                        "Physical Model not supported");
      if (!isSupportedWithVirtual(models.totalCrossSectionModel)) models.totalCrossSectionModel = 3;
      if (!isSupportedWithVirtual(models.partialCrossSectionModel)) models.partialCrossSectionModel = 3;
    }
    if (options_.microscope.generateSecondaryElectrons) {
      host_.showMessage("Secondary electrons not supported with virtual element, it will be disabled.",
                        "Secondary electrons not supported");
      options_.microscope.generateSecondaryElectrons = 0;
    }
  }
  double weights = 0.0, atoms = 0.0;
  for (const ElementPtr& e : composition_.elements) {
    // An element marked with the -1 density stops validation before the sums are checked.
    if (e->density == -1.0) {
      host_.showMessage("Invalid Elements Found!", "Composition Error!");
      return false;
    }
    weights += e->FWt;
    atoms += e->atomicFraction;
  }
  // Bounds are exclusive, so each sum must lie within 0.001 of 1: 0.9995 passes and 0.999 fails.
  if (!(weights > 0.999 && weights < 1.001)) {
    host_.showMessage("Weight Fraction doen't sum to 1.", "Composition Error!");
    return false;
  }
  if (!(atoms > 0.999 && atoms < 1.001)) {
    host_.showMessage("Atomic Fraction doen't sum to 1.", "Composition Error!");
    return false;
  }
  return true;
}

bool Element_Composition_Dlg::onOK() {
  // "Done" during a cell edit only commits the cell and keeps the dialog open.
  if (editing_) {
    endEdit();
    return false;
  }
  // The virtual element is rebuilt from the typed Z, A and density so that validation sees them.
  if (isVirtualState()) {
    if (!readControls()) return false;
    composition_.setVirtualElement(virtualZ_, virtualA_, composition_.density);
  }
  if (!validate()) return false;
  // The edits are read again after validate, since for a non-virtual composition nothing has read
  // them yet.
  if (!readControls()) return false;
  if (!composition_.userDensityFlag) composition_.computeDensity();
  if (!composition_.hasUsableDensity()) {  // as a run would refuse the region
    controls.focus = kCompositionDensity;
    host_.showMessage(invalidValueText(fieldName(label(kCompositionDensity)), composition_.density,
                                       Region_Composition::usableDensity()),
                      "Error");
    return false;
  }
  // The eV values go back to the composition's scale, and the whole working copy then replaces the
  // region's composition.
  composition_.plasmonEnergy = plasmonEnergy_ * 0.001;
  composition_.workFunction = workFunction_ * 0.001;
  target_ = composition_;
  return true;
}
