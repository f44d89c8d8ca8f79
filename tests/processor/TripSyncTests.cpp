#include "ChainFixture.h"
#include "BandFilterEngineProbe.h"

using namespace kelvane::testing;

namespace
{
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! available)
                return {};

            PositionInfo info;
            if (bpm > 0.0 || bpm < 0.0)
                info.setBpm (bpm);
            info.setIsPlaying (playing);
            if (quarterNotes.hasValue())
                info.setPpqPosition (quarterNotes);
            if (seconds.hasValue())
                info.setTimeInSeconds (seconds);
            return info;
        }

        bool available = true;
        double bpm = 120.0;
        bool playing = true;
        juce::Optional<double> quarterNotes, seconds;
    };

    class TripSyncTest : public ChainTest
    {
    protected:
        static void block (Kelvane& processor, int numSamples = 256)
        {
            juce::AudioBuffer<float> audio (2, numSamples);
            audio.clear();
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);
        }

        static float speedForDivision (const char* division)
        {
            for (int i = 0; i < 26; ++i)
                if (tavric::syncRateValueToText ((float) i / 25.0f, true) == division)
                    return (float) i / 25.0f;
            ADD_FAILURE() << division;
            return 0.0f;
        }

        static constexpr double blockAdvance (double hz, int numSamples = 256) { return hz * numSamples / sampleRate; }
    };
}

TEST_F (TripSyncTest, FreeSpeedRunsFromAHundredthOfAHertzToTwoKilohertz)
{
    const std::pair<float, double> cases[] = { { 0.0f, 0.01 }, { 1.0f, 2000.0 }, { 0.5f, std::sqrt (0.01 * 2000.0) } };

    for (const auto& [value, hz] : cases)
    {
        Kelvane processor;
        processor.tripSpeedParameter->setValue (value);
        prepare (processor);
        block (processor);
        EXPECT_NEAR (processor.engine.tripSpeed(), hz, hz * 1.0e-5) << value;
    }
}

TEST_F (TripSyncTest, SyncedSpeedIsOneCyclePerDivision)
{
    struct Case { const char* division; double bpm; double hz; };
    const Case cases[] = {
        { "1 BAR", 120.0, 0.5 }, { "1/64", 120.0, 32.0 }, { "64 BARS", 60.0, 1.0 / 256.0 },
        { "4 BARS", 120.0, 0.125 }, { "1/4T", 90.0, 90.0 / (240.0 / 6.0) }, { "1 BAR", -5.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        Kelvane processor;
        Transport transport;
        transport.bpm = c.bpm;
        transport.playing = false;
        processor.setPlayHead (&transport);
        processor.tripSyncParameter->setValue (1.0f);
        processor.tripSpeedParameter->setValue (speedForDivision (c.division));
        prepare (processor);
        block (processor);

        EXPECT_FLOAT_EQ (processor.engine.tripSpeed(), (float) c.hz) << c.division << " at " << c.bpm;
        processor.setPlayHead (nullptr);
    }
}

TEST_F (TripSyncTest, DefaultSyncedSpeedShowsFourBarsAndCyclesInEightSeconds)
{
    Kelvane processor;
    processor.tripSyncParameter->setValue (1.0f);
    EXPECT_EQ (processor.tripSpeedParameter->getCurrentValueAsText(), "4 BARS");
    prepare (processor);
    block (processor);
    EXPECT_FLOAT_EQ (processor.engine.tripSpeed(), 0.125f) << "no transport: 120 bpm";

    for (int i = 0; i < 8 * 48000 / 256; ++i)
        block (processor);

    EXPECT_EQ (probe (processor.engine).tripCycle(), 1u);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), blockAdvance (0.125), 1.0e-6);
}

TEST_F (TripSyncTest, ThePhaseFollowsTheHostsPosition)
{
    Kelvane processor;
    Transport transport;
    processor.setPlayHead (&transport);
    processor.tripSyncParameter->setValue (1.0f);
    processor.tripSpeedParameter->setValue (speedForDivision ("1 BAR"));
    prepare (processor);

    transport.quarterNotes = 6.0;
    block (processor);
    EXPECT_EQ (probe (processor.engine).tripCycle(), 1u);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 0.5 + blockAdvance (0.5), 1.0e-9);

    // A jump of the transport moves the phase with it, whatever time has passed.
    transport.quarterNotes = 101.0;
    block (processor);
    EXPECT_EQ (probe (processor.engine).tripCycle(), 25u);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 0.25 + blockAdvance (0.5), 1.0e-9);

    // Without a position in beats the time in seconds places it.
    transport.quarterNotes = {};
    transport.seconds = 3.0;
    block (processor);
    EXPECT_EQ (probe (processor.engine).tripCycle(), 1u);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 0.5 + blockAdvance (0.5), 1.0e-9);

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, TripPhaseRunsTheSyncedPhaseBackwards)
{
    Kelvane processor;
    Transport transport;
    transport.quarterNotes = 1.0;
    processor.setPlayHead (&transport);
    processor.tripSyncParameter->setValue (1.0f);
    processor.tripPhaseParameter->setValue (1.0f);
    processor.tripSpeedParameter->setValue (speedForDivision ("1 BAR"));
    prepare (processor);

    block (processor);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 0.75 - blockAdvance (0.5), 1.0e-9) << "-1/4 wrapped, then backwards";

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, WhileStoppedThePhaseRunsOnFreely)
{
    Kelvane processor;
    Transport transport;
    transport.quarterNotes = 6.0;
    transport.playing = false;
    processor.setPlayHead (&transport);
    processor.tripSyncParameter->setValue (1.0f);
    processor.tripSpeedParameter->setValue (speedForDivision ("1/4"));
    prepare (processor);

    block (processor);
    block (processor);
    EXPECT_EQ (probe (processor.engine).tripCycle(), 0u);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 2.0 * blockAdvance (2.0), 1.0e-9);

    transport.available = false; // a host without a transport: 120 bpm, stopped
    block (processor);
    EXPECT_NEAR (probe (processor.engine).tripPhase(), 3.0 * blockAdvance (2.0), 1.0e-9);

    processor.setPlayHead (nullptr);
}

TEST_F (TripSyncTest, SwitchingSyncOffReturnsToTheFreeRate)
{
    Kelvane processor;
    processor.tripSyncParameter->setValue (1.0f);
    processor.tripSpeedParameter->setValue (0.5f);
    prepare (processor);
    block (processor);
    EXPECT_FLOAT_EQ (processor.engine.tripSpeed(), 120.0f / (240.0f / 3.0f)) << "0.5 is \"1/2T\"";

    processor.tripSyncParameter->setValue (0.0f);
    block (processor);
    EXPECT_NEAR (processor.engine.tripSpeed(), std::sqrt (20.0), 1.0e-4);
}

TEST_F (TripSyncTest, ATransportReportingNonsenseLeavesThePhaseUsable)
{
    Kelvane processor;
    Transport transport;
    transport.bpm = std::numeric_limits<double>::infinity();
    transport.quarterNotes = std::numeric_limits<double>::quiet_NaN();
    processor.setPlayHead (&transport);
    processor.tripSyncParameter->setValue (1.0f);
    processor.tripIntensityParameter->setValue (1.0f);
    prepare (processor);

    block (processor);
    EXPECT_FLOAT_EQ (processor.engine.tripSpeed(), 0.125f) << "120 bpm stands in";
    EXPECT_TRUE (std::isfinite (probe (processor.engine).tripPhase()));

    processor.setPlayHead (nullptr);
}
