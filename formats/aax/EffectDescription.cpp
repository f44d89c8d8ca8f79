/*
 * Builds the description of the effect that an AAX host asks for when it registers the module.
 * registerEffect calls describeEffect and turns any exception into an AAX result. describeEffect
 * checks the collection, keeps JUCE initialised under a lock and asks the host which stem formats
 * it supports. It then has describePlugIn fill a new descriptor. describePlugIn makes one
 * temporary processor through createProcessor and offers it every pair of input and output stem
 * formats. Each pair that both the host and the processor accept becomes a component, filled by
 * describeComponent.
 */
#include "EffectDescription.h"

#include "PluginIdentity.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <mutex>

namespace kelvane::aax
{
namespace
{
    // The context the host hands the process procedure, one per instance.
    // The host requires every field described, in this order, without gaps.
    struct AlgorithmContext
    {
        // Every field is a pointer, so AAX_FIELD_INDEX gives each field its position:
        // inputChannels is 0, bypass is 3 and sideChainBuffers is 8.
        float** inputChannels;
        float** outputChannels;
        int32_t* bufferSize;
        int32_t* bypass;
        void* midiNodeIn;
        void* pluginInstance;
        int32_t* isPrepared;
        float* const* meterTapBuffers;
        int32_t* sideChainBuffers;
    };

    // JUCE's initialiser count and its type for the next new processor are
    // plain globals: descriptions and their processors are made one at a time.
    std::mutex descriptionLock;
    // setTypeOfNextNewPlugin sets one global that the next processor's constructor reads, so
    // setting it and making the processor must not overlap between threads.
    std::mutex processorTypeLock;

    // The low sixteen bits are set, one per MIDI channel, so the MIDI input node receives all
    // sixteen channels.
    constexpr uint32_t allMidiChannels = 0xffff;
}

EffectDescription::EffectDescription (EffectProcedures proceduresToRegister, ProcessorFactory factory)
    : procedures (proceduresToRegister), processorFactory (std::move (factory))
{
}

std::unique_ptr<juce::AudioProcessor> EffectDescription::createProcessor() const
{
    const std::lock_guard<std::mutex> lock (processorTypeLock);

    // The wrapper type is set before the factory runs. The destructor resets it to Undefined on
    // return or on an exception, so processors made later are not tagged as AAX.
    struct NextProcessorType
    {
        NextProcessorType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX); }
        ~NextProcessorType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
    } nextType;

    // An empty factory gives a null processor, which describePlugIn reports as
    // AAX_ERROR_NULL_OBJECT.
    return std::unique_ptr<juce::AudioProcessor> (processorFactory != nullptr ? processorFactory() : nullptr);
}

AAX_Result EffectDescription::describeEffect (AAX_ICollection* collection) const
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // The lock is taken before the initialiser, so JUCE's global initialiser count only changes
    // for one description at a time.
    const std::lock_guard<std::mutex> lock (descriptionLock);
    const juce::ScopedJuceInitialiser_GUI framework;

    // The caller owns what AcquireFeatureProperties returns, so the unique_ptr frees it. It stays
    // null when there is no description host, and hostSupportsStemFormat then uses its index rule.
    std::unique_ptr<const AAX_IFeatureInfo> stemFormatSupport;

    if (const auto* host = collection->DescriptionHost())
        stemFormatSupport.reset (host->AcquireFeatureProperties (AAXATTR_ClientFeature_StemFormat));

    auto* descriptor = collection->NewDescriptor();

    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    // On failure the effect is not added; the descriptor belongs to the collection, so it is not
    // deleted here.
    if (const auto result = describePlugIn (*descriptor, stemFormatSupport.get()); result != AAX_SUCCESS)
        return result;

    // The effect and the package identity are added only after the descriptor has been filled.
    collection->AddEffect (identity::pluginId, descriptor);
    collection->SetManufacturerName (identity::makerName);
    collection->AddPackageName (identity::productDescription);
    collection->AddPackageName (identity::productName);
    collection->SetPackageVersion (identity::versionNumber);
    return AAX_SUCCESS;
}

AAX_Result EffectDescription::describePlugIn (AAX_IEffectDescriptor& descriptor, const AAX_IFeatureInfo* stemFormatSupport) const
{
    const auto processor = createProcessor();

    if (processor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    auto names = processor->getAlternateDisplayNames();
    names.insert (0, identity::productName);
    // The comparison is case-sensitive and later copies are removed, so productName stays first
    // and an alternate name equal to it is dropped.
    names.removeDuplicates (false);

    for (const auto& name : names)
        descriptor.AddName (name.toRawUTF8());

    descriptor.AddCategory (identity::aaxCategory);

    // No page table and no meters.
    descriptor.AddProcPtr (procedures.createEffectGui, kAAX_ProcPtrID_Create_EffectGUI);
    descriptor.AddProcPtr (procedures.createEffectParameters, kAAX_ProcPtrID_Create_EffectParameters);

    // Eighteen formats give 324 pairs, with the input format in the outer loop; this order decides
    // the order of the components.
    for (const auto& input : stemFormats())
    {
        for (const auto& output : stemFormats())
        {
            if (! hostSupportsStemFormat (input.format, stemFormatSupport)
                || ! hostSupportsStemFormat (output.format, stemFormatSupport))
                continue;

            // A fresh copy of the current layout is taken for each pair, so only main bus 0
            // changes and any other buses keep their sets. checkBusesLayoutSupported only tests
            // the copy and does not change the processor.
            auto layout = processor->getBusesLayout();

            // A processor without a main input or output bus gets no components, yet
            // describePlugIn still returns AAX_SUCCESS.
            if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
                continue;

            layout.inputBuses.getReference (0) = input.channels;
            layout.outputBuses.getReference (0) = output.channels;

            if (! processor->checkBusesLayoutSupported (layout))
                continue;

            // A component is added only when describeComponent succeeds; otherwise it stays with
            // the descriptor, which owns it.
            if (auto* component = descriptor.NewComponentDescriptor())
                if (describeComponent (*component, input, output, *processor))
                    descriptor.AddComponent (component);
        }
    }

    return AAX_SUCCESS;
}

bool EffectDescription::describeComponent (AAX_IComponentDescriptor& component, const StemFormat& input,
                                           const StemFormat& output, const juce::AudioProcessor& processor) const
{
    // Every field of AlgorithmContext is registered in declaration order.
    component.AddAudioIn (AAX_FIELD_INDEX (AlgorithmContext, inputChannels));
    component.AddAudioOut (AAX_FIELD_INDEX (AlgorithmContext, outputChannels));
    component.AddAudioBufferLength (AAX_FIELD_INDEX (AlgorithmContext, bufferSize));
    component.AddDataInPort (AAX_FIELD_INDEX (AlgorithmContext, bypass), sizeof (int32_t));
    component.AddMIDINode (AAX_FIELD_INDEX (AlgorithmContext, midiNodeIn), AAX_eMIDINodeType_LocalInput,
                           identity::productName, allMidiChannels);
    component.AddPrivateData (AAX_FIELD_INDEX (AlgorithmContext, pluginInstance), sizeof (void*));
    component.AddPrivateData (AAX_FIELD_INDEX (AlgorithmContext, isPrepared), sizeof (int32_t));

    // Placeholders: the effect has no meters and no side-chain input.
    component.AddPrivateData (AAX_FIELD_INDEX (AlgorithmContext, meterTapBuffers), sizeof (uintptr_t));
    component.AddPrivateData (AAX_FIELD_INDEX (AlgorithmContext, sideChainBuffers), sizeof (uintptr_t));

    auto* properties = component.NewPropertyMap();

    if (properties == nullptr)
        return false;

    properties->AddProperty (AAX_eProperty_ManufacturerID, (AAX_CPropertyValue) identity::makerCode);
    properties->AddProperty (AAX_eProperty_ProductID, (AAX_CPropertyValue) identity::productCode);
    properties->AddProperty (AAX_eProperty_CanBypass, 1);
    properties->AddProperty (AAX_eProperty_InputStemFormat, input.format);
    properties->AddProperty (AAX_eProperty_OutputStemFormat, output.format);
    // Both IDs come from JUCE's per-configuration ID for this bus pair; they differ only in the
    // AudioSuite flag.
    properties->AddProperty (AAX_eProperty_PlugInID_Native,
                             processor.getAAXPluginIDForMainBusConfig (input.channels, output.channels, false));
    properties->AddProperty (AAX_eProperty_PlugInID_AudioSuite,
                             processor.getAAXPluginIDForMainBusConfig (input.channels, output.channels, true));
    properties->AddProperty (AAX_eProperty_Constraint_MultiMonoSupport, 1);
    properties->AddProperty (AAX_eProperty_ObservesTransportState, 1);

    // The procedure is registered together with this component's property map, which stays owned
    // by the component.
    component.AddProcessProc_Native (procedures.processNative, properties);
    return true;
}

//==============================================================================
AAX_Result registerEffect (const EffectDescription& description, AAX_ICollection* collection,
                           const std::function<void (const juce::String&)>& log)
{
    auto report = [&log] (const juce::String& what)
    {
        // Without a log function, exceptions are still converted to results, just silently.
        if (log != nullptr)
            log ("AAXRegisterPlugin exception caught: " + what);
    };

    try
    {
        return description.describeEffect (collection);
    }
    catch (const Exception::ResultError& error)
    {
        report (error.what());
        // A ResultError that carries AAX_SUCCESS would report success after a throw, so it is
        // mapped to AAX_ERROR_UNKNOWN_EXCEPTION.
        return error.Result() != AAX_SUCCESS ? error.Result() : AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (const std::exception& error)
    {
        report (error.what());
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (...)
    {
        report ("unknown");
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
}
}
