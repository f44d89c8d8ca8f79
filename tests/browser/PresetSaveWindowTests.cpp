// The preset save window without a display: a temporary presets root, a
// recording save callback and message boxes answered by the test.

#include "browser/PresetSaveWindow.h"
#include "presets/PresetMetadata.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TavricFonts.h"

#include "EastAsianNames.h"
#include "GuiTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>
#include <vector>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Keeps each box until the test answers it.
    class FakeBoxes
    {
    public:
        // One pending box: its kind, texts and the callback the window expects to be called with
        // the answer.
        struct Box
        {
            MessageBoxKind kind;
            juce::String title, message;
            std::function<void (int)> onClose;
        };

        // Installs the recording opener and keeps the one it replaced; the destructor puts that
        // one back.
        FakeBoxes()
        {
            previous = setMessageBoxOpener ([this] (MessageBoxKind kind, const juce::String& title, const juce::String& message,
                                                    juce::Component*, std::function<void (int)> onClose)
                                            { boxes.push_back ({ kind, title, message, std::move (onClose) }); });
        }

        ~FakeBoxes() { setMessageBoxOpener (std::move (previous)); }

        // Answers the latest box; it is moved out and popped before onClose runs, so a box raised
        // by the callback is pushed onto the list after it. There must be a box pending.
        void answer (int result)
        {
            auto box = std::move (boxes.back());
            boxes.pop_back();
            box.onClose (result);
        }

        std::vector<Box> boxes;

    private:
        MessageBoxOpener previous;
    };

    // The results passed to onClose: 1 for OK, 0 for Cancel.
    constexpr int ok = 1, cancel = 0;
    // The bytes every save writes, so readBytes can tell a save from a file's earlier contents.
    const std::string presetBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kelvane/>\n";

    // Every file and folder below a folder, as paths relative to it.
    std::vector<juce::String> treeBelow (const juce::File& folder)
    {
        std::vector<juce::String> paths;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*",
                                                                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            paths.push_back (entry.getFile().getRelativePathFrom (folder));
        std::sort (paths.begin(), paths.end());
        return paths;
    }

    // A save window with a scratch presets root, a sibling folder outside the root, a recording
    // callback and answerable boxes.
    class SaveWindowTest : public ::testing::Test
    {
    protected:
        SaveWindowTest()
        {
            sandbox = juce::File ("~").getChildFile ("save-window").getNonexistentSibling();
            root = sandbox.getChildFile ("Presets");
            root.createDirectory();
            outside = sandbox.getChildFile ("Elsewhere");
            outside.createDirectory();

            // The parent is 960 x 530 and the window fills it on open; the layout and paint tests'
            // numbers follow from this size.
            parent.setSize (960, 530);
            parent.addChildComponent (window);
            window.setPresetsRoot (root);
        }

        ~SaveWindowTest() override
        {
            parent.removeChildComponent (&window);
            // Undoes any read-only flag below the scratch folder so deleteRecursively can remove
            // all of it.
            sandbox.setReadOnly (false, true);
            sandbox.deleteRecursively();
        }

        // Records each save and writes the preset, as the plug-in window's callback does.
        PresetSaveWindow::SaveCallback recorder()
        {
            // Records each save; with failWith set it then reports that text as a failure, else it
            // writes presetBody to the file the window chose.
            return [this] (const PresetSaveWindow::SaveDetails& d)
            {
                saves.push_back (d);
                if (failWith.isNotEmpty())
                    return juce::Result::fail (failWith);
                if (! d.file.replaceWithData (presetBody.data(), presetBody.size()))
                    return juce::Result::fail ("Could not write the preset file");
                return juce::Result::ok();
            };
        }

        void open (const juce::String& path = {}) { window.open (path, recorder()); }

        juce::File makePreset (const juce::String& relative)
        {
            auto file = root.getChildFile (relative);
            writeBytes (file, presetBody);
            return file;
        }

        // Selects the listed bank whose text matches, skipping the New Bank item; the synchronous
        // notification makes the window react before the next line, and no match fails the test.
        void chooseBank (const juce::String& text)
        {
            auto& chooser = window.getBankChooser();
            for (int i = 0; i < chooser.getNumItems(); ++i)
                if (chooser.getItemText (i) == text && chooser.getItemId (i) != PresetSaveWindow::newBankItemId)
                {
                    chooser.setSelectedId (chooser.getItemId (i), juce::sendNotificationSync);
                    return;
                }
            ADD_FAILURE() << "no bank item " << text;
        }

        void typeNewBank (const juce::String& text)
        {
            // Chooses the New Bank item, types the name and recomputes Save's state, since setText
            // with false sends no change message.
            window.getBankChooser().setSelectedId (PresetSaveWindow::newBankItemId, juce::sendNotificationSync);
            window.getNewBankEditor().setText (text, false);
            window.updateSaveEnabled();
        }

        void typeNewCategory (const juce::String& text)
        {
            window.getCategoryChooser().setSelectedId (PresetSaveWindow::newCategoryItemId, juce::sendNotificationSync);
            window.getNewCategoryEditor().setText (text, false);
            window.updateSaveEnabled();
        }

        // The item texts in list order, with any New item included.
        juce::StringArray itemTexts (juce::ComboBox& box)
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));
            return texts;
        }

        juce::File sandbox, root, outside;
        juce::Component parent;
        PresetSaveWindow window;
        FakeBoxes boxes;
        std::vector<PresetSaveWindow::SaveDetails> saves;
        juce::String failWith;
    };
}

//==============================================================================
// What opening fills in for the processor's current path.
TEST_F (SaveWindowTest, OpeningFillsNameBankAndCategoryFromThePath)
{
    root.getChildFile ("Drums/Kicks").createDirectory();
    root.getChildFile ("Drums/No Category").createDirectory();
    root.getChildFile ("Factory/Pads").createDirectory();

    struct Case { juce::String path, name, bank, category; };
    // Paths the window cannot place under the root give the defaults: empty, "(Init)", a relative
    // path, one starting with ~; a preset outside the root keeps its name only.
    const Case cases[] = {
        { "", "Custom Preset", "User", "No Category" },
        // The processor's path with no preset loaded: not a file of the host's working folder.
        { "(Init)", "Custom Preset", "User", "No Category" },
        { "Kicks/Big.qzp", "Custom Preset", "User", "No Category" },
        { makePreset ("Drums/Kicks/Big.qzp").getFullPathName(), "Big", "Drums", "Kicks" },
        { makePreset ("Top.qzp").getFullPathName(), "Top", "User", "No Category" },
        { makePreset ("Drums/Loose.qzp").getFullPathName(), "Loose", "Drums", "No Category" },
        { makePreset ("Factory/Pads/Warm.qzp").getFullPathName(), "Warm", "Factory", "Pads" },
        // A category with no folder yet is still offered.
        { root.getChildFile ("Drums/Snares/Tight.qzp").getFullPathName(), "Tight", "Drums", "Snares" },
        { outside.getChildFile ("Other.qzp").getFullPathName(), "Other", "User", "No Category" },
        // Compared ignoring case, as on the product's own platform.
        { root.getFullPathName().toUpperCase() + "/Drums/Kicks/Up.qzp", "Up", "Drums", "Kicks" },
        { "~/Presets/Drums/Kicks/Home.qzp", "Custom Preset", "User", "No Category" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Text left in the new bank field, which opening must clear, as checked below.
        window.getNewBankEditor().setText ("left over", false);
        open (c.path);

        EXPECT_TRUE (window.isOpen());
        // Open, the window fills its parent.
        EXPECT_EQ (window.getBounds(), parent.getLocalBounds());
        EXPECT_EQ (window.getNameEditor().getText(), c.name);
        EXPECT_EQ (window.getBankChooser().getText(), c.bank);
        EXPECT_EQ (window.getCategoryChooser().getText(), c.category);
        EXPECT_TRUE (window.getNewBankEditor().isEmpty());
        EXPECT_TRUE (window.getStatusText().isEmpty());
        EXPECT_TRUE (window.getSaveButton().isEnabled());

        if (c.category == "No Category")
        {
            // The default No Category is the fixed item, not a folder of that name.
            EXPECT_EQ (window.getCategoryChooser().getSelectedId(), PresetSaveWindow::noCategoryItemId);
        }
        window.close();
    }
}

TEST_F (SaveWindowTest, AFolderNamedLikeAFixedItemIsStillAFolder)
{
    // A real folder named like the fixed No Category item.
    const auto preset = makePreset ("Drums/No Category/Odd.qzp");
    open (preset.getFullPathName());

    auto& category = window.getCategoryChooser();
    EXPECT_EQ (category.getText(), "No Category");
    // An id above newCategoryItemId is a folder item, so the folder is selected, not the fixed
    // item.
    EXPECT_GT (category.getSelectedId(), PresetSaveWindow::newCategoryItemId);
    EXPECT_EQ (window.selectedCategory(), "No Category");

    window.saveClicked();
    // The preset's own file already exists, so Save asks first.
    ASSERT_EQ (boxes.boxes.size(), 1u);   // it exists: asks first
    boxes.answer (ok);
    ASSERT_EQ (saves.size(), 1u);
    EXPECT_EQ (saves[0].file, preset);

    // The fixed item itself is no category.
    open();
    chooseBank ("Drums");
    // With no path and bank Drums, the fixed item is chosen, and it gives an empty category: no
    // subfolder.
    EXPECT_EQ (category.getSelectedId(), PresetSaveWindow::noCategoryItemId);
    EXPECT_EQ (window.selectedCategory(), "");
}

TEST_F (SaveWindowTest, RatingTagsAndAuthorComeFromThePresetsMetadata)
{
    const auto preset = makePreset ("Drums/Kicks/Rated.qzp");
    // writePresetMetadata returns an empty string when it succeeds: rating 4, the tags and the
    // author.
    ASSERT_EQ (writePresetMetadata (preset, { 4, "punchy, dry", "Ann" }), "");

    open (preset.getFullPathName());
    EXPECT_EQ (window.getRatingSelector().getRating(), 4);
    EXPECT_EQ (window.getTagsEditor().getText(), "punchy, dry");
    EXPECT_EQ (window.getAuthorEditor().getText(), "Ann");

    // A preset without metadata, or none at all, clears them.
    for (const auto& path : { makePreset ("Plain.qzp").getFullPathName(), juce::String ("(Init)") })
    {
        open (path);
        EXPECT_EQ (window.getRatingSelector().getRating(), 0);
        EXPECT_TRUE (window.getTagsEditor().isEmpty());
        EXPECT_TRUE (window.getAuthorEditor().isEmpty());
    }
}

// Japanese, Chinese and Korean names, tags and authors are drawn as letters,
// as the browser draws them, not as the embedded face's empty boxes: read
// from the preset or typed.
TEST_F (SaveWindowTest, EastAsianTextIsDrawnInAFaceThatHasItsLetters)
{
    // The fields are fetched fresh each time through the window's accessors.
    const auto fields = [this]
    {
        return std::vector<PresetBrowserMetadataEditor*> { &window.getNameEditor(), &window.getTagsEditor(),
                                                           &window.getAuthorEditor() };
    };

    for (const auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);
        // For each language, images of each field are kept for its two texts, as read from a
        // preset and as typed.
        std::vector<juce::Image> read[2], typed[2];

        for (int i = 0; i < 2; ++i)
        {
            const auto text = i == 0 ? names.first : names.second;
            // Folders "0" and "1" keep the two presets apart.
            const auto preset = makePreset (juce::String (i) + "/" + text + ".qzp");
            ASSERT_EQ (writePresetMetadata (preset, { 0, text, text }), "");

            open (preset.getFullPathName());

            for (auto* field : fields())
            {
                EXPECT_EQ (field->getText(), text);
                read[i].push_back (paintToImage (*field));
            }

            // Typed into fields that held Latin text.
            open (makePreset ("Latin.qzp").getFullPathName());

            for (auto* field : fields())
            {
                // Selecting all and inserting at the caret replaces the Latin text as typing
                // would.
                field->selectAll();
                field->insertTextAtCaret (text);
            }

            // Lets work queued on the message loop finish before the fields are painted.
            runMessageLoop (30);

            for (auto* field : fields())
            {
                EXPECT_EQ (field->getText(), text);
                typed[i].push_back (paintToImage (*field));
            }
        }

        for (size_t f = 0; f < read[0].size(); ++f)
        {
            // Each field's images of the two different texts are compared with each other on a
            // white background.
            EXPECT_TRUE (drawnAsGlyphs (read[0][f], read[1][f], juce::Colours::white)) << "read, field " << f;
            EXPECT_TRUE (drawnAsGlyphs (typed[0][f], typed[1][f], juce::Colours::white)) << "typed, field " << f;
        }
    }

    // Latin text keeps the embedded face.
    open (makePreset ("Latin.qzp").getFullPathName());
    for (auto* field : fields())
    {
        field->selectAll();
        field->insertTextAtCaret ("Warm Pad");
    }
    runMessageLoop (30);

    // The typeface is compared by pointer with the embedded regular face.
    for (auto* field : fields())
        EXPECT_EQ (field->getFont().getTypefacePtr(), getOpenSansRegular());
}

TEST_F (SaveWindowTest, AMissingRootIsMadeOnOpening)
{
    // With the root deleted, opening must make it again; the factory folder is its child Factory.
    root.deleteRecursively();
    open();
    EXPECT_TRUE (root.isDirectory());
    EXPECT_EQ (window.getFactoryFolder(), root.getChildFile ("Factory"));
}

//==============================================================================
// The bank chooser: fixed names first, then the root's folders in file-name
// order; the category chooser: the fixed items, then the bank's folders.
TEST_F (SaveWindowTest, ChoosersOfferFoldersButNotWorkFoldersOrLinks)
{
    // Folders that test matching: "user" and "FACTORY" name the fixed banks in other case,
    // ".tavric-import-1a2b" is a work folder, and "Keys 9" and "Keys 10" test number order.
    for (auto name : { "Drums", "bass", "user", "FACTORY", ".tavric-import-1a2b", "Keys 10", "Keys 9" })
        root.getChildFile (name).createDirectory();
    root.getChildFile ("Drums/Kicks").createDirectory();
    root.getChildFile ("Drums/.tavric-rename-77").createDirectory();
    root.getChildFile ("Drums/Kicks 2").createDirectory();
    outside.getChildFile ("Linked").createDirectory();
    // A bank and a category that are links to folders outside the root; neither may be offered.
    ASSERT_TRUE (outside.getChildFile ("Linked").createSymbolicLink (root.getChildFile ("Linked"), true));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Drums/LinkedCategory"), true));
    // A file beside the banks, which is no folder.
    writeBytes (root.getChildFile ("NotAFolder.qzp"), presetBody);

    open();
    // New Bank first, then the fixed User and Factory with no second entry for "user" or
    // "FACTORY", then the folders ignoring case and with "Keys 9" before "Keys 10".
    EXPECT_EQ (itemTexts (window.getBankChooser()),
               juce::StringArray ({ "New Bank...", "User", "Factory", "bass", "Drums", "Keys 9", "Keys 10" }));

    chooseBank ("Drums");
    // The work folder and the link inside Drums are left out too.
    EXPECT_EQ (itemTexts (window.getCategoryChooser()),
               juce::StringArray ({ "No Category", "New Category...", "Kicks", "Kicks 2" }));
}

// Decided: a bank change keeps the category being typed, with its text;
// a chosen category stays chosen.
TEST_F (SaveWindowTest, ABankChangeKeepsTheCategoryChosenOrBeingTyped)
{
    root.getChildFile ("Drums/Kicks").createDirectory();
    root.getChildFile ("Keys").createDirectory();
    open();

    // A new category is typed before the bank changes.
    typeNewCategory ("Hats");
    chooseBank ("Drums");
    EXPECT_EQ (window.getCategoryChooser().getSelectedId(), PresetSaveWindow::newCategoryItemId);
    EXPECT_EQ (window.getNewCategoryEditor().getText(), "Hats");
    EXPECT_TRUE (window.getNewCategoryEditor().isVisible());
    EXPECT_EQ (window.selectedCategory(), "Hats");

    // The categories are now the new bank's.
    EXPECT_TRUE (itemTexts (window.getCategoryChooser()).contains ("Kicks"));

    // Id 3 is expected to be the Kicks folder in Drums, as the ASSERT checks.
    window.getCategoryChooser().setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (window.getCategoryChooser().getText(), "Kicks");
    EXPECT_FALSE (window.getNewCategoryEditor().isVisible());
    chooseBank ("Keys");
    // Keys has no Kicks folder, yet Kicks stays chosen.
    EXPECT_EQ (window.getCategoryChooser().getText(), "Kicks");
    EXPECT_EQ (window.selectedCategory(), "Kicks");
}

//==============================================================================
// Where a save goes, from the name, bank and category given.
TEST_F (SaveWindowTest, SaveDetailsAsTheFieldsGiveThem)
{
    root.getChildFile ("Drums/Kicks").createDirectory();

    struct Case
    {
        juce::String name;
        juce::String bank;           // an item's text, or "+text" for a new bank typed
        juce::String category;       // "", an item's text, or "+text" typed
        juce::String expectedFile;   // relative to the root
        juce::String expectedBank, expectedCategory;
    };

    // Names are trimmed and lose characters such as / : and *: "  a/b:c  " becomes "abc" and "+
    // Snares: new " becomes "Snares new"; a typed "factory" in any case is the Factory bank; a
    // name longer than 128 characters, even 100000, is cut to 128.
    const Case cases[] = {
        { "  a/b:c  ", "User", "", "User/abc.qzp", "User", "" },
        { "Lead", "+My*Bank ", "", "MyBank/Lead.qzp", "MyBank", "" },
        { "Lead", "+factory", "", "Factory/Lead.qzp", "Factory", "" },
        { "Lead", "+FACTORY", "+Pads", "Factory/Pads/Lead.qzp", "Factory", "Pads" },
        { "Lead 2", "Factory", "", "Factory/Lead 2.qzp", "Factory", "" },
        { "Big", "Drums", "Kicks", "Drums/Kicks/Big.qzp", "Drums", "Kicks" },
        { "Big #2", "Drums", "+ Snares: new ", "Drums/Snares new/Big #2.qzp", "Drums", "Snares new" },
        { juce::String::repeatedString ("n", 140), "User", "", "User/" + juce::String::repeatedString ("n", 128) + ".qzp",
          "User", "" },
        { juce::String::repeatedString ("m", 100000), "+" + juce::String::repeatedString ("b", 100000), "",
          juce::String::repeatedString ("b", 128) + "/" + juce::String::repeatedString ("m", 128) + ".qzp",
          juce::String::repeatedString ("b", 128), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " | " + c.bank + " | " + c.category);
        saves.clear();
        open();
        window.getNameEditor().setText (c.name, false);

        // A leading "+" marks a typed name; the rest is chosen from the list.
        if (c.bank.startsWith ("+"))
            typeNewBank (c.bank.substring (1));
        else
            chooseBank (c.bank);

        if (c.category.startsWith ("+"))
            typeNewCategory (c.category.substring (1));
        else if (c.category.isNotEmpty())
            window.getCategoryChooser().setText (c.category, juce::sendNotificationSync);

        window.updateSaveEnabled();
        EXPECT_TRUE (window.getSaveButton().isEnabled());

        // The details without saving: file, its folder, bank and category.
        const auto details = window.buildSaveDetails();
        EXPECT_EQ (details.file, root.getChildFile (c.expectedFile));
        EXPECT_EQ (details.folder, details.file.getParentDirectory());
        EXPECT_EQ (details.bank, c.expectedBank);
        EXPECT_EQ (details.category, c.expectedCategory);

        // The file does not exist yet, so no box is raised and the callback writes it; the window
        // then closes.
        window.saveClicked();
        EXPECT_TRUE (boxes.boxes.empty());
        ASSERT_EQ (saves.size(), 1u);
        EXPECT_EQ (saves[0].file, details.file);
        EXPECT_EQ (readBytes (details.file), presetBody);
        EXPECT_FALSE (window.isOpen());
    }
}

// Imports and renames make and remove folders in the root on other threads
// (and other instances do) while the window lists it.
TEST_F (SaveWindowTest, FoldersComingAndGoingWhileTheChoosersFill)
{
    std::atomic<bool> stop { false };
    // Creates and removes up to 7 banks, each with a category, and 5 work folders in the root as
    // fast as it can until stopped.
    std::thread churn ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto bank = root.getChildFile ("Churn " + juce::String (i % 7));
            const auto work = root.getChildFile (".tavric-import-" + juce::String (i % 5));
            bank.getChildFile ("Category").createDirectory();
            work.createDirectory();
            bank.deleteRecursively();
            work.deleteRecursively();
        }
    });

    // 200 openings while folders come and go: the list must still start with the fixed items and
    // never show a work folder.
    for (int round = 0; round < 200; ++round)
    {
        open();
        const auto banks = itemTexts (window.getBankChooser());
        ASSERT_GE (banks.size(), 3);
        EXPECT_EQ (banks[0], "New Bank...");
        EXPECT_EQ (banks[1], "User");
        EXPECT_EQ (banks[2], "Factory");
        for (const auto& b : banks)
            EXPECT_FALSE (b.startsWith (".tavric-")) << b;
        window.close();
    }

    // The thread is stopped and joined before the fixture deletes the scratch folder.
    stop = true;
    churn.join();
}

TEST_F (SaveWindowTest, RatingTagsAndAuthorGoIntoTheDetailsTrimmed)
{
    open();
    window.getRatingSelector().setRating (3);
    window.getTagsEditor().setText ("  warm, wide ", false);
    // A tab and blanks around the author, trimmed in the details.
    window.getAuthorEditor().setText ("\tBo ", false);

    const auto details = window.buildSaveDetails();
    EXPECT_EQ (details.rating, 3);
    EXPECT_EQ (details.tags, "warm, wide");
    EXPECT_EQ (details.author, "Bo");
    // The default name, since none was typed.
    EXPECT_EQ (details.name, "Custom Preset");
}

// No name typed as a bank or category may lead outside the presets root:
// such a name counts as none, Save stays disabled and nothing is written.
TEST_F (SaveWindowTest, NamesThatWouldLeaveTheRootCountAsEmpty)
{
    // Listings of the scratch folder and the whole home folder, compared at the end to show no
    // folder was made anywhere.
    const auto before = treeBelow (sandbox);
    const auto home = treeBelow (juce::File ("~"));

    // The name as cleaned, and why it is refused.
    const struct { juce::String typed, cleaned, reason; } refused[] = {
        { "..",          "..",          "it is only dots and blanks" },
        { ".",           ".",           "it is only dots and blanks" },
        { " .. ",        "..",          "it is only dots and blanks" },
        { "~",           "~",           "it starts with \"~\"" },
        { "~root",       "~root",       "it starts with \"~\"" },
        { "...",         "...",         "it is only dots and blanks" },
        { "a/..",        "a..",         "it ends with a dot or a blank" },
        { "All Presets", "All Presets", "the browser shows \"All Presets\" as a list of its own" },
    };

    // Each refused name is tried as a new bank and as a new category.
    for (const auto& name : refused)
        for (bool asBank : { true, false })
        {
            SCOPED_TRACE ((asBank ? "bank " : "category ") + name.typed.quoted());
            saves.clear();
            open();
            if (asBank)
                typeNewBank (name.typed);
            else
                typeNewCategory (name.typed);

            EXPECT_FALSE (window.getSaveButton().isEnabled());
            // A refused name counts as no name.
            EXPECT_EQ (asBank ? window.selectedBank() : window.selectedCategory(), "");

            // The status says why Save is disabled.
            const auto message = "\"" + name.cleaned + "\" cannot be " + (asBank ? "a bank name: " : "a category name: ") + name.reason;
            EXPECT_EQ (window.getStatusText(), message);

            // Even when asked directly, nothing is saved, and the box says why.
            window.saveClicked();
            EXPECT_TRUE (saves.empty());
            EXPECT_EQ (window.getStatusText(), message);
            ASSERT_EQ (boxes.boxes.size(), 1u);
            EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
            EXPECT_EQ (boxes.boxes[0].message, message);
            // OK closes the box; the window stays open.
            boxes.answer (ok);
            EXPECT_TRUE (window.isOpen());
        }

    // A refused category in a new bank folder leaves no bank folder either.
    EXPECT_EQ (treeBelow (sandbox), before);
    EXPECT_EQ (treeBelow (juce::File ("~")), home);
    // Nor is a Presets folder made beside the scratch folder.
    EXPECT_FALSE (sandbox.getParentDirectory().getChildFile ("Presets").exists());
}

TEST_F (SaveWindowTest, SaveIsEnabledOnlyWithANameABankAndATypedCategory)
{
    open();
    // The defaults give a name, the User bank and No Category, so Save starts enabled.
    EXPECT_TRUE (window.getSaveButton().isEnabled());

    window.getNameEditor().setText ("   ", false);
    window.updateSaveEnabled();
    EXPECT_FALSE (window.getSaveButton().isEnabled());

    window.getNameEditor().setText ("Pad", false);
    typeNewBank ("");
    EXPECT_FALSE (window.getSaveButton().isEnabled());
    typeNewBank ("*?");   // nothing left once cleaned
    EXPECT_FALSE (window.getSaveButton().isEnabled());
    typeNewBank ("Mine");
    EXPECT_TRUE (window.getSaveButton().isEnabled());

    // A blank category disables Save again even with a valid new bank.
    typeNewCategory (" ");
    EXPECT_FALSE (window.getSaveButton().isEnabled());
    typeNewCategory ("Soft");
    EXPECT_TRUE (window.getSaveButton().isEnabled());
}

// Save is enabled by a name that is not blank; what is left of it may still be nothing.
TEST_F (SaveWindowTest, ANameOfNothingButRemovedCharactersAsksForAName)
{
    // Names of nothing but removed characters and blanks: they are not blank, so Save is enabled,
    // but nothing is left once cleaned.
    for (const auto& name : { "<>|?", "  \"/\\  " })
    {
        SCOPED_TRACE (name);
        open();
        window.getNameEditor().setText (name, false);
        window.updateSaveEnabled();
        // Asked to save, the window refuses and says why.
        window.saveClicked();

        EXPECT_TRUE (saves.empty());
        EXPECT_EQ (window.getStatusText(), "Enter a preset name");
        ASSERT_EQ (boxes.boxes.size(), 1u);
        // A plain message box, not an OK/Cancel one.
        EXPECT_EQ (boxes.boxes[0].kind, MessageBoxKind::message);
        EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
        EXPECT_EQ (boxes.boxes[0].message, "Enter a preset name");
        boxes.answer (ok);
        EXPECT_TRUE (window.isOpen());
    }
    // No default User folder is made for a refused save.
    EXPECT_FALSE (root.getChildFile ("User").exists());
}

// A name Windows keeps for a device is refused for what it is.
TEST_F (SaveWindowTest, ADeviceNameIsRefusedSayingWhy)
{
    // Device names are matched ignoring case and reported in upper case: superscript digits after
    // COM and LPT count, and anything after a dot is ignored, so "aux.x" is AUX.
    const struct { juce::String typed; const char* field; juce::String device; } cases[] = {
        { "CON",                                    "preset", "CON" },
        { "nul",                                    "preset", "NUL" },
        { juce::CharPointer_UTF8 ("COM\xc2\xb9"),    "preset", juce::CharPointer_UTF8 ("COM\xc2\xb9") },
        { juce::CharPointer_UTF8 ("lpt\xc2\xb3"),    "preset", juce::CharPointer_UTF8 ("LPT\xc2\xb3") },
        { "CONIN$",                                 "preset", "CONIN$" },
        { "conout$",                                "bank",   "CONOUT$" },
        { juce::CharPointer_UTF8 ("Com\xc2\xb2"),    "bank",   juce::CharPointer_UTF8 ("COM\xc2\xb2") },
        { "aux.x",                                  "category", "AUX" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        saves.clear();
        open();

        if (juce::String (c.field) == "preset")
        {
            window.getNameEditor().setText (c.typed, false);
            window.updateSaveEnabled();
        }
        else if (juce::String (c.field) == "bank")
        {
            typeNewBank (c.typed);
        }
        else
        {
            typeNewCategory (c.typed);
        }

        window.saveClicked();

        // The message repeats the typed text as it stands and names the field it was typed in.
        const auto message = "\"" + c.typed + "\" cannot be a " + c.field + " name: Windows keeps \"" + c.device + "\" for a device";
        EXPECT_TRUE (saves.empty());
        EXPECT_EQ (window.getStatusText(), message);
        ASSERT_EQ (boxes.boxes.size(), 1u);
        EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
        EXPECT_EQ (boxes.boxes[0].message, message);
        boxes.answer (ok);
        EXPECT_TRUE (window.isOpen());
    }

    // Refused names make no folders.
    EXPECT_FALSE (root.getChildFile ("User").exists());
}

//==============================================================================
TEST_F (SaveWindowTest, AnExistingPresetIsOverwrittenOnlyAfterOk)
{
    const auto preset = makePreset ("Drums/Kicks/Big.qzp");
    writeBytes (preset, "old bytes");

    open (preset.getFullPathName());
    // The preset already exists, so Save asks before writing.
    window.saveClicked();

    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].kind, MessageBoxKind::okCancel);
    EXPECT_EQ (boxes.boxes[0].title, "Overwrite Preset");
    EXPECT_EQ (boxes.boxes[0].message, "A preset named \"Big\" already exists. Overwrite it?");

    // Cancel writes nothing and keeps the window open.
    boxes.answer (cancel);
    EXPECT_TRUE (saves.empty());
    EXPECT_EQ (readBytes (preset), "old bytes");
    EXPECT_TRUE (window.isOpen());

    // Asking again raises a new box; OK saves and closes.
    window.saveClicked();
    ASSERT_EQ (boxes.boxes.size(), 1u);
    boxes.answer (ok);
    ASSERT_EQ (saves.size(), 1u);
    EXPECT_EQ (saves[0].file, preset);
    EXPECT_EQ (readBytes (preset), presetBody);
    EXPECT_FALSE (window.isOpen());
}

TEST_F (SaveWindowTest, AnOverwriteAnsweredAfterTheWindowClosedWritesNothing)
{
    const auto preset = makePreset ("Drums/Big.qzp");
    writeBytes (preset, "old bytes");
    open (preset.getFullPathName());
    window.saveClicked();
    ASSERT_EQ (boxes.boxes.size(), 1u);

    // The window closes while the box is still open; answering OK afterwards must not write.
    window.close();
    boxes.answer (ok);
    EXPECT_TRUE (saves.empty());
    EXPECT_EQ (readBytes (preset), "old bytes");

    // Nor does it raise a box of its own behind the closed window.
    EXPECT_TRUE (boxes.boxes.empty()) << boxes.boxes.front().title << ": " << boxes.boxes.front().message;
    EXPECT_TRUE (window.getStatusText().isEmpty()) << window.getStatusText();
    EXPECT_FALSE (window.isOpen());
}

// A failed save always shows as failed, and the window stays.
TEST_F (SaveWindowTest, AFailingCallbackShowsItsTextAndTheWindowStays)
{
    // The callback records the save, then fails with "x".
    failWith = "x";
    open();
    window.saveClicked();

    // The callback ran once, so the failure text is its own.
    ASSERT_EQ (saves.size(), 1u);
    EXPECT_TRUE (window.isOpen());
    EXPECT_EQ (window.getStatusText(), "x");
    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
    EXPECT_EQ (boxes.boxes[0].message, "x");
}

TEST_F (SaveWindowTest, WithoutACallbackSavingIsNotConfigured)
{
    // Opened with an empty callback.
    window.open ({}, {});
    window.saveClicked();
    EXPECT_TRUE (window.isOpen());
    EXPECT_EQ (window.getStatusText(), "Preset saving is not configured");
    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
    EXPECT_EQ (boxes.boxes[0].message, "Preset saving is not configured");
}

// A file where the category folder should be: the folder cannot be made.
TEST_F (SaveWindowTest, AFolderThatCannotBeMadeIsAnError)
{
    root.getChildFile ("Drums").createDirectory();
    // A file stands where the category folder Snares would be made.
    writeBytes (root.getChildFile ("Drums/Snares"), "a file");

    open();
    chooseBank ("Drums");
    typeNewCategory ("Snares");
    window.saveClicked();

    EXPECT_TRUE (saves.empty());
    EXPECT_TRUE (window.isOpen());
    EXPECT_EQ (window.getStatusText(), "Could not create preset folder");
    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_EQ (boxes.boxes[0].message, "Could not create preset folder");
}

TEST_F (SaveWindowTest, AReadOnlyBankFolderGivesAnErrorNeverAClosedWindow)
{
    const auto bank = root.getChildFile ("Locked");
    bank.createDirectory();
    // A read-only bank; if a file can still be made in it, as for a user who writes anywhere, the
    // test is skipped.
    ASSERT_TRUE (bank.setReadOnly (true, false));
    if (bank.getChildFile ("probe").create().wasOk())
    {
        bank.setReadOnly (false, false);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }

    // Saving into the bank itself and into a new category below it.
    for (bool withCategory : { false, true })
    {
        SCOPED_TRACE (withCategory ? "new category" : "bank itself");
        saves.clear();
        open();
        chooseBank ("Locked");
        if (withCategory)
            typeNewCategory ("Soft");
        window.saveClicked();

        EXPECT_TRUE (window.isOpen());
        EXPECT_FALSE (window.getStatusText().isEmpty());
        ASSERT_EQ (boxes.boxes.size(), 1u);
        EXPECT_EQ (boxes.boxes[0].title, "Problem saving preset");
        boxes.answer (ok);
        // Nothing may be left in the bank: no preset, no category folder.
        EXPECT_TRUE (treeBelow (bank).empty());
    }
    bank.setReadOnly (false, false);
}

//==============================================================================
TEST_F (SaveWindowTest, PanelLayoutInTheWindowAndInASmallParent)
{
    open();
    // A 320 x 261 panel centred in 960 x 530: x = (960 - 320) / 2 = 320 and y = (530 - 261) / 2 =
    // 134.5, rounded down to 134.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (320, 134, 320, 261));

    const auto panel = window.getPanelBounds();
    // Save is 86 x 26, 14 in from the panel's right edge and 40 up from its bottom, leaving 14
    // below it.
    EXPECT_EQ (window.getSaveButton().getBounds(), juce::Rectangle<int> (panel.getRight() - 14 - 86, panel.getBottom() - 40, 86, 26));
    // Cancel sits 94 to the left: Save's 86 plus a gap of 8.
    EXPECT_EQ (window.getCancelButton().getBounds(), window.getSaveButton().getBounds().translated (-94, 0));
    EXPECT_EQ (window.getCloseButton().getBounds(), juce::Rectangle<int> (panel.getRight() - 32, panel.getY() + 6, 22, 22));
    // The name field starts 14 into the panel plus 76 for its label and is 320 - 28 - 76 = 216
    // wide, 49 below the panel's top.
    EXPECT_EQ (window.getNameEditor().getBounds(), juce::Rectangle<int> (334 + 76, 134 + 49, 320 - 28 - 76, 24));
    EXPECT_FALSE (window.getNewBankEditor().isVisible());

    // 28 higher for each new-name field shown.
    typeNewBank ("B");
    // One new-name field: 261 + 28 = 289 high, y = (530 - 289) / 2 = 120.5, rounded down to 120.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (320, 120, 320, 289));
    EXPECT_TRUE (window.getNewBankEditor().isVisible());
    EXPECT_EQ (window.getNewBankEditor().getY(), window.getBankChooser().getBottom() + 4);
    typeNewCategory ("C");
    // Both fields: 317 high, y = (530 - 317) / 2 = 106.5, rounded down to 106.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (320, 106, 320, 317));
    EXPECT_EQ (window.getNewCategoryEditor().getY(), window.getCategoryChooser().getBottom() + 4);
    EXPECT_EQ (window.getSaveButton().getBottom(), window.getPanelBounds().getBottom() - 14);

    // Never above 320, never below 260 x 300: a small parent keeps it at (8, 8).
    struct Case { int w, h; juce::Rectangle<int> expected; };
    // A small parent places the panel at (8, 8): 200 x 200 and 0 x 0 give the least size 300 x
    // 260; 330 x 300 gives 330 - 16 = 314 by 300 - 16 = 284; a huge parent centres 320 x 317 at
    // ((2000000 - 320) / 2, (2000000 - 317) / 2), rounded down.
    const Case cases[] = {
        { 200, 200, { 8, 8, 300, 260 } },
        { 0, 0, { 8, 8, 300, 260 } },
        { 330, 300, { 8, 8, 314, 284 } },
        { 2000000, 2000000, { 999840, 999841, 320, 317 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        window.setSize (c.w, c.h);
        EXPECT_EQ (window.getPanelBounds(), c.expected);
        EXPECT_LE (window.getPanelBounds().getHeight(), 320);
    }

    // Back to User and No Category the new-name fields go, so at 200 x 200 the panel is again the
    // least size.
    window.getBankChooser().setSelectedId (PresetSaveWindow::userBankItemId, juce::sendNotificationSync);
    window.getCategoryChooser().setSelectedId (PresetSaveWindow::noCategoryItemId, juce::sendNotificationSync);
    window.setSize (200, 200);
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (8, 8, 300, 260));
}

TEST_F (SaveWindowTest, PaintingDimsTheWindowAndDrawsThePanel)
{
    open();
    // The window fades in; the test waits up to 2000 for full alpha so the colours are not faded.
    runMessageLoopUntil ([&] { return window.getAlpha() >= 1.0f; }, 2000);
    const auto image = paintToImage (window);

    // (10, 10) lies outside the panel in the dimmed area; the other two pixels lie in the panel at
    // the default layout's position.
    EXPECT_TRUE (pixelIs (image, 10, 10, juce::Colours::black.withAlpha ((juce::uint8) 0x47), 2));
    EXPECT_TRUE (pixelIs (image, 320 + 150, 134 + 20, juce::Colour (0xfaf5f5f2), 3));
    EXPECT_TRUE (pixelIs (image, 320 + 150, 134 + 34, juce::Colour (0xffc8ccc8), 2));
}

TEST_F (SaveWindowTest, ClosingByButtonsKeysAndAClickOutsideThePanel)
{
    // Sends a mouse press to the window directly at a point in its own coordinates.
    const auto press = [&] (juce::Point<float> where)
    {
        window.mouseDown (mouseEventAt (window, where));
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool closes;
    };

    // The panel starts at (320, 134): (319, 200) is one pixel left of it and (330, 140) just
    // inside.
    const Case cases[] = {
        { "close button", [&] { window.getCloseButton().onClick(); }, true },
        { "Cancel", [&] { window.getCancelButton().onClick(); }, true },
        { "Escape", [&] { window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, true },
        { "Shift+Escape", [&] { window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)); }, false },
        { "Return", [&] { window.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, false },
        { "click outside", [&] { press ({ 5.0f, 5.0f }); }, true },
        { "click just outside", [&] { press ({ 319.0f, 200.0f }); }, true },
        { "click on the panel", [&] { press ({ 330.0f, 140.0f }); }, false },
        { "Escape in the tags", [&] { window.getTagsEditor().onEscapeKey(); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open();
        c.act();
        EXPECT_EQ (window.isOpen(), ! c.closes);
        EXPECT_TRUE (saves.empty());
    }

    // Closed twice is still closed.
    window.close();
    window.close();
    EXPECT_FALSE (window.isOpen());
}

//==============================================================================
TEST (RatingSelector, RatingAtEachPosition)
{
    struct Case { float x; int rating; };
    // No rating below x = 3; 1 from 3, then one more from 10.5 and every 10 after, up to 5; NaN
    // and minus infinity give 0, plus infinity 5.
    const Case cases[] = {
        { -1.0f, 0 }, { 2.9f, 0 }, { 3.0f, 1 }, { 10.4f, 1 }, { 10.5f, 2 }, { 20.49f, 2 }, { 20.5f, 3 },
        { 40.49f, 4 }, { 40.5f, 5 }, { 50.5f, 5 }, { 1.0e30f, 5 },
        { std::numeric_limits<float>::quiet_NaN(), 0 }, { -std::numeric_limits<float>::infinity(), 0 },
        { std::numeric_limits<float>::infinity(), 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetSaveWindow::RatingSelector::ratingAt (c.x), c.rating) << c.x;
}

TEST (RatingSelector, APressOnTheRatingClearsItADragDoesNot)
{
    PresetSaveWindow::RatingSelector selector;
    selector.setSize (200, 24);
    std::vector<int> changes;
    selector.onChange = [&] (int r) { changes.push_back (r); };

    // x = 15 lies on the second dot.
    const juce::Point<float> secondDot (15.0f, 12.0f);

    // A drag onto the current rating changes nothing and sends nothing; a press on it clears the
    // rating to 0.
    selector.setRating (2);
    selector.mouseDrag (mouseEventAt (selector, secondDot, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (selector.getRating(), 2);
    EXPECT_TRUE (changes.empty());

    selector.mouseDown (mouseEventAt (selector, secondDot));
    EXPECT_EQ (selector.getRating(), 0);

    // A press at 45 gives 5; a drag back to 25 gives 3.
    selector.mouseDown (mouseEventAt (selector, { 45.0f, 12.0f }));
    EXPECT_EQ (selector.getRating(), 5);
    selector.mouseDrag (mouseEventAt (selector, { 25.0f, 12.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (selector.getRating(), 3);

    // onChange ran exactly for the clear, 5 and 3; setRating (2) sent nothing.
    EXPECT_EQ (changes, (std::vector<int> { 0, 5, 3 }));

    // Out of range values are kept within 0 to 5.
    selector.setRating (9);
    EXPECT_EQ (selector.getRating(), 5);
    selector.setRating (-4);
    EXPECT_EQ (selector.getRating(), 0);
}

TEST (RatingSelector, FilledAndEmptyDots)
{
    PresetSaveWindow::RatingSelector selector;
    selector.setSize (60, 24);
    selector.setRating (2);
    const auto image = paintToImage (selector);

    // Dots at x = 3 + 10 i, y = 9.5, 5 x 5: the first two filled.
    EXPECT_TRUE (pixelIs (image, 5, 12, juce::Colour (0xff202020), 40));
    EXPECT_TRUE (pixelIs (image, 15, 12, juce::Colour (0xff202020), 40));
    // The third dot's middle stays nearly clear while its edge has ink.
    EXPECT_LT (image.getPixelAt (25, 12).getAlpha(), 40);   // an empty dot's middle
    EXPECT_GT (countInk (image, transparent, 8, { 23, 9, 6, 6 }), 0);
    // The empty dot's edge is no more opaque than alpha 0x73, with 4 allowed for blending.
    EXPECT_LE (image.getPixelAt (23, 12).getAlpha(), 0x73 + 4);
}

TEST (RoundedComboBox, WhiteBoxGreyOutlineAndChevron)
{
    PresetSaveWindow::RoundedComboBox box;
    box.setSize (120, 24);
    box.addItem ("Drums", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    const auto image = paintToImage (box);
    // (100, 4) is inside the white fill; (0, 12) is on the grey outline.
    EXPECT_TRUE (pixelIs (image, 100, 4, juce::Colours::white, 2));
    EXPECT_TRUE (pixelIs (image, 0, 12, juce::Colour (0xffa8aca8), 3));
    // The chevron: from (103, 10) down to (108, 14.5) and up to (113, 10).
    EXPECT_GT (countInk (image, juce::Colours::white, 60, { 102, 8, 13, 9 }), 6);
    // The areas below and above the chevron stay white.
    EXPECT_EQ (countInk (image, juce::Colours::white, 60, { 96, 18, 20, 4 }), 0);
    EXPECT_EQ (countInk (image, juce::Colours::white, 60, { 96, 2, 20, 6 }), 0);
    EXPECT_GT (countInk (image, juce::Colours::white, 60, { 4, 4, 60, 16 }), 0);   // the text
}
