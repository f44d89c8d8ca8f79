// The poll of a window that is on screen (its own virtual display): with the
// CRT look on, a poll with nothing changed repaints only the two strips of
// the roll bar, where it was and where it is, and only once 70 ms passed.

#include "WindowPollFixture.h"

#include "editor/CrtOverlay.h"

namespace window_poll_tests
{
TEST_F (WindowPollTest, OnScreenAPollWithNothingChangedRepaintsOnlyTheRollBar)
{
    auto& w = open();
    ASSERT_TRUE (w.isCrtOn());
    w.stopTimer (0); // the test polls by hand

    DesktopWindow shown (w, 960, 530);
    ASSERT_TRUE (w.isShowing());

    pollAt (50000.0);
    pollAt (50100.0);
    runMessageLoop (50);

    auto& repaints = recordRepaints();

    const struct
    {
        double at;
        bool moves;
    } polls[] = { { 50155.0, false }, { 50170.0, true }, { 50225.0, false }, { 50240.0, true }, { 52000.0, true } };

    double lastMove = 50100.0;
    for (auto& poll : polls)
    {
        repaints.clear();
        pollAt (poll.at);

        if (! poll.moves)
        {
            EXPECT_TRUE (repaints.nothing()) << poll.at;
            continue;
        }

        const auto before = rollBarArea (crtRollBarPositionAt (lastMove, 530), 960, 530);
        const auto after = rollBarArea (crtRollBarPositionAt (poll.at, 530), 960, 530);
        lastMove = poll.at;

        std::vector<juce::Rectangle<int>> expected;
        for (auto& strip : { before, after })
            if (! strip.isEmpty())
                expected.push_back (strip);

        EXPECT_EQ (repaints.areas, expected) << poll.at;
        EXPECT_FALSE (repaints.whole) << poll.at;
    }

    // The look off: the bar stays, and nothing is repainted.
    w.toggleCrt();
    runMessageLoop (20);
    repaints.clear();
    pollAt (60000.0);
    EXPECT_TRUE (repaints.nothing());

    stopRecording();
}
}
