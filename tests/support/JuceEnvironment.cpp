/*
 * Registers one gtest global environment that creates JUCE's GUI initialiser before any test runs
 * and destroys it after all of them. On Linux and BSD builds with JUCE tests enabled, the virtual
 * display is prepared first, ahead of the initialiser.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if KELVANE_TESTS_WITH_JUCE
 #include "GuiTestSupport.h"
#endif

namespace
{
    // JUCE's singletons (message manager, timers) live for the whole test run.
    struct JuceEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
           #if KELVANE_TESTS_WITH_JUCE && (JUCE_LINUX || JUCE_BSD)
            kelvane::testing::prepareVirtualDisplay();
           #endif
            initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }
        void TearDown() override { initialiser.reset(); }

        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // Registering at static initialisation lets gtest own the environment and run its SetUp
    // without any test asking.
    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
}
