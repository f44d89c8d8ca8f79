/*
 * Checks the name rules used to join a user's name under a folder, to clean a typed folder name,
 * to resolve names read from disk, and to explain a refusal. safeChildFile and safeNewFolder
 * return an empty File for any refused name. safeNewFolder also refuses names the browser keeps
 * for its own lists. isSafePathName agrees with the refusals, and whyNameIsRefused and
 * whyFolderNameIsRefused give one reason text per refusal, or "" when the name is accepted.
 */
#include "presets/PresetPaths.h"

#include "PresetFixture.h"

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // acceptedButNotForNewFolders marks names that are valid as a child but not as the name of a
    // new folder.
    enum Outcome { refused, accepted, acceptedButNotForNewFolders };
}

TEST (PresetPaths, TheSafeJoinRefusesEveryNameThatCouldLeaveItsFolder)
{
    const auto parent = presetsRoot();

    // A leading blank is allowed, but a trailing blank or dot is refused. Device names are refused
    // in any case and with any extension, and COM or LPT followed by a digit, including 0 and
    // superscript one to three, counts as a device. 255 copies of "a" pass and 256 do not.
    const struct { juce::String name; Outcome outcome; } cases[] = {
        { "Keys",                              accepted },
        { "Drums, Vol. 1",                     accepted },
        { "a.b",                               accepted },
        { ".hidden",                           accepted },
        { "Caf\xc3\xa9",                       accepted },
        { " Pads",                             accepted },
        { " Pads ",                            refused },   // Windows drops the blank
        { "Pads.",                             refused },   // and the dot
        { "CON",                               refused },   // Windows devices, any case, any extension
        { "nul",                               refused },
        { "COM1",                              refused },
        { "LPT9",                              refused },
        { "AUX.txt",                           refused },
        { "COM0",                              refused },
        { "lpt0.x",                            refused },
        { juce::CharPointer_UTF8 ("COM\xc2\xb9"), refused },   // superscript one to three are digits to Windows
        { juce::CharPointer_UTF8 ("com\xc2\xb2.txt"), refused },
        { juce::CharPointer_UTF8 ("LPT\xc2\xb3"), refused },
        { juce::CharPointer_UTF8 ("lpt\xc2\xb9 ."), refused },
        { juce::CharPointer_UTF8 ("COM\xe2\x81\xb4"), accepted },  // superscript four is not
        { "CONIN$",                            refused },
        { "conout$.log",                       refused },
        { "CONIN",                             accepted },
        { "COM10",                             accepted },
        { "Console",                           accepted },
        { "root~",                             accepted },
        { "~",                                 refused },   // JUCE: the home folder
        { "~root",                             refused },   // JUCE: root's home folder
        { "..",                                refused },   // the parent
        { ".",                                 refused },
        { " . ",                               refused },
        { "...",                               refused },
        { "",                                  refused },
        { "   ",                               refused },
        { "a/b",                               refused },
        { "/etc",                              refused },
        { "a\\b",                              refused },
        { "C:",                                refused },
        { "a:b",                               refused },
        { juce::String ("a") + juce::String::charToString (1) + "b", refused },
        { "tab\there",                         refused },
        { "new\nline",                         refused },
        { juce::String ("del") + juce::String::charToString (0x7f), refused },
        { juce::String::repeatedString ("a", 255), accepted },
        { juce::String::repeatedString ("a", 256), refused },
        { juce::String::repeatedString ("a", 300), refused },
        { "All Presets",                       acceptedButNotForNewFolders },
        { "Favorites",                         acceptedButNotForNewFolders },
        { "All Categories",                    accepted },
    };

    for (const auto& c : cases)
    {
        const auto child = safeChildFile (parent, c.name);
        const auto newFolder = safeNewFolder (parent, c.name);

        if (c.outcome == refused)
        {
            // A refused name yields an empty File rather than a path outside the parent.
            EXPECT_EQ (child, juce::File()) << c.name;
            EXPECT_FALSE (isSafePathName (c.name)) << c.name;
        }
        else
        {
            // An accepted name becomes a direct child of the parent, with its name unchanged.
            EXPECT_EQ (child.getParentDirectory(), parent) << c.name;
            EXPECT_EQ (child.getFileName(), c.name) << c.name;
        }

        if (c.outcome == accepted)
            EXPECT_EQ (newFolder, child) << c.name;
        else
            EXPECT_EQ (newFolder, juce::File()) << c.name;

        // No case may resolve to the home folder or to the parent's own parent.
        EXPECT_NE (child, juce::File ("~")) << c.name;
        EXPECT_NE (child, parent.getParentDirectory()) << c.name;
    }
}

TEST (PresetPaths, NoParentNoChild)
{
    // With an empty parent, neither join gives a file.
    EXPECT_EQ (safeChildFile (juce::File(), "Keys"), juce::File());
    EXPECT_EQ (safeNewFolder (juce::File(), "Keys"), juce::File());
}

TEST (PresetPaths, CleanFolderNames)
{
    // Trims blanks, removes '#', ',', '/', '\' and ':', and cuts the result to 128 characters.
    // "All Categories" cleans to "", although safeChildFile accepts it as a name.
    const struct { juce::String text, cleaned; } cases[] = {
        { "  All Categories  ",  "" },
        { "",                    "" },
        { "   ",                 "" },
        { "  Keys  ",            "Keys" },
        { "Pads#1",              "Pads1" },
        { "Drums, Vol. 1",       "Drums Vol. 1" },
        { "a/b\\c:d",            "abcd" },
        { " # ",                 "" },
        { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 128) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cleanFolderName (c.text), c.cleaned) << c.text;

    // A cleaned long name passes the join; the raw one did not.
    EXPECT_NE (safeChildFile (presetsRoot(), cleanFolderName (juce::String::repeatedString ("x", 300))), juce::File());
}

TEST (PresetPaths, NamesFromTheDiskAreTakenAsTheyAre)
{
    const auto root = presetsRoot();

    // Segments read from disk may start with '~' or '.', and one may be exactly "~". A ".." or "."
    // segment, an empty segment, or an empty path gives an empty File, whose full path is "".
    const struct { juce::String relative; juce::String expected; } cases[] = {
        { "Keys/a.qzp",   root.getFullPathName() + "/Keys/a.qzp" },
        { "~odd.qzp",     root.getFullPathName() + "/~odd.qzp" },
        { "~/x.qzp",      root.getFullPathName() + "/~/x.qzp" },
        { "Keys/.h.qzp",  root.getFullPathName() + "/Keys/.h.qzp" },
        { "../x.qzp",     "" },
        { "Keys/./x",     "" },
        { "Keys//x",      "" },
        { "",             "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (childAtRelativePath (root, c.relative).getFullPathName(), c.expected) << c.relative;

    // fileAtFullPath refuses a path starting with "~", a path containing "..", and a relative
    // path, but accepts a name that starts with "~" under an absolute folder.
    EXPECT_EQ (childAtRelativePath ({}, "a"), juce::File());
    EXPECT_EQ (fileAtFullPath ("~/x"), juce::File());
    EXPECT_EQ (fileAtFullPath (root.getFullPathName() + "/Keys/.."), juce::File());
    EXPECT_EQ (fileAtFullPath ("relative/x"), juce::File());
    EXPECT_EQ (fileAtFullPath (root.getFullPathName() + "/~x"), root.getChildFile ("./~x"));
}

// Every refusal names its reason.
TEST (PresetPaths, ARefusedNameSaysWhy)
{
    // Where several rules apply, one reason wins: " .. " also ends with a blank but is reported as
    // only dots and blanks. A device name is reported in capitals, so "Com³.qzp" names "COM³".
    const struct { juce::String name, reason; } cases[] = {
        { "~tilde",        "it starts with \"~\"" },
        { "a:b",           "it holds \"/\", \"\\\" or \":\"" },
        { "aux",           "Windows keeps \"AUX\" for a device" },
        { "con.x",         "Windows keeps \"CON\" for a device" },
        { juce::CharPointer_UTF8 ("Com\xc2\xb3.qzp"), juce::CharPointer_UTF8 ("Windows keeps \"COM\xc2\xb3\" for a device") },
        { "CONOUT$.qzp",   "Windows keeps \"CONOUT$\" for a device" },
        { "Pads.",         "it ends with a dot or a blank" },
        { " .. ",          "it is only dots and blanks" },
        { "tab\there",     "it holds a control character" },
        { juce::String::repeatedString ("a", 256), "it is too long" },
        { "Keys",          "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (whyNameIsRefused (c.name), c.reason) << c.name;

    // whyFolderNameIsRefused adds the browser's reserved names to the general rules, and device
    // names are still refused.
    EXPECT_EQ (whyFolderNameIsRefused ("Favorites"), "the browser shows \"Favorites\" as a list of its own");
    EXPECT_EQ (whyFolderNameIsRefused ("NUL"), "Windows keeps \"NUL\" for a device");
}
