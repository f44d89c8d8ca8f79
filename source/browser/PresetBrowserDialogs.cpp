// What the browser's buttons do and the dialogs they open: the checks, texts
// and file operations are the core's; here are the clicks, the Move To menu,
// the message boxes, the file choosers and which buttons a running file task
// leaves enabled.

#include "PresetBrowserListParts.h"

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

    void addMoveItem (juce::PopupMenu& menu, const PresetBrowserCore::MenuItem& item)
    {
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
    bankPhotoButton.onClick      = [this] { changeBankPhoto(); updatePhotoButton(); };
    importButton.onClick         = [this] { chooseImportArchive(); };
    exportButton.onClick         = [this] { exportSelectedBank(); };
    addCategoryButton.onClick    = [this] { startNewFolder (2); };
    removeCategoryButton.onClick = [this] { removeSelectedCategory(); };
    moveButton.onClick           = [this] { showMoveMenu(); };
    deletePresetButton.onClick   = [this] { confirmDeleteSelectedPreset(); };
    showInFolderButton.onClick   = [this] { showSelectedPresetInFolder(); };

    updateActionButtons();
}

//==============================================================================
juce::PopupMenu PresetBrowser::makeMovePopupMenu (const MoveMenu& move)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (move.header.isNotEmpty())
        menu.addSectionHeader (move.header);

    for (const auto& item : move.items)
    {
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

        if (anyTarget)
            menu.addSubMenu (item.text, submenu);
    }

    return menu;
}

void PresetBrowser::showMoveMenu()
{
    // The core closes the edits, checks the preset and says why when nothing can move.
    const auto move = buildMoveMenu();

    if (move.items.empty())
        return;

    auto menu = makeMovePopupMenu (move);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&moveButton)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withMinimumWidth (150)
                             .withStandardItemHeight (24);

    juce::Component::SafePointer<PresetBrowser> safe (this);
    auto chosen = [safe, path = move.presetPath] (int result)
    {
        if (auto* browser = safe.getComponent())
            browser->applyMoveChoice (result, path);
    };

    if (menuLauncher != nullptr)
        menuLauncher (menu, options, std::move (chosen));
    else
        menu.showMenuAsync (options, std::move (chosen));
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
    const bool idle = ! isBusy();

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
void PresetBrowser::openMessageBox (const juce::String& title, const juce::String& text)
{
    showAsyncMessage (this, title, text, nullptr);
}

void PresetBrowser::openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk)
{
    // The box runs this only after OK, and only while the browser exists.
    showAsyncOkCancel (this, title, text, [onOk = std::move (onOk)] (int result)
    {
        if (result != 0 && onOk != nullptr)
            onOk();
    });
}

void PresetBrowser::launchImportChooser (FileChosen chosen)
{
    launchChooser ({ "Import Presets", documentsFolder(), "*.zip",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, false },
                   std::move (chosen));
}

void PresetBrowser::launchExportChooser (const juce::File& archive, FileChosen chosen)
{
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
                       if (chosen != nullptr)
                           chosen (file);

                       // The dialog is closed: the button may be pressed again.
                       if (auto* browser = safe.getComponent())
                           browser->updatePhotoButton();
                   });

    updatePhotoButton();
}

void PresetBrowser::launchChooser (const ChooserRequest& request, FileChosen chosen)
{
    auto shown = request;

    if (shown.filter.isEmpty())
        shown.filter = "*";

    if (chooserLauncher != nullptr)
    {
        chooserLauncher (shown, std::move (chosen));
        return;
    }

    // The save dialog belongs to the browser; the open dialogs to its parent.
    const bool saving = (shown.flags & juce::FileBrowserComponent::saveMode) != 0;
    auto* parent = saving ? static_cast<juce::Component*> (this) : getParentComponent();

    // A new dialog replaces (and closes) the one before it.
    auto& slot = shown.photo ? photoChooser : fileChooser;
    slot = std::make_unique<juce::FileChooser> (shown.title, shown.startingPoint, shown.filter, true, false, parent);

    juce::Component::SafePointer<PresetBrowser> safe (this);
    slot->launchAsync (shown.flags, [safe, chosen = std::move (chosen)] (const juce::FileChooser& dialog)
    {
        if (safe == nullptr || chosen == nullptr)
            return;

        // Cancelled: an empty file.
        chosen (dialog.getResult());
    });
}
}
