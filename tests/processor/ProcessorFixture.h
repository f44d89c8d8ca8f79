/*
 * Gives the processor tests a shared base. Before each test it clears the maker folder and
 * switches notifications off. Helpers clear, inspect and compare the processor's pending requests
 * through `KelvaneProbe`, and snapshot or scramble the parameter values. Calling `takeAllRequests`
 * first is what makes a later `hasNoRequests` or `hasAllRequests` show the effect of one call
 * alone.
 */
#pragma once

#include "processor/Kelvane.h"
#include "KelvaneProbe.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kelvane::testing
{
    // Each test starts without any of the maker's files.
    class ProcessorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            clearMakerFolder();
            switchNotificationsOff();
        }

        // Takes every pending request, as the audio thread would.
        static void takeAllRequests (Kelvane& processor)
        {
            // Each counter is exchanged with zero, so a request that is raised again afterwards
            // still shows up.
            KelvaneProbe::dirtyBands (processor).exchange (0);
            KelvaneProbe::dirtyFlags (processor).exchange (0);
            KelvaneProbe::parametersChanged (processor).exchange (0);
            KelvaneProbe::noteResetRequested (processor).exchange (0);
            KelvaneProbe::fadeInRequested (processor).exchange (0);
        }

        static bool hasNoRequests (Kelvane& processor)
        {
            return KelvaneProbe::dirtyBands (processor).load() == 0 && KelvaneProbe::dirtyFlags (processor).load() == 0
                && KelvaneProbe::parametersChanged (processor).load() == 0 && KelvaneProbe::noteResetRequested (processor).load() == 0
                && KelvaneProbe::fadeInRequested (processor).load() == 0;
        }

        static bool hasAllRequests (Kelvane& processor)
        {
            // A full set means every band bit and every flag, and each one-shot request equal to
            // 1.
            return KelvaneProbe::dirtyBands (processor).load() == Kelvane::allBandsMask && KelvaneProbe::dirtyFlags (processor).load() == Kelvane::allFlags
                && KelvaneProbe::parametersChanged (processor).load() == 1 && KelvaneProbe::noteResetRequested (processor).load() == 1
                && KelvaneProbe::fadeInRequested (processor).load() == 1;
        }

        static std::vector<float> values (Kelvane& processor)
        {
            std::vector<float> result;
            // Values come back in parameter index order, so two snapshots can be compared element
            // by element.
            for (auto* parameter : processor.getParameters())
                result.push_back (parameter->getValue());
            return result;
        }

        // Moves every parameter away from its default.
        static void scramble (Kelvane& processor)
        {
            // The fixed seed gives the same values on every run, so a failure can be reproduced.
            juce::Random random (1234);
            for (auto* parameter : processor.getParameters())
                parameter->setValue (random.nextFloat());
        }
    };
}
