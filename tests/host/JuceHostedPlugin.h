#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kelvane::testing
{
    // The built VST3 bundle, as a host would scan it.
    inline juce::File vst3Bundle()
    {
        return juce::File (KELVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // Loads the built VST3 module through JUCE's hosting, as a DAW does.
    inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, vst3Bundle().getFullPathName());

        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        return instance;
    }
}
