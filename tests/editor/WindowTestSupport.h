#pragma once

// What the plug-in window's tests share: the part of the editor shell the
// window talks to, and a log of what a host hears.

#include "processor/Kelvane.h"
#include "toolkit/TavricLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvane::testing
{
    // The part of the editor shell the window talks to: its look and the grip's colour.
    struct WindowShellStandIn : juce::AudioProcessorEditor
    {
        explicit WindowShellStandIn (Kelvane& p) : juce::AudioProcessorEditor (p)
        {
            setLookAndFeel (&lookAndFeel);
            setSize (960, 530);
        }

        ~WindowShellStandIn() override { setLookAndFeel (nullptr); }

        void setGripColour (juce::Colour colour) { gripColours.push_back (colour); }

        std::vector<juce::Colour> gripColours;
        tavric::TavricLookAndFeel lookAndFeel;
    };

    // What a host hears: value changes and gesture brackets, in order.
    struct HostEventLog : juce::AudioProcessorListener
    {
        struct Event
        {
            char kind; // 'b' begin, 'c' change, 'e' end
            int index;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'c', index }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }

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

        // Every change lies inside a gesture of its parameter, and every
        // gesture that began has ended.
        ::testing::AssertionResult everyChangeInsideAGesture() const
        {
            std::map<int, int> open;
            for (auto& event : events)
            {
                if (event.kind == 'b')
                    ++open[event.index];
                else if (event.kind == 'e' && --open[event.index] < 0)
                    return ::testing::AssertionFailure() << "gesture end without a begin for " << event.index;
                else if (event.kind == 'c' && open[event.index] <= 0)
                    return ::testing::AssertionFailure() << "change outside a gesture for " << event.index;
            }

            for (auto& [index, count] : open)
                if (count != 0)
                    return ::testing::AssertionFailure() << count << " gesture(s) left open for " << index;

            return ::testing::AssertionSuccess();
        }

        std::vector<Event> events;
    };
}
