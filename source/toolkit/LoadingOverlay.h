#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavric
{
    // Covers the window while its controls are rebuilt: a grey veil, the
    // caption with running dots and a dashed frame. The owner starts the
    // timer (350 ms) when it shows the overlay and hides it when done.
    class LoadingOverlay : public juce::Component,
                           private juce::Timer
    {
    public:
        LoadingOverlay() = default;

        void paint (juce::Graphics&) override;

        // One more dot, up to three, then none again.
        void timerCallback() override;

        using juce::Timer::startTimer;
        using juce::Timer::stopTimer;
        using juce::Timer::isTimerRunning;

        juce::String dots;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingOverlay)
    };

    // The overlay's caption.
    juce::String getLoadingCaption();
}
