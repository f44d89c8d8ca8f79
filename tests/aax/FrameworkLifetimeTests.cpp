// No test environment starts JUCE in this program: the description's own
// initialisation is the only one.

#include "EffectDescription.h"
#include "RecordingAax.h"

#include "TestFiles.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace kelvane::testing
{
namespace
{
    char guiFactory = 0, parametersFactory = 0;
    void processProcedure (void* const[], const void*) {}

    // The framework counts as running exactly when a JUCE MessageManager instance exists;
    // getInstanceWithoutCreating only looks and never creates one, so checking cannot start JUCE
    // by itself.
    bool frameworkRunning() { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }

    // Whether JUCE ran during every call the description made.
    bool describeAndWatch (bool& runningThroughout)
    {
        CallLog log;
        runningThroughout = true;
        // Each logged call ANDs in the state at that moment, so a single call made while JUCE was
        // down leaves the flag false for the rest of the run.
        log.onCall = [&runningThroughout] (const std::string&) { runningThroughout = runningThroughout && frameworkRunning(); };

        FakeCollection collection (log);
        const EffectDescription description ({ &guiFactory, &parametersFactory, processProcedure });
        // A success with an empty log would say nothing about the framework during calls, so at
        // least one recorded call is required as well.
        return description.describeEffect (&collection) == AAX_SUCCESS && ! log.calls.empty();
    }
}

TEST (AaxFrameworkLifetime, DescriptionStartsTheFrameworkForItsDurationOnly)
{
    writeGlobalSettings ("QZ-pn1=\"0\"");
    ASSERT_FALSE (frameworkRunning());

    bool runningThroughout = false;
    EXPECT_TRUE (describeAndWatch (runningThroughout));
    EXPECT_TRUE (runningThroughout);
    EXPECT_FALSE (frameworkRunning());
}

TEST (AaxFrameworkLifetime, FrameworkStartedElsewhereKeepsRunning)
{
    writeGlobalSettings ("QZ-pn1=\"0\"");
    // JUCE is already up before the description runs, and the last check expects it still up
    // afterwards: the description must leave alone a framework it did not start.
    const juce::ScopedJuceInitialiser_GUI elsewhere;

    bool runningThroughout = false;
    EXPECT_TRUE (describeAndWatch (runningThroughout));
    EXPECT_TRUE (runningThroughout);
    EXPECT_TRUE (frameworkRunning());
}
}
