// The editor opened on a display and closed, round after round, over one
// processor; and closed while a menu, a message box and a display rebuild it
// started are still open. The processor must stay whole, and nothing the
// editor started may run once it is gone: the sanitizer build of this
// program sees any access to what the editor freed, and any leak.
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "processor/Kelvane.h"
#include "toolkit/MessageBoxes.h"

#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace kelvane;
using namespace kelvane::testing;

namespace editor_rounds_tests
{
    using Parts = WindowParts;

    // KELVANE_EDITOR_ROUNDS sets another count, as for the host rounds.
    static int roundCount()
    {
        if (const char* text = std::getenv ("KELVANE_EDITOR_ROUNDS"))
            if (const int rounds = std::atoi (text); rounds > 0)
                return rounds;

        return 100;
    }

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    static std::vector<float> parameterValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // Menus and message boxes waiting for an answer, whether windows of
    // their own or children inside another.
    static int openModals (const std::function<bool (juce::Component&)>& isKind)
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        int count = 0;
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = modals.getModalComponent (i); c != nullptr && c->isVisible() && isKind (*c))
                ++count;
        return count;
    }

    static int openMenus()
    {
        return openModals ([] (juce::Component& c) { return c.getName() == "menu"; });
    }

    static juce::Component* firstOpenMenu()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = modals.getModalComponent (i); c != nullptr && c->isVisible() && c->getName() == "menu")
                return c;
        return nullptr;
    }

    static int openMessageBoxes()
    {
        return openModals ([] (juce::Component& c) { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr; });
    }

    struct EditorRoundsTest : public ::testing::Test
    {
        void SetUp() override
        {
            clearMakerFolder();
            switchNotificationsOff();

            processor = std::make_unique<Kelvane>();
            processor->prepareToPlay (sampleRate, blockSize);

            // Values of its own for every parameter, none a default, as the
            // processor keeps them (choices and switches snap).
            juce::Random random (31);
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (0.05f + 0.9f * random.nextFloat());

            expected = parameterValues (*processor);
        }

        void TearDown() override
        {
            closeEditor();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            runMessageLoop (50);

            if (processor != nullptr)
                processor->releaseResources();
            processor = nullptr;
        }

        // As a host shows it: in a window of its own on the display.
        void openEditor()
        {
            editor.reset (dynamic_cast<KelvaneEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            ASSERT_NE (editor->getWindow(), nullptr);
            desktop = std::make_unique<DesktopWindow> (*editor, editor->getWidth(), editor->getHeight());
            ASSERT_NE (editor->getPeer(), nullptr);
        }

        void closeEditor()
        {
            desktop = nullptr;
            editor = nullptr;
        }

        // The parameters are as they were set, a block still comes through
        // finite, and the host state restores every value.
        ::testing::AssertionResult processorIsIntact()
        {
            const auto now = parameterValues (*processor);
            if (now.size() != expected.size())
                return ::testing::AssertionFailure() << now.size() << " parameters, not " << expected.size();

            for (size_t i = 0; i < now.size(); ++i)
                if (now[i] != expected[i])
                    return ::testing::AssertionFailure() << "parameter " << i << " is " << now[i] << ", was " << expected[i];

            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, 0.25f * std::sin (0.05f * (float) i));
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        return ::testing::AssertionFailure() << "a sample is not finite";

            juce::MemoryBlock state;
            processor->getStateInformation (state);
            if (state.getSize() == 0)
                return ::testing::AssertionFailure() << "an empty state";

            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (1.0f - parameter->getValue());

            processor->setStateInformation (state.getData(), (int) state.getSize());

            const auto restored = parameterValues (*processor);
            for (size_t i = 0; i < restored.size(); ++i)
                if (std::abs (restored[i] - expected[i]) > 1.0e-5f)
                    return ::testing::AssertionFailure() << "parameter " << i << " came back as " << restored[i]
                                                         << ", not " << expected[i];

            // Exactly as they were, for the next comparison.
            for (size_t i = 0; i < restored.size(); ++i)
                processor->getParameters()[(int) i]->setValueNotifyingHost (expected[i]);

            return ::testing::AssertionSuccess();
        }

        std::unique_ptr<Kelvane> processor;
        std::unique_ptr<KelvaneEditor> editor;
        std::unique_ptr<DesktopWindow> desktop;
        std::vector<float> expected;
    };

//==============================================================================
TEST_F (EditorRoundsTest, AHundredRoundsLeaveTheProcessorWhole)
{
    ASSERT_TRUE (processorIsIntact());

    const int rounds = roundCount();
    for (int round = 0; round < rounds; ++round)
    {
        openEditor();
        runMessageLoop (20); // a paint, the timers' first ticks
        closeEditor();

        ASSERT_TRUE (processorIsIntact()) << "after round " << round;
    }

    // The editor's late work, if any were left, runs here.
    runMessageLoop (300);
    EXPECT_TRUE (processorIsIntact());
    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// The editor closes while a menu of one of its controls shows, a message box
// about the window is open and two display rebuilds wait on the worker, one
// of them running. None of them may reach the editor afterwards.
TEST_F (EditorRoundsTest, ClosingWithAMenuABoxAndAWorkerJobOpen)
{
    const struct
    {
        const char* menu;
        bool insideTheWindow; // else a window of its own
        std::function<void (KelvanePluginWindow&)> open;
    } cases[] = {
        { "SHIFT's lock menu", false, [] (KelvanePluginWindow& w) { Parts::shiftButton (w).showLockMenu(); } },
        { "a knob's parameter menu", true, [] (KelvanePluginWindow& w)
          {
              // Lockable, as the window's lock list makes every knob.
              auto& knob = Parts::mixKnob (w);
              knob.setLockable (true);
              knob.mouseDown (mouseEventAt (knob, knob.getLocalBounds().getCentre().toFloat(),
                                            juce::ModifierKeys::rightButtonModifier));
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        openEditor();
        auto* window = editor->getWindow();

        // Its answer would reach the window, were the window still there.
        auto boxAnswers = std::make_shared<int> (0);
        tavric::showAsyncMessage (window, "Kelvane", "Left open while the editor closes",
                                  [boxAnswers, window] (int)
                                  {
                                      ++*boxAnswers;
                                      window->repaint();
                                  });

        c.open (*window);
        runMessageLoop (100);
        ASSERT_EQ (openMenus(), 1);
        ASSERT_EQ (openMessageBoxes(), 1);
        EXPECT_EQ (window->isParentOf (firstOpenMenu()), c.insideTheWindow);
        EXPECT_EQ (firstOpenMenu()->isOnDesktop(), ! c.insideTheWindow);

        // The first rebuild takes the worker and waits for the message
        // thread, which this test holds; the second waits behind it.
        processor->getViewSettings().displayBrightness = 0.2f;
        window->rebuildForDisplaySettings();
        window->rebuildForDisplaySettings();
        juce::Thread::sleep (50);
        ASSERT_TRUE (processor->getDisplayWorker().isThreadRunning());

        closeEditor();

        // The menu and the box went with the editor, whose look they drew with.
        EXPECT_EQ (openMenus(), 0);
        EXPECT_EQ (openMessageBoxes(), 0);

        // Time for every late callback: the closed menu's and box's answers
        // and the rebuilds, which find no window.
        runMessageLoop (1000);
        EXPECT_TRUE (runMessageLoopUntil ([this] { return ! processor->getDisplayWorker().isThreadRunning(); }));
        EXPECT_EQ (openMenus(), 0);
        EXPECT_EQ (openMessageBoxes(), 0);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (*boxAnswers, 0);

        EXPECT_TRUE (processorIsIntact());
    }

    // The processor still makes an editor that works, rebuild included.
    openEditor();
    auto* window = editor->getWindow();
    const juce::Component* loading = nullptr;
    for (auto* child : window->getChildren())
        if (dynamic_cast<tavric::LoadingOverlay*> (child) != nullptr)
            loading = child;
    ASSERT_NE (loading, nullptr);

    processor->getViewSettings().displayBrightness = 0.3f;
    window->rebuildForDisplaySettings();
    EXPECT_TRUE (loading->isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([loading] { return ! loading->isVisible(); }));
    EXPECT_EQ (Parts::controlLabels (*window).size(), KelvaneControlPanel::captionCount);
    closeEditor();
    EXPECT_TRUE (processorIsIntact());
}
}
