#pragma once

// The one set-up every plug-in window test starts from: a fresh maker
// folder with notifications off, a real processor, a stand-in for the
// editor shell and the window over both. A test may ask for the window to
// read the test's clock, and for a log of what the host hears.

#include "editor/KelvanePluginWindow.h"

#include "WindowParts.h"
#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvane::testing
{
    class WindowTest : public ::testing::Test
    {
    protected:
        WindowTest() = default;

        // The window reads `now`, starting here, never the real clock.
        struct TestClockFrom { double milliseconds; };

        explicit WindowTest (TestClockFrom clock) : now (clock.milliseconds), windowReadsTestClock (true) {}

        void SetUp() override
        {
            clearMakerFolder();
            switchNotificationsOff();
        }

        void TearDown() override { close(); }

        virtual Kelvane& makeProcessor()
        {
            processor = std::make_unique<Kelvane>();
            return *processor;
        }

        KelvanePluginWindow& open()
        {
            if (processor == nullptr)
                makeProcessor();

            editor = std::make_unique<WindowShellStandIn> (*processor);
            window = std::make_unique<KelvanePluginWindow> (processor->getEditorView(), *editor);

            if (windowReadsTestClock)
                window->setMillisecondClock ([this] { return now; });

            return *window;
        }

        // Virtual so that a fixture holding pointers into the window can drop them first.
        virtual void close()
        {
            window.reset();
            editor.reset();
        }

        double now = 10000.0;
        std::unique_ptr<Kelvane> processor;
        std::unique_ptr<WindowShellStandIn> editor;
        std::unique_ptr<KelvanePluginWindow> window;

    private:
        bool windowReadsTestClock = false;
    };

    // The same, with every change and gesture of the processor logged in `host`.
    class WindowTestWithHost : public WindowTest
    {
    protected:
        using WindowTest::WindowTest;

        void TearDown() override
        {
            WindowTest::TearDown();
            if (processor != nullptr)
                processor->removeListener (&host);
        }

        Kelvane& makeProcessor() override
        {
            if (processor != nullptr)
                processor->removeListener (&host);

            WindowTest::makeProcessor().addListener (&host);
            return *processor;
        }

        HostEventLog host;
    };
}
