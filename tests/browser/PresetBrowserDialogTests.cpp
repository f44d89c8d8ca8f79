// The browser panel's actions and their dialogs, on a panel that is not
// shown: the texts and titles of the boxes, the questions asked before
// anything is deleted or replaced, the choosers of import, export and bank
// photo, revealing a preset's folder, the preset list's columns as pixels,
// what a press on a preset row does by column, and the header's drop-down
// bound to the browser.

#include "../presets/PresetFixture.h"

#include "browser/PresetBrowser.h"
#include "presets/PresetArchives.h"
#include "toolkit/MessageBoxes.h"

#include "GuiTestSupport.h"

#include <limits>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // A panel whose dialogs are recorded: every box (with its OK, for a
    // question) and every chooser, by kind.
    struct RecordingBrowser : public PresetBrowser
    {
        // One recorded message box. onOk is set only for an okCancel box, so a plain message has
        // none, and the tests use that to tell a question from a notice.
        struct Box
        {
            juce::String title, text;
            std::function<void()> onOk;
        };

        RecordingBrowser()
        {
            // Each chooser request is sorted by kind. The photo flag is checked first, then the
            // save-mode flag for export, and anything else counts as import. Only the latest
            // callback of each kind is kept, replacing any earlier one.
            getActions().setChooserLauncher ([this] (const ChooserRequest& request, FileChosen chosen)
            {
                if (request.photo)
                {
                    photoChosen = std::move (chosen);
                }
                else if ((request.flags & juce::FileBrowserComponent::saveMode) != 0)
                {
                    // For a save request, the starting point is the archive the export has already
                    // written; the export test checks that it exists.
                    exportArchive = request.startingPoint;
                    exportChosen = std::move (chosen);
                }
                else
                {
                    importChosen = std::move (chosen);
                }
            });
        }

        std::vector<Box> boxes;
        // A test answers a chooser by calling the callback with a file, or with an empty File to
        // cancel.
        FileChosen importChosen, exportChosen, photoChosen;
        juce::File exportArchive;

        // Answers the last box with OK.
        void ok()
        {
            ASSERT_FALSE (boxes.empty());
            ASSERT_TRUE (boxes.back().onOk != nullptr);
            // The callback is copied before it is called. Answering can push a new box, for
            // example the second question about a full bank, and that push may reallocate the
            // vector under a reference held to boxes.back().
            const auto onOk = boxes.back().onOk;
            onOk();
        }
    };

    class BrowserDialogTest : public PresetTest
    {
    protected:
        void SetUp() override
        {
            PresetTest::SetUp();

            // The previous opener is kept so that TearDown can put it back.
            previousOpener = setMessageBoxOpener ([this] (MessageBoxKind kind, const juce::String& title, const juce::String& text,
                                                          juce::Component*, std::function<void (int)> onClose)
            {
                // Boxes raised while no browser exists are dropped. This covers the moment between
                // resetting the browser and making a new one, and any answer given after the
                // browser is gone.
                if (browser == nullptr)
                    return;

                std::function<void()> onOk;

                if (kind == MessageBoxKind::okCancel)
                    onOk = [onClose] { if (onClose != nullptr) onClose (1); };

                browser->boxes.push_back ({ title, text, std::move (onOk) });
            });

            // The browser is made after the opener is installed, so its first box is already
            // recorded.
            browser = std::make_unique<RecordingBrowser>();
        }

        void TearDown() override
        {
            // The browser is destroyed before the opener is restored, so a box raised during
            // destruction still reaches the recorder, which finds browser null and drops it.
            browser.reset();
            setMessageBoxOpener (previousOpener);
            PresetTest::TearDown();
        }

        void scan()
        {
            browser->getLibrary().rescanPresets();
            // The wait is bounded. A scan that does not finish stops the test, as an ASSERT,
            // rather than letting it read half-built lists.
            ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
        }

        static juce::String path (const juce::String& relative)  { return presetsRoot().getChildFile (relative).getFullPathName(); }

        // Preset rows are indices into the entries. The names are sorted ignoring case, so the
        // result does not depend on the list's current sort.
        juce::StringArray listedNames() const
        {
            juce::StringArray names;
            const auto& library = browser->getLibrary();

            for (const auto row : library.getPresetRows())
                names.add (library.getEntries()[(size_t) row].name);

            names.sort (true);
            return names;
        }

        std::unique_ptr<RecordingBrowser> browser;

    private:
        MessageBoxOpener previousOpener;
    };

    // The header's drop-down as the browser sees it.
    struct FakeDropDown : juce::Component
    {
        // Stores the three callbacks the browser binds. Until they are set, nameProvider is empty.
        void setBrowserCallbacks (std::function<juce::String()> name, std::function<void (int)> step, std::function<void()> refresh)
        {
            nameProvider = std::move (name);
            stepHandler = std::move (step);
            refreshHandler = std::move (refresh);
        }

        // The browser always passes empty text with showAsIs and notify false, and these checks
        // hold it to that. What is shown is the display name of the path that nameProvider
        // returns, or "(unbound)" when the call comes before the callbacks are set, as the first
        // call does.
        void setCurrentPreset (const juce::String& text, bool showAsIs, bool notify)
        {
            EXPECT_EQ (text, "");
            EXPECT_FALSE (showAsIs);
            EXPECT_FALSE (notify);
            shown.add (nameProvider != nullptr ? displayNameOf (nameProvider()) : juce::String ("(unbound)"));
        }

        std::function<juce::String()> nameProvider;
        std::function<void (int)> stepHandler;
        std::function<void()> refreshHandler;
        juce::StringArray shown;
    };
}

//==============================================================================
TEST_F (BrowserDialogTest, ActionTextsAndTitles)
{
    // A read-only bank location beside the user's root.
    const auto vendor = makerFolder().getChildFile ("Vendor");
    // The Vendor location, with its bank Locked.qzp, is registered beside the default root. Its
    // preset is the one the factory cases pick.
    writeBytes (vendor.getChildFile ("Locked.qzp"), presetText());
    PresetLibraryProbe::locations (browser->getLibrary()).setDefault (presetsRoot().getFullPathName());
    PresetLibraryProbe::locations (browser->getLibrary()).add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    // The dotted name checks that a preset's shown name drops only the extension: "Soft.Pad".
    writePreset ("Keys/Soft.Pad.qzp");
    // An empty bank and an empty category, for the plain delete questions.
    presetsRoot().getChildFile ("Empty").createDirectory();
    presetsRoot().getChildFile ("Keys/Pads").createDirectory();
    scan();

    struct Case
    {
        const char* what;
        std::function<void()> select, act;
        juce::String title, text;
        // True when the box is a question, that is, when it has an OK.
        bool asks;
    };

    auto& b = *browser;
    // Returns a selector that also clears the current preset, so the "no preset" cases start with
    // none chosen.
    const auto selectBank = [&b] (const char* bank, const char* category = "")
    {
        return [&b, bank, category]
        {
            b.getLibrary().getSelection().bank = bank;
            b.getLibrary().getSelection().category = category;
            b.setCurrentPresetPath ({});
            b.getLibrary().updateListsAndStatus();
        };
    };

    const auto selectPreset = [&b] (const char* relative)
    {
        return [&b, relative]
        {
            const juce::String name (relative);
            // An absolute path, such as the Vendor preset, is taken as it stands. Anything else is
            // made relative to the presets root.
            b.setCurrentPresetPath (name.startsWith ("/") ? name : path (name));
        };
    };

    // The path is kept in a std::string that outlives cases, because selectPreset captures its
    // c_str() pointer.
    const auto locked = vendor.getChildFile ("Locked.qzp").getFullPathName().toStdString();
    const Case cases[] = {
        { "remove All Presets", selectBank ("All Presets"), [&b] { b.getActions().removeSelectedBank(); },
          "Preset Browser", "Select an editable bank first", false },
        { "remove Favorites", selectBank ("Favorites"), [&b] { b.getActions().removeSelectedBank(); },
          "Preset Browser", "Select an editable bank first", false },
        { "remove empty bank", selectBank ("Empty"), [&b] { b.getActions().removeSelectedBank(); },
          "Delete Bank", "Delete empty bank \"Empty\"?", true },
        { "remove full bank", selectBank ("Keys"), [&b] { b.getActions().removeSelectedBank(); },
          "Bank Not Empty", "This bank contains presets or folders. Delete it and all contents?", true },
        { "remove no category", selectBank ("Keys"), [&b] { b.getActions().removeSelectedCategory(); },
          "Preset Browser", "Select an editable category first", false },
        { "remove empty category", selectBank ("Keys", "Pads"), [&b] { b.getActions().removeSelectedCategory(); },
          "Delete Category", "Delete empty category \"Pads\"?", true },
        { "delete no preset", selectBank ("Keys"), [&b] { b.getActions().confirmDeleteSelectedPreset(); },
          "Preset Browser", "Select a preset first", false },
        { "delete factory", selectPreset (locked.c_str()), [&b] { b.getActions().confirmDeleteSelectedPreset(); },
          "Preset Browser", "Factory presets cannot be deleted", false },
        { "delete dotted", selectPreset ("Keys/Soft.Pad.qzp"), [&b] { b.getActions().confirmDeleteSelectedPreset(); },
          "Delete Preset", "Delete preset \"Soft.Pad\"?", true },
        { "move no preset", selectBank ("Keys"), [&b] { b.getActions().showMoveMenu(); },
          "Preset Browser", "Select a preset first", false },
        { "move factory", selectPreset (locked.c_str()), [&b] { b.getActions().showMoveMenu(); },
          "Preset Browser", "Factory presets cannot be moved", false },
        { "show no preset", selectBank ("Keys"), [&b] { b.getActions().showSelectedPresetInFolder(); },
          "Preset Browser", "Select a preset first", false },
        { "export All Presets", selectBank ("All Presets"), [&b] { b.getActions().exportSelectedBank(); },
          "Preset Browser", "Select a bank to export", false },
        { "export empty bank", selectBank ("Empty"), [&b] { b.getActions().exportSelectedBank(); },
          "Preset Browser", "No presets to export", false },
        { "new category in All Presets", selectBank ("All Presets"), [&b] { b.getLibrary().commitNewFolder (2, "Leads"); },
          "Preset Browser", "Select an editable bank first", false },
    };

    for (const auto& c : cases)
    {
        c.select();

        // A new bank's name being typed: every button's action drops it first.
        b.getInlineEditors().startNewFolder (1);
        ASSERT_EQ (b.getInlineEditors().getNewFolderKind(), 1) << c.what;
        b.boxes.clear();
        c.act();

        // Committing a new folder is itself the folder edit, so that case does not check that the
        // edit was dropped.
        if (juce::String (c.what) != "new category in All Presets")
        {
            EXPECT_EQ (b.getInlineEditors().getNewFolderKind(), 0) << c.what;
        }

        // The edit is ended in every case so the next case starts from the same state.
        b.getInlineEditors().endNewFolder (false);
        ASSERT_EQ (b.boxes.size(), 1u) << c.what;
        EXPECT_EQ (b.boxes[0].title, c.title) << c.what;
        EXPECT_EQ (b.boxes[0].text, c.text) << c.what;
        EXPECT_EQ (b.boxes[0].onOk != nullptr, c.asks) << c.what;

        // A message shows in the status too, and stays over a list update.
        if (! c.asks)
        {
            // The list rebuild must not overwrite a message that was just shown.
            b.getLibrary().updateListsAndStatus();
            EXPECT_EQ (b.getLibrary().getStatusText(), c.text) << c.what;
        }
    }

    // Nothing was answered: nothing changed.
    EXPECT_TRUE (presetsRoot().getChildFile ("Empty").isDirectory());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Soft.Pad.qzp").existsAsFile());
}

TEST_F (BrowserDialogTest, ABankWithContentsAsksTwiceAndAnAnswerAfterTheBrowserIsGoneDoesNothing)
{
    writePreset ("Keys/a.qzp");
    scan();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    browser->getActions().removeSelectedBank();
    // The first OK answers "Bank Not Empty" and raises a second question, "Delete Bank".
    browser->ok();
    ASSERT_EQ (browser->boxes.size(), 2u);
    EXPECT_EQ (browser->boxes[1].title, "Delete Bank");
    EXPECT_EQ (browser->boxes[1].text, "Delete bank \"Keys\"?");

    // The browser goes before the answer.
    const auto answer = browser->boxes[1].onOk;
    browser.reset();
    answer();
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());

    // Answered while it lives, the bank goes and the selection is emptied.
    browser = std::make_unique<RecordingBrowser>();
    scan();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    browser->getActions().removeSelectedBank();
    browser->ok();
    browser->ok();
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys").exists());
    // Deleting the bank rescans. Once that scan is applied, the selection falls back to "All
    // Presets".
    EXPECT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (browser->getLibrary().getSelection().bank, "All Presets");
}

TEST_F (BrowserDialogTest, ImportsThroughTheChooserAskBeforeReplacing)
{
    writePreset ("Keys/old.qzp");
    scan();
    // The archive is written beside the presets root, not inside it.
    const auto archive = writeZip (juce::File (path ("../keys.zip")), { { "Keys/new.qzp", presetText() } });

    browser->getActions().chooseImportArchive();
    ASSERT_TRUE (browser->importChosen != nullptr);

    // Cancelled chooser: nothing.
    browser->importChosen (juce::File());
    EXPECT_TRUE (browser->boxes.empty());

    browser->importChosen (archive);
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].title, "Overwrite Bank");
    EXPECT_EQ (browser->boxes[0].text, "Bank \"Keys\" already exists. Replace it with the imported bank?");
    // Until OK is given, the old bank is untouched.
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/old.qzp").existsAsFile());

    browser->ok();
    // The import runs on the worker. The library is busy as soon as OK is given and idle once the
    // task is done.
    EXPECT_TRUE (browser->getLibrary().isBusy());
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    EXPECT_FALSE (browser->getLibrary().isBusy());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/new.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/old.qzp").exists());
    EXPECT_EQ (browser->getLibrary().getSelection().bank, "Keys");

    // A "Favorites" archive becomes "Imported Presets".
    const auto favourites = writeZip (juce::File (path ("../fav.zip")), { { "Favorites/x.qzp", presetText() } });
    browser->boxes.clear();
    // importChosenArchive is called straight, without going through the chooser. No box is raised
    // here.
    browser->getActions().importChosenArchive (favourites);
    EXPECT_TRUE (browser->boxes.empty());
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Imported Presets/x.qzp").existsAsFile());
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Imported Presets");
}

TEST_F (BrowserDialogTest, ExportRunsOnTheWorkerAndHandsTheArchiveToTheChooser)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp");
    scan();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();

    browser->getActions().exportSelectedBank();
    // The archive is made on the worker before any chooser opens. The status then counts the
    // presets, here 2.
    EXPECT_TRUE (browser->getLibrary().isBusy());
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    EXPECT_EQ (browser->getLibrary().getStatusText(), "Exported 2 presets");
    ASSERT_TRUE (browser->exportChosen != nullptr);
    EXPECT_TRUE (browser->exportArchive.existsAsFile());

    // The chosen place gets the archive, copied on the worker.
    const auto chosen = juce::File (path ("../out.zip"));
    browser->exportChosen (chosen);
    // Copying to the chosen place is a second worker task. Afterwards the archive made first is
    // gone, and the copy holds one entry per preset.
    EXPECT_TRUE (browser->getLibrary().isBusy());
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    juce::ZipFile zip (chosen);
    EXPECT_EQ (zip.getNumEntries(), 2);
    EXPECT_FALSE (browser->exportArchive.exists());
    EXPECT_TRUE (browser->boxes.empty());
}

// An archive its own import would refuse is named as such when it is made,
// and what must be acted on stays shown: in a box, and in a status the next
// rebuild of the lists does not replace.
TEST_F (BrowserDialogTest, AnExportSaysWhichNamesItsImportRefusesAndTheNoteStaysUntilSeen)
{
    writePreset ("Odd/Fine.qzp");

    for (const auto* name : { "~tilde.qzp", "a:b.qzp", "aux.qzp", "con.x.qzp", "NUL.qzp" })
        writeBytes (presetsRoot().getChildFile ("Odd").getChildFile (juce::String ("./") + name), presetText());

    scan();
    ASSERT_EQ (browser->getLibrary().getEntries().size(), 6u);
    browser->getLibrary().getSelection().bank = "Odd";
    browser->getLibrary().updateListsAndStatus();

    browser->getActions().exportSelectedBank();
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    ASSERT_TRUE (browser->exportChosen != nullptr) << "the archive is still made";

    const auto status = browser->getLibrary().getStatusText();
    // Each of the five odd names is counted; Fine.qzp is not.
    EXPECT_EQ (status, "Exported 6 presets; 5 names an import refuses");
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].title, "Export Presets");

    // Each refused name is listed with its bank and the reason that applies to it.
    for (const auto* named : { "Odd/~tilde.qzp (it starts with \"~\")", "Odd/a:b.qzp (it holds \"/\", \"\\\" or \":\")",
                               "Odd/aux.qzp (Windows keeps \"AUX\" for a device)", "Odd/con.x.qzp (Windows keeps \"CON\" for a device)",
                               "Odd/NUL.qzp (Windows keeps \"NUL\" for a device)" })
        EXPECT_TRUE (browser->boxes[0].text.contains (named)) << named << "\n" << browser->boxes[0].text;

    EXPECT_FALSE (browser->boxes[0].text.contains ("Fine.qzp"));

    // And the import indeed refuses the archive.
    const auto plan = planPresetImport (browser->exportArchive, presetsRoot());
    // The same archive, planned for import, is refused as a whole.
    EXPECT_TRUE (plan.error.startsWith ("Nothing was imported")) << plan.error;

    // A rebuild of the lists (a scan finishing, a star) leaves the note.
    browser->getLibrary().updateListsAndStatus();
    scan();
    EXPECT_EQ (browser->getLibrary().getStatusText(), status);

    // Cancels the pending chooser, so no callback is left waiting when the test ends.
    browser->exportChosen ({});
}

TEST_F (BrowserDialogTest, PresetsAnExportCouldNotReadAreNamedInABoxAndTheStatusStays)
{
    writePreset ("Keys/a.qzp");
    const auto gone = writePreset ("Keys/b.qzp");
    scan();
    // The preset is deleted after the scan, so it is still listed when the export tries to read
    // it.
    ASSERT_TRUE (gone.deleteFile());   // listed, but gone when the export reads it

    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    browser->getActions().exportSelectedBank();
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));

    const auto status = browser->getLibrary().getStatusText();
    // The count stays in the form "1 presets".
    EXPECT_EQ (status, "Exported 1 presets; not exported, as they could not be read: b.qzp");
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].text, "These presets were not exported, as they could not be read: b.qzp");

    browser->getLibrary().updateListsAndStatus();
    EXPECT_EQ (browser->getLibrary().getStatusText(), status);
    browser->exportChosen ({});
}

TEST_F (BrowserDialogTest, ChangingABankPhotoThroughTheChooserDecodesOnTheWorker)
{
    // As while the panel shows: a hidden one looks for no photos.
    browser->getLibrary().setPhotosWanted (true);
    writePreset ("Keys/a.qzp");
    scan();
    browser->getLibrary().getSelection().bank = "All Presets";
    browser->getLibrary().updateListsAndStatus();
    EXPECT_FALSE (browser->getActions().canChangeBankPhoto());
    browser->getActions().changeBankPhoto();
    // For "All Presets" no chooser is asked for.
    EXPECT_TRUE (browser->photoChosen == nullptr);

    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    EXPECT_TRUE (browser->getActions().canChangeBankPhoto());
    browser->getActions().changeBankPhoto();
    ASSERT_TRUE (browser->photoChosen != nullptr);
    EXPECT_FALSE (browser->getActions().canChangeBankPhoto());     // while the dialog is open

    // A picture that is none: the error is shown, nothing written.
    const auto notAPicture = makerFolder().getChildFile ("not.png");
    writeBytes (notAPicture, "hello");
    // std::exchange takes the callback and clears the member, so the next changeBankPhoto call
    // must hand over a new one.
    auto chosen = std::exchange (browser->photoChosen, nullptr);
    chosen (notAPicture);
    ASSERT_TRUE (browser->getLibrary().waitForTask (20000));
    ASSERT_EQ (browser->boxes.size(), 1u);
    EXPECT_EQ (browser->boxes[0].text, "Choose a valid PNG or JPEG photo");
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/bank.png").exists());

    const auto photo = makerFolder().getChildFile ("photo.png");
    writeBytes (photo, pngBytes (900, 300));
    browser->getActions().changeBankPhoto();
    chosen = std::exchange (browser->photoChosen, nullptr);
    chosen (photo);
    EXPECT_TRUE (browser->getLibrary().isBusy());
    // Changing the photo stays disabled until the worker's task is done.
    EXPECT_FALSE (browser->getActions().canChangeBankPhoto());
    ASSERT_TRUE (browser->getLibrary().waitForTask (20000));
    // The new photo only reaches the bank rows once the photo reload is applied.
    ASSERT_TRUE (browser->getLibrary().waitForPhotosAndApply (20000));

    const auto row = browser->getLibrary().findBankRow ("Keys");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (browser->getLibrary().getBankRows()[(size_t) row].hasPhoto);
    EXPECT_EQ (browser->getLibrary().getBankRows()[(size_t) row].photo.getWidth(), 768);
    EXPECT_TRUE (browser->getActions().canChangeBankPhoto());
}

TEST (PresetColumns, FittingToTheListsWidth)
{
    // Widths run NAME, RATING, TAGS, AUTHOR. The first 30 pixels are the star column. Shrinking
    // takes a pixel per turn from NAME, TAGS, AUTHOR, then RATING, for each column above its
    // minimum. For 506, there are 476 pixels available against 634: RATING reaches 56 after 20
    // turns, and the other three lose 46 each, giving 189, 135 and 96.
    const struct { int listWidth; std::array<int, 4> widths; } cases[] = {
        { 506, { 189, 56, 135, 96 } },
        { 416, { 149, 56, 95, 86 } },
        { 664, { 235, 76, 181, 142 } },     // exactly the widths
        { 700, { 271, 76, 181, 142 } },     // every new pixel to NAME
        { 300, { 140, 56, 80, 86 } },       // below the minimums: the minimums
        { 30,  { 235, 76, 181, 142 } },     // too narrow to fit: unchanged
    };

    for (const auto& c : cases)
    {
        PresetColumns columns;
        columns.fitTo (c.listWidth);
        EXPECT_EQ (columns.columnWidths, c.widths) << c.listWidth;
    }

    // Widths stay as fitted: widening again gives all new room to NAME.
    PresetColumns columns;
    columns.fitTo (416);
    columns.fitTo (506);
    // From 416's fit, {149,56,95,86} summing 386, widening to 506 gives all 90 new pixels to NAME:
    // 239.
    EXPECT_EQ (columns.columnWidths, (std::array<int, 4> { 239, 56, 95, 86 }));
}

// The shrink taken a pixel per turn, as fitTo describes it, against fitTo's
// own, from many widths to many list widths.
TEST (PresetColumns, FittingMatchesShrinkingAPixelPerTurn)
{
    // The reference model. A turn takes a pixel from each column, in shrink order, that is still
    // above its minimum, until the total fits or a whole turn shrinks nothing.
    const auto pixelAtATime = [] (PresetColumns c, int listWidth)
    {
        const auto available = listWidth - PresetColumns::starWidth;
        auto sum = c.columnWidths[0] + c.columnWidths[1] + c.columnWidths[2] + c.columnWidths[3];

        for (bool shrunk = true; sum > available && shrunk;)
        {
            shrunk = false;

            for (const auto column : { PresetColumns::name, PresetColumns::tags, PresetColumns::author, PresetColumns::rating })
                if (sum > available && c.columnWidths[(size_t) column] > c.columnMinimums[(size_t) column])
                {
                    --c.columnWidths[(size_t) column];
                    --sum;
                    shrunk = true;
                }
        }

        return c.columnWidths;
    };

    for (const auto start : { std::array<int, 4> { 235, 76, 181, 142 }, std::array<int, 4> { 900, 57, 81, 300 },
                              std::array<int, 4> { 141, 400, 1000, 87 }, std::array<int, 4> { 5000, 5000, 5000, 5000 } })
    {
        for (int listWidth = 392; listWidth <= 6000; listWidth += 7)
        {
            PresetColumns columns;
            columns.columnWidths = start;
            const auto expected = pixelAtATime (columns, listWidth);

            // Starts that already fit, and so would grow, are skipped.
            if (columns.columnWidths[0] + columns.columnWidths[1] + columns.columnWidths[2] + columns.columnWidths[3] < listWidth - 30)
                continue;   // growing is covered above

            columns.fitTo (listWidth);
            ASSERT_EQ (columns.columnWidths, expected) << listWidth << " from " << start[0] << " " << start[1];
        }
    }
}

TEST (PresetColumns, ColumnsAndDividersUnderAPoint)
{
    PresetColumns columns;
    // With this fit, the column edges are at x 30, 219, 275, 410 and 506.
    columns.fitTo (506);    // 189, 56, 135, 96 from x 30

    // A divider is hit within 4 pixels of an inner edge, so 215 to 223 hits divider 0 and 214 does
    // not. The outer edge at 506 is not a divider, and points left of 30 or at 506 and beyond are
    // in no column.
    const struct { int x, column, divider; } cases[] = {
        { 0, -1, -1 }, { 29, -1, -1 }, { 30, 0, -1 }, { 214, 0, -1 }, { 215, 0, 0 }, { 219, 1, 0 }, { 223, 1, 0 },
        { 224, 1, -1 }, { 274, 1, 1 }, { 275, 2, 1 }, { 405, 2, -1 }, { 409, 2, 2 }, { 410, 3, 2 }, { 505, 3, -1 },
        { 506, -1, -1 },
        { -1000000, -1, -1 }, { 2000000000, -1, -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (columns.getColumnAt (c.x), c.column) << c.x;
        EXPECT_EQ (columns.getDividerAt (c.x), c.divider) << c.x;
    }
}

TEST (PresetColumns, DraggingADividerKeepsThePairsTotalAndTheMinimums)
{
    PresetColumns columns;
    columns.fitTo (506);
    // startX is divider 0's edge, 219.
    const auto startX = columns.getColumnX (1);
    columns.beginDrag (0, startX);

    // The pair NAME and RATING keeps its total of 245 while the divider moves. NAME stops at its
    // minimum of 140, RATING at 56, and the points at the ends of int stay at those same limits.
    const struct { int x; int name, rating; } cases[] = {
        { startX - 10, 179, 66 }, { startX - 49, 140, 105 }, { startX - 500, 140, 105 },   // NAME stops at 140
        { startX + 500, 189, 56 }, { startX, 189, 56 }, { -2000000000, 140, 105 }, { 2000000000, 189, 56 },
    };

    for (const auto& c : cases)
    {
        columns.dragTo (c.x);
        EXPECT_EQ (columns.columnWidths[0], c.name) << c.x;
        EXPECT_EQ (columns.columnWidths[1], c.rating) << c.x;
        EXPECT_EQ (columns.columnWidths[2], 135);
    }

    columns.endDrag();
    // After endDrag, dragTo changes nothing.
    columns.dragTo (startX - 30);
    EXPECT_EQ (columns.columnWidths[0], 189);
}

TEST (PresetColumns, RatingFromAPress)
{
    PresetColumns columns;
    columns.fitTo (506);
    const auto e = columns.getFirstDotX();
    EXPECT_EQ (e, columns.getColumnX (1) + 6);    // 56 - 12 is not above 45

    // With a toggle press, pressing a preset's own rating dot clears it. A drag passes false and
    // so always sets the rating. Points left of the first dot give 0; anything far right gives 5.
    const struct { int x, current; bool toggle; int rating; } cases[] = {
        { e - 1, 3, true, 0 },          // left of the first dot
        { e, 3, true, 1 },
        { e + 7, 3, true, 1 },
        { e + 8, 3, true, 2 },
        { e + 25, 3, true, 0 },         // the third dot of a preset rated 3 clears it
        { e + 25, 2, true, 3 },
        { e + 25, 3, false, 3 },        // a drag never clears
        { e + 48, 0, true, 5 },
        { e + 1000, 0, true, 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (columns.ratingAt (c.x, c.current, c.toggle), c.rating) << c.x << " " << c.current;
}

// Widths and points at the ends of int: no overflow (the sanitizer build
// traps it), and shrinking from a huge width takes whole turns at once
// rather than one pixel at a time.
TEST (PresetColumns, HugeWidthsAndPointsStayInRange)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto minInt = std::numeric_limits<int>::min();

    PresetColumns columns;
    columns.fitTo (maxInt);
    // All the extra width goes to NAME, and the last column's right edge is exactly INT_MAX.
    EXPECT_EQ (columns.columnWidths, (std::array<int, 4> { maxInt - 30 - 76 - 181 - 142, 76, 181, 142 }));
    EXPECT_EQ (columns.getColumnX (PresetColumns::count), maxInt);

    for (const auto x : { minInt, minInt + 1, -1, maxInt - 1, maxInt })
    {
        EXPECT_EQ (columns.getDividerAt (x), -1) << x;
        EXPECT_EQ (columns.getColumnAt (x), x == maxInt - 1 ? PresetColumns::author : -1) << x;
        // Negative points give rating 0, and any other point gives 5.
        EXPECT_EQ (columns.ratingAt (x, 0, true), x < 0 ? 0 : 5) << x;
    }

    const auto pair = columns.columnWidths[0] + columns.columnWidths[1];
    columns.beginDrag (0, 0);
    // Dragging to either end of int still holds the pair's total and the minimums.
    columns.dragTo (maxInt);
    EXPECT_EQ (columns.columnWidths[1], 56);
    EXPECT_EQ (columns.columnWidths[0], pair - 56);
    columns.dragTo (minInt);
    EXPECT_EQ (columns.columnWidths[0], 140);
    columns.endDrag();

    // Back from the widest list (the drag left the width with RATING):
    // RATING alone gives up the rest once the others are at their minimums.
    // (A pixel per turn took seconds here; the bound is for that hang, with
    // room for a slow build on a busy machine.)
    const auto start = std::chrono::steady_clock::now();
    columns.fitTo (maxInt);
    columns.fitTo (506);
    // From the widest list, NAME, TAGS and AUTHOR end at their minimums of 140, 80 and 86, and
    // RATING keeps the rest of the 476: 170.
    EXPECT_EQ (columns.columnWidths, (std::array<int, 4> { 140, 170, 80, 86 }));
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));

    // Widths whose total is beyond int shrink in the same turns as small ones.
    columns.columnWidths = { maxInt, maxInt, maxInt, maxInt };
    columns.fitTo (664);
    // The excess over 634 is taken in equal turns, leaving 159 each. The two pixels still over
    // come off NAME and TAGS, the first two in shrink order.
    EXPECT_EQ (columns.columnWidths, (std::array<int, 4> { 158, 159, 158, 159 }));

    // Dividers at the far end, set straight (fitTo never leaves widths this
    // small): a point at the other end is not within 5 pixels of them.
    columns.columnWidths = { maxInt - 33, 1, 1, 1 };
    EXPECT_EQ (columns.getDividerAt (minInt), -1);
    // Divider 0's edge is 30 + INT_MAX - 33 = INT_MAX - 3.
    EXPECT_EQ (columns.getDividerAt (maxInt - 4), 0);
}

TEST_F (BrowserDialogTest, PresetRowPressesByColumn)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Keys/b.qzp", "<PresetMetadata rating=\"3\"/>");
    scan();
    browser->getLibrary().getSelection().bank = "Keys";
    browser->getLibrary().updateListsAndStatus();
    browser->getColumns().fitTo (506);

    int loads = 0;
    browser->getLibrary().setLoadCallback ([&loads] { ++loads; });
    const auto& columns = browser->getColumns();

    // TAGS: current, not loaded. NAME: current and loaded.
    browser->presetRowClicked (0, columns.getColumnX (PresetColumns::tags) + 3);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/a.qzp"));
    EXPECT_EQ (browser->getLibrary().getSelectedPresetRow(), 0);
    EXPECT_EQ (loads, 0);

    browser->presetRowClicked (1, columns.getColumnX (PresetColumns::name) + 3);
    EXPECT_EQ (browser->getCurrentPresetPath(), path ("Keys/b.qzp"));
    EXPECT_EQ (loads, 1);

    // The third dot of a preset rated 3 clears its rating, in the file too.
    browser->presetRowClicked (1, columns.getFirstDotX() + 25);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).rating, 0);
    browser->presetRowClicked (1, columns.getFirstDotX() + 15);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/b.qzp"))).rating, 2);

    // A drag writes once, at the release.
    browser->beginRatingEdit (0, columns.getFirstDotX());
    // During the drag the file still holds 0; endRatingEdit writes the 5.
    browser->dragRating (columns.getFirstDotX() + 48);
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 0);
    browser->endRatingEdit();
    EXPECT_EQ (readPresetMetadata (juce::File (path ("Keys/a.qzp"))).rating, 5);

    // The star.
    browser->presetRowClicked (0, 10);
    EXPECT_TRUE (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[0]].favourite);

    // Sorting by rating ascending, then descending.
    browser->getLibrary().sortByColumn (PresetColumns::rating);
    EXPECT_EQ (listedNames().size(), 2);
    EXPECT_EQ (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[0]].name, "b");
    browser->getLibrary().sortByColumn (PresetColumns::rating);
    EXPECT_FALSE (browser->getLibrary().isSortAscending());
    EXPECT_EQ (browser->getLibrary().getEntries()[(size_t) browser->getLibrary().getPresetRows()[0]].name, "a");

    // Rating, star and sort presses did not load; the only load is the NAME press.
    EXPECT_EQ (loads, 1);
}

//==============================================================================
TEST_F (BrowserDialogTest, TheDropDownIsDrivenByTheBrowserWhileBothExist)
{
    for (auto* name : { "Keys/a.qzp", "Keys/b.qzp" })
        writePreset (name);

    juce::String processorPath = path ("Keys/b.qzp");
    int loads = 0;
    auto dropDown = std::make_unique<FakeDropDown>();

    browser->bindPresetDisplay (dropDown.get(), [&] { return processorPath; },
                                [&] { ++loads; processorPath = browser->getCurrentPresetPath(); });

    // Bound: the drop-down shows the processor's preset, then asks the browser.
    EXPECT_EQ (dropDown->shown, juce::StringArray ("(unbound)"));
    EXPECT_EQ (dropDown->nameProvider(), path ("Keys/b.qzp"));

    // Refreshing starts a scan, since nothing has been scanned yet.
    dropDown->refreshHandler();
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (browser->getLibrary().getEntries().size(), 2u);

    // Stepping forward from b, the last of the two, wraps to a. The load callback then makes a the
    // processor's preset.
    dropDown->stepHandler (+1);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (processorPath, path ("Keys/a.qzp"));
    EXPECT_EQ (dropDown->shown[dropDown->shown.size() - 1], "a");

    // A drop-down that is gone is no longer told; the browser steps on.
    auto nameProvider = dropDown->nameProvider;
    auto stepHandler = dropDown->stepHandler;
    auto refreshHandler = dropDown->refreshHandler;
    dropDown.reset();
    // The browser still loads, now moving from a back to b, with no drop-down left to show it.
    stepHandler (+1);
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (processorPath, path ("Keys/b.qzp"));

    // A browser that is gone answers nothing and does nothing.
    browser.reset();
    // Once the browser is gone, the stored callbacks return an empty name and neither load nor
    // scan.
    EXPECT_EQ (nameProvider(), "");
    stepHandler (+1);
    refreshHandler();
    EXPECT_EQ (loads, 2);
}
