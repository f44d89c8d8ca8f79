/*
 * Checks how the trip modulator's rate and phase follow the host transport: the free speed range,
 * tempo-synced divisions, placing the phase from the host's quarter-note position or time in
 * seconds, reversal, free running while stopped, and fallbacks for missing or absurd transport
 * values. Each synced test installs a Transport on a Kelvane, sets the sync and speed parameters,
 * prepares it and processes silent blocks. It then reads the engine's rate, cycle count and phase
 * through the probes. Every test that installs a Transport detaches it with setPlayHead (nullptr)
 * before it leaves scope. A second group drives a BandFilterEngine directly to check that
 * setLfoPhase saturates the 64-bit cycle count and ignores non-finite positions.
 */
#include "ChainFixture.h"
#include "KelvaneProbe.h"
#include "BandFilterEngineProbe.h"

#include <cstdint>
#include <limits>
#include <vector>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // Scriptable play head: each field is changed between blocks to present a different transport
    // to the next processBlock.
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            // With available false the host reports no position at all, as a host without a
            // transport would.
            if (! available)
                return {};

            PositionInfo info;
            // Written as two comparisons so that zero and NaN both leave the tempo unset, while
            // infinities and negative tempos are passed on.
            if (bpm > 0.0 || bpm < 0.0)
                info.setBpm (bpm);
            info.setIsPlaying (playing);
            // Position and time are set only when the test gave them, so a test can offer beats,
            // seconds, both or neither.
            if (quarterNotes.hasValue())
                info.setPpqPosition (quarterNotes);
            if (seconds.hasValue())
                info.setTimeInSeconds (seconds);
            return info;
        }

        bool available = true;
        double bpm = 120.0;
        bool playing = true;
        // Both start empty; a test must assign them to report a position.
        juce::Optional<double> quarterNotes, seconds;
    };

    class TripSyncTest : public ChainTest
    {
    protected:
        // Runs one silent stereo block of the given length, with no MIDI, through the whole
        // processor.
        static void block (Kelvane& processor, int numSamples = 256)
        {
            juce::AudioBuffer<float> audio (2, numSamples);
            audio.clear();
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);
        }

        // Finds the normalised speed value whose synced text equals the division. It tries the 26
        // steps 0, 1/25 … 1 and returns the first match. If no step matches, it records a test
        // failure and returns 0.
        static float speedForDivision (const char* division)
        {
            for (int i = 0; i < 26; ++i)
                if (tavric::syncRateValueToText ((float) i / 25.0f, true) == division)
                    return (float) i / 25.0f;
            ADD_FAILURE() << division;
            return 0.0f;
        }

        // Cycles the modulator covers in one block at hz, using the fixture's sample rate; for
        // example 0.5 Hz over 256 samples at 48 kHz gives 256/96000 ≈ 0.00267.
        static constexpr double blockAdvance (double hz, int numSamples = 256) { return hz * numSamples / sampleRate; }
    };
}

TEST_F (TripSyncTest, FreeSpeedRunsFromAHundredthOfAHertzToTwoKilohertz)
{
    // The free rate is exponential in the value: halfway lands on the geometric mean of the ends,
    // sqrt (0.01 × 2000) ≈ 4.47 Hz. The tolerance is relative, 10 ppm of each rate.
    const std::pair<float, double> cases[] = { { 0.0f, 0.01 }, { 1.0f, 2000.0 }, { 0.5f, std::sqrt (0.01 * 2000.0) } };

    for (const auto& [value, hz] : cases)
    {
        Kelvane processor;
        processor.getKelvaneParameters().tripSpeedParameter->setValue (value);
        prepare (processor);
        block (processor);
        EXPECT_NEAR (KelvaneProbe::engine (processor).tripSpeed(), hz, hz * 1.0e-5) << value;
    }
}

TEST_F (TripSyncTest, SyncedSpeedIsOneCyclePerDivision)
{
    struct Case { const char* division; double bpm; double hz; };
    // Rate is bpm / (240 × fraction of a whole note): 1 BAR at 120 is 120/240 = 0.5 Hz, 1/64 is 32
    // Hz, and 64 BARS at 60 is 1/256 Hz. The triplet quarter is a sixth of a whole note, giving
    // 90/40 = 2.25 Hz. The last case shows a negative tempo being replaced by 120 bpm.
    const Case cases[] = {
        { "1 BAR", 120.0, 0.5 }, { "1/64", 120.0, 32.0 }, { "64 BARS", 60.0, 1.0 / 256.0 },
        { "4 BARS", 120.0, 0.125 }, { "1/4T", 90.0, 90.0 / (240.0 / 6.0) }, { "1 BAR", -5.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        Kelvane processor;
        Transport transport;
        transport.bpm = c.bpm;
        // Stopped, so only the tempo reaches the engine and no position places the phase.
        transport.playing = false;
        processor.setPlayHead (&transport);
        processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
        processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision (c.division));
        prepare (processor);
        block (processor);

        EXPECT_FLOAT_EQ (KelvaneProbe::engine (processor).tripSpeed(), (float) c.hz) << c.division << " at " << c.bpm;
        processor.setPlayHead (nullptr);
    }
}

TEST_F (TripSyncTest, DefaultSyncedSpeedShowsFourBarsAndCyclesInEightSeconds)
{
    Kelvane processor;
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    // The speed parameter's default value reads as "4 BARS" once sync is on, before any block has
    // run.
    EXPECT_EQ (processor.getKelvaneParameters().tripSpeedParameter->getCurrentValueAsText(), "4 BARS");
    prepare (processor);
    block (processor);
    EXPECT_FLOAT_EQ (KelvaneProbe::engine (processor).tripSpeed(), 0.125f) << "no transport: 120 bpm";

    // 8 × 48000 / 256 = 1500 blocks, eight seconds at 48 kHz, one full cycle at 0.125 Hz. The
    // block before them leaves exactly one block's advance on top.
    for (int i = 0; i < 8 * 48000 / 256; ++i)
        block (processor);

    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 1u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), blockAdvance (0.125), 1.0e-6);
}

TEST_F (TripSyncTest, ThePhaseFollowsTheHostsPosition)
{
    Kelvane processor;
    Transport transport;
    processor.setPlayHead (&transport);
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1 BAR"));
    prepare (processor);

    // At 1 BAR a cycle is four quarter notes, so 6 quarter notes place the phase at cycle 1, phase
    // 0.5, before the block adds its own advance.
    transport.quarterNotes = 6.0;
    block (processor);
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 1u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 0.5 + blockAdvance (0.5), 1.0e-9);

    // A jump of the transport moves the phase with it, whatever time has passed.
    transport.quarterNotes = 101.0;
    block (processor);
    // 101 / 4 = 25.25 cycles: count 25, phase 0.25.
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 25u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 0.25 + blockAdvance (0.5), 1.0e-9);

    // Without a position in beats the time in seconds places it.
    transport.quarterNotes = {};
    // At the default 120 bpm, 3 seconds is 6 quarter notes, so this lands on the same 1.5 cycles
    // as the beat position above.
    transport.seconds = 3.0;
    block (processor);
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 1u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 0.5 + blockAdvance (0.5), 1.0e-9);

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, TripPhaseRunsTheSyncedPhaseBackwards)
{
    Kelvane processor;
    Transport transport;
    transport.quarterNotes = 1.0;
    processor.setPlayHead (&transport);
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    // The phase parameter at its maximum reverses direction: the host's 0.25 cycles become −0.25,
    // which wraps to 0.75 and then runs down by one block.
    processor.getKelvaneParameters().tripPhaseParameter->setValue (1.0f);
    processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1 BAR"));
    prepare (processor);

    block (processor);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 0.75 - blockAdvance (0.5), 1.0e-9) << "-1/4 wrapped, then backwards";

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, WhileStoppedThePhaseRunsOnFreely)
{
    Kelvane processor;
    Transport transport;
    transport.quarterNotes = 6.0;
    transport.playing = false;
    processor.setPlayHead (&transport);
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    // 1/4 at 120 bpm is 2 Hz. While stopped, the quarter-note position of 6 is ignored and the
    // phase counts up from 0 with each block.
    processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1/4"));
    prepare (processor);

    block (processor);
    block (processor);
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 0u);
    // Two blocks from zero stay inside cycle 0, since each block is only about 0.01 cycles at 2
    // Hz.
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 2.0 * blockAdvance (2.0), 1.0e-9);

    // The phase carries on from where the stopped transport left it, not from zero.
    transport.available = false; // a host without a transport: 120 bpm, stopped
    block (processor);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 3.0 * blockAdvance (2.0), 1.0e-9);

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, SwitchingSyncOffReturnsToTheFreeRate)
{
    Kelvane processor;
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    // In sync mode the raw value 0.5 is step 12.5/25; its division reads "1/2T", a third of a
    // whole note: 120 / 80 = 1.5 Hz.
    processor.getKelvaneParameters().tripSpeedParameter->setValue (0.5f);
    prepare (processor);
    block (processor);
    EXPECT_FLOAT_EQ (KelvaneProbe::engine (processor).tripSpeed(), 120.0f / (240.0f / 3.0f)) << "0.5 is \"1/2T\"";

    processor.getKelvaneParameters().tripSyncParameter->setValue (0.0f);
    block (processor);
    // The same value 0.5 read as a free rate is the geometric mean sqrt (20) Hz.
    EXPECT_NEAR (KelvaneProbe::engine (processor).tripSpeed(), std::sqrt (20.0), 1.0e-4);
}

TEST_F (TripSyncTest, ATransportReportingNonsenseLeavesThePhaseUsable)
{
    Kelvane processor;
    Transport transport;
    // The tempo is infinite and the position is NaN; the engine falls back to 120 bpm at the
    // default "4 BARS", 0.125 Hz.
    transport.bpm = std::numeric_limits<double>::infinity();
    transport.quarterNotes = std::numeric_limits<double>::quiet_NaN();
    processor.setPlayHead (&transport);
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    processor.getKelvaneParameters().tripIntensityParameter->setValue (1.0f);
    prepare (processor);

    block (processor);
    EXPECT_FLOAT_EQ (KelvaneProbe::engine (processor).tripSpeed(), 0.125f) << "120 bpm stands in";
    EXPECT_TRUE (std::isfinite (probe (KelvaneProbe::engine (processor)).tripPhase()));

    processor.setPlayHead (nullptr);
}

//==============================================================================
// Positions far beyond any song: the cycle count saturates at the int64 range.
namespace
{
    // Saturation bounds for the cycle count, compared with the engine's unsigned count after
    // casting.
    constexpr int64_t mostCycles = std::numeric_limits<int64_t>::max();
    constexpr int64_t leastCycles = std::numeric_limits<int64_t>::min();

    // Powers of two straddling the int64 limit: 2^62 fits, 2^63 is one past the maximum, 2^64 is
    // well beyond it.
    const double twoTo62 = std::ldexp (1.0, 62);
    const double twoTo63 = std::ldexp (1.0, 63);
    const double twoTo64 = std::ldexp (1.0, 64);

    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // Whole cycles and phase run since the cycle count stood at `from`, across the wrap of the count.
    double advanceFrom (int64_t from, const BandFilterEngine& e)
    {
        // Subtracts in uint64, which wraps modulo 2^64, then casts the difference to int64, so a
        // count that wrapped from the maximum to the minimum still yields a small signed advance;
        // for example, from = max and a count of max + 2 wrapped gives 2.
        return (double) (int64_t) (probe (e).tripCycle() - (uint64_t) from) + probe (e).tripPhase();
    }

    void runEngine (BandFilterEngine& e, int numSamples)
    {
        // Constant 0.1 input on both channels with no carrier buffers, just enough to make the
        // engine advance its modulator.
        std::vector<float> left ((size_t) numSamples, 0.1f), right ((size_t) numSamples, 0.1f);
        e.process (left.data(), right.data(), nullptr, nullptr, numSamples);
    }
}

TEST (TripPosition, PositionsPastTheInt64RangeSaturateTheCycleCountAndTheModulatorRunsOn)
{
    struct Case { double position; bool reversed; int64_t cycle; };
    // Reversal negates the position before it is stored: 2^62 reversed is −2^62, and 2^63 reversed
    // is exactly the int64 minimum. −1e300 reversed saturates to the maximum.
    const Case cases[] = {
        { twoTo62, false, int64_t { 1 } << 62 },
        { twoTo63, false, mostCycles },
        { twoTo64, false, mostCycles },
        { 1.0e300, false, mostCycles },
        { -1.0e300, false, leastCycles },
        { twoTo62, true, -(int64_t { 1 } << 62) },
        { twoTo63, true, leastCycles },  // -2^63 itself fits
        { twoTo64, true, leastCycles },
        { 1.0e300, true, leastCycles },
        { -1.0e300, true, mostCycles },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.position << (c.reversed ? " reversed" : ""));

        BandFilterEngine e;
        e.prepare (44100.0, 1);
        // Trip on, with the case's direction; the four levels 0.5, 1, 1, 1 are fixed across cases.
        e.setTrip (true, c.reversed, 0.5f, 1.0f, 1.0f, 1.0f);
        e.setTripSpeedHz (441.0); // a hundredth of a cycle per sample
        runEngine (e, 3);
        // Three samples must have moved the counter, so that its reset to 0 by setLfoPhase below
        // is visible.
        ASSERT_NE (probe (e).lfoCounter(), 0);

        // The position is stored as a whole cycle count clamped to the int64 range, with the
        // fraction as phase; placing also zeroes the sample counter.
        e.setLfoPhase (c.position);
        EXPECT_EQ (probe (e).tripCycle(), (uint64_t) c.cycle);
        // Doubles at or above 2^62 are whole numbers, so the phase is exactly zero.
        EXPECT_EQ (probe (e).tripPhase(), 0.0) << "a double this large has no fraction";
        EXPECT_EQ (probe (e).lfoCounter(), 0);

        runEngine (e, 250);
        // 250 samples at 0.01 cycles per sample is 2.5 cycles past the saturated count, up or
        // down, measured across any wrap of the count by advanceFrom.
        EXPECT_NEAR (advanceFrom (c.cycle, e), c.reversed ? -2.5 : 2.5, 1.0e-9);
        EXPECT_GE (probe (e).tripPhase(), 0.0);
        EXPECT_LT (probe (e).tripPhase(), 1.0);
        EXPECT_TRUE (std::isfinite (probe (e).tripPan()));
    }
}

TEST (TripPosition, PositionsWithinTheInt64RangeKeepTheirExactCycleAndPhase)
{
    struct Case { double position; int64_t cycle; double phase; };
    // Positions split by floor: 2^52 − 0.5 gives count 2^52 − 1 and phase 0.5; its negation gives
    // −2^52 and 0.5; −0.25 gives −1 and 0.75. The largest double below 2^63 is 2^63 − 1024, which
    // is the maximum minus 1023.
    const Case cases[] = {
        { -twoTo63, leastCycles, 0.0 },
        { std::nextafter (twoTo63, 0.0), mostCycles - 1023, 0.0 }, // the largest double below 2^63
        { std::ldexp (1.0, 52) - 0.5, (int64_t { 1 } << 52) - 1, 0.5 },
        { 0.5 - std::ldexp (1.0, 52), -(int64_t { 1 } << 52), 0.5 },
        { -0.25, -1, 0.75 },
    };

    for (const auto& c : cases)
    {
        BandFilterEngine e;
        e.prepare (44100.0, 1);
        e.setLfoPhase (c.position);
        EXPECT_EQ (probe (e).tripCycle(), (uint64_t) c.cycle) << c.position;
        EXPECT_EQ (probe (e).tripPhase(), c.phase) << c.position;
    }
}

TEST (TripPosition, ANonFinitePositionLeavesPhaseAndCycleWhereTheyWere)
{
    // −NaN is included so that a set sign bit on a NaN is also rejected.
    for (bool reversed : { false, true })
        for (double position : { notANumber, infinity, -infinity, -notANumber })
        {
            SCOPED_TRACE (::testing::Message() << position << (reversed ? " reversed" : ""));

            BandFilterEngine e;
            e.prepare (44100.0, 1);
            e.setTrip (true, reversed, 0.5f, 1.0f, 1.0f, 1.0f);
            // 10.3 places a known state; five samples then move the counter off zero.
            e.setLfoPhase (10.3);
            runEngine (e, 5);

            const auto cycle = probe (e).tripCycle();
            const auto phase = probe (e).tripPhase();
            const auto counter = probe (e).lfoCounter();
            ASSERT_NE (counter, 0);

            // A non-finite position changes nothing: the cycle, phase and counter are all still
            // the values read before the call.
            e.setLfoPhase (position);
            EXPECT_EQ (probe (e).tripCycle(), cycle);
            EXPECT_EQ (probe (e).tripPhase(), phase);
            EXPECT_EQ (probe (e).lfoCounter(), counter);

            runEngine (e, 64);
            EXPECT_TRUE (std::isfinite (probe (e).tripPhase()));
            EXPECT_TRUE (std::isfinite (probe (e).tripPan()));
        }
}

TEST_F (TripSyncTest, HostPositionsPastTheInt64RangeSaturateTheCycleCount)
{
    // At "1/4" a cycle is one quarter note, so the position is the host's own.
    struct Case { double quarterNotes; int64_t forward, backward; };
    // Each block places the phase from the host's quarter notes, so the expected advance is one
    // block's 2 Hz worth past the saturated count, downward when reversed.
    const Case cases[] = {
        { twoTo62, int64_t { 1 } << 62, -(int64_t { 1 } << 62) },
        { twoTo63, mostCycles, leastCycles },
        { twoTo64, mostCycles, leastCycles },
        { 1.0e300, mostCycles, leastCycles },
        { -1.0e300, leastCycles, mostCycles },
    };

    for (bool reversed : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << c.quarterNotes << (reversed ? " reversed" : ""));

            Kelvane processor;
            Transport transport;
            transport.quarterNotes = c.quarterNotes;
            processor.setPlayHead (&transport);
            processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
            processor.getKelvaneParameters().tripPhaseParameter->setValue (reversed ? 1.0f : 0.0f);
            processor.getKelvaneParameters().tripIntensityParameter->setValue (1.0f);
            processor.getKelvaneParameters().tripToPanParameter->setValue (1.0f);
            processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1/4"));
            prepare (processor);

            block (processor);
            const auto cycle = reversed ? c.backward : c.forward;
            // The pan is checked as well, since intensity and pan routing are at full.
            EXPECT_NEAR (advanceFrom (cycle, KelvaneProbe::engine (processor)), (reversed ? -1.0 : 1.0) * blockAdvance (2.0), 1.0e-9);
            EXPECT_TRUE (std::isfinite (probe (KelvaneProbe::engine (processor)).tripPan()));

            // Placed there again by the next block, not carried on from the last.
            block (processor);
            // Still a single block's advance; a second advance would show if the phase carried on
            // from the last block instead of being placed again.
            EXPECT_NEAR (advanceFrom (cycle, KelvaneProbe::engine (processor)), (reversed ? -1.0 : 1.0) * blockAdvance (2.0), 1.0e-9);

            processor.setPlayHead (nullptr);
        }
}

TEST_F (TripSyncTest, HostTimesPastTheInt64RangeSaturateTheCycleCount)
{
    // Without a position in beats the time in seconds places the phase.
    struct Case { double seconds; int64_t cycle; };
    // At 120 bpm and 1/4 there are two cycles per second, so 2^64 seconds is 2^65 cycles and
    // saturates like 1e300.
    const Case cases[] = { { 1.0e300, mostCycles }, { -1.0e300, leastCycles }, { twoTo64, mostCycles } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);

        Kelvane processor;
        Transport transport;
        transport.seconds = c.seconds;
        processor.setPlayHead (&transport);
        processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
        processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1/4"));
        prepare (processor);

        block (processor);
        EXPECT_NEAR (advanceFrom (c.cycle, KelvaneProbe::engine (processor)), blockAdvance (2.0), 1.0e-9);

        processor.setPlayHead (nullptr);
    }
}

TEST_F (TripSyncTest, APositionThatOverflowsOnTheWayToTheEngineLeavesThePhaseRunningFreely)
{
    // Finite from the host, but infinite once turned into "1/64" cycles.
    Kelvane processor;
    Transport transport;
    // DBL_MAX quarter notes is finite, but at 1/64 there are 16 cycles per quarter note, so the
    // product overflows to infinity and is ignored.
    transport.quarterNotes = std::numeric_limits<double>::max();
    processor.setPlayHead (&transport);
    processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
    processor.getKelvaneParameters().tripSpeedParameter->setValue (speedForDivision ("1/64"));
    prepare (processor);

    block (processor);
    block (processor);
    // Ignored positions leave the phase running freely from zero: two blocks at 32 Hz.
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 0u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), 2.0 * blockAdvance (32.0), 1.0e-9);

    // A sane position takes over again.
    transport.quarterNotes = 1.0;
    block (processor);
    // One quarter note is 16 whole cycles at 1/64, so the count jumps to 16 with only this block's
    // advance as phase.
    EXPECT_EQ (probe (KelvaneProbe::engine (processor)).tripCycle(), 16u);
    EXPECT_NEAR (probe (KelvaneProbe::engine (processor)).tripPhase(), blockAdvance (32.0), 1.0e-9);

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, AnAbsurdHostTempoKeepsTheModulatorRunning)
{
    // Tempos far beyond music, up to 3e38, which is close to the largest float.
    for (const double bpm : { 1.0e300, 1.0e12, 3.0e38 })
    {
        Kelvane processor;
        Transport transport;
        transport.bpm = bpm;
        transport.playing = false;
        processor.setPlayHead (&transport);
        processor.getKelvaneParameters().tripSyncParameter->setValue (1.0f);
        processor.getKelvaneParameters().tripSpeedParameter->setValue (1.0f); // "1/64": the fastest division
        processor.getKelvaneParameters().tripIntensityParameter->setValue (1.0f);
        prepare (processor);

        for (int i = 0; i < 8; ++i)
            block (processor);

        // The test bounds the rate at 1e6 Hz and requires the phase to stay in [0, 1) after eight
        // blocks.
        EXPECT_LE (KelvaneProbe::engine (processor).tripSpeed(), 1.0e6f) << bpm;
        EXPECT_GE (probe (KelvaneProbe::engine (processor)).tripPhase(), 0.0) << bpm;
        EXPECT_LT (probe (KelvaneProbe::engine (processor)).tripPhase(), 1.0) << bpm;
        processor.setPlayHead (nullptr);
    }
}
