/*
 * Tests a padlock helper that a widget owns. The helper tracks whether the widget may be locked,
 * whether it is locked, and a separate random lock. It also owns an icon component that it parents
 * into the widget's parent. The fixture puts a 50 x 50 widget at (40, 60) inside a 300 x 300
 * parent. The widget counts each visibility change it sees and passes it on to the lock, so the
 * tests can tell when locking runs the widget's own handler. The cases cover locking with and
 * without permission, positioning versus placing the icon, the option that raises the icon, and
 * clearing.
 */
#include "toolkit/ParameterLock.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace tavric;

namespace
{
    // A widget of its own, to see that the lock runs the widget's handler.
    struct LockTestWidget : juce::Component
    {
        // The lock keeps a reference to this widget and takes its options. Default options leave
        // raiseIconOnChange unset.
        explicit LockTestWidget (ParameterLock::Options options = {}) : lock (*this, options) {}

        // Each call is counted before the lock updates its icon, so the tests can see exactly how
        // many times the lock made the widget's handler run.
        void visibilityChanged() override
        {
            ++visibilityHandlerRuns;
            lock.updateIconVisibility();
        }

        ParameterLock lock;
        int visibilityHandlerRuns = 0;
    };

    class ParameterLockTest : public ::testing::Test
    {
    protected:
        ParameterLockTest()
        {
            parent.setSize (300, 300);
            parent.addAndMakeVisible (widget);
            widget.setBounds (40, 60, 50, 50);
        }

        juce::Component parent;
        LockTestWidget widget;
    };
}

TEST_F (ParameterLockTest, LockingRunsTheWidgetsHandlerOnlyWhileLockable)
{
    // The fixture's addAndMakeVisible has already run the handler, so the count is reset before
    // measuring.
    widget.visibilityHandlerRuns = 0; // showing it ran the handler
    // The widget is not lockable yet. The locked flag is still recorded, but the handler does not
    // run and the icon stays unparented.
    widget.lock.setLocked (true);
    EXPECT_EQ (widget.visibilityHandlerRuns, 0);
    EXPECT_TRUE (widget.lock.isLocked());
    EXPECT_EQ (widget.lock.getLockIcon().getParentComponent(), nullptr);

    // Once the widget is lockable, locking runs the handler exactly once. The icon goes into the
    // widget's parent, not into the widget itself.
    widget.lock.setLockable (true);
    widget.lock.setLocked (true);
    EXPECT_EQ (widget.visibilityHandlerRuns, 1);
    EXPECT_TRUE (widget.lock.getLockIcon().isVisible());
    EXPECT_EQ (widget.lock.getLockIcon().getParentComponent(), &parent);
}

TEST_F (ParameterLockTest, PadlockLeftInAFormerParentMovesOnlyWhenPlacedAgain)
{
    widget.lock.setLockable (true);
    const auto& icon = widget.lock.getLockIcon();
    // The icon's position is the widget's origin moved in by 2: 40 + 2 = 42 and 60 + 2 = 62. Its
    // size is 13 x 13.
    ASSERT_EQ (icon.getBounds(), juce::Rectangle<int> (42, 62, 13, 13));

    juce::Component otherParent;
    // A component has only one parent, so this takes the widget out of parent. The widget keeps
    // its bounds at (40, 60).
    otherParent.addAndMakeVisible (widget);

    // Positioned without placing: the padlock is not in the widget's parent.
    widget.lock.positionIcon();
    EXPECT_EQ (icon.getParentComponent(), &parent);
    // The icon stays in the old parent, so it ends up at (2, 2) without the widget's (40, 60)
    // offset.
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));

    // placeIcon moves the icon into the widget's current parent and restores the offset position.
    widget.lock.placeIcon();
    EXPECT_EQ (icon.getParentComponent(), &otherParent);
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (42, 62, 13, 13));

    // Not lockable: placing does nothing.
    widget.lock.setLockable (false);
    // The widget is back in the original parent, but it is not lockable, so the icon stays in
    // otherParent.
    parent.addAndMakeVisible (widget);
    widget.lock.placeIcon();
    EXPECT_EQ (icon.getParentComponent(), &otherParent);
}

// The check runs once with raiseIconOnChange off and once with it on. An always-on-top sibling is
// added after the padlock, and the test checks whether locking puts the padlock above it.
TEST (ParameterLockOptions, RaisingThePadlockAboveLaterSiblings)
{
    for (const bool raise : { false, true })
    {
        SCOPED_TRACE (raise ? "raised" : "left in place");
        juce::Component parent;
        ParameterLock::Options options;
        options.raiseIconOnChange = raise;
        LockTestWidget widget (options);
        parent.addAndMakeVisible (widget);
        widget.lock.setLockable (true);

        juce::Component later;
        later.setAlwaysOnTop (true);
        parent.addAndMakeVisible (later);

        widget.lock.setLocked (true);
        // In JUCE the last child is the topmost one in z-order.
        const bool padlockOnTop = parent.getChildComponent (parent.getNumChildComponents() - 1) == &widget.lock.getLockIcon();
        EXPECT_EQ (padlockOnTop, raise);
        // This detaches every child before the loop body's locals are destroyed.
        parent.removeAllChildren();
    }
}

// clear() must reset all four flags, not just the lock itself, and must hide the icon.
TEST_F (ParameterLockTest, ClearingWithdrawsEveryLock)
{
    widget.lock.setLockable (true);
    widget.lock.setRandomLockable (true);
    widget.lock.setLocked (true);
    ASSERT_TRUE (widget.lock.isRandomLocked());
    ASSERT_TRUE (widget.lock.getLockIcon().isVisible());

    widget.lock.clear();
    EXPECT_FALSE (widget.lock.isLockable());
    EXPECT_FALSE (widget.lock.isLocked());
    EXPECT_FALSE (widget.lock.isRandomLockable());
    EXPECT_FALSE (widget.lock.isRandomLocked());
    EXPECT_FALSE (widget.lock.getLockIcon().isVisible());
}
