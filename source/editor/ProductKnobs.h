#pragma once

#include "processor/KelvaneDisplaySnapshot.h"
#include "toolkit/TavricKnob.h"

#include <array>
#include <optional>
#include <vector>

namespace kelvane
{
    // The EVEN and ODD pan knobs: the toolkit's knob with an arc from the
    // top (the centre of the range) to the pointer.
    class BipolarPanKnob : public tavric::TavricKnob
    {
    public:
        BipolarPanKnob() = default;

        juce::Colour arcColour { juce::Colours::white };

        // Where the arc runs for the proportion, in radians clockwise from
        // 3 o'clock (so straight up is 3 pi / 2); empty for none (at the
        // centre, or too close to it for the gap before the pointer).
        static juce::Range<float> arcAngles (float proportion);

        bool drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BipolarPanKnob)
    };

    // The SHAPE knob: the toolkit's knob with a small picture of what the
    // trip does across the bands at the knob's shape, from one smooth cycle
    // (0) over odd against even bands (0.5) to the processor's fixed scatter (1).
    class TripShapeKnob : public tavric::TavricKnob
    {
    public:
        using PhaseOrder = KelvaneDisplaySnapshot::PhaseOrder;

        TripShapeKnob() = default;

        // The order in which the Trip's phases reach the bands (the display
        // snapshot's); without one the knob draws no picture.
        void setPhaseOrder (std::optional<PhaseOrder> orderToShow) noexcept { phaseOrder = orderToShow; }
        const std::optional<PhaseOrder>& getPhaseOrder() const noexcept { return phaseOrder; }

        // "Trip Phase" (not owned): at 0.5 or more the picture is upside down.
        void setTripPhaseParameter (juce::RangedAudioParameter* phase) noexcept { tripPhase = phase; }

        juce::Colour waveformColour { juce::Colours::white };

        // The picture's points in the knob's frame for the proportion; empty
        // for a frame that is not a finite size or absurdly wide.
        static std::vector<juce::Point<float>> previewPoints (juce::Rectangle<float> area, float proportion,
                                                              const PhaseOrder& order, bool inverted);

        bool drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion) override;

    private:
        std::optional<PhaseOrder> phaseOrder;
        juce::RangedAudioParameter* tripPhase = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TripShapeKnob)
    };
}
