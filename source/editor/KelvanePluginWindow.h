#pragma once

#include "AboutWindow.h"
#include "BandKeyboard.h"
#include "ButtonImages.h"
#include "CrtOverlay.h"
#include "CycleButtons.h"
#include "HeaderImages.h"
#include "KelvaneBandField.h"
#include "Palettes.h"
#include "ProductKnobs.h"
#include "RetroLookAndFeel.h"
#include "TripPanDisplay.h"

#include "browser/PresetSaveWindow.h"
#include "browser/PresetBrowser.h"
#include "processor/KelvaneEditorView.h"
#include "settings/GlobalSettings.h"
#include "toolkit/ComboboxSubmenu.h"
#include "toolkit/ControlAttachment.h"
#include "toolkit/LoadingOverlay.h"
#include "toolkit/SettingsSidePanel.h"
#include "toolkit/SmallWidgets.h"
#include "toolkit/TavricBox.h"
#include "toolkit/TavricButton.h"
#include "toolkit/TavricKnob.h"
#include "toolkit/notifications/NotificationWindow.h"
#include "toolkit/notifications/TavricTopNotificationAmount.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kelvane
{
    class KelvaneEditor;

    // The product's whole interface: one 960 x 530 component that the editor
    // scales as a whole. Every control sits at a fixed place in that space and
    // follows its parameter through an attachment, which writes the parameter
    // inside host gestures; the window's poll shows the values.
    class KelvanePluginWindow : public juce::Component,
                                public juce::MultiTimer,
                                public juce::Slider::Listener,
                                public juce::Button::Listener,
                                public juce::ChangeListener,
                                public juce::ActionListener,
                                public juce::OpenGLRenderer
    {
    public:
        static constexpr int designWidth = 960;
        static constexpr int designHeight = 530;
        static constexpr int numBands = KelvaneParameters::numBands;
        static constexpr int captionCount = 12;

        // What the window needs of the editor that owns it: the component the
        // OpenGL context attaches to, and where the grip's colour goes.
        using GripColourSetter = std::function<void (juce::Colour)>;

        KelvanePluginWindow (const KelvaneEditorView& processorView, juce::AudioProcessorEditor& editorComponent,
                             GripColourSetter setGripColour);

        // The editor shell's way in: any editor with setGripColour (KelvaneEditor).
        template <typename Editor>
        KelvanePluginWindow (const KelvaneEditorView& processorView, Editor& editorToUse)
            : KelvanePluginWindow (processorView, static_cast<juce::AudioProcessorEditor&> (editorToUse),
                                   [&editorToUse] (juce::Colour colour) { editorToUse.setGripColour (colour); })
        {
        }

        ~KelvanePluginWindow() override;

        //==============================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;

        void timerCallback (int timerId) override;

        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        void buttonClicked (juce::Button*) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void actionListenerCallback (const juce::String& message) override;

        // The context only accelerates component painting. JUCE leaves a new
        // context current on its render thread, and when that first frame
        // gives way to a closing editor, the thread ends with it still
        // current: Mesa then never frees the context or its window surface
        // (31 MB with multisampling). Each frame makes it current again.
        void newOpenGLContextCreated() override { juce::OpenGLContext::deactivateCurrentContext(); }
        void renderOpenGL() override {}
        void openGLContextClosing() override {}

        //==============================================================================
        // Header and control panel; run again, in this order, when the display
        // is rebuilt. Each starts by emptying the lists it fills.
        void buildHeader();
        void buildControlPanel();
        void layoutControls();

        //==============================================================================
        // Polling: timer 0 runs pollProcessor at the processor's refresh
        // interval; timer 1 restores the stored locks once, a second after
        // each control-panel build.
        void pollProcessor();
        void refreshFromProcessor();
        void updateBandSliders();
        void updateRingModDisplay();
        void expireTimedHighlights();

        // The millisecond clock every delay of the window reads (flash, pan
        // dimming, analysis peaks, roll bar); the high-resolution counter
        // unless a test puts its own in.
        using MillisecondClock = std::function<double()>;
        void setMillisecondClock (MillisecondClock clock);
        double nowMilliseconds() const;

        //==============================================================================
        // The band field (bandField does the work): the bars' area, the band
        // under x, the readout, the pan dimming.
        juce::Rectangle<int> bandArea() const;
        int bandIndexAt (int x) const;
        void showBandInfo (int band);
        void dimPanBands (int parity);

        //==============================================================================
        // One-shot actions over many parameters.
        void randomiseAll();
        void flipBandLevels();
        void setAnalysing (bool on, bool apply);
        void updateAnalysisGhost();
        void randomiseRingModBands();
        void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

        //==============================================================================
        // Locks: the processor keeps the names of the locked parameters; the
        // controls show them again after each build.
        void storeParameterLocks();
        void restoreParameterLocks();
        void restoreLocksIfPending();

        //==============================================================================
        // Palettes and the CRT look; each change is saved at once.
        PaletteColours currentPaletteColours() const;
        PaletteColours paletteColoursOf (int index) const;
        void applyPalette();
        void cyclePalette (int step);
        void setPalette (int index);
        void toggleCrt();

        // After the settings menu stored a new brightness or contrast: the
        // header and the control panel are built again on the display worker,
        // under the message-thread lock, while the loading overlay shows.
        void rebuildForDisplaySettings();

        int getPaletteIndex() const noexcept { return paletteIndex; }
        bool isCrtOn() const noexcept { return crtOn; }

        // "QZ-KelvanePalette" read from the product settings, within 0..6.
        static int clampPaletteIndex (int index) noexcept;

        //==============================================================================
        // Host gestures the controls' attachments opened and have not closed;
        // all are closed when the window goes, so a drag cut short never
        // leaves one open.
        int countOpenGestures() const noexcept;

        juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }
        juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

        //==============================================================================
        // The editor's scale times the display's. The toggles' pictures are
        // made at twice their size, or above that at this scale, so the
        // buttons stay sharp; they are made again only when that changes.
        void setShownPixelScale (double shownPixelScale);
        int getButtonImageScale() const noexcept { return buttonPixelScale; }

        //==============================================================================
        // The header: logo menu, preset strip, easter egg, palette and icon strip.
        void showLogoMenu();
        void stepPresetBackward();
        void stepPresetForward();
        void loadBrowserPreset();

        // The drop-down's click: the preset browser over the whole window.
        void openPresetBrowser();
        bool isPresetBrowserOpen() const { return presetBrowser.isVisible(); }
        void confirmDeletePreset();
        void deleteCurrentPreset();

        // The Save Preset button: the save window over the window, for the
        // processor's current preset, saving through saveFromSaveWindow.
        void openSaveWindow();
        bool isSaveWindowOpen() const { return saveWindow.isOpen(); }

        // Writes the preset body, then its metadata, then makes the file the
        // current preset of the processor, the drop-down and the browser.
        // The first error is returned as it is, and nothing after it is done.
        juce::Result saveFromSaveWindow (const tavric::PresetSaveWindow::SaveDetails& details);
        void showNotifications();
        void showOptions();
        void handleEasterEggClick();

        // One gesture around a host-notifying set of the choice's index.
        void setOversamplingChoice (int index);

        // The preset the drop-down stands for: the browser's current preset
        // once it is bound, else the chosen menu item; empty for none.
        juce::String dropDownPresetPath() const;

        // Only an absolute path naming an existing regular ".qzp" file
        // strictly inside the presets root, with no link on the way, may be
        // deleted; whatever a host project or the drop-down hands over.
        static bool isDeletablePresetFile (const juce::String& path, const juce::File& presetsRoot);

        // Where link items go: the default web browser (http and https only)
        // unless a test puts its own in.
        using WebAddressOpener = std::function<bool (const juce::String&)>;
        void setWebAddressOpener (WebAddressOpener opener);

        // The logo menu's items after the web address, in order, with the
        // address each opens (empty: the item is disabled).
        struct MakerLink
        {
            const char* text;
            juce::String address;
        };
        static std::array<MakerLink, 6> makerLinks();

        //==============================================================================
        // The settings menu and the side panel that shows it.
        void buildSettingsMenu();
        void toggleSettingsPanel();
        void copyStateToClipboard();
        bool isSettingsPanelOpen() const noexcept { return settingsPanel != nullptr; }
        const juce::PopupMenu& getSettingsMenu() const noexcept { return settingsMenu; }
        const juce::PopupMenu& getLogoMenu() const noexcept { return logoMenu; }

        static tavric::SettingsSidePanel::Behaviour settingsPanelBehaviour (const juce::StringArray& path,
                                                                            const juce::String& itemText);

        // The Brightness and Contrast items' values, -30 % to +30 %, as the
        // menu stores them: a value is ticked only when it equals one exactly.
        static const std::array<float, 13>& displayLevelValues();

    private:
        friend struct KelvanePluginWindowProbe; // tests look inside

        void addToggleButton (tavric::TavricButton& button, juce::RangedAudioParameter* parameter,
                              const juce::String& offText, const juce::String& onText,
                              int width, int height, bool small);
        void addKnobControl (tavric::TavricKnob& knob, juce::RangedAudioParameter* parameter);
        void addStyledLabel (juce::Label& label, const juce::String& text, juce::Colour colour);
        void giveKnobStyles (const PaletteColours& colours);
        void rebuildButtonImages (const PaletteColours& colours);
        void attachKnob (tavric::TavricKnob& knob);
        void attachButton (tavric::TavricButton& button);
        tavric::KnobAttachment* attachmentOf (const tavric::TavricKnob& knob) const;
        tavric::ButtonAttachment* attachmentOf (const juce::Button& button) const;
        void releaseAttachments();
        void disconnectControls();
        void rebuildDisplay();

        // The knobs in build order; the toggles below the header in the order
        // of the button picture table.
        std::array<tavric::TavricKnob*, 10> allKnobs() noexcept;
        std::array<tavric::TavricButton*, 8> allToggleButtons() noexcept;

        juce::Rectangle<int> frequencyStripArea() const;
        bool isMidiModeOn() const;
        int shiftIndex() const;

        // The look every menu and toolkit widget of the window uses (the editor's).
        juce::LookAndFeel& toolkitLookAndFeel() const;

        //==============================================================================
        // Members in the order they are built; the context goes last, but it
        // is detached before anything else is torn down.
        juce::OpenGLContext openGLContext;
        tavric::LoadingOverlay loadingOverlay;
        juce::Image crtOverlayImage;
        bool crtOn = true;
        CrtRollBar crtRollBar;
        AboutWindow aboutWindow;
        tavric::NotificationWindow notificationWindow;
        // The controls' tooltips, drawn inside the window (and so scaled with
        // it) rather than in a desktop window of their own; hidden until one shows.
        juce::TooltipWindow tooltipWindow;

        int paletteIndex = 0;
        int buttonPixelScale = buttonImageScale;
        int easterEggClicks = 0;
        bool easterEggActive = false;

        juce::Array<tavric::TavricKnob*> lockableKnobs;
        juce::Array<tavric::TavricButton*> lockableButtons;

        tavric::TavricButton softClipButton;

        RetroLookAndFeel retroLookAndFeel;

        juce::Label bandReadoutLabel;
        juce::Label flashLabel;
        tavric::TavricButton midiKeysButton;
        std::unique_ptr<BandKeyboard> bandKeyboard;
        tavric::TavricButton ringModButton, downsampleButton;
        juce::TextButton ringModActionButton { "RANDOM" }, flipButton { "FLIP" }, analyseButton { "ANALYZE" };

        tavric::TavricKnob inputKnob, outputKnob, mixKnob, resonanceKnob, speedKnob, intensityKnob, toPanKnob;
        TripShapeKnob shapeKnob;
        BipolarPanKnob panOddKnob, panEvenKnob;
        ChoiceCycleButton shiftButton;
        tavric::TavricButton slopeButton, tripOnButton, phaseButton, syncButton;
        TripPanDisplay tripPanDisplay;
        juce::OwnedArray<juce::Label> controlLabels;

        bool analysing = false, analysisHasResult = false;
        std::array<float, numBands> analysisGhost {}, analysisPeak {};
        std::array<double, numBands> analysisPeakHoldUntil {};
        float analysisDecayingMax = 0.0f;
        double flashUntil = 0.0;
        std::optional<bool> shownTripPhase, shownTripSync;
        int shownShiftIndex = -1;
        bool shownMidiMode = false;
        std::array<float, numBands> shownRetunedFrequencies {};
        juce::String shownPresetPath; // the last path the drop-down was given

        juce::Array<tavric::TavricBox*> lockableBoxes;

        juce::Random random;
        MillisecondClock millisecondClock;

        // The header's preset drop-down; the poll keeps its name current.
        tavric::ComboboxSubmenu presetBox;

        tavric::GlobalSettings settings;
        // The processor as the window sees it: parameters, display snapshot,
        // view settings and the actions it may ask for.
        KelvaneEditorView view;
        juce::AudioProcessorEditor* editor = nullptr;
        GripColourSetter gripColourSetter;

        tavric::PresetBrowser presetBrowser;
        tavric::PresetSaveWindow saveWindow;

        // How each control follows its parameter, in build order: the only
        // writers of the parameters, and what the poll asks to show their
        // values. Gone before the controls they watch.
        std::vector<std::unique_ptr<tavric::KnobAttachment>> knobAttachments;
        std::vector<std::unique_ptr<tavric::ButtonAttachment>> buttonAttachments;
        std::vector<std::unique_ptr<tavric::BoxAttachment>> boxAttachments;

        // The 48 bars, their attachments and the strokes on them.
        KelvaneBandField bandField;

        //==============================================================================
        // The header's controls and menus.
        void updateNotificationsButton();
        // Knobs, toggles and boxes take their parameters' values (the poll,
        // and a preset load).
        void syncControlsFromParameters();
        void addHeaderButton (tavric::TavricButton& button, HeaderImage pair, int x, int y, const juce::String& title);
        void giveHeaderButtonImages();
        void buildLogoMenu();
        void showAboutWindow();
        void closeSettingsPanel();
        void chooseDisplayLevel (bool brightness, float value);
        void setWindowScale (double scale);

        HeaderImages headerImages;
        std::unique_ptr<juce::Drawable> logoDrawable;
        juce::Label titleLabel;
        tavric::TavricButton logoButton;
        tavric::TavricTopBox presetStripBox, iconStripBox;
        tavric::TavricButton prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton, randomiserButton,
                             notificationsButton, optionsButton, bypassButton;
        tavric::TavricTopNotificationAmount notificationBadge;
        juce::TextButton madeWithButton { "MADE WITH QUENNICK" };
        PaletteCycleButton paletteButton;
        juce::PopupMenu logoMenu, settingsMenu;
        WebAddressOpener webAddressOpener;

        // Display rebuilds handed to the worker and not yet run; the last hides the overlay.
        int pendingDisplayRebuilds = 0;

        // Last, so that it goes first: it watches the window it covers.
        std::unique_ptr<tavric::SettingsSidePanel> settingsPanel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvanePluginWindow)
    };
}
