#include "Playback.h"

namespace tavric
{
    Playback::Playback()
        : juce::Thread ("FilePlaybackThread")
    {
        formatManager.registerFormat (new juce::WavAudioFormat(), false);
        formatManager.registerFormat (new juce::AiffAudioFormat(), false);
       #if JUCE_USE_OGGVORBIS
        formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
       #endif
       #if JUCE_USE_FLAC
        formatManager.registerFormat (new juce::FlacAudioFormat(), false);
       #endif

        gainRamp.prepare (44100.0, 0.01f);
        rateRamp.prepare (44100.0, 0.01f);
    }

    Playback::~Playback()
    {
        // Only has work to do if someone started the thread after all.
        stopThread (1000);
    }

    void Playback::run()
    {
        // What a started player would do is not settled for this product; a
        // thread started by mistake ends at once.
    }
}
