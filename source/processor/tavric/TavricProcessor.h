#pragma once

#include "processor/engine/BypassCrossfade.h"
#include "processor/engine/LinearRamp.h"
#include "settings/GlobalSettings.h"
#include "TavricViewSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavric
{
    // The first four bytes (little-endian) of every state the framework's
    // processors write: JUCE's binary XML marker.
    constexpr uint32_t binaryStateMarker = 0x21324356;

    // What every processor of the in-house framework shares: the bypass
    // crossfade, the fade-in after loads, the current preset, the editor's view
    // settings, the locked parameters and the maker-wide preferences.
    class TavricProcessor : public juce::AudioProcessor
    {
    public:
        explicit TavricProcessor (const BusesProperties& buses);
        ~TavricProcessor() override;

        // The effect switch: true crossfades into bypass, false back out.
        virtual void setBypassed (bool bypassed);

        // Applies a host state as setStateInformation does; true only when it
        // was applied, so that a format can tell its host a damaged state was
        // refused. A refused state (not a state, a length that does not
        // describe its text, not parsed, another element) changes nothing.
        virtual bool restoreHostState (const void* data, int sizeInBytes) = 0;

        // Stores scale, brightness and contrast in the product settings file.
        bool saveViewSettings() { return viewSettings.saveViewSettings(); }

        const juce::String getName() const override;
        bool isBusesLayoutSupported (const BusesLayout& layout) const override;

        // The editor's view settings (message thread).
        TavricViewSettings& getViewSettings() noexcept { return viewSettings; }
        const TavricViewSettings& getViewSettings() const noexcept { return viewSettings; }

    protected:
        // The four fade slots and the bypass state the effect switch crossfades with.
        kelvane::BypassCrossfade bypassCrossfade;
        kelvane::LinearRamp fadeInRamp;
        double currentSampleRate = 44100.0;
        int currentBlockSize = 256;
        juce::AudioBuffer<float> scratchBuffer;
        juce::AudioBuffer<float> dryBuffer;
        std::atomic<uint8_t> parametersChanged { 0 };
        GlobalSettings settings;
        TavricViewSettings viewSettings { settings };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricProcessor)
    };
}
