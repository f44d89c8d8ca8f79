/*
 * Checks readRating, readPresetMetadata and writePresetMetadata against preset files that the
 * fixture's helpers create and read back byte for byte. A read of an unusable file gives a rating
 * of 0 and empty strings. A write returns "" on success or an error message, and on failure the
 * file's bytes stay as they were. The cases cover rating parsing and clamping, which child element
 * and attribute spelling is used, legacy root attributes, unreadable input, escaping and dropped
 * characters, the written format, a size limit, and readers running while a writer rewrites the
 * file.
 */
#include "presets/PresetMetadata.h"
#include "settings/SafeXmlReader.h"

#include "PresetFixture.h"

#include <thread>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    using PresetMetadataTest = PresetTest;

    // Lists every file and folder next to the given file, sorted so it compares in a fixed order.
    // Tests use it to show that a write leaves no temporary or backup file behind.
    juce::StringArray filesBeside (const juce::File& file)
    {
        juce::StringArray names;

        for (const auto& sibling : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (sibling.getFileName());

        names.sort (false);
        return names;
    }
}

TEST_F (PresetMetadataTest, RatingsReadAsTheCLibraryReadsThemAndStayWithinRange)
{
    // Ratings parse like C's integer reading: leading whitespace and one sign are allowed, then
    // digits up to the first other character, and the result is clamped to 0..5. "3.9" stops at
    // the dot and gives 3, a blank after the sign in "- 3" gives 0, and the overflowing digit
    // string clamps to 5.
    const struct { const char* text; int rating; } cases[] = {
        { "",       0 }, { "0", 0 }, { "5", 5 }, { "6", 5 }, { "7", 5 }, { "-2", 0 }, { "3.9", 3 },
        { "abc",    0 }, { "  4", 4 }, { "\t2x", 2 }, { "+2", 2 }, { "99999999999999999999", 5 },
        { "-0", 0 }, { "- 3", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (readRating (c.text), c.rating) << c.text;

        // The same text stored as an attribute shows that the file reader applies the same rule
        // and still reads the other attributes.
        const auto file = writePreset ("Keys/a.qzp", std::string ("<PresetMetadata rating=\"") + c.text + "\" tags=\"t\" author=\"me\"/>");
        const auto info = readPresetMetadata (file);
        EXPECT_EQ (info.rating, c.rating) << c.text;
        EXPECT_EQ (info.tags, "t");
        EXPECT_EQ (info.author, "me");
    }
}

// "Other" is skipped and "METADATA" is the first accepted child, so it is read and the later
// PresetMetadata is ignored.
TEST_F (PresetMetadataTest, TheFirstAcceptedChildIsReadAndUpdatedWhateverItsTag)
{
    const auto file = writePreset ("Keys/a.qzp", "<Other rating=\"1\"/><METADATA rating=\"2\" tags=\"old\"/>"
                                                 "<PresetMetadata rating=\"4\" tags=\"later\"/>");
    EXPECT_EQ (readPresetMetadata (file).rating, 2);
    EXPECT_EQ (readPresetMetadata (file).tags, "old");

    // The write updates that METADATA child in place, keeping its tag and position, and leaves the
    // later child as it was.
    ASSERT_EQ (writePresetMetadata (file, { 3, "new", "Ann" }), "");

    const auto root = SafeXmlReader::parseFile (file);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "METADATA");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("tags"), "new");
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("tags"), "later");
    EXPECT_EQ (readPresetMetadata (file).rating, 3);
}

// Attribute names match in any letter case on reading.
TEST_F (PresetMetadataTest, AnAttributeInAnotherLetterCaseIsReadAndLeftBeside)
{
    const auto file = writePreset ("a.qzp", "<PresetMetadata Rating=\"4\" TAGS=\"warm\"/>");
    EXPECT_EQ (readPresetMetadata (file).rating, 4);
    EXPECT_EQ (readPresetMetadata (file).tags, "warm");

    // Writing adds a lowercase "rating" beside "Rating", and the next read returns the new value,
    // so the lowercase attribute takes precedence.
    ASSERT_EQ (writePresetMetadata (file, { 1, "cold", "" }), "");
    const auto root = SafeXmlReader::parseFile (file);
    const auto* metadata = root->getChildByName ("PresetMetadata");
    ASSERT_NE (metadata, nullptr);
    EXPECT_EQ (metadata->getStringAttribute ("Rating"), "4");
    EXPECT_EQ (metadata->getStringAttribute ("rating"), "1");
    EXPECT_EQ (readPresetMetadata (file).rating, 1);
    EXPECT_EQ (readPresetMetadata (file).tags, "cold");
}

// The root's presetRating, presetTags and presetAuthor are read when there is no metadata child.
TEST_F (PresetMetadataTest, LegacyRootAttributesAreReadAndKept)
{
    const auto file = presetsRoot().getChildFile ("old.qzp");
    writeBytes (file, "<Kelvane_SETTINGS Mix=\"0.5\" presetRating=\"4\" presetTags=\"vintage\" presetAuthor=\"Old\"/>");

    const auto info = readPresetMetadata (file);
    EXPECT_EQ (info.rating, 4);
    EXPECT_EQ (info.tags, "vintage");
    EXPECT_EQ (info.author, "Old");

    // The write adds a PresetMetadata child and keeps every root attribute. Later reads return the
    // child's values.
    ASSERT_EQ (writePresetMetadata (file, { 2, "new", "New" }), "");
    const auto root = SafeXmlReader::parseFile (file);
    EXPECT_EQ (root->getStringAttribute ("presetRating"), "4");
    EXPECT_EQ (root->getStringAttribute ("Mix"), "0.5");
    ASSERT_NE (root->getChildByName ("PresetMetadata"), nullptr);
    EXPECT_EQ (readPresetMetadata (file).rating, 2);
    EXPECT_EQ (readPresetMetadata (file).author, "New");
}

TEST_F (PresetMetadataTest, UnreadableFilesGiveNoMetadataAndAreNotWritten)
{
    // Covers an empty file, plain text, an unclosed root, a DOCTYPE declaring an entity, and bytes
    // that are not text. The five-byte length keeps the embedded NUL.
    const struct { const char* name; std::string bytes; } cases[] = {
        { "empty.qzp",    "" },
        { "text.qzp",     "not xml at all" },
        { "broken.qzp",   "<Kelvane_SETTINGS><PresetMetadata rating=\"5\"/>" },
        { "doctype.qzp",  "<!DOCTYPE x [<!ENTITY e \"5\">]><Kelvane_SETTINGS><PresetMetadata rating=\"&e;\"/></Kelvane_SETTINGS>" },
        { "binary.qzp",   std::string ("\xff\xfe<\0K", 5) },
    };

    for (const auto& c : cases)
    {
        const auto file = presetsRoot().getChildFile (c.name);
        writeBytes (file, c.bytes);

        const auto info = readPresetMetadata (file);
        EXPECT_EQ (info.rating, 0) << c.name;
        EXPECT_EQ (info.tags, "") << c.name;
        EXPECT_EQ (info.author, "") << c.name;

        // Each refusal leaves the bytes exactly as written.
        EXPECT_EQ (writePresetMetadata (file, { 5, "x", "y" }), "Preset is not valid XML") << c.name;
        EXPECT_EQ (readBytes (file), c.bytes) << c.name;
    }

    // A missing file reads as zero, is refused for writing and is not created. A directory also
    // reads as zero.
    EXPECT_EQ (readPresetMetadata (presetsRoot().getChildFile ("missing.qzp")).rating, 0);
    EXPECT_EQ (writePresetMetadata (presetsRoot().getChildFile ("missing.qzp"), {}), "Preset is not valid XML");
    EXPECT_FALSE (presetsRoot().getChildFile ("missing.qzp").exists());
    EXPECT_EQ (readPresetMetadata (presetsRoot()).rating, 0);
}

TEST_F (PresetMetadataTest, OddCharactersRoundTripAndThePresetStillReads)
{
    // Covers quotes, angle brackets, an ampersand, an apostrophe, two-, three- and four-byte UTF-8
    // sequences, a tab, CR LF, a backslash and a slash.
    const juce::String odd = juce::CharPointer_UTF8 ("\"quoted\" <tag> & 'apos' \xc3\xa9\xc3\xa8 \xe2\x82\xac \xf0\x9f\x8e\xb9 a\tb\r\nc\\d/e");
    const auto file = writePreset ("Keys/Odd.qzp");

    ASSERT_EQ (writePresetMetadata (file, { 4, odd, odd + " author" }), "");

    const auto info = readPresetMetadata (file);
    EXPECT_EQ (info.rating, 4);
    EXPECT_EQ (info.tags, odd);
    EXPECT_EQ (info.author, odd + " author");
    EXPECT_NE (SafeXmlReader::parseFile (file), nullptr);
}

TEST_F (PresetMetadataTest, CharactersXmlCannotCarryAreLeftOutSoThePresetStillLoads)
{
    const auto file = writePreset ("Keys/Ctl.qzp");
    // Character 1 and U+FFFE cannot appear in XML, so they are dropped and "a?b?c" reads back as
    // "abc".
    const auto withControl = juce::String ("a") + juce::String::charToString (1) + "b" + juce::String::charToString (0xfffe) + "c";

    ASSERT_EQ (writePresetMetadata (file, { 2, withControl, withControl }), "");
    ASSERT_NE (SafeXmlReader::parseFile (file), nullptr);
    EXPECT_EQ (readPresetMetadata (file).tags, "abc");
    EXPECT_EQ (readPresetMetadata (file).author, "abc");
}

TEST_F (PresetMetadataTest, RatingsAreClampedWhenWritten)
{
    const auto file = writePreset ("a.qzp");

    // Negative values down to INT_MIN store 0, and values above 5 up to INT_MAX store 5.
    for (const auto& [given, stored] : { std::pair (-3, 0), std::pair (0, 0), std::pair (5, 5), std::pair (6, 5),
                                         std::pair (std::numeric_limits<int>::max(), 5), std::pair (std::numeric_limits<int>::min(), 0) })
    {
        ASSERT_EQ (writePresetMetadata (file, { given, "", "" }), "");
        EXPECT_EQ (SafeXmlReader::parseFile (file)->getChildByName ("PresetMetadata")->getStringAttribute ("rating"),
                   juce::String (stored)) << given;
    }
}

TEST_F (PresetMetadataTest, WritesTheWholeFileInTheProductsFormatAndLeavesNothingBeside)
{
    const auto file = writePreset ("Keys/a.qzp");
    ASSERT_EQ (writePresetMetadata (file, { 3, "t", "a" }), "");

    const auto text = readBytes (file);
    // The file must start with the UTF-8 XML declaration followed by CR LF.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    // Attributes are written in the order rating, tags, author.
    EXPECT_NE (text.find ("<PresetMetadata rating=\"3\" tags=\"t\" author=\"a\"/>"), std::string::npos);
    // The first line feed must be the second half of a CR LF pair.
    EXPECT_EQ (text.find ('\n'), text.find ("\r\n") + 1);
    EXPECT_EQ (filesBeside (file), juce::StringArray ("a.qzp"));
}

TEST_F (PresetMetadataTest, MetadataTheReaderWouldRefuseIsNotWritten)
{
    const auto file = writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"2\" tags=\"kept\"/>");
    const auto before = readBytes (file);

    // Tags of maximumBytes characters push the file past the reader's limit, so the write is
    // refused instead of producing a file the reader would reject.
    const auto huge = juce::String::repeatedString ("x", (int) SafeXmlReader::maximumBytes);
    EXPECT_EQ (writePresetMetadata (file, { 5, huge, "" }), "Could not write preset metadata");
    EXPECT_EQ (readBytes (file), before);
    EXPECT_EQ (filesBeside (file), juce::StringArray ("a.qzp"));
}

TEST_F (PresetMetadataTest, TwoThreadsReadWhileAThirdRewrites)
{
    const auto file = writePreset ("Keys/a.qzp", "<PresetMetadata rating=\"1\" tags=\"one\"/>");
    std::atomic<bool> done { false };
    std::atomic<int> badReads { 0 };

    // Each reader loops until the writer sets done, counting reads that match neither written
    // version.
    const auto reader = [&]
    {
        while (! done)
        {
            const auto info = readPresetMetadata (file);

            // Every read sees one whole version of the file, never a half-written one.
            if (! ((info.rating == 1 && info.tags == "one") || (info.rating == 4 && info.tags == "four")))
                ++badReads;
        }
    };

    std::thread first (reader), second (reader);

    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (writePresetMetadata (file, i % 2 == 0 ? PresetInfo { 4, "four", "" } : PresetInfo { 1, "one", "" }), "");

    done = true;
    first.join();
    second.join();
    EXPECT_EQ (badReads.load(), 0);
}
