// What the browser's buttons do and the dialogs they open: the checks and
// file operations are the library's; here are the clicks, the questions and
// their texts, the Move To menu, the message boxes, the file choosers and
// which buttons a running file task leaves enabled.

#include "PresetBrowserActions.h"

#include "PresetBrowserListParts.h"

#include "platform/PlatformReveal.h"
#include "presets/PresetArchives.h"
#include "presets/PresetPaths.h"
#include "toolkit/MessageBoxes.h"

namespace tavric
{
// Named, not anonymous: the layer builds several files as one.
namespace browserActionParts
{
    // Where the import and photo dialogs start; empty when the system has none.
    static juce::File documentsFolder()
    {
        // Computed on each call, so the import and photo dialogs start wherever the system reports
        // the documents folder at the moment they open.
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // Wraps a name in double quotes for the dialog texts, so the bank Pads reads as "Pads"; quotes
    // inside the name are left as they are.
    static juce::String quoted (const juce::String& text)   { return "\"" + text + "\""; }

    // The text between the last backslash (or slash) and the last dot after it.
    static juce::String presetDisplayName (const juce::String& path)
    {
        // The later of the two separators wins. For Banks/Bass\Deep.v1.preset that is the
        // backslash, the name is Deep.v1.preset and the last dot leaves Deep.v1. With no separator
        // both searches give -1 and the name starts at 0. A name such as .hidden has its dot at 0
        // and yields an empty string.
        const auto afterSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
        const auto name = path.substring (afterSeparator);
        const auto dot = name.lastIndexOfChar ('.');
        return dot >= 0 ? name.substring (0, dot) : name;
    }

    // Id 0 in the library's menu description marks a separator. Every other item is added enabled
    // and unticked, with its id as the value the menu reports back.
    static void addMoveItem (juce::PopupMenu& menu, const PresetLibrary::MenuItem& item)
    {
        if (item.id == 0)
            menu.addSeparator();        // a leading or doubled one is dropped by the menu
        else
            menu.addItem (item.id, item.text, true, false);
    }
}

using namespace browserActionParts;

// The library reference is taken once, here. The browser declares its library before this part, so
// the library is already built when this runs.
PresetBrowserActions::PresetBrowserActions (PresetBrowser& browserToUse)
    : browser (browserToUse), library (browserToUse.getLibrary())
{
}

//==============================================================================
void PresetBrowserActions::installActionHandlers()
{
    // The browser owns these buttons and this part, so a plain pointer cannot outlive them.
    auto& b = browser;
    // Each add button opens the inline new-folder field. The number passed tells the inline
    // editors which list the folder is for: 1 for the bank button, 2 for the category button.
    b.addBankButton.onClick        = [this] { browser.getInlineEditors().startNewFolder (1); };
    b.removeBankButton.onClick     = [this] { removeSelectedBank(); };
    // The photo button is refreshed after the click as well, so its state is right even when
    // changeBankPhoto returned early without opening a dialog.
    b.bankPhotoButton.onClick      = [this] { changeBankPhoto(); updatePhotoButton(); };
    b.importButton.onClick         = [this] { chooseImportArchive(); };
    b.exportButton.onClick         = [this] { exportSelectedBank(); };
    b.addCategoryButton.onClick    = [this] { browser.getInlineEditors().startNewFolder (2); };
    b.removeCategoryButton.onClick = [this] { removeSelectedCategory(); };
    b.moveButton.onClick           = [this] { showMoveMenu(); };
    b.deletePresetButton.onClick   = [this] { confirmDeleteSelectedPreset(); };
    b.showInFolderButton.onClick   = [this] { showSelectedPresetInFolder(); };

    // Sets the enabled states once at install, so the buttons start disabled if the library is
    // already busy.
    updateActionButtons();
}

//==============================================================================
juce::PopupMenu PresetBrowserActions::makeMovePopupMenu (const MoveMenu& move)
{
    juce::PopupMenu menu;
    // A popup menu holds its own look and feel, so the menu and each submenu below take the
    // browser's to match its theme.
    menu.setLookAndFeel (&browser.getLookAndFeel());

    if (move.header.isNotEmpty())
        menu.addSectionHeader (move.header);

    for (const auto& item : move.items)
    {
        // An item without sub-items goes in directly. One with sub-items becomes a submenu, built
        // from them.
        if (item.subItems.empty())
        {
            addMoveItem (menu, item);
            continue;
        }

        juce::PopupMenu submenu;
        submenu.setLookAndFeel (&browser.getLookAndFeel());
        // Tracks whether the submenu holds any real target. A submenu whose sub-items are all
        // separators (ids 0, 0) is dropped, so no empty submenu appears.
        bool anyTarget = false;

        for (const auto& subItem : item.subItems)
        {
            addMoveItem (submenu, subItem);
            anyTarget = anyTarget || subItem.id != 0;
        }

        if (anyTarget)
            menu.addSubMenu (item.text, submenu);
    }

    return menu;
}

void PresetBrowserActions::showMoveMenu()
{
    // The library checks the preset and says why when nothing can move.
    browser.getInlineEditors().endOpenEdits();
    // Open edits end before the library builds the menu, so the menu reflects the state after
    // them.
    const auto move = library.buildMoveMenu();

    // No items means nothing can move; the return is silent here because the library gives the
    // reason.
    if (move.items.empty())
        return;

    auto menu = makeMovePopupMenu (move);
    // The menu opens below the move button, at least 150 pixels wide, with rows 24 pixels high.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&browser.moveButton)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withMinimumWidth (150)
                             .withStandardItemHeight (24);

    juce::Component::SafePointer<PresetBrowser> safe (&browser);
    // The preset's path is captured when the menu opens, so the choice applies to that preset even
    // if the selection changes while the menu is up. The result is the chosen item's id, or 0 when
    // the menu is dismissed; applyMoveChoice receives either.
    auto chosen = [safe, path = move.presetPath] (int result)
    {
        if (auto* shown = safe.getComponent())
            shown->getLibrary().applyMoveChoice (result, path);
    };

    // An installed launcher (see the header) takes the menu in place of the real popup.
    if (menuLauncher != nullptr)
        menuLauncher (menu, options, std::move (chosen));
    else
        menu.showMenuAsync (options, std::move (chosen));
}

//==============================================================================
void PresetBrowserActions::removeSelectedBank()
{
    // Each action starts the same way: open inline edits end and the old status text is cleared,
    // so a later showError is the only message shown.
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();
    const auto& selection = library.getSelection();

    // Only a selected bank the library calls editable goes on to the question. Its target is
    // resolved with an empty category, which makes it the bank's own folder.
    if (selection.bank.isNotEmpty() && library.isBankEditable (selection.bank))
        confirmDeleteFolder (library.resolveFolderTarget (selection.bank, {}), "Bank", selection.bank, false);
    else
        browser.showError ("Select an editable bank first");
}

void PresetBrowserActions::removeSelectedCategory()
{
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();

    const auto target = library.getSelectedCategoryTarget();

    // Both the bank and the folder must be set; the library leaves one of them empty when no
    // editable category is selected.
    if (target.bank.isNotEmpty() && target.folder.isNotEmpty())
        confirmDeleteFolder (target, "Category", library.getSelection().category, false);
    else
        browser.showError ("Select an editable category first");
}

// Runs in two rounds for a non-empty folder. The first call asks the Not Empty question, and its
// OK calls back here with confirmed set. That second call validates again, then asks the final
// Delete question. An empty folder gets only the final question.
void PresetBrowserActions::confirmDeleteFolder (const FolderTarget& target, const juce::String& kind,
                                         const juce::String& name, bool confirmed)
{
    // Validation runs again on each round, so a folder that changed between the two boxes is still
    // checked before deletion.
    if (const auto error = library.validatePresetFolder (target); error.isNotEmpty())
    {
        browser.showError (error);
        return;
    }

    // Checked again on the second round too: if the contents went in the meantime, the final text
    // says "Delete empty".
    const bool hasContents = PresetLibrary::folderHasContents (target.folder);
    const auto lowerKind = kind.toLowerCase();
    juce::Component::SafePointer<PresetBrowser> self (&browser);

    if (hasContents && ! confirmed)
    {
        openOkCancelBox (kind + " Not Empty",
                         "This " + lowerKind + " contains presets or folders. Delete it and all contents?",
                         [self, target, kind, name]
                         {
                             if (self != nullptr)
                                 self->getActions().confirmDeleteFolder (target, kind, name, true);
                         });
        return;
    }

    // For kind Bank and the empty folder Pads the text is: Delete empty bank "Pads"?
    openOkCancelBox ("Delete " + kind,
                     juce::String (hasContents ? "Delete " : "Delete empty ") + lowerKind + " " + quoted (name) + "?",
                     [self, target, kind]
                     {
                         // Passes whether a bank, rather than a category, was deleted, so the
                         // library can clear the matching selection.
                         if (self != nullptr)
                             self->getLibrary().deleteFolderAndDeselect (target, kind == "Bank");
                     });
}

void PresetBrowserActions::confirmDeleteSelectedPreset()
{
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();

    const auto* entry = library.getSelectedPresetEntry();

    // Nothing selected and a non-editable (factory) preset each stop with their own message before
    // any box opens.
    if (entry == nullptr)
    {
        browser.showError ("Select a preset first");
        return;
    }

    if (! entry->editable)
    {
        browser.showError ("Factory presets cannot be deleted");
        return;
    }

    juce::Component::SafePointer<PresetBrowser> self (&browser);
    // The path is copied into the callback rather than the entry pointer, so OK acts on the preset
    // selected when the box opened.
    const auto path = entry->path;

    openOkCancelBox ("Delete Preset", "Delete preset " + quoted (presetDisplayName (path)) + "?", [self, path]
    {
        if (self != nullptr)
            if (const auto error = self->getLibrary().deletePreset (path); error.isNotEmpty())
                self->showError (error);
    });
}

void PresetBrowserActions::showSelectedPresetInFolder()
{
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();

    const auto* entry = library.getSelectedPresetEntry();
    // No entry gives a default File, which the check below turns into the same message as a
    // missing file.
    const auto file = entry != nullptr ? fileAtFullPath (entry->path) : juce::File();

    if (file == juce::File() || ! file.existsAsFile())
    {
        browser.showError ("Select a preset first");
        return;
    }

    platform::revealInFileManager (file);
}

void PresetBrowserActions::exportSelectedBank()
{
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();

    const auto bank = library.getSelection().bank;

    // The all-presets pseudo-bank cannot be exported, only a real bank.
    if (bank.isEmpty() || bank == presetNames::allPresets)
    {
        browser.showError ("Select a bank to export");
        return;
    }

    const auto paths = library.getPresetsToExport (bank);

    if (paths.isEmpty())
    {
        browser.showError ("No presets to export");
        return;
    }

    // The export runs in two stages. The library first writes a temporary archive; only after that
    // succeeds does the save dialog open; then the archive is copied to the chosen place.
    const auto archive = library.getTemporaryArchiveFile();
    juce::Component::SafePointer<PresetBrowser> self (&browser);

    library.startExport (paths, archive, [self, archive] (const juce::String& error)
    {
        if (self == nullptr)
            return;

        if (error.isNotEmpty())
        {
            self->showError (error);
            return;
        }

        // The save dialog starts at the temporary archive itself, and its file name box is
        // read-only, so only the folder is chosen.
        self->getActions().launchExportChooser (archive, [self, archive] (const juce::File& chosen)
        {
            // Without the browser, the copy runs here.
            if (self == nullptr)
            {
                // Called statically and at once, because no library instance is left to run it as
                // a task.
                PresetLibrary::installExportedArchive (archive, chosen);
                return;
            }

            self->getLibrary().startSavingArchive (archive, chosen, [self] (const juce::String& installError)
            {
                if (self != nullptr && installError.isNotEmpty())
                    self->showError (installError);
            });
        });
    });
}

void PresetBrowserActions::chooseImportArchive()
{
    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();
    // The preset location is made sure of first, since the import root below depends on it.
    library.ensurePresetLocation();

    if (library.getImportRoot().isEmpty())
    {
        browser.showError ("No editable preset root");
        return;
    }

    juce::Component::SafePointer<PresetBrowser> self (&browser);

    launchImportChooser ([self] (const juce::File& chosen)
    {
        if (self != nullptr)
            self->getActions().importChosenArchive (chosen);
    });
}

void PresetBrowserActions::importChosenArchive (const juce::File& archive)
{
    // A cancelled dialog delivers an empty file, which ends the import with no message.
    if (archive == juce::File())
        return;

    const auto plan = planPresetImport (archive, juce::File (library.getImportRoot()));

    if (! plan.isValid())
    {
        browser.showError (plan.error);
        return;
    }

    bool listed = false;

    // True when any bank row already carries the archive's bank name.
    for (const auto& row : library.getBankRows())
        listed = listed || row.name == plan.bankName;

    // A target folder counts only when the plan names one and it is on disk.
    const bool exists = plan.targetFolder.isNotEmpty() && juce::File (plan.targetFolder).exists();
    juce::Component::SafePointer<PresetBrowser> self (&browser);

    const auto reportError = [self] (const juce::String& error)
    {
        if (self != nullptr && error.isNotEmpty())
            self->showError (error);
    };

    // A bank of that name is listed but has no folder at the import target, so it cannot be
    // replaced; the import is refused.
    if (listed && ! exists)
    {
        browser.showError ("Bank " + quoted (plan.bankName) + " already exists and cannot be overwritten");
        return;
    }

    // An existing folder is replaced only after OK, with the overwrite flag set.
    if (exists)
    {
        openOkCancelBox ("Overwrite Bank",
                         "Bank " + quoted (plan.bankName) + " already exists. Replace it with the imported bank?",
                         [self, archive, plan, reportError]
                         {
                             if (self != nullptr)
                                 self->getLibrary().startImport (archive, plan, true, reportError);
                         });
        return;
    }

    // A new bank: imported straight away without overwrite.
    library.startImport (archive, plan, false, reportError);
}

bool PresetBrowserActions::canChangeBankPhoto() const
{
    // False while a photo dialog is open, so the button cannot start a second one.
    return ! photoDialogOpen && library.canChangeBankPhoto();
}

void PresetBrowserActions::changeBankPhoto()
{
    if (photoDialogOpen)
        return;

    browser.getInlineEditors().endOpenEdits();
    library.clearStatusMessage();

    const auto target = library.getEditableBankFolder (library.getSelection());

    if (target.bank.isEmpty() || target.folder.isEmpty())
        return;

    // Marked open before the lists are drawn again, so canChangeBankPhoto is false from here until
    // the dialog's callback.
    photoDialogOpen = true;
    browser.refreshLists();
    juce::Component::SafePointer<PresetBrowser> self (&browser);

    launchPhotoChooser ([self, target] (const juce::File& chosen)
    {
        if (self == nullptr)
            return;

        // Cleared on any outcome, cancel included, before the photo is applied.
        self->getActions().photoDialogOpen = false;

        const auto reportError = [self] (const juce::String& error)
        {
            if (self != nullptr && error.isNotEmpty())
                self->showError (error);
        };

        // An empty file means the dialog was cancelled, so the photo stays as it was.
        if (chosen != juce::File())
            self->getLibrary().startSetBankPhoto (target, chosen, reportError);

        self->refreshLists();
    });
}

//==============================================================================
void PresetBrowserActions::updatePhotoButton()
{
    browser.bankPhotoButton.setEnabled (canChangeBankPhoto());
}

void PresetBrowserActions::updateActionButtons()
{
    // While a file task runs nothing may start another one or change the
    // library under it; close, dark mode and show in folder stay.
    const bool idle = ! library.isBusy();

    auto& b = browser;
    // Every button that starts a file task or changes the library is listed here; the photo button
    // has its own check below.
    for (auto* button : { &b.addBankButton, &b.removeBankButton, &b.importButton, &b.exportButton,
                          &b.addCategoryButton, &b.removeCategoryButton, &b.moveButton, &b.deletePresetButton })
        button->setEnabled (idle);

    updatePhotoButton();
}

//==============================================================================
void PresetBrowserActions::openMessageBox (const juce::String& title, const juce::String& text)
{
    showAsyncMessage (&browser, title, text, nullptr);
}

void PresetBrowserActions::openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk)
{
    // The box runs this only after OK, and only while the browser exists.
    showAsyncOkCancel (&browser, title, text, [onOk = std::move (onOk)] (int result)
    {
        // A non-zero result is OK; cancel or a closed box runs nothing.
        if (result != 0 && onOk != nullptr)
            onOk();
    });
}

void PresetBrowserActions::launchImportChooser (FileChosen chosen)
{
    // Opens a single .zip file, starting from the documents folder; not a photo dialog, so it uses
    // the general chooser slot.
    launchChooser ({ "Import Presets", documentsFolder(), "*.zip",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, false },
                   std::move (chosen));
}

void PresetBrowserActions::launchExportChooser (const juce::File& archive, FileChosen chosen)
{
    launchChooser ({ "Export Presets", archive, "*",
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories
                         | juce::FileBrowserComponent::filenameBoxIsReadOnly,
                     false },
                   std::move (chosen));
}

void PresetBrowserActions::launchPhotoChooser (FileChosen chosen)
{
    juce::Component::SafePointer<PresetBrowser> safe (&browser);

    // Marked as a photo dialog, so it is kept in its own slot and does not replace an open import
    // or export dialog.
    launchChooser ({ "Choose Bank Photo", documentsFolder(), "*.png;*.jpg;*.jpeg",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, true },
                   [safe, chosen = std::move (chosen)] (const juce::File& file)
                   {
                       // The caller's callback runs first, clearing photoDialogOpen, so the update
                       // below reads the closed state.
                       if (chosen != nullptr)
                           chosen (file);

                       // The dialog is closed: the button may be pressed again.
                       if (auto* shown = safe.getComponent())
                           shown->getActions().updatePhotoButton();
                   });

    // Runs right after launch, while photoDialogOpen is set, so the button is disabled while the
    // dialog is up.
    updatePhotoButton();
}

void PresetBrowserActions::launchChooser (const ChooserRequest& request, FileChosen chosen)
{
    // A copy, so filling in the default filter leaves the caller's request unchanged.
    auto shown = request;

    if (shown.filter.isEmpty())
        shown.filter = "*";

    if (chooserLauncher != nullptr)
    {
        // The installed launcher gets the request with its filter already filled in.
        chooserLauncher (shown, std::move (chosen));
        return;
    }

    // The save dialog belongs to the browser; the open dialogs to its parent.
    const bool saving = (shown.flags & juce::FileBrowserComponent::saveMode) != 0;
    // A save dialog is parented to the browser, an open dialog to the browser's parent.
    auto* parent = saving ? static_cast<juce::Component*> (&browser) : browser.getParentComponent();

    // A new dialog replaces (and closes) the one before it.
    auto& slot = shown.photo ? photoChooser : fileChooser;
    // The chooser is created to use the system's own dialog where there is one, with file packages
    // not treated as folders.
    slot = std::make_unique<juce::FileChooser> (shown.title, shown.startingPoint, shown.filter, true, false, parent);

    juce::Component::SafePointer<PresetBrowser> safe (&browser);
    slot->launchAsync (shown.flags, [safe, chosen = std::move (chosen)] (const juce::FileChooser& dialog)
    {
        // When the browser is gone nothing is called, so no callback touches a destroyed part.
        if (safe == nullptr || chosen == nullptr)
            return;

        // Cancelled: an empty file.
        chosen (dialog.getResult());
    });
}
}
