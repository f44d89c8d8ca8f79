/*
 * Keeps a per-row copy of the scanned entries and the caches the browser queries: folded search
 * text, natural-order ranks, sorted row orders per column and a path-to-rows map. refresh copies
 * changed fields and marks what went stale through searchTextStale, pathsStale and the keyChanges
 * counters. Each cache is rebuilt on its next query when its flag is set or its stored counter
 * differs from the current one. Bank and category texts are interned into maps that refresh only
 * adds to.
 */
#include "PresetRowIndex.h"

#include "PresetText.h"

#include <algorithm>
#include <string_view>
#include <numeric>

namespace tavric
{
namespace
{
    void appendFolded (std::string& out, const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // Each character is case-folded and re-encoded as UTF-8, which needs at most the four
            // bytes of the buffer.
            const auto c = (juce::uint32) foldCase (p.getAndAdvance());
            char bytes[4];
            const auto count = juce::CharPointer_UTF8 (bytes).getBytesRequiredFor ((juce::juce_wchar) c);
            juce::CharPointer_UTF8 writer (bytes);
            writer.write ((juce::juce_wchar) c);
            out.append (bytes, count);
        }
    }

    // The sort keys; the first three are text columns with ranks.
    enum SortKey { nameKey, tagsKey, authorKey, ratingKey };
}

int PresetRowIndex::intern (const juce::String& text, std::unordered_map<juce::String, int>& numbers,
                            std::vector<juce::String>& names)
{
    // try_emplace inserts only when the text is new, giving it the next index: banks "A", "B", "A"
    // get 0, 1, 0.
    const auto [found, added] = numbers.try_emplace (text, (int) names.size());

    if (added)
        names.push_back (text);

    return found->second;
}

bool PresetRowIndex::refresh (const std::vector<PresetEntry>& entries)
{
    // A change in row count marks all four keys changed and both text caches stale, since row
    // indices no longer line up.
    bool changed = rows.size() != entries.size();
    bool keyChanged[4] = { changed, changed, changed, changed };

    if (changed)
    {
        rows.resize (entries.size());
        searchTextStale = pathsStale = true;
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        auto& row = rows[i];

        // A negative number marks a row never interned, so it is interned even when the texts
        // compare the same.
        if (row.bankNumber < 0 || ! same (row.bank, entry.bank))
        {
            row.bank = entry.bank;
            row.bankNumber = intern (entry.bank, bankNumbers, bankNames);
            searchTextStale = changed = true;
        }

        if (row.categoryNumber < 0 || ! same (row.category, entry.category))
        {
            row.category = entry.category;
            row.categoryNumber = intern (entry.category, categoryNumbers, categoryNames);
            searchTextStale = changed = true;
        }

        if (! same (row.name, entry.name))
        {
            row.name = entry.name;
            searchTextStale = changed = keyChanged[nameKey] = true;
        }

        if (! same (row.tags, entry.tags))
        {
            row.tags = entry.tags;
            searchTextStale = changed = keyChanged[tagsKey] = true;
        }

        if (! same (row.author, entry.author))
        {
            row.author = entry.author;
            searchTextStale = changed = keyChanged[authorKey] = true;
        }

        if (! same (row.path, entry.path))
        {
            row.path = entry.path;
            pathsStale = changed = true;
        }

        // Rating feeds sorting only, so the search text stays valid.
        if (row.rating != entry.rating)
        {
            row.rating = entry.rating;
            changed = keyChanged[ratingKey] = true;
        }

        // Favourite affects no cache here; it only makes refresh report a change.
        if (row.favourite != entry.favourite)
        {
            row.favourite = entry.favourite;
            changed = true;
        }
    }

    for (int key = 0; key < 4; ++key)
        keyChanges[key] += keyChanged[key] ? 1 : 0;

    return changed;
}

int PresetRowIndex::findBank (const juce::String& bank) const
{
    const auto found = bankNumbers.find (bank);
    return found != bankNumbers.end() ? found->second : -1;
}

int PresetRowIndex::findCategory (const juce::String& category) const
{
    const auto found = categoryNumbers.find (category);
    return found != categoryNumbers.end() ? found->second : -1;
}

std::string PresetRowIndex::foldForSearch (const juce::String& text)
{
    std::string folded;
    appendFolded (folded, text);
    return folded;
}

void PresetRowIndex::buildSearchText()
{
    searchText.clear();
    // One extra start marks the end, so row i spans searchStarts[i] to searchStarts[i + 1].
    searchStarts.resize (rows.size() + 1);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        searchStarts[i] = searchText.size();

        for (const auto* field : { &row.name, &row.bank, &row.category, &row.tags, &row.author })
        {
            // The all-presets category is skipped so that searching that text does not match every
            // uncategorised preset.
            if (field == &row.category && row.category == presetNames::allPresets)
                continue;

            appendFolded (searchText, *field);
            // A NUL after each field keeps a search from matching across two fields.
            searchText.push_back ('\0');
        }
    }

    searchStarts[rows.size()] = searchText.size();
    searchTextStale = false;
}

bool PresetRowIndex::matchesSearch (size_t entry, const std::string& foldedSearch)
{
    // An empty search matches every row without building the text. Other searches must already be
    // folded by foldForSearch, and entry must be below the row count.
    if (foldedSearch.empty())
        return true;

    if (searchTextStale)
        buildSearchText();

    const auto* start = searchText.data() + searchStarts[entry];
    const auto length = searchStarts[entry + 1] - searchStarts[entry];

    // A folded search is whole characters, and UTF-8 never starts a
    // character inside another: every byte match is a character match.
    return std::string_view (start, length).find (foldedSearch) != std::string_view::npos;
}

const std::vector<int>& PresetRowIndex::ranksOf (int textColumn)
{
    auto& made = ranks[textColumn];

    // The cache is reused only if the column has not changed since and the row count still
    // matches.
    if (made.madeAt == keyChanges[textColumn] && made.ranks.size() == rows.size())
        return made.ranks;

    const auto textOf = [this, textColumn] (int i) -> const juce::String&
    {
        const auto& row = rows[(size_t) i];
        // Any column other than tags or author ranks the name.
        return textColumn == tagsKey ? row.tags : textColumn == authorKey ? row.author : row.name;
    };

    std::vector<int> order (rows.size());
    std::iota (order.begin(), order.end(), 0);

    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
    {
        return compareNatural (textOf (a), textOf (b)) < 0;
    });

    // Equal texts share a rank and the next distinct text gets one more: names "b", "a", "a" give
    // ranks 1, 0, 0.
    made.ranks.assign (rows.size(), 0);
    int rank = 0;

    for (size_t i = 0; i < order.size(); ++i)
    {
        if (i > 0 && compareNatural (textOf (order[i - 1]), textOf (order[i])) != 0)
            ++rank;

        made.ranks[(size_t) order[i]] = rank;
    }

    made.madeAt = keyChanges[textColumn];
    return made.ranks;
}

const std::vector<int>& PresetRowIndex::getSortedRows (int column, bool ascending)
{
    // Columns are clamped to 0 to 3: 0 name, 1 rating, 2 tags, 3 author. Each column keeps one
    // cached order per direction.
    column = juce::jlimit (0, 3, column);
    const auto key = column == 1 ? ratingKey : column == 2 ? tagsKey : column == 3 ? authorKey : nameKey;
    auto& order = orders[column][ascending ? 1 : 0];

    // The order also depends on the name counter, since name ranks break ties.
    if (order.keyMadeAt == keyChanges[key] && order.nameMadeAt == keyChanges[nameKey]
        && order.rows.size() == rows.size())
        return order.rows;

    const auto& nameRanks = ranksOf (nameKey);
    std::vector<int> firstKey (rows.size());

    if (key == ratingKey)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            firstKey[i] = rows[i].rating;
    }
    else
    {
        firstKey = ranksOf (key);
    }

    order.rows.resize (rows.size());
    std::iota (order.rows.begin(), order.rows.end(), 0);

    // The same order as sorting by the column's text and then the name with
    // the natural comparison: equal ranks are exactly the equal texts.
    std::stable_sort (order.rows.begin(), order.rows.end(), [&] (int a, int b)
    {
        const auto ka = firstKey[(size_t) a], kb = firstKey[(size_t) b];
        const auto na = nameRanks[(size_t) a], nb = nameRanks[(size_t) b];

        // Descending flips both the key and the name tie-break; stable_sort keeps row order for
        // fully equal rows.
        if (ascending)
            return ka != kb ? ka < kb : na < nb;

        return ka != kb ? ka > kb : na > nb;
    });

    order.keyMadeAt = keyChanges[key];
    order.nameMadeAt = keyChanges[nameKey];
    return order.rows;
}

const std::vector<int>& PresetRowIndex::findPath (const juce::String& path)
{
    if (pathsStale)
    {
        entriesOfPath.clear();

        // Several rows can share a path, so each path maps to a list of row indices.
        for (size_t i = 0; i < rows.size(); ++i)
            entriesOfPath[rows[i].path].push_back ((int) i);

        pathsStale = false;
    }

    const auto found = entriesOfPath.find (path);
    // The reference points into the map or to noEntries, so it lasts until the next rebuild.
    return found != entriesOfPath.end() ? found->second : noEntries;
}
}
