#include "PresetSortOrders.h"

#include "PresetText.h"

#include <algorithm>

namespace tavric
{
void sortScannedPaths (juce::StringArray& paths)
{
    if (paths.size() < 2)
        return;

    std::stable_sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b)
    {
        return compareNatural (a, b) < 0;
    });

    juce::StringArray unique;
    unique.ensureStorageAllocated (paths.size());

    // Where letter case makes two names two files, both are presets of the
    // user's: keep both. Where it does not, two spellings are one file.
    const bool caseMatters = juce::File::areFileNamesCaseSensitive();

    for (const auto& path : paths)
    {
        if (unique.isEmpty())
        {
            unique.add (path);
            continue;
        }

        // Twins sort as equals, so one need not stand right after the other.
        bool seen = false;

        for (int i = unique.size(); --i >= 0 && equalsIgnoringCase (unique[i], path);)
            if (caseMatters ? unique[i] == path : true)
                seen = true;

        if (! seen)
            unique.add (path);
    }

    paths.swapWith (unique);
}

void sortPresetRows (std::vector<int>& rows, const std::vector<PresetEntry>& entries,
                     int sortColumn, bool ascending)
{
    const auto compare = [&entries, sortColumn] (int a, int b)
    {
        const auto& first = entries[(size_t) a];
        const auto& second = entries[(size_t) b];
        int result = 0;

        switch ((PresetColumn) sortColumn)
        {
            case PresetColumn::rating:  result = first.rating - second.rating; break;
            case PresetColumn::tags:    result = compareNatural (first.tags, second.tags); break;
            case PresetColumn::author:  result = compareNatural (first.author, second.author); break;
            case PresetColumn::name:
            default:                    result = compareNatural (first.name, second.name); break;
        }

        return result != 0 ? result : compareNatural (first.name, second.name);
    };

    std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b)
    {
        const auto result = compare (a, b);
        return ascending ? result < 0 : result > 0;
    });
}

void sortSnapshot (ScanSnapshot& snapshot)
{
    std::stable_sort (snapshot.begin(), snapshot.end(), [] (const ScanSnapshotItem& a, const ScanSnapshotItem& b)
    {
        const bool presetA = a.key.startsWith ("preset:");
        const bool presetB = b.key.startsWith ("preset:");
        return presetA != presetB ? presetA : compareNatural (a.key, b.key) < 0;
    });
}

int getBankPhotoRank (const juce::String& path)
{
    const auto fileName = fileNameOf (path);

    if (equalsIgnoringCase (fileName, "bank.png"))
        return 0;

    const auto name = displayNameOf (path);

    if (equalsIgnoringCase (name, "bank"))
        return 1;

    if (equalsIgnoringCase (name, "cover"))
        return 2;

    return 3;
}

void sortBankPhotoCandidates (juce::StringArray& paths)
{
    std::stable_sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b)
    {
        const auto rankA = getBankPhotoRank (a);
        const auto rankB = getBankPhotoRank (b);
        return rankA != rankB ? rankA < rankB : compareFileNames (a, b) < 0;
    });
}
}
