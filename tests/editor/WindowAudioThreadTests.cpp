// The audio thread beside an open editor: blocks run on a thread of their own
// while the message thread sits in a long editor job, and while the window
// polls, draws, randomises, flips and loads presets. The count of blocks must
// keep rising (the audio thread never waits for the editor), and, outside the
// sanitizer builds, the audio thread allocates nothing.

#include "AudioThreadAllocations.h"
#include "WindowPollFixture.h"
#include "KelvaneProbe.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>


namespace window_poll_tests
{
    // A host's audio thread: noise in 256-sample blocks, as fast as it can,
    // with a note now and then from the host's MIDI.
    class HostAudioThread : public juce::Thread
    {
    public:
        explicit HostAudioThread (Kelvane& processorToRun)
            : juce::Thread ("test audio thread"), processor (processorToRun)
        {
            processor.setRateAndBufferSizeDetails (48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
            block.setSize (2, blockSize);
            midi.ensureSize (4096);
        }

        ~HostAudioThread() override { stopThread (10000); }

        void run() override
        {
           #if KELVANE_COUNT_AUDIO_THREAD_ALLOCATIONS
            markAudioThread (true);
           #endif
            juce::Random random (7);

            for (int i = 0; ! threadShouldExit(); ++i)
            {
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < blockSize; ++s)
                        block.setSample (c, s, random.nextFloat() - 0.5f);

                midi.clear();
                if (i % 16 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (i / 16) % 40, (juce::uint8) 100), 10);
                if (i % 16 == 8)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (i / 16) % 40), 20);

                processor.processBlock (block, midi);
                blocks.fetch_add (1);
            }

           #if KELVANE_COUNT_AUDIO_THREAD_ALLOCATIONS
            markAudioThread (false);
           #endif
        }

        int count() const noexcept { return blocks.load(); }

        // Real time would be 187 blocks a second; a thread that waited for the
        // message thread would make next to none.
        static constexpr int fewestBlocksPerSecond = 20;

    private:
        static constexpr int blockSize = 256;
        Kelvane& processor;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        std::atomic<int> blocks { 0 };
    };

    class WindowAudioThreadTest : public WindowPollTest
    {
    protected:
        void SetUp() override
        {
            WindowPollTest::SetUp();
           #if KELVANE_COUNT_AUDIO_THREAD_ALLOCATIONS
            resetAudioThreadAllocations();
           #endif
        }

        void expectNoAudioThreadAllocations()
        {
           #if KELVANE_COUNT_AUDIO_THREAD_ALLOCATIONS
            EXPECT_EQ (audioThreadAllocationCount(), 0);
           #endif
        }

        // Repeats the editor's job on the message thread for the time given
        // and returns how many blocks the audio thread made meanwhile.
        static int blocksDuring (HostAudioThread& audio, double milliseconds, const std::function<void()>& job)
        {
            const int before = audio.count();
            const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

            while (juce::Time::getMillisecondCounterHiRes() < end)
                job();

            return audio.count() - before;
        }
    };

//==============================================================================
TEST_F (WindowAudioThreadTest, BlocksKeepComingWhileTheMessageThreadSitsInAOneSecondJob)
{
    auto& p = makeProcessor();
    auto& w = open();
    HostAudioThread audio (p);
    audio.startThread();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.count() > 0; }));

    // A job of the editor that holds the message thread for a whole second.
    bool ran = false;
    const int before = audio.count();
    juce::MessageManager::callAsync ([&ran]
    {
        juce::Thread::sleep (1000);
        ran = true;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ran; }));
    EXPECT_GE (audio.count() - before, HostAudioThread::fewestBlocksPerSecond);

    // The display rebuild's way: another thread holds the message thread's
    // lock for a second.
    std::atomic<bool> locked { false }, released { false };
    int whileLocked = 0;
    std::thread worker ([&]
    {
        const juce::MessageManagerLock lock;
        locked = true;
        const int start = audio.count();
        juce::Thread::sleep (1000);
        whileLocked = audio.count() - start;
        released = true;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return released.load(); }));
    worker.join();
    EXPECT_TRUE (locked.load());
    EXPECT_GE (whileLocked, HostAudioThread::fewestBlocksPerSecond);

    // And a second of the window's own work, back to back.
    EXPECT_GE (blocksDuring (audio, 1000.0, [&]
    {
        w.pollProcessor();
        w.getControlPanel().updateRingModDisplay();
    }), HostAudioThread::fewestBlocksPerSecond);

    audio.stopThread (10000);
    expectNoAudioThreadAllocations();
}

TEST_F (WindowAudioThreadTest, BlocksKeepComingWhileTheEditorDrawsRandomisesAndLoadsPresets)
{
    auto& p = makeProcessor();

    // Two presets to load in turn: one in MIDI Mode with ring modulation.
    const auto folder = documentsFolder().getChildFile ("Ovaltrix/Presets/Kelvane/User");
    folder.createDirectory();
    const auto plain = folder.getChildFile ("Plain.qzp"), keys = folder.getChildFile ("Keys.qzp");
    ASSERT_TRUE (p.savePresetFile (plain).wasOk());
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    p.getKelvaneParameters().ringModParameter->setValueNotifyingHost (1.0f);
    p.setRingModBands (0x00ff00ff00ffull);
    ASSERT_TRUE (p.savePresetFile (keys).wasOk());

    auto& w = open();
    w.getControlPanel().setRandomSeed (1234);
    HostAudioThread audio (p);
    audio.startThread();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return audio.count() > 0; }));

    int loads = 0;
    const struct
    {
        const char* what;
        std::function<void()> job;
    } jobs[] = {
        { "poll", [&] { w.pollProcessor(); } },
        { "draw", [&] { paintToImage (w); } },
        { "randomise", [&] { w.getControlPanel().randomiseAll(); w.pollProcessor(); } },
        { "flip", [&] { w.getControlPanel().flipBandLevels(); w.pollProcessor(); } },
        { "ring-mod bands", [&] { w.getControlPanel().randomiseRingModBands(); w.getControlPanel().updateRingModDisplay(); } },
        { "load presets", [&] { p.loadPresetFile ((++loads % 2 == 0 ? plain : keys).getFullPathName()); w.pollProcessor(); } },
        // The one lock the editor shares with the audio thread, for one note;
        // at a player's pace (the state keeps half a second of them for the
        // next block, which takes them into a buffer sized for a player).
        { "keyboard notes", [&] { p.getKeyboardState().noteOn (1, 64, 0.7f); p.getKeyboardState().noteOff (1, 64, 0.0f);
                                  juce::Thread::sleep (5); } },
    };

    for (auto& job : jobs)
        EXPECT_GE (blocksDuring (audio, 300.0, job.job), HostAudioThread::fewestBlocksPerSecond / 4) << job.what;

    EXPECT_GT (loads, 1);
    audio.stopThread (10000);
    expectNoAudioThreadAllocations();

    // The poll saw the audio thread's values through all of it.
    w.pollProcessor();
    for (int band = 0; band < 48; ++band)
        EXPECT_TRUE (std::isfinite (Parts::bar (w, band).getValue())) << band;
}

// Two threads at once on every value the poll reads: the audio side's
// snapshot, with values that are not numbers or far out of range among them,
// against polls on the message thread. The bars and the pan display stay
// within their ranges.
TEST_F (WindowAudioThreadTest, PollsAgainstAPublishingThreadStayInRange)
{
    auto& p = makeProcessor();
    p.getKelvaneParameters().midiModeParameter->setValueNotifyingHost (1.0f);
    auto& w = open();

    std::atomic<bool> stop { false };
    std::thread publisher ([&]
    {
        const float values[] = { 0.0f, 0.5f, 1.0f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), 0.25f };
        for (int i = 0; ! stop.load(); ++i)
        {
            const float v = values[(size_t) i % std::size (values)];
            BandFilterEngineProbe::publishDisplayLevel (KelvaneProbe::engine (p), i % 48, v);
            BandFilterEngineProbe::publishDisplayLfo (KelvaneProbe::engine (p), (i + 7) % 48, v);
            BandFilterEngineProbe::publishDisplayTripDepth (KelvaneProbe::engine (p), values[(size_t) (i / 3) % std::size (values)]);
            BandFilterEngineProbe::publishDisplayTripPan (KelvaneProbe::engine (p), v);
            p.getDisplaySnapshot().publishRetunedFrequency ((size_t) (i % 48), v);
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        w.pollProcessor();

        for (int band = 0; band < 48; ++band)
        {
            const double level = Parts::bar (w, band).getValue();
            ASSERT_TRUE (level >= 0.0 && level <= 1.0) << "band " << band << ": " << level;
        }

        const float pan = Parts::tripPanDisplay (w).getPanPosition();
        ASSERT_TRUE (pan >= -1.0f && pan <= 1.0f) << pan;
    }

    stop = true;
    publisher.join();
}
}
