// The platform layer's Windows branches, under Wine: the shell's public
// documents folder, reparse points and web addresses.

#include "platform/PlatformFolders.h"
#include "platform/WebBrowser.h"
#include "settings/GlobalSettings.h"

#include "FreshHome.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

using namespace tavric;

namespace
{
    // Asks the shell itself for the public documents folder, so the platform layer is checked
    // against a separate source; a failed call yields a default File, which the tests reject.
    juce::File shellPublicDocuments()
    {
        WCHAR buffer[MAX_PATH + 256] = {};
        // FALSE asks the shell not to create the folder, so a missing folder shows up as a failure
        // rather than being made here.
        return SHGetSpecialFolderPathW (nullptr, buffer, CSIDL_COMMON_DOCUMENTS, FALSE) ? juce::File (juce::String (buffer))
                                                                                         : juce::File();
    }
}

TEST (WindowsPlatform, DocumentsAreTheShellsPublicDocumentsFolder)
{
    const auto expected = shellPublicDocuments();
    // Without this check, an empty expected path could match an empty result and the test would
    // pass without checking anything.
    ASSERT_NE (expected, juce::File());

    const auto folder = platform::getPublicDocumentsFolder();
    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());
    // A root's parent is the root itself, so equality here would mean the folder is a drive's
    // root.
    EXPECT_NE (folder, folder.getParentDirectory()) << "never a drive's root";
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory));
}

TEST (WindowsPlatform, TheMakersFilesAreInThePublicDocumentsFolder)
{
    const auto maker = shellPublicDocuments().getChildFile ("Ovaltrix");
    GlobalSettings settings;

    // Each settings path is built from the shell's folder, so a wrong base folder fails all three
    // checks.
    EXPECT_EQ (settings.getBaseFolder(), maker);
    EXPECT_EQ (settings.getSettingsFolder(), maker.getChildFile ("Settings"));
    EXPECT_EQ (juce::File (settings.getGlobalSettingsFile()), maker.getChildFile ("Settings").getChildFile ("Ovaltrix.qzs"));

    // Every test program starts with notifications switched off there.
    EXPECT_FALSE (settings.getGlobalBool ("QZ-pn1", true));

    settings.setProductInt ("QZ-DarkMode", 1);
    ASSERT_TRUE (settings.saveProductSettings());
    // Product settings go to their own file beside the global one, and that file is read back from
    // disk.
    const auto written = maker.getChildFile ("Settings").getChildFile ("Kelvane.qzs").loadFileAsString();
    EXPECT_TRUE (written.contains ("QZ-DarkMode=\"1\"")) << written;
    // The saved file uses Windows line endings.
    EXPECT_TRUE (written.contains ("\r\n"));
}

// Wine 8 makes no symbolic links or junctions (its CreateSymbolicLinkW does
// nothing), so only the plain side is seen here.
TEST (WindowsPlatform, PlainFilesAndFoldersAreNoLinks)
{
    const auto scratch = juce::File (kelvane::testing::freshHome());
    const auto folder = scratch.getChildFile ("folder");
    const auto file = scratch.getChildFile ("file.txt");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("text"));

    // The missing path checks that a nonexistent file is also reported as no link, and that its
    // target is its own path.
    for (const auto& f : { folder, file, scratch.getChildFile ("missing") })
    {
        EXPECT_FALSE (platform::isLinkOrJunction (f)) << f.getFullPathName();
        EXPECT_EQ (platform::getLinkTarget (f).getFullPathName(), f.getFullPathName());
    }
}

TEST (WindowsPlatform, OnlyHttpAndHttpsAddressesAreOpened)
{
    struct Case
    {
        const char* address;
        bool opened;
    };

    const Case cases[] = {
        { "https://www.example.com/", true },
        { "http://www.example.com/page?x=1", true },
        { "file:///C:/Windows/notepad.exe", false },
        { "C:\\Windows\\notepad.exe", false },
        { "javascript:alert(1)", false },
        { "https://", false },
        { " https://www.example.com/", false },
        { "", false },
    };

    // Only what is refused is tried: an accepted address would start a browser.
    for (const auto& c : cases)
    {
        EXPECT_EQ (platform::isWebAddress (c.address), c.opened) << c.address;

        if (! c.opened)
        {
            // Refused addresses must also fail to open, so none of them starts a program.
            EXPECT_FALSE (platform::openWebAddress (c.address)) << c.address;
        }
    }
}
