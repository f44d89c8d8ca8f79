#pragma once

#include "AboutWindow.h"
#include "ButtonImages.h"
#include "CrtOverlay.h"
#include "KelvaneBandField.h"
#include "KelvaneControlPanel.h"
#include "KelvaneHeader.h"
#include "KelvaneSettingsMenu.h"
#include "Palettes.h"
#include "RetroLookAndFeel.h"

#include "browser/PresetBrowser.h"
#include "browser/PresetSaveWindow.h"
#include "processor/KelvaneEditorView.h"
#include "settings/GlobalSettings.h"
#include "toolkit/LoadingOverlay.h"
#include "toolkit/notifications/NotificationWindow.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>

namespace kelvane
{
    // The product's whole interface: one 960 x 530 component that the editor
    // scales as a whole. It owns its parts (the header, the control panel,
    // the band field and the settings menu), whose controls sit at fixed
    // places in that space, and keeps the layout's timing, the palette, the
    // overlays and the painting. Each control follows its parameter through
    // an attachment; the window's poll shows the values.
    class KelvanePluginWindow : public juce::Component,
                                public juce::MultiTimer
    {
    public:
        static constexpr int designWidth = 960;
        static constexpr int designHeight = 530;
        static constexpr int numBands = KelvaneParameters::numBands;

        // Timer 0 polls at the processor's refresh interval; timer 1 restores
        // the stored locks once, a second after each control-panel build.
        static constexpr int pollTimerId = 0;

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
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void timerCallback (int timerId) override;

        // What timer 0 runs: every part brought up to the processor, the CRT's
        // roll bar moved on.
        void pollProcessor();

        // The millisecond clock every delay of the window reads (flash, pan
        // dimming, analysis peaks, roll bar); the high-resolution counter
        // unless a test puts its own in.
        using MillisecondClock = std::function<double()>;
        void setMillisecondClock (MillisecondClock clock);
        double nowMilliseconds() const;

        //==============================================================================
        // Palettes and the CRT look; each change is saved at once.
        PaletteColours currentPaletteColours() const;
        PaletteColours paletteColoursOf (int index) const;
        void applyPalette();
        void cyclePalette (int step);
        void setPalette (int index);
        void toggleCrt();
        int getPaletteIndex() const noexcept { return paletteIndex; }
        bool isCrtOn() const noexcept { return crtOn; }

        // "QZ-KelvanePalette" read from the product settings, within 0..6.
        static int clampPaletteIndex (int index) noexcept;

        // After the settings menu stored a new brightness or contrast: the
        // header and the control panel are built again on the display worker,
        // under the message-thread lock, while the loading overlay shows.
        void rebuildForDisplaySettings();

        // The editor's scale times the display's. The toggles' pictures are
        // made at twice their size, or above that at this scale, so the
        // buttons stay sharp; they are made again only when that changes.
        void setShownPixelScale (double shownPixelScale);
        int getButtonImageScale() const noexcept { return buttonPixelScale; }

        // Host gestures the controls' attachments opened and have not closed;
        // all are closed when the window goes, so a drag cut short never
        // leaves one open.
        int countOpenGestures() const noexcept;

        //==============================================================================
        // What covers the window: the about window, the preset browser, the
        // save window, the notification panel, the loading overlay, and the
        // CRT's scan lines over everything.
        struct Overlays
        {
            AboutWindow aboutWindow;
            tavric::PresetBrowser presetBrowser;
            tavric::PresetSaveWindow saveWindow;
            tavric::NotificationWindow notificationWindow;
            tavric::LoadingOverlay loadingOverlay;
            juce::Image crtOverlayImage;
            CrtRollBar crtRollBar;
        };

        KelvaneHeader& getHeader() noexcept { return header; }
        KelvaneControlPanel& getControlPanel() noexcept { return controlPanel; }
        KelvaneBandField& getBandField() noexcept { return bandField; }
        KelvaneSettingsMenu& getSettingsMenu() noexcept { return settingsMenu; }
        Overlays& getOverlays() noexcept { return overlays; }

        juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }
        juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
        RetroLookAndFeel& getRetroLookAndFeel() noexcept { return retroLookAndFeel; }

        // The look every menu and toolkit widget of the window uses (the editor's).
        juce::LookAndFeel& toolkitLookAndFeel() const;

        // On opening and after each display change: the lock lists are
        // emptied, the header is built and hands Bypass to the control panel,
        // then the control panel is built.
        void buildParts();

    private:
        void rebuildDisplay();

        // The context only accelerates component painting. JUCE leaves a new
        // context current on its render thread, and when that first frame
        // gives way to a closing editor, the thread ends with it still
        // current: Mesa then never frees the context or its window surface
        // (31 MB with multisampling). Each frame makes it current again.
        struct ContextRenderer : juce::OpenGLRenderer
        {
            void newOpenGLContextCreated() override { juce::OpenGLContext::deactivateCurrentContext(); }
            void renderOpenGL() override {}
            void openGLContextClosing() override {}
        };

        //==============================================================================
        // Members in the order they are built; the context goes last, but it
        // is detached before anything else is torn down.
        juce::OpenGLContext openGLContext;
        ContextRenderer contextRenderer;
        bool crtOn = true;
        // The controls' tooltips, drawn inside the window (and so scaled with
        // it) rather than in a desktop window of their own; hidden until one shows.
        juce::TooltipWindow tooltipWindow;

        int paletteIndex = 0;
        int buttonPixelScale = buttonImageScale;
        RetroLookAndFeel retroLookAndFeel;
        MillisecondClock millisecondClock;

        tavric::GlobalSettings settings;
        // The processor as the window sees it: parameters, display snapshot,
        // view settings and the actions it may ask for.
        KelvaneEditorView view;
        juce::AudioProcessorEditor* editor = nullptr;
        GripColourSetter gripColourSetter;

        KelvaneHeader header;
        KelvaneControlPanel controlPanel;
        // The 48 bars, their attachments and the strokes on them.
        KelvaneBandField bandField;

        // After the parts: the browser and the save window call back into the
        // header while they go (the browser waits for its scanner).
        Overlays overlays;

        // Display rebuilds handed to the worker and not yet run; the last hides the overlay.
        int pendingDisplayRebuilds = 0;

        // Last, so that it goes first: its panel watches the window it covers.
        KelvaneSettingsMenu settingsMenu;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvanePluginWindow)
    };
}
