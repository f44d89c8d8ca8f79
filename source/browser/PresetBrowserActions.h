#pragma once

#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tavric
{
class PresetBrowser;

// What the browser's buttons do and the dialogs they open: the checks and
// file operations are the library's; here are the clicks, the questions and
// their texts, the Move To menu, the message boxes, the file choosers and
// which buttons a running file task leaves enabled. Each action first closes
// the open edits, checks what is selected and asks through a dialog; an
// answer that comes once the browser is gone does nothing.
class PresetBrowserActions
{
public:
    using MoveMenu = PresetLibrary::MoveMenu;
    using FileChosen = std::function<void (const juce::File&)>;

    explicit PresetBrowserActions (PresetBrowser& browser);

    // Gives the browser's action buttons their clicks.
    void installActionHandlers();

    void removeSelectedBank();
    void removeSelectedCategory();
    void confirmDeleteFolder (const FolderTarget& target, const juce::String& kind, const juce::String& name, bool confirmed);
    void confirmDeleteSelectedPreset();
    void showSelectedPresetInFolder();
    void exportSelectedBank();
    void chooseImportArchive();
    void importChosenArchive (const juce::File& archive);

    // The Change bank photo button: enabled when no photo dialog is open, no
    // file task runs and the selected bank has an editable, existing folder.
    bool canChangeBankPhoto() const;
    void changeBankPhoto();

    void showMoveMenu();
    void updatePhotoButton();
    void updateActionButtons();

    // The Move To menu as shown: the library's menu as a popup menu drawn with
    // the browser's look-and-feel.
    juce::PopupMenu makeMovePopupMenu (const MoveMenu& move);

    //==========================================================================
    // File dialogs. The browser asks for one through the launcher; without
    // one set it opens the system's native dialog (kept in fileChooser or
    // photoChooser). chosen hears the file, or an empty file when cancelled.
    struct ChooserRequest
    {
        juce::String title;
        juce::File startingPoint;
        juce::String filter;                    // never empty ("*" for none)
        int flags = 0;                          // juce::FileBrowserComponent flags
        bool photo = false;                     // the bank photo dialog
    };

    using ChooserLauncher = std::function<void (const ChooserRequest&, FileChosen chosen)>;
    void setChooserLauncher (ChooserLauncher launcher)      { chooserLauncher = std::move (launcher); }

    // How the popup menu is shown; without one set it is shown asynchronously
    // by the framework. chosen hears the item's id, 0 when dismissed.
    using MenuLauncher = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&,
                                             std::function<void (int)> chosen)>;
    void setMenuLauncher (MenuLauncher launcher)            { menuLauncher = std::move (launcher); }

    // The dialogs. onOk runs only for OK.
    void openMessageBox (const juce::String& title, const juce::String& text);
    void openOkCancelBox (const juce::String& title, const juce::String& text, std::function<void()> onOk);

private:
    void launchImportChooser (FileChosen chosen);
    void launchExportChooser (const juce::File& archive, FileChosen chosen);
    void launchPhotoChooser (FileChosen chosen);
    void launchChooser (const ChooserRequest& request, FileChosen chosen);

    PresetBrowser& browser;
    PresetLibrary& library;
    bool photoDialogOpen = false;

    // The native dialogs, at most one of each open.
    std::unique_ptr<juce::FileChooser> fileChooser, photoChooser;
    ChooserLauncher chooserLauncher;
    MenuLauncher menuLauncher;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserActions)
};
}
