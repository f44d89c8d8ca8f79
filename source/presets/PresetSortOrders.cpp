/*
 * Puts scan paths into natural order without second spellings of one file, sorts preset rows by a
 * column, sorts snapshots with presets before folders, and ranks bank photo candidates. Scan
 * ordering first finds how many leading bytes two paths share, eight bytes at a time, then
 * compares naturally only from there. What all paths share is measured once and passed to every
 * comparison as bytes already known equal.
 */
#include "PresetSortOrders.h"

#include "PresetText.h"

#include <algorithm>
#include <cstring>

namespace tavric
{
namespace
{
    // The number of leading bytes two texts share, of which the first
    // `known` are known to be shared already.
    size_t commonStartOf (const juce::String& a, size_t lengthA, const juce::String& b, size_t lengthB,
                          size_t known = 0) noexcept
    {
        const auto* p1 = a.getCharPointer().getAddress();
        const auto* p2 = b.getCharPointer().getAddress();
        const auto length = std::min (lengthA, lengthB);
        size_t common = known;

        // memcpy reads each eight-byte word at any alignment; the loop stops at the first
        // differing word, and the byte loop below finds the exact byte inside it or in a tail
        // shorter than a word. With lengths 20 and 23 and nothing known, words at 0 and 8 are
        // compared, then bytes 16 to 19.
        for (; common + sizeof (juce::uint64) <= length; common += sizeof (juce::uint64))
        {
            juce::uint64 word1, word2;
            std::memcpy (&word1, p1 + common, sizeof (word1));
            std::memcpy (&word2, p2 + common, sizeof (word2));

            if (word1 != word2)
                break;
        }

        while (common < length && p1[common] == p2[common])
            ++common;

        return common;
    }
}

// Returns indices into paths, not the paths themselves.
std::vector<int> sortedScanOrder (const juce::StringArray& paths)
{
    std::vector<int> order ((size_t) paths.size());

    for (int i = 0; i < paths.size(); ++i)
        order[(size_t) i] = i;

    // Fewer than two paths are already in order and cannot hold twins.
    if (paths.size() < 2)
        return order;

    // Paths share long starts (the root, the bank, the category): find where
    // two part a word at a time, and compare naturally from there on.
    std::vector<size_t> lengths ((size_t) paths.size());

    for (int i = 0; i < paths.size(); ++i)
        lengths[(size_t) i] = paths.getReference (i).getNumBytesAsUTF8();

    // What every path shares (the root, usually) need not be read again by
    // each comparison.
    auto shared = lengths[0];

    for (int i = 1; i < paths.size(); ++i)
        shared = commonStartOf (paths.getReference (0), shared, paths.getReference (i), lengths[(size_t) i]);

    // stable_sort keeps scan order among paths that compare equal, which the twin check below
    // depends on.
    std::stable_sort (order.begin(), order.end(), [&paths, &lengths, shared] (int a, int b)
    {
        const auto& first = paths.getReference (a);
        const auto& second = paths.getReference (b);
        return compareNaturalAfter (first, second, commonStartOf (first, lengths[(size_t) a], second, lengths[(size_t) b], shared)) < 0;
    });

    std::vector<int> unique;
    unique.reserve (order.size());

    // Where letter case makes two names two files, both are presets of the
    // user's: keep both. Where it does not, two spellings are one file.
    const bool caseMatters = juce::File::areFileNamesCaseSensitive();

    // Twins are paths equal when case is ignored.
    for (const auto index : order)
    {
        const auto& path = paths.getReference (index);

        // Twins sort as equals, so one need not stand right after the other.
        bool seen = false;

        const auto twins = [&] (int other)
        {
            const auto& otherPath = paths.getReference (other);
            return equalsIgnoringCaseAfter (otherPath, path, commonStartOf (otherPath, lengths[(size_t) other],
                                                                            path, lengths[(size_t) index], shared));
        };

        // Walks back over the run of twins at the end of unique. Where file names ignore case, any
        // twin marks the path as seen, so only the first spelling stays; where they do not, only
        // an identical path does, so "/P/a" and "/P/A" both stay.
        for (auto i = unique.size(); i > 0 && twins (unique[i - 1]); --i)
            if (caseMatters ? paths.getReference (unique[i - 1]) == path : true)
                seen = true;

        if (! seen)
            unique.push_back (index);
    }

    return unique;
}

void sortScannedPaths (juce::StringArray& paths)
{
    if (paths.size() < 2)
        return;

    juce::StringArray sorted;
    sorted.ensureStorageAllocated (paths.size());

    for (const auto index : sortedScanOrder (paths))
        sorted.add (paths.getReference (index));

    // Swapping leaves paths in scan order, shorter by any second spellings.
    paths.swapWith (sorted);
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

        // Equal keys fall back to the name; equal names keep their input order, since the sort is
        // stable.
        return result != 0 ? result : compareNatural (first.name, second.name);
    };

    std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b)
    {
        const auto result = compare (a, b);
        // Descending reverses the name tie-breaker as well.
        return ascending ? result < 0 : result > 0;
    });
}

void sortSnapshot (ScanSnapshot& snapshot)
{
    std::stable_sort (snapshot.begin(), snapshot.end(), [] (const ScanSnapshotItem& a, const ScanSnapshotItem& b)
    {
        const bool presetA = a.key.startsWith ("preset:");
        const bool presetB = b.key.startsWith ("preset:");
        // Every preset key sorts before every folder key; within each kind, keys compare
        // naturally.
        return presetA != presetB ? presetA : compareNatural (a.key, b.key) < 0;
    });
}

int getBankPhotoRank (const juce::String& path)
{
    const auto fileName = fileNameOf (path);

    // Rank 0 takes only the exact file name "bank.png"; ranks 1 and 2 match the display name
    // "bank" or "cover", and everything else ranks 3.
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
        // Lower ranks come first; equal ranks fall back to compareFileNames.
        return rankA != rankB ? rankA < rankB : compareFileNames (a, b) < 0;
    });
}
}
