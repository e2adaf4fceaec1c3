#pragma once
// Numbers and strings shared by the engine and both front ends. constexpr, so
// they hold their values before any start-up code reads them.

namespace PhysicsConstants {
// Pi to ten decimals, as the physics, the sample and the options have always used
// it. It stays so: stored results and the seeded checksums depend on its bits.
inline constexpr double kPi = 3.1415926539;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kFourPi = 4 * kPi;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr double kDegree = kPi / 180.0;             // rad
inline constexpr double kRadianInDegrees = 180.0 / kPi;  // degrees

// Electron rest energy (keV).
inline constexpr double kElectronRestEnergy = 511.0309956999439;
// The rest energy rounded to 511 keV, as the relativistic factor of the screened
// Rutherford cross section has it.
inline constexpr double kRoundedElectronRestEnergy = 511.0;
}  // namespace PhysicsConstants

namespace MathConstants {
// The exact value, for what no stored result depends on: drawing, the limits of
// angles and the sine table (built in long double).
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr long double kPiLong = 3.141592653589793238462643383279502884L;
}  // namespace MathConstants

namespace FileTypeConstants {
inline constexpr char kQvxExtension[] = ".qvx";
inline constexpr char kQvxPattern[] = "*.qvx";
inline constexpr char kQvxFilter[] =
    "Quivex Files (*.qvx;*.sim, *.sam)|*.qvx; *.sim; *.sam|Simulation and Results (*.qvx)|*.qvx|"
    "Simulation Settings (*.sim)|*.sim|Restore Backups (*.qvxbak)|*.qvxbak|Quivex Sample (*.sam)|*.sam||";
inline constexpr char kSimExtension[] = ".sim";
inline constexpr char kSimPattern[] = "*.sim";
inline constexpr char kSimFilter[] = "Simulation Settings (*.sim)|*.sim|Quivex Sample (*.sam)|*.sam||";
inline constexpr char kCopExtension[] = ".cop";
inline constexpr char kCopPattern[] = "*.cop";
inline constexpr char kCopFilter[] = "Simulation Options (*.cop)|*.cop||";
inline constexpr char kSamExtension[] = ".sam";
inline constexpr char kSamPattern[] = "*.sam";
inline constexpr char kSamFilter[] = "Simulation Sample (*.sam)|*.sam||";
inline constexpr char kDatExtension[] = ".dat";
inline constexpr char kDatPattern[] = "*.dat";
inline constexpr char kDatFilter[] = "Data file (*.dat)|*.dat||";
inline constexpr char kDatTiffExtension[] = ".dat";
inline constexpr char kDatTiffPattern[] = "*.dat";
inline constexpr char kDatTiffFilter[] = "Data file (*.dat)|*.dat|Tiff Image (*.tiff)|*.tiff||";

// Save dialogs of a simulation: the type offered first is what it holds; a stopped
// run's unfinished results are offered last, to be picked on purpose.
inline constexpr char kSaveResultsFilter[] =
    "Simulation and Results (*.qvx)|*.qvx|Simulation Settings (*.sim)|*.sim|Quivex Sample (*.sam)|*.sam||";
inline constexpr char kSaveUnfinishedFilter[] =
    "Simulation Settings (*.sim)|*.sim|Quivex Sample (*.sam)|*.sam|Unfinished Simulation and Results (*.qvx)|*.qvx||";
// A stopped run's results when the user asked to keep them.
inline constexpr char kSaveUnfinishedResultsFilter[] =
    "Unfinished Simulation and Results (*.qvx)|*.qvx|Simulation Settings (*.sim)|*.sim|Quivex Sample (*.sam)|*.sam||";

inline constexpr char kApplicationTitle[] = "Quivex v3.3";
inline constexpr char kUntitled[] = "Untitled";
}  // namespace FileTypeConstants

namespace TabulatedDataFolders {
inline constexpr char kElsepa[] = "Tabulated\\Elsepa";
inline constexpr char kMottCzyzewski90[] = "Tabulated\\MottCzyzewski90";
}  // namespace TabulatedDataFolders

namespace OptionDefaultsFiles {
inline constexpr char kPhysicModel[] = "PhysicModel_Settings_Defaults.dat";
inline constexpr char kRuntime[] = "Runtime_Settings_Defaults.dat";
inline constexpr char kADF[] = "ADF_Settings_Defaults.dat";
inline constexpr char kDistribution[] = "Distribution_Settings_Defaults.dat";
inline constexpr char kMicroscope[] = "Microscope_Settings_Defaults.dat";
inline constexpr char kAdvBackSet[] = "AdvBackSet_Settings_Defaults.dat";
inline constexpr char kXRay[] = "XRay_Settings_Defaults.dat";
inline constexpr char kEnergyByPosition[] = "EnergyByPosition_Settings_Defaults.dat";
}  // namespace OptionDefaultsFiles

namespace DisplayDefaultsFiles {
inline constexpr char kDisplay[] = "Display_Settings_Defaults.dat";
inline constexpr char kIntensityTheme[] = "IntensityTheme_Settings_Defaults.dat";
inline constexpr char kDisplayIntensity[] = "DisplayIntensity_Settings_Defaults.dat";
inline constexpr char kGraph[] = "Graph_Settings_Defaults.dat";
}  // namespace DisplayDefaultsFiles

namespace TextExportLabels {
inline constexpr char kLineEquals[] = "=================================================================";
inline constexpr char kLineHashes[] = "##################################################################";
inline constexpr char kTab[] = "\t";
inline constexpr char kLineDashes[] = "-----------------------------------------------------------------";
inline constexpr char kQuote[] = "\"";

inline constexpr const char* kSectionTitles[] = {
    "DefExportOptions : SampleObject", "DefExportOptions : Region",       "DefExportOptions : Elements",
    "DefExportOptions : ScanPoint",    "DefExportOptions : Trajectories", "DefExportOptions : Collisions",
    "DefExportOptions : Collision Types"};

inline constexpr const char* kSampleObjectKeys[] = {"Name",     "Type",  "Region Name", "Translation",
                                                    "Rotation", "Scale", "Color"};
inline constexpr const char* kRegionKeys[] = {
    "Name",          "Region ID",        "Nb Elements", "Substrate", "Rho",
    "Energy Intensity", "Avg Plasmon Energy", "Avg Atomic Nb", "User Density", "User Composition",
    "Work Function", "Checked",          "Moller Init", "Color",     "Composition"};
inline constexpr const char* kElementKeys[] = {
    "Name",       "Z",          "FWt",           "Atomic Fraction", "SigmaTElas", "Repetition",
    "Rho",        "Atomic Weight", "J",           "KGauvin",         "KMonsel",    "ef",
    "kf",         "ep",         "sec_min_en",    "Plasmon Energy",  "Work Function", "NVE",
    "Int_PRZ",    "Int_PRZ_ABS", "Parent Region", "Parent ID"};
inline constexpr const char* kScanPointKeys[] = {
    "X",      "Y",       "Epais Couche", "Initial Energy", "NuMAT", "RkoMax", "RkoMaxW",
    "Simulated Trajectories", "Backscattering Coefficient", "Secondary Electron Coefficient",
    "Tot_Ret", "Tot_Ret_En", "Se_Tot_Ret", "Trajectories"};
inline constexpr const char* kTrajectoryKeys[] = {"FRetro", "FSecondary",    "FTrans",  "FDetec", "Nb Collisions",
                                                  "Z Max",  "Display",       "Order",   "BSE-SE", "Non specific"};
inline constexpr const char* kCollisionKeys[] = {
    "X",  "Y",  "Z",  "Energy",    "Type",        "Region ID",      "Rx",          "Ry",
    "Rz", "MFP Total", "MFP Elastic", "MFP Ionisation", "MFP Plasmon", "Segmenth length", "Triangle", "Node"};
inline constexpr const char* kCollisionTypeKeys[] = {"Atom", "Region", "Node", "Recalc"};
}  // namespace TextExportLabels

namespace RegionSideSuffixes {
inline constexpr char kInside[] = " Inside";
inline constexpr char kOutside[] = " Outside";
}  // namespace RegionSideSuffixes

// The data-folder settings file, in the settings folder.
inline constexpr char kOptionsPathDefaultsFile[] = "Options_Path_Defaults.txt";
// Object-version marker of the sample-object records.
inline constexpr char kSampleObjectMarker[] = "%SMPLOBJ";
