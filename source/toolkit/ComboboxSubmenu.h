#pragma once

#include "settings/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace tavric
{
    // The preset name field of the window's header. On its own (folder mode)
    // it lists the presets folder as a menu with a submenu per folder and
    // steps through the list with wrap-around; once the preset browser binds
    // it (browser mode) the browser supplies the name and does the stepping.
    // A chosen preset is announced with a change message.
    class ComboboxSubmenu : public juce::Component,
                            public juce::ChangeBroadcaster,
                            private juce::Timer
    {
    public:
        static constexpr int openPresetsFolderItemId = 99999;

        ComboboxSubmenu();
        ~ComboboxSubmenu() override;

        void setBrowserCallbacks (std::function<juce::String()> provider, std::function<void (int)> step,
                                  std::function<void()> refresh);

        // Shows the preset the path names (folder mode) or the browser's
        // current preset (browser mode); notify also rebuilds the menu, or
        // asks the browser to refresh.
        void setCurrentPreset (const juce::String& text, bool showAsIs, bool notify);

        // Deferred: 1000 ms after the last request.
        void rebuildMenu (bool deferred);

        void menuItemChosen (int itemId);
        void selectNext();
        void selectPrevious();
        juce::String getItemText() const;

        const juce::PopupMenu& getMenu() const noexcept { return menu; }
        const juce::StringArray& getItemPaths() const noexcept { return itemPaths; }
        int getCurrentIndex() const noexcept { return currentIndex; }

        // The path of the item last chosen, until taken: the choice is
        // announced asynchronously, and the current item may be set from
        // outside before the announcement arrives.
        juce::String takeChosenPath() { return std::exchange (chosenPath, {}); }
        juce::String getShownName() const { return label.getText(); }
        bool isMenuBuilt() const noexcept { return menuBuilt; }

        // The name a preset path shows: the text after the last "/" or "\"
        // up to its last dot (all of it when there is no dot); empty for an
        // empty path.
        static juce::String getDisplayName (const juce::String& path);

        // The menu's order is the framework's file-name order (sortPathsByFileName, ground/TextOrder.h).

        void mouseDown (const juce::MouseEvent&) override;
        void lookAndFeelChanged() override;
        void resized() override;

        std::function<void (const juce::MouseEvent&)> clickHandler;
        std::function<juce::String()> nameProvider;
        std::function<void (int)> stepHandler;
        std::function<void()> refreshHandler;

        // Shows the presets folder to the user; the system's file manager unless replaced.
        std::function<void (const juce::File&)> revealFolder;

        juce::String rootFolder;
        juce::StringArray excludedFolderNames;
        bool hideFoldersWithoutPresets = false;
        juce::StringArray extraRootFolders;

    private:
        // What a scan found: folders and preset item ids, in menu order.
        struct Level
        {
            juce::String name;
            std::vector<Level> folders;
            juce::Array<int> items;
        };

        void timerCallback() override;
        juce::File getRoot();
        void scanFolder (Level& level, const juce::File& folder);
        void addPresetItems (Level& level, const juce::File& folder);
        bool containsPresets (const juce::File& folder, std::set<juce::String>& seen) const;
        void fillMenu();
        void fillLevel (juce::PopupMenu& target, const Level& level) const;
        void setCurrentIndex (int index);
        bool isBrowserMode() const { return static_cast<bool> (nameProvider); }

        bool menuBuilt = false;
        juce::Label label;
        juce::PopupMenu menu;
        std::vector<Level> roots;
        juce::StringArray itemPaths;
        int nextItemId = 1;
        int currentIndex = -1;
        juce::String chosenPath;
        GlobalSettings settings;

        // Real paths of the folders listed while the menu is built.
        std::set<juce::String> listedFolders;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
    };
}
