#pragma once

#include "PresetRecords.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tavric
{
// What the browser's lists need of every entry, kept beside the entries so
// that a rebuild or a keystroke does not read 100 000 scattered strings: the
// bank and category as numbers, the searched fields folded into one block,
// and each sort column's order as ranks.
//
// It holds a copy of each entry's texts; JUCE's strings are copied on
// write, so a text that changed is a text at another address, and refresh
// finds what changed without reading a single character. Message thread only.
class PresetRowIndex
{
public:
    // Brings the index up to the entries; true when anything changed.
    bool refresh (const std::vector<PresetEntry>& entries);

    // Numbers of bank and category texts, exactly as written; -1 for a text
    // no entry has.
    int findBank (const juce::String& bank) const;
    int findCategory (const juce::String& category) const;
    int getBankOf (size_t entry) const noexcept             { return rows[entry].bankNumber; }
    int getCategoryOf (size_t entry) const noexcept         { return rows[entry].categoryNumber; }
    int getBankCount() const noexcept                       { return (int) bankNames.size(); }
    int getCategoryCount() const noexcept                   { return (int) categoryNames.size(); }
    const juce::String& getBankName (int bank) const        { return bankNames[(size_t) bank]; }
    const juce::String& getCategoryName (int category) const { return categoryNames[(size_t) category]; }

    // The search as the index compares it (folded as containsIgnoringCase
    // folds); an entry matches when its name, bank, category (but for "All
    // Presets"), tags or author holds it.
    static std::string foldForSearch (const juce::String& text);
    bool matchesSearch (size_t entry, const std::string& foldedSearch);

    // Every entry in list order for a column (0 name, 1 rating, 2 tags,
    // 3 author), ties by name and then by scan order.
    const std::vector<int>& getSortedRows (int column, bool ascending);

    // Every entry whose path is this one, in scan order.
    const std::vector<int>& findPath (const juce::String& path);

private:
    struct Row
    {
        juce::String path, name, bank, category, tags, author;
        int rating = 0;
        bool favourite = false;
        int bankNumber = -1, categoryNumber = -1;
    };

    static bool same (const juce::String& a, const juce::String& b) noexcept
    {
        return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
    }

    static int intern (const juce::String& text, std::unordered_map<juce::String, int>& numbers,
                       std::vector<juce::String>& names);
    void buildSearchText();
    const std::vector<int>& ranksOf (int textColumn);

    std::vector<Row> rows;
    std::unordered_map<juce::String, int> bankNumbers, categoryNumbers;
    std::vector<juce::String> bankNames, categoryNames;

    // What changed since each derived table was made: the search text and
    // the paths are stale or not; the sort keys count their changes (name,
    // tags, author, rating), and each table keeps the counts it was made at.
    bool searchTextStale = true, pathsStale = true;
    juce::uint64 keyChanges[4] = { 1, 1, 1, 1 };

    // The folded search texts, one after the other, each field closed by a
    // zero byte (no search holds one, so no match runs across two fields).
    std::string searchText;
    std::vector<size_t> searchStarts;

    // Per text column (name, tags, author): equal ranks for texts the
    // natural order holds equal.
    struct Ranks
    {
        std::vector<int> ranks;
        juce::uint64 madeAt = 0;
    };
    Ranks ranks[3];

    struct SortedOrder
    {
        std::vector<int> rows;
        juce::uint64 keyMadeAt = 0, nameMadeAt = 0;
    };
    SortedOrder orders[4][2];

    std::unordered_map<juce::String, std::vector<int>> entriesOfPath;
    std::vector<int> noEntries;
};
}
