// The poll of a window that is on screen (its own virtual display): with the
// CRT look on, a poll with nothing changed repaints only the two strips of
// the roll bar, where it was and where it is, and only once 70 ms passed; a
// change of MIDI Mode leaves on screen what a fresh window in that mode shows.

#include "Sanitizers.h"
#include "WindowPollFixture.h"

#include "editor/CrtOverlay.h"

#include <algorithm>
#include <optional>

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

//==============================================================================
// A change of MIDI Mode inside the window moves the bars, the level scale, the
// grid and the frequency strip. What the display shows right after it (only
// what the window's own repaints put there) must be what a window opened
// fresh in that mode shows, outside the bars (whose levels the poll owns).
namespace
{
    enum class ModeChange { midiKeys, randomiser };

    ::testing::AssertionResult sameOutside (const juce::Image& changed, const juce::Image& fresh,
                                            const std::vector<juce::Rectangle<int>>& leftOut, int tolerance)
    {
        if (! changed.isValid() || ! fresh.isValid())
            return ::testing::AssertionFailure() << "nothing read back from the display";

        if (changed.getBounds() != fresh.getBounds())
            return ::testing::AssertionFailure() << "sizes differ";

        juce::Rectangle<int> differing;
        int count = 0;

        for (int y = 0; y < changed.getHeight(); ++y)
        {
            for (int x = 0; x < changed.getWidth(); ++x)
            {
                const bool skipped = std::any_of (leftOut.begin(), leftOut.end(), [x, y] (auto& r) { return r.contains (x, y); });

                if (! skipped && ! coloursMatch (changed.getPixelAt (x, y), fresh.getPixelAt (x, y), tolerance))
                {
                    differing = count == 0 ? juce::Rectangle<int> (x, y, 1, 1) : differing.getUnion ({ x, y, 1, 1 });
                    ++count;
                }
            }
        }

        if (count == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << count << " pixels differ, within " << differing.toString();
    }
}

class ModeChangeScreenTest : public WindowPollTest
{
protected:
    // Shown with its poll stopped (the roll bar stays put, the test owns
    // every change), once the preset scan it starts has ended, with the
    // pointer away from every control.
    KelvanePluginWindow& openShown (std::optional<DesktopWindow>& shown)
    {
        auto& w = open();
        w.stopTimer (0);
        shown.emplace (w, 960, 530);
        movePointerTo (1279, 1023);

        auto& browser = Parts::presetBrowser (w);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return browser.getLibrary().isScanComplete() && ! browser.getLibrary().isScanInProgress(); }));
        runMessageLoop (100);
        return w;
    }

    // JUCE's Linux window drops its drawing image after 3 s without a paint;
    // the next paint makes a new one and moves the window, and the display
    // then repaints all of it, which would hide a repaint that missed
    // something. A small paint just before the change keeps the image; it
    // also waits out what is still being painted (the CRT switch repaints
    // all of the window, late on a loaded machine).
    static void keepDrawing (DesktopWindow& shown)
    {
        EXPECT_TRUE (shown.settlePaints());
        shown.takeWholePaints();
    }

    bool midiMode() const { return processor->getKelvaneParameters().midiModeParameter->getValue() >= 0.5f; }

    std::vector<juce::Rectangle<int>> barAreas()
    {
        std::vector<juce::Rectangle<int>> bars;
        for (int band = 0; band < 48; ++band)
            bars.push_back (Parts::bar (*window, band).getBounds());
        return bars;
    }
};

TEST_F (ModeChangeScreenTest, TheDisplayAfterAModeChangeIsWhatAFreshWindowInThatModeShows)
{
    const struct
    {
        const char* name;
        bool crt, midiBefore;
        ModeChange change;
    } cases[] = {
        { "MIDI keys on, CRT on", true, false, ModeChange::midiKeys },
        { "MIDI keys off, CRT on", true, true, ModeChange::midiKeys },
        { "MIDI keys on, CRT off", false, false, ModeChange::midiKeys },
        { "MIDI keys off, CRT off", false, true, ModeChange::midiKeys },
        { "randomiser turns MIDI Mode on, CRT on", true, false, ModeChange::randomiser },
        { "randomiser turns MIDI Mode on, CRT off", false, false, ModeChange::randomiser },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::Image changed, fresh;
        std::vector<juce::Rectangle<int>> bars;

        // JUCE's Linux window now and then draws all of itself on its own
        // while the change is made; such a try shows nothing of the window's
        // own repaints and is made again.
        for (int attempt = 0; attempt < 8 && ! changed.isValid(); ++attempt)
        {
            clearMakerFolder();
            switchNotificationsOff();
            makeProcessor().getKelvaneParameters().midiModeParameter->setValueNotifyingHost (c.midiBefore ? 1.0f : 0.0f);

            std::optional<DesktopWindow> shown;
            auto& w = openShown (shown);
            if (w.isCrtOn() != c.crt)
                w.toggleCrt(); // stored: the fresh window opens with it too
            ASSERT_EQ (midiMode(), c.midiBefore);
            keepDrawing (*shown);

            if (c.change == ModeChange::midiKeys)
            {
                Parts::midiKeysButton (w).triggerClick();
                ASSERT_TRUE (runMessageLoopUntil ([&] { return midiMode() != c.midiBefore; }));
            }
            else
            {
                for (int click = 0; click < 64 && midiMode() == c.midiBefore; ++click)
                {
                    Parts::randomiserButton (w).triggerClick();
                    runMessageLoop (20);
                }
                ASSERT_NE (midiMode(), c.midiBefore);
            }

            // The SOFT CLIP flash the randomiser may raise goes after its second.
            Parts::flashLabel (w).setVisible (false);
            const auto picture = shown->readBack();
            const bool drawnWhole = shown->takeWholePaints() > 0;

            if (! drawnWhole)
            {
                changed = picture;
                bars = barAreas();
            }

            shown.reset();
            close();
        }

        // Under the address sanitizer on a loaded machine every try can be
        // drawn whole; there the comparison is left to the other builds,
        // which run this test too.
        if (! changed.isValid() && kelvane::testing::underAddressSanitizer)
            GTEST_SKIP() << c.name << ": drawn whole on every try";

        ASSERT_TRUE (changed.isValid());

        {
            std::optional<DesktopWindow> shown;
            auto& w = openShown (shown);
            EXPECT_EQ (w.isCrtOn(), c.crt);
            fresh = shown->readBack();
            EXPECT_EQ (bars, barAreas());
            shown.reset();
            close();
        }

        EXPECT_TRUE (sameOutside (changed, fresh, bars, 2));
    }
}
}
