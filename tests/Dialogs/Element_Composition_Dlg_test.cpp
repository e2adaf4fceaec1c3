// The composition dialog on a working copy: validation messages, in-place fraction
// edits with the density recomputed, auto-complete, the virtual element's option
// changes, the library, and what reaches the region.
#include <gtest/gtest.h>

#include <filesystem>

#include "Dialogs/DialogFieldText.h"
#include "Dialogs/Element_Composition_Dlg.h"
#include "Dialogs/SampleDialogFakes.h"
#include "Options/simulation_options.h"
#include "Models/Region_Library.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

// A namespace-scope reference, so the test program directory is set up during static
// initialisation, before any test runs.
const std::string& kProgramDir = useTestProgramDirectory();

// Adds up one double member, chosen by member pointer, over all elements. The tests use it to
// check that atomic fractions total 1.
double sumOf(const Region_Composition& c, double ElementData::*field) {
  double sum = 0.0;
  for (const ElementPtr& e : c.elements) sum += (*e).*field;
  return sum;
}

// The region starts as SiO2 and the library file lives in a temporary folder. ScriptedHost records
// the messages and questions shown and answers with its scripted answers and colours.
struct Composition : testing::Test {
  Composition() { region.setComposition("SiO2"); }
  std::unique_ptr<Element_Composition_Dlg> open() {
    return std::make_unique<Element_Composition_Dlg>(options, region, library, host);
  }
  TempDir folder;
  simulation_options options;
  Region_Composition region;
  Region_Library library{folder.file("UserLayers.txt")};
  ScriptedHost host;
};

}  // namespace

// A formula edit changes only the dialog's composition. The region changes once onOK returns true,
// and it receives its own element objects.
TEST_F(Composition, FormulaSetsElementsDensityAndReachesTheRegionOnlyAtDone) {
  auto dialog = open();
  dialog->controls.formula = "Au";
  dialog->onFormulaChanged();
  ASSERT_EQ(dialog->rows().size(), 1u);
  EXPECT_EQ(dialog->rows()[0].symbol, "Au");
  EXPECT_EQ(dialog->rows()[0].image, 0);
  EXPECT_NEAR(dialog->composition().density, 19.3, 0.1);
  EXPECT_EQ(region.compositionText, "SiO2");
  ASSERT_TRUE(dialog->onOK());
  EXPECT_EQ(region.compositionText, "Au");
  ASSERT_EQ(region.elements.size(), 1u);
  EXPECT_NE(region.elements[0].get(), dialog->composition().elements[0].get());  // copies, not shared
}

TEST_F(Composition, DoneRefusesInvalidCompositionsWithTheirMessages) {
  struct Case {
    const char* formula;
    double firstWeight;   // < 0: as parsed
    const char* message;  // empty: accepted
  };
  // Cu with 0.9995 passes while 0.999 and 1.001 are refused, so the sum check allows some
  // deviation from 1. An empty formula is accepted, and unknown symbols are refused before any
  // weight check.
  for (const Case& c : {Case{"SiQq", -1, "Invalid Elements Found!"}, Case{"SiO2", 0.999 - 0.532565, ""},
                        Case{"Cu", 0.999, "Weight Fraction doen't sum to 1."}, Case{"Cu", 0.9995, ""},
                        Case{"Cu", 1.001, "Weight Fraction doen't sum to 1."}, Case{"", -1, ""}}) {
    SCOPED_TRACE(testing::Message() << c.formula << " " << c.firstWeight);
    host.messages.clear();
    auto dialog = open();
    dialog->controls.formula = c.formula;
    dialog->onFormulaChanged();
    if (c.firstWeight >= 0) {
      dialog->onListClick(0, Element_Composition_Dlg::WeightColumn);
      // The weight is written as text into the cell editor and committed by endEdit.
      dialog->editText = testing::PrintToString(c.firstWeight);
      dialog->endEdit();
    }
    const bool done = dialog->onOK();
    EXPECT_EQ(done, std::string(c.message).empty());
    if (!done) {
      ASSERT_FALSE(host.messages.empty());
      EXPECT_EQ(host.messages.back(), ScriptedHost::Message(c.message, "Composition Error!"));
    }
  }
}

TEST_F(Composition, WeightEditDerivesAtomsAndDensityThenAutoCompleteFinishes) {
  auto dialog = open();
  dialog->controls.formula = "CuAu";
  dialog->onFormulaChanged();
  const double goldWeight = dialog->composition().elements[1]->FWt;
  EXPECT_EQ(dialog->rows()[1].image, 0);

  dialog->onListClick(0, Element_Composition_Dlg::WeightColumn);
  ASSERT_TRUE(dialog->isEditing());
  // The leading number of the text, 0.5, is taken. onOK during an edit commits the cell, returns
  // false and leaves the dialog open.
  dialog->editText = "0.5 typed";
  EXPECT_FALSE(dialog->onOK());  // Enter commits the cell and stays open
  EXPECT_FALSE(dialog->isEditing());
  const Region_Composition& c = dialog->composition();
  EXPECT_EQ(c.elements[0]->FWt, 0.5);
  EXPECT_EQ(c.elements[1]->FWt, goldWeight);
  EXPECT_NEAR(sumOf(c, &ElementData::atomicFraction), 1.0, 1e-12);
  EXPECT_TRUE(dialog->controls.userDistributions);
  // The density follows the weights as 1 / (w1/ρ1 + w2/ρ2). The field shows it with five
  // significant digits.
  const double expected = 1.0 / (0.5 / c.elements[0]->density + goldWeight / c.elements[1]->density);
  EXPECT_NEAR(c.density, expected, 1e-9);
  EXPECT_EQ(dialog->controls.density, formatSignificant(expected, 5));

  EXPECT_FALSE(dialog->onOK());
  // The weights are 0.5 plus gold's unchanged weight, which do not sum to 1, so Done is refused.
  EXPECT_EQ(host.messages.back().first, "Weight Fraction doen't sum to 1.");

  dialog->onListClick(1, Element_Composition_Dlg::ElementColumn);
  EXPECT_TRUE(dialog->autoCompleteEnabled());
  // Clicking the element column of row 1 enables auto-complete. autoComplete gives that row 1
  // minus the other weights, 0.5, and then disables itself.
  dialog->autoComplete(1);
  EXPECT_FALSE(dialog->autoCompleteEnabled());
  EXPECT_NEAR(c.elements[1]->FWt, 0.5, 1e-12);
  EXPECT_NEAR(sumOf(c, &ElementData::atomicFraction), 1.0, 1e-12);
  ASSERT_TRUE(dialog->onOK());
  EXPECT_NEAR(region.elements[0]->FWt, 0.5, 1e-12);
}

TEST_F(Composition, AtomicEditDerivesWeightsAndAZeroWeightGetsZero) {
  auto dialog = open();
  dialog->controls.formula = "CuAu";
  dialog->onFormulaChanged();
  // Gold's atomic weight is forced to 0 on the working copy. Its derived weight is then 0 and
  // copper takes the whole weight, 1.0.
  const_cast<Region_Composition&>(dialog->composition()).elements[1]->atomicWeight = 0.0;
  dialog->onListClick(0, Element_Composition_Dlg::AtomicColumn);
  dialog->editText = "0.25";
  dialog->endEdit();
  const Region_Composition& c = dialog->composition();
  EXPECT_EQ(c.elements[0]->atomicFraction, 0.25);
  EXPECT_EQ(c.elements[1]->FWt, 0.0);
  EXPECT_DOUBLE_EQ(c.elements[0]->FWt, 1.0);
}

// With a virtual element, total cross-section model 0 switches to 3, partial model 4 stays and
// secondary electrons are turned off. Only the options are changed this way, whatever onOK
// returns, and the two notices come in this order.
TEST_F(Composition, VirtualElementSwitchesUnsupportedModelsAndSecondariesEvenWithoutDone) {
  options.physicModel.totalCrossSectionModel = 0;
  options.physicModel.partialCrossSectionModel = 4;
  options.microscope.generateSecondaryElectrons = 1;
  auto dialog = open();
  dialog->controls.virtualZ = "14.5";
  dialog->controls.virtualA = "29";
  dialog->controls.density = "2.5";
  dialog->onVirtualClicked();
  ASSERT_TRUE(dialog->isVirtualState());
  dialog->onOK();
  EXPECT_EQ(options.physicModel.totalCrossSectionModel, 3);
  EXPECT_EQ(options.physicModel.partialCrossSectionModel, 4);
  EXPECT_EQ(options.microscope.generateSecondaryElectrons, 0);
  ASSERT_GE(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0],
            ScriptedHost::Message("Physical Model not supported with virtual element, switching to Rutherford models",
                                  "Physical Model not supported"));
  EXPECT_EQ(host.messages[1].second, "Secondary electrons not supported");
  ASSERT_EQ(region.elements.size(), 1u);
  EXPECT_TRUE(region.elements[0]->isVirtual);
  // The region gets a single virtual element whose atomic number is read from the text 14.5.
  EXPECT_EQ(region.elements[0]->atomicNumber, 14.5);
}

// A refusal names the field by its label and puts the cursor in it.
TEST_F(Composition, RefusedFieldsKeepTheDialogOpen) {
  struct Case {
    std::string Element_Composition_Dlg::Controls::*field;
    std::string text;
    const char* message;
    int focus;
  };
  // Density -1 fails the field's range 0 to 1e+50. Density 0 passes that range but is refused as a
  // run refuses it. An empty entry asks for a number, and 51 characters exceed the formula's limit
  // of 50.
  for (const Case& c :
       {Case{&Element_Composition_Dlg::Controls::density, "-1", "Density (g/cm3): Please enter a number between 0 and 1e+50.",
             kCompositionDensity},
        // Matter without density: a run refuses the region.
        Case{&Element_Composition_Dlg::Controls::density, "0", "Invalid Density (g/cm3): 0 g/cm3 (allowed above 0 g/cm3)",
             kCompositionDensity},
        Case{&Element_Composition_Dlg::Controls::plasmonEnergy, "abc", "Plasmon Energy (eV): Please enter a number.",
             kCompositionPlasmon},
        Case{&Element_Composition_Dlg::Controls::workFunction, "", "Work-Function Energy (eV): Please enter a number.",
             kCompositionWorkFunction},
        Case{&Element_Composition_Dlg::Controls::formula, std::string(51, 'H'),
             "Composition: Enter no more than 50 characters.", kCompositionFormula}}) {
    host.messages.clear();
    auto dialog = open();
    dialog->controls.*c.field = c.text;
    // userDensity makes OK read the density field.
    dialog->controls.userDensity = true;
    EXPECT_FALSE(dialog->onOK());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().first, c.message);
    EXPECT_EQ(dialog->controls.focus, c.focus) << c.message;
  }
  // None of the refused OKs reached the region.
  EXPECT_EQ(region.compositionText, "SiO2");

  // While the user types the formula, a refusal leaves the cursor where it is.
  auto dialog = open();
  dialog->controls.density = "abc";
  dialog->controls.formula = "Cu";
  dialog->onFormulaChanged();
  // With a bad density, a formula change reports it but keeps focus 0.
  EXPECT_EQ(dialog->controls.focus, 0);
}

TEST_F(Composition, LibraryAddLoadAndTheTypedNameQuestion) {
  auto dialog = open();
  dialog->controls.name = "Glass";
  dialog->controls.plasmonEnergy = "16";
  // Adding a name stores the entry in memory, lists it and writes the library file.
  dialog->addToLibrary();
  ASSERT_NE(library.findEntry("Glass"), nullptr);
  EXPECT_EQ(dialog->libraryNames(), (std::vector<std::string>{"Glass"}));
  EXPECT_TRUE(std::filesystem::exists(folder.file("UserLayers.txt")));

  // Adding the name again asks; no keeps the entry.
  dialog->addToLibrary();
  EXPECT_EQ(host.questions.back(), ScriptedHost::Message("Composition aldready exist : replace current composition?",
                                                         "Composition aldready exist"));
  EXPECT_EQ(dialog->libraryNames().size(), 1u);

  auto other = open();
  other->controls.formula = "Cu";
  other->onFormulaChanged();
  other->controls.name = "Glass";
  // With no scripted answer the question counts as no, so the typed Cu composition stays.
  other->onNameTyped();  // answered no
  EXPECT_EQ(host.questions.back(),
            ScriptedHost::Message("Do you want to replace current composition?", "Composition Found!"));
  EXPECT_EQ(other->composition().compositionText, "Cu");
  EXPECT_EQ(other->controls.name, "Glass");
  host.answers = {true};
  // Answered yes, the entry saved from SiO2 replaces the composition along with its plasmon energy
  // of 16.
  other->onNameTyped();
  EXPECT_EQ(other->composition().compositionText, "SiO2");
  EXPECT_EQ(other->controls.plasmonEnergy, "16");
}

TEST_F(Composition, AnUnwritableLibraryIsReported) {
  // The file's folder does not exist, so the write fails. One message is shown and the entry stays
  // in memory.
  Region_Library unwritable(folder.file("missing/UserLayers.txt"));
  Element_Composition_Dlg dialog(options, region, unwritable, host);
  dialog.controls.name = "Glass";
  dialog.addToLibrary();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(unwritable.findEntry("Glass"), nullptr);  // kept in memory
}

TEST_F(Composition, UnitsAndColourRoundTrip) {
  region.plasmonEnergy = 0.0168;
  region.workFunction = 0.0047;
  region.color[0] = 0.5;
  auto dialog = open();
  // Energies are shown multiplied by 1000 and divided back at OK, as 0.0168 shows as 16.8. Both
  // values come back within 1e-15.
  EXPECT_EQ(dialog->controls.plasmonEnergy, "16.8");
  host.colours = {0x0000ff};
  dialog->chooseColour();
  ASSERT_TRUE(dialog->onOK());
  EXPECT_NEAR(region.plasmonEnergy, 0.0168, 1e-15);
  EXPECT_NEAR(region.workFunction, 0.0047, 1e-15);
  // Choosing 0x0000ff raises color[0] from 0.5 to 1.0.
  EXPECT_EQ(region.color[0], 1.0);
}
