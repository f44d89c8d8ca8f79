#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvane
{
    // A small meter of where the trip pans the sound: a framed strip with a
    // faint centre line and a marker from left (-1) to right (+1).
    class TripPanDisplay : public juce::Component
    {
    public:
        TripPanDisplay() = default;

        juce::Colour fillColour { juce::Colours::white };
        juce::Colour lineColour { juce::Colours::black };

        // Kept within -1..1; a value that is not a number is the centre.
        void setPanPosition (float position) noexcept;
        float getPanPosition() const noexcept { return panPosition; }

        // The marker's centre column m for the position in a display of the
        // inner width iw (the marker covers m - 1 and m).
        static float markerCentre (float innerWidth, float position) noexcept;

        void paint (juce::Graphics& g) override;

    private:
        float panPosition = 0.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TripPanDisplay)
    };
}
