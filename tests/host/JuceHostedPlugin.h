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

namespace kelvane::testing
{
    // JUCE keeps a hosted VST3's state as XML around the module's own bytes in
    // base 64. Hands those bytes (the component's state) to edit and puts them back.
    template <typename Edit>
    juce::MemoryBlock editComponentState (const juce::MemoryBlock& hostState, Edit&& edit)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr)
            return {};

        auto* component = xml->getChildByName ("IComponent");

        if (component == nullptr)
            return {};

        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding (component->getAllSubText());
        edit (bytes);
        component->deleteAllTextElements();
        component->addTextElement (bytes.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }
}
