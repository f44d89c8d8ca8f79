#pragma once

#include "processor/engine/LinearRamp.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tavric
{
    // The framework's file player. The processor owns one, but nothing in this
    // product gives it a file or starts its thread: it stays dormant from
    // construction to destruction.
    class Playback : public juce::Thread
    {
    public:
        Playback();
        ~Playback() override;

        void run() override;

        juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

        juce::String filePath;
        // Deciphers the framework's ".qzw" files. No key ships with this product,
        // so such files are never decoded.
        juce::String keyText;
        double playbackRate = 1.0;
        kelvane::LinearRamp gainRamp;
        kelvane::LinearRamp rateRamp;

    private:
        juce::AudioFormatManager formatManager;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
    };
}
