#pragma once

// Parameters in a processor of their own and a record of what a host sees of
// them (HostEventLog), for tests of the widgets that edit parameters.

#include "HostEventLog.h"
#include "processor/tavric/TavricParameters.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kelvane::testing
{
    // The messages a widget broadcasts, in order.
    struct MessageLog : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    };

    // The middle of a knob laid out at 70 x 70.
    inline const juce::Point<float> knobCentre { 35.0f, 35.0f };

    // A processor that only holds parameters, as the plug-in's does.
    class ParameterHost : public juce::AudioProcessor
    {
    public:
        template <typename ParameterType>
        ParameterType& add (std::unique_ptr<ParameterType> parameter)
        {
            auto& result = *parameter;
            addParameter (parameter.release());
            return result;
        }

        using juce::AudioProcessor::processBlock;

        const juce::String getName() const override { return "host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    // Does with a slider what the plug-in window does: the slider's drag start
    // and end become the parameter's gesture, each value change a write that
    // the host hears.
    class WindowStandIn : public juce::Slider::Listener
    {
    public:
        explicit WindowStandIn (juce::RangedAudioParameter& p) : parameter (p) {}

        void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
        void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }
        void sliderValueChanged (juce::Slider* slider) override { parameter.setValueNotifyingHost ((float) slider->getValue()); }

    private:
        juce::RangedAudioParameter& parameter;
    };

    inline std::unique_ptr<tavric::TavricParameterFloat> makePercent (const juce::String& name, float value = 0.5f)
    {
        return std::make_unique<tavric::TavricParameterFloat> (name, 1, value, tavric::ValueChangedCallback {},
                                                               tavric::RangeKind::percent, 0.0f, 1.0f);
    }

    inline std::unique_ptr<tavric::TavricParameterChoice> makeChoice (const juce::String& name, juce::StringArray choices, float value = 0.0f)
    {
        return std::make_unique<tavric::TavricParameterChoice> (name, 1, value, tavric::ValueChangedCallback {}, std::move (choices));
    }

    inline std::unique_ptr<tavric::TavricParameterBool> makeSwitch (const juce::String& name, bool on = false)
    {
        return std::make_unique<tavric::TavricParameterBool> (name, 1, on, tavric::ValueChangedCallback {},
                                                              juce::StringArray { "off", "on" });
    }
}
