#pragma once

#include <optional>

class SettingsStore;

// The zoom of the reading window on the desktop. A factor asked for on the
// command line is used and remembered under Window_zoom; without one, the
// remembered factor is used, and 1 when there is none or it is not a factor
// from 1 to ZoomHost::kMaxZoom (a store edited by hand). Reading the key
// creates nothing, and writing it leaves the other keys as they are.
int windowZoomFor(std::optional<int> requested, SettingsStore &store);
