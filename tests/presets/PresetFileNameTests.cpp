// File and folder names as a user's disk may hold them: bytes that are not
// UTF-8, dangling links, pipes. Raw trees are made and removed through POSIX
// and std::filesystem, never through JUCE's own listing.
#include "PresetFixture.h"

#include "platform/PlatformListing.h"
#include "settings/SafeXmlReader.h"
#include "ground/StrictUtf8.h"
#include "toolkit/ComboboxSubmenu.h"

#include <filesystem>
#include <map>
#include <set>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    namespace fs = std::filesystem;

    const std::string replacement = "\xef\xbf\xbd";

    struct NameCase
    {
        std::string bytes;
        std::string text;
        bool replaced;
    };

    class FileNameText : public ::testing::TestWithParam<NameCase> {};

    TEST_P (FileNameText, BecomesWellFormedTextOfTheBytesGiven)
    {
        const auto& c = GetParam();
        const auto text = platform::textFromFileSystemName (c.bytes.data(), c.bytes.size());

        EXPECT_EQ (text.toStdString(), c.text);
        EXPECT_EQ (platform::needsReplacement (c.bytes.data(), c.bytes.size()), c.replaced);
        EXPECT_TRUE (tavric::isStrictUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    INSTANTIATE_TEST_SUITE_P (Names, FileNameText, ::testing::Values (
        NameCase { "Pad.qzp", "Pad.qzp", false },
        NameCase { "Voil\xc3\xa0.qzp", "Voil\xc3\xa0.qzp", false },
        NameCase { "\xf0\x9f\x8e\xb9 Keys", "\xf0\x9f\x8e\xb9 Keys", false },
        NameCase { "Voil\xe0 lead for strings.qzp", "Voil" + replacement + " lead for strings.qzp", true },
        NameCase { "\xf0.QZP", replacement + ".QZP", true },
        NameCase { "\x80", replacement, true },
        NameCase { "a\xc0\xafz", "a" + replacement + replacement + "z", true },      // overlong '/'
        NameCase { "\xed\xa0\x80", replacement + replacement + replacement, true },  // a surrogate
        NameCase { "end\xe2\x82", "end" + replacement + replacement, true },         // cut short
        NameCase { std::string (32, '\xff'), [] { std::string s; for (int i = 0; i < 32; ++i) s += "\xef\xbf\xbd"; return s; }(), true }));

    TEST (FileNameText, NeverReadsPastTheLengthGiven)
    {
        // The lead byte promises three more; only one is given.
        const char bytes[] = { 'x', '\xf0', '\x9f', '\x8e', '\xb9' };
        EXPECT_EQ (platform::textFromFileSystemName (bytes, 3).toStdString(), "x" + replacement + replacement);
        EXPECT_TRUE (platform::textFromFileSystemName (bytes, 0).isEmpty());
    }

   #if ! JUCE_WINDOWS
    // Makes a file with these exact bytes as its path below the root, with its folders.
    void makeRawFile (const fs::path& root, const std::string& relative, const std::string& contents)
    {
        const auto path = root / fs::path (relative);
        fs::create_directories (path.parent_path());
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0) << relative;
        EXPECT_EQ (::write (fd, contents.data(), contents.size()), (ssize_t) contents.size());
        ::close (fd);
    }

    fs::path rawPath (const juce::File& file)  { return fs::path (file.getFullPathName().toStdString()); }

    // The names the library met on real disks, each with one preset below it.
    const char* const oddTree[] = {
        "Latin1/Voil\xe0 lead for strings.qzp",
        "\xf0.QZP/\xf0.QZP/Pad.qzp",
        "Caf\xe9/Keys/Soft.qzp",
        "Good/\x80\x80.qzp",
    };

    const std::string longFolder (32, '\xff');

    class OddNamesTest : public PresetBrowserTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserTest::SetUp();
            root = rawPath (presetsRoot());

            for (auto* name : oddTree)
                makeRawFile (root, name, presetText ("<PresetMetadata rating=\"3\"/>"));

            makeRawFile (root, ".tavric-\xf0/Hidden.qzp", presetText());
            makeRawFile (root, longFolder + "/Deep.qzp", presetText());
            makeRawFile (root, "Plain/Ok.qzp", presetText());
            fs::create_symlink (root / "Plain" / "gone.qzp", root / "Plain" / "Dangling.qzp");
            ASSERT_EQ (::mkfifo ((root / "Plain" / "Pipe.qzp").c_str(), 0644), 0);
        }

        void TearDown() override
        {
            browser.reset();
            std::error_code ignored;
            fs::remove_all (root, ignored);
            PresetBrowserTest::TearDown();
        }

        fs::path root;
    };

    TEST_F (OddNamesTest, TheListingTurnsEveryNameIntoTextAndSaysWhichWereReplaced)
    {
        const auto items = platform::listFolder (presetsRoot().getChildFile ("Plain"));
        juce::StringArray described;

        for (const auto& item : items)
            described.add (item.name + (item.isLink ? " link" : "") + (item.exists ? "" : " dangling")
                           + (item.isRegularFile ? " file" : "") + (item.isFolder ? " folder" : ""));

        described.sort (false);
        EXPECT_EQ (described, juce::StringArray ({ "Dangling.qzp link dangling", "Ok.qzp file", "Pipe.qzp" }));

        const auto latin = platform::listFolder (presetsRoot().getChildFile ("Latin1"));
        ASSERT_EQ (latin.size(), 1u);
        EXPECT_TRUE (latin[0].nameReplaced);
        EXPECT_EQ (latin[0].name.toStdString(), "Voil" + replacement + " lead for strings.qzp");
        EXPECT_TRUE (latin[0].isRegularFile);
        EXPECT_GT (latin[0].size, 0);
    }

    TEST_F (OddNamesTest, TheScannerListsEveryPresetWithAVisibleReplacementAndLeavesOutTheRest)
    {
        scan();

        juce::StringArray names;

        for (const auto& entry : browser->getEntries())
        {
            EXPECT_TRUE (tavric::isStrictUtf8 (entry.path.toRawUTF8(), entry.path.getNumBytesAsUTF8()));
            names.add (entry.bank + "|" + entry.name);
        }

        names.sort (false);
        const auto r = juce::String::fromUTF8 (replacement.c_str());
        juce::StringArray expected;
        for (const auto& name : { "Caf" + r + "|Soft", "Good|" + r + r, "Latin1|Voil" + r + " lead for strings",
                                  juce::String ("Plain|Ok"), juce::String ("Plain|Pipe"), r + ".QZP|Pad", juce::String().paddedRight (0xfffd, 32) + "|Deep" })
            expected.add (name);
        expected.sort (false);
        EXPECT_EQ (names, expected);
    }

    // The drop-down loads what it lists by path, so it does not enter a folder
    // whose name is not text; it lists such files for what they are.
    TEST_F (OddNamesTest, TheDropDownListsPresetsWithoutOverrunAndNoDanglingLink)
    {
        ComboboxSubmenu dropDown;
        dropDown.rootFolder = presetsRoot().getFullPathName();
        dropDown.rebuildMenu (false);

        juce::StringArray names;

        for (const auto& path : dropDown.getItemPaths())
            names.add (fileNameOf (path));

        names.sort (false);
        const auto r = juce::String::fromUTF8 (replacement.c_str());
        juce::StringArray expected;
        for (const auto& name : { r + r + ".qzp", "Voil" + r + " lead for strings.qzp", juce::String ("Ok.qzp"),
                                  juce::String ("Pipe.qzp") })
            expected.add (name);
        expected.sort (false);
        EXPECT_EQ (names, expected);
    }

    TEST_F (OddNamesTest, KeysOfFavouritesBelowAFolderAreFoundWithoutJucesListing)
    {
        scan();
        EXPECT_EQ (browser->findFavouriteKeysIn (presetsRoot().getFullPathName()).size(), 0);
        EXPECT_TRUE (browser->getBankPhoto (juce::String().paddedRight (0xfffd, 32)).isNull());
    }
    TEST_F (OddNamesTest, FoldersHoldingNamesThatAreNotTextAreDeletedWhole)
    {
        scan();
        const auto target = browser->resolveFolderTarget ("Latin1", {});
        ASSERT_EQ (browser->deletePresetFolder (target), "");
        browser->waitForScanAndApply (20000);
        EXPECT_FALSE (fs::exists (root / "Latin1"));

        EXPECT_TRUE (platform::deleteTree (presetsRoot().getChildFile ("Good")));
        EXPECT_FALSE (fs::exists (root / "Good"));
    }
   #endif
}

#if ! JUCE_WINDOWS
// Only a tree that is not there counts as deleted: one that cannot even be
// looked at (here a path longer than the system takes) is not.
TEST (TreeDeletion, APathThatCannotBeLookedAtIsNotReportedDeleted)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-never-made");
    EXPECT_TRUE (platform::deleteTree (missing));

    const auto tooLong = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (juce::String::repeatedString ("a", 5000));
    EXPECT_FALSE (platform::deleteTree (tooLong));
}
#endif

#if ! JUCE_WINDOWS
namespace
{
    // What is opened is what is checked: a pipe is refused at once, never
    // waited on, whatever a check before the open had seen.
    TEST (PlainFileReading, PipesAndFoldersAreRefusedAtOnceAndFilesReadUpToTheCap)
    {
        const auto folder = homeFolder().getChildFile ("plain-reading");
        fs::remove_all (rawPath (folder));
        folder.createDirectory();

        const auto pipe = folder.getChildFile ("Kelvane.fav");
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

        juce::MemoryBlock data;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (platform::readPlainFile (pipe, 100, data));
        EXPECT_EQ (SafeXmlReader::parseFile (pipe), nullptr);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
        EXPECT_FALSE (platform::readPlainFile (folder, 100, data));

        const auto file = folder.getChildFile ("a.qzp");
        writeBytes (file, "0123456789");
        ASSERT_TRUE (platform::readPlainFile (file, 100, data));
        EXPECT_EQ (data.toString(), "0123456789");
        ASSERT_TRUE (platform::readPlainFile (file, 4, data));
        EXPECT_EQ (data.getSize(), 5u);   // one past the cap: the file is larger

        // A file that holds more than its size said when it was opened (one
        // that grows meanwhile; the system's /proc files say 0) is read one
        // byte past the cap too, wherever the reads land, never taken as whole.
        const juce::File growing ("/proc/self/status");

        if (platform::getFileStamp (growing).isRegularFile && growing.getSize() == 0)
        {
            for (const size_t cap : { 1u, 2u, 3u, 64u, 200u })
            {
                ASSERT_TRUE (platform::readPlainFile (growing, cap, data)) << cap;
                EXPECT_EQ (data.getSize(), cap + 1) << cap;
            }
        }

        fs::remove_all (rawPath (folder));
    }
}
#endif

#if ! JUCE_WINDOWS
namespace
{
    // A listed preset that cannot be read is named, never exported empty.
    TEST_F (OddNamesTest, AnExportNamesThePresetsItCouldNotRead)
    {
        scan();
        browser->getSelection().bank = "Latin1";
        juce::StringArray paths;

        for (const auto& entry : browser->getEntries())
            if (entry.bank == "Latin1" || entry.bank == "Plain")
                paths.add (entry.path);

        const auto archive = homeFolder().getChildFile ("odd-names.zip");
        ASSERT_EQ (browser->exportPresetArchive (paths, archive), "");

        const auto r = juce::String::fromUTF8 (replacement.c_str());
        EXPECT_EQ (browser->getStatusText(), "Exported 1 presets; not exported, as they could not be read: Voil" + r + " lead for strings.qzp");

        juce::ZipFile zip (archive);
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_GT (zip.getEntry (0)->uncompressedSize, 0);
        archive.deleteFile();
    }
}
#endif

#if ! JUCE_WINDOWS
namespace
{
    // Such a file is listed, and an operation on it says why it cannot be done.
    TEST_F (OddNamesTest, OperationsOnANameThatIsNotTextSayWhy)
    {
        scan();
        const auto r = juce::String::fromUTF8 (replacement.c_str());
        const auto shown = presetsRoot().getFullPathName() + "/Latin1/Voil" + r + " lead for strings.qzp";

        int index = -1;

        for (size_t i = 0; i < browser->getEntries().size(); ++i)
            if (browser->getEntries()[i].path == shown)
                index = (int) i;

        ASSERT_GE (index, 0);
        EXPECT_EQ (browser->movePreset (shown, browser->resolveFolderTarget ("Plain", {})), platform::unreadableNameText);
        EXPECT_EQ (browser->deletePreset (shown), platform::unreadableNameText);
        EXPECT_EQ (browser->renamePreset (index, "Voila"), platform::unreadableNameText);
        EXPECT_TRUE (fs::exists (root / "Latin1" / "Voil\xe0 lead for strings.qzp"));
    }

    // New banks and new names follow the one rule imports follow.
    TEST_F (PresetBrowserTest, NamesWindowsCannotHoldAreRefusedForNewBanksAndRenames)
    {
        writePreset ("Keys/a.qzp");
        scan();

        for (const auto* name : { "CON", "nul", "COM1", "LPT9", "AUX.txt", "Pads.", "Pads. " })
        {
            EXPECT_NE (browser->createPresetLocation (browser->resolveFolderTarget (name, {}), true, false), "") << name;
            EXPECT_EQ (browser->renamePresetFolder (browser->resolveFolderTarget ("Keys", {}), name), "Choose a valid folder name") << name;
        }

        EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    }
}
#endif

#if ! JUCE_WINDOWS
namespace
{
    // Names that read as the same text: two that are not text and differ in
    // their bytes, one of them in letter case only, and one that is not text
    // beside a real name holding U+FFFD. Each is a preset of its own.
    class SameTextNamesTest : public PresetBrowserTest
    {
    protected:
        void SetUp() override
        {
            PresetBrowserTest::SetUp();
            root = rawPath (presetsRoot());

            for (const auto* name : { "a\xe0.qzp", "a\xe1.qzp", "A\xe0.qzp", "x\xff.qzp", "x\xef\xbf\xbd.qzp" })
                makeRawFile (root, std::string ("Bank/") + name, presetText ("<PresetMetadata author=\"" + hexOf (name) + "\"/>"));
        }

        void TearDown() override
        {
            browser.reset();
            std::error_code ignored;
            fs::remove_all (root, ignored);
            PresetBrowserTest::TearDown();
        }

        static std::string hexOf (const std::string& bytes)
        {
            return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0).toStdString();
        }

        fs::path root;
    };

    TEST_F (SameTextNamesTest, EveryFileIsListedUnderAKeyOfItsOwnAndTheRefusalsHoldForEach)
    {
        scan();
        const auto& entries = browser->getEntries();
        ASSERT_EQ (entries.size(), 5u);

        std::set<juce::String> keys, paths, authors;
        const auto realName = presetsRoot().getFullPathName() + "/Bank/x" + juce::String::fromUTF8 (replacement.c_str()) + ".qzp";
        int realIndex = -1;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            keys.insert (entries[i].key);
            paths.insert (entries[i].path.toLowerCase());
            authors.insert (entries[i].author);
            EXPECT_TRUE (tavric::isStrictUtf8 (entries[i].path.toRawUTF8(), entries[i].path.getNumBytesAsUTF8()));

            if (entries[i].path == realName)
                realIndex = (int) i;
        }

        EXPECT_EQ (keys.size(), 5u);
        EXPECT_EQ (paths.size(), 5u) << "no two paths the same, letter case ignored";
        ASSERT_GE (realIndex, 0) << "the real name keeps its own path";
        EXPECT_TRUE (entries[(size_t) realIndex].nameIsText);
        // Metadata of the real file is not read for the other: only the real one's is (the rest cannot be reached).
        EXPECT_EQ (entries[(size_t) realIndex].author, juce::String (hexOf ("x\xef\xbf\xbd.qzp")));

        // A star on the real file is found once below its folder.
        browser->toggleFavourite (realIndex);
        EXPECT_EQ (browser->findFavouriteKeysIn (presetsRoot().getChildFile ("Bank").getFullPathName()),
                   juce::StringArray (entries[(size_t) realIndex].key));

        juce::StringArray exportPaths;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            exportPaths.add (entries[i].path);

            if ((int) i == realIndex)
                continue;

            const auto path = entries[i].path;
            EXPECT_FALSE (entries[i].nameIsText) << path;
            EXPECT_EQ (browser->movePreset (path, browser->resolveFolderTarget ("Other", {})), platform::unreadableNameText) << path;
            EXPECT_EQ (browser->deletePreset (path), platform::unreadableNameText) << path;
            EXPECT_EQ (browser->renamePreset ((int) i, "Renamed"), platform::unreadableNameText) << path;
        }

        browser->getSelection().bank = "Bank";
        const auto archive = homeFolder().getChildFile ("same-text.zip");
        ASSERT_EQ (browser->exportPresetArchive (exportPaths, archive), "");
        EXPECT_TRUE (browser->getStatusText().startsWith ("Exported 1 presets; not exported")) << browser->getStatusText();

        juce::ZipFile zip (archive);
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_EQ (zip.getEntry (0)->filename, "Bank/x" + juce::String::fromUTF8 (replacement.c_str()) + ".qzp");
        archive.deleteFile();

        for (const auto* name : { "a\xe0.qzp", "a\xe1.qzp", "A\xe0.qzp", "x\xff.qzp", "x\xef\xbf\xbd.qzp" })
            EXPECT_TRUE (fs::exists (root / "Bank" / name)) << hexOf (name);

        EXPECT_FALSE (fs::exists (root / "Other"));
    }

    TEST_F (SameTextNamesTest, TheListingGivesEachChildAPathOfItsOwnWhateverTheOrderOnDisk)
    {
        const auto items = platform::listFolder (presetsRoot().getChildFile ("Bank"));
        ASSERT_EQ (items.size(), 5u);
        std::map<std::string, juce::String> byBytes;

        for (const auto& item : items)
        {
            byBytes[item.native.substr (item.native.find_last_of ('/') + 1)] = item.file.getFileName();
            EXPECT_EQ (platform::pathIsText (item), ! item.nameReplaced);
        }

        const auto r = juce::String::fromUTF8 (replacement.c_str());
        EXPECT_EQ (byBytes["x\xef\xbf\xbd.qzp"], "x" + r + ".qzp");
        EXPECT_EQ (byBytes["x\xff.qzp"], "x" + r + " (FF).qzp");
        EXPECT_EQ (byBytes["a\xe1.qzp"], "a" + r + " (E1).qzp");

        // "A\xe0" and "a\xe0" differ in letter case only: the later in byte order gets a count.
        EXPECT_EQ (byBytes["A\xe0.qzp"], "A" + r + " (E0).qzp");
        EXPECT_EQ (byBytes["a\xe0.qzp"], "a" + r + " (E0) (2).qzp");
    }
}
#endif
