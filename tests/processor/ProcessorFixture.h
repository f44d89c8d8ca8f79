#pragma once

#include "processor/Kelvane.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kelvane::testing
{
    // Each test starts without any of the maker's files.
    class ProcessorTest : public ::testing::Test
    {
    protected:
        void SetUp() override { clearMakerFolder(); }

        // Takes every pending request, as the audio thread would.
        static void takeAllRequests (Kelvane& processor)
        {
            processor.dirtyBands.exchange (0);
            processor.dirtyFlags.exchange (0);
            processor.parametersChanged.exchange (0);
            processor.noteResetRequested.exchange (0);
            processor.fadeInRequested.exchange (0);
        }

        static bool hasNoRequests (Kelvane& processor)
        {
            return processor.dirtyBands.load() == 0 && processor.dirtyFlags.load() == 0
                && processor.parametersChanged.load() == 0 && processor.noteResetRequested.load() == 0
                && processor.fadeInRequested.load() == 0;
        }

        static bool hasAllRequests (Kelvane& processor)
        {
            return processor.dirtyBands.load() == Kelvane::allBandsMask && processor.dirtyFlags.load() == Kelvane::allFlags
                && processor.parametersChanged.load() == 1 && processor.noteResetRequested.load() == 1
                && processor.fadeInRequested.load() == 1;
        }

        static std::vector<float> values (Kelvane& processor)
        {
            std::vector<float> result;
            for (auto* parameter : processor.getParameters())
                result.push_back (parameter->getValue());
            return result;
        }

        // Moves every parameter away from its default.
        static void scramble (Kelvane& processor)
        {
            juce::Random random (1234);
            for (auto* parameter : processor.getParameters())
                parameter->setValue (random.nextFloat());
        }
    };
}
