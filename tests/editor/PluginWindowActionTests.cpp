// The plug-in window's one-shot actions: the randomiser, FLIP, ANALYZE with
// its ghost, and RANDOM/CLEAR of the ring-mod bands. Headless.

#include "editor/KelvanePluginWindow.h"
#include "editor/RetroLookAndFeel.h"
#include "toolkit/TavricLookAndFeel.h"

#include "BandFilterEngineProbe.h"
#include "GuiTestSupport.h"
#include "WindowParts.h"
#include "WindowFixture.h"
#include "WindowTestSupport.h"
#include "TestFiles.h"
#include "KelvaneProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>

namespace plugin_window_action_tests
{
    using namespace kelvane;
    using namespace kelvane::testing;
    using Parts = WindowParts;

    // Milliseconds the test clock moves per poll, in both poll helpers.
    constexpr double pollMs = 55.0;

    // The randomiser's draws as the window should make them, from a generator
    // of the same seed.
    struct Draws
    {
        // Replays the window's random draws from the same seed, so a test can predict each value
        // in the order the randomiser draws it.
        explicit Draws (juce::int64 seed) : random (seed) {}

        // Clamping just below 1 caps twoDecimals at 0.99: floor (0.9999999 x 100) / 100.
        float r() { return std::min (random.nextFloat(), 0.9999999f); }
        float twoDecimals() { return std::floor (r() * 100.0f) / 100.0f; }

        juce::Random random;
    };

    // Every parameter's normalised value in parameter order; two equal snapshots mean nothing
    // moved.
    std::vector<float> parameterValues (Kelvane& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // True when the value lies within 1e-3 hundredths of a whole hundredth, which allows for float
    // storage.
    bool isTwoDecimals (float value)
    {
        const double hundredths = value * 100.0;
        return std::abs (hundredths - std::round (hundredths)) < 1e-3;
    }

    // Delivers queued messages until none is left, with a cap of 1000.
    void serveMessages()
    {
        for (int i = 0; i < 1000 && dispatchPendingMessage(); ++i)
        {
        }
    }

    class PluginWindowActionTest : public WindowTestWithHost
    {
    protected:
        // The window's clock starts at 50000 ms; poll and analysisPoll move it forward by pollMs.
        PluginWindowActionTest() : WindowTestWithHost (TestClockFrom { 50000.0 }) {}

        // The log starts with the window: what the set-up did is not heard.
        KelvanePluginWindow& open()
        {
            auto& w = WindowTestWithHost::open();
            host.events.clear();
            return w;
        }

        // A poll, and again the two steps of it that could put an old value
        // back on a knob or toggle.
        void poll()
        {
            now += pollMs;
            window->pollProcessor();

            // Syncing every knob and toggle from its parameter right after the poll would expose
            // any value the poll had left stale.
            for (auto* knob : Parts::lockableKnobs (*window))
                knob->syncFromParameter();
            for (auto* button : Parts::lockableButtons (*window))
                button->syncFromParameter();
        }

        // One poll's analysis step, as the audio thread left the energies.
        void analysisPoll()
        {
            now += pollMs;
            window->getControlPanel().updateAnalysisGhost();
        }

        void publish (const std::vector<std::pair<int, float>>& energies)
        {
            // All 48 bands are zeroed first, so each call sets the whole published spectrum and no
            // energy from an earlier call lingers.
            for (int band = 0; band < 48; ++band)
                BandFilterEngineProbe::publishAnalysis (KelvaneProbe::engine (*processor), band, 0.0f);
            for (auto [band, energy] : energies)
                BandFilterEngineProbe::publishAnalysis (KelvaneProbe::engine (*processor), band, energy);
        }

        // The band's parameter index, the key under which host.of and host.touched report it.
        int bandIndex (int band) const { return processor->getKelvaneParameters().bandLevelParameters[(size_t) band]->getParameterIndex(); }

        static double ghostProperty (juce::Slider& bar)
        {
            // -1 when the bar has no ghost property, which the tests read as a hidden mark.
            return (double) bar.getProperties().getWithDefault (RetroLookAndFeel::analysisGhostValueProperty, -1.0);
        }

        static double peakProperty (juce::Slider& bar)
        {
            return (double) bar.getProperties().getWithDefault (RetroLookAndFeel::analysisGhostPeakValueProperty, -1.0);
        }
    };

//==============================================================================
// Randomiser

TEST_F (PluginWindowActionTest, RandomiserKeepsItsRulesOverManySeedsAndPollsRevertNothing)
{
    auto& p = makeProcessor();

    // Off their defaults, so a reset would show too.
    p.getKelvaneParameters().shiftParameter->setValueNotifyingHost (1.0f);
    p.getKelvaneParameters().bandBypassParameter->setValueNotifyingHost (1.0f);
    p.getKelvaneParameters().oversamplingParameter->setValueNotifyingHost (1.0f);
    p.getKelvaneParameters().dspBypassParameter->setValueNotifyingHost (0.0f);

    auto& w = open();
    // Parameters the randomiser must never write, with their values captured after the window
    // opened.
    const std::vector<std::pair<juce::RangedAudioParameter*, float>> untouched {
        { p.getKelvaneParameters().shiftParameter, p.getKelvaneParameters().shiftParameter->getValue() },
        { p.getKelvaneParameters().bandBypassParameter, p.getKelvaneParameters().bandBypassParameter->getValue() },
        { p.getKelvaneParameters().oversamplingParameter, p.getKelvaneParameters().oversamplingParameter->getValue() },
        { p.getKelvaneParameters().dspBypassParameter, p.getKelvaneParameters().dspBypassParameter->getValue() },
    };

    // The seven knobs that draw hundredths from 0 to 0.99.
    const std::vector<juce::RangedAudioParameter*> twoDecimalKnobs {
        p.getKelvaneParameters().inputParameter, p.getKelvaneParameters().outputParameter, p.getKelvaneParameters().mixParameter, p.getKelvaneParameters().resonanceParameter,
        p.getKelvaneParameters().tripShapeParameter, p.getKelvaneParameters().panOddParameter, p.getKelvaneParameters().panEvenParameter,
    };
    // The sync divisions: nextInt (4) + 4 over 25 gives 4/25 = 0.16 up to 7/25 = 0.28.
    const std::set<float> divisions { 0.16f, 0.2f, 0.24f, 0.28f };

    int synced = 0, unsynced = 0;
    std::map<juce::RangedAudioParameter*, std::set<float>> seen;

    // Seeds spread over the whole range: consecutive ones start alike.
    juce::Random seeds (20261215);

    for (int run = 0; run < 150; ++run)
    {
        const auto seed = seeds.nextInt64();
        SCOPED_TRACE (seed);
        host.events.clear();

        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();

        const auto written = parameterValues (p);

        for (auto* parameter : twoDecimalKnobs)
        {
            const float v = parameter->getValue();
            EXPECT_TRUE (isTwoDecimals (v)) << parameter->getName (50) << " " << v;
            EXPECT_GE (v, -1e-6f);
            EXPECT_LE (v, 0.99f + 1e-5f) << parameter->getName (50);
            seen[parameter].insert (v);
        }

        for (auto* band : p.getKelvaneParameters().bandLevelParameters)
        {
            const float v = band->getValue();
            EXPECT_TRUE (isTwoDecimals (v)) << band->getName (50) << " " << v;
            EXPECT_LE (v, 0.99f + 1e-5f);
            seen[band].insert (v);
        }

        // With sync on, the speed must be one of the divisions; with it off, the speed is r x 0.18
        // + 0.12, within [0.12, 0.3).
        const float speed = p.getKelvaneParameters().tripSpeedParameter->getValue();
        if (p.getKelvaneParameters().tripSyncParameter->getValue() >= 0.5f)
        {
            ++synced;
            const auto nearest = std::min_element (divisions.begin(), divisions.end(), [speed] (float a, float b)
                                                   { return std::abs (a - speed) < std::abs (b - speed); });
            EXPECT_NEAR (speed, *nearest, 1e-5) << "a sync division";
        }
        else
        {
            ++unsynced;
            EXPECT_GE (speed, 0.12f - 1e-5f);
            EXPECT_LT (speed, 0.3f);
        }

        // Intensity is r x 0.2 + 0.05, within [0.05, 0.25); to-pan is r x 0.15, within [0, 0.15).
        const float intensity = p.getKelvaneParameters().tripIntensityParameter->getValue();
        EXPECT_GE (intensity, 0.05f - 1e-5f);
        EXPECT_LT (intensity, 0.25f);
        const float toPan = p.getKelvaneParameters().tripToPanParameter->getValue();
        EXPECT_GE (toPan, 0.0f);
        EXPECT_LT (toPan, 0.15f);
        seen[p.getKelvaneParameters().tripToPanParameter].insert (toPan);

        for (auto& [parameter, value] : untouched)
            EXPECT_EQ (parameter->getValue(), value) << parameter->getName (50);

        // The controls show what was written.
        for (auto* knob : Parts::lockableKnobs (w))
            EXPECT_NEAR (knob->getValue(), knob->getParameter()->getValue(), 1e-5) << knob->getParameter()->getName (50);
        for (auto* button : Parts::lockableButtons (w))
        {
            EXPECT_EQ (button->getToggleState(), button->getParameter()->getValue() > 0.5f) << button->getParameter()->getName (50);

            // The header's Bypass is never drawn.
            if (! button->isLocked())
                seen[button->getParameter()].insert (button->getParameter()->getValue());
        }

        // Every write the host saw came inside a gesture, and none was left open.
        EXPECT_TRUE (host.everyChangeInsideAGesture());
        EXPECT_EQ (w.countOpenGestures(), 0);

        // Polls, and whatever messages were left behind, take nothing back.
        poll();
        serveMessages();
        poll();
        EXPECT_EQ (parameterValues (p), written);
    }

    // Over 150 seeds, both speed branches must have been taken.
    EXPECT_GT (synced, 0);
    EXPECT_GT (unsynced, 0);

    // Really drawn: knobs and bands spread over the hundredths, toggles take both states.
    for (auto& [parameter, values] : seen)
    {
        // Toggles must have taken both states; continuous parameters must have shown more than 50
        // distinct values out of 150 runs.
        if (dynamic_cast<tavric::TavricParameterBool*> (parameter) != nullptr)
            EXPECT_EQ (values.size(), 2u) << parameter->getName (50);
        else
            EXPECT_GT (values.size(), 50u) << parameter->getName (50);
    }
}

TEST_F (PluginWindowActionTest, RandomiserDrawsInTheOrderOfItsStepsAndSkipsWhatIsLocked)
{
    // Lock nothing, or lock MIX, SPEED, RING MOD and SYNC with sync on or off beforehand.
    const struct
    {
        const char* name;
        bool lockSome;
        bool syncBefore;
    } table[] = {
        { "nothing locked", false, false },
        { "MIX, SPEED, RING MOD and SYNC locked, synced", true, true },
        { "MIX, SPEED, RING MOD and SYNC locked, free", true, false },
    };

    for (auto& row : table)
    {
        for (juce::int64 seed : { 7, 1234567, -99 })
        {
            SCOPED_TRACE (juce::String (row.name) + ", seed " + juce::String (seed));
            // Each row and seed starts from a new processor and window, so locks and values from
            // the previous pass do not carry over.
            close();

            auto& p = makeProcessor();
            p.getKelvaneParameters().tripSyncParameter->setValueNotifyingHost (row.syncBefore ? 1.0f : 0.0f);
            // 0.777 lies outside every range the speed draw can produce, so a speed left alone is
            // easy to recognise.
            p.getKelvaneParameters().tripSpeedParameter->setValueNotifyingHost (0.777f);
            auto& w = open();

            if (row.lockSome)
            {
                for (tavric::TavricKnob* knob : { &Parts::mixKnob (w), &Parts::speedKnob (w) })
                {
                    knob->setLocked (true);
                    ASSERT_TRUE (knob->isRandomLocked());
                }
                Parts::ringModButton (w).setLocked (true);
                Parts::syncButton (w).setLocked (true);
            }

            const float mixBefore = p.getKelvaneParameters().mixParameter->getValue();
            const float ringModBefore = p.getKelvaneParameters().ringModParameter->getValue();

            w.getControlPanel().setRandomSeed (seed);
            w.getControlPanel().randomiseAll();

            Draws draws (seed);
            const std::vector<std::pair<tavric::TavricKnob*, juce::RangedAudioParameter*>> knobs {
                { &Parts::inputKnob (w), p.getKelvaneParameters().inputParameter },         { &Parts::outputKnob (w), p.getKelvaneParameters().outputParameter },
                { &Parts::mixKnob (w), p.getKelvaneParameters().mixParameter },             { &Parts::resonanceKnob (w), p.getKelvaneParameters().resonanceParameter },
                { &Parts::shapeKnob (w), p.getKelvaneParameters().tripShapeParameter },     { &Parts::panOddKnob (w), p.getKelvaneParameters().panOddParameter },
                { &Parts::panEvenKnob (w), p.getKelvaneParameters().panEvenParameter },
            };

            // Locked knobs take no draw, so each later expected value shifts by one draw per
            // locked knob; a wrong skip makes every later check fail.
            for (auto& [knob, parameter] : knobs)
            {
                if (knob->isRandomLocked())
                    continue;

                const float expected = draws.twoDecimals();
                EXPECT_NEAR (parameter->getValue(), expected, 1e-5) << parameter->getName (50);
                EXPECT_NEAR (knob->getValue(), expected, 1e-5) << parameter->getName (50);
            }

            // After the knobs come 48 band draws, which locks never skip.
            for (auto* band : p.getKelvaneParameters().bandLevelParameters)
                EXPECT_NEAR (band->getValue(), draws.twoDecimals(), 1e-6) << band->getName (50);

            // One nextBool per unlocked toggle, in the order lockableButtons returns them.
            for (auto* button : Parts::lockableButtons (w))
            {
                if (! button->isLocked())
                {
                    EXPECT_EQ (button->getParameter()->getValue() > 0.5f, draws.random.nextBool())
                        << button->getParameter()->getName (50);
                }
            }

            const bool sync = p.getKelvaneParameters().tripSyncParameter->getValue() >= 0.5f;
            // With SYNC and SPEED locked neither changes and no speed draw is taken, so intensity
            // and to-pan follow the toggle draws directly.
            if (row.lockSome)
            {
                EXPECT_EQ (sync, row.syncBefore);
                EXPECT_FLOAT_EQ (p.getKelvaneParameters().tripSpeedParameter->getValue(), 0.777f) << "SPEED is locked";
                EXPECT_FLOAT_EQ (p.getKelvaneParameters().mixParameter->getValue(), mixBefore);
                EXPECT_EQ (p.getKelvaneParameters().ringModParameter->getValue(), ringModBefore);
            }
            else
            {
                // The speed draw depends on the sync state just drawn: an integer division when
                // synced, a float in [0.12, 0.3) when free.
                const float expected = sync ? (float) (draws.random.nextInt (4) + 4) / 25.0f : draws.r() * 0.18f + 0.12f;
                EXPECT_NEAR (p.getKelvaneParameters().tripSpeedParameter->getValue(), expected, 1e-5);
            }

            // Intensity and to-pan are the last two draws.
            EXPECT_NEAR (p.getKelvaneParameters().tripIntensityParameter->getValue(), draws.r() * 0.2f + 0.05f, 1e-5);
            EXPECT_NEAR (p.getKelvaneParameters().tripToPanParameter->getValue(), draws.r() * 0.15f, 1e-5);
        }
    }
}

TEST_F (PluginWindowActionTest, TheSameSeedGivesTheSameRandomisation)
{
    const auto randomisedWith = [this] (juce::int64 seed)
    {
        close();
        makeProcessor();
        auto& w = open();
        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();
        return parameterValues (*processor);
    };

    // Equal values for equal seeds, different values for a neighbouring seed.
    const auto first = randomisedWith (2024);
    EXPECT_EQ (randomisedWith (2024), first);
    EXPECT_NE (randomisedWith (2025), first);
}

TEST_F (PluginWindowActionTest, WithEverythingLockedOnlyTheFortyEightBandsChange)
{
    auto& p = makeProcessor();
    auto& w = open();

    for (auto* knob : Parts::lockableKnobs (w))
    {
        knob->setLocked (true);
        // Every knob and toggle is locked; what remains are the bands, which the randomiser still
        // draws.
        ASSERT_TRUE (knob->isRandomLocked());
    }
    for (auto* button : Parts::lockableButtons (w))
        button->setLocked (true);

    const auto before = parameterValues (p);

    w.getControlPanel().setRandomSeed (31);
    w.getControlPanel().randomiseAll();

    std::set<int> bands;
    for (int band = 0; band < 48; ++band)
    {
        bands.insert (bandIndex (band));
        // Each band's host log must be exactly "bce", the sequence these tests expect for one
        // change inside one gesture.
        EXPECT_EQ (host.of (bandIndex (band)), "bce") << "band " << band;
    }

    // The host heard from the 48 band parameters and nothing else.
    EXPECT_EQ (host.touched(), bands);

    const auto after = parameterValues (p);
    int changedBands = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        if (bands.count ((int) i) == 0)
            EXPECT_EQ (after[i], before[i]) << p.getParameters()[(int) i]->getName (50);
        else
            changedBands += after[i] != before[i] ? 1 : 0;
    }

    EXPECT_GT (changedBands, 40); // a draw may repeat a level
}

TEST_F (PluginWindowActionTest, RandomValuesAreWrittenAtOnceSoAPollCannotUndoThem)
{
    auto& p = makeProcessor();
    auto& w = open();

    const std::vector<std::pair<tavric::TavricKnob*, juce::RangedAudioParameter*>> knobs {
        { &Parts::inputKnob (w), p.getKelvaneParameters().inputParameter },     { &Parts::mixKnob (w), p.getKelvaneParameters().mixParameter },
        { &Parts::speedKnob (w), p.getKelvaneParameters().tripSpeedParameter }, { &Parts::intensityKnob (w), p.getKelvaneParameters().tripIntensityParameter },
        { &Parts::toPanKnob (w), p.getKelvaneParameters().tripToPanParameter }, { &Parts::panEvenKnob (w), p.getKelvaneParameters().panEvenParameter },
    };

    // Several seeds, so at least one of them moves some of these knobs away from their earlier
    // values.
    for (juce::int64 seed : { 3, 4, 5 })
    {
        SCOPED_TRACE (seed);
        host.events.clear();
        std::vector<float> before;
        for (auto& knob : knobs)
            before.push_back (knob.second->getValue());

        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();

        // The knobs show the drawn values; the parameters hold them before
        // anything else runs, each written in one gesture.
        std::vector<double> drawn;
        for (auto& [knob, parameter] : knobs)
        {
            drawn.push_back (knob->getValue());
            EXPECT_NEAR (parameter->getValue(), knob->getValue(), 1e-5) << parameter->getName (50);
            EXPECT_EQ (host.of (parameter->getParameterIndex()), "bce") << parameter->getName (50);
            // The knob's caption already shows the text of the drawn value.
            EXPECT_EQ (knob->captionLabel.getText(), knob->getTextFromValue (knob->getValue())) << parameter->getName (50);
        }

        // A poll first, then any notification still queued: the drawn values stay.
        poll();
        serveMessages();
        poll();

        bool anyChanged = false;
        for (size_t i = 0; i < knobs.size(); ++i)
        {
            const auto name = knobs[i].second->getName (50);
            EXPECT_NEAR (knobs[i].second->getValue(), drawn[i], 1e-5) << name;
            EXPECT_NEAR (knobs[i].first->getValue(), drawn[i], 1e-5) << name;
            anyChanged = anyChanged || std::abs (drawn[i] - before[i]) > 1e-4;
        }
        EXPECT_TRUE (anyChanged);
    }
}

TEST_F (PluginWindowActionTest, ADrawnToggleStateHoldsWhenTheHostMovedTheParameterSinceTheLastPoll)
{
    makeProcessor();
    auto& w = open();

    for (juce::int64 seed : { 11, 4242, 987654321 })
    {
        SCOPED_TRACE (seed);

        // The host flips every toggle's parameter; no poll has shown it yet.
        for (auto* button : Parts::lockableButtons (w))
            button->getParameter()->setValueNotifyingHost (button->getToggleState() ? 0.0f : 1.0f);

        host.events.clear();
        w.getControlPanel().setRandomSeed (seed);
        w.getControlPanel().randomiseAll();

        // Seven knobs and 48 bands draw first, then one state per toggle.
        Draws draws (seed);
        // Nothing is locked here, so all seven knob draws and all 48 band draws come before the
        // toggles.
        for (int i = 0; i < 7 + 48; ++i)
            draws.r();

        for (auto* button : Parts::lockableButtons (w))
        {
            // The header's Bypass is locked for good: no draw, the host's value stays.
            if (button->isLocked())
            {
                // The only locked toggle is the one bound to the DSP bypass parameter.
                EXPECT_EQ (button->getParameter(), processor->getKelvaneParameters().dspBypassParameter);
                continue;
            }

            const bool drawn = draws.random.nextBool();
            EXPECT_EQ (button->getParameter()->getValue() > 0.5f, drawn) << button->getParameter()->getName (50);
            EXPECT_EQ (button->getToggleState(), drawn) << button->getParameter()->getName (50);
        }

        EXPECT_TRUE (host.everyChangeInsideAGesture());
    }
}

//==============================================================================
// FLIP

TEST_F (PluginWindowActionTest, FlipWritesOneMinusEachBandInOneGestureEach)
{
    auto& p = makeProcessor();
    // Bands 24 and up get half of these levels, so the 48 values are not just eight repeated.
    const float levels[] = { 0.0f, 1.0f, 0.1f, 0.9f, 0.25f, 0.5f, 0.333f, 0.01f };
    for (int band = 0; band < 48; ++band)
        p.getKelvaneParameters().bandLevelParameters[(size_t) band]->setValueNotifyingHost (levels[band % 8] * (band < 24 ? 1.0f : 0.5f));

    auto& w = open();
    std::vector<float> before;
    for (auto* band : p.getKelvaneParameters().bandLevelParameters)
        before.push_back (band->getValue());

    click (Parts::flipButton (w));

    for (int band = 0; band < 48; ++band)
    {
        // Each band becomes 1 minus its old level, within 1e-6.
        EXPECT_NEAR (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), 1.0f - before[(size_t) band], 1e-6) << band;
        EXPECT_EQ (host.of (bandIndex (band)), "bce") << band;
    }

    EXPECT_EQ (host.touched().size(), 48u);
    EXPECT_EQ (w.countOpenGestures(), 0);

    // Twice is where it started.
    w.getControlPanel().flipBandLevels();
    for (int band = 0; band < 48; ++band)
        EXPECT_NEAR (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), before[(size_t) band], 1e-6) << band;
}

TEST_F (PluginWindowActionTest, FlipDuringAnAnalysisEndsItAndFlipsTheAnalysedShapeOnceThereIsOne)
{
    for (bool withResult : { true, false })
    {
        SCOPED_TRACE (withResult ? "with a result" : "before any signal");
        close();
        auto& p = makeProcessor();
        for (auto* band : p.getKelvaneParameters().bandLevelParameters)
            band->setValueNotifyingHost (0.3f);

        auto& w = open();
        // Bands 0, 1 and 40 carry energy only in the run with a result; the empty list publishes
        // silence.
        publish (withResult ? std::vector<std::pair<int, float>> { { 0, 1.0f }, { 1, 0.25f }, { 40, 0.5f } }
                            : std::vector<std::pair<int, float>> {});

        click (Parts::analyseButton (w));
        for (int i = 0; i < 6; ++i)
            analysisPoll();

        ASSERT_EQ (Parts::analysisHasResult (w), withResult);
        std::vector<float> ghost;
        for (int band = 0; band < 48; ++band)
            ghost.push_back (Parts::analysisGhost (w, band));

        host.events.clear();
        click (Parts::flipButton (w));

        EXPECT_FALSE (Parts::analysing (w));
        EXPECT_FALSE (Parts::analyseButton (w).getToggleState());
        EXPECT_EQ (Parts::analyseButton (w).getButtonText(), "ANALYZE");

        for (int band = 0; band < 48; ++band)
        {
            // With a result, FLIP writes 1 minus the ghost; without one it flips the parameters
            // themselves, 1 - 0.3 = 0.7.
            const float expected = withResult ? 1.0f - ghost[(size_t) band] : 0.7f;
            EXPECT_NEAR (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), expected, 1e-6) << band;
            EXPECT_EQ (host.of (bandIndex (band)), "bce") << band;
        }

        if (withResult)
        {
            // Band 0 is the loudest, so its ghost settles towards 1; after six polls it is 1 -
            // 0.72^6 ≈ 0.861, and its flipped level is about 0.139.
            EXPECT_NEAR (p.getKelvaneParameters().bandLevelParameters[0]->getValue(), 1.0f - (1.0f - std::pow (0.72f, 6.0f)), 1e-5);
        }
    }
}

// The bars show what each action wrote, at once and after the next poll:
// the randomiser, FLIP and APPLY each leave every bar on its band parameter.
TEST_F (PluginWindowActionTest, AfterEachActionEveryBarShowsItsBandParameter)
{
    auto& p = makeProcessor();
    auto& w = open();
    BandFilterEngineProbe::publishDisplayTripDepth (KelvaneProbe::engine (p), 0.0f);

    // The randomiser would otherwise draw MIDI Mode, whose bars show the notes.
    Parts::midiKeysButton (w).setLocked (true);
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (0.0f);
    // Published energies give ANALYZE a shape for the "apply" action to write.
    publish ({ { 0, 4.0f }, { 11, 1.0f }, { 29, 0.25f }, { 47, 0.01f } });

    const auto barsShowTheBands = [&] (const char* after)
    {
        for (int band = 0; band < 48; ++band)
            EXPECT_NEAR (Parts::bar (w, band).getValue(), p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), 0.00005 + 1e-6)
                << after << ", band " << band;
    };

    const struct
    {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        { "randomise", [&w] { w.getControlPanel().setRandomSeed (31337); w.getControlPanel().randomiseAll(); } },
        { "flip", [&w] { click (Parts::flipButton (w)); } },
        { "apply", [&, this] {
              // Eight full polls turn ANALYZING into APPLY; the second click writes the shape.
              click (Parts::analyseButton (w));
              for (int i = 0; i < 8; ++i)
                  poll();
              ASSERT_EQ (Parts::analyseButton (w).getButtonText(), "APPLY");
              click (Parts::analyseButton (w));
          } },
        { "randomise again", [&w] { w.getControlPanel().setRandomSeed (4); w.getControlPanel().randomiseAll(); } },
        { "flip again", [&w] { w.getControlPanel().flipBandLevels(); } },
    };

    for (auto& action : actions)
    {
        std::vector<float> before;
        for (auto* band : p.getKelvaneParameters().bandLevelParameters)
            before.push_back (band->getValue());

        action.act();
        ASSERT_FALSE (Parts::analysing (w)) << action.name;
        ASSERT_LT (p.getKelvaneParameters().midiModeParameter->getValue(), 0.5f) << action.name;

        int changed = 0;
        for (int band = 0; band < 48; ++band)
            changed += std::abs (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue() - before[(size_t) band]) > 0.001f ? 1 : 0;
        // At least four bands must have moved, or matching bars to bands would prove nothing.
        EXPECT_GT (changed, 3) << action.name << " changed too few bands to tell";

        barsShowTheBands (action.name);
        // Checked both before and after a poll, which must not put older values back on the bars.
        poll();
        barsShowTheBands (action.name);
    }

    EXPECT_EQ (w.countOpenGestures(), 0);
}

//==============================================================================
// ANALYZE

TEST_F (PluginWindowActionTest, AnalyzeOnSilenceStaysAnalyzingAndASecondClickOnlyStops)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& analyse = Parts::analyseButton (w);
    const auto before = parameterValues (p);

    click (analyse);
    EXPECT_TRUE (Parts::analysing (w));
    EXPECT_TRUE (analyse.getToggleState());
    EXPECT_EQ (analyse.getButtonText(), "ANALYZING");

    // Below one millionth is no signal.
    publish ({ { 3, 0.000001f }, { 4, 0.0000005f } });
    // Forty polls, well past the single poll that turns a real signal into APPLY.
    for (int i = 0; i < 40; ++i)
        analysisPoll();

    EXPECT_EQ (analyse.getButtonText(), "ANALYZING");
    EXPECT_FALSE (Parts::analysisHasResult (w));

    click (analyse);
    EXPECT_FALSE (Parts::analysing (w));
    EXPECT_FALSE (analyse.getToggleState());
    EXPECT_EQ (analyse.getButtonText(), "ANALYZE");
    EXPECT_EQ (parameterValues (p), before);
    // The host heard nothing: stopping without a result writes no value and opens no gesture.
    EXPECT_TRUE (host.events.empty());
}

TEST_F (PluginWindowActionTest, AnalyzeFollowsConstantEnergiesAndApplyWritesTheClampedShape)
{
    auto& p = makeProcessor();
    auto& w = open();
    auto& analyse = Parts::analyseButton (w);

    // Band, energy, and where its level settles: sqrt (energy / loudest).
    const struct
    {
        int band;
        float energy;
        double settles;
    } table[] = { { 0, 9.0f, 1.0 }, { 5, 2.25f, 0.5 }, { 17, 0.09f, 0.1 }, { 30, 0.0f, 0.0 }, { 47, 5.76f, 0.8 } };

    std::vector<std::pair<int, float>> energies;
    for (auto& row : table)
        energies.push_back ({ row.band, row.energy });
    publish (energies);

    click (analyse);

    for (int n = 1; n <= 12; ++n)
    {
        analysisPoll();
        EXPECT_EQ (analyse.getButtonText(), "APPLY") << n;
        EXPECT_TRUE (analyse.getToggleState());

        for (auto& row : table)
        {
            auto& bar = Parts::bar (w, row.band);
            // Each poll moves the ghost 0.28 of the way from its value to the target, starting
            // from 0; band 5 after two polls is 0.5 x (1 - 0.5184) = 0.2408.
            const double expected = row.settles * (1.0 - std::pow (0.72, n));
            EXPECT_NEAR (Parts::analysisGhost (w, row.band), expected, 2e-6) << row.band << ", poll " << n;

            // The bars show the shape; the marks stay hidden.
            EXPECT_NEAR (bar.getValue(), expected, 0.00005 + 2e-6) << row.band;
            EXPECT_EQ (ghostProperty (bar), -1.0) << row.band;
            EXPECT_EQ (peakProperty (bar), -1.0) << row.band;
        }
    }

    EXPECT_TRUE (host.events.empty()) << "nothing is written before APPLY";

    std::vector<float> ghost;
    for (int band = 0; band < 48; ++band)
        ghost.push_back (Parts::analysisGhost (w, band));

    click (analyse);

    EXPECT_FALSE (Parts::analysing (w));
    EXPECT_FALSE (analyse.getToggleState());
    EXPECT_EQ (analyse.getButtonText(), "ANALYZE");

    for (int band = 0; band < 48; ++band)
    {
        // APPLY writes the ghost levels exactly, each inside its own gesture.
        EXPECT_FLOAT_EQ (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), ghost[(size_t) band]) << band;
        EXPECT_EQ (host.of (bandIndex (band)), "bce") << band;
    }
    EXPECT_EQ (host.touched().size(), 48u);
    EXPECT_EQ (w.countOpenGestures(), 0);

    // Idle again: the next poll shows the marks.
    analysisPoll();
    for (auto& row : table)
    {
        EXPECT_NEAR (ghostProperty (Parts::bar (w, row.band)), Parts::analysisGhost (w, row.band), 0.001) << row.band;
        EXPECT_NEAR (peakProperty (Parts::bar (w, row.band)), Parts::analysisPeak (w, row.band), 0.001) << row.band;
    }
}

// The whole poll, not only its analysis step: what the audio thread
// published turns ANALYZE into APPLY and reaches the marks, and the bars'
// own step leaves the analysed shape on the bars.
TEST_F (PluginWindowActionTest, ThePollTurnsPublishedEnergiesIntoApplyAndTheMarks)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int, float>> energies;
        const char* text;
    } cases[] = {
        { "silence", {}, "ANALYZING" },
        { "below one millionth", { { 4, 0.000001f }, { 30, 0.0000009f } }, "ANALYZING" },
        { "signal", { { 0, 9.0f }, { 5, 2.25f }, { 47, 0.09f } }, "APPLY" },
        { "one band just above", { { 20, 0.0000011f } }, "APPLY" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        close();
        auto& p = makeProcessor();
        // Bands are set to 0.6, so bars showing 0.6 show the parameters rather than the ghost.
        for (auto* band : p.getKelvaneParameters().bandLevelParameters)
            band->setValueNotifyingHost (0.6f);
        auto& w = open();
        publish (c.energies);

        // Idle: each poll writes the marks from the smoothed energies.
        for (int i = 0; i < 3; ++i)
            poll();

        for (int band = 0; band < 48; ++band)
        {
            auto& bar = Parts::bar (w, band);
            EXPECT_NEAR (ghostProperty (bar), Parts::analysisGhost (w, band), 0.001) << band;
            EXPECT_NEAR (peakProperty (bar), Parts::analysisPeak (w, band), 0.001) << band;
            EXPECT_NEAR (bar.getValue(), 0.6, 0.00005 + 1e-6) << band;
        }
        if (c.energies.size() == 3)
        {
            // Band 5 after three idle polls: 0.5 x (1 - 0.373) ≈ 0.313.
            EXPECT_NEAR (ghostProperty (Parts::bar (w, 5)), 0.5 * (1.0 - std::pow (0.72, 3)), 0.001);
        }

        click (Parts::analyseButton (w));
        EXPECT_EQ (Parts::analyseButton (w).getButtonText(), "ANALYZING");

        for (int n = 1; n <= 5; ++n)
        {
            poll();
            EXPECT_EQ (Parts::analyseButton (w).getButtonText(), juce::String (c.text)) << n;
            EXPECT_TRUE (Parts::analyseButton (w).getToggleState()) << n;
        }

        // While analysing the marks hide and the bars show the ghost, not the bands.
        for (int band = 0; band < 48; ++band)
        {
            auto& bar = Parts::bar (w, band);
            EXPECT_EQ (ghostProperty (bar), -1.0) << band;
            EXPECT_EQ (peakProperty (bar), -1.0) << band;
            EXPECT_NEAR (bar.getValue(), Parts::analysisGhost (w, band), 0.00005 + 1e-6) << band;
        }
        if (c.energies.size() == 3)
        {
            // Starting the analysis reset the smoothing, so band 0 stands at 1 - 0.72^5 ≈ 0.807
            // after five polls, not after all eight.
            EXPECT_NEAR (Parts::bar (w, 0).getValue(), 1.0 - std::pow (0.72, 5), 0.0001);
        }

        // Analysing writes nothing to any band.
        for (auto* band : p.getKelvaneParameters().bandLevelParameters)
            EXPECT_EQ (band->getValue(), 0.6f);
    }
}

TEST_F (PluginWindowActionTest, StartingAnAnalysisHidesTheMarksAndEndingItShowsThemAgain)
{
    makeProcessor();
    auto& w = open();
    publish ({ { 2, 1.0f }, { 3, 0.5f } });

    // Idle, the marks follow the live spectrum.
    for (int i = 0; i < 10; ++i)
        analysisPoll();

    const auto marksShown = [&w]
    {
        for (int band = 0; band < 48; ++band)
            if (ghostProperty (Parts::bar (w, band)) < 0.0 || peakProperty (Parts::bar (w, band)) < 0.0)
                return false;
        return true;
    };

    EXPECT_TRUE (marksShown());
    // Band 2 is the loudest, so its mark after ten polls is 1 - 0.72^10 ≈ 0.963; a silent band
    // shows exactly 0.
    EXPECT_GT (ghostProperty (Parts::bar (w, 2)), 0.9);
    EXPECT_EQ (ghostProperty (Parts::bar (w, 20)), 0.0);

    // Starting resets the smoothing; the next poll hides every mark.
    click (Parts::analyseButton (w));
    EXPECT_EQ (Parts::analysisGhost (w, 2), 0.0f);
    EXPECT_EQ (Parts::analysisPeak (w, 2), 0.0f);
    EXPECT_EQ (Parts::analysisDecayingMax (w), 0.0f);

    analysisPoll();
    for (int band = 0; band < 48; ++band)
    {
        EXPECT_EQ (ghostProperty (Parts::bar (w, band)), -1.0) << band;
        EXPECT_EQ (peakProperty (Parts::bar (w, band)), -1.0) << band;
    }

    // While a stroke is drawn, the bars are left to it.
    Parts::setDrawingBands (w, true);
    // While bands are being drawn, the poll must leave this bar at 0.1 rather than pull it to the
    // ghost.
    Parts::bar (w, 2).setValue (0.1, juce::dontSendNotification);
    analysisPoll();
    EXPECT_DOUBLE_EQ (Parts::bar (w, 2).getValue(), 0.1);
    Parts::setDrawingBands (w, false);
    analysisPoll();
    EXPECT_NEAR (Parts::bar (w, 2).getValue(), Parts::analysisGhost (w, 2), 0.0001);

    // A press on the bands (stop, no apply) ends it; the marks come back.
    w.getControlPanel().setAnalysing (false, false);
    EXPECT_EQ (Parts::analyseButton (w).getButtonText(), "ANALYZE");
    analysisPoll();
    EXPECT_TRUE (marksShown());
    EXPECT_TRUE (host.events.empty());
}

TEST_F (PluginWindowActionTest, APeakMarkHoldsOnTheWindowsClock)
{
    makeProcessor();
    auto& w = open();
    publish ({ { 9, 1.0f } });

    for (int i = 0; i < 20; ++i)
        analysisPoll();

    // The ghost still rises at every poll, so the peak was last raised at this poll's time.
    const double lastRise = now;
    const float held = Parts::analysisPeak (w, 9);
    publish ({});

    // The clock jumps: the hold counts the window's milliseconds, not polls.
    now = lastRise + 1499.0;
    w.getControlPanel().updateAnalysisGhost();
    // 1499 ms after the last rise, the peak has not moved.
    EXPECT_EQ (Parts::analysisPeak (w, 9), held);

    now = lastRise + 1500.0;
    w.getControlPanel().updateAnalysisGhost();
    EXPECT_LT (Parts::analysisPeak (w, 9), held);
    // From 1500 ms on, each update moves the peak 4% of the way towards the ghost.
    EXPECT_NEAR (Parts::analysisPeak (w, 9), held + (Parts::analysisGhost (w, 9) - held) * 0.04f, 1e-6);
}

TEST_F (PluginWindowActionTest, ClosingTheEditorDuringAnAnalysisAppliesNothing)
{
    auto& p = makeProcessor();
    for (auto* band : p.getKelvaneParameters().bandLevelParameters)
        band->setValueNotifyingHost (0.42f);

    auto& w = open();
    publish ({ { 0, 1.0f }, { 10, 0.3f }, { 47, 0.7f } });
    click (Parts::analyseButton (w));
    for (int i = 0; i < 8; ++i)
        analysisPoll();
    ASSERT_EQ (Parts::analyseButton (w).getButtonText(), "APPLY");

    close();

    for (int band = 0; band < 48; ++band)
    {
        EXPECT_EQ (p.getKelvaneParameters().bandLevelParameters[(size_t) band]->getValue(), 0.42f) << band;
        // An empty log: the host never heard from any band.
        EXPECT_EQ (host.of (bandIndex (band)), "") << band;
    }
    EXPECT_TRUE (host.everyChangeInsideAGesture());

    // The next editor starts idle, and its APPLY would need a new analysis.
    auto& again = open();
    EXPECT_FALSE (Parts::analysing (again));
    EXPECT_EQ (Parts::analyseButton (again).getButtonText(), "ANALYZE");
}

TEST_F (PluginWindowActionTest, TheGhostStaysInRangeWhileTheAudioThreadPublishesAnything)
{
    auto& p = makeProcessor();
    auto& w = open();

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread audio ([&p, &stop, &rounds]
    {
        // Values include zero, a value just under the silence limit, huge, infinite, NaN and
        // negative energies.
        const float values[] = { 0.0f, 1e-7f, 0.5f, 3.0f, 1e30f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -2.0f };
        unsigned step = 0;
        while (! stop.load())
        {
            for (int band = 0; band < 48; ++band)
                BandFilterEngineProbe::publishAnalysis (KelvaneProbe::engine (p), band, values[(step + (unsigned) band * 7u) % 9u]);
            ++step;
            rounds.fetch_add (1);
        }
    });

    for (int i = 0; i < 3000; ++i)
    {
        // Every 250 polls a click starts an analysis or applies one, so both modes run under the
        // published noise.
        if (i % 250 == 0)
            click (Parts::analyseButton (w));

        analysisPoll();

        for (int band = 0; band < 48; ++band)
        {
            const float ghost = Parts::analysisGhost (w, band);
            ASSERT_TRUE (ghost >= 0.0f && ghost <= 1.0f) << band << " " << ghost;
            const double shown = ghostProperty (Parts::bar (w, band));
            // The shown mark is either hidden (-1) or within 0..1.
            ASSERT_TRUE (shown == -1.0 || (shown >= 0.0 && shown <= 1.0)) << band << " " << shown;
        }
    }

    // The last click may have been an APPLY: whatever it wrote is a level.
    for (auto* band : p.getKelvaneParameters().bandLevelParameters)
        EXPECT_TRUE (band->getValue() >= 0.0f && band->getValue() <= 1.0f);

    stop = true;
    audio.join();
    EXPECT_GT (rounds.load(), 0);
}

//==============================================================================
// RANDOM / CLEAR

TEST_F (PluginWindowActionTest, RandomChoosesTwoToSevenBandsAndClearEmptiesTheSet)
{
    auto& p = makeProcessor();
    auto& w = open();
    // Bit n stands for band n; any bit above 47 would be a band that does not exist.
    constexpr uint64_t allBands = (uint64_t (1) << 48) - 1;

    std::set<size_t> counts;
    uint64_t everChosen = 0;

    for (int run = 0; run < 400; ++run)
    {
        // Each run starts empty: the same call chooses bands when the set is empty and clears it
        // otherwise.
        ASSERT_EQ (p.getRingModBands(), 0u);
        w.getControlPanel().randomiseRingModBands();

        const auto mask = p.getRingModBands();
        const auto chosen = std::bitset<64> (mask).count();
        EXPECT_GE (chosen, 2u) << run;
        EXPECT_LE (chosen, 7u) << run;
        EXPECT_EQ (mask & ~allBands, 0u);
        counts.insert (chosen);
        everChosen |= mask;

        // Now CLEAR.
        w.getControlPanel().randomiseRingModBands();
        EXPECT_EQ (p.getRingModBands(), 0u);
    }

    // Over 400 runs every count from 2 to 7 must appear, and both end bands, 0 and 47, must have
    // been chosen at least once.
    EXPECT_EQ (counts, (std::set<size_t> { 2, 3, 4, 5, 6, 7 }));
    EXPECT_NE (everChosen & 1u, 0u);
    EXPECT_NE (everChosen & (uint64_t (1) << 47), 0u);

    // A set chosen by hand clears the same way, from the button, which shows
    // only while ring modulation is on.
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (1.0f);
    host.events.clear();
    p.setRingModBands (uint64_t (1) << 5);
    // A poll is needed before the button shows CLEAR for the set chosen by hand.
    w.pollProcessor();
    ASSERT_TRUE (Parts::ringModActionButton (w).isVisible());
    EXPECT_EQ (Parts::ringModActionButton (w).getButtonText(), "CLEAR");
    click (Parts::ringModActionButton (w));
    EXPECT_EQ (Parts::ringModActionButton (w).getButtonText(), "RANDOM");
    EXPECT_EQ (p.getRingModBands(), 0u);
    EXPECT_TRUE (host.events.empty()) << "the band set is no parameter";
}
}
