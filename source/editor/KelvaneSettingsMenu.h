#pragma once

#include "processor/KelvaneEditorView.h"
#include "settings/GlobalSettings.h"
#include "toolkit/SettingsSidePanel.h"

#include <array>
#include <memory>

namespace kelvane
{
    class KelvanePluginWindow;

    // The Options button's menu: what each item does and stores, and the
    // side panel that shows the menu over the window. The menu is built
    // again each time it shows, so another instance's choices show too.
    class KelvaneSettingsMenu
    {
    public:
        KelvaneSettingsMenu (KelvanePluginWindow& window, juce::AudioProcessorEditor& editor,
                             const KelvaneEditorView& processorView, tavric::GlobalSettings& settings);
        ~KelvaneSettingsMenu();

        // The side panel goes and the menu lets go of its look, with no
        // focus handed on: the window is closing.
        void closeDown();

        void buildSettingsMenu();
        void showOptions();
        void toggleSettingsPanel();
        void closeSettingsPanel();
        void copyStateToClipboard();

        // One gesture around a host-notifying set of the choice's index.
        void setOversamplingChoice (int index);

        bool isSettingsPanelOpen() const noexcept { return settingsPanel != nullptr; }
        tavric::SettingsSidePanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }
        const juce::PopupMenu& getMenu() const noexcept { return settingsMenu; }

        static tavric::SettingsSidePanel::Behaviour settingsPanelBehaviour (const juce::StringArray& path,
                                                                            const juce::String& itemText);

        // The Brightness and Contrast items' values, -30 % to +30 %, as the
        // menu stores them: a value is ticked only when it equals one exactly.
        static const std::array<float, 13>& displayLevelValues();

    private:
        void chooseDisplayLevel (bool brightness, float value);
        void setWindowScale (double scale);

        KelvanePluginWindow& window;
        juce::AudioProcessorEditor& editor;
        const KelvaneEditorView& view;
        tavric::GlobalSettings& settings;

        juce::PopupMenu settingsMenu;
        // It watches the window it covers.
        std::unique_ptr<tavric::SettingsSidePanel> settingsPanel;

        JUCE_DECLARE_NON_COPYABLE (KelvaneSettingsMenu)
    };
}
