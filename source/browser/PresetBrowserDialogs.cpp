// What the browser's buttons do and the dialogs they open: the checks and
// file operations are the library's; here are the clicks, the questions and
// their texts, the Move To menu, the message boxes, the file choosers and
// which buttons a running file task leaves enabled.

#include "PresetBrowserListParts.h"

#include "platform/PlatformReveal.h"
#include "presets/PresetArchives.h"
#include "presets/PresetPaths.h"
#include "toolkit/MessageBoxes.h"

namespace tavric
{
namespace
{
    // Where the import and photo dialogs start; empty when the system has none.
    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // Wraps a name in double quotes for the dialog texts, so Pad becomes "Pad".
    juce::String quoted (const juce::String& text)   { return "\"" + text + "\""; }

    // The text between the last backslash (or slash) and the last dot after it.
    juce::String presetDisplayName (const juce::String& path)
    {
        // Whichever separator comes last wins, and with neither present both searches give -1, so
        // the name starts at 0. For example, Banks/Lead\Saw.v2.preset gives Saw.v2.preset, and the
        // last dot then leaves Saw.v2.
        const auto afterSeparator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
        const auto name = path.substring (afterSeparator);
        const auto dot = name.lastIndexOfChar ('.');
        return dot >= 0 ? name.substring (0, dot) : name;
    }

    void addMoveItem (juce::PopupMenu& menu, const PresetLibrary::MenuItem& item)
    {
        // An id of 0 marks a separator; every other item is added enabled and unticked.
        if (item.id == 0)
            menu.addSeparator();        // a leading or doubled one is dropped by the menu
        else
            menu.addItem (item.id, item.text, true, false);
    }
}

//==============================================================================
void PresetBrowser::installActionHandlers()
{
    // The browser owns these buttons, so a plain pointer cannot outlive it.
    addBankButton.onClick        = [this] { startNewFolder (1); };
    removeBankButton.onClick     = [this] { removeSelectedBank(); };
    // The photo button is refreshed after the call so it turns off while the photo dialog that
    // call opened is still up.
    bankPhotoButton.onClick      = [this] { changeBankPhoto(); updatePhotoButton(); };
    importButton.onClick         = [this] { chooseImportArchive(); };
    exportButton.onClick         = [this] { exportSelectedBank(); };
    addCategoryButton.onClick    = [this] { startNewFolder (2); };
    removeCategoryButton.onClick = [this] { removeSelectedCategory(); };
    moveButton.onClick           = [this] { showMoveMenu(); };
    deletePresetButton.onClick   = [this] { confirmDeleteSelectedPreset(); };
    showInFolderButton.onClick   = [this] { showSelectedPresetInFolder(); };

    // Sets the first enabled state of the action buttons from whether the library is busy.
    updateActionButtons();
}

//==============================================================================
juce::PopupMenu PresetBrowser::makeMovePopupMenu (const MoveMenu& move)
{
    juce::PopupMenu menu;
    // The menu, and each submenu below, is drawn with the browser's look and feel.
    menu.setLookAndFeel (&getLookAndFeel());

    if (move.header.isNotEmpty())
        menu.addSectionHeader (move.header);

    for (const auto& item : move.items)
    {
        // An item without sub-items is either a direct move target or a separator.
        if (item.subItems.empty())
        {
            addMoveItem (menu, item);
            continue;
        }

        juce::PopupMenu submenu;
        submenu.setLookAndFeel (&getLookAndFeel());
        bool anyTarget = false;

        for (const auto& subItem : item.subItems)
        {
            addMoveItem (submenu, subItem);
            anyTarget = anyTarget || subItem.id != 0;
        }

        // A submenu made only of separators offers no target, so it and its text are left out of
        // the menu.
        if (anyTarget)
            menu.addSubMenu (item.text, submenu);
    }

    return menu;
}

void PresetBrowser::showMoveMenu()
{
    // The library checks the preset and says why when nothing can move.
    endOpenEdits();
    // Open edits are closed first, so the menu is built from the library as it stands after them.
    const auto move = library.buildMoveMenu();

    if (move.items.empty())
        return;

    auto menu = makeMovePopupMenu (move);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&moveButton)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withMinimumWidth (150)
                             .withStandardItemHeight (24);

    // The menu returns later, so the callback checks that the browser still exists. It holds the
    // preset path taken when the menu was built, so the move applies to that preset even if the
    // selection changes meanwhile.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    auto chosen = [safe, path = move.presetPath] (int result)
    {
        if (auto* browser = safe.getComponent())
            browser->getLibrary().applyMoveChoice (result, path);
    };

    // A set menuLauncher takes the place of showing the menu and gets the menu, its options and
    // the callback.
    if (menuLauncher != nullptr)
        menuLauncher (menu, options, std::move (chosen));
    else
        menu.showMenuAsync (options, std::move (chosen));
}

//==============================================================================
void PresetBrowser::removeSelectedBank()
{
    endOpenEdits();
    library.clearStatusMessage();
    const auto& selection = library.getSelection();

    // Only a named, editable bank gets a delete question; it is resolved to a folder target with
    // an empty category.
    if (selection.bank.isNotEmpty() && library.isBankEditable (selection.bank))
        confirmDeleteFolder (library.resolveFolderTarget (selection.bank, {}), "Bank", selection.bank, false);
    else
        showError ("Select an editable bank first");
}

void PresetBrowser::removeSelectedCategory()
{
    endOpenEdits();
    library.clearStatusMessage();

    const auto target = library.getSelectedCategoryTarget();

    if (target.bank.isNotEmpty() && target.folder.isNotEmpty())
        confirmDeleteFolder (target, "Category", library.getSelection().category, false);
    else
        showError ("Select an editable category first");
}

void PresetBrowser::confirmDeleteFolder (const FolderTarget& target, const juce::String& kind,
                                         const juce::String& name, bool confirmed)
{
    // The folder is checked again on every call, including the second pass after the not-empty
    // warning, since it may have changed while the box was up.
    if (const auto error = library.validatePresetFolder (target); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    const bool hasContents = PresetLibrary::folderHasContents (target.folder);
    const auto lowerKind = kind.toLowerCase();
    juce::Component::SafePointer<PresetBrowser> self (this);

    // A folder with contents needs two OKs. For a bank Pads holding presets: "Bank Not Empty" is
    // shown, OK calls back with confirmed true, the check runs again, then "Delete bank "Pads"?"
    // is asked, and its OK deletes. An empty folder goes straight to the second question.
    if (hasContents && ! confirmed)
    {
        openOkCancelBox (kind + " Not Empty",
                         "This " + lowerKind + " contains presets or folders. Delete it and all contents?",
                         [self, target, kind, name]
                         {
                             if (self != nullptr)
                                 self->confirmDeleteFolder (target, kind, name, true);
                         });
        return;
    }

    openOkCancelBox ("Delete " + kind,
                     juce::String (hasContents ? "Delete " : "Delete empty ") + lowerKind + " " + quoted (name) + "?",
                     [self, target, kind]
                     {
                         if (self != nullptr)
                             self->library.deleteFolderAndDeselect (target, kind == "Bank");
                     });
}

void PresetBrowser::confirmDeleteSelectedPreset()
{
    endOpenEdits();
    library.clearStatusMessage();

    const auto* entry = library.getSelectedPresetEntry();

    if (entry == nullptr)
    {
        showError ("Select a preset first");
        return;
    }

    if (! entry->editable)
    {
        showError ("Factory presets cannot be deleted");
        return;
    }

    juce::Component::SafePointer<PresetBrowser> self (this);
    // The path is copied so the OK callback holds no pointer into the library's entries.
    const auto path = entry->path;

    openOkCancelBox ("Delete Preset", "Delete preset " + quoted (presetDisplayName (path)) + "?", [self, path]
    {
        if (self != nullptr)
            if (const auto error = self->library.deletePreset (path); error.isNotEmpty())
                self->showError (error);
    });
}

void PresetBrowser::showSelectedPresetInFolder()
{
    endOpenEdits();
    library.clearStatusMessage();

    const auto* entry = library.getSelectedPresetEntry();
    // With no selected preset, or one whose file is gone, the reveal is refused with the same
    // message.
    const auto file = entry != nullptr ? fileAtFullPath (entry->path) : juce::File();

    if (file == juce::File() || ! file.existsAsFile())
    {
        showError ("Select a preset first");
        return;
    }

    platform::revealInFileManager (file);
}

void PresetBrowser::exportSelectedBank()
{
    endOpenEdits();
    library.clearStatusMessage();

    const auto bank = library.getSelection().bank;

    // The all-presets entry is not a bank on disk and cannot be exported.
    if (bank.isEmpty() || bank == presetNames::allPresets)
    {
        showError ("Select a bank to export");
        return;
    }

    const auto paths = library.getPresetsToExport (bank);

    if (paths.isEmpty())
    {
        showError ("No presets to export");
        return;
    }

    // The export is written to a temporary archive first. Only after it succeeds is the user asked
    // where to put it, and the chooser starts at that archive.
    const auto archive = library.getTemporaryArchiveFile();
    juce::Component::SafePointer<PresetBrowser> self (this);

    library.startExport (paths, archive, [self, archive] (const juce::String& error)
    {
        if (self == nullptr)
            return;

        if (error.isNotEmpty())
        {
            self->showError (error);
            return;
        }

        self->launchExportChooser (archive, [self, archive] (const juce::File& chosen)
        {
            // Without the browser, the copy runs here.
            if (self == nullptr)
            {
                PresetLibrary::installExportedArchive (archive, chosen);
                return;
            }

            // With the browser present, the copy to the chosen place runs as a library task, and
            // only a failure is reported.
            self->library.startSavingArchive (archive, chosen, [self] (const juce::String& installError)
            {
                if (self != nullptr && installError.isNotEmpty())
                    self->showError (installError);
            });
        });
    });
}

void PresetBrowser::chooseImportArchive()
{
    endOpenEdits();
    library.clearStatusMessage();
    // The preset location is made sure of before asking for the import root, so an empty root
    // means there is none to import into.
    library.ensurePresetLocation();

    if (library.getImportRoot().isEmpty())
    {
        showError ("No editable preset root");
        return;
    }

    juce::Component::SafePointer<PresetBrowser> self (this);

    launchImportChooser ([self] (const juce::File& chosen)
    {
        if (self != nullptr)
            self->importChosenArchive (chosen);
    });
}

void PresetBrowser::importChosenArchive (const juce::File& archive)
{
    if (archive == juce::File())
        return;

    const auto plan = planPresetImport (archive, juce::File (library.getImportRoot()));

    if (! plan.isValid())
    {
        showError (plan.error);
        return;
    }

    bool listed = false;

    // Set when any listed bank already carries the name the archive would create.
    for (const auto& row : library.getBankRows())
        listed = listed || row.name == plan.bankName;

    // Set when the plan's target folder is already on disk.
    const bool exists = plan.targetFolder.isNotEmpty() && juce::File (plan.targetFolder).exists();
    juce::Component::SafePointer<PresetBrowser> self (this);

    const auto reportError = [self] (const juce::String& error)
    {
        if (self != nullptr && error.isNotEmpty())
            self->showError (error);
    };

    // The three cases: a listed name with no folder at the target is refused, an existing target
    // folder is replaced only after OK (overwrite true), and otherwise the import runs at once
    // (overwrite false).
    if (listed && ! exists)
    {
        showError ("Bank " + quoted (plan.bankName) + " already exists and cannot be overwritten");
        return;
    }

    if (exists)
    {
        openOkCancelBox ("Overwrite Bank",
                         "Bank " + quoted (plan.bankName) + " already exists. Replace it with the imported bank?",
                         [self, archive, plan, reportError]
                         {
                             if (self != nullptr)
                                 self->library.startImport (archive, plan, true, reportError);
                         });
        return;
    }

    library.startImport (archive, plan, false, reportError);
}

bool PresetBrowser::canChangeBankPhoto() const
{
    // The button stays off while a photo dialog is open, whatever the library allows.
    return ! photoDialogOpen && library.canChangeBankPhoto();
}

void PresetBrowser::changeBankPhoto()
{
    if (photoDialogOpen)
        return;

    endOpenEdits();
    library.clearStatusMessage();

    const auto target = library.getEditableBankFolder (library.getSelection());

    if (target.bank.isEmpty() || target.folder.isEmpty())
        return;

    // The flag is raised before the dialog opens and refreshes the lists, so a second press cannot
    // open another dialog.
    photoDialogOpen = true;
    listsChanged();
    juce::Component::SafePointer<PresetBrowser> self (this);

    launchPhotoChooser ([self, target] (const juce::File& chosen)
    {
        if (self == nullptr)
            return;

        // Cleared on every answer, including a cancel, which arrives as an empty file and sets no
        // photo.
        self->photoDialogOpen = false;

        const auto reportError = [self] (const juce::String& error)
        {
            if (self != nullptr && error.isNotEmpty())
                self->showError (error);
        };

        if (chosen != juce::File())
            self->library.startSetBankPhoto (target, chosen, reportError);

        self->listsChanged();
    });
}

//==============================================================================
void PresetBrowser::updatePhotoButton()
{
    bankPhotoButton.setEnabled (canChangeBankPhoto());
}

void PresetBrowser::updateActionButtons()
{
    // While a file task runs nothing may start another one or change the
    // library under it; close, dark mode and show in folder stay.
    const bool idle = ! library.isBusy();

    // Eight buttons follow the busy state; the photo button has its own rule below.
    for (auto* button : { &addBankButton, &removeBankButton, &importButton, &exportButton,
                          &addCategoryButton, &removeCategoryButton, &moveButton, &deletePresetButton })
        button->setEnabled (idle);

    updatePhotoButton();
}

void PresetBrowser::busyChanged()
{
    updateActionButtons();
}

//==============================================================================
void PresetBrowser::messageForUser (const juce::String& title, const juce::String& text)
{
    openMessageBox (title, text);
}

void PresetBrowser::openMessageBox (const juce::String& title, const juce::String& text)
{
    // A plain message box with no callback.
    showAsyncMessage (this, title, text, nullptr);
}

void PresetBrowser::openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk)
{
    // The box runs this only after OK, and only while the browser exists.
    showAsyncOkCancel (this, title, text, [onOk = std::move (onOk)] (int result)
    {
        // A result of 0 is Cancel; any other result counts as OK.
        if (result != 0 && onOk != nullptr)
            onOk();
    });
}

void PresetBrowser::launchImportChooser (FileChosen chosen)
{
    // The request holds the title, the starting point, the filter, the mode flags and whether it
    // is the photo dialog.
    launchChooser ({ "Import Presets", documentsFolder(), "*.zip",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, false },
                   std::move (chosen));
}

void PresetBrowser::launchExportChooser (const juce::File& archive, FileChosen chosen)
{
    // Save mode that picks a folder with a read-only file name, so the archive keeps the name it
    // was written with.
    launchChooser ({ "Export Presets", archive, "*",
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectDirectories
                         | juce::FileBrowserComponent::filenameBoxIsReadOnly,
                     false },
                   std::move (chosen));
}

void PresetBrowser::launchPhotoChooser (FileChosen chosen)
{
    juce::Component::SafePointer<PresetBrowser> safe (this);

    launchChooser ({ "Choose Bank Photo", documentsFolder(), "*.png;*.jpg;*.jpeg",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, true },
                   [safe, chosen = std::move (chosen)] (const juce::File& file)
                   {
                       // The caller's callback runs first, then the button is refreshed so it
                       // reflects the dialog being closed.
                       if (chosen != nullptr)
                           chosen (file);

                       // The dialog is closed: the button may be pressed again.
                       if (auto* browser = safe.getComponent())
                           browser->updatePhotoButton();
                   });

    // Right after launching, this turns the photo button off, since the open-dialog flag is
    // already set.
    updatePhotoButton();
}

void PresetBrowser::launchChooser (const ChooserRequest& request, FileChosen chosen)
{
    auto shown = request;

    // An empty filter is widened to every file before it is passed on.
    if (shown.filter.isEmpty())
        shown.filter = "*";

    if (chooserLauncher != nullptr)
    {
        // A set chooserLauncher gets the request with its filter already filled in, instead of a
        // system dialog.
        chooserLauncher (shown, std::move (chosen));
        return;
    }

    // The save dialog belongs to the browser; the open dialogs to its parent.
    const bool saving = (shown.flags & juce::FileBrowserComponent::saveMode) != 0;
    // Open dialogs attach to the browser's parent component, while the save dialog attaches to the
    // browser itself.
    auto* parent = saving ? static_cast<juce::Component*> (this) : getParentComponent();

    // A new dialog replaces (and closes) the one before it.
    auto& slot = shown.photo ? photoChooser : fileChooser;
    // The photo dialog and the import or export dialog use separate slots, so opening one does not
    // close the other. The chooser asks for the system's native dialog and does not treat file
    // packages as folders.
    slot = std::make_unique<juce::FileChooser> (shown.title, shown.startingPoint, shown.filter, true, false, parent);

    juce::Component::SafePointer<PresetBrowser> safe (this);
    slot->launchAsync (shown.flags, [safe, chosen = std::move (chosen)] (const juce::FileChooser& dialog)
    {
        // Once the browser is gone, or when no callback was given, the answer is dropped.
        if (safe == nullptr || chosen == nullptr)
            return;

        // Cancelled: an empty file.
        chosen (dialog.getResult());
    });
}
}
