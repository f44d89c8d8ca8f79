/*
 * Gives tests read access to BandFilterEngine's internal state, plus two writes: clearing the
 * pending compensation flag and storing one band's display analysis value. The probe holds only a
 * reference to a const engine and reads live fields on every call, so its values follow the engine
 * as it runs. The engine must outlive the probe. Per-band reads return zero for a band out of
 * range, ringRamp clamps the band instead, and the pan gains choose by the low bit of parity.
 */
#pragma once

#include "processor/engine/BandFilterEngine.h"

#include <algorithm>

namespace kelvane
{
// What the tests read inside the band engine, which the product never needs.
struct BandFilterEngineProbe
{
    using Section = BandFilterEngine::Section;

    // Keeps only the reference; nothing is copied at construction.
    explicit BandFilterEngineProbe (const BandFilterEngine& engineToRead) noexcept : e (engineToRead) {}

    // Static and taking a mutable engine, because the probe's own reference is const.
    static void clearCompensationPending (BandFilterEngine& engine) noexcept { engine.compensationPending = false; }

    // numBands bounds every per-band array read below; -1 or numBands both give false.
    static bool valid (int band) noexcept { return band >= 0 && band < BandFilterEngine::numBands; }

    float bandLevelTarget (int band) const noexcept    { return valid (band) ? e.levelRamps.target[band] : 0.0f; }
    float bandLevel (int band) const noexcept          { return valid (band) ? e.levelRamps.current[band] : 0.0f; }
    float bandCentre (int band) const noexcept         { return valid (band) ? e.centres[(size_t) band] : 0.0f; }
    float bandLowEdge (int band) const noexcept        { return valid (band) ? e.lowEdges[(size_t) band] : 0.0f; }
    float bandHighEdge (int band) const noexcept       { return valid (band) ? e.highEdges[(size_t) band] : 0.0f; }
    float warpedCentre (int band) const noexcept       { return valid (band) ? e.warpedCentres[(size_t) band] : 0.0f; }
    float warpedLow (int band) const noexcept          { return valid (band) ? e.warpedLows[(size_t) band] : 0.0f; }
    float warpedHigh (int band) const noexcept         { return valid (band) ? e.warpedHighs[(size_t) band] : 0.0f; }
    float peakNormalisation (int band) const noexcept  { return valid (band) ? e.normalisation[band] : 0.0f; }
    float noteFrequency (int band) const noexcept      { return valid (band) ? e.noteFrequencies[(size_t) band] : 0.0f; }
    float tripLfo (int band) const noexcept            { return valid (band) ? e.tripLfoValues[band] : 0.0f; }
    float analysis (int band) const noexcept           { return valid (band) ? e.analysisEnergy[band] : 0.0f; }
    // Stands in for the audio thread publishing one band's analysed energy.
    static void publishAnalysis (BandFilterEngine& engine, int band, float energy) noexcept
    {
        // A band out of range is ignored, and the relaxed store gives no ordering with other
        // fields.
        if (valid (band))
            engine.displayAnalysisValues[(size_t) band].store (energy, std::memory_order_relaxed);
    }
    int phaseOrder (int band) const noexcept           { return valid (band) ? e.phaseOrderTable[(size_t) band] : 0; }
    // Only the low bit counts, so even values pick entry 0 and odd values entry 1, negative ones
    // included.
    float panLeftGain (int parity) const noexcept      { return e.panLeft[(size_t) (parity & 1)]; }
    float panRightGain (int parity) const noexcept     { return e.panRight[(size_t) (parity & 1)]; }

    // bank(s) chooses the section's filter bank; only the band is range-checked.
    float sectionCutoff (int band, Section s) const noexcept { return valid (band) ? e.bank (s).cutoff[band] : 0.0f; }
    float sectionQ (int band, Section s) const noexcept      { return valid (band) ? e.bank (s).q[band] : 0.0f; }
    float sectionG (int band, Section s) const noexcept      { return valid (band) ? e.bank (s).g[band] : 0.0f; }

    // A copy: the bank keeps its ring ramps as arrays.
    LinearRamp ringRamp (int band) const noexcept
    {
        // Clamped rather than checked: band -3 reads band 0 and a band past the end reads the
        // last, unlike the reads above that return zero.
        const int b = std::clamp (band, 0, BandFilterEngine::numBands - 1);
        LinearRamp r;
        // The sample rate is one value for every band; the other fields come from that band's slot
        // in each array.
        r.sampleRate = e.ringRamps.sampleRate;
        r.current = e.ringRamps.current[b];
        r.target = e.ringRamps.target[b];
        r.step = e.ringRamps.step[b];
        r.remaining = e.ringRamps.remaining[b];
        r.length = e.ringRamps.length[b];
        return r;
    }

    bool isCompensationPending() const noexcept           { return e.compensationPending; }
    const LinearRamp& slopeMixRamp() const noexcept       { return e.slopeMix; }
    const LinearRamp& levelCompensationRamp() const noexcept { return e.levelCompensation; }
    const LinearRamp& inputGainRamp() const noexcept      { return e.inputGain; }
    const LinearRamp& bankAmountRamp() const noexcept     { return e.bankAmount; }
    const LinearRamp& carrierOffsetRamp() const noexcept  { return e.carrierOffset; }
    int shift() const noexcept                            { return e.shiftSemitones; }
    bool isTripReversed() const noexcept                  { return e.tripReversed; }
    uint64_t pendingGridReturns() const noexcept          { return e.pendingGridReturn; }
    uint64_t appliedRingModBands() const noexcept         { return e.ringMaskApplied; }
    uint64_t compensationDirtyMask() const noexcept       { return e.compensationDirty; }
    double compensationBinSampleRate() const noexcept     { return e.binSampleRate; }
    double compensationBin (int bin) const noexcept
    {
        // A bin outside 0 to numCompensationBins - 1 reads as 0.0.
        return bin >= 0 && bin < BandFilterEngine::numCompensationBins ? e.bins[(size_t) bin] : 0.0;
    }
    float resonanceTarget() const noexcept                { return e.resonanceTargetValue; }
    float resonanceSmoothed() const noexcept              { return e.resonanceSmoothedValue; }
    double tripPhase() const noexcept                     { return e.tripPhaseValue; }
    uint64_t tripCycle() const noexcept                   { return e.tripCycleValue; }
    float tripDepth() const noexcept                      { return e.tripDepthValue; }
    float tripPan() const noexcept                        { return e.tripPanValue; }
    int lfoCounter() const noexcept                       { return e.lfoCounterValue; }

    // A reference, so copying a probe still reads the same engine.
    const BandFilterEngine& e;
};

// Lets a test write probe(engine).bandLevel(3) without naming the probe type.
inline BandFilterEngineProbe probe (const BandFilterEngine& engine) noexcept { return BandFilterEngineProbe (engine); }
}
