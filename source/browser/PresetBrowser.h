#pragma once

#include "PresetBrowserActions.h"
#include "PresetBrowserBankList.h"
#include "PresetBrowserButtons.h"
#include "PresetBrowserInlineEditors.h"
#include "PresetBrowserMetadataEditor.h"
#include "PresetColumns.h"

#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
// The preset browser panel: the preset library it holds, shown over the
// whole plug-in window as a shaded, rounded panel with a title bar and
// three columns (banks, categories, presets). The panel owns the widgets,
// the hit-testing and the dialogs; the library knows none of them and is
// reached through its interface.
//
// It owns two parts, each a class of its own: the fields that edit in place
// (PresetBrowserInlineEditors) and the buttons' actions with their dialogs
// (PresetBrowserActions). The lists' models and rows are nested classes
// (PresetBrowserListParts.h); the browser paints their rows.
class PresetBrowser : public juce::Component,
                      private juce::Timer,
                      private juce::TextEditor::Listener,
                      private PresetLibrary::Listener
{
public:
    using LoadCallback = PresetLibrary::LoadCallback;
    using PathProvider = PresetLibrary::PathProvider;
    using MoveMenu = PresetLibrary::MoveMenu;
    using FileChosen = std::function<void (const juce::File&)>;

    PresetBrowser();
    ~PresetBrowser() override;

    PresetLibrary& getLibrary() noexcept                    { return library; }
    const PresetLibrary& getLibrary() const noexcept        { return library; }

    //==========================================================================
    // The header's drop-down: shows the library's current preset and hands
    // its previous, next and refresh to the library. DropDown is the
    // toolkit's drop-down component (setBrowserCallbacks, setCurrentPreset).
    template <typename DropDown>
    void bindPresetDisplay (DropDown* dropDown, PathProvider newProvider, LoadCallback load)
    {
        juce::Component::SafePointer<DropDown> safeDropDown (dropDown);
        library.setDisplayHook ([safeDropDown]
        {
            if (auto* shown = safeDropDown.getComponent())
                shown->setCurrentPreset ({}, false, false);
        });

        library.bindPresetProvider (std::move (newProvider), std::move (load));

        if (dropDown != nullptr)
        {
            juce::WeakReference<PresetLibrary> weak (&library);
            dropDown->setBrowserCallbacks ([weak] { return weak != nullptr ? weak->getCurrentPresetPath() : juce::String(); },
                                           [weak] (int step) { if (weak != nullptr) weak->stepPreset (step); },
                                           [weak] { if (weak != nullptr) weak->refreshPresets(); });
        }

        startTimer (pollIntervalMilliseconds);
    }

    static constexpr int pollIntervalMilliseconds = 100;

    // The current preset, as the window reads and sets it.
    const juce::String& getCurrentPresetPath() const noexcept   { return library.getCurrentPresetPath(); }
    void setCurrentPresetPath (const juce::String& path)        { library.setCurrentPresetPath (path); }
    void pollCurrentPreset()                                    { library.pollCurrentPreset(); }

    //==========================================================================
    // Frame
    void open (LoadCallback load);
    void close();
    void applyTheme();
    void styleMetadataEditor (PresetBrowserMetadataEditor& editor);

    bool isDarkMode() const noexcept                        { return darkMode; }
    juce::Rectangle<int> getPanelBounds() const noexcept    { return panelBounds; }
    juce::Point<int> getCentredPosition() const noexcept    { return centredPosition; }

    // The wanted panel size; the owner calls resized after changing it.
    void setPreferredPanelSize (int width, int height) noexcept;
    int getPreferredPanelWidth() const noexcept             { return preferredPanelWidth; }
    int getPreferredPanelHeight() const noexcept            { return preferredPanelHeight; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    struct BrowserTheme
    {
        juce::Colour panelBackground, separator, panelOutline, accent, text, title, dim,
                     editorBackground, editorOutline, editorFocus, headerBackground, stripe, shade;

        static BrowserTheme forMode (bool dark);
        juce::Colour placeholder() const            { return dim.withAlpha ((juce::uint8) 0xbf); }
    };

    const BrowserTheme& getTheme() const noexcept           { return theme; }

    // True while the panel fades in or out.
    bool isFading() noexcept                                { return animator.isAnimating (this); }

    // The dialogs' launchers, which tests put in (see PresetBrowserActions).
    using ChooserRequest = PresetBrowserActions::ChooserRequest;
    using ChooserLauncher = PresetBrowserActions::ChooserLauncher;
    using MenuLauncher = PresetBrowserActions::MenuLauncher;

    //==========================================================================
    // Lists
    class BankModel;
    class CategoryModel;
    class PresetModel;
    class PresetListBox;
    class SidebarRow;
    class PresetRatingHitComponent;

    // The pieces of the rows and the column header, each drawn at (0, 0) of
    // its graphics context.
    void paintSidebarRow (juce::Graphics&, const SidebarItem& item, const juce::String& countText,
                          int width, int height, bool selected, bool withIcon, bool isBankList);
    void paintPhotoBankRow (juce::Graphics&, const SidebarItem& item, int width, int height, bool selected);
    void paintPresetRow (juce::Graphics&, int row, int width, int height, bool selected);
    void paintStar (juce::Graphics&, juce::Rectangle<float> area, bool filled) const;
    void paintColumnHeader (juce::Graphics&);
    void paintSortArrow (juce::Graphics&, juce::Rectangle<float> area, bool ascending) const;

    // The band above the preset list that holds the column captions.
    juce::Rectangle<int> getColumnHeaderBounds() const;

    // The column header's part of the panel's mouse handling; true when the
    // event was the header's.
    bool headerMouseDown (const juce::MouseEvent&);
    bool headerMouseDrag (const juce::MouseEvent&);
    bool headerMouseUp (const juce::MouseEvent&);
    void headerMouseMove (const juce::MouseEvent&);

    // The rating press and drag of a preset row (the row's hit component).
    void ratingMouseDown (int row, int x);

    // A press on a preset row at x (relative to the list): the star toggles
    // the favourite, RATING sets the rating, TAGS and AUTHOR make the preset
    // current without loading it, anything else loads it.
    void presetRowClicked (int row, int x);

    // A rating press, drag and release; the file is written once, at the release.
    void beginRatingEdit (int row, int x);
    void dragRating (int x);
    void endRatingEdit()                                    { library.endRatingEdit(); }

    PresetColumns& getColumns() noexcept                    { return columns; }

    // The preset list's row of the preset at this path, or of this index into
    // the entries (what a commit that renames the file keeps); -1 when unlisted.
    int findPresetRowOfPath (const juce::String& path) const;
    int findPresetRowOfEntry (int entryIndex) const;

    //==========================================================================
    // The parts: the fields that edit in place, and the buttons' actions with
    // their dialogs.
    PresetBrowserInlineEditors& getInlineEditors() noexcept             { return inlineEditors; }
    const PresetBrowserInlineEditors& getInlineEditors() const noexcept { return inlineEditors; }
    PresetBrowserActions& getActions() noexcept                         { return actions; }
    const PresetBrowserActions& getActions() const noexcept             { return actions; }

    // A message in the status line (the library's).
    void showError (const juce::String& text);

    // The lists take what the library rebuilt, and the panel is drawn again.
    void refreshLists();

private:
    // What the library reports.
    void statusChanged() override;
    void scanStateChanged() override;
    void busyChanged() override;
    void listsChanged() override;
    void selectedPresetRowChanged() override;
    void messageForUser (const juce::String& title, const juce::String& text) override;

    void timerCallback() override;
    void setRatingFromX (int row, int x, bool toggle);

    //==========================================================================
    // TextEditor::Listener, routed by which field called.
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void setUpLists();

    void toggleDarkMode();
    void fadeIn();

    //==========================================================================
    // First, so that it outlives every child that shows it.
    PresetLibrary library;
    PresetColumns columns;

    BrowserTheme theme;
    bool darkMode = false;
    int preferredPanelWidth = 760, preferredPanelHeight = 330;
    juce::Point<int> centredPosition { 1, 1 };
    juce::Rectangle<int> panelBounds;
    juce::ComponentAnimator animator;

public:
    // The children, in the order they are declared (their names are the
    // texts the buttons stand for).
    juce::Label titleLabel, statusLabel, banksLabel, categoriesLabel, presetsLabel;
    PresetBrowserCloseButton closeButton;
    PresetBrowserIconButton darkModeButton { "Toggle preset browser dark mode" };
    PresetBrowserIconButton addBankButton { "Add bank" };
    PresetBrowserIconButton removeBankButton { "Remove bank" };
    PresetBrowserIconButton bankPhotoButton { "Change bank photo" };
    PresetBrowserIconButton importButton { "Import presets" };
    PresetBrowserIconButton exportButton { "Export presets" };
    PresetBrowserIconButton addCategoryButton { "Add category" };
    PresetBrowserIconButton removeCategoryButton { "Remove category" };
    PresetBrowserIconButton moveButton { "Assign category" };
    PresetBrowserIconButton deletePresetButton { "Delete preset" };
    PresetBrowserIconButton showInFolderButton { "Show preset in folder" };
    PresetBrowserMetadataEditor searchEditor, newFolderEditor, cellEditor, renameEditor;

    std::unique_ptr<BankModel> bankModel;
    std::unique_ptr<CategoryModel> categoryModel;
    std::unique_ptr<PresetModel> presetModel;
    PresetBrowserBankList bankList;
    std::unique_ptr<juce::ListBox> categoryList;
    std::unique_ptr<PresetListBox> presetList;

private:
    // After the children they open and fill.
    PresetBrowserInlineEditors inlineEditors { *this };
    PresetBrowserActions actions { *this };

    // Down in the search field: on to the preset list (the field itself
    // would take the key to move its caret).
    std::unique_ptr<juce::KeyListener> searchFieldKeys;

    // Tab and Shift+Tab: search field, bank, category and preset lists, round.
    bool moveFocusAround (bool forward);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowser)
    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};
}
