// The same input and parameters through both built modules give the same output.

#include "ClapHost.h"
#include "JuceHostedPlugin.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelvane::testing;

namespace
{
    // One parameter's randomly chosen value, kept in the two forms the two hosts send.
    struct Setting
    {
        int index;
        float normalised;   // what a VST3 host sends
        double clapValue;   // what a CLAP host sends for the same setting
    };

    // Random settings for every parameter: any value for a continuous one, a
    // whole step for a stepped one.
    std::vector<Setting> randomSettings (const ClapInstance& clap, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        std::vector<Setting> settings;

        // Each index from 0 to 69 draws exactly one value from the generator, so a given seed
        // always yields the same list.
        for (uint32_t i = 0; i < 70; ++i)
        {
            const auto info = clap.info (i);
            const auto value = unit (random);

            if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            {
                // For a stepped parameter the CLAP value is a whole step from 0 to max_value, and
                // the VST3 value is that step divided by max_value. For example, with max_value 3
                // and a draw of 0.99, the step is 3 and the VST3 value is 1.0. The 1e-9 keeps
                // draws near 1 from reaching max_value + 1.
                const auto step = std::floor (value * (info.max_value + 1.0 - 1.0e-9));
                settings.push_back ({ (int) i, (float) (step / info.max_value), step });
            }
            else
            {
                // Exactly representable on both sides.
                const auto v = (double) (float) value;
                // Both forms carry the same float-rounded number, so neither side sees a value the
                // other cannot.
                settings.push_back ({ (int) i, (float) v, v });
            }
        }

        return settings;
    }
}

TEST (ClapAndVst3, TheSameInputAndParametersGiveTheSameOutput)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256, numBlocks = 60;

    for (unsigned seed : { 1u, 2u, 3u })
    {
        ClapModule module;
        ClapTestHost host;
        ClapInstance clap (module, host);
        // An ASSERT failure here ends the whole test, not just this seed.
        ASSERT_NE (clap.plugin, nullptr);

        auto vst3 = loadVst3 (rate, blockSize);
        ASSERT_NE (vst3, nullptr);

        const auto settings = randomSettings (clap, seed);
        const auto ids = clap.parameterIds();
        InputEvents clapSettings;

        for (const auto& s : settings)
        {
            // The VST3 side addresses parameters by index, while the CLAP side uses the id at the
            // same index.
            vst3->getParameters()[s.index]->setValueNotifyingHost (s.normalised);
            clapSettings.parameter (0, ids[(size_t) s.index], s.clapValue);
        }

        // All CLAP settings are queued at time 0 and delivered before activation, so both plugins
        // start processing from the same state.
        clap.flush (clapSettings);

        // Both show the same setting.
        for (const auto& s : settings)
            ASSERT_EQ (clap.text (ids[(size_t) s.index], clap.value (ids[(size_t) s.index])),
                       vst3->getParameters()[s.index]->getCurrentValueAsText().toStdString())
                << vst3->getParameters()[s.index]->getName (64) << ", seed " << seed;

        vst3->prepareToPlay (rate, blockSize);
        ASSERT_TRUE (clap.activate (rate, blockSize));

        // The audio uses a separate generator seeded differently from the parameter draws, and
        // each sample is copied into both buffers.
        std::mt19937 random (seed * 7);
        std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
        StereoBlock block (blockSize);
        juce::AudioBuffer<float> vst3Block (2, blockSize);
        double largestDifference = 0.0, level = 0.0;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                block.left[(size_t) i] = sample (random);
                block.right[(size_t) i] = sample (random);
                vst3Block.setSample (0, i, block.left[(size_t) i]);
                vst3Block.setSample (1, i, block.right[(size_t) i]);
            }

            // A few notes, the same in both.
            InputEvents events;
            OutputEvents sent;
            juce::MidiBuffer midi;

            // Notes go on in blocks 2, 12, 22 and so on, and off five blocks later. For block 2
            // the key is 40 + 14 = 54 at sample 26; in block 7, (7 - 5) * 7 gives the same key 54
            // for the note-off. A CLAP velocity of 100/127 matches MIDI velocity 100.
            if (b % 10 == 2)
            {
                const int key = 40 + (b * 7) % 50, time = (b * 13) % blockSize;
                events.note (CLAP_EVENT_NOTE_ON, (uint32_t) time, (int16_t) key, 100.0 / 127.0);
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), time);
            }
            else if (b % 10 == 7)
            {
                const int key = 40 + ((b - 5) * 7) % 50;
                events.note (CLAP_EVENT_NOTE_OFF, 3, (int16_t) key, 0.0);
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 3);
            }

            // The CLAP plugin must ask to continue after every block.
            ASSERT_EQ (block.run (clap.plugin, events, sent), CLAP_PROCESS_CONTINUE);
            vst3->processBlock (vst3Block, midi);

            for (int i = 0; i < blockSize; ++i)
            {
                largestDifference = std::max ({ largestDifference,
                                                 (double) std::abs (block.outLeft[(size_t) i] - vst3Block.getSample (0, i)),
                                                 (double) std::abs (block.outRight[(size_t) i] - vst3Block.getSample (1, i)) });
                // Only the left channel is checked for level; a nonzero level keeps a zero
                // difference from passing on silence alone.
                level = std::max (level, (double) std::abs (block.outLeft[(size_t) i]));
            }
        }

        vst3->releaseResources();

        EXPECT_GT (level, 0.0) << "seed " << seed;
        // The match must be bit-exact; any nonzero sample difference fails.
        EXPECT_EQ (largestDifference, 0.0) << "seed " << seed;
    }
}
