// The editor on a virtual display: real mouse events through its peer, so
// they take JUCE's own way to the grip, the window and the editor listening
// to both.
#include "editor/KelvaneEditor.h"
#include "editor/KelvanePluginWindow.h"
#include "processor/Kelvane.h"

#include "GuiTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kelvane;
using namespace kelvane::testing;

namespace editor_shell_screen_tests
{
    struct EditorOnScreenTest : public ::testing::Test
    {
        void SetUp() override
        {
            clearMakerFolder();
            switchNotificationsOff();
        }

        void open (const std::string& productAttributes)
        {
            writeProductSettings (productAttributes);
            processor = std::make_unique<Kelvane>();
            editor.reset (dynamic_cast<KelvaneEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            desktop = std::make_unique<DesktopWindow> (*editor, editor->getWidth(), editor->getHeight());
            peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
        }

        void TearDown() override
        {
            desktop = nullptr;
            editor = nullptr;
            processor = nullptr;
        }

        // The mouse at a point of the editor, its left button down or up.
        void mouse (juce::Point<float> inEditor, bool buttonDown)
        {
            time = juce::jmax (time + 5, juce::Time::currentTimeMillis());
            const auto inPeer = peer->getComponent().getLocalPoint (editor.get(), inEditor);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer,
                                    buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
        }

        void click (juce::Point<float> inEditor)
        {
            mouse (inEditor, true);
            mouse (inEditor, false);
        }

        // Far enough apart that JUCE counts the next press as a first click.
        void pause()
        {
            runMessageLoop (juce::MouseEvent::getDoubleClickTimeout() + 100);
        }

        juce::Point<float> onGrip() const
        {
            return editor->getLocalPoint (editor->getGrip(), juce::Point<float> (34.0f, 25.0f));
        }

        std::unique_ptr<Kelvane> processor;
        std::unique_ptr<KelvaneEditor> editor;
        std::unique_ptr<DesktopWindow> desktop;
        juce::ComponentPeer* peer = nullptr;
        juce::int64 time = 0;
    };

    TEST_F (EditorOnScreenTest, OnlyADoubleClickOnTheGripReturnsToTheDesignSize)
    {
        open ("WindowSize=\"1.25\"");
        ASSERT_EQ (editor->getBounds().getWidth(), 1200);
        EXPECT_EQ (peer->getCurrentRenderingEngine(), 0);

        const juce::Point<float> inWindow (300.0f, 300.0f);
        click (inWindow);
        click (inWindow);
        EXPECT_EQ (editor->getWidth(), 1200) << "a double-click on the window";
        EXPECT_EQ (editor->getHeight(), 662);

        pause();
        click (onGrip());
        EXPECT_EQ (editor->getWidth(), 1200) << "a single click on the grip";
        // The opening's save may have fired by now on a slow machine; what a
        // single click must not do is start the double-click's reset.
        EXPECT_NE (editor->getPendingSaveDelay(), KelvaneEditor::resetDelayMilliseconds);

        pause();
        click (onGrip());
        click (onGrip());
        EXPECT_EQ (editor->getWidth(), 960);
        EXPECT_EQ (editor->getHeight(), 530);
        EXPECT_EQ (processor->getViewSettings().windowScale, 1.0);
        EXPECT_EQ (editor->getPendingSaveDelay(), KelvaneEditor::resetDelayMilliseconds);
    }

    TEST_F (EditorOnScreenTest, DraggingTheGripKeepsTheLimitsAndTheAspect)
    {
        open ("WindowSize=\"1\"");

        const juce::Point<float> targets[] = {
            { 1500.0f, 600.0f }, { 3000.0f, 2500.0f }, { 100.0f, 60.0f }, { 1300.0f, 1300.0f },
            { -400.0f, -400.0f }, { 700.0f, 390.0f }, { 2000.0f, 100.0f },
        };

        for (const auto target : targets)
        {
            pause();
            const auto start = onGrip();
            mouse (start, true);
            // Relative to where the drag began: the grip moves with the editor's corner.
            mouse (start + (target - juce::Point<float> (960.0f, 530.0f)), true);

            const int w = editor->getWidth(), h = editor->getHeight();
            SCOPED_TRACE (target.toString() + " gave " + juce::String (w) + " x " + juce::String (h));
            EXPECT_GE (w, KelvaneEditor::minimumWidth);
            EXPECT_LE (w, KelvaneEditor::maximumWidth);
            EXPECT_GE (h, KelvaneEditor::minimumHeight);
            EXPECT_LE (h, KelvaneEditor::maximumHeight);
            EXPECT_LE (std::abs ((double) h - (double) w / KelvaneEditor::aspectRatio), 1.0);
            EXPECT_DOUBLE_EQ (processor->getViewSettings().windowScale, w / 960.0);

            mouse (start + (target - juce::Point<float> (960.0f, 530.0f)), false);

            // Back to the design size for the next drag.
            editor->setSize (960, 530);
        }
    }

    // The mouse resting on FLIP, at 1.25: the window's tooltip window shows
    // FLIP's tip inside the window, next to it.
    TEST_F (EditorOnScreenTest, TheWindowShowsTheTooltipOfTheControlUnderTheMouse)
    {
        open ("WindowSize=\"1.25\"");
        auto& window = *editor->getWindow();
        auto& tips = window.getTooltipWindow();
        ASSERT_FALSE (tips.isVisible());

        juce::Component* flip = nullptr;
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "FLIP")
                flip = button;
        ASSERT_NE (flip, nullptr);

        const auto overFlip = editor->getLocalPoint (flip, flip->getLocalBounds().getCentre().toFloat());
        juce::Desktop::setMousePosition (editor->localPointToGlobal (overFlip).roundToInt());
        mouse (overFlip, false);
        mouse (overFlip + juce::Point<float> (1.0f, 0.0f), false);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return tips.isVisible(); }));
        EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), flip);
        EXPECT_EQ (tips.getTipFor (*flip), "Invert each band level: 90% becomes 10%");
        EXPECT_EQ (tips.getParentComponent(), &window);
        EXPECT_FALSE (tips.isOnDesktop());
        EXPECT_TRUE (window.getLocalBounds().contains (tips.getBounds()));
        EXPECT_LT (tips.getBounds().getCentre().getDistanceFrom (flip->getBounds().getCentre()), 200);
    }
}
