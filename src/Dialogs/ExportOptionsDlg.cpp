/*
 * Maps each export checkbox to one bit of a TextExportOptions mask through a single static table.
 * Each table entry holds a label, a control id, a member pointer to its mask, the bit and a group.
 * exchange either ticks the boxes from the bits or rebuilds the masks from the boxes. click keeps
 * "All" and the specific trajectory boxes mutually exclusive, the two buttons tick or untick boxes
 * in bulk, and onOk commits.
 */
#include "Dialogs/ExportOptionsDlg.h"

#include <algorithm>

namespace {

using T = TextExportOptions;

// The enumerators follow the order of groupTitles.
enum Group { ScanPoint, Trajectory, Collision, CollisionType, Region, Sample, Elements };

// The trajectory boxes that "All" excludes.
constexpr int kSpecificTrajectoryIds[] = {1367, 1394, 1368, 1369, 1370, 1371, 1372, 1417};

// A linear search over the eight specific trajectory ids.
bool isSpecificTrajectoryBox(int id) {
  return std::find(std::begin(kSpecificTrajectoryIds), std::end(kSpecificTrajectoryIds), id) !=
         std::end(kSpecificTrajectoryIds);
}

}  // namespace

const std::vector<const char*>& ExportOptionsDlg::groupTitles() {
  static const std::vector<const char*> titles = {
      "Scan Point Options", "Trajectory Options", "Collision Options", "Collision Type Options",
      "Region Options",     "Sample Options",     "Elements Options"};
  return titles;
}

const std::vector<ExportOptionBox>& ExportOptionsDlg::boxes() {
  // Some masks have bits with no entry here: trajectories 0x40 and elements 0x4, as well as
  // regions 0x1 and 0x4.
  static const std::vector<ExportOptionBox> table = {
      {"X", 1354, &T::scanPoint, 0x1, ScanPoint},
      {"Y", 1355, &T::scanPoint, 0x2, ScanPoint},
      {"EpaisCouche", 1356, &T::scanPoint, 0x4, ScanPoint},
      {"Initial Energy", 1357, &T::scanPoint, 0x8, ScanPoint},
      {"Num_At", 1358, &T::scanPoint, 0x10, ScanPoint},
      {"RkoMax", 1359, &T::scanPoint, 0x20, ScanPoint},
      {"RkoMaxW", 1360, &T::scanPoint, 0x40, ScanPoint},
      {"Nb Simulated Trajectories", 1361, &T::scanPoint, 0x80, ScanPoint},
      {"Backscattering Coefficient", 1362, &T::scanPoint, 0x100, ScanPoint},
      {"Secondary Electron Coefficient", 1363, &T::scanPoint, 0x200, ScanPoint},
      {"Total Ret", 1364, &T::scanPoint, 0x400, ScanPoint},
      {"Total Ret En", 1365, &T::scanPoint, 0x800, ScanPoint},
      {"SE_Tot_Ret", 1366, &T::scanPoint, 0x1000, ScanPoint},
      {"FRetro", 1367, &T::trajectories, 0x1, Trajectory},
      {"FTrans", 1368, &T::trajectories, 0x2, Trajectory},
      {"FDetec", 1369, &T::trajectories, 0x4, Trajectory},
      {"Nb Collisions", 1370, &T::trajectories, 0x8, Trajectory},
      {"Z Max", 1371, &T::trajectories, 0x10, Trajectory},
      {"Display", 1372, &T::trajectories, 0x20, Trajectory},
      {"FSE", 1394, &T::trajectories, 0x80, Trajectory},
      {"BSE-SE", 1417, &T::trajectories, 0x100, Trajectory},
      {"All", 1526, &T::trajectories, 0x200, Trajectory},
      {"X", 1373, &T::collisions, 0x1, Collision},
      {"Y", 1374, &T::collisions, 0x2, Collision},
      {"Z", 1375, &T::collisions, 0x4, Collision},
      {"Energy", 1376, &T::collisions, 0x8, Collision},
      {"Collision Type", 1377, &T::collisions, 0x10, Collision},
      {"Region ID", 1378, &T::collisions, 0x20, Collision},
      {"Rx", 1379, &T::collisions, 0x40, Collision},
      {"Ry", 1380, &T::collisions, 0x80, Collision},
      {"Rz", 1381, &T::collisions, 0x100, Collision},
      {"MFP Total", 1383, &T::collisions, 0x200, Collision},
      {"MFP Elastic", 1384, &T::collisions, 0x400, Collision},
      {"MFP Ionisation", 1385, &T::collisions, 0x800, Collision},
      {"MFP Plasmon", 1386, &T::collisions, 0x1000, Collision},
      {"Segment Length", 1382, &T::collisions, 0x2000, Collision},
      {"Triangle", 1387, &T::collisions, 0x4000, Collision},
      {"Node", 1388, &T::collisions, 0x8000, Collision},
      {"Collision with atoms", 1389, &T::collisionTypes, 0x1, CollisionType},
      {"Collision with Regions", 1390, &T::collisionTypes, 0x2, CollisionType},
      {"Collisions with Nodes", 1391, &T::collisionTypes, 0x4, CollisionType},
      {"Collisions recalculations", 1392, &T::collisionTypes, 0x8, CollisionType},
      {"Region ID", 1393, &T::regions, 0x2, Region},
      {"Nb Elements", 1395, &T::regions, 0x8, Region},
      {"Substrate", 1396, &T::regions, 0x10, Region},
      {"Rho", 1397, &T::regions, 0x20, Region},
      {"Energy Intensity", 1398, &T::regions, 0x40, Region},
      {"Avg Plasmon Energy", 1399, &T::regions, 0x80, Region},
      {"Avg Atomic Nb", 1400, &T::regions, 0x100, Region},
      {"User Density", 1401, &T::regions, 0x200, Region},
      {"User Composition", 1402, &T::regions, 0x400, Region},
      {"Work Function", 1403, &T::regions, 0x800, Region},
      {"Checked", 1404, &T::regions, 0x1000, Region},
      {"Moller Init", 1405, &T::regions, 0x2000, Region},
      {"Color", 1406, &T::regions, 0x4000, Region},
      {"Composition", 1407, &T::regions, 0x8000, Region},
      {"Name", 1408, &T::sampleObjects, 0x1, Sample},
      {"Type", 1409, &T::sampleObjects, 0x2, Sample},
      {"Region Name", 1410, &T::sampleObjects, 0x4, Sample},
      {"Translation", 1411, &T::sampleObjects, 0x8, Sample},
      {"Rotation", 1412, &T::sampleObjects, 0x10, Sample},
      {"Scale", 1413, &T::sampleObjects, 0x20, Sample},
      {"Color", 1414, &T::sampleObjects, 0x40, Sample},
      {"Name", 1415, &T::elements, 0x1, Elements},
      {"Z", 1416, &T::elements, 0x2, Elements},
      {"FWt", 1418, &T::elements, 0x8, Elements},
      {"Atomic Fraction", 1419, &T::elements, 0x10, Elements},
      {"SigmaTElas", 1420, &T::elements, 0x20, Elements},
      {"Repetition", 1421, &T::elements, 0x40, Elements},
      {"Rho", 1422, &T::elements, 0x80, Elements},
      {"Atomic Weight", 1423, &T::elements, 0x100, Elements},
      {"J", 1424, &T::elements, 0x200, Elements},
      {"K_Gauvin", 1425, &T::elements, 0x400, Elements},
      {"K_Monsel", 1426, &T::elements, 0x800, Elements},
      {"ef", 1427, &T::elements, 0x1000, Elements},
      {"kf", 1428, &T::elements, 0x2000, Elements},
      {"ep", 1429, &T::elements, 0x4000, Elements},
      {"Sec_min_en", 1430, &T::elements, 0x8000, Elements},
      {"Plasmon Energy", 1431, &T::elementsExtra, 0x1, Elements},
      {"Work Function", 1432, &T::elementsExtra, 0x2, Elements},
      {"NVE", 1433, &T::elementsExtra, 0x4, Elements},
      {"INT_PRZ", 1434, &T::elementsExtra, 0x8, Elements},
      {"INT_PRZ_ABS", 1435, &T::elementsExtra, 0x10, Elements},
      {"Parent Region", 1436, &T::elementsExtra, 0x20, Elements},
      {"Parent Region ID", 1437, &T::elementsExtra, 0x40, Elements},
  };
  return table;
}

// The parent is null; kCaption supplies the caption.
ExportOptionsDlg::ExportOptionsDlg(TextExportOptions& options) : SettingsDialog(nullptr, kCaption), options_(options) {}

bool ExportOptionsDlg::exchange(bool taking) {
  const auto& table = boxes();
  if (!taking) {
    // Showing: each box is ticked exactly when its bit is set in its mask.
    for (const ExportOptionBox& box : table) controls_.setChecked(box.controlId, (options_.*box.mask & box.bit) != 0);
    return true;
  }
  // Regions 0x1 and 0x4 have no box and keep their value; the reserved mask is not touched.
  TextExportOptions rebuilt = options_;
  // Every boxed mask starts at zero, so an unticked box clears its bit. In these masks, bits
  // without a box (such as trajectories 0x40 and elements 0x4) are cleared as well.
  rebuilt.scanPoint = rebuilt.trajectories = rebuilt.collisions = rebuilt.collisionTypes = 0;
  rebuilt.sampleObjects = rebuilt.elements = rebuilt.elementsExtra = 0;
  rebuilt.regions &= 0x1 | 0x4;
  // The member pointer selects which mask of the copy receives the box's bit.
  for (const ExportOptionBox& box : table)
    if (controls_.isChecked(box.controlId)) rebuilt.*box.mask |= box.bit;
  // Built in a copy and assigned at the end, so the options change in a single step.
  options_ = rebuilt;
  return true;
}

// Ticking or unticking "All" clears every specific trajectory box. Any click on a specific box,
// even one that unticks it, clears "All".
void ExportOptionsDlg::click(int controlId, bool checked) {
  controls_.setChecked(controlId, checked);
  if (controlId == kAllId) {
    for (int id : kSpecificTrajectoryIds) controls_.setChecked(id, false);
  } else if (isSpecificTrajectoryBox(controlId)) {
    controls_.setChecked(kAllId, false);
  }
}

// Ticks every box outside the trajectory group. Trajectories end with only "All" ticked, because
// every other trajectory box is one of the specific ones.
void ExportOptionsDlg::checkButton() {
  for (const ExportOptionBox& box : boxes())
    if (box.group != Trajectory) controls_.setChecked(box.controlId, true);
  controls_.setChecked(kAllId, true);
  for (int id : kSpecificTrajectoryIds) controls_.setChecked(id, false);
}

void ExportOptionsDlg::uncheckButton() {
  // Unticks every box in the table, "All" included.
  for (const ExportOptionBox& box : boxes()) controls_.setChecked(box.controlId, false);
}

SettingsDialog::End ExportOptionsDlg::onOk() {
  // exchange(true) always returns true, so OK always accepts and updates the options in place.
  exchange(true);
  return End::Accepted;
}
