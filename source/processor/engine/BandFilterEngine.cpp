/*
 * Runs a bank of numBands band filters, each a high-pass section at the band's low edge and a
 * low-pass section at its high edge, with a second pair faded in by slopeMix, plus per-band level
 * ramps, ring-modulation ramps with carrier buffers, and the Trip modulator's per-band LFO values
 * and pan positions. Setters store ramp targets or recompute coefficients through
 * updateBandCoefficients and updateResonance; after deferChangesTo, band level, rise/fall and
 * compensation changes are queued with a time and applied once the engine's clock reaches it.
 * process cuts each block into chunks of chunkSize, runs each through the kernel picked by
 * setKernelPath, and every snapshotInterval samples copies analysis, LFO and level values into
 * relaxed atomics that the display getters read. prepare must run for each new rate or
 * oversampling factor: it rescales ramps and queued times, keeps the Trip phase and calls reset,
 * which clears the filter states.
 */
#include "BandFilterEngine.h"

#include "BandFilterKernel.h"
#include "BandSection.h"
#include "DenormalGuard.h"
#include "FastMath.h"
#include "TripRate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvane
{
namespace
{
    // Used by the warp lambda in updateBandCoefficients for the bilinear prewarp tan (pi f / fs).
    constexpr float piF = 3.14159265f;
    // band must lie in 0..63, since shifting a 64-bit value by 64 or more is undefined.
    bool hasBit (uint64_t mask, int band) noexcept { return ((mask >> band) & 1u) != 0; }

    // Sets target and snaps current to it, so a freshly built engine has nothing to glide from.
    void initialiseRamp (LinearRamp& ramp, float value) noexcept
    {
        ramp.target = value;
        ramp.jumpToTarget();
    }
}

// An out-of-range band gives 0 Hz; the shift is clamped, so a shiftIndex of 5 gives the same
// frequency as 1.
float shiftedBandFrequency (int band, int shiftIndex) noexcept
{
    if (band < 0 || band >= BandFilterEngine::numBands)
        return 0.0f;

    return BandGrid::defaultGridFrequency (band, std::clamp (shiftIndex, -1, 1));
}

// No range check here: the band goes to BandGrid::midiGridFrequency as it is.
float bandIndexToFrequency (int band) noexcept
{
    return BandGrid::midiGridFrequency (band);
}

//==============================================================================
void BandFilterEngine::SectionBank::setCutoff (int band, float hz) noexcept
{
    // Only a real change marks the band dirty, so recompute can skip the tan prewarp when the
    // cutoff stayed the same.
    if (cutoff[band] != hz)
    {
        cutoff[band] = hz;
        dirty |= uint64_t (1) << band;
    }
}

// The prewarped g is refreshed only for dirty bands, but the coefficients always are, because
// updateResonance writes q directly and then calls this without marking anything dirty.
void BandFilterEngine::SectionBank::recompute (int band) noexcept
{
    if (hasBit (dirty, band))
    {
        g[band] = BandSection::prewarp (cutoff[band], sampleRate);
        dirty &= ~(uint64_t (1) << band);
    }

    const auto c = BandSection::coefficients (g[band], q[band]);
    kPlusG[band] = c.kPlusG;
    denominator[band] = c.denominator;
}

// Zeroes both integrator states of both channels; cutoffs, q and coefficients are left as they
// are.
void BandFilterEngine::SectionBank::clearStates() noexcept
{
    std::fill (std::begin (s1Left), std::end (s1Left), 0.0f);
    std::fill (std::begin (s1Right), std::end (s1Right), 0.0f);
    std::fill (std::begin (s2Left), std::end (s2Left), 0.0f);
    std::fill (std::begin (s2Right), std::end (s2Right), 0.0f);
}

// True when every value is a finite number: NaN fails the comparison, and so
// does infinity.
static bool allFinite (const float* values, int count) noexcept
{
    // Accumulates with &= and no early exit, so every value is tested whatever the first ones
    // hold.
    bool finite = true;

    for (int i = 0; i < count; ++i)
        finite &= std::abs (values[i]) <= std::numeric_limits<float>::max();

    return finite;
}

// The same test turned round: NaN fails the <= comparison and is zeroed along with both
// infinities.
static void zeroNonFinite (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! (std::abs (values[i]) <= std::numeric_limits<float>::max()))
            values[i] = 0.0f;
}

// True if any of the four state arrays of this bank holds a NaN or infinity.
bool BandFilterEngine::SectionBank::hasNonFiniteStates() const noexcept
{
    return ! (allFinite (s1Left, numBands) && allFinite (s1Right, numBands)
              && allFinite (s2Left, numBands) && allFinite (s2Right, numBands));
}

// An unchanged target returns early, so a running ramp is not restarted. Example: length 882,
// current 0, new target 1 gives step 1/882 and 882 samples remaining; length 0 jumps current
// straight to the target.
void BandFilterEngine::RampBank::setTarget (int band, float newTarget) noexcept
{
    if (newTarget == target[band])
        return;

    target[band] = newTarget;
    remaining[band] = length[band];

    if (length[band] > 0)
        step[band] = (newTarget - current[band]) / (float) length[band];
    else
        current[band] = newTarget;
}

// The length is whole samples, e.g. 48000 * 0.01 = 480. remaining -1 marks the ramp idle and
// current snaps to target, so a ramp running across prepare ends at once.
void BandFilterEngine::RampBank::prepare (int band, double rate, float timeSeconds) noexcept
{
    sampleRate = rate;
    length[band] = (int32_t) std::floor (rate * (double) timeSeconds);
    remaining[band] = -1;
    current[band] = target[band];
}


//==============================================================================
BandFilterEngine::BandFilterEngine()
{
    // Each bank starts from its defaults with every band dirty, so the first recompute prewarps
    // all cutoffs; Q starts at 1.
    for (auto* b : { &highPass1, &lowPass1, &highPass2, &lowPass2 })
    {
        *b = SectionBank {};
        b->sampleRate = sampleRate;
        b->frequencyLimit = BandGrid::frequencyLimit (sampleRate);
        b->dirty = allBands;
        std::fill (std::begin (b->q), std::end (b->q), 1.0f);
    }

    // Level ramps start idle at 0.5 and the ring ramps idle at their defaults.
    levelRamps = RampBank {};
    ringRamps = RampBank {};

    for (int i = 0; i < numBands; ++i)
    {
        levelRamps.target[i] = levelRamps.current[i] = 0.5f;
        levelRamps.remaining[i] = ringRamps.remaining[i] = -1;
        // A 20 ms ramp in whole samples, e.g. floor (44100 * 0.02) = 882.
        levelRamps.length[i] = (int32_t) std::floor (sampleRate * (double) 0.02f);
        normalisation[i] = 1.0f;
        tripLfoValues[i] = 0.5f;
        analysisEnergy[i] = 0.0f;
        displayAnalysisValues[(size_t) i].store (0.0f, std::memory_order_relaxed);
        displayLfoValues[(size_t) i].store (0.5f, std::memory_order_relaxed);
        displayLevelValues[(size_t) i].store (0.5f, std::memory_order_relaxed);
    }

    levelRamps.sampleRate = ringRamps.sampleRate = sampleRate;
    // Zeroes every float of the three-dimensional array through its total count.
    std::fill (&contributions[0][0][0], &contributions[0][0][0] + sizeof (contributions) / sizeof (float), 0.0f);

    // Each smoothed control starts already at its value, with no glide until its first new target.
    initialiseRamp (inputGain, 0.01f);
    initialiseRamp (bankAmount, 1.0f);
    initialiseRamp (tripOn, 1.0f);
    initialiseRamp (tripIntensity, 0.0f);
    initialiseRamp (tripToPan, 0.0f);
    initialiseRamp (slopeMix, 0.0f);
    initialiseRamp (levelCompensation, 1.0f);
    initialiseRamp (tripShape, 0.0f);
    initialiseRamp (panOdd, 0.0f);
    initialiseRamp (panEven, 0.0f);
    initialiseRamp (carrierOffset, 1.0f);

    // A fixed scatter of the bands for the trip's third shape; the same in
    // every instance so presets sound the same everywhere.
    for (int i = 0; i < numBands; ++i)
        phaseOrderTable[(size_t) i] = i;

    // A fixed seed, so the shuffle below gives the same order each time an engine is built.
    uint32_t w = 1103515245u;

    // A Fisher-Yates shuffle from the top: each position k swaps with an index j in 0..k drawn
    // from a linear congruential step.
    for (int k = numBands - 1; k >= 1; --k)
    {
        w = w * 1664525u + 1013904223u;
        const auto j = (size_t) (w % (uint32_t) (k + 1));
        std::swap (phaseOrderTable[(size_t) k], phaseOrderTable[j]);
    }

    // The widest the processor has: each is the faster one where it runs.
    setKernelPath (KernelPath::portable);
    // A call fails and changes nothing when the processor lacks the path, so the last supported of
    // the three is the one kept.
    setKernelPath (KernelPath::avx2);
    setKernelPath (KernelPath::avx512);

    // A usable engine before the host prepares it.
    prepare (44100.0, 1);
}

//==============================================================================
void BandFilterEngine::prepare (double rate, int oversamplingFactor) noexcept
{
    // What waits keeps its moment, counted at the new rate from here; a rate
    // that gives no moment lands it now.
    const double ratio = std::max (rate, 1.0) / sampleRate;

    // ratio is new rate over old, e.g. 44100 to 88200 gives 2. A NaN fails both comparisons and
    // takes the other branch, which applies every queued change now.
    if (ratio > 0.0 && ratio <= 1.0e6)
    {
        deferred.rebase (deferredClock, ratio);
        deferredClock = 0;
    }
    else
    {
        applyDeferredChanges();
    }

    // reset below zeroes the Trip phase and cycle; they are restored at the end, so preparing does
    // not jump the modulator.
    const double keptPhase = tripPhaseValue;
    const uint64_t keptCycle = tripCycleValue;

    sampleRate = std::max (rate, 1.0);
    // The intervals scale with the factor, so their lengths in time stay the same: at factor 2 the
    // LFO period is 8 samples, snapshots come every 512 and chunks are 128.
    factor = std::clamp (oversamplingFactor, 1, 16);
    lfoInterval = 4 * factor;
    snapshotInterval = 256 * factor;
    chunkSize = 64 * factor;
    compensationPending = true;
    // Resonance snaps to its target instead of gliding after a prepare.
    resonanceSmoothedValue = resonanceTargetValue;

    levelRamps.sampleRate = sampleRate;

    for (int i = 0; i < numBands; ++i)
    {
        // Idle ramps get the 20 ms length at the new rate.
        levelRamps.length[i] = (int32_t) std::floor (sampleRate * (double) 0.02f);
        levelRamps.remaining[i] = -1;

        // A positive time left marks a rise or fall still running.
        if (levelTimeLeft[(size_t) i] > 0.0)
        {
            // A rise or fall was running: carry it on from where it is, over
            // the time it had left, at the new rate.
            const float oldTarget = levelRamps.target[i];
            const float now = levelRamps.current[i];
            levelRamps.current[i] = levelRamps.target[i] = now;
            // The remaining time in whole samples at the new rate, e.g. 0.3 s at 96000 gives
            // 28800.
            levelRamps.length[i] = (int32_t) std::floor (sampleRate * levelTimeLeft[(size_t) i]);

            // current and target were made equal first, so setTarget does not return early and
            // restarts the ramp with step (oldTarget - now) / length.
            if (oldTarget != now)
                levelRamps.setTarget (i, oldTarget);
        }
        else
        {
            // Nothing running: the level sits at its target.
            levelRamps.current[i] = levelRamps.target[i];
            levelTimeLeft[(size_t) i] = 0.0;
        }

        ringRamps.prepare (i, sampleRate, 0.01f);
    }

    // Rebuilt from the times, so process only walks bands with a running rise or fall.
    levelTimesRunning = 0;

    for (int i = 0; i < numBands; ++i)
        if (levelTimeLeft[(size_t) i] > 0.0)
            levelTimesRunning |= uint64_t (1) << i;

    for (auto* b : { &highPass1, &lowPass1, &highPass2, &lowPass2 })
    {
        // Only a changed rate forces every cutoff to be prewarped again.
        if (b->sampleRate != sampleRate)
            b->dirty = allBands;

        b->sampleRate = sampleRate;
        b->frequencyLimit = BandGrid::frequencyLimit (sampleRate);
    }

    inputGain.prepare (sampleRate, 0.01f);
    bankAmount.prepare (sampleRate, 0.01f);
    tripOn.prepare (sampleRate, 0.02f);
    tripIntensity.prepare (sampleRate, 0.02f);
    tripToPan.prepare (sampleRate, 0.02f);
    slopeMix.prepare (sampleRate, 0.01f);
    levelCompensation.prepare (sampleRate, 0.01f);
    tripShape.prepare (sampleRate, 0.02f);
    panOdd.prepare (sampleRate, 0.02f);
    panEven.prepare (sampleRate, 0.02f);
    carrierOffset.prepare (sampleRate, 0.01f);

    tickedShape = tripShape.current;
    tickedPanOdd = panOdd.current;
    tickedPanEven = panEven.current;

    // One-pole coefficients for a 10 ms attack and 150 ms release, e.g. exp (-1 / 480) for the
    // attack at 48000.
    carrierAttack = std::exp (-1.0f / ((float) sampleRate * 0.01f));
    carrierRelease = std::exp (-1.0f / ((float) sampleRate * 0.15f));

    // Coefficients are rebuilt for every band at the new rate before reset clears the states.
    updateBandCoefficients (allBands);
    reset();

    tripPhaseValue = keptPhase;
    tripCycleValue = keptCycle;
}

// Zeroes the Trip phase, cycle, counters and display values and clears all filter states, while
// the level ramps keep their current values.
void BandFilterEngine::reset() noexcept
{
    tripPhaseValue = 0.0;
    tripCycleValue = 0;
    lfoCounterValue = 0;
    snapshotCounter = 0;
    tripPanValue = 0.0f;
    carrierEnvelope = 0.0f;
    tripDepthValue = 0.0f;
    displayTripDepthValue.store (0.0f, std::memory_order_relaxed);
    displayTripPanValue.store (0.0f, std::memory_order_relaxed);

    for (int i = 0; i < numBands; ++i)
    {
        tripLfoValues[i] = 0.5f;
        analysisEnergy[i] = 0.0f;
        displayAnalysisValues[(size_t) i].store (0.0f, std::memory_order_relaxed);
        displayLfoValues[(size_t) i].store (0.5f, std::memory_order_relaxed);
        displayLevelValues[(size_t) i].store (levelRamps.current[i], std::memory_order_relaxed);
    }

    for (auto* b : { &highPass1, &lowPass1, &highPass2, &lowPass2 })
    {
        b->clearStates();

        for (int i = 0; i < numBands; ++i)
            b->recompute (i);
    }

    updateBandCoefficients (allBands);
}

//==============================================================================
void BandFilterEngine::process (float* left, float* right, float* carrierLeft, float* carrierRight, int numSamples) noexcept
{
    // Denormal handling holds only for the lifetime of this guard, that is this call.
    const DenormalGuard denormalGuard;
    // A negative count is treated as an empty block.
    numSamples = std::max (numSamples, 0);

    // Read once per block: a differing mask sends each band's ring ramp towards 1 or 0, and the
    // carrier offset towards 1 only when no band rings.
    const uint64_t requested = ringMaskRequested.load (std::memory_order_relaxed);

    if (requested != ringMaskApplied)
    {
        for (int i = 0; i < numBands; ++i)
            ringRamps.setTarget (i, hasBit (requested, i) ? 1.0f : 0.0f);

        carrierOffset.setTarget (requested == 0 ? 1.0f : 0.0f);
        ringMaskApplied = requested;
    }

    const bool carrierBuffers = carrierLeft != nullptr && carrierRight != nullptr;
    // Carriers are computed while any band rings or a ring or offset ramp still moves, so a
    // fade-out is run to its end; otherwise both carrier buffers are filled with 1.0.
    const bool carriers = carrierBuffers
                          && (requested != 0 || carrierOffset.isRamping() || ringRamps.anyRamping());

    if (carrierBuffers && ! carriers)
    {
        std::fill (carrierLeft, carrierLeft + numSamples, 1.0f);
        std::fill (carrierRight, carrierRight + numSamples, 1.0f);
    }

    // Turns per sample, e.g. 2 Hz at 48000 gives about 4.17e-5; a reversed Trip negates it.
    phaseIncrement = (double) (tripReversed ? -tripSpeedHz : tripSpeedHz) / sampleRate;

    for (int start = 0; start < numSamples;)
    {
        // E.g. 300 samples with a chunk of 64 run as 64, 64, 64, 64 and 44.
        const int length = std::min (chunkSize, numSamples - start);
        // The chunk's offset within this call.
        callPosition = start;

        if (carriers)
            processChunk (left + start, right + start, carrierLeft + start, carrierRight + start, length, true);
        else
            processChunk (left + start, right + start, nullptr, nullptr, length, false);

        // Counts the samples processed since the queued times' origin.
        deferredClock += length;
        snapshotCounter += length;

        // With 64-sample chunks and an interval of 256, every fourth chunk takes a snapshot; the
        // modulo keeps any overshoot for the next one.
        if (snapshotCounter >= snapshotInterval)
        {
            // Broken analysis values are repaired before they are published.
            if (! allFinite (analysisEnergy, numBands))
                clearNonFiniteState();

            takeSnapshot();
            snapshotCounter %= snapshotInterval;
        }

        start += length;
    }

    // The time left of the rises and falls still running.
    if (levelTimesRunning != 0)
    {
        // Each running band's time left drops by the block's length in seconds; bands &= bands - 1
        // drops the lowest set bit, whose index ctz gives.
        const double elapsed = (double) numSamples / sampleRate;

        for (uint64_t bands = levelTimesRunning; bands != 0; bands &= bands - 1)
        {
            const int i = __builtin_ctzll (bands);
            auto& t = levelTimeLeft[(size_t) i];
            t = std::max (0.0, t - elapsed);

            if (t == 0.0)
                levelTimesRunning &= ~(uint64_t (1) << i);
        }
    }

    // Changes due at the end land before the next sample, as they would have
    // with the block cut there; the next call's times start from 0 again
    // once nothing waits.
    applyDeferredChangesDue (deferredClock, 0);

    // Once nothing waits, the queued times' origin can move to the next call's first sample.
    if (deferred.isEmpty())
        deferredClock = 0;

    // Runs after the due level changes so a band whose level reached 0 in this block can return to
    // the grid now.
    applyPendingGridReturns();

    // Whatever broke the states shows in the output or the carrier's
    // envelope (and, at each snapshot, in the analysis); only then are the
    // states looked through.
    if (! (allFinite (left, numSamples) && allFinite (right, numSamples)
           && carrierEnvelope <= std::numeric_limits<float>::max()))
        clearNonFiniteState();
}

// Returns whether filter or envelope states were cleared; a repaired analysis array alone returns
// false.
bool BandFilterEngine::clearNonFiniteState() noexcept
{
    // A non-finite input sample, or one so large that it overflowed on the way
    // (the carrier's power squares it), would stay in the integrators or the
    // envelope for good. The block that carried it is lost; the next one
    // starts from clean states.
    const bool overflowed = highPass1.hasNonFiniteStates() || lowPass1.hasNonFiniteStates()
                         || highPass2.hasNonFiniteStates() || lowPass2.hasNonFiniteStates()
                         || ! (carrierEnvelope <= std::numeric_limits<float>::max());

    // All four banks are cleared together, even if only one held a bad value.
    if (overflowed)
    {
        for (auto* b : { &highPass1, &lowPass1, &highPass2, &lowPass2 })
            b->clearStates();

        carrierEnvelope = 0.0f;
    }

    // Only the bad analysis values are zeroed; the finite ones keep their energy.
    if (! allFinite (analysisEnergy, numBands))
        zeroNonFinite (analysisEnergy, numBands);

    return overflowed;
}

// carriers true requires both carrier pointers to be non-null.
void BandFilterEngine::processChunk (float* left, float* right, float* carrierLeft, float* carrierRight,
                                     int numSamples, bool carriers) noexcept
{
    // Resonance glides per chunk: cheap, and fast enough not to zip.
    if (resonanceTargetValue != resonanceSmoothedValue)
    {
        // Example: 64 samples at 48000 give a decay of exp (-64 / 960), about 0.935 per chunk, a
        // 20 ms time constant.
        const auto decay = (float) std::exp (-(double) numSamples / (sampleRate * 0.02));
        resonanceSmoothedValue = resonanceTargetValue + (resonanceSmoothedValue - resonanceTargetValue) * decay;

        // Within 1e-4 the glide stops, so Q is no longer recomputed every chunk.
        if (std::abs (resonanceSmoothedValue - resonanceTargetValue) < 1.0e-4f)
            resonanceSmoothedValue = resonanceTargetValue;

        // Every band's Q and coefficients are recomputed on each chunk of the glide.
        updateResonance (allBands);
    }

    // A short chunk (a block cut at MIDI events) fills only some lanes of a
    // wide kernel; a narrower one gives the same bits with less work.
    auto* kernelToRun = kernelFunction;

    // Four samples or fewer run the portable kernel; up to eight on the AVX-512 path run the AVX2
    // one.
    if (numSamples <= 4)
        kernelToRun = &bandkernel::processPortable;
   #if KELVANE_BAND_KERNEL_X86
    else if (numSamples <= 8 && kernel == KernelPath::avx512)
        kernelToRun = &bandkernel::processAvx2;
   #endif

    kernelToRun (*this, left, right, carrierLeft, carrierRight, numSamples, carriers);
}

// Each stored value is atomic on its own, with relaxed order; a reader can see bands from two
// different snapshots.
void BandFilterEngine::takeSnapshot() noexcept
{
    // While the modulation is off the editor still previews the shape.
    if (tripDepthValue == 0.0f)
        computeLfoValues (tickedShape);

    for (int i = 0; i < numBands; ++i)
    {
        displayAnalysisValues[(size_t) i].store (analysisEnergy[i], std::memory_order_relaxed);
        displayLfoValues[(size_t) i].store (tripLfoValues[i], std::memory_order_relaxed);
        displayLevelValues[(size_t) i].store (levelRamps.current[i], std::memory_order_relaxed);
    }

    displayTripDepthValue.store (tripDepthValue, std::memory_order_relaxed);
    displayTripPanValue.store (tripPanValue, std::memory_order_relaxed);
}

// A band returns to its grid frequency only once its level target is 0 and its ramp has finished;
// until then it keeps the released note's pitch.
void BandFilterEngine::applyPendingGridReturns() noexcept
{
    if (pendingGridReturn == 0)
        return;

    uint64_t returned = 0;

    for (int i = 0; i < numBands; ++i)
    {
        if (hasBit (pendingGridReturn, i) && levelRamps.target[i] == 0.0f && levelRamps.remaining[i] <= 0)
        {
            noteFrequencies[(size_t) i] = 0.0f;
            retunedBands &= ~(uint64_t (1) << i);
            returned |= uint64_t (1) << i;
        }
    }

    if (returned == 0)
        return;

    // Only the returned bands leave the pending mask and get new coefficients; the others keep
    // waiting for their fade.
    pendingGridReturn &= ~returned;
    compensationPending = true;
    updateBandCoefficients (returned);
    evaluateLevelCompensationIfPending();
}

//==============================================================================
void BandFilterEngine::deferChangesTo (int64_t time) noexcept
{
    // A time before the present clock becomes the clock, so no change is queued behind samples
    // already processed.
    deferring = true;
    deferTime = std::max (time, deferredClock);
}

// False means the caller applies the change itself: either nothing is being deferred, or the queue
// was full and has just been emptied.
bool BandFilterEngine::defer (const DeferredChanges::Change& change) noexcept
{
    if (! deferring)
        return false;

    if (deferred.push (change))
        return true;

    // No room: what waits lands now, before this change, which lands at once
    // too, so no change overtakes an older one. The times keep their origin.
    applyDeferredChangesDue (DeferredChanges::never, 0);
    return false;
}

// Applies everything queued whatever its time and restarts the clock.
void BandFilterEngine::applyDeferredChanges() noexcept
{
    applyDeferredChangesDue (DeferredChanges::never, 0);
    deferredClock = 0;
}

// Applies from the front of the queue while the front's time is at or before time, in the queue's
// order.
void BandFilterEngine::applyDeferredChangesDue (int64_t time, int callOffset) noexcept
{
    for (; ! deferred.isEmpty() && deferred.nextTime() <= time; deferred.pop())
    {
        const auto& change = deferred.front();

        switch (change.kind)
        {
            // The time added back is callOffset samples in seconds.
            case DeferredChanges::Kind::bandLevel:
                // The end of the present call takes the whole call's time off
                // the rise or fall; it started only callOffset samples in.
                if (changeBandLevel (change.band, change.first) && callOffset > 0)
                    levelTimeLeft[(size_t) change.band] += (double) callOffset / sampleRate;
                break;

            // The new times apply to rises and falls started after this change; a running ramp
            // keeps its length.
            case DeferredChanges::Kind::riseFallTimes:
                riseTime = change.first;
                fallTime = change.second;
                break;

            // Compensation is evaluated only if still pending when its time comes.
            case DeferredChanges::Kind::levelCompensation:
                evaluateLevelCompensationIfPending();
                break;
        }
    }
}

// Out-of-range bands are ignored; a deferred change is stamped with deferTime.
void BandFilterEngine::setBandLevel (int band, float level) noexcept
{
    if (band < 0 || band >= numBands)
        return;

    if (! defer ({ deferTime, DeferredChanges::Kind::bandLevel, band, level, 0.0f }))
        changeBandLevel (band, level);
}

// Returns false when the target is unchanged, which also leaves a running ramp alone.
bool BandFilterEngine::changeBandLevel (int band, float level) noexcept
{
    if (level == levelRamps.target[band])
        return false;

    // Above the present level it rises, otherwise falls, measured from current and not from the
    // old target.
    const float time = level > levelRamps.current[band] ? riseTime : fallTime;
    levelRamps.length[band] = (int32_t) std::floor ((double) time * levelRamps.sampleRate);
    levelRamps.setTarget (band, level);
    // Floored to whole samples first so the time left matches the ramp, e.g. rise 0.1 s at 48000
    // gives 4800 samples and 0.1 s.
    levelTimeLeft[(size_t) band] = std::floor ((double) time * sampleRate) / sampleRate;
    levelTimesRunning = levelTimeLeft[(size_t) band] > 0.0 ? (levelTimesRunning | (uint64_t (1) << band))
                                                           : (levelTimesRunning & ~(uint64_t (1) << band));
    compensationPending = true;
    return true;
}

// Any change marks every band for compensation; the Q itself glides towards the target chunk by
// chunk in processChunk.
void BandFilterEngine::setResonance (float resonance) noexcept
{
    if (resonance != resonanceTargetValue)
    {
        compensationPending = true;
        compensationDirty = allBands;
    }

    resonanceTargetValue = resonance;
}

void BandFilterEngine::setInputGain (float gain) noexcept   { inputGain.setTarget (gain); }
void BandFilterEngine::setBankAmount (float amount) noexcept { bankAmount.setTarget (amount); }

// Turning off only fades the second sections out; their states are cleared only when turning on
// from fully off.
void BandFilterEngine::setSteepSlope (bool on) noexcept
{
    // Coming from fully off the second sections hold stale states; start them clean.
    if (on && slopeMix.target == 0.0f && ! slopeMix.isRamping() && slopeMix.current == 0.0f)
    {
        highPass2.clearStates();
        lowPass2.clearStates();
        updateResonance (allBands);
    }

    slopeMix.setTarget (on ? 1.0f : 0.0f);
}

// Clamped to one semitone each way; an unchanged value skips the full recompute.
void BandFilterEngine::setShift (int semitones) noexcept
{
    semitones = std::clamp (semitones, -1, 1);

    if (semitones == shiftSemitones)
        return;

    shiftSemitones = semitones;
    compensationPending = true;
    updateBandCoefficients (allBands);
}

void BandFilterEngine::setPan (float odd, float even) noexcept
{
    panOdd.setTarget (odd);
    panEven.setTarget (even);
    lfoCounterValue = 0;
}

// Switching the grid recomputes all bands; a band holding a note frequency keeps it.
void BandFilterEngine::setMidiGrid (bool on) noexcept
{
    if (on == midiGrid)
        return;

    midiGrid = on;
    compensationPending = true;
    updateBandCoefficients (allBands);
}

// Bits above the bank are masked off; the mask is read and applied at the next process call.
void BandFilterEngine::setRingModBands (uint64_t mask) noexcept
{
    ringMaskRequested.store (mask & allBands, std::memory_order_relaxed);
}

void BandFilterEngine::setRiseFallTimes (float riseSeconds, float fallSeconds) noexcept
{
    // Not a number: the shortest time, which a control never sent also gives.
    const auto seconds = [] (float s) { return std::isnan (s) ? 0.02f : std::clamp (s, 0.02f, 5.0f); };
    // Both times end in 0.02..5 s.
    const float rise = seconds (riseSeconds);
    const float fall = seconds (fallSeconds);

    if (! defer ({ deferTime, DeferredChanges::Kind::riseFallTimes, 0, rise, fall }))
    {
        riseTime = rise;
        fallTime = fall;
    }
}

// A null array counts as every band released.
void BandFilterEngine::setNoteTuning (const float* frequencies, bool midiMode) noexcept
{
    // Nothing retuned and nothing to retune: the usual case outside MIDI Mode.
    if (retunedBands == 0 && pendingGridReturn == 0
        && (frequencies == nullptr || std::all_of (frequencies, frequencies + numBands, [] (float f) { return f == 0.0f; })))
        return;

    uint64_t changed = 0;

    for (int i = 0; i < numBands; ++i)
    {
        const float f = frequencies != nullptr ? frequencies[i] : 0.0f;
        const float old = noteFrequencies[(size_t) i];
        const uint64_t bit = uint64_t (1) << i;

        // A released note keeps its band at the note's pitch until it has faded.
        if (midiMode && midiGrid && f == 0.0f && old > 0.0f && levelRamps.current[i] > 0.0f)
        {
            // The return waits in pendingGridReturn for applyPendingGridReturns once the band's
            // level has reached 0.
            pendingGridReturn |= bit;
            continue;
        }

        // Any other case cancels a waiting return.
        pendingGridReturn &= ~bit;

        if (f != old)
        {
            noteFrequencies[(size_t) i] = f;
            changed |= bit;
            // A frequency of 0 returns the band to its grid.
            retunedBands = f != 0.0f ? (retunedBands | bit) : (retunedBands & ~bit);
        }
    }

    // Only the bands whose frequency changed are recomputed.
    if (changed != 0)
    {
        compensationPending = true;
        updateBandCoefficients (changed);
    }
}

//==============================================================================
void BandFilterEngine::setTrip (bool on, bool reversed, float speed, float shape, float intensity, float toPan) noexcept
{
    // The switch glides through tripOn, while direction changes at once.
    tripOn.setTarget (on ? 1.0f : 0.0f);
    tripReversed = reversed;

    // speed is clamped to 0..1 before trip::freeRateHz maps it.
    tripSpeedHz = kelvane::trip::freeRateHz (std::clamp (speed, 0.0f, 1.0f));

    tripShape.setTarget (std::clamp (shape, 0.0f, 1.0f));
    tripIntensity.setTarget (std::clamp (intensity, 0.0f, 1.0f));
    tripToPan.setTarget (std::clamp (toPan, 0.0f, 1.0f));
    lfoCounterValue = 0;
}

// position counts cycles: 5.25 gives cycle 5 and phase 0.25. Reversed, it is -5.25, whose floor -6
// gives cycle -6 and phase 0.75.
void BandFilterEngine::setLfoPhase (double position) noexcept
{
    // No cycle to take from it: the modulator runs on where it was.
    if (! std::isfinite (position))
        return;

    const double x = tripReversed ? -position : position;
    const double whole = std::floor (x);

    // The cycle count saturates at the int64 range; converting beyond it is undefined.
    constexpr double int64End = 9223372036854775808.0; // 2^63, the first whole number past INT64_MAX
    // Stored as its two's-complement bits, so negative cycles wrap into the unsigned count.
    const int64_t cycle = whole >= int64End ? INT64_MAX
                        : whole < -int64End ? INT64_MIN
                                            : (int64_t) whole;

    tripCycleValue = (uint64_t) cycle;
    tripPhaseValue = x - whole;
    lfoCounterValue = 0;
}

// Zero, negative and NaN all give 0 Hz, since NaN > 0 is false.
void BandFilterEngine::setTripSpeedHz (double hz) noexcept
{
    // A tempo no host means (1e300 bpm) must not overflow the cycle count.
    hz = hz > 0.0 ? std::min (hz, kelvane::trip::maximumSyncedRateHz) : 0.0;

    if (hz != (double) tripSpeedHz)
    {
        tripSpeedHz = (float) hz;
        lfoCounterValue = 0;
    }
}

// The same n always gives the same value, so a cycle's random target repeats when the host jumps
// back to it.
float BandFilterEngine::tripRandom (uint64_t n) noexcept
{
    uint64_t z = n + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    // The top 24 bits over 2^24 - 1 span -1..1: all zero gives -1, all ones gives 1.
    return 2.0f * (float) (z >> 40) / 16777215.0f - 1.0f;
}

void BandFilterEngine::computeTripModulation (float shape, float on, float intensity, float toPan) noexcept
{
    // No pan sway while Trip is off or sent to pan by 0.
    if (on * toPan == 0.0f)
    {
        tripPanValue = 0.0f;
    }
    else
    {
        // Sine at shape 0; at shape 1 a random walk gliding on a raised cosine
        // from this cycle's value to the next one's.
        const auto p = (float) tripPhaseValue;
        const float s = fastmath::sinTurns (p);
        const float a = tripRandom (tripCycleValue);
        const float b = tripRandom (tripCycleValue + 1);
        // sinTurns takes turns, so this is 0.5 - 0.5 cos (pi p): 0 at p = 0, 1 at p = 1; p = 0.5
        // lands halfway between a and b.
        const float w = a + (0.5f - 0.5f * fastmath::sinTurns (0.25f - 0.5f * p)) * (b - a); // cos (pi p)
        const float k = std::clamp (shape, 0.0f, 1.0f);
        // k 0.5 gives half sine and half random walk, scaled by on and toPan.
        tripPanValue = (s + k * (w - s)) * on * toPan;
    }

    tripDepthValue = on * intensity;

    if (tripDepthValue != 0.0f)
        computeLfoValues (shape);

    // Index 0 takes the even bands' pan, index 1 the odd bands'; each sum is clamped to -1..1.
    applyPanPosition (0, std::clamp (tripPanValue + tickedPanEven, -1.0f, 1.0f));
    applyPanPosition (1, std::clamp (tripPanValue + tickedPanOdd, -1.0f, 1.0f));
}

void BandFilterEngine::computeLfoValues (float shape) noexcept
{
    // Shape 0: a wave through the bank; 0.5: odd bands against even ones;
    // 1: the fixed scattered order. The offsets change only with the shape,
    // and so do their sines and cosines.
    if (shape != lfoOffsetShape)
    {
        alignas (16) float offsets[numBands], quarterOn[numBands];

        for (int i = 0; i < numBands; ++i)
        {
            // Example band 3 at shape 0.25: x = 0.0625, g = 0.5, offset 0.0625 + 0.5 * 0.4375 =
            // 0.28125.
            const float g = (i & 1) != 0 ? 0.5f : 0.0f;
            const float x = (float) i / 48.0f;
            offsets[i] = shape <= 0.5f ? x + 2.0f * shape * (g - x)
                                       : g + 2.0f * (shape - 0.5f) * ((float) phaseOrderTable[(size_t) i] / 48.0f - g);
            // A quarter turn on, so sinTurns of it gives the cosine of the offset.
            quarterOn[i] = offsets[i] + 0.25f;
        }

        using F = fastmath::Lanes<4>::F;

        // Four bands per step, so numBands must be a multiple of 4 for the copies to stay inside
        // the arrays.
        for (int i = 0; i < numBands; i += 4)
        {
            F o, q;
            std::memcpy (&o, offsets + i, sizeof (o));
            std::memcpy (&q, quarterOn + i, sizeof (q));
            const F sine = fastmath::sinTurns<4> (o), cosine = fastmath::sinTurns<4> (q);
            std::memcpy (lfoSinOffsets + i, &sine, sizeof (sine));
            std::memcpy (lfoCosOffsets + i, &cosine, sizeof (cosine));
        }

        lfoOffsetShape = shape;
    }

    // sin (2 pi (phase + offset)) by the angle sum: one sine and cosine of the
    // phase per update, the rest is two products per band.
    const float sine = fastmath::sinTurns (fastmath::wrapTurns (tripPhaseValue));
    const float cosine = fastmath::sinTurns (fastmath::wrapTurns (tripPhaseValue + 0.25));

    // 0.5 + 0.5 sin (2 pi (phase + offset)), centred on 0.5 with a swing of 0.5.
    for (int i = 0; i < numBands; ++i)
        tripLfoValues[i] = 0.5f + 0.5f * (sine * lfoCosOffsets[i] + cosine * lfoSinOffsets[i]);

    ++lfoUpdates;
}

// Equal power: position -1 gives left 1 and right 0, 0 gives about 0.707 each, +1 gives left 0 and
// right 1.
void BandFilterEngine::applyPanPosition (int parity, float position) noexcept
{
    if (position == panPosition[(size_t) parity])
        return;

    // A quarter turn from hard left to hard right: cos and sin of (x + 1) pi / 4.
    panPosition[(size_t) parity] = position;
    const float turns = (position + 1.0f) * 0.125f;
    panLeft[(size_t) parity] = fastmath::sinTurns (turns + 0.25f);
    panRight[(size_t) parity] = fastmath::sinTurns (turns);
}

//==============================================================================
void BandFilterEngine::updateBandCoefficients (uint64_t bandMask) noexcept
{
    // Bits above the bank are dropped and the rest are marked for compensation.
    bandMask &= allBands;
    compensationDirty |= bandMask;

    const float limit = BandGrid::frequencyLimit (sampleRate);
    const auto warp = [this, limit] (float hz)
    {
        // Clamped to 1 Hz..limit before tan, e.g. 1000 Hz at 48000 gives tan (pi / 48), about
        // 0.0655.
        const float x = hz < 1.0f ? 1.0f : std::min (hz, limit);
        return std::tan (piF * x / (float) sampleRate);
    };

    for (int i = 0; i < numBands; ++i)
    {
        if (! hasBit (bandMask, i))
            continue;

        const auto b = (size_t) i;
        float centre;

        // A held note wins, then the MIDI grid, then the default grid moved by the shift.
        if (noteFrequencies[b] > 0.0f)
            centre = noteFrequencies[b];
        else if (midiGrid)
            centre = BandGrid::midiGridFrequency (i);
        else
            centre = BandGrid::defaultGridFrequency (i, shiftSemitones);

        centres[b] = centre;
        lowEdges[b] = BandGrid::lowEdge (centre);
        highEdges[b] = BandGrid::highEdge (centre);

        warpedCentres[b] = warp (centre);
        warpedLows[b] = warp (lowEdges[b]);
        warpedHighs[b] = warp (highEdges[b]);

        // The high-passes sit on the low edge and the low-passes on the high edge, each clamped to
        // its bank's limit.
        highPass1.setCutoff (i, std::clamp (lowEdges[b], 1.0f, highPass1.frequencyLimit));
        highPass2.setCutoff (i, std::clamp (lowEdges[b], 1.0f, highPass2.frequencyLimit));
        lowPass1.setCutoff (i, std::clamp (highEdges[b], 1.0f, lowPass1.frequencyLimit));
        lowPass2.setCutoff (i, std::clamp (highEdges[b], 1.0f, lowPass2.frequencyLimit));
    }

    updateResonance (bandMask);
}

// One Q from the smoothed resonance, scaled separately for the first and second sections; the peak
// normalisation uses the second section's Q.
void BandFilterEngine::updateResonance (uint64_t bandMask) noexcept
{
    const double q = BandGrid::resonanceQ ((double) resonanceSmoothedValue);
    const auto q1 = (float) (q * BandGrid::firstSectionFactor);
    const auto q2 = (float) (q * BandGrid::secondSectionFactor);

    for (int i = 0; i < numBands; ++i)
    {
        if (! hasBit (bandMask, i))
            continue;

        highPass1.q[i] = q1;
        highPass1.recompute (i);
        lowPass1.q[i] = q1;
        lowPass1.recompute (i);
        highPass2.q[i] = q2;
        highPass2.recompute (i);
        lowPass2.q[i] = q2;
        lowPass2.recompute (i);

        const auto b = (size_t) i;
        normalisation[i] = BandGrid::peakNormalisation (warpedCentres[b], warpedLows[b], warpedHighs[b], q2);
    }
}

//==============================================================================
bool BandFilterEngine::isKernelPathSupported (KernelPath path) noexcept
{
    // On x86 the processor is asked at run time; elsewhere only the portable path is supported.
    switch (path)
    {
        case KernelPath::portable:
            return true;

       #if defined(__x86_64__) || defined(__i386__)
        case KernelPath::avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2");

        case KernelPath::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f");
       #else
        case KernelPath::avx2:
        case KernelPath::avx512:
            return false;
       #endif
    }

    return false;
}

const char* BandFilterEngine::kernelPathName (KernelPath path) noexcept
{
    switch (path)
    {
        case KernelPath::portable: return "portable";
        case KernelPath::avx2:     return "avx2";
        case KernelPath::avx512:   return "avx512";
    }

    return "?";
}

// An unsupported path returns false and leaves the kernel and compensation functions unchanged;
// both are always switched together.
bool BandFilterEngine::setKernelPath (KernelPath path) noexcept
{
    if (! isKernelPathSupported (path))
        return false;

    switch (path)
    {
        case KernelPath::portable:
            kernelFunction = &bandkernel::processPortable;
            compensationSums = &bandkernel::compensationSumsPortable;
            break;
       #if defined(__x86_64__) || defined(__i386__)
        case KernelPath::avx2:
            kernelFunction = &bandkernel::processAvx2;
            compensationSums = &bandkernel::compensationSumsAvx2;
            break;
        case KernelPath::avx512:
            kernelFunction = &bandkernel::processAvx512;
            compensationSums = &bandkernel::compensationSumsAvx512;
            break;
       #else
        default: return false;
       #endif
    }

    kernel = path;
    return true;
}

//==============================================================================
bool BandFilterEngine::updateLevelCompensationIfPending() noexcept
{
    // Deferred, it is evaluated when its time comes; nothing is evaluated now.
    if (defer ({ deferTime, DeferredChanges::Kind::levelCompensation, 0, 0.0f, 0.0f }))
        return false;

    // Not deferring, or the queue was full and has been flushed first, so it is evaluated now.
    return evaluateLevelCompensationIfPending();
}

bool BandFilterEngine::evaluateLevelCompensationIfPending() noexcept
{
    // Without the steep slope on or fading, the flag stays set and the work waits for a later
    // call.
    if (! compensationPending || ! (slopeMix.target > 0.0f || slopeMix.isRamping()))
        return false;

    updateLevelCompensation();
    compensationPending = false;
    return true;
}

//==============================================================================
namespace
{
    // Guards the display getters, which give 0 for bands out of range.
    bool validBand (int band) noexcept { return band >= 0 && band < BandFilterEngine::numBands; }
}

// Any value other than the first three gives the second low-pass bank.
BandFilterEngine::SectionBank& BandFilterEngine::bank (Section s) noexcept
{
    switch (s)
    {
        case Section::firstHighPass:  return highPass1;
        case Section::firstLowPass:   return lowPass1;
        case Section::secondHighPass: return highPass2;
        case Section::secondLowPass:  break;
    }

    return lowPass2;
}

const BandFilterEngine::SectionBank& BandFilterEngine::bank (Section s) const noexcept
{
    // Shares the mutable lookup; the bank is only returned, never changed here.
    return const_cast<BandFilterEngine*> (this)->bank (s);
}

float BandFilterEngine::displayAnalysis (int band) const noexcept
{
    return validBand (band) ? displayAnalysisValues[(size_t) band].load (std::memory_order_relaxed) : 0.0f;
}

float BandFilterEngine::displayLfo (int band) const noexcept
{
    return validBand (band) ? displayLfoValues[(size_t) band].load (std::memory_order_relaxed) : 0.0f;
}

float BandFilterEngine::displayLevels (int band) const noexcept
{
    return validBand (band) ? displayLevelValues[(size_t) band].load (std::memory_order_relaxed) : 0.0f;
}
}
