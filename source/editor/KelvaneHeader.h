#pragma once

#include "CycleButtons.h"
#include "HeaderImages.h"

#include "browser/PresetSaveWindow.h"
#include "processor/KelvaneEditorView.h"
#include "settings/GlobalSettings.h"
#include "toolkit/ComboboxSubmenu.h"
#include "toolkit/SmallWidgets.h"
#include "toolkit/TavricButton.h"
#include "toolkit/notifications/TavricTopNotificationAmount.h"

#include <array>
#include <functional>
#include <memory>

namespace kelvane
{
    class KelvanePluginWindow;
    class RetroLookAndFeel;

    // The strip along the top: logo and title with the maker's links, the
    // preset strip (stepping, the drop-down, save, delete, randomise), the
    // easter egg, the palette switch, and Notifications, Options and Bypass.
    // Its controls are children of the window; the preset browser, the save
    // window and the notification panel it opens are the window's overlays.
    class KelvaneHeader : private juce::ChangeListener
    {
    public:
        struct Controls
        {
            std::unique_ptr<juce::Drawable> logoDrawable;
            juce::Label titleLabel;
            tavric::TavricButton logoButton;
            tavric::TavricTopBox presetStripBox, iconStripBox;
            tavric::TavricButton prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton,
                                 randomiserButton, notificationsButton, optionsButton, bypassButton;
            tavric::TavricTopNotificationAmount notificationBadge;
            juce::TextButton madeWithButton { "MADE WITH QUENNICK" };
            PaletteCycleButton paletteButton;

            // The preset drop-down; the poll keeps its name current.
            tavric::ComboboxSubmenu presetBox;
        };

        KelvaneHeader (KelvanePluginWindow& window, const KelvaneEditorView& processorView,
                       tavric::GlobalSettings& settings, RetroLookAndFeel& retroLookAndFeel);
        ~KelvaneHeader() override;

        // Puts the header's controls on the window again; each build starts
        // from the header's own state (the easter egg, the palette's name).
        void buildHeader();

        // What the poll shows: a preset the host changed, and whether the
        // notification panel is open.
        void poll();

        // A new palette: the palette switch's name and the easter egg's button.
        void applyPalette (int paletteIndex);
        // The buttons keep their places and sizes; only the pictures' density changes.
        void giveHeaderButtonImages (int pixelScale);

        // Takes the look-and-feels off the menus and buttons before they go.
        void closeDown();

        //==============================================================================
        void showLogoMenu();
        void stepPresetBackward();
        void stepPresetForward();
        void loadBrowserPreset();

        // The drop-down's click: the preset browser over the whole window.
        void openPresetBrowser();
        void confirmDeletePreset();
        void deleteCurrentPreset();

        // The Save Preset button: the save window over the window, for the
        // processor's current preset, saving through saveFromSaveWindow.
        void openSaveWindow();

        // Writes the preset body, then its metadata, then makes the file the
        // current preset of the processor, the drop-down and the browser.
        // The first error is returned as it is, and nothing after it is done.
        juce::Result saveFromSaveWindow (const tavric::PresetSaveWindow::SaveDetails& details);

        void showNotifications();
        void updateNotificationsButton();
        void handleEasterEggClick();
        bool isEasterEggActive() const noexcept { return easterEggActive; }
        int getEasterEggClicks() const noexcept { return easterEggClicks; }

        // The processor's current preset, as the browser and the drop-down ask for it.
        juce::String currentPresetPathProvider() const;

        // The preset the drop-down stands for: the browser's current preset
        // once it is bound, else the chosen menu item; empty for none.
        juce::String dropDownPresetPath() const;
        // The last path the poll gave the drop-down.
        const juce::String& getShownPresetPath() const noexcept { return shownPresetPath; }

        // Only an absolute path naming an existing regular ".qzp" file
        // strictly inside the presets root, with no link on the way, may be
        // deleted; whatever a host project or the drop-down hands over.
        static bool isDeletablePresetFile (const juce::String& path, const juce::File& presetsRoot);

        //==============================================================================
        // Where link items go: the default web browser (http and https only)
        // unless a test puts its own in.
        using WebAddressOpener = std::function<bool (const juce::String&)>;
        void setWebAddressOpener (WebAddressOpener opener);
        void openWebAddress (const juce::String& address) const;

        // The logo menu's items after the web address, in order, with the
        // address each opens (empty: the item is disabled).
        struct MakerLink
        {
            const char* text;
            juce::String address;
        };
        static std::array<MakerLink, 6> makerLinks();

        const juce::PopupMenu& getLogoMenu() const noexcept { return logoMenu; }
        Controls& getControls() noexcept { return controls; }

        // The preset drop-down's change message (a choice from its menu).
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        void addHeaderButton (tavric::TavricButton& button, HeaderImage pair, int x, int y, const juce::String& title);
        void buildLogoMenu();

        KelvanePluginWindow& window;
        const KelvaneEditorView& view;
        tavric::GlobalSettings& settings;
        RetroLookAndFeel& retroLookAndFeel;

        HeaderImages headerImages;
        Controls controls;
        juce::PopupMenu logoMenu;
        WebAddressOpener webAddressOpener;

        int easterEggClicks = 0;
        bool easterEggActive = false;
        juce::String shownPresetPath;

        JUCE_DECLARE_NON_COPYABLE (KelvaneHeader)
    };
}
