/*
 * Tests GlobalSettings, which keeps two attribute-only XML files, a maker-wide one and a product
 * one, in a settings folder below a maker folder in the test's fresh home. The reload calls, or a
 * getter on an instance that was never loaded, read a file; a missing file is created empty, and
 * what was read is never rewritten. A save re-reads the file, merges in this instance's changes
 * and replaces the file whole. Keys are sorted ignoring case on reload, and keys added later
 * follow in the order they were set. The tests cover exact output bytes, value parsing, malformed
 * and oversized files, instances on several threads, failed or cut-short saves, and where the
 * folders are placed.
 */
#include "settings/GlobalSettings.h"
#include "settings/SafeXmlReader.h"

#include "FreshHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <limits>
#include <random>
#include <thread>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // Every saved file begins with this declaration and a blank line, ended with CR LF. The tests
    // compare whole files byte for byte against it plus the expected root line.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    class GlobalSettingsTest : public ::testing::Test
    {
    protected:
        // Each test starts with no maker folder and no user-dirs file. The documents folder then
        // takes its default place, and nothing an earlier test wrote can be read.
        void SetUp() override
        {
            clearMakerFolder();
            homeFolder().getChildFile (".config/user-dirs.dirs").deleteFile();
        }
    };
}

TEST_F (GlobalSettingsTest, LivesBelowTheTestsOwnHome)
{
    // Guards every later test: if home were not the fresh test home, settings would be read and
    // written in a real user's folders.
    ASSERT_EQ (homeFolder().getFullPathName().toStdString(), freshHome());
    GlobalSettings settings;
    EXPECT_EQ (settings.getBaseFolder(), makerFolder());
    EXPECT_EQ (juce::File (settings.getGlobalSettingsFile()), globalSettingsFile());
    EXPECT_EQ (juce::File (settings.getProductSettingsFile()), productSettingsFile());
    EXPECT_EQ (juce::File (settings.getNewsCacheFile()), makerFolder().getChildFile ("Temp/News/Kelvane.qzn"));
}

TEST_F (GlobalSettingsTest, ConstructionTouchesNoFile)
{
    // Only reloads, saves and folder getters create anything; a bare constructor must leave the
    // disk alone.
    GlobalSettings settings;
    EXPECT_FALSE (makerFolder().exists());
}

TEST_F (GlobalSettingsTest, FirstReadCreatesEmptyFilesAndGivesDefaults)
{
    GlobalSettings settings;
    settings.reloadGlobalSettings();
    settings.reloadProductSettings();

    ASSERT_TRUE (globalSettingsFile().existsAsFile());
    ASSERT_TRUE (productSettingsFile().existsAsFile());
    // The created files are empty, not filled with a header or a root element.
    EXPECT_EQ (globalSettingsFile().getSize(), 0);
    EXPECT_EQ (productSettingsFile().getSize(), 0);

    // Empty files hold no keys, so every getter returns a default. The product getters called
    // without a default return true for bools and 0 for ints.
    EXPECT_TRUE (settings.getGlobalBool ("QZ-pn1", true));
    EXPECT_FALSE (settings.getGlobalBool ("QZ-LHMouse", false));
    EXPECT_TRUE (settings.getProductBool ("QZ-KelvaneCRT"));
    EXPECT_EQ (settings.getProductInt ("QZ-KelvanePalette"), 0);
    EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
    EXPECT_EQ (settings.getProductDouble ("Brightness", 0.0), 0.0);
}

TEST_F (GlobalSettingsTest, MakerFileIsWrittenByteForByteWithSortedKeys)
{
    {
        GlobalSettings settings;
        settings.reloadGlobalSettings();
        // Four keys are set on an empty file in an unsorted order, so the two saves below can tell
        // insertion order apart from sorted order.
        settings.setGlobalInt ("QZ-pn1", 0);
        settings.setGlobalInt ("QZ-LHMouse", 1);
        settings.setGlobalInt ("QZ-DarkMode", 0);
        settings.setGlobalInt ("QZ-AccelerateGUI", 1);
        settings.saveGlobalSettings();
    }

    // Keys added since the last load stand in the order they were added.
    EXPECT_EQ (readBytes (globalSettingsFile()),
               header + "<OVALTRIX_GLOBAL_SETTINGS QZ-pn1=\"0\" QZ-LHMouse=\"1\" QZ-DarkMode=\"0\" QZ-AccelerateGUI=\"1\"/>\r\n");

    // A fresh instance's reload sorts the keys ignoring case. Its save, with no changes, rewrites
    // them as AccelerateGUI, DarkMode, LHMouse, pn1, and the values read back unchanged.
    GlobalSettings other;
    other.reloadGlobalSettings();
    other.saveGlobalSettings();

    EXPECT_EQ (readBytes (globalSettingsFile()),
               header + "<OVALTRIX_GLOBAL_SETTINGS QZ-AccelerateGUI=\"1\" QZ-DarkMode=\"0\" QZ-LHMouse=\"1\" QZ-pn1=\"0\"/>\r\n");
    EXPECT_TRUE (other.getGlobalBool ("QZ-AccelerateGUI", false));
    EXPECT_FALSE (other.getGlobalBool ("QZ-pn1", true));
}

TEST_F (GlobalSettingsTest, ProductFileWrapsLongLinesAndWritesDoublesReadably)
{
    GlobalSettings settings;
    settings.reloadProductSettings();
    // Doubles are written readably: 1.0 keeps its decimal point rather than becoming 1, and 0.7
    // and -0.25 appear as they were set.
    settings.setProductDouble ("WindowSize", 1.0);
    settings.setProductDouble ("Brightness", 0.7);
    settings.setProductDouble ("Contrast", -0.25);
    settings.setProductInt ("QZ-KelvanePalette", 3);
    settings.setProductInt ("QZ-KelvaneCRT", 0);
    // The continuation line is indented to sit under the first attribute, just past the tag name.
    ASSERT_TRUE (settings.saveProductSettings());

    // Attributes wrap once a line holds more than 60 characters of them.
    EXPECT_EQ (readBytes (productSettingsFile()),
               header
               + "<Kelvane_GLOBAL_SETTINGS WindowSize=\"1.0\" Brightness=\"0.7\" Contrast=\"-0.25\" QZ-KelvanePalette=\"3\"\r\n"
                 "                         QZ-KelvaneCRT=\"0\"/>\r\n");

    // A new instance reads the wrapped file back, so the line break between attributes does not
    // disturb parsing.
    GlobalSettings reader;
    reader.reloadProductSettings();
    EXPECT_EQ (reader.getProductDouble ("Brightness", 0.0), 0.7);
    EXPECT_EQ (reader.getProductInt ("QZ-KelvanePalette"), 3);
    EXPECT_FALSE (reader.getProductBool ("QZ-KelvaneCRT"));
}

TEST_F (GlobalSettingsTest, ReadsValuesTheWayTheFileLayerDoes)
{
    // Each stored string is read both ways. As a bool, "1", "yes", "True", "T" and a space-led "y"
    // are true, while "2", "0", "no", empty text and "-3x" are false. As an int, only the leading
    // number counts, so "-3x" gives -3 and words give 0.
    struct Case { const char* stored; bool asBool; int asInt; };
    const Case cases[] = {
        { "1", true, 1 }, { "yes", true, 0 }, { "True", true, 0 }, { "  y", true, 0 }, { "T", true, 0 },
        { "2", false, 2 }, { "0", false, 0 }, { "no", false, 0 }, { "", false, 0 }, { "-3x", false, -3 },
    };

    for (const auto& c : cases)
    {
        // Each case writes a fresh file, and a fresh instance reads it, so no earlier case's value
        // carries over.
        writeBytes (productSettingsFile(), header + "<Kelvane_GLOBAL_SETTINGS Key=\"" + c.stored + "\"/>\r\n");
        GlobalSettings settings;
        settings.reloadProductSettings();
        EXPECT_EQ (settings.getProductBool ("Key"), c.asBool) << c.stored;
        EXPECT_EQ (settings.getProductInt ("Key"), c.asInt) << c.stored;
        // "key" differs from the stored "Key" only in case, so it is not found, and the product
        // bool default, true, comes back every time.
        EXPECT_EQ (settings.getProductBool ("key"), true) << "keys match with their case";
    }
}

TEST_F (GlobalSettingsTest, ReloadSortsIgnoringCaseAndNewKeysGoLast)
{
    // The keys are stored out of order and in mixed case. Reload sorts them to A, b, c. B0 is new,
    // so it goes after them; b is already known, so it keeps its sorted place and only its value
    // changes to 5.
    writeBytes (productSettingsFile(), header + "<Kelvane_GLOBAL_SETTINGS b=\"2\" A=\"1\" c=\"3\"/>\r\n");

    GlobalSettings settings;
    settings.reloadProductSettings();
    settings.setProductInt ("B0", 9);
    settings.setProductInt ("b", 5);
    ASSERT_TRUE (settings.saveProductSettings());

    EXPECT_EQ (readBytes (productSettingsFile()),
               header + "<Kelvane_GLOBAL_SETTINGS A=\"1\" b=\"5\" c=\"3\" B0=\"9\"/>\r\n");
}

TEST_F (GlobalSettingsTest, MalformedFilesGiveDefaultsAndAreOnlyReplacedBySaving)
{
    // The cases are text that is not XML, an unclosed tag, a value defined through an entity
    // declaration, a few raw bytes that do not make text, and an empty file. Each must read as
    // having no keys.
    const std::string malformed[] = {
        "not xml at all",
        "<Kelvane_GLOBAL_SETTINGS WindowSize=\"1.5\"",
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"1.5\">]><Kelvane_GLOBAL_SETTINGS WindowSize=\"&a;\"/>",
        std::string ("\xff\xfe\x00<", 4),
        "",
    };

    for (const auto& text : malformed)
    {
        writeBytes (productSettingsFile(), text);

        GlobalSettings settings;
        settings.reloadProductSettings();
        EXPECT_EQ (settings.getProductDouble ("WindowSize", 1.0), 1.0);
        EXPECT_EQ (readBytes (productSettingsFile()), text) << "reading never rewrites a file";

        // A save over a file that could not be read starts from no keys. The result therefore
        // holds only the one change, under the expected root name.
        settings.setProductDouble ("WindowSize", 1.25);
        ASSERT_TRUE (settings.saveProductSettings());
        EXPECT_EQ (readBytes (productSettingsFile()),
                   header + "<Kelvane_GLOBAL_SETTINGS WindowSize=\"1.25\"/>\r\n");
    }
}

TEST_F (GlobalSettingsTest, ForeignRootKeepsItsNameAndLosesItsChildren)
{
    // The root has another name and holds a child element and text. Only the root's attributes are
    // read; the save keeps the root's name but drops the child and the text.
    writeBytes (globalSettingsFile(), header + "<OTHER_ROOT QZ-pn1=\"0\"><child a=\"1\"/>text</OTHER_ROOT>\r\n");

    GlobalSettings settings;
    settings.reloadGlobalSettings();
    EXPECT_FALSE (settings.getGlobalBool ("QZ-pn1", true));
    settings.saveGlobalSettings();

    EXPECT_EQ (readBytes (globalSettingsFile()), header + "<OTHER_ROOT QZ-pn1=\"0\"/>\r\n");
}

TEST_F (GlobalSettingsTest, OneInstanceKeepsWhatAnotherWroteWhenItReloadsFirst)
{
    // The second instance reloads after the first one has saved, so its own save starts from a
    // file that already holds the first key.
    GlobalSettings first, second;

    first.reloadGlobalSettings();
    first.setGlobalInt ("QZ-LHMouse", 1);
    first.saveGlobalSettings();

    second.reloadGlobalSettings();
    second.setGlobalInt ("QZ-DarkMode", 1);
    second.saveGlobalSettings();

    GlobalSettings reader;
    reader.reloadGlobalSettings();
    EXPECT_TRUE (reader.getGlobalBool ("QZ-LHMouse", false));
    EXPECT_TRUE (reader.getGlobalBool ("QZ-DarkMode", false));
}

TEST_F (GlobalSettingsTest, TwoInstancesThatReadBeforeEitherSavesKeepBothKeys)
{
    // Both instances read the empty file before either saves. The second save still keeps the
    // first instance's key, so what a save writes is the file's current keys merged with this
    // instance's changes.
    GlobalSettings first, second;
    first.reloadGlobalSettings();
    second.reloadGlobalSettings();

    first.setGlobalInt ("QZ-LHMouse", 1);
    second.setGlobalInt ("QZ-DarkMode", 1);
    first.saveGlobalSettings();
    second.saveGlobalSettings();

    GlobalSettings reader;
    reader.reloadGlobalSettings();
    EXPECT_TRUE (reader.getGlobalBool ("QZ-LHMouse", false));
    EXPECT_TRUE (reader.getGlobalBool ("QZ-DarkMode", false));
}

TEST_F (GlobalSettingsTest, AFileThatCannotBeReadAtSaveTimeKeepsWhatWasKnownOfIt)
{
    // The instance first reads keys A and B.
    writeBytes (productSettingsFile(), header + "<Kelvane_GLOBAL_SETTINGS A=\"1\" B=\"2\"/>\r\n");

    GlobalSettings settings;
    settings.reloadProductSettings();

    // Damaged by someone else between the read and the save.
    writeBytes (productSettingsFile(), "not xml at all");
    settings.setProductInt ("C", 3);
    // The file is unreadable when the save runs, so the save falls back on the keys this instance
    // last read, A and B, and adds C after them.
    ASSERT_TRUE (settings.saveProductSettings());

    EXPECT_EQ (readBytes (productSettingsFile()), header + "<Kelvane_GLOBAL_SETTINGS A=\"1\" B=\"2\" C=\"3\"/>\r\n");
}

TEST_F (GlobalSettingsTest, AChangeASaveCouldNotStoreIsStoredByTheNextSave)
{
    GlobalSettings settings;
    // getSettingsFolder is called for its effect of creating the settings folder, so that a folder
    // can be made where the product file belongs.
    settings.getSettingsFolder();
    const auto blocker = productSettingsFile().getChildFile ("keep.txt");
    writeBytes (blocker, "user data");

    settings.reloadProductSettings();
    settings.setProductInt ("QZ-KelvanePalette", 2);
    // A non-empty folder in the file's place cannot be replaced, so the save returns false. Once
    // the folder is gone, the next save still writes the change that was never stored.
    EXPECT_FALSE (settings.saveProductSettings());

    ASSERT_TRUE (productSettingsFile().deleteRecursively());
    EXPECT_TRUE (settings.saveProductSettings());

    GlobalSettings reader;
    reader.reloadProductSettings();
    EXPECT_EQ (reader.getProductInt ("QZ-KelvanePalette"), 2);
}

TEST_F (GlobalSettingsTest, AFailedProductSaveIsReported)
{
    GlobalSettings settings;
    // As above, the call creates the settings folder so the blocking folder can be made inside it.
    settings.getSettingsFolder();
    // A folder that is not empty stands where the file belongs.
    writeBytes (productSettingsFile().getChildFile ("keep.txt"), "user data");

    settings.reloadProductSettings();
    settings.setProductInt ("QZ-KelvanePalette", 2);
    EXPECT_FALSE (settings.saveProductSettings());
    // The refused save leaves the user's file inside the blocking folder as it was.
    EXPECT_EQ (readBytes (productSettingsFile().getChildFile ("keep.txt")), "user data");
}

TEST_F (GlobalSettingsTest, ASaveCutShortLeavesTheOldFileWhole)
{
    GlobalSettings settings;
    settings.reloadProductSettings();
    settings.setProductDouble ("WindowSize", 1.25);
    ASSERT_TRUE (settings.saveProductSettings());
    const auto before = readBytes (productSettingsFile());

    // Writes stop after 32 bytes, as on a full disk.
    const auto handler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 32;
    // 32 bytes are fewer than either file needs, so both saves below are cut short. The product
    // save's false result is checked; the global save's result is not.
    setrlimit (RLIMIT_FSIZE, &small);

    settings.setProductDouble ("Brightness", 0.25);
    const bool saved = settings.saveProductSettings();
    settings.setGlobalInt ("QZ-LHMouse", 1);
    settings.saveGlobalSettings();

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, handler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (readBytes (productSettingsFile()), before) << "not cut short";
    // A count of 2 means only the two settings files stand in the settings folder. Neither
    // cut-short save left a partial file beside them.
    EXPECT_EQ (settingsFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "and nothing left beside it";
}

TEST_F (GlobalSettingsTest, FoldersAreCreatedAgainAfterBeingDeleted)
{
    GlobalSettings settings;
    // Asking for the cache path creates its parent folder, as the first assertion shows. After the
    // temp folder is deleted, asking again returns the same path and makes the folder again, but
    // not the file.
    const juce::File cache (settings.getNewsCacheFile());
    ASSERT_TRUE (cache.getParentDirectory().isDirectory());

    ASSERT_TRUE (settings.getTempFolder().deleteRecursively());
    EXPECT_FALSE (cache.getParentDirectory().exists());

    EXPECT_EQ (juce::File (settings.getNewsCacheFile()), cache);
    EXPECT_TRUE (cache.getParentDirectory().isDirectory());
    EXPECT_FALSE (cache.exists());
}

TEST_F (GlobalSettingsTest, PresetsFolderIsAProductFolderInsideTheMakerFolder)
{
    GlobalSettings settings;
    const auto presets = settings.getPresetsFolder();

    EXPECT_TRUE (presets.isDirectory());
    EXPECT_TRUE (presets.isAChildOf (makerFolder()));
    EXPECT_EQ (presets.getFileName(), "Kelvane");
}

TEST_F (GlobalSettingsTest, ALinkedMakerFolderPutsEverythingInItsTarget)
{
    const auto target = homeFolder().getChildFile ("elsewhere/OvaltrixData");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (documentsFolder().createDirectory());
    // The maker folder is a link to a folder elsewhere. The base folder resolves to the link's
    // target, and the settings file is written inside the target.
    ASSERT_TRUE (target.createSymbolicLink (makerFolder(), true));

    GlobalSettings settings;
    settings.reloadGlobalSettings();
    settings.setGlobalInt ("QZ-pn1", 1);
    settings.saveGlobalSettings();

    EXPECT_EQ (settings.getBaseFolder(), target);
    EXPECT_TRUE (target.getChildFile ("Settings/Ovaltrix.qzs").existsAsFile());

    // deleteFile removes only the link, and the target's parent is then removed, so later tests
    // find neither.
    makerFolder().deleteFile();
    target.getParentDirectory().deleteRecursively();
}

TEST_F (GlobalSettingsTest, DocumentsFolderFollowsTheUsersFolderSettingButNeverTheRoot)
{
    const auto custom = homeFolder().getChildFile ("MyDocs");
    ASSERT_TRUE (custom.createDirectory());
    // The user-dirs file names a documents folder, and the maker folder is placed inside it.
    writeBytes (homeFolder().getChildFile (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/MyDocs\"\n");

    GlobalSettings settings;
    EXPECT_EQ (settings.getBaseFolder(), custom.getChildFile ("Ovaltrix"));

    // A documents folder of / is not used; the base folder moves under the system temp folder
    // instead. The same instance sees the change, so the user-dirs file is read again on each
    // call.
    writeBytes (homeFolder().getChildFile (".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/\"\n");
    const auto base = settings.getBaseFolder();
    EXPECT_NE (base.getParentDirectory(), juce::File ("/"));
    EXPECT_EQ (base.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));

    custom.deleteRecursively();
    base.deleteRecursively();
}

TEST (CopyWithSortedAttributes, KeepsTagAndValuesAndDropsChildren)
{
    // The attributes are set out of order and in mixed case, one value holds quotes, and a child
    // element is added.
    juce::XmlElement source ("ROOT");
    source.setAttribute ("zeta", "last");
    source.setAttribute ("Alpha", "first");
    source.setAttribute ("beta", "x=\"y\"");
    source.createNewChildElement ("child");

    // Sorting ignores case, so Alpha, beta, zeta is the order. The quoted value survives intact,
    // and the child element is not copied.
    const auto copy = copyWithSortedAttributes (source);

    ASSERT_EQ (copy->getNumAttributes(), 3);
    EXPECT_EQ (copy->getTagName(), "ROOT");
    EXPECT_EQ (copy->getAttributeName (0), "Alpha");
    EXPECT_EQ (copy->getAttributeName (1), "beta");
    EXPECT_EQ (copy->getAttributeName (2), "zeta");
    EXPECT_EQ (copy->getStringAttribute ("beta"), "x=\"y\"");
    EXPECT_EQ (copy->getNumChildElements(), 0);
}

TEST_F (GlobalSettingsTest, NumbersOutOfRangeReadAsTheirLimits)
{
    // Ints beyond int's range clamp to its limits, and an exponent too large turns a double into
    // infinity. Ints take only the leading digits, so "0.25e…" gives 0, "-1e999" gives -1 and
    // "3e-…" gives 3, while that last one reads as 0.0 as a double.
    struct Case { const char* stored; int asInt; double asDouble; };
    const Case cases[] = {
        { "4294967296", std::numeric_limits<int>::max(), 4294967296.0 },
        { "-99999999999999999999", std::numeric_limits<int>::min(), -1e20 },
        { "0.25e4294967296", 0, std::numeric_limits<double>::infinity() },
        { "-1e999", -1, -std::numeric_limits<double>::infinity() },
        { "3e-4294967296", 3, 0.0 },
    };

    for (const auto& c : cases)
    {
        writeBytes (productSettingsFile(), header + "<Kelvane_GLOBAL_SETTINGS Key=\"" + c.stored + "\"/>\r\n");
        GlobalSettings settings;
        // No reload is called; the getter reads the file itself on first use.
        EXPECT_EQ (settings.getProductInt ("Key"), c.asInt) << c.stored;
        EXPECT_EQ (settings.getProductDouble ("Key", 1.0), c.asDouble) << c.stored;
    }
}

TEST_F (GlobalSettingsTest, AFileWithOverlongUtf8IsNotReadSoItsRewriteStaysReadable)
{
    // The tag ends in an overlong "r" (C1 B2), which JUCE would decode and write back differently.
    writeBytes (productSettingsFile(), header + "<Kelvane_GLOBAL_SETTINGS\xc1\xb2 WindowSize=\"1.5\"/>\r\n");

    {
        GlobalSettings first;
        // A file with overlong UTF-8 in its tag reads as having no keys, so the stored 1.5 is not
        // seen.
        EXPECT_EQ (first.getProductDouble ("WindowSize", 1.0), 1.0);
        first.setProductInt ("QZ-KelvanePalette", 3);
        ASSERT_TRUE (first.saveProductSettings());
    }

    GlobalSettings next;
    EXPECT_EQ (next.getProductInt ("QZ-KelvanePalette"), 3);
    // The save replaced the file with one that the strict reader accepts, and the next instance
    // reads the new key from it.
    EXPECT_TRUE (tavric::SafeXmlReader::parseFile (productSettingsFile()) != nullptr);
}

TEST_F (GlobalSettingsTest, ALargeFileIsSortedWithTheFirstOfEachRepeatedName)
{
    // Names in a scrambled order, some repeated exactly and some in another case.
    std::vector<std::string> names;
    // 3000 distinct names are shuffled with a fixed seed. Then 500 of them are repeated with
    // another value and added again in upper case.
    for (int i = 0; i < 3000; ++i)
        names.push_back ("Key" + std::to_string (i));

    std::mt19937 random (7);
    std::shuffle (names.begin(), names.end(), random);

    std::string text = header + "<Kelvane_GLOBAL_SETTINGS";
    for (size_t i = 0; i < names.size(); ++i)
        text += " " + names[i] + "=\"" + std::to_string (i) + "\"";
    for (size_t i = 0; i < 500; ++i)
        text += " " + names[i] + "=\"repeat\" " + juce::String (names[i]).toUpperCase().toStdString() + "=\"upper" + std::to_string (i) + "\"";
    writeBytes (productSettingsFile(), text + "/>\r\n");

    GlobalSettings settings;
    const auto* document = settings.reloadProductSettings();
    // 3000 names plus 500 upper-case ones. The 500 exact repeats do not add attributes, so only
    // the first occurrence of a name is kept.
    ASSERT_EQ (document->getNumAttributes(), 3500);

    for (int i = 1; i < document->getNumAttributes(); ++i)
        ASSERT_LE (document->getAttributeName (i - 1).compareIgnoreCase (document->getAttributeName (i)), 0) << i;

    // Every original name keeps the value of its first appearance, its position, never "repeat".
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ (document->getStringAttribute (names[i]), juce::String (i)) << names[i];

    // Equal ignoring case keeps document order: the lower-case name came first.
    const juce::String firstName (names[0]);
    const auto index = [&] (const juce::String& name)
    {
        for (int i = 0; i < document->getNumAttributes(); ++i)
            if (document->getAttributeName (i) == name)
                return i;
        return -1;
    };
    // The upper-case twin compares equal to its lower-case name and lands right after it, because
    // the sort keeps document order among equals. Its value is that of the first upper-case set.
    EXPECT_EQ (index (firstName.toUpperCase()), index (firstName) + 1);
    EXPECT_EQ (document->getStringAttribute (firstName.toUpperCase()), "upper0");
}

TEST_F (GlobalSettingsTest, AFileAboveTheAttributeCapReadsAsEmptyAndIsLeftAlone)
{
    std::string text = header + "<Kelvane_GLOBAL_SETTINGS QZ-KelvanePalette=\"2\"";
    // One real key plus exactly maximumAttributesPerElement more puts the element one above the
    // cap. The whole file is then refused, and the real key reads as its default of 0.
    for (int i = 0; i < tavric::SafeXmlReader::maximumAttributesPerElement; ++i)
        text += " k=\"0\"";
    writeBytes (productSettingsFile(), text + "/>\r\n");

    GlobalSettings settings;
    EXPECT_EQ (settings.getProductInt ("QZ-KelvanePalette"), 0);
    // The expected size is the written text plus the 4 bytes of the closing tag end and CR LF, so
    // the file is left exactly as written.
    EXPECT_EQ (readBytes (productSettingsFile()).size(), text.size() + 4);
}

TEST_F (GlobalSettingsTest, InstancesOnTwoThreadsReadAndWriteAtOnce)
{
    writeBytes (globalSettingsFile(), header + "<OVALTRIX_GLOBAL_SETTINGS QZ-LHMouse=\"1\"/>\r\n");
    // A key neither thread writes sits in the file from the start. Reading it as false would mean
    // a reload saw an empty or partly written file.
    std::atomic<int> failures { 0 };

    const auto work = [&] (const char* key)
    {
        GlobalSettings settings;

        for (int i = 0; i < 200; ++i)
        {
            settings.reloadGlobalSettings();
            // Each thread toggles its own key on every round, so every save changes the file.
            settings.setGlobalInt (key, i & 1);
            settings.saveGlobalSettings();

            // The file is swapped in whole, so a read sees some complete version of it.
            if (! settings.getGlobalBool ("QZ-LHMouse", false))
                ++failures;
        }
    };

    std::thread a (work, "QZ-DarkMode"), b (work, "QZ-AccelerateGUI");
    a.join();
    b.join();
    EXPECT_EQ (failures.load(), 0);
}

TEST_F (GlobalSettingsTest, ReloadingBothAtOnceReadsWhatTheTwoReloadsRead)
{
    GlobalSettings reader;
    // The combined reload creates both files, as the two separate reloads would.
    reader.reloadBothSettings();
    ASSERT_TRUE (globalSettingsFile().existsAsFile());
    ASSERT_TRUE (productSettingsFile().existsAsFile());
    EXPECT_FALSE (reader.getGlobalBool ("QZ-LHMouse", false));

    // A change of the reader's own that it never saved is dropped by the reload.
    reader.setProductDouble ("Contrast", 0.4);

    GlobalSettings writer;
    writer.reloadBothSettings();
    writer.setGlobalInt ("QZ-LHMouse", 1);
    writer.saveGlobalSettings();
    writer.setProductDouble ("WindowSize", 1.5);
    ASSERT_TRUE (writer.saveProductSettings());

    reader.reloadBothSettings();
    EXPECT_TRUE (reader.getGlobalBool ("QZ-LHMouse", false));
    EXPECT_EQ (reader.getProductDouble ("WindowSize", 1.0), 1.5);
    // Contrast was set by the reader but never saved. The reload drops it, and the default comes
    // back.
    EXPECT_EQ (reader.getProductDouble ("Contrast", 0.0), 0.0);

    // An instance that reloads each file separately must agree with the combined reload on both
    // values.
    GlobalSettings separate;
    separate.reloadGlobalSettings();
    separate.reloadProductSettings();
    EXPECT_EQ (separate.getGlobalBool ("QZ-LHMouse", false), reader.getGlobalBool ("QZ-LHMouse", false));
    EXPECT_EQ (separate.getProductDouble ("WindowSize", 1.0), reader.getProductDouble ("WindowSize", 1.0));
}
