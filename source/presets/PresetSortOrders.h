#pragma once

#include "PresetRecords.h"
#include "ground/TextOrder.h"

#include <vector>

namespace tavric
{
    // Every order of the preset library. Texts compare by compareNatural
    // (PresetText.h), which no locale changes; every sort here is stable.

    // compareFileNames and sortPathsByFileName: ground/TextOrder.h.

    // Scanned files and folders: natural order of the whole path, then of
    // neighbours equal ignoring case only the first stays.
    void sortScannedPaths (juce::StringArray& paths);

    // The same order as indices into the paths, for lists that go with them.
    std::vector<int> sortedScanOrder (const juce::StringArray& paths);

    enum class PresetColumn { name = 0, rating = 1, tags = 2, author = 3 };

    // Rows of the preset list (indices into entries): by the column, ties by
    // name; descending reverses the whole comparison, ties included.
    void sortPresetRows (std::vector<int>& rows, const std::vector<PresetEntry>& entries,
                         int sortColumn, bool ascending);

    // A snapshot patched after a rename: "preset:" items first, each group
    // in natural order of the key.
    void sortSnapshot (ScanSnapshot& snapshot);

    // Bank photo candidates: "bank.png", then "bank" with any extension, then
    // "cover", then the rest; each group in natural order of the file names.
    int getBankPhotoRank (const juce::String& path);
    void sortBankPhotoCandidates (juce::StringArray& paths);
}
