#pragma once

#include "AaxInterfaces.h"
#include "StemFormats.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kelvane::aax
{
// What the module registers beside the description: the factories of the
// editor wrapper and of the effect-parameters object, and the native process
// procedure. On an SDK build these are JUCE's AAX wrapper's own.
struct EffectProcedures
{
    void* createEffectGui = nullptr;
    void* createEffectParameters = nullptr;
    AAX_CProcessProc processNative = nullptr;
};

// The effect description the module hands its host at registration: the
// effect, its names, category and codes, and one component per main-bus pair
// that both the host and the processor take.
class EffectDescription
{
public:
    // Makes a new processor, as createPluginFilter does; the description owns it.
    using ProcessorFactory = std::function<juce::AudioProcessor*()>;

    explicit EffectDescription (EffectProcedures proceduresToRegister, ProcessorFactory factory = createPluginFilter);

    // The whole description. AAX_ERROR_NULL_OBJECT without a collection, or
    // when the host gives no descriptor; no processor is made then.
    AAX_Result describeEffect (AAX_ICollection* collection) const;

    // Names, category, procedures and components, answered by one temporary
    // processor that is gone again on return. AAX_ERROR_NULL_OBJECT when no
    // processor could be made.
    AAX_Result describePlugIn (AAX_IEffectDescriptor& descriptor, const AAX_IFeatureInfo* stemFormatSupport) const;

    // One component for a main-bus pair. False, and nothing worth adding,
    // when the component gives no property map.
    bool describeComponent (AAX_IComponentDescriptor& component, const StemFormat& input,
                            const StemFormat& output, const juce::AudioProcessor& processor) const;

    // A processor of the AAX wrapper type, made by the factory.
    std::unique_ptr<juce::AudioProcessor> createProcessor() const;

private:
    EffectProcedures procedures;
    ProcessorFactory processorFactory;
};

// The SDK's registration entry around describeEffect: an exception is logged
// as "AAXRegisterPlugin exception caught: ..." and its result returned
// (AAX_ERROR_UNKNOWN_EXCEPTION when it carries none).
AAX_Result registerEffect (const EffectDescription& description, AAX_ICollection* collection,
                           const std::function<void (const juce::String&)>& log);
}
