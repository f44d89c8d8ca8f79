#include "presets/PresetSortOrders.h"
#include "presets/PresetText.h"

#include "PresetFixture.h"

#include <clocale>
#include <string>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    juce::String utf8 (const char* text)  { return juce::String (juce::CharPointer_UTF8 (text)); }

    int sign (int value)  { return (value > 0) - (value < 0); }

    struct Pair { juce::String a, b; int order; };

    std::vector<Pair> naturalCases()
    {
        return {
            { "Pad 2",               "Pad 10",              -1 },
            { "Pad2",                "Pad10",               -1 },
            { "pad",                 "PAD",                  0 },
            { "Pad 01",              "Pad 1",               -1 },
            { "Pad 007",             "Pad 07",              -1 },
            { "a-b",                 "ab",                  -1 },   // no letter or digit before one
            { "a b",                 "ab",                  -1 },
            { "",                    "a",                   -1 },
            { utf8 ("\xc3\xa9t\xc3\xa9"), utf8 ("\xc3\x89T\xc3\x89"), 0 },   // été, ÉTÉ
            { utf8 ("\xc3\xa0"),     utf8 ("\xc3\x80"),      0 },
            { utf8 ("\xc5\x93uvre"), utf8 ("\xc5\x92UVRE"),  0 },           // œuvre, ŒUVRE
            { utf8 ("\xd0\xb1\xd0\xb0\xd1\x81"), utf8 ("\xd0\x91\xd0\x90\xd0\xa1"), 0 },   // бас, БАС
            { utf8 ("\xce\xb1"),     utf8 ("\xce\x91"),      0 },           // α, Α
            { utf8 ("\xc3\x89mile"), "Zed",                  1 },           // code point order after folding
            { "Zed",                 utf8 ("\xc3\xa9mile"), -1 },
            { utf8 ("\xc3\xa9"),     utf8 ("\xc3\xb7"),      1 },           // a letter after a sign
        };
    }

    // Switches the process locale for the scope of a test.
    struct ScopedLocale
    {
        explicit ScopedLocale (const char* name) : previous (std::setlocale (LC_ALL, nullptr))
        {
            switched = std::setlocale (LC_ALL, name) != nullptr;
        }

        ~ScopedLocale()  { std::setlocale (LC_ALL, previous.c_str()); }

        std::string previous;
        bool switched = false;
    };
}

TEST (PresetSortOrders, NaturalOrderTable)
{
    for (const auto& c : naturalCases())
    {
        EXPECT_EQ (sign (compareNatural (c.a, c.b)), c.order) << c.a << " / " << c.b;
        EXPECT_EQ (sign (compareNatural (c.b, c.a)), -c.order) << c.b << " / " << c.a;
    }
}

// The path comparison skips the start two texts share; every pair of a set
// built to part inside digit runs, blanks, letter case and multi-byte
// characters must order exactly as the plain natural comparison does.
TEST (PresetSortOrders, PathComparisonAgreesWithNaturalOrder)
{
    const juce::StringArray stems { "/r/", "/r/Bank 1", "/r/Bank 10", "/r/Bank 1 ", "/r/Bank  1", "/r/bank 01", "/r/Bank 0",
                                    "/r/Bank 9/", "/r/Bank 9 /", "/r/Bank9", "/r/B", "/r/b", "/r/", "/r/-", "/r/a-b" };
    const juce::StringArray tails { "", "/x.qzp", " x.qzp", "/X.qzp", "1/x.qzp", "0/x.qzp", "00/a", "/a 2.qzp", "/a 10.qzp",
                                    "/a  2.qzp", "/a2.qzp", "\t/a", " ", utf8 ("/\xc3\xa9"), utf8 ("/\xc3\x89"),
                                    utf8 ("\xc3\xa9/a"), utf8 ("/\xe2\x80\x83" "a"), "/\x01" };
    juce::StringArray texts;

    for (const auto& stem : stems)
        for (const auto& tail : tails)
            texts.addIfNotAlreadyThere (stem + tail);

    for (const auto& c : naturalCases())
        texts.addIfNotAlreadyThere (c.a), texts.addIfNotAlreadyThere (c.b);

    for (const auto& a : texts)
    {
        for (const auto& b : texts)
        {
            const auto expected = sign (compareNatural (a, b));
            ASSERT_EQ (sign (compareNaturalPaths (a, b)), expected) << a << " / " << b;

            // Any count of shared bytes up to the true one gives the same answer.
            const auto* p1 = a.toRawUTF8();
            const auto* p2 = b.toRawUTF8();
            size_t common = 0;

            while (p1[common] == p2[common] && p1[common] != 0)
                ++common;

            for (size_t n = 0; n <= common; ++n)
            {
                ASSERT_EQ (sign (compareNaturalAfter (a, b, n)), expected) << a << " / " << b << " after " << (int) n;

                // A shared byte count inside a character (the lead byte of é
                // and É) starts from that character.
                ASSERT_EQ (equalsIgnoringCaseAfter (a, b, n), equalsIgnoringCase (a, b)) << a << " / " << b << " after " << (int) n;
            }
        }
    }

    // The scan's order is the stable sort by natural order (no two paths
    // here are one file, so none is dropped).
    if (juce::File::areFileNamesCaseSensitive())
    {
        auto sorted = texts;
        sortScannedPaths (sorted);

        auto expected = texts;
        std::stable_sort (expected.begin(), expected.end(), [] (const juce::String& x, const juce::String& y) { return compareNatural (x, y) < 0; });
        EXPECT_EQ (sorted, expected);
    }
}

TEST (PresetSortOrders, NaturalOrderDoesNotDependOnTheProcessLocale)
{
    for (const char* name : { "C", "C.UTF-8", "POSIX" })
    {
        ScopedLocale locale (name);

        if (! locale.switched)
            continue;

        for (const auto& c : naturalCases())
            EXPECT_EQ (sign (compareNatural (c.a, c.b)), c.order) << name << ": " << c.a << " / " << c.b;

        EXPECT_TRUE (equalsIgnoringCase (utf8 ("Caf\xc3\xa9"), utf8 ("CAF\xc3\x89"))) << name;
        EXPECT_TRUE (startsWithIgnoringCase (utf8 ("\xc3\x89t\xc3\xa9/Pads"), utf8 ("\xc3\xa9T\xc3\x89/"))) << name;
        EXPECT_TRUE (containsIgnoringCase (utf8 ("Deep \xc3\x89t\xc3\xa9 Pad"), utf8 ("\xc3\xa9t\xc3\xa9"))) << name;
    }
}

TEST (PresetSortOrders, FileNameOrderReadsBothSeparators)
{
    juce::StringArray paths { "/x/Z/Pad 10.qzp", "C:\\y\\Pad 2.qzp", "/a/b/pad 1.qzp", "Pad 3.qzp", "/q/A\\Pad 2.qzp" };
    sortPathsByFileName (paths);

    EXPECT_EQ (paths, juce::StringArray ("/a/b/pad 1.qzp", "C:\\y\\Pad 2.qzp", "/q/A\\Pad 2.qzp", "Pad 3.qzp", "/x/Z/Pad 10.qzp"));
    EXPECT_EQ (compareFileNames ("/a/Same.qzp", "/b/SAME.qzp"), 0);
}

TEST (PresetSortOrders, ScannedPathsAreSortedAndCaseTwinsStayWhereTheyAreTwoFiles)
{
    juce::StringArray paths { "/r/Keys/b.qzp", "/r/keys/A.qzp", "/r/Keys/a.qzp", "/r/Keys/B.qzp", "/r/Keys/a 10.qzp", "/r/Keys/a 9.qzp",
                              "/r/Keys/b.qzp" };
    sortScannedPaths (paths);

    // A blank sorts before any other character; twins keep the order they came in.
    // Where case makes no second file, of the twins the first in the list stays.
    if (juce::File::areFileNamesCaseSensitive())
        EXPECT_EQ (paths, juce::StringArray ("/r/Keys/a 9.qzp", "/r/Keys/a 10.qzp", "/r/keys/A.qzp", "/r/Keys/a.qzp",
                                             "/r/Keys/b.qzp", "/r/Keys/B.qzp"));
    else
        EXPECT_EQ (paths, juce::StringArray ("/r/Keys/a 9.qzp", "/r/Keys/a 10.qzp", "/r/keys/A.qzp", "/r/Keys/b.qzp"));

    // A file two nested roots both hold is found twice; it stays once even
    // where its twin stands between, and twins that part inside a multi-byte
    // character are still seen as twins.
    juce::StringArray twice { utf8 ("/r/\xc3\x89/x.qzp"), utf8 ("/r/\xc3\xa9/x.qzp"), utf8 ("/r/\xc3\x89/x.qzp"),
                              utf8 ("/r/Keys/\xc3\x84.qzp"), utf8 ("/r/Keys/\xc3\xa4.qzp"), utf8 ("/r/Keys/\xc3\x84.qzp") };
    sortScannedPaths (twice);

    if (juce::File::areFileNamesCaseSensitive())
        EXPECT_EQ (twice, juce::StringArray (utf8 ("/r/Keys/\xc3\x84.qzp"), utf8 ("/r/Keys/\xc3\xa4.qzp"),
                                             utf8 ("/r/\xc3\x89/x.qzp"), utf8 ("/r/\xc3\xa9/x.qzp")));
    else
        EXPECT_EQ (twice, juce::StringArray (utf8 ("/r/Keys/\xc3\x84.qzp"), utf8 ("/r/\xc3\x89/x.qzp")));

    juce::StringArray one { "/only.qzp" };
    sortScannedPaths (one);
    EXPECT_EQ (one, juce::StringArray ("/only.qzp"));
}

TEST (PresetSortOrders, PresetRowsByEveryColumnAndDirection)
{
    const std::vector<PresetEntry> entries {
        { "/p/b.qzp", "b",      "", "", "", 3, "warm",  "Zoe" },
        { "/p/a.qzp", "a",      "", "", "", 0, "cold",  "Ann" },
        { "/p/c.qzp", "Pad 10", "", "", "", 5, "",      "ann" },
        { "/p/d.qzp", "Pad 2",  "", "", "", 3, "Warm",  "Bob" },
        { "/p/e.qzp", "c",      "", "", "", 0, "cold",  "Ann" },
    };

    const struct { int column; bool ascending; std::vector<int> order; } cases[] = {
        { 0, true,  { 1, 0, 4, 3, 2 } },
        { 0, false, { 2, 3, 4, 0, 1 } },
        { 1, true,  { 1, 4, 0, 3, 2 } },   // equal ratings by name
        { 1, false, { 2, 3, 0, 4, 1 } },   // 5 first; equal ratings by name descending
        { 2, true,  { 2, 1, 4, 0, 3 } },   // "warm" and "Warm" are equal: by name
        { 3, true,  { 1, 4, 2, 3, 0 } },   // "Ann" and "ann" are equal: by name
        { 3, false, { 0, 3, 2, 4, 1 } },
        { 7, true,  { 1, 0, 4, 3, 2 } },   // an unknown column sorts by name
    };

    for (const auto& c : cases)
    {
        std::vector<int> rows { 0, 1, 2, 3, 4 };
        sortPresetRows (rows, entries, c.column, c.ascending);
        EXPECT_EQ (rows, c.order) << c.column << (c.ascending ? " up" : " down");
    }
}

TEST (PresetSortOrders, RowsThatCompareEqualKeepTheirOrder)
{
    std::vector<PresetEntry> entries (3);
    entries[0].name = "x";
    entries[1].name = "X";
    entries[2].name = "x";

    for (const bool ascending : { true, false })
    {
        std::vector<int> rows { 2, 0, 1 };
        sortPresetRows (rows, entries, 0, ascending);
        EXPECT_EQ (rows, (std::vector<int> { 2, 0, 1 }));
    }
}

TEST (PresetSortOrders, BankPhotoCandidates)
{
    juce::StringArray paths { "/b/another.png", "/b/cover.jpeg", "/b/Bank.jpg", "/b/bank.png", "/b/aaa.jpg", "/b/COVER.png", "/b/bank.jpeg" };
    sortBankPhotoCandidates (paths);

    EXPECT_EQ (paths, juce::StringArray ("/b/bank.png", "/b/bank.jpeg", "/b/Bank.jpg", "/b/cover.jpeg", "/b/COVER.png",
                                         "/b/aaa.jpg", "/b/another.png"));
    EXPECT_EQ (getBankPhotoRank ("/b/BANK.PNG"), 0);
    EXPECT_EQ (getBankPhotoRank ("/b/bank.png.jpg"), 3);
}

TEST (PresetSortOrders, DisplayNames)
{
    const struct { juce::String path, name; } cases[] = {
        { "/p/Soft.qzp", "Soft" }, { "/p/a.b.qzp", "a.b" }, { "/p/NoDot", "NoDot" }, { "C:\\p\\Win.qzp", "Win" },
        { "/p.d/file", "file" }, { "", "" }, { "/p/.qzp", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (displayNameOf (c.path), c.name) << c.path;
}
