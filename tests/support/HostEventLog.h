#pragma once

// What a host hears of parameters: gesture starts and ends and the values it
// is told, in order. Listens to one parameter, or, added as a processor's
// listener (processor.addListener (&log)), to every parameter of it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvane::testing
{
    class HostEventLog : public juce::AudioProcessorListener,
                         private juce::AudioProcessorParameter::Listener
    {
    public:
        // Each kind is also its letter: 'b' begin, 'c' change, 'e' end.
        enum Kind : char { begin = 'b', change = 'c', end = 'e' };

        struct Event
        {
            Kind kind;
            int index;      // the parameter's index in its processor
            float value;    // the value told, for a change
        };

        HostEventLog() = default;

        explicit HostEventLog (juce::AudioProcessorParameter& p) : parameter (&p) { parameter->addListener (this); }

        ~HostEventLog() override
        {
            if (parameter != nullptr)
                parameter->removeListener (this);
        }

        void clear() { events.clear(); }

        // The parameter's events, as one text: "bce" is one change in one gesture.
        std::string of (int index) const
        {
            std::string text;
            for (auto& event : events)
                if (event.index == index)
                    text += event.kind;
            return text;
        }

        std::set<int> touched() const
        {
            std::set<int> indices;
            for (auto& event : events)
                indices.insert (event.index);
            return indices;
        }

        int count (char kind, int index) const
        {
            return (int) std::count_if (events.begin(), events.end(),
                                        [&] (const Event& e) { return e.kind == kind && e.index == index; });
        }

        // Values told, of any parameter.
        int values() const
        {
            return (int) std::count_if (events.begin(), events.end(), [] (const Event& e) { return e.kind == change; });
        }

        // Gestures that hold at least one value.
        int gesturesWithValues() const
        {
            int count = 0;
            std::map<int, int> depth;
            std::map<int, bool> hasValue;

            for (auto& e : events)
            {
                if (e.kind == begin && depth[e.index]++ == 0)
                    hasValue[e.index] = false;
                else if (e.kind == change)
                    hasValue[e.index] = true;
                else if (e.kind == end && --depth[e.index] == 0 && hasValue[e.index])
                    ++count;
            }

            return count;
        }

        // Every change lies inside a gesture of its parameter, a parameter's
        // gestures never nest, and every gesture that began has ended.
        ::testing::AssertionResult everyChangeInsideAGesture() const
        {
            std::map<int, int> open;

            for (size_t i = 0; i < events.size(); ++i)
            {
                const auto& e = events[i];

                if (e.kind == begin && ++open[e.index] > 1)
                    return ::testing::AssertionFailure() << "gestures nested for " << e.index << " at event " << i;

                if (e.kind == end && --open[e.index] < 0)
                    return ::testing::AssertionFailure() << "gesture end without a begin for " << e.index << " at event " << i;

                if (e.kind == change && open[e.index] <= 0)
                    return ::testing::AssertionFailure() << "change to " << e.value << " outside a gesture for "
                                                         << e.index << " at event " << i;
            }

            for (auto& [index, count] : open)
                if (count != 0)
                    return ::testing::AssertionFailure() << count << " gesture(s) left open for " << index;

            return ::testing::AssertionSuccess();
        }

        std::vector<Event> events;

        // As a processor's listener
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ change, index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ begin, index, 0.0f }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ end, index, 0.0f }); }

    private:
        // As one parameter's listener
        void parameterValueChanged (int index, float value) override { events.push_back ({ change, index, value }); }
        void parameterGestureChanged (int index, bool starting) override { events.push_back ({ starting ? begin : end, index, 0.0f }); }

        juce::AudioProcessorParameter* parameter = nullptr;
    };
}
