#pragma once

// What the window's polling, lock and audio-thread tests share: a processor
// and its window in a headless editor, the window's clock in the test's
// hands, and a record of every area the window is asked to repaint.

#include "editor/KelvanePluginWindow.h"
#include "toolkit/TavricLookAndFeel.h"

#include "BandFilterEngineProbe.h"
#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace window_poll_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using Parts = WindowParts;

    // Every repaint of the window or of a visible child reaches the window's
    // cached image as an invalidated area in window coordinates; this one
    // only keeps the areas. The window must be visible for them to arrive.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { whole = true; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

        void clear() { areas.clear(); whole = false; }
        bool nothing() const { return areas.empty() && ! whole; }

        // Every area lies inside one of the allowed rectangles.
        ::testing::AssertionResult onlyWithin (std::initializer_list<juce::Rectangle<int>> allowed) const
        {
            if (whole)
                return ::testing::AssertionFailure() << "the whole window was invalidated";

            for (auto& area : areas)
            {
                bool inside = false;
                for (auto& rectangle : allowed)
                    inside = inside || rectangle.contains (area);

                if (! inside)
                    return ::testing::AssertionFailure() << "repainted " << area.toString();
            }

            return ::testing::AssertionSuccess();
        }

        std::vector<juce::Rectangle<int>> areas;
        bool whole = false;
    };

    class WindowPollTest : public WindowTest
    {
    protected:
        // The window reads the test's clock, never the real one.
        WindowPollTest() : WindowTest (TestClockFrom { 10000.0 }) {}

        void close() override
        {
            recorder = nullptr;
            WindowTest::close();
        }

        // The window now records its repaints (and is visible, so they arrive).
        RepaintRecorder& recordRepaints()
        {
            window->setVisible (true);
            recorder = new RepaintRecorder();
            window->setCachedComponentImage (recorder); // the window owns it
            return *recorder;
        }

        void stopRecording()
        {
            recorder = nullptr;
            window->setCachedComponentImage (nullptr);
        }

        // A poll as timer 0 runs it, at a time of the test's clock.
        void pollAt (double milliseconds)
        {
            now = milliseconds;
            window->timerCallback (0);
        }

        RepaintRecorder* recorder = nullptr;
    };
}
