// The panel's buttons and the dialogs they open: clicks on the real buttons,
// the boxes, choosers and menus recorded instead of shown, and what a late
// answer, a cancel or a running file task leaves alone.

#include "PresetBrowserPanelFixture.h"

#include "FakeXdgOpen.h"
#include "platform/PlatformReveal.h"
#include "presets/PresetArchives.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane::testing;

// Named, not anonymous: the unity build shares a file with other tests.
namespace browser_action_tests
{
    using tavric::MessageBoxKind;
    using tavric::PresetBrowser;

    // The expected starting point of the import and photo choosers.
    juce::File userDocuments()  { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    // One line per item of a popup menu, submenus indented: "2000 Bass",
    // "-" for a separator, "# Move To..." for a section header, "> Keys" for a submenu.
    void describeMenu (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
    {
        // The iterator walks one level only; submenus are reached by recursion with two more
        // spaces of indent.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
                lines.add (indent + "# " + item.text);
            else if (item.isSeparator)
                lines.add (indent + "-");
            else if (item.subMenu != nullptr)
            {
                lines.add (indent + "> " + item.text);
                describeMenu (*item.subMenu, lines, indent + "  ");
            }
            else
                lines.add (indent + juce::String (item.itemID) + " " + item.text
                           + (item.isEnabled ? "" : " (disabled)") + (item.isTicked ? " (ticked)" : ""));
        }
    }

    class PresetBrowserActionTest : public PresetBrowserPanelTest
    {
    protected:
        struct Menu
        {
            juce::PopupMenu menu;
            juce::PopupMenu::Options options;
            std::function<void (int)> chosen;
        };

        void SetUp() override
        {
            PresetBrowserPanelTest::SetUp();
            // Menus are recorded instead of shown; tests call the stored chosen callback
            // themselves, sometimes after the browser is gone.
            browser->getActions().setMenuLauncher ([this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                              std::function<void (int)> chosen)
            {
                menus.push_back ({ menu, options, std::move (chosen) });
            });
        }

        // A click as the button gets it: ignored while the button is disabled.
        static void press (juce::Button& button)
        {
            // Button::triggerClick delivers the click through the message queue, so pending
            // messages are dispatched until none are left, at most 200 so a message that keeps
            // reposting cannot hang the test.
            button.triggerClick();

            for (int i = 0; i < 200 && dispatchPendingMessage(); ++i)
            {
            }
        }

        void selectBank (const juce::String& bank, const juce::String& category = {})
        {
            browser->getLibrary().getSelection().bank = bank;
            browser->getLibrary().getSelection().category = category;
            // The current preset is cleared so the bank selection alone decides what the action
            // buttons act on.
            browser->setCurrentPresetPath ({});
            browser->getLibrary().updateListsAndStatus();
            // The lists and the buttons are refreshed as a click in the bank list would refresh
            // them, so enabled states match the new selection.
            browser->getActions().updateActionButtons();
        }

        void selectPreset (const juce::String& fullPath)
        {
            browser->setCurrentPresetPath (fullPath);
        }

        // The nine buttons whose actions change files; the import test expects each disabled while
        // a task runs.
        std::vector<juce::Button*> fileWorkButtons()
        {
            auto& b = *browser;
            return { &b.addBankButton, &b.removeBankButton, &b.bankPhotoButton, &b.importButton, &b.exportButton,
                     &b.addCategoryButton, &b.removeCategoryButton, &b.moveButton, &b.deletePresetButton };
        }

        std::vector<Menu> menus;
    };

//==============================================================================
TEST_F (PresetBrowserActionTest, TheButtonsShowThePartsTextsAndTitles)
{
    // A read-only bank location beside the user's root.
    const auto vendor = makerFolder().getChildFile ("Vendor");
    writeBytes (vendor.getChildFile ("Locked.qzp"), presetText());
    auto& locations = tavric::PresetLibraryProbe::locations (browser->getLibrary());
    locations.setDefault (presetsRoot().getFullPathName());
    locations.add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    // The preset name holds a dot, so its delete question shows whether the name is cut at the
    // first dot or only the extension is dropped.
    writePreset ("Keys/Soft.Pad.qzp");
    presetsRoot().getChildFile ("Empty").createDirectory();
    presetsRoot().getChildFile ("Keys/Pads").createDirectory();
    rescan();

    // The first archive names a bank that exists only as the read-only location, the second one
    // that exists as an editable folder under the root.
    const auto vendorArchive = writeZip (makerFolder().getChildFile ("vendor.zip"), { { "Vendor/v.qzp", presetText() } });
    const auto keysArchive = writeZip (makerFolder().getChildFile ("keys.zip"), { { "Keys/new.qzp", presetText() } });
    const auto locked = vendor.getChildFile ("Locked.qzp").getFullPathName();
    auto& b = *browser;

    // Returns a closure, so each case opens the import chooser and answers it with its own archive
    // only when that case runs.
    const auto chooseInImport = [this] (const juce::File& archive)
    {
        return [this, archive]
        {
            press (browser->importButton);
            ASSERT_FALSE (choosers.empty());
            choosers.back().chosen (archive);
        };
    };

    struct Case
    {
        const char* what;
        std::function<void()> select;
        std::function<void()> act;
        MessageBoxKind kind;
        juce::String title, text;
    };

    const auto ask = MessageBoxKind::okCancel;
    const auto tell = MessageBoxKind::message;

    const Case cases[] = {
        { "remove All Presets", [&] { selectBank ("All Presets"); }, [&] { press (b.removeBankButton); },
          tell, "Preset Browser", "Select an editable bank first" },
        { "remove Favorites", [&] { selectBank ("Favorites"); }, [&] { press (b.removeBankButton); },
          tell, "Preset Browser", "Select an editable bank first" },
        { "remove read-only bank", [&] { selectBank ("Vendor"); }, [&] { press (b.removeBankButton); },
          tell, "Preset Browser", "Select an editable bank first" },
        { "remove empty bank", [&] { selectBank ("Empty"); }, [&] { press (b.removeBankButton); },
          ask, "Delete Bank", "Delete empty bank \"Empty\"?" },
        { "remove full bank", [&] { selectBank ("Keys"); }, [&] { press (b.removeBankButton); },
          ask, "Bank Not Empty", "This bank contains presets or folders. Delete it and all contents?" },
        { "remove no category", [&] { selectBank ("Keys"); }, [&] { press (b.removeCategoryButton); },
          tell, "Preset Browser", "Select an editable category first" },
        { "remove empty category", [&] { selectBank ("Keys", "Pads"); }, [&] { press (b.removeCategoryButton); },
          ask, "Delete Category", "Delete empty category \"Pads\"?" },
        { "delete no preset", [&] { selectBank ("Keys"); }, [&] { press (b.deletePresetButton); },
          tell, "Preset Browser", "Select a preset first" },
        { "delete factory", [&] { selectPreset (locked); }, [&] { press (b.deletePresetButton); },
          tell, "Preset Browser", "Factory presets cannot be deleted" },
        { "delete dotted", [&] { selectPreset (path ("Keys/Soft.Pad.qzp")); }, [&] { press (b.deletePresetButton); },
          ask, "Delete Preset", "Delete preset \"Soft.Pad\"?" },
        { "move no preset", [&] { selectBank ("Keys"); }, [&] { press (b.moveButton); },
          tell, "Preset Browser", "Select a preset first" },
        { "move factory", [&] { selectPreset (locked); }, [&] { press (b.moveButton); },
          tell, "Preset Browser", "Factory presets cannot be moved" },
        { "show no preset", [&] { selectBank ("Keys"); }, [&] { press (b.showInFolderButton); },
          tell, "Preset Browser", "Select a preset first" },
        { "export All Presets", [&] { selectBank ("All Presets"); }, [&] { press (b.exportButton); },
          tell, "Preset Browser", "Select a bank to export" },
        { "export empty bank", [&] { selectBank ("Empty"); }, [&] { press (b.exportButton); },
          tell, "Preset Browser", "No presets to export" },
        { "import a listed bank without a folder", [&] { selectBank ("Keys"); }, chooseInImport (vendorArchive),
          tell, "Preset Browser", "Bank \"Vendor\" already exists and cannot be overwritten" },
        { "import over an existing bank", [&] { selectBank ("Keys"); }, chooseInImport (keysArchive),
          ask, "Overwrite Bank", "Bank \"Keys\" already exists. Replace it with the imported bank?" },
    };

    for (const auto& c : cases)
    {
        // All cases run on one browser in order; each selection replaces whatever the previous
        // case left selected.
        c.select();
        boxes.clear();
        c.act();
        ASSERT_EQ (boxes.size(), 1u) << c.what;
        EXPECT_EQ (boxes[0].kind, c.kind) << c.what;
        EXPECT_EQ (boxes[0].title, c.title) << c.what;
        EXPECT_EQ (boxes[0].text, c.text) << c.what;

        // A message also shows in the status line, and stays there over a list update.
        if (c.kind == tell)
        {
            EXPECT_EQ (browser->statusLabel.getText(), c.text) << c.what;
            browser->getLibrary().updateListsAndStatus();
            EXPECT_EQ (browser->getLibrary().getStatusText(), c.text) << c.what;
            EXPECT_EQ (browser->statusLabel.getText(), c.text) << c.what;
        }

        // Closing a message box or cancelling a question changes nothing.
        answer (0);
        EXPECT_EQ (boxes.size(), 1u) << c.what;
    }

    // With every box closed or cancelled, no menu opened, no folder or preset went, the import
    // wrote nothing and no task is left running.
    EXPECT_TRUE (menus.empty());
    EXPECT_TRUE (presetsRoot().getChildFile ("Empty").isDirectory());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Pads").isDirectory());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Soft.Pad.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/new.qzp").exists());
    EXPECT_FALSE (presetsRoot().getChildFile ("Vendor").exists());
    EXPECT_TRUE (vendor.getChildFile ("Locked.qzp").existsAsFile());
    EXPECT_FALSE (browser->getLibrary().isBusy());
}

TEST_F (PresetBrowserActionTest, NoPlaceToMoveToAndNoRootToImportInto)
{
    // Only a read-only bank beside the empty root, and a preset in it the
    // library holds as editable: no bank takes it.
    const auto vendor = makerFolder().getChildFile ("Vendor");
    writeBytes (vendor.getChildFile ("Locked.qzp"), presetText());
    auto& locations = tavric::PresetLibraryProbe::locations (browser->getLibrary());
    locations.setDefault (presetsRoot().getFullPathName());
    locations.add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    rescan();

    // Marking every entry editable lets the read-only preset through the factory check, so the
    // search for a bank to move into is what fails.
    for (auto& entry : tavric::PresetLibraryProbe::entries (browser->getLibrary()))
        entry.editable = true;

    selectPreset (vendor.getChildFile ("Locked.qzp").getFullPathName());
    press (browser->moveButton);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Preset Browser");
    EXPECT_EQ (boxes[0].text, "No editable preset locations");
    EXPECT_EQ (browser->getLibrary().getStatusText(), "No editable preset locations");
    EXPECT_EQ (browser->statusLabel.getText(), "No editable preset locations");
    EXPECT_TRUE (menus.empty());

    // Only the read-only bank location: nowhere to import into.
    locations.clear();
    locations.add ({ vendor.getFullPathName(), "Vendor", "", true, false });
    rescan();

    boxes.clear();
    press (browser->importButton);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Preset Browser");
    EXPECT_EQ (boxes[0].text, "No editable preset root");
    EXPECT_TRUE (choosers.empty());
}

//==============================================================================
TEST_F (PresetBrowserActionTest, ABankWithContentsAsksTwiceAndOnlyOkWhileTheBrowserLivesDeletes)
{
    writePreset ("Keys/a.qzp");
    rescan();
    const auto keys = presetsRoot().getChildFile ("Keys");

    // Cancel or close at either question: nothing happens.
    for (const int firstAnswer : { 0, 1 })
    {
        selectBank ("Keys");
        boxes.clear();
        press (browser->removeBankButton);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].title, "Bank Not Empty");
        answer (firstAnswer);

        if (firstAnswer == 1)
        {
            ASSERT_EQ (boxes.size(), 2u);
            EXPECT_EQ (boxes[1].kind, MessageBoxKind::okCancel);
            EXPECT_EQ (boxes[1].title, "Delete Bank");
            EXPECT_EQ (boxes[1].text, "Delete bank \"Keys\"?");
            answer (0);
        }

        // One box when the first answer cancelled, two when it confirmed.
        EXPECT_EQ (boxes.size(), (size_t) (firstAnswer + 1));
        EXPECT_TRUE (keys.getChildFile ("a.qzp").existsAsFile());
    }

    // OK twice, but the browser went before the second answer.
    selectBank ("Keys");
    boxes.clear();
    press (browser->removeBankButton);
    answer (1);
    ASSERT_EQ (boxes.size(), 2u);
    // The browser is destroyed between the two answers; the second confirmation must find it gone
    // and leave the bank.
    browser.reset();
    answer (1);
    EXPECT_TRUE (keys.getChildFile ("a.qzp").existsAsFile());

    // OK twice while it lives: the bank goes, the selection with it.
    browser = std::make_unique<PresetBrowser>();
    // The new browser joins the same parent before rescanning, as the fixture's browser did.
    parent.addChildComponent (*browser);
    rescan();
    selectBank ("Keys");
    boxes.clear();
    press (browser->removeBankButton);
    answer (1);
    answer (1);
    EXPECT_FALSE (keys.exists());
    // The bank row goes only once the rescan after the deletion has been applied.
    EXPECT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (browser->getLibrary().findBankRow ("Keys"), -1);
}

TEST_F (PresetBrowserActionTest, DeletingAPresetAndOverwritingABankHappenOnlyOnOk)
{
    // The preset's text differs from the archive's, so comparing bytes shows whether an import
    // replaced it.
    const auto preset = writePreset ("Keys/a.qzp", "<Other/>");
    rescan();
    const auto original = readBytes (preset);

    // Delete: Cancel changes nothing.
    selectPreset (preset.getFullPathName());
    press (browser->deletePresetButton);
    ASSERT_EQ (boxes.size(), 1u);
    answer (0);
    EXPECT_TRUE (preset.existsAsFile());

    // Overwrite Bank: Cancel leaves the bank byte for byte.
    const auto archive = writeZip (makerFolder().getChildFile ("keys.zip"), { { "Keys/a.qzp", presetText() } });
    boxes.clear();
    press (browser->importButton);
    ASSERT_EQ (choosers.size(), 1u);
    choosers[0].chosen (archive);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Overwrite Bank");
    answer (0);
    EXPECT_FALSE (browser->getLibrary().isBusy());
    EXPECT_EQ (readBytes (preset), original);

    // The same question answered once the browser is gone: nothing.
    boxes.clear();
    press (browser->importButton);
    choosers.back().chosen (archive);
    ASSERT_EQ (boxes.size(), 1u);
    browser.reset();
    answer (1);
    runMessageLoop (100);
    EXPECT_EQ (readBytes (preset), original);

    browser = std::make_unique<PresetBrowser>();
    // The replacement browser is given a launcher recording into choosers, so later presses are
    // recorded as for the first one.
    browser->getActions().setChooserLauncher ([this] (const PresetBrowser::ChooserRequest& request, PresetBrowser::FileChosen chosen)
    {
        choosers.push_back ({ request, std::move (chosen) });
    });
    parent.addChildComponent (*browser);
    rescan();
    selectPreset (preset.getFullPathName());
    boxes.clear();
    press (browser->deletePresetButton);
    ASSERT_EQ (boxes.size(), 1u);
    // The selection is cleared after the box opened; the deletion still happening shows the path
    // was taken at that moment.
    browser->setCurrentPresetPath ({});
    answer (1);     // the path was taken when the box opened
    EXPECT_FALSE (preset.exists());
}

//==============================================================================
TEST_F (PresetBrowserActionTest, AFavoritesArchiveImportsAsImportedPresetsThroughTheChooser)
{
    writePreset ("Keys/a.qzp");
    rescan();
    const auto archive = writeZip (makerFolder().getChildFile ("fav.zip"), { { "Favorites/x.qzp", presetText() } });

    // Cancelled: nothing.
    press (browser->importButton);
    ASSERT_EQ (choosers.size(), 1u);
    // An empty File is how a cancelled chooser is answered.
    choosers[0].chosen (juce::File());
    EXPECT_TRUE (boxes.empty());
    EXPECT_FALSE (browser->getLibrary().isBusy());

    // Chosen once the browser is gone: nothing.
    press (browser->importButton);
    ASSERT_EQ (choosers.size(), 2u);
    // The callback is copied out before the browser goes, so it can still be called afterwards.
    auto late = choosers[1].chosen;
    browser.reset();
    late (archive);
    runMessageLoop (100);
    EXPECT_FALSE (presetsRoot().getChildFile ("Imported Presets").exists());

    browser = std::make_unique<PresetBrowser>();
    browser->getActions().setChooserLauncher ([this] (const PresetBrowser::ChooserRequest& request, PresetBrowser::FileChosen chosen)
    {
        choosers.push_back ({ request, std::move (chosen) });
    });
    parent.addChildComponent (*browser);
    rescan();

    press (browser->importButton);
    ASSERT_EQ (choosers.size(), 3u);
    choosers[2].chosen (archive);
    EXPECT_TRUE (boxes.empty());
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Imported Presets/x.qzp").existsAsFile());
    // A Favorites folder in the archive lands under Imported Presets, not as a bank of that name.
    EXPECT_FALSE (presetsRoot().getChildFile ("Favorites").exists());
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    EXPECT_EQ (browser->getLibrary().getShownBank(), "Imported Presets");
}

TEST_F (PresetBrowserActionTest, TheChooserRequestsAsATable)
{
    writePreset ("Keys/a.qzp");
    rescan();
    selectBank ("Keys");

    press (browser->importButton);
    // The import chooser left open does not block the photo button, but the photo chooser, once
    // open, disables it.
    ASSERT_TRUE (browser->bankPhotoButton.isEnabled());
    press (browser->bankPhotoButton);
    ASSERT_EQ (choosers.size(), 2u);
    EXPECT_FALSE (browser->bankPhotoButton.isEnabled()) << "the photo dialog is open";

    press (browser->exportButton);
    // Export first writes the archive in a task and only then opens the save chooser starting at
    // that archive, so the third chooser exists only after the wait.
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    ASSERT_EQ (choosers.size(), 3u);
    const auto archive = choosers[2].request.startingPoint;
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_EQ (archive.getParentDirectory(), makerFolder().getChildFile ("Temp"));
    EXPECT_TRUE (archive.hasFileExtension ("zip"));

    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    // Listed in the order the choosers were opened: import, photo, export.
    const struct
    {
        const char* title;
        const char* filter;
        int flags;
        juce::File startingPoint;
        bool photo;
    } expected[] = {
        { "Import Presets", "*.zip", Flags::openMode | Flags::canSelectFiles, userDocuments(), false },
        { "Choose Bank Photo", "*.png;*.jpg;*.jpeg", Flags::openMode | Flags::canSelectFiles, userDocuments(), true },
        { "Export Presets", "*", Flags::saveMode | Flags::canSelectDirectories | Flags::filenameBoxIsReadOnly, archive, false },
    };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& request = choosers[i].request;
        EXPECT_EQ (request.title, expected[i].title);
        EXPECT_EQ (request.filter, expected[i].filter) << expected[i].title;
        EXPECT_EQ (request.flags, expected[i].flags) << expected[i].title;
        EXPECT_EQ (request.startingPoint, expected[i].startingPoint) << expected[i].title;
        EXPECT_EQ (request.photo, expected[i].photo) << expected[i].title;
    }

    // The photo dialog cancelled: the button is back.
    choosers[1].chosen (juce::File());
    EXPECT_TRUE (browser->bankPhotoButton.isEnabled());

    // The export dialog's choice gets the archive.
    const auto chosen = makerFolder().getChildFile ("out.zip");
    choosers[2].chosen (chosen);
    ASSERT_TRUE (browser->getLibrary().waitForTask (60000));
    // The chosen file holds one entry, the single preset of the Keys bank.
    EXPECT_EQ (juce::ZipFile (chosen).getNumEntries(), 1);
    EXPECT_TRUE (boxes.empty());
}

//==============================================================================
TEST_F (PresetBrowserActionTest, ShowInFolderHandsAFolderNamedLikeACommandToXdgOpenAsOneArgument)
{
    // The folder name is a shell command substitution: were the path ever run through a shell, a
    // file named x would appear.
    const auto place = presetsRoot().getChildFile ("$(touch x)");
    writePreset ("$(touch x)/a.qzp");
    rescan();
    selectPreset (place.getChildFile ("a.qzp").getFullPathName());

    // A fake xdg-open first on PATH records its arguments, one a line.
    const FakeXdgOpen xdgOpen (makerFolder());
    ASSERT_TRUE (xdgOpen.isInstalled());
    xdgOpen.run ([&] { press (browser->showInFolderButton); });

    EXPECT_TRUE (boxes.empty());

    const auto lines = xdgOpen.waitForArguments();
    EXPECT_EQ (lines, juce::StringArray (place.getFullPathName()));
    // No x in the folder, the working directory or the root means the name was never run as a
    // command.
    EXPECT_FALSE (place.getChildFile ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
    EXPECT_FALSE (presetsRoot().getChildFile ("x").exists());

    // Through the seam: the preset's own file.
    juce::File revealed;
    // setRevealHandler returns the handler it replaced, which is put back below before any check
    // can stop the test.
    const auto previous = tavric::platform::setRevealHandler ([&revealed] (const juce::File& f) { revealed = f; return true; });
    press (browser->showInFolderButton);
    EXPECT_EQ (revealed, place.getChildFile ("a.qzp"));

    // The file went meanwhile: nothing to show.
    revealed = juce::File();
    place.getChildFile ("a.qzp").deleteFile();
    // The preset file is gone, so the handler is not called and the browser answers as if nothing
    // were selected.
    press (browser->showInFolderButton);
    tavric::platform::setRevealHandler (previous);
    EXPECT_EQ (revealed, juce::File());
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].text, "Select a preset first");
}

//==============================================================================
TEST_F (PresetBrowserActionTest, ActionsThatChangeTheLibraryAreDisabledWhileAnImportRuns)
{
    writePreset ("Keys/a.qzp");
    rescan();

    // The photo button needs a bank with a folder of its own.
    for (const auto* bank : { "All Presets", "Favorites" })
    {
        // These two banks have no folder of their own, so the photo button is off for them while
        // import stays on.
        selectBank (bank);
        EXPECT_FALSE (browser->bankPhotoButton.isEnabled()) << bank;
        EXPECT_TRUE (browser->importButton.isEnabled()) << bank;
    }

    selectBank ("Keys");

    for (auto* button : fileWorkButtons())
        EXPECT_TRUE (button->isEnabled()) << button->getName();

    const auto archive = writeZip (makerFolder().getChildFile ("bass.zip"),
                                   { { "Bass/a.qzp", presetText() }, { "Bass/b.qzp", presetText() } });
    press (browser->importButton);
    ASSERT_EQ (choosers.size(), 1u);
    choosers[0].chosen (archive);

    // The task's result is applied on the message thread: busy until then,
    // and the status line says so.
    ASSERT_TRUE (browser->getLibrary().isBusy());
    EXPECT_TRUE (browser->statusLabel.getText().startsWith ("Importing presets")) << browser->statusLabel.getText();

    for (auto* button : fileWorkButtons())
        EXPECT_FALSE (button->isEnabled()) << button->getName();

    // Closing, dark mode and show in folder change nothing in the library and stay enabled during
    // the task.
    for (auto* button : std::initializer_list<juce::Button*> { &browser->closeButton, &browser->darkModeButton,
                                                               &browser->showInFolderButton })
        EXPECT_TRUE (button->isEnabled()) << button->getName();

    // The message loop is pumped because the task's result is applied on the message thread.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser->getLibrary().isBusy(); }, 60000));
    EXPECT_TRUE (presetsRoot().getChildFile ("Bass/b.qzp").existsAsFile());
    ASSERT_TRUE (browser->getLibrary().waitForScanAndApply (20000));
    browser->getActions().updateActionButtons();     // the lists do this on every rebuild

    for (auto* button : fileWorkButtons())
        EXPECT_TRUE (button->isEnabled()) << button->getName();
    // Still one chooser and no box: nothing else opened during the task.
    EXPECT_TRUE (choosers.size() == 1u && boxes.empty());
}

//==============================================================================
TEST_F (PresetBrowserActionTest, TheMoveToMenuWithAndWithoutCategories)
{
    writePreset ("Keys/Pads/a.qzp");
    writePreset ("Bass/b.qzp");
    presetsRoot().getChildFile ("Keys/Leads").createDirectory();
    rescan();
    selectPreset (path ("Keys/Pads/a.qzp"));

    press (browser->moveButton);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_TRUE (boxes.empty());

    juce::StringArray lines;
    describeMenu (menus[0].menu, lines);
    // Item ids start at 2000 and run across submenus in order: Bass 2000, the Keys bank folder
    // 2001, then its categories in name order, the bank folder set apart by a separator.
    EXPECT_EQ (lines, juce::StringArray ({ "# Move To...", "2000 Bass", "> Keys", "  2001 No Category", "  -",
                                           "  2002 Leads", "  2003 Pads" }));

    const auto& options = menus[0].options;
    EXPECT_EQ (options.getTargetComponent(), &browser->moveButton);
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getStandardItemHeight(), 24);
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);

    // Dismissed, or an id beyond the items: nothing moves.
    menus[0].chosen (0);
    // 2004 is one past the last item, 2003.
    menus[0].chosen (2004);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").existsAsFile());

    // "No Category": into the bank folder itself.
    menus[0].chosen (2001);
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Pads/a.qzp").exists());
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_TRUE (boxes.empty());

    // Banks without categories: one item each in the top menu.
    presetsRoot().getChildFile ("Keys/Pads").deleteRecursively();
    presetsRoot().getChildFile ("Keys/Leads").deleteRecursively();
    rescan();
    selectPreset (path ("Keys/a.qzp"));
    press (browser->moveButton);
    ASSERT_EQ (menus.size(), 2u);
    lines.clear();
    describeMenu (menus[1].menu, lines);
    // Without categories Keys is a plain item, 2001, after Bass.
    EXPECT_EQ (lines, juce::StringArray ({ "# Move To...", "2000 Bass", "2001 Keys" }));

    menus[1].chosen (2000);
    EXPECT_TRUE (presetsRoot().getChildFile ("Bass/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/a.qzp").exists());
}

// A bank the library holds as editable but whose own folder it holds as
// read-only offers no place at all: neither its "No Category" nor any of its
// categories resolves to a folder. It gets no submenu, not an empty one, and
// the others stay as they are.
TEST_F (PresetBrowserActionTest, ABankWithNoFolderToMoveIntoShowsNoSubmenu)
{
    writePreset ("Keys/Pads/a.qzp");
    writePreset ("Keys/Leads/l.qzp");
    writePreset ("Bass/b.qzp");
    rescan();

    // The library's folder list is edited in place: the Keys bank folder is swapped for a
    // read-only copy placed at the end.
    auto& folders = tavric::PresetLibraryProbe::folders (browser->getLibrary());
    const auto bankFolder = std::find_if (folders.begin(), folders.end(),
                                          [] (const auto& f) { return f.bank == "Keys" && ! f.hasCategory; });
    ASSERT_NE (bankFolder, folders.end());
    auto keys = *bankFolder;
    keys.editable = false;
    folders.erase (bankFolder);
    folders.push_back (keys);

    ASSERT_TRUE (browser->getLibrary().isBankEditable ("Keys"));
    ASSERT_EQ (browser->getLibrary().getBankCategories ("Keys"), juce::StringArray ({ "Leads", "Pads" }));
    // Both the bank folder and a category resolve to no folder, the state the test is about.
    ASSERT_TRUE (browser->getLibrary().resolveFolderTarget ("Keys", {}).folder.isEmpty());
    ASSERT_TRUE (browser->getLibrary().resolveFolderTarget ("Keys", "Pads").folder.isEmpty());

    selectPreset (path ("Bass/b.qzp"));
    press (browser->moveButton);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_TRUE (boxes.empty());

    juce::StringArray lines;
    describeMenu (menus[0].menu, lines);
    EXPECT_EQ (lines, juce::StringArray ({ "# Move To...", "2000 Bass" }));
    // Bass is the only move target left.
    EXPECT_EQ (browser->getLibrary().getMoveTargets().size(), 1u);

    // With no bank left that takes it, the reason instead of a menu.
    selectPreset (path ("Keys/Pads/a.qzp"));
    const auto bass = std::find_if (folders.begin(), folders.end(),
                                    [] (const auto& f) { return f.bank == "Bass"; });
    ASSERT_NE (bass, folders.end());
    // With Bass read-only and Keys offering no folder, no bank can take the Keys preset.
    bass->editable = false;
    press (browser->moveButton);
    // No second menu opened; the message box came instead.
    EXPECT_EQ (menus.size(), 1u);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].text, "No editable preset locations");
}

TEST_F (PresetBrowserActionTest, AMoveChosenOnceTheBrowserIsGoneDoesNothing)
{
    writePreset ("Keys/a.qzp");
    writePreset ("Bass/b.qzp");
    rescan();
    selectPreset (path ("Keys/a.qzp"));

    press (browser->moveButton);
    ASSERT_EQ (menus.size(), 1u);
    auto chosen = menus[0].chosen;
    browser.reset();
    // 2000 would be Bass; with the browser gone the choice is dropped.
    chosen (2000);
    EXPECT_TRUE (presetsRoot().getChildFile ("Keys/a.qzp").existsAsFile());
    EXPECT_FALSE (presetsRoot().getChildFile ("Bass/a.qzp").exists());
}

//==============================================================================
TEST_F (PresetBrowserActionTest, TheAddButtonsOpenTheNewFolderFieldForTheirKind)
{
    writePreset ("Keys/a.qzp");
    rescan();

    // A category needs an editable bank.
    selectBank ("All Presets");
    press (browser->addCategoryButton);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].text, "Select an editable bank first");
    EXPECT_EQ (browser->statusLabel.getText(), "Select an editable bank first");
    // Kind 0 means no field is open; the presses below show 1 for a bank and 2 for a category.
    EXPECT_EQ (browser->getInlineEditors().getNewFolderKind(), 0);
    EXPECT_FALSE (browser->newFolderEditor.isVisible());

    press (browser->addBankButton);
    EXPECT_EQ (browser->getInlineEditors().getNewFolderKind(), 1);
    EXPECT_TRUE (browser->newFolderEditor.isVisible());

    selectBank ("Keys");
    press (browser->addCategoryButton);
    EXPECT_EQ (browser->getInlineEditors().getNewFolderKind(), 2);
    EXPECT_TRUE (browser->newFolderEditor.isVisible());

    // Another action closes the field without making the folder.
    browser->newFolderEditor.setText ("Leads", false);
    press (browser->removeCategoryButton);
    EXPECT_EQ (browser->getInlineEditors().getNewFolderKind(), 0);
    EXPECT_FALSE (presetsRoot().getChildFile ("Keys/Leads").exists());
    // The second box is the remove-category message, as no category is selected in Keys.
    EXPECT_EQ (boxes.size(), 2u);
}

} // namespace browser_action_tests
