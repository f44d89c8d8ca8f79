/*
 * Checks that a Playback builds an audio format manager with the expected readers in a fixed
 * order, and that each reader decodes a file written by its own format. It also checks that a new
 * Playback starts with its thread stopped, no file or key, a rate of 1 and both ramps at 44.1 kHz.
 * The reader table depends on the build's JUCE_USE_OGGVORBIS and JUCE_USE_FLAC switches, so its
 * size sets the expected format count.
 */
#include "processor/tavric/Playback.h"

#include "FreshHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::testing;

namespace
{
    // One expected reader: its format name, and its extensions in order joined by single spaces,
    // as getFileExtensions().joinIntoString gives them.
    struct ReaderRow
    {
        const char* formatName;
        const char* extensions;
    };

    // A build without the FLAC and Ogg Vorbis libraries (the Windows one)
    // registers only the readers it has.
    const ReaderRow expectedReaders[] = {
        { "WAV file", ".wav .bwf" },
        { "AIFF file", ".aiff .aif" },
       #if JUCE_USE_OGGVORBIS
        { "Ogg-Vorbis file", ".ogg" },
       #endif
       #if JUCE_USE_FLAC
        { "FLAC file", ".flac" },
       #endif
    };

    constexpr int numExpectedReaders = (int) std::size (expectedReaders);
}

TEST (Playback, RegistersItsReadersInOrder)
{
    tavric::Playback playback;
    auto& formats = playback.getFormatManager();

    ASSERT_EQ (formats.getNumKnownFormats(), numExpectedReaders);

    // Order matters: index i of the manager must match row i of the table in both name and
    // extensions.
    for (int i = 0; i < numExpectedReaders; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        ASSERT_NE (format, nullptr);
        EXPECT_EQ (format->getFormatName(), expectedReaders[i].formatName);
        EXPECT_EQ (format->getFileExtensions().joinIntoString (" "), expectedReaders[i].extensions);
    }
}

TEST (Playback, ItsReadersDecodeWhatTheirFormatsWrite)
{
    tavric::Playback playback;
    auto& formats = playback.getFormatManager();
    const auto folder = juce::File (freshHome()).getChildFile ("playback-readers");
    ASSERT_TRUE (folder.createDirectory());

    // A tenth of a second at 44.1 kHz, with a different sine frequency on each channel.
    juce::AudioBuffer<float> tone (2, 4410);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample (channel, i, 0.5f * std::sin ((float) i * 0.05f * (float) (channel + 1)));

    for (const auto& row : expectedReaders)
    {
        SCOPED_TRACE (row.formatName);
        // The first extension in each row picks the writer and also names the written file.
        auto* format = formats.findFormatForFileExtension (juce::String (row.extensions).upToFirstOccurrenceOf (" ", false, false));
        ASSERT_NE (format, nullptr);

        const auto file = folder.getChildFile (juce::String ("tone") + juce::String (row.extensions).upToFirstOccurrenceOf (" ", false, false));

        {
            // This block ends before reading, so the writer is destroyed and the file finished
            // before createReaderFor opens it.
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            ASSERT_NE (stream, nullptr);
            // Uses the last quality option, or 0 for a format that offers none.
            const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), 44100.0, 2, 16, {}, quality));
            ASSERT_NE (writer, nullptr);
            stream.release(); // the writer owns it now
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
        }

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), row.formatName);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        // At least as long as the tone, allowing a reader that reports more samples than were
        // written.
        EXPECT_GE (reader->lengthInSamples, (juce::int64) tone.getNumSamples());
    }

    folder.deleteRecursively();
}

TEST (Playback, StartsDormantWithNothingToPlay)
{
    tavric::Playback playback;

    EXPECT_EQ (playback.getThreadName(), "FilePlaybackThread");
    EXPECT_FALSE (playback.isThreadRunning());
    EXPECT_TRUE (playback.filePath.isEmpty());
    EXPECT_TRUE (playback.keyText.isEmpty());
    EXPECT_EQ (playback.playbackRate, 1.0);
    EXPECT_EQ (playback.gainRamp.sampleRate, 44100.0);
    EXPECT_EQ (playback.rateRamp.sampleRate, 44100.0);
}
