#pragma once

#include "PresetBrowserButtons.h"
#include "PresetBrowserMetadataEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tavric
{
    class GlobalSettings;

    // The dialog that stores the current sound as a preset file. It covers its
    // parent while open, dims it and shows a panel in the middle; it works out
    // the folder and file from its fields and hands them to the save callback
    // its owner gives, which writes the file. Every name typed or chosen here
    // becomes a path only through the safe joins (presets/PresetPaths.h), so
    // nothing is ever made outside the presets root.
    class PresetSaveWindow : public juce::Component,
                             public juce::ComboBox::Listener
    {
    public:
        struct SaveDetails
        {
            juce::File file;      // the preset file to write
            juce::File folder;    // its folder
            juce::String name, bank, category;
            int rating = 0;       // 0 to 5
            juce::String tags, author;
        };

        // Writes the preset (body, then metadata) and makes it the current one;
        // a failed result's text is shown and the window stays open.
        using SaveCallback = std::function<juce::Result (const SaveDetails&)>;

        class RoundedComboBox : public juce::ComboBox
        {
        public:
            RoundedComboBox();

            void paint (juce::Graphics&) override;
            void paintOverChildren (juce::Graphics&) override;
            void resized() override;
            // The list opens under the box, not at the pointer.
            void showPopup() override;
            void focusGained (FocusChangeType) override;
            void focusLost (FocusChangeType) override;
            void focusOfChildComponentChanged (FocusChangeType) override;

            juce::Colour textColour { 0xff202020 };
            juce::Colour arrowColour { 0xff74746f };

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedComboBox)
        };

        // Five dots; a press or drag sets the rating, a press on the rating
        // already set clears it. Left and right arrow keys step it.
        class RatingSelector : public juce::Component
        {
        public:
            RatingSelector();

            int getRating() const noexcept { return rating; }
            void setRating (int newRating);

            // The rating a press or drag at x gives (before the clearing press).
            static int ratingAt (float x);

            void paint (juce::Graphics&) override;
            void mouseDown (const juce::MouseEvent&) override;
            void mouseDrag (const juce::MouseEvent&) override;
            bool keyPressed (const juce::KeyPress&) override;
            void focusGained (FocusChangeType) override;
            void focusLost (FocusChangeType) override;

            juce::Colour filledColour { 0xff202020 };
            juce::Colour emptyColour { 0xff74746f };
            std::function<void (int)> onChange;

        private:
            void changeTo (int newRating);

            int rating = 0;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RatingSelector)
        };

        PresetSaveWindow();
        ~PresetSaveWindow() override;

        // Fills the fields for the preset at the path (no preset: an empty path,
        // or one that is not a full path, such as "(Init)"), sizes itself to its
        // parent, fades in and puts the keyboard focus into the name field.
        void open (const juce::String& currentPresetPath, SaveCallback callback);

        // Fades out, hides and lets go of the save callback; nothing more
        // when already closed.
        void close();
        bool isOpen() const { return isVisible(); }

        // Where presets go; by default the maker's presets folder, found on the
        // first opening. The factory bank is the root's "Factory".
        void setPresetsRoot (const juce::File& root);
        juce::File getPresetsRoot() const { return presetsRoot; }
        juce::File getFactoryFolder() const { return factoryFolder; }

        // Bank and category of a preset path below the root (or the factory
        // folder); both empty for any other path.
        std::pair<juce::String, juce::String> bankAndCategoryFromPath (const juce::String& path) const;

        void fillBankCombo (const juce::String& bankToSelect);
        void fillCategoryCombo (const juce::String& bank, const juce::String& categoryToSelect);

        // The bank and category as they would be saved: cleaned for a file
        // name; empty when there is none or the name would not stay a single
        // folder name below its parent.
        juce::String selectedBank() const;
        juce::String selectedCategory() const;

        SaveDetails buildSaveDetails() const;
        void updateSaveEnabled();

        // Why a name typed or chosen cannot be used, naming the field and the
        // reason ("\"CON\" cannot be a preset name: ..."); empty when none is refused.
        juce::String describeRefusedName() const;

        // The Save button.
        void saveClicked();

        // The panel in the window's coordinates.
        juce::Rectangle<int> getPanelBounds() const noexcept { return panel; }

        static constexpr int newBankItemId = 1;
        static constexpr int newCategoryItemId = 2;
        static constexpr int noCategoryItemId = 1;
        static constexpr int userBankItemId = 2;

        // The parts, for the owner's keyboard handling and for tests.
        PresetBrowserMetadataEditor& getNameEditor() noexcept { return nameEditor; }
        PresetBrowserMetadataEditor& getNewBankEditor() noexcept { return newBankEditor; }
        PresetBrowserMetadataEditor& getNewCategoryEditor() noexcept { return newCategoryEditor; }
        PresetBrowserMetadataEditor& getTagsEditor() noexcept { return tagsEditor; }
        PresetBrowserMetadataEditor& getAuthorEditor() noexcept { return authorEditor; }
        RoundedComboBox& getBankChooser() noexcept { return bankChooser; }
        RoundedComboBox& getCategoryChooser() noexcept { return categoryChooser; }
        RatingSelector& getRatingSelector() noexcept { return ratingSelector; }
        PresetBrowserCloseButton& getCloseButton() noexcept { return closeButton; }
        juce::TextButton& getCancelButton() noexcept { return cancelButton; }
        juce::TextButton& getSaveButton() noexcept { return saveButton; }
        juce::String getStatusText() const { return statusLabel.getText(); }

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void comboBoxChanged (juce::ComboBox*) override;

    private:
        juce::File bankFolderFor (const juce::String& bank, bool isNew) const;
        juce::File selectedBankFolder() const;
        juce::StringArray listFolderNames (const juce::File& folder) const;
        void layoutPanel();
        void doSave (const SaveDetails& details);
        void showError (const juce::String& text);
        void styleEditor (PresetBrowserMetadataEditor& editor, const juce::String& placeholder);
        void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour);

        juce::Label titleLabel, statusLabel;
        juce::Label nameLabel, bankLabel, categoryLabel, ratingLabel, tagsLabel, authorLabel, newNameLabel;

        PresetBrowserMetadataEditor nameEditor, newBankEditor, newCategoryEditor, tagsEditor, authorEditor;
        RoundedComboBox bankChooser, categoryChooser;
        RatingSelector ratingSelector;
        PresetBrowserCloseButton closeButton;
        juce::TextButton cancelButton { "Cancel" }, saveButton { "Save" };

        juce::ComponentAnimator animator;
        std::unique_ptr<GlobalSettings> settings;

        juce::File presetsRoot, factoryFolder;
        juce::String currentPresetPath;
        juce::String shownRefusal;   // the refusal the status label shows while typing

        int presetRating = 0;
        juce::String presetTags, presetAuthor;

        SaveCallback saveCallback;

        juce::Rectangle<int> panel;
        static constexpr int maxPanelWidth = 320, maxPanelHeight = 320;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveWindow)
    };
}
