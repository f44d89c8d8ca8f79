// The lists' index against the plain rules it stands in for: the same
// banks and categories, the same search matches and the same sort orders as
// the texts themselves give, also after entries change one field at a time.

#include "presets/PresetRowIndex.h"
#include "presets/PresetSortOrders.h"
#include "presets/PresetText.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace rowindextests
{
using namespace tavric;

// Texts where folding, digit runs, blanks and letters beyond ASCII decide.
const char* const texts[] = {
    "", "a", "A", "b", "Pad 2", "pad 10", "Pad 02", "pad  2", "Ärger", "ärger", "Straße", "STRASSE",
    "ÿ", "Ÿ", "µ", "Μ", "Ωmega", "ωMEGA", "Лес", "лес", "日本語", "日本", "x\xef\xbf\xbdy", "All Presets",
    "a-b", "a b", "ab", "9", "10", "010", "Bank 1", "Bank 10", "Ιωάννα"
};

juce::String textAt (size_t i)
{
    // The index wraps modulo the table size, so any number picks a valid text, and decoding as
    // UTF-8 turns the non-ASCII entries into real letters rather than bytes.
    return juce::String::fromUTF8 (texts[i % std::size (texts)]);
}

std::vector<PresetEntry> randomEntries (std::mt19937& random, size_t count)
{
    std::vector<PresetEntry> entries (count);
    // Every field is drawn on its own from the same small table, so banks and categories repeat
    // across entries and the same text turns up in different fields.
    const auto pick = [&random] { return textAt (random() % std::size (texts)); };

    for (size_t i = 0; i < count; ++i)
    {
        auto& entry = entries[i];
        entry.name = pick();
        entry.bank = pick();
        entry.category = pick();
        entry.tags = pick();
        entry.author = pick();
        // Ratings run 0 to 5, and about one entry in three is a favourite.
        entry.rating = (int) (random() % 6);
        entry.favourite = random() % 3 == 0;
        // The path joins bank, category, name and a digit from 0 to 3, so two entries can share a
        // path; the path check below therefore accepts several rows for one path.
        entry.path = "/presets/" + entry.bank + "/" + entry.category + "/" + entry.name + juce::String ((int) (random() % 4)) + ".qzp";
    }

    return entries;
}

// This is the rule the index must reproduce: each field is tested alone, and a category equal to
// presetNames::allPresets never matches.
bool plainMatch (const PresetEntry& entry, const juce::String& search)
{
    return containsIgnoringCase (entry.name, search) || containsIgnoringCase (entry.bank, search)
        || (entry.category != presetNames::allPresets && containsIgnoringCase (entry.category, search))
        || containsIgnoringCase (entry.tags, search) || containsIgnoringCase (entry.author, search);
}

void expectSameAsPlainRules (PresetRowIndex& index, const std::vector<PresetEntry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Each row's bank and category ids must lead back to the entry's own text, and a lookup by
        // that text must give the same id.
        ASSERT_EQ (index.getBankName (index.getBankOf (i)), entries[i].bank) << i;
        ASSERT_EQ (index.getCategoryName (index.getCategoryOf (i)), entries[i].category) << i;
        ASSERT_EQ (index.findBank (entries[i].bank), index.getBankOf (i));
        ASSERT_EQ (index.findCategory (entries[i].category), index.getCategoryOf (i));
    }

    for (size_t s = 0; s < std::size (texts); ++s)
    {
        const auto search = textAt (s);

        // The table holds an empty text, which is no search and is skipped.
        if (search.isEmpty())
            continue;

        // The search is folded once here, since matchesSearch takes the folded form.
        const auto folded = PresetRowIndex::foldForSearch (search);

        for (size_t i = 0; i < entries.size(); ++i)
            ASSERT_EQ (index.matchesSearch (i, folded), plainMatch (entries[i], search))
                << "search \"" << search << "\" in entry " << i;
    }

    for (int column = 0; column < 4; ++column)
    {
        for (bool ascending : { true, false })
        {
            // The reference order sorts the identity list 0..n-1 with the same sortPresetRows the
            // texts use, for each of the four columns in both directions.
            std::vector<int> plain (entries.size());
            std::iota (plain.begin(), plain.end(), 0);
            sortPresetRows (plain, entries, column, ascending);
            ASSERT_EQ (index.getSortedRows (column, ascending), plain) << "column " << column << (ascending ? " up" : " down");
        }
    }

    for (const auto& entry : entries)
    {
        const auto& found = index.findPath (entry.path);
        // An entry's own path always finds at least that entry; every row found must carry exactly
        // that path.
        ASSERT_FALSE (found.empty());

        for (const auto i : found)
            ASSERT_EQ (entries[(size_t) i].path, entry.path);
    }

    EXPECT_TRUE (index.findPath ("/nowhere.qzp").empty());
    // An unknown bank gives -1, and an unknown path an empty list.
    EXPECT_EQ (index.findBank ("no such bank"), -1);
}

TEST (PresetRowIndex, MatchesTheTextsOwnRulesForManyLibraries)
{
    // A fixed seed keeps each run's entries the same.
    std::mt19937 random (7);

    // The counts 0, 1 and 2 cover empty and tiny libraries, and 600 covers a library with many
    // shared banks and categories.
    for (const size_t count : { (size_t) 0, (size_t) 1, (size_t) 2, (size_t) 50, (size_t) 600 })
    {
        SCOPED_TRACE (count);
        const auto entries = randomEntries (random, count);
        PresetRowIndex index;
        index.refresh (entries);
        expectSameAsPlainRules (index, entries);
    }
}

// Each field changed alone, the way the browser's edits change them (a new
// text, a text changed where it stands, a new rating or star), and entries
// added and removed: what the index answers follows every time.
TEST (PresetRowIndex, FollowsEachKindOfChange)
{
    std::mt19937 random (11);
    auto entries = randomEntries (random, 300);
    PresetRowIndex index;
    index.refresh (entries);
    expectSameAsPlainRules (index, entries);

    // Each change edits one field of a random entry.
    const std::function<void (PresetEntry&)> changes[] = {
        [] (PresetEntry& e) { e.name = "zzz new name"; },
        [] (PresetEntry& e) { e.name += " 2"; },
        [] (PresetEntry& e) { e.tags = "0 first tag"; },
        [] (PresetEntry& e) { e.author = e.author.toUpperCase() + "a"; },
        [] (PresetEntry& e) { e.rating = 5 - e.rating; },
        [] (PresetEntry& e) { e.favourite = ! e.favourite; },
        [] (PresetEntry& e) { e.bank = "A bank of its own"; },
        [] (PresetEntry& e) { e.category = presetNames::allPresets; },
        [] (PresetEntry& e) { e.path = "/elsewhere/" + e.name + ".qzp"; },
    };

    for (size_t c = 0; c < std::size (changes); ++c)
    {
        SCOPED_TRACE ("change " + std::to_string (c));
        changes[c] (entries[random() % entries.size()]);
        // refresh reports true when the entries differ from what it last saw, and false when it is
        // given the same entries again.
        EXPECT_TRUE (index.refresh (entries));
        expectSameAsPlainRules (index, entries);
        EXPECT_FALSE (index.refresh (entries));
    }

    // Erasing, appending and inserting at the front shift the position of almost every row.
    entries.erase (entries.begin() + 17);
    entries.push_back (randomEntries (random, 1).front());
    const auto more = randomEntries (random, 3);
    entries.insert (entries.begin(), more.begin(), more.end());
    EXPECT_TRUE (index.refresh (entries));
    expectSameAsPlainRules (index, entries);

    entries.clear();
    // An emptied library must still count as a change.
    EXPECT_TRUE (index.refresh (entries));
    expectSameAsPlainRules (index, entries);
}

// A search never matches across two fields, and letters beyond ASCII match
// in either case, as the plain rule has them.
TEST (PresetRowIndex, SearchStaysInsideOneField)
{
    std::vector<PresetEntry> entries (1);
    entries[0].name = "Warm";
    entries[0].bank = "Pad";
    entries[0].category = juce::String::fromUTF8 ("Ärger");
    entries[0].path = "/p/Warm.qzp";

    PresetRowIndex index;
    index.refresh (entries);

    EXPECT_TRUE (index.matchesSearch (0, PresetRowIndex::foldForSearch ("wARM")));
    EXPECT_TRUE (index.matchesSearch (0, PresetRowIndex::foldForSearch (juce::String::fromUTF8 ("äRG"))));
    // "WarmPad" runs from the name into the bank, and "mP" joins the end of one field to the start
    // of the next, so neither may match.
    EXPECT_FALSE (index.matchesSearch (0, PresetRowIndex::foldForSearch ("WarmPad")));
    EXPECT_FALSE (index.matchesSearch (0, PresetRowIndex::foldForSearch ("mP")));
}
}
