// Runs under a virtual display: real windows, menus and message boxes.

#include "toolkit/MessageBoxes.h"
#include "toolkit/TavricFonts.h"
#include "toolkit/TavricKnob.h"
#include "toolkit/TavricKnobPopups.h"
#include "toolkit/TavricLookAndFeel.h"

#include "EastAsianNames.h"
#include "GuiTestSupport.h"
#include "HostWindow.h"
#include "TestDisplay.h"
#include "ParameterWidgetSupport.h"

#include <gtest/gtest.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    juce::AlertWindow* findOpenAlertWindow()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return alert;

        return nullptr;
    }

    class WindowTest : public ::testing::Test
    {
    protected:
        WindowTest()
        {
            panel.setLookAndFeel (&lookAndFeel);
            control.setBounds (20, 20, 60, 30);
            panel.addAndMakeVisible (control);
        }

        ~WindowTest() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoop (20);
            panel.setLookAndFeel (nullptr);
        }

        TavricLookAndFeel lookAndFeel;
        juce::Component panel, control;
    };
}

// The platform's own boxes report OK as 1 and Cancel as 0, whatever the button order.
TEST_F (WindowTest, PlatformOkCancelBoxReportsOkAsOne)
{
    DesktopWindow window (panel, 400, 300);

    for (auto button : { "OK", "Cancel" })
    {
        SCOPED_TRACE (button);
        int calls = 0, result = -1;

        showAsyncOkCancel (&panel, "Delete", "Delete the preset?", [&] (int r) { ++calls; result = r; });

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();
        EXPECT_EQ (alert->getNumButtons(), 2);

        bool closed = false;
        juce::Component::SafePointer<juce::Component> watch (alert);
        alert->triggerButtonClick (button);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
        closed = true;

        runMessageLoop (50);
        EXPECT_TRUE (closed);

        if (juce::String (button) == "OK")
        {
            EXPECT_EQ (calls, 1);
            EXPECT_EQ (result, 1);
        }
        else
        {
            EXPECT_EQ (calls, 0);
        }
    }
}

// The one-button box has no other answer than OK: its button, Return and
// Escape all report 1, as its header says.
TEST_F (WindowTest, PlatformMessageBoxReportsOkAsOneHoweverItCloses)
{
    DesktopWindow window (panel, 400, 300);

    for (auto way : { "button", "return", "escape" })
    {
        SCOPED_TRACE (way);
        int calls = 0, result = -1;

        showAsyncMessage (&panel, "Error", "The file could not be read.", [&] (int r) { ++calls; result = r; });

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();
        EXPECT_EQ (alert->getNumButtons(), 1);

        if (juce::String (way) == "button")
            alert->triggerButtonClick ("OK");
        else
            static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::String (way) == "return" ? juce::KeyPress::returnKey
                                                                                                               : juce::KeyPress::escapeKey));

        ASSERT_TRUE (runMessageLoopUntil ([&] { return calls > 0; }));
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (result, 1);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() == nullptr; }));
    }
}

// Where JUCE draws the box, it wears the toolkit's look: the light grey panel,
// Open Sans and the toolkit's buttons, not JUCE's dark default.
TEST_F (WindowTest, MessageBoxesWearTheToolkitsLook)
{
    DesktopWindow window (panel, 400, 300);

    for (const bool okCancel : { false, true })
    {
        SCOPED_TRACE (okCancel ? "OK/Cancel" : "message");

        if (okCancel)
            showAsyncOkCancel (&panel, "Delete Preset", "Are you sure you want to delete Bass?", [] (int) {});
        else
            showAsyncMessage (&panel, "Error", "The file could not be read.", [] (int) {});

        ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));
        auto* alert = findOpenAlertWindow();

        EXPECT_EQ (&alert->getLookAndFeel(), &lookAndFeel);
        EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont().getTypefacePtr(), getOpenSansRegular());
        EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getTypefacePtr(), getOpenSansBold());

        int buttons = 0;
        for (auto* child : alert->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                ++buttons;
                EXPECT_EQ (&button->getLookAndFeel(), &lookAndFeel);
                EXPECT_EQ (lookAndFeel.getTextButtonFont (*button, button->getHeight()).getTypefacePtr(), getOpenSansRegular());
            }
        }
        EXPECT_EQ (buttons, okCancel ? 2 : 1);

        // Most of the box is the toolkit's grey panel.
        const auto image = paintToImage (*alert);
        const int total = image.getWidth() * image.getHeight();
        const int grey = total - countInk (image, juce::Colour (0xffd2d2d2), 3);
        EXPECT_GT (grey, total / 2);

        // Its title, message and button draw.
        EXPECT_GT (countInk (image, juce::Colour (0xffd2d2d2), 24), 100);

        juce::Component::SafePointer<juce::Component> watch (alert);
        alert->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
    }
}

TEST_F (WindowTest, BoxForADeletedComponentRunsNoCallback)
{
    auto owner = std::make_unique<juce::Component>();
    panel.addAndMakeVisible (*owner);
    DesktopWindow window (panel, 400, 300);
    int calls = 0;

    showAsyncOkCancel (owner.get(), "Delete", "Delete the preset?", [&] (int) { ++calls; });
    ASSERT_TRUE (runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr; }));

    owner.reset();

    juce::Component::SafePointer<juce::Component> watch (findOpenAlertWindow());
    findOpenAlertWindow()->triggerButtonClick ("OK");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return watch == nullptr; }));
    runMessageLoop (50);

    EXPECT_EQ (calls, 0);
}

namespace
{
    XWindowId windowOf (juce::Component& component)
    {
        auto* peer = component.getPeer();
        return peer == nullptr ? 0 : (XWindowId) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    }

    // Opens a box for the component and returns it once it shows.
    juce::AlertWindow* openBoxFor (juce::Component& component, bool okCancel)
    {
        if (okCancel)
            showAsyncOkCancel (&component, "Delete Preset", "Are you sure you want to delete Bass?", [] (int) {});
        else
            showAsyncMessage (&component, "Problem saving preset", "Could not create preset folder", {});

        if (! runMessageLoopUntil ([] { return findOpenAlertWindow() != nullptr && findOpenAlertWindow()->isShowing(); }))
            return nullptr;

        return findOpenAlertWindow();
    }

    void dismiss (juce::AlertWindow* box)
    {
        juce::Component::SafePointer<juce::Component> watch (box);
        box->exitModalState (0);
        runMessageLoopUntil ([&] { return watch == nullptr; });
    }

    // A component put into a window of another program, as a host holds an editor.
    struct EmbeddedIn
    {
        EmbeddedIn (juce::Component& c, const HostWindow& host) : component (c)
        {
            component.addToDesktop (0, host.getNativeHandle());
            component.setVisible (true);
            runMessageLoop (100);
        }

        ~EmbeddedIn() { component.removeFromDesktop(); }

        juce::Component& component;
    };

    constexpr int screenWidth = 1280, screenHeight = 1024; // the test display's
}

// A box is centred over the control it was opened for, where the screen
// shows that control, and belongs to the window that holds it (the window
// manager keeps it over that window). In a host's window that moved after the
// editor went into it, JUCE's own idea of where the editor is lags behind.
TEST_F (WindowTest, BoxesSitOverTheirControlInAHostsWindow)
{
    HostWindow host (300, 200, 400, 300);
    panel.setBounds (0, 0, 400, 300);
    const EmbeddedIn embedded (panel, host);

    struct Where
    {
        int x, y;
    };

    for (const auto where : { Where { 300, 200 }, Where { 160, 120 }, Where { 700, 500 }, Where { 420, 640 } })
    {
        host.moveTo (where.x, where.y);
        runMessageLoop (50);

        for (const bool okCancel : { false, true })
        {
            SCOPED_TRACE (juce::String (where.x) + ", " + juce::String (where.y) + (okCancel ? " OK/Cancel" : " message"));
            auto* box = openBoxFor (control, okCancel);
            ASSERT_NE (box, nullptr);

            // The control's centre: the host's corner, the control's place and half its size.
            const auto shown = screenRectOf (windowOf (*box));
            EXPECT_NEAR (shown.x + shown.width / 2, where.x + 20 + 30, 1);
            EXPECT_NEAR (shown.y + shown.height / 2, where.y + 20 + 15, 1);
            EXPECT_EQ (transientForOf (windowOf (*box)), host.getId());

            dismiss (box);
        }
    }
}

// An editor drawn scaled (the shell scales the window with a transform) gets
// its box at the same scale, centred over the control as the screen shows it.
TEST_F (WindowTest, ABoxForAScaledControlSitsOverIt)
{
    HostWindow host (400, 150, 600, 450);
    panel.setBounds (0, 0, 600, 450);
    juce::Component scaled;
    scaled.setBounds (0, 0, 400, 300);
    scaled.setTransform (juce::AffineTransform::scale (1.5f));
    panel.removeChildComponent (&control);
    scaled.addAndMakeVisible (control);
    panel.addAndMakeVisible (scaled);
    const EmbeddedIn embedded (panel, host);

    int unscaledWidth = 0;

    for (const bool scaledBox : { false, true })
    {
        auto* box = openBoxFor (scaledBox ? control : panel, true);
        ASSERT_NE (box, nullptr);
        const auto shown = screenRectOf (windowOf (*box));

        if (scaledBox)
        {
            EXPECT_NEAR (shown.x + shown.width / 2, 400 + (20 + 30) * 3 / 2, 1);
            EXPECT_NEAR (shown.y + shown.height / 2, 150 + (20 + 15) * 3 / 2, 1);
            EXPECT_NEAR (shown.width, unscaledWidth * 3 / 2, 2);
        }
        else
        {
            unscaledWidth = shown.width;
            EXPECT_NEAR (shown.x + shown.width / 2, 400 + 300, 1);
            EXPECT_NEAR (shown.y + shown.height / 2, 150 + 225, 1);
        }

        dismiss (box);
    }

    scaled.removeChildComponent (&control);
    panel.removeChildComponent (&scaled);
}

// Near the screen's edge the box stays whole on the screen.
TEST_F (WindowTest, ABoxNearTheScreensEdgeStaysOnIt)
{
    HostWindow host (screenWidth - 90, screenHeight - 70, 400, 300);
    panel.setBounds (0, 0, 400, 300);
    const EmbeddedIn embedded (panel, host);

    auto* box = openBoxFor (control, true);
    ASSERT_NE (box, nullptr);

    const auto shown = screenRectOf (windowOf (*box));
    EXPECT_GE (shown.x, 0);
    EXPECT_GE (shown.y, 0);
    EXPECT_LE (shown.x + shown.width, screenWidth);
    EXPECT_LE (shown.y + shown.height, screenHeight);
    dismiss (box);
}

// In a window of JUCE's own the same holds.
TEST_F (WindowTest, BoxesSitOverTheirControlInAWindowOfItsOwn)
{
    DesktopWindow window (panel, 600, 500);
    control.setBounds (250, 200, 60, 30);
    runMessageLoop (50);

    const auto controlOnScreen = screenRectOf (windowOf (panel));
    auto* box = openBoxFor (control, true);
    ASSERT_NE (box, nullptr);

    const auto shown = screenRectOf (windowOf (*box));
    EXPECT_NEAR (shown.x + shown.width / 2, controlOnScreen.x + 250 + 30, 1);
    EXPECT_NEAR (shown.y + shown.height / 2, controlOnScreen.y + 200 + 15, 1);
    EXPECT_EQ (transientForOf (windowOf (*box)), windowOf (window.getWindow()));
    dismiss (box);
}

// The icon is drawn whole, inside the box and left of the text. JUCE's own
// box starts it above and left of the box, and the window cuts off a third.
TEST_F (WindowTest, TheBoxesIconIsWholeBesideItsText)
{
    DesktopWindow window (panel, 400, 300);

    const std::pair<juce::MessageBoxIconType, const char*> icons[] = { { juce::MessageBoxIconType::WarningIcon, "warning" },
                                                                       { juce::MessageBoxIconType::QuestionIcon, "question" },
                                                                       { juce::MessageBoxIconType::InfoIcon, "info" } };

    for (const auto& [icon, name] : icons)
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow ("Delete Preset", "Are you sure you want to delete Bass?",
                                                                               "OK", "Cancel", {}, icon, 2, &panel));
        const auto image = paintToImage (*box);

        // The icon's room: inside the outline, left of where the text starts.
        const juce::Rectangle<int> room (3, 3, 74, image.getHeight() - 6);
        const auto drawn = inkBounds (image.getClippedImage (room), juce::Colour (0xffd2d2d2), 24);

        ASSERT_FALSE (drawn.isEmpty());
        EXPECT_GT (drawn.getX(), 0);
        EXPECT_GT (drawn.getY(), 0);
        EXPECT_LT (drawn.getRight(), room.getWidth());
        EXPECT_LT (drawn.getBottom(), room.getHeight());

        // Whole: as wide as it is tall, and big enough to read.
        EXPECT_NEAR (drawn.getWidth(), drawn.getHeight(), 2);
        EXPECT_GE (drawn.getHeight(), 36);

        // The text still starts right of it.
        EXPECT_EQ (countInk (image, juce::Colour (0xffd2d2d2), 24, { room.getRight(), 3, 4, image.getHeight() / 2 }), 0);
    }
}

// A preset named in Japanese, Chinese or Korean is named in its box in
// letters, not in Open Sans's empty boxes: the title and the message.
TEST_F (WindowTest, EastAsianNamesInABoxAreDrawnAsLetters)
{
    DesktopWindow window (panel, 400, 300);
    const juce::Colour grey (0xffd2d2d2);

    const auto textOf = [&] (const juce::String& title, const juce::String& message)
    {
        std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow (title, message, "OK", "Cancel", {},
                                                                               juce::MessageBoxIconType::QuestionIcon, 2, &panel));
        const auto image = paintToImage (*box);

        // Right of the icon, above the buttons.
        return image.getClippedImage ({ 80, 3, image.getWidth() - 83, image.getHeight() / 2 }).createCopy();
    };

    for (const auto& names : eastAsianNames())
    {
        SCOPED_TRACE (names.language);

        EXPECT_TRUE (drawnAsGlyphs (textOf ("Delete Preset", "Are you sure you want to delete " + names.first + "?"),
                                    textOf ("Delete Preset", "Are you sure you want to delete " + names.second + "?"), grey));
        EXPECT_TRUE (drawnAsGlyphs (textOf (names.first, "Delete it?"), textOf (names.second, "Delete it?"), grey));
    }

    // Latin texts stay in Open Sans, and the look's fonts are Open Sans again
    // once a box is made.
    EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont().getTypefacePtr(), getOpenSansRegular());
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getTypefacePtr(), getOpenSansBold());
}

//==============================================================================
TEST_F (WindowTest, MenusOpenInsideTheControlsParent)
{
    control.setLookAndFeel (&lookAndFeel);
    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, "Lock");
    menu.addSeparator();
    menu.addItem (2, "Lock All");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withStandardItemHeight (24));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getNumChildComponents() > childrenBefore; }));

    auto* menuWindow = panel.getChildComponent (panel.getNumChildComponents() - 1);
    EXPECT_FALSE (menuWindow->isOnDesktop());
    EXPECT_TRUE (menuWindow->isVisible());

    // Painted with the toolkit's look: a light grey panel.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return menuWindow->getHeight() > 0; }));
    const auto image = paintToImage (*menuWindow);
    EXPECT_TRUE (pixelIs (image, image.getWidth() / 2, image.getHeight() - 4, juce::Colour (0xffd2d2d2), 6));

    // Two items of the standard height and a separator of a tenth of it, inside a border of 2.
    EXPECT_EQ (menuWindow->getHeight(), 24 + 2 + 24 + 2 * 2);

    control.setLookAndFeel (nullptr);
}

TEST_F (WindowTest, TextsDrawInOpenSansOnScreenToo)
{
    juce::Label label ({}, "INPUT");
    label.setLookAndFeel (&lookAndFeel);
    label.setBounds (100, 100, 120, 30);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    panel.addAndMakeVisible (label);

    DesktopWindow window (panel, 400, 300);

    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefacePtr().get(), getOpenSansRegular().get());
    EXPECT_GT (countInk (paintToImage (label), juce::Colours::white, 60), 40);

    panel.removeChildComponent (&label);
    label.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
    // The menu windows open inside the panel (the knob's parent), newest last.
    juce::Component* newestMenuWindow (juce::Component& panel, int childrenBefore)
    {
        if (panel.getNumChildComponents() <= childrenBefore)
            return nullptr;

        return panel.getChildComponent (panel.getNumChildComponents() - 1);
    }

    void press (juce::Component& menuWindow, int keyCode)
    {
        menuWindow.keyPressed (juce::KeyPress (keyCode));
    }
}

TEST_F (WindowTest, KnobMenuChoiceReachesTheKnob)
{
    kelvane::testing::ParameterHost host;
    auto& mix = host.add (kelvane::testing::makePercent ("Mix"));
    MessageLog messages;

    TavricKnob knob;
    knob.setBounds (100, 100, 70, 70);
    panel.addAndMakeVisible (knob);
    knob.setParameter (&mix);
    knob.addListeners (nullptr, &messages);
    knob.setSwapMouseButtons (true);

    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    // Buttons swapped: the left button opens the menu.
    knob.mouseDown (mouseEventAt (knob, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newestMenuWindow (panel, childrenBefore) != nullptr; }));
    auto* menu = newestMenuWindow (panel, childrenBefore);

    // Edit Value, then into Parameter Lock, and its first item: Lock.
    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::downKey);
    press (*menu, juce::KeyPress::rightKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getNumChildComponents() > childrenBefore + 1; }));
    auto* lockMenu = newestMenuWindow (panel, childrenBefore + 1);
    press (*lockMenu, juce::KeyPress::returnKey); // the submenu opens on its first item

    ASSERT_TRUE (runMessageLoopUntil ([&] { return messages.messages.size() == 1; }));
    EXPECT_EQ (messages.messages[0], "LockParameterUpdate");
    EXPECT_TRUE (knob.isLocked());
    EXPECT_TRUE (knob.getLockIcon().isVisible());

    panel.removeChildComponent (&knob);
}

TEST_F (WindowTest, AKnobDeletedWhileItsMenuIsOpenReceivesNothing)
{
    kelvane::testing::ParameterHost host;
    auto& mix = host.add (kelvane::testing::makePercent ("Mix"));
    MessageLog messages;

    auto knob = std::make_unique<TavricKnob>();
    knob->setBounds (100, 100, 70, 70);
    panel.addAndMakeVisible (*knob);
    knob->setParameter (&mix);
    knob->addListeners (nullptr, &messages);

    DesktopWindow window (panel, 400, 300);
    const int childrenBefore = panel.getNumChildComponents();

    knob->mouseDown (mouseEventAt (*knob, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newestMenuWindow (panel, childrenBefore) != nullptr; }));
    juce::Component::SafePointer<juce::Component> menu (newestMenuWindow (panel, childrenBefore));

    knob.reset();

    // Edit Value would open the edit bubble of a knob that is gone.
    if (menu != nullptr)
    {
        press (*menu, juce::KeyPress::downKey);
        press (*menu, juce::KeyPress::returnKey);
    }

    runMessageLoop (100);
    EXPECT_TRUE (messages.messages.isEmpty());
    EXPECT_EQ (panel.getNumChildComponents(), childrenBefore - 2); // knob and padlock gone, no menu left
}

// A program that needs windows runs them on a display it started itself.
TEST (TestDisplay, AWindowProgramRunsOnItsOwnDisplay)
{
    ASSERT_FALSE (kelvane::testing::privateDisplayName().empty());
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr);
    EXPECT_EQ (std::string (std::getenv ("DISPLAY")), kelvane::testing::privateDisplayName());
    EXPECT_FALSE (juce::Desktop::getInstance().isHeadless());
}
