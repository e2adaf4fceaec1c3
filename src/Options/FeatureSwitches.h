#pragma once
// Build-time feature switches: the ADF sensor features are on, the advanced ones off.
// Below the dialogs and the application, which both ask them.

constexpr bool isAdfSensorEnabled() { return true; }
constexpr bool isAdvancedModeEnabled() { return false; }
