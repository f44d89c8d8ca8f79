#include "Kelvane.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kelvane
{
// The audio side: prepare, the block split, the oversampling switch and the
// per-chunk chain. Everything here runs on the audio thread and allocates
// nothing; buffers are sized in prepareToPlay.

namespace
{
}

//==============================================================================
void Kelvane::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A host that gives no usable rate gets the framework's usual one.
    currentSampleRate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    currentBlockSize = maximumBlockSize > 0 ? maximumBlockSize : 256;
    maximumChunk = juce::jmin (currentBlockSize, 256);

    prepareBuffers (maximumChunk);

    for (auto& oversampler : oversamplers)
        oversampler->initProcessing ((size_t) maximumChunk);

    switchFadeLength = switchFadePosition = juce::jmax (1, juce::roundToInt (0.005 * currentSampleRate));

    noteResetRequested.store (1);
    fadeInRamp.target = fadeInRamp.current = 1.0f;
    fadeInRamp.remaining = -1;
    fadeInRequested.store (0);

    keyboardMessage.ensureSize (64);
    keyboardInput.ensureSize ((size_t) keyboardBatchSize * 16);
    keyboardEvents.ensureSize (8192);

    setOversampling (parameters.oversamplingParameter->getIndex());
    applyParameterChanges (true);
    reset (true);
    parametersChanged.store (0);
}

void Kelvane::prepareBuffers (int maximumChunkSize)
{
    scratchBuffer.setSize (2, maximumChunkSize, false, false, true);
    dryBuffer.setSize (2, 16 * maximumChunkSize, false, false, true);
    carrierBuffer.setSize (2, 16 * maximumChunkSize, false, false, true);
    clearUsedPart (dryBuffer, dryBufferUsed);
    clearUsedPart (carrierBuffer, carrierBufferUsed);
}

void Kelvane::clearUsedPart (juce::AudioBuffer<float>& buffer, int& used) noexcept
{
    used = juce::jmin (used, buffer.getNumSamples());

    if (used > 0)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), used);

    used = 0;
}

//==============================================================================
void Kelvane::reset()
{
    reset (true);
}

void Kelvane::reset (bool full)
{
    releaseAllNotes();
    keyboardState.reset();
    clearNoteTuning();

    // Bands the notes opened close with them; a load since the last block
    // brought values of its own, which stay.
    const bool loaded = bandsReplacedByLoad.exchange (0) != 0;
    const bool midiMode = midiModeActive.load();

    for (int band = 0; band < numBands; ++band)
        if (midiMode || (! loaded && (heldNoteBands & (uint64_t (1) << band)) != 0))
            setBandFromNotes (band, 0.0f);

    heldNoteBands = 0;

    engine.reset();

    if (full)
    {
        for (auto& oversampler : oversamplers)
            oversampler->reset();

        switchFadePosition = switchFadeLength;
    }

    clearUsedPart (carrierBuffer, carrierBufferUsed);
    resetEffectStages();
    hostBypassActive = false;
}

void Kelvane::resetEffectStages()
{
    ringModulator.reset();
    sampleAndHold.reset();
}

//==============================================================================
void Kelvane::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    hostBypassActive = false;

    if (fadeInRequested.exchange (0) != 0)
    {
        fadeInRamp.current = fadeInRamp.target = 0.0f;
        fadeInRamp.remaining = -1;
        fadeInRamp.setTarget (1.0f);
    }

    if (noteResetRequested.exchange (0) != 0)
        resetNotes();

    const bool midiGrid = parameters.midiModeParameter->getValue() >= 0.5f;

    if (midiGrid != engine.isMidiGrid())
        engine.setMidiGrid (midiGrid);

    mergeKeyboard (midi, numSamples);

    applyMidiModeSwitch();

    for (int channel = juce::jmin (numInputs, 2); channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (takeParameterChanges())
        applyParameterChanges (false);

    if (parameters.tripSyncParameter->getValue() >= 0.5f)
        syncTripToHost();

    // The host's events and the keyboard strip's, in time order; at the same
    // time the host's come first. Outside MIDI Mode an event only moves band
    // levels (notes, the wheels) and does not cut the block: the engine takes
    // its changes at the event's sample. In MIDI Mode notes retune filters, so
    // every event cuts; so does one that finds an oversampling fade under way
    // or the engine's queue nearly full.
    int position = 0;
    auto hostEvent = midi.cbegin(), keyboardEvent = keyboardEvents.cbegin();
    const auto hostEnd = midi.cend(), keyboardEnd = keyboardEvents.cend();

    while (hostEvent != hostEnd || keyboardEvent != keyboardEnd)
    {
        const bool fromHost = keyboardEvent == keyboardEnd
                           || (hostEvent != hostEnd && (*hostEvent).samplePosition <= (*keyboardEvent).samplePosition);
        const auto event = fromHost ? *hostEvent++ : *keyboardEvent++;

        if (! affectsBands (event.data, event.numBytes))
            continue;

        const int time = juce::jlimit (position, numSamples, event.samplePosition);
        const bool deferred = canDeferBandChanges();

        if (deferred)
        {
            engine.deferChangesTo ((int64_t) (time - position) << oversamplingIndex);
        }
        else
        {
            processSegment (buffer, position, time - position, numInputs, numOutputs);
            position = time;

            // Whatever still waits is due by now (the engine may have rested):
            // it lands before this event's changes.
            engine.applyDeferredChanges();
        }

        handleMidiEvent (event.data, event.numBytes);

        if (takeParameterChanges())
            applyParameterChanges (false);

        if (deferred)
            engine.stopDeferring();
    }

    processSegment (buffer, position, numSamples - position, numInputs, numOutputs);

    // Nothing waits past the block. Only an engine that rested (the chain
    // fully bypassed) leaves changes here, and its levels did not move meanwhile.
    engine.applyDeferredChanges();
}

bool Kelvane::takeParameterChanges() noexcept
{
    // A locked exchange only when another thread raised the flag.
    const bool raised = parametersChanged.load (std::memory_order_relaxed) != 0
                     && parametersChanged.exchange (0) != 0;
    return std::exchange (notesChanged, false) || raised;
}

bool Kelvane::canDeferBandChanges() const noexcept
{
    // One event can move every band, with its rise and fall times and the level compensation.
    return ! midiModeActive.load()
        && engine.deferredSpace() >= numBands + 2
        && parameters.oversamplingParameter->getIndex() == oversamplingIndex
        && switchFadePosition == switchFadeLength;
}

void Kelvane::mergeKeyboard (juce::MidiBuffer& midi, int numSamples)
{
    // The keyboard strip shows the host's notes. Only short messages matter to
    // it. It reads each event as a MidiMessage, which allocates for a long
    // one (SysEx), so a block holding any other reaches it through a small
    // buffer of our own, a batch at a time; adding to the host's buffer could
    // allocate too.
    const auto matters = [] (const juce::MidiMessageMetadata& event)
    {
        return event.numBytes >= 1 && event.numBytes <= 3 && (event.data[0] & 0xf0) != 0xf0;
    };

    // First what the user played on the strip since the last block, spread
    // over this one: the state forgets it at every buffer it processes.
    keyboardEvents.clear();
    keyboardState.processNextMidiBuffer (keyboardEvents, 0, numSamples, true);

    if (midi.isEmpty())
        return;

    if (std::all_of (midi.cbegin(), midi.cend(), matters))
    {
        // Read only: without injection the state leaves the buffer as it is.
        keyboardState.processNextMidiBuffer (midi, 0, numSamples, false);
    }
    else
    {
        keyboardInput.clear();
        int batch = 0;

        for (const auto event : midi)
        {
            if (! matters (event))
                continue;

            keyboardInput.addEvent (event.data, event.numBytes, event.samplePosition);

            if (++batch == keyboardBatchSize)
            {
                keyboardState.processNextMidiBuffer (keyboardInput, 0, numSamples, false);
                keyboardInput.clear();
                batch = 0;
            }
        }

        if (batch > 0)
            keyboardState.processNextMidiBuffer (keyboardInput, 0, numSamples, false);
    }
}

void Kelvane::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! hostBypassActive)
    {
        reset (false);
        hostBypassActive = true;
    }

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    processSegment (buffer, 0, buffer.getNumSamples(), numInputs, numOutputs);
}

//==============================================================================
void Kelvane::processSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs, int numOutputs)
{
    if (numSamples <= 0 || maximumChunk == 0)
        return;

    while (numSamples > 0)
    {
        // The oversampling switch: fade out, switch while silent, fade back in.
        const int wanted = juce::jlimit (0, 4, parameters.oversamplingParameter->getIndex());

        if (switchFadePosition == 0 && wanted != oversamplingIndex)
            setOversampling (wanted);

        int direction = 0;
        int n = juce::jmin (maximumChunk, numSamples);

        if (wanted != oversamplingIndex)
        {
            direction = -1;
            n = juce::jmin (n, switchFadePosition);
        }
        else if (switchFadePosition < switchFadeLength)
        {
            direction = 1;
            n = juce::jmin (n, switchFadeLength - switchFadePosition);
        }

        if (numInputs == 2 && numOutputs == 2)
        {
            processOversampled (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
        }
        else if (numInputs == 1 && (numOutputs == 1 || numOutputs == 2))
        {
            auto* left = scratchBuffer.getWritePointer (0);
            auto* right = scratchBuffer.getWritePointer (1);
            auto* out = buffer.getWritePointer (0, start);

            std::copy (out, out + n, left);
            std::copy (out, out + n, right);
            processOversampled (left, right, n);

            if (numOutputs == 1)
            {
                for (int i = 0; i < n; ++i)
                    out[i] = (left[i] + right[i]) * 0.5f;
            }
            else
            {
                std::copy (left, left + n, out);
                std::copy (right, right + n, buffer.getWritePointer (1, start));
            }
        }

        if (direction != 0)
        {
            for (int i = 0; i < n; ++i)
            {
                switchFadePosition += direction;
                const float gain = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * switchFadePosition / switchFadeLength));

                for (int channel = 0; channel < numOutputs; ++channel)
                    buffer.getWritePointer (channel, start)[i] *= gain;
            }
        }

        start += n;
        numSamples -= n;
    }
}

// Runs inside processBlock or processBlockBypassed, which flush denormals for the whole block.
void Kelvane::processOversampled (float* left, float* right, int numSamples)
{
    if (oversamplingIndex == 0)
    {
        if (! hostBypassActive)
            processCore (left, right, numSamples);
    }
    else
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
        auto& oversampler = *oversamplers[(size_t) oversamplingIndex - 1];

        // Under host bypass the signal still goes up and down, so the latency the
        // host was told stays true.
        auto upsampled = oversampler.processSamplesUp (block);

        if (! hostBypassActive)
            processCore (upsampled.getChannelPointer (0), upsampled.getChannelPointer (1), (int) upsampled.getNumSamples());

        oversampler.processSamplesDown (block);
    }

    if (! isFinite (left, numSamples) || ! isFinite (right, numSamples))
        recoverFromNonFiniteSamples (left, right, numSamples);
}

bool Kelvane::isFinite (const float* samples, int numSamples) noexcept
{
    bool finite = true;

    for (int i = 0; i < numSamples; ++i)
        finite &= std::abs (samples[i]) <= std::numeric_limits<float>::max();

    return finite;
}

void Kelvane::recoverFromNonFiniteSamples (float* left, float* right, int numSamples)
{
    // Something not a number came in (or a huge value overflowed on the way):
    // those samples go out as silence, and no state of the chain keeps it. The
    // band engine clears its own.
    for (auto* channel : { left, right })
        for (int i = 0; i < numSamples; ++i)
            if (! (std::abs (channel[i]) <= std::numeric_limits<float>::max()))
                channel[i] = 0.0f;

    if (oversamplingIndex > 0)
        oversamplers[(size_t) oversamplingIndex - 1]->reset();

    ringModulator.clearDcBlocker();
    sampleAndHold.forgetHeldSamples();
}

//==============================================================================
void Kelvane::setOversampling (int index)
{
    index = juce::jlimit (0, 4, index);
    oversamplingIndex = index;
    const double rate = currentSampleRate * (double) (1 << index);

    if (index >= 1)
        oversamplers[(size_t) index - 1]->reset();

    // The stages take the new rate, their ramps jump to the parameters' values.
    inputRamp.prepare (rate, 0.01f);
    outputRamp.prepare (rate, 0.01f);
    ringModulator.prepare (rate);
    sampleAndHold.prepare (rate, 1 << index);
    dryWetMix.prepare (rate);
    softClipper.prepare (rate);

    updateRamps();

    inputRamp.jumpToTarget();
    outputRamp.jumpToTarget();
    ringModulator.jumpToTarget();
    sampleAndHold.jumpToTarget();
    dryWetMix.jumpToTarget();
    softClipper.jumpToTarget();

    bypassCrossfade.setFadeTime (rate, 25.0f);
    fadeInRamp.prepare (rate, 0.15f);

    engine.prepare (rate, 1 << index);
    engine.setRiseFallTimes (riseControl, fallControl);

    engine.updateLevelCompensationIfPending();

    const int latency = index == 0 ? 0 : juce::roundToInt (oversamplers[(size_t) index - 1]->getLatencyInSamples());

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void Kelvane::updateRamps()
{
    inputRamp.setTarget (parameters.inputParameter->get());
    outputRamp.setTarget (parameters.outputParameter->get());
    dryWetMix.setAmount (parameters.mixParameter->getValue());
    ringModulator.setAmount (parameters.ringModParameter->getValue());
    sampleAndHold.setAmount (parameters.downsampleParameter->getValue());
    softClipper.setAmount (parameters.softClipParameter->getValue());
}

//==============================================================================
void Kelvane::applyParameterChanges (bool force)
{
    // Locked exchanges only for what other threads raised.
    uint32_t flags = dirtyFlags.load (std::memory_order_relaxed) != 0 ? dirtyFlags.exchange (0) : 0;
    const uint64_t written = dirtyBands.load (std::memory_order_relaxed) != 0 ? dirtyBands.exchange (0) : 0;
    uint64_t bands = written | noteDirtyBands;
    noteDirtyBands = 0;

    // A band the user, the host or a load wrote follows its parameter again,
    // outside MIDI Mode at once and in it once the mode ends.
    if (! midiModeActive.load())
        noteDrivenBands &= ~written;

    closedAfterMidiMode &= ~written;

    if (force)
    {
        engine.setRingModBands (getRingModBands() & allBandsMask);
        bands = allBandsMask;
        flags = allFlags;
    }

    if ((flags & bandBypassChanged) != 0)
        engine.setBankAmount (parameters.bandBypassParameter->getValue() >= 0.5f ? 0.0f : 1.0f);

    if ((flags & shiftChanged) != 0)
        engine.setShift (juce::jlimit (-1, 1, parameters.shiftParameter->getIndex() - 1));

    if ((flags & slopeChanged) != 0)
        engine.setSteepSlope (parameters.slopeParameter->getValue() >= 0.5f);

    if ((flags & resonanceChanged) != 0)
    {
        const float r = juce::jlimit (0.0f, 1.0f, 0.5f * parameters.resonanceParameter->getValue() + 0.5f);
        engine.setResonance (r);
        engine.setInputGain (r <= 0.5f ? 0.666f : 0.666f - (r - 0.5f) * 0.51600003f * 2.0f);
    }

    if ((flags & tripChanged) != 0)
        engine.setTrip (parameters.tripOnParameter->getValue() >= 0.5f, parameters.tripPhaseParameter->getValue() >= 0.5f,
                        parameters.tripSpeedParameter->getValue(), parameters.tripShapeParameter->getValue(),
                        parameters.tripIntensityParameter->getValue(), parameters.tripToPanParameter->getValue());

    if ((flags & panChanged) != 0)
        engine.setPan (juce::jlimit (0.0f, 1.0f, parameters.panOddParameter->getValue()) * 2.0f - 1.0f,
                       juce::jlimit (0.0f, 1.0f, parameters.panEvenParameter->getValue()) * 2.0f - 1.0f);

    for (; bands != 0; bands &= bands - 1)
    {
        const int band = __builtin_ctzll (bands);
        const float v = bandValue (band);
        engine.setBandLevel (band, KelvaneDisplaySnapshot::levelOfBandValue (v));
    }

    engine.updateLevelCompensationIfPending();

    if ((flags & dspBypassChanged) != 0)
        setBypassed (parameters.dspBypassParameter->getValue() < 0.5f);
}

//==============================================================================
void Kelvane::processCore (float* left, float* right, int numSamples)
{
    updateRamps();

    auto* dryLeft = dryBuffer.getWritePointer (0);
    auto* dryRight = dryBuffer.getWritePointer (1);

    // Fully bypassed: the input passes as it is.
    if (bypassCrossfade.isFullyBypassed())
    {
        clearUsedPart (dryBuffer, dryBufferUsed);
        return;
    }

    std::copy (left, left + numSamples, dryLeft);
    std::copy (right, right + numSamples, dryRight);
    dryBufferUsed = juce::jmax (dryBufferUsed, numSamples);

    fadeInRamp.applyToStereo (left, right, numSamples);
    inputRamp.applyToStereo (left, right, numSamples);

    if (ringModulator.beginChunk())
    {
        auto* carrierLeft = carrierBuffer.getWritePointer (0);
        auto* carrierRight = carrierBuffer.getWritePointer (1);
        carrierBufferUsed = juce::jmax (carrierBufferUsed, numSamples);
        engine.process (left, right, carrierLeft, carrierRight, numSamples);
        ringModulator.process (left, right, carrierLeft, carrierRight, numSamples);
    }
    else
    {
        engine.process (left, right, nullptr, nullptr, numSamples);
    }

    sampleAndHold.process (left, right, numSamples);
    dryWetMix.process (left, right, dryLeft, dryRight, numSamples);
    outputRamp.applyToStereo (left, right, numSamples);
    softClipper.process (left, right, numSamples);
    bypassCrossfade.process (left, right, dryLeft, dryRight, numSamples);
}
}
