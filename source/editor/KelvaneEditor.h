#pragma once

#include "processor/KelvaneEditorView.h"
#include "toolkit/TavricLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelvane
{
    class KelvanePluginWindow;

    // The product's own corner grip: a quarter-round arc in the palette's
    // foreground at half opacity. It resizes the editor through the editor's
    // constrainer, so limits and aspect hold while dragging.
    class KelvaneResizeGrip : public juce::ResizableCornerComponent
    {
    public:
        static constexpr int gripWidth = 40;
        static constexpr int gripHeight = 30;

        KelvaneResizeGrip (juce::Component& editor, juce::ComponentBoundsConstrainer* editorConstrainer, juce::Colour colour);

        void setGripColour (juce::Colour newColour);
        juce::Colour getGripColour() const noexcept { return gripColour; }

        // The filled outline of the arc, in a 16 x 16 box.
        const juce::Path& getShape() const noexcept { return shape; }

        // Where the shape is drawn: 16 x 16, 23 pixels in from the right and
        // bottom edges; (17, 7, 16, 16) in a 40 x 30 grip.
        juce::Rectangle<float> getShapeBox() const noexcept;

        void paint (juce::Graphics&) override;

    private:
        juce::Path shape;
        juce::Colour gripColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneResizeGrip)
    };

    // The editor the host embeds. It owns the plug-in window, laid out once at
    // 960 x 530, and scales it as a whole to the editor's size; it keeps the
    // processor's windowScale up to date and has the view settings saved
    // shortly after the user resizes. Message thread only.
    class KelvaneEditor : public juce::AudioProcessorEditor,
                          private juce::Timer
    {
    public:
        static constexpr int designWidth = 960;
        static constexpr int designHeight = 530;
        static constexpr double minimumScale = 0.5;
        static constexpr double maximumScale = 2.0;
        static constexpr int minimumWidth = 480, minimumHeight = 265;
        static constexpr int maximumWidth = 1920, maximumHeight = 1060;
        static constexpr double aspectRatio = (double) designWidth / (double) designHeight;

        // A stream of resizes is saved this long after its first resize.
        static constexpr int saveDelayMilliseconds = 1500;
        // A grip double-click applies the design size once more after this.
        static constexpr int resetDelayMilliseconds = 100;

        static constexpr juce::uint32 backgroundColour = 0xff2c2c2d;

        KelvaneEditor (juce::AudioProcessor& processor, const KelvaneEditorView& processorView);
        ~KelvaneEditor() override;

        // The window sets the palette's foreground here each time it builds
        // its control panel.
        void setGripColour (juce::Colour newColour);
        juce::Colour getGripColour() const noexcept { return gripColour; }

        // The maker's look: the editor's own, installed on the editor and so
        // inherited by the window and everything in it. It outlives them all.
        tavric::TavricLookAndFeel& getToolkitLookAndFeel() noexcept { return lookAndFeel; }

        KelvanePluginWindow* getWindow() const noexcept { return window.get(); }
        KelvaneResizeGrip* getGrip() const noexcept { return grip.get(); }

        // The delay of the pending save: saveDelayMilliseconds after a resize,
        // resetDelayMilliseconds after a grip double-click, 0 when none waits.
        int getPendingSaveDelay() const noexcept;

        void paint (juce::Graphics&) override;
        void resized() override;
        void parentHierarchyChanged() override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        void timerCallback() override;
        void applyDesignSize();

        // Tells the window the scale its pixels are shown at: this editor's
        // times the display's.
        void updateShownPixelScale();

        // First, so that it outlives everything drawn with it.
        tavric::TavricLookAndFeel lookAndFeel;

        std::unique_ptr<KelvanePluginWindow> window;
        std::unique_ptr<KelvaneResizeGrip> grip;
        juce::Colour gripColour { 0xffffffff };
        KelvaneEditorView view;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneEditor)
    };
}
