#pragma once

// What the plug-in window's tests share: the part of the editor shell the
// window talks to, and a log of what a host hears.

#include "HostEventLog.h"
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
}
