#pragma once

#include "presets/PresetLibrary.h"

namespace tavric
{
// What the tests read and set inside the preset library, which the browser
// fills from its scans.
struct PresetLibraryProbe
{
    static std::vector<PresetEntry>& entries (PresetLibrary& l) noexcept   { return l.entries; }
    static std::vector<PresetFolder>& folders (PresetLibrary& l) noexcept  { return l.folders; }
    static PresetLocations& locations (PresetLibrary& l) noexcept          { return l.locations; }
    static std::vector<int>& pendingSteps (PresetLibrary& l) noexcept      { return l.pendingSteps; }
};
}
