/*
 * Adapts a JUCE AudioProcessor to the CLAP plug-in ABI. The constructor fills the clap_plugin_t
 * table with capture-less lambdas that recover the wrapper from plugin_data and forward to member
 * functions; extensionFor hands out static extension tables built the same way. process splits
 * each host block into chunks of at most blockSize frames, reads each chunk's events, runs the
 * processor on a stereo scratch buffer and copies the result out. Parameter changes from the
 * processor are queued in outgoing and pushed from process or flush, while thread-local flags stop
 * host values being echoed back and suppress flush requests during those calls.
 */
#include "ClapJuceWrapper.h"

#include "ClapStreams.h"

#include "processor/tavric/TavricProcessor.h"
#include "settings/SafeXmlReader.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/timer-support.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kelvane::clap
{
namespace
{
    // Set while the host's own values are being applied, so they are not sent back to it.
    thread_local bool applyingHostValues = false;

    // Set inside process and flush, where changes go out with the call itself.
    thread_local bool insideProcessCall = false;

    // Every state the processor writes starts with the framework's binary XML marker.
    bool looksLikeProcessorState (const juce::MemoryBlock& data)
    {
        // Data shorter than 8 bytes, or whose first four bytes read little-endian differ from the
        // marker, is rejected before the processor sees it.
        return data.getSize() >= 8 && juce::ByteOrder::littleEndianInt (data.getData()) == tavric::binaryStateMarker;
    }
}

std::recursive_mutex& ClapJuceWrapper::instanceLifetimeLock()
{
    // A function-local static exists from its first use, whichever caller comes first; being
    // recursive, a thread already holding it may take it again.
    static std::recursive_mutex lock;
    return lock;
}

size_t ClapJuceWrapper::largestState() noexcept
{
    // The marker and length before the text, the closing zero after it.
    return tavric::SafeXmlReader::maximumBytes + 16;
}

// parameters reads *processor and outgoing reads parameters.size(), so each depends on the member
// before it already being set.
ClapJuceWrapper::ClapJuceWrapper (const clap_plugin_descriptor_t& descriptor, const clap_host_t& hostToUse,
                                  std::unique_ptr<juce::AudioProcessor> processorToWrap)
    : host (hostToUse),
      processor (std::move (processorToWrap)),
      parameters (*processor),
      outgoing (parameters.size())
{
    plugin.desc = &descriptor;
    // plugin_data points back at this wrapper; every callback gets it back through from().
    plugin.plugin_data = this;

    // The lambdas capture nothing, so they convert to the plain function pointers the CLAP struct
    // stores.
    plugin.init = [] (const clap_plugin_t* p)
    {
        auto* wrapper = from (p);
        return wrapper != nullptr && wrapper->init();
    };

    plugin.destroy = [] (const clap_plugin_t* p)
    {
        auto* wrapper = from (p);

        if (wrapper == nullptr)
            return;

        // The editor waits for JUCE's message loop, which may be another
        // host's thread waiting for the lock: it goes first, outside it.
        wrapper->destroyGui();

        // Deleting under the lifetime lock keeps destruction from overlapping createPlugin, entry
        // deinit or another instance's init, which take the same lock.
        const std::lock_guard<std::recursive_mutex> lifetime (instanceLifetimeLock());
        delete wrapper;
    };

    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minimum, uint32_t maximum)
    {
        auto* wrapper = from (p);
        return wrapper != nullptr && wrapper->activate (rate, minimum, maximum);
    };

    plugin.deactivate = [] (const clap_plugin_t* p)
    {
        if (auto* wrapper = from (p))
            wrapper->deactivate();
    };

    plugin.start_processing = [] (const clap_plugin_t* p)
    {
        auto* wrapper = from (p);
        return wrapper != nullptr && wrapper->startProcessing();
    };

    plugin.stop_processing = [] (const clap_plugin_t* p)
    {
        if (auto* wrapper = from (p))
            wrapper->stopProcessing();
    };

    plugin.reset = [] (const clap_plugin_t* p)
    {
        if (auto* wrapper = from (p))
            wrapper->reset();
    };

    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* block) -> clap_process_status
    {
        auto* wrapper = from (p);
        // A null block is answered with an error rather than dereferenced.
        return wrapper != nullptr && block != nullptr ? wrapper->process (*block) : CLAP_PROCESS_ERROR;
    };

    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) -> const void*
    {
        auto* wrapper = from (p);
        // Whether the processor has an editor decides if the gui extension is offered at all.
        return wrapper != nullptr ? extensionFor (id, wrapper->processor->hasEditor()) : nullptr;
    };

    plugin.on_main_thread = [] (const clap_plugin_t* p)
    {
        if (auto* wrapper = from (p))
            wrapper->onMainThread();
    };
}

ClapJuceWrapper::~ClapJuceWrapper()
{
    // A host should deactivate first; one that does not still gets a clean end.
    deactivate();
    // The editor goes before the processor it shows. The listener is removed only if init added
    // it, and the play head, a member of this wrapper, is detached before the processor is
    // released.
    editorWindow.reset();

    if (initialised)
        processor->removeListener (this);

    processor->setPlayHead (nullptr);
    processor.reset();

   #if JUCE_LINUX || JUCE_BSD
    hostLoop.reset();
   #endif
}

ClapJuceWrapper* ClapJuceWrapper::from (const clap_plugin_t* p) noexcept
{
    return p != nullptr ? static_cast<ClapJuceWrapper*> (p->plugin_data) : nullptr;
}

//==============================================================================
bool ClapJuceWrapper::init()
{
    // A repeated init succeeds without adding the listener a second time.
    if (initialised)
        return true;

    // Either host extension may be null; every later use checks it first.
    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY);

   #if JUCE_LINUX || JUCE_BSD
    {
        // Stops or starts JUCE's message thread, which other instances share.
        const std::lock_guard<std::recursive_mutex> lifetime (instanceLifetimeLock());
        hostLoop = HostDrivenMessageLoop::attachIfOffered (host, messageThread);
    }
   #endif

    processor->setPlayHead (&playHead);
    processor->addListener (this);
    initialised = true;
    return true;
}

bool ClapJuceWrapper::activate (double sampleRate, uint32_t, uint32_t maximumFrames)
{
    // Rejects a second activation, a rate that is NaN, infinite, zero or negative, and a zero
    // maximum block.
    if (active || ! std::isfinite (sampleRate) || sampleRate <= 0.0 || maximumFrames == 0)
        return false;

    // A host maximum above largestBlock is capped, and process then splits larger blocks into
    // chunks of this size.
    blockSize = juce::jmin (maximumFrames, largestBlock);
    activeSampleRate = sampleRate;
    playHead.setSampleRate (sampleRate);
    // The scratch buffer is always two channels of blockSize frames, so any chunk fits; the MIDI
    // buffer reserves storage up front so events up to that size do not grow it on the audio
    // thread.
    buffer.setSize (2, (int) blockSize);
    midi.ensureSize (8192);

    processor->setRateAndBufferSizeDetails (sampleRate, (int) blockSize);
    processor->prepareToPlay (sampleRate, (int) blockSize);

    // A switch on the audio thread asked for this restart; the new latency is
    // reported now, while the host activates us.
    restartRequested.store (false);
    // A negative processor latency is reported as 0, and the host is told only when the value
    // differs from the last one reported.
    const auto latency = (uint32_t) juce::jmax (0, processor->getLatencySamples());

    if (latency != reportedLatency)
    {
        reportedLatency = latency;

        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (&host);
    }

    active = true;
    return true;
}

void ClapJuceWrapper::deactivate()
{
    if (! active)
        return;

    // Cleared before releasing, so process answers with an error from here on.
    active = false;
    processor->releaseResources();
}

bool ClapJuceWrapper::startProcessing()
{
    // Nothing needs starting: processing is allowed whenever the wrapper is active.
    return active;
}

void ClapJuceWrapper::stopProcessing()
{
}

void ClapJuceWrapper::reset()
{
    // Only a prepared processor is reset.
    if (active)
        processor->reset();
}

//==============================================================================
clap_process_status ClapJuceWrapper::process (const clap_process_t& block)
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    // Restored when process returns; parameter changes during the call are queued and pushed at
    // its end instead of asking the host for a flush.
    const juce::ScopedValueSetter<bool> inside (insideProcessCall, true);
    // A null transport clears the position; transport events in the list may still replace it
    // chunk by chunk.
    playHead.setTransport (block.transport);

    const auto frames = block.frames_count;

    // With zero frames the chunk loop never runs, so parameter and transport events are still read
    // over the whole range, with no MIDI.
    if (frames == 0)
        readEvents (block.in_events, 0, std::numeric_limits<uint32_t>::max(), nullptr, *this);

    // Example: with blockSize 1024, a 3000-frame call runs chunks of 1024, 1024 and 952 frames.
    for (uint32_t start = 0; start < frames; start += blockSize)
    {
        const auto numFrames = juce::jmin (blockSize, frames - start);
        // The last chunk's event window is open-ended, so events timed at or past frames_count
        // still reach the processor instead of being lost.
        processChunk (block, start, numFrames, start + numFrames >= frames);
    }

    // Outgoing changes are pushed once, after every chunk, so changes made during any chunk go out
    // with this call.
    if (block.out_events != nullptr)
        outgoing.pushTo (*block.out_events, parameters);

    return CLAP_PROCESS_CONTINUE;
}

void ClapJuceWrapper::processChunk (const clap_process_t& block, uint32_t start, uint32_t numFrames, bool isLast)
{
    midi.clear();
    // MIDI is cleared per chunk because each chunk's events are timed from its own start.
    readEvents (block.in_events, start, isLast ? std::numeric_limits<uint32_t>::max() : start + numFrames, &midi, *this);

    const auto* input = block.audio_inputs_count > 0 ? block.audio_inputs : nullptr;

    // A mono input feeds both sides; a missing one is silence.
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* source = nullptr;

        // Example: channel_count 1 makes both channels read data32[0]; a null pointer or zero
        // channels leaves source null, and that channel is cleared.
        if (input != nullptr && input->data32 != nullptr && input->channel_count > 0)
            source = input->data32[juce::jmin ((uint32_t) channel, input->channel_count - 1)];

        if (source != nullptr)
            buffer.copyFrom (channel, 0, source + start, (int) numFrames);
        else
            buffer.clear (channel, 0, (int) numFrames);
    }

    // The chunk views the first numFrames samples of the scratch buffer's two channels without
    // copying them.
    juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, (int) numFrames);

    // A suspended processor produces silence instead of running.
    if (processor->isSuspended())
        chunk.clear();
    else
        processor->processBlock (chunk, midi);

    auto* output = block.audio_outputs_count > 0 ? block.audio_outputs : nullptr;

    // Without an output port or 32-bit data nothing is written back, though the processor has
    // already run.
    if (output == nullptr || output->data32 == nullptr)
        return;

    // A zero mask tells the host that no channel holds a constant value.
    output->constant_mask = 0;

    for (uint32_t channel = 0; channel < output->channel_count; ++channel)
    {
        auto* destination = output->data32[channel];

        if (destination == nullptr)
            continue;

        // Writing at the start offset lets consecutive chunks fill consecutive ranges; channels
        // beyond the first two are zeroed.
        if (channel < 2)
            std::memcpy (destination + start, chunk.getReadPointer ((int) channel), numFrames * sizeof (float));
        else
            std::memset (destination + start, 0, numFrames * sizeof (float));
    }
}

void ClapJuceWrapper::onMainThread()
{
   #if JUCE_LINUX || JUCE_BSD
    // Forwarded only when a host-driven loop was attached in init; otherwise nothing happens here.
    if (hostLoop != nullptr)
        hostLoop->refreshDescriptorsIfNeeded();
   #endif
}

//==============================================================================
uint32_t ClapJuceWrapper::countAudioPorts (bool isInput) const
{
    // At most one port per direction, present only when the processor has a bus on that side.
    return processor->getBusCount (isInput) > 0 ? 1 : 0;
}

bool ClapJuceWrapper::getAudioPort (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (index >= countAudioPorts (isInput))
        return false;

    info = {};
    info.id = 0;
    // The name comes from bus 0; copyText is bounded by the size of the name field.
    copyText (info.name, sizeof (info.name), processor->getBus (isInput, 0)->getName());
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    // Input is copied before output is written, so the host may share them.
    info.in_place_pair = 0;
    return true;
}

uint32_t ClapJuceWrapper::countNotePorts (bool isInput) const
{
    // A note port exists only on the input side, and only for a processor that accepts MIDI.
    return isInput && processor->acceptsMidi() ? 1 : 0;
}

bool ClapJuceWrapper::getNotePort (uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    if (index >= countNotePorts (isInput))
        return false;

    info = {};
    info.id = 0;
    // Both CLAP note events and raw MIDI are accepted, matching what readEvents converts.
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyText (info.name, sizeof (info.name), "MIDI Input");
    return true;
}

//==============================================================================
bool ClapJuceWrapper::getParameterInfo (uint32_t index, clap_param_info_t& info) const
{
    // The index is range-checked before the cast to int, so a huge value cannot wrap negative.
    return index < (uint32_t) parameters.size() && parameters.fillInfo ((int) index, info);
}

bool ClapJuceWrapper::getParameterValue (clap_id id, double& value) const
{
    const auto index = parameters.indexOf (id);

    if (index < 0)
        return false;

    // The parameter's normalised 0..1 value is mapped to the value the host sees by toClapValue.
    value = parameters.toClapValue (index, parameters.parameter (index)->getValue());
    return true;
}

bool ClapJuceWrapper::parameterValueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto index = parameters.indexOf (id);

    if (index < 0 || display == nullptr || size == 0)
        return false;

    // A NaN from toNormalised marks a value that cannot be converted, and the call fails.
    const auto normalised = parameters.toNormalised (index, value);

    if (std::isnan (normalised))
        return false;

    // Text is asked for in at most 1024 characters whatever the host's buffer size, and copyText
    // then fits it into size.
    copyText (display, size, parameters.parameter (index)->getText (normalised, (int) juce::jmin (size, 1024u)));
    return true;
}

bool ClapJuceWrapper::parameterTextToValue (clap_id id, const char* display, double& value) const
{
    const auto index = parameters.indexOf (id);

    if (index < 0 || display == nullptr)
        return false;

    const auto normalised = parameters.parameter (index)->getValueForText (juce::String::fromUTF8 (display));

    // A parse that yields NaN or infinity is refused rather than passed to the host.
    if (! std::isfinite (normalised))
        return false;

    value = parameters.toClapValue (index, normalised);
    return true;
}

void ClapJuceWrapper::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out)
{
    const juce::ScopedValueSetter<bool> inside (insideProcessCall, true);
    // Flush reads the whole event list with no MIDI buffer, so only parameter and transport events
    // take effect.
    readEvents (in, 0, std::numeric_limits<uint32_t>::max(), nullptr, *this);

    if (out != nullptr)
        outgoing.pushTo (*out, parameters);
}

void ClapJuceWrapper::parameterValue (clap_id id, double value)
{
    const auto index = parameters.indexOf (id);

    // Unknown ids are ignored without error.
    if (index >= 0)
        setParameterFromHost (index, value);
}

void ClapJuceWrapper::transport (const clap_event_transport_t& newTransport)
{
    playHead.setTransport (&newTransport);
}

void ClapJuceWrapper::setParameterFromHost (int index, double clapValue)
{
    const auto normalised = parameters.toNormalised (index, clapValue);

    if (std::isnan (normalised))
        return;

    auto* parameter = parameters.parameter (index);
    // The flag covers both calls, so the listener callbacks they trigger do not queue the host's
    // own value as an outgoing change; it is restored afterwards.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostValues, true);
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
}

void ClapJuceWrapper::requestParameterFlush()
{
    // Outside process and flush the host is asked to call flush, where outgoing is drained;
    // without the params extension no request is made.
    if (! insideProcessCall && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

//==============================================================================
void ClapJuceWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Host-originated values were already known to the host, so only processor-side changes are
    // queued.
    if (applyingHostValues)
        return;

    outgoing.noteValue (index, newValue);
    requestParameterFlush();
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (applyingHostValues)
        return;

    // Gesture begin and end are queued alongside values, so the host sees them in the same push.
    outgoing.noteGestureBegin (index);
    requestParameterFlush();
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (applyingHostValues)
        return;

    outgoing.noteGestureEnd (index);
    requestParameterFlush();
}

void ClapJuceWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The latency may change only between deactivate and activate. A switch
    // while active (on the audio thread) asks for a restart, once; activate
    // reports the new value.
    if (details.latencyChanged && active && ! restartRequested.exchange (true) && host.request_restart != nullptr)
        host.request_restart (&host);
}

//==============================================================================
bool ClapJuceWrapper::saveState (const clap_ostream_t* stream)
{
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    // An empty state counts as failure rather than an empty save.
    return data.getSize() > 0 && writeWholeStream (stream, data.getData(), data.getSize());
}

bool ClapJuceWrapper::loadState (const clap_istream_t* stream)
{
    juce::MemoryBlock data;

    // The read is capped at largestState bytes, and data failing the marker check never reaches
    // the processor.
    if (! readWholeStream (stream, data, largestState()) || ! looksLikeProcessorState (data))
        return false;

    // Only this processor type can restore; any other leaves applied false and the load fails.
    auto* ours = dynamic_cast<tavric::TavricProcessor*> (processor.get());
    bool applied = false;

    {
        // Parameter notifications raised during restore are not queued as outgoing; the host is
        // told through rescan instead.
        const juce::ScopedValueSetter<bool> fromHost (applyingHostValues, true);

        if (ours != nullptr)
            applied = ours->restoreHostState (data.getData(), (int) data.getSize());
    }

    // Only a state that was applied changed values for the host to read again.
    if (applied && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return applied;
}

//==============================================================================
uint32_t ClapJuceWrapper::getLatency() const
{
    // While active, the value reported at activate is returned; inactive, the processor is asked
    // afresh.
    return active ? reportedLatency : (uint32_t) juce::jmax (0, processor->getLatencySamples());
}

uint32_t ClapJuceWrapper::getTail() const
{
    // Before activation the processor's own sample rate is used.
    const auto rate = activeSampleRate > 0.0 ? activeSampleRate : processor->getSampleRate();
    const auto samples = rate * processor->getTailLengthSeconds();

    if (std::isnan (samples) || samples <= 0.0)
        return 0;

    // INT32_MAX and above mean an endless tail.
    constexpr auto endless = (double) std::numeric_limits<int32_t>::max();
    // Example: 48000 Hz times 2.5 s gives 120000 samples; an infinite tail length gives infinity,
    // capped at INT32_MAX, which marks an endless tail.
    return (uint32_t) juce::jmin (endless, std::round (samples));
}

bool ClapJuceWrapper::setRenderMode (clap_plugin_render_mode mode)
{
    // An unknown mode is refused without touching the processor.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;

    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

//==============================================================================
bool ClapJuceWrapper::isGuiApiSupported (const char* api, bool isFloating) const
{
    const auto* ours = ClapEditorWindow::windowApi();
    // Only an embedded editor using this platform's window API is supported, and only if the
    // processor has an editor.
    return ! isFloating && api != nullptr && ours != nullptr && std::strcmp (api, ours) == 0 && processor->hasEditor();
}

bool ClapJuceWrapper::createGui (const char* api, bool isFloating)
{
    // One editor at a time: a second create fails while the first exists.
    if (editorWindow != nullptr || ! isGuiApiSupported (api, isFloating))
        return false;

    editorWindow = std::make_unique<ClapEditorWindow> (*processor, host);

    // A window that failed to build its editor is discarded, so createGui reports false.
    if (! editorWindow->isValid())
        editorWindow.reset();

    return editorWindow != nullptr;
}

void ClapJuceWrapper::destroyGui()
{
    editorWindow.reset();
}

void ClapJuceWrapper::onTimer (clap_id timerId)
{
   #if JUCE_LINUX || JUCE_BSD
    // Timer ids are passed to the host-driven loop when one is attached.
    if (hostLoop != nullptr)
        hostLoop->onTimer (timerId);
   #else
    juce::ignoreUnused (timerId);
   #endif
}

void ClapJuceWrapper::onFd (int fd, clap_posix_fd_flags_t)
{
   #if JUCE_LINUX || JUCE_BSD
    // Descriptor events go to the host-driven loop when one is attached.
    if (hostLoop != nullptr)
        hostLoop->onFd (fd);
   #else
    juce::ignoreUnused (fd);
   #endif
}

//==============================================================================
const void* ClapJuceWrapper::extensionFor (const char* id, bool hasEditor)
{
    // A null id matches no extension.
    if (id == nullptr)
        return nullptr;

    // Each table is a function-local static shared by all instances; every entry finds its wrapper
    // through from(), so one table serves any plug-in pointer.
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) -> uint32_t
        {
            auto* w = from (p);
            return w != nullptr ? w->countAudioPorts (isInput) : 0;
        },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        {
            auto* w = from (p);
            return w != nullptr && info != nullptr && w->getAudioPort (index, isInput, *info);
        }
    };

    static const clap_plugin_note_ports_t notePorts {
        [] (const clap_plugin_t* p, bool isInput) -> uint32_t
        {
            auto* w = from (p);
            return w != nullptr ? w->countNotePorts (isInput) : 0;
        },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
        {
            auto* w = from (p);
            return w != nullptr && info != nullptr && w->getNotePort (index, isInput, *info);
        }
    };

    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) -> uint32_t
        {
            auto* w = from (p);
            return w != nullptr ? (uint32_t) w->parameters.size() : 0;
        },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        {
            auto* w = from (p);
            return w != nullptr && info != nullptr && w->getParameterInfo (index, *info);
        },
        [] (const clap_plugin_t* p, clap_id paramId, double* value)
        {
            auto* w = from (p);
            return w != nullptr && value != nullptr && w->getParameterValue (paramId, *value);
        },
        [] (const clap_plugin_t* p, clap_id paramId, double value, char* display, uint32_t size)
        {
            auto* w = from (p);
            return w != nullptr && w->parameterValueToText (paramId, value, display, size);
        },
        [] (const clap_plugin_t* p, clap_id paramId, const char* display, double* value)
        {
            auto* w = from (p);
            return w != nullptr && value != nullptr && w->parameterTextToValue (paramId, display, *value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        {
            if (auto* w = from (p))
                w->flushParameters (in, out);
        }
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream)
        {
            auto* w = from (p);
            return w != nullptr && w->saveState (stream);
        },
        [] (const clap_plugin_t* p, const clap_istream_t* stream)
        {
            auto* w = from (p);
            return w != nullptr && w->loadState (stream);
        }
    };

    static const clap_plugin_latency_t latency {
        [] (const clap_plugin_t* p) -> uint32_t
        {
            auto* w = from (p);
            return w != nullptr ? w->getLatency() : 0;
        }
    };

    static const clap_plugin_tail_t tail {
        [] (const clap_plugin_t* p) -> uint32_t
        {
            auto* w = from (p);
            return w != nullptr ? w->getTail() : 0;
        }
    };

    // has_hard_realtime_requirement always answers false; only set forwards to the wrapper.
    static const clap_plugin_render_t render {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode)
        {
            auto* w = from (p);
            return w != nullptr && w->setRenderMode (mode);
        }
    };

    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        {
            auto* w = from (p);
            return w != nullptr && w->isGuiApiSupported (api, isFloating);
        },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            // A platform without a window API reports no preferred API.
            if (api == nullptr || isFloating == nullptr || ClapEditorWindow::windowApi() == nullptr)
                return false;

            *api = ClapEditorWindow::windowApi();
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        {
            auto* w = from (p);
            return w != nullptr && w->createGui (api, isFloating);
        },
        [] (const clap_plugin_t* p)
        {
            if (auto* w = from (p))
                w->destroyGui();
        },
        [] (const clap_plugin_t*, double) { return false; },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && width != nullptr && height != nullptr
                && w->editorWindow->getSize (*width, *height);
        },
        [] (const clap_plugin_t* p)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && w->editorWindow->canResize();
        },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && hints != nullptr
                && w->editorWindow->getResizeHints (*hints);
        },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && width != nullptr && height != nullptr
                && w->editorWindow->adjustSize (*width, *height);
        },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && w->editorWindow->setSize (width, height);
        },
        [] (const clap_plugin_t* p, const clap_window_t* window)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && window != nullptr
                && w->editorWindow->setParent (*window);
        },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && w->editorWindow->setVisible (true);
        },
        [] (const clap_plugin_t* p)
        {
            auto* w = from (p);
            return w != nullptr && w->editorWindow != nullptr && w->editorWindow->setVisible (false);
        }
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id timerId)
        {
            if (auto* w = from (p))
                w->onTimer (timerId);
        }
    };

    static const clap_plugin_posix_fd_support_t fdSupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags)
        {
            if (auto* w = from (p))
                w->onFd (fd, flags);
        }
    };

    // strcmp is safe here because id was checked for null above.
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))    return &audioPorts;
    if (is (CLAP_EXT_NOTE_PORTS))     return &notePorts;
    if (is (CLAP_EXT_PARAMS))         return &params;
    if (is (CLAP_EXT_STATE))          return &state;
    if (is (CLAP_EXT_LATENCY))        return &latency;
    if (is (CLAP_EXT_TAIL))           return &tail;
    if (is (CLAP_EXT_RENDER))         return &render;

    // The gui table is withheld when there is no editor or no window API on this platform.
    if (is (CLAP_EXT_GUI))
        return hasEditor && ClapEditorWindow::windowApi() != nullptr ? &gui : nullptr;

   #if JUCE_LINUX || JUCE_BSD
    if (is (CLAP_EXT_TIMER_SUPPORT))     return &timerSupport;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))  return &fdSupport;
   #else
    juce::ignoreUnused (timerSupport, fdSupport);
   #endif

    // Any other extension id gets null, meaning not supported.
    return nullptr;
}
}
