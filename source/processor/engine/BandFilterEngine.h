#pragma once

#include "BandGrid.h"
#include "DeferredChanges.h"
#include "LinearRamp.h"

#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>

namespace kelvane
{
// Default grid: 55 Hz times 1.125 per band, moved by the shift in semitones
// (clamped to -1..1) and kept within 20 Hz..20 kHz; 0 for a band outside 0..47.
float shiftedBandFrequency (int band, int shiftIndex) noexcept;

// MIDI grid: notes 21 to 117 spread over the 48 bands (band clamped to 0..47).
float bandIndexToFrequency (int band) noexcept;

// The 48-band filter bank: each band a band-pass of one high-pass and one
// low-pass section, optionally doubled for the steep slope, with its own level,
// trip modulation, odd/even panning and a ring-modulation carrier output.
//
// Everything runs on the audio thread except setRingModBands (any thread) and
// the display getters (any thread; relaxed loads). Nothing allocates after
// construction; process() flushes denormals itself.
//
// Per-band state is kept as structures of arrays so the band loop runs as
// vectors; the sums over bands keep their 0..47 order, so every kernel path
// gives the same samples bit for bit.
class BandFilterEngine
{
public:
    static constexpr int numBands = BandGrid::numBands;
    static constexpr uint64_t allBands = (uint64_t (1) << numBands) - 1;
    static constexpr int numCompensationBins = 64;

    enum class Section { firstHighPass, firstLowPass, secondHighPass, secondLowPass };

    // portable: 4 lanes, plain SSE2 on x86-64, runs everywhere. avx2: 8 lanes.
    // avx512: 16 lanes (the AVX-512 foundation). The engine takes the widest
    // the processor has; every path gives the same samples bit for bit.
    enum class KernelPath { portable, avx2, avx512 };

    BandFilterEngine();

    BandFilterEngine (const BandFilterEngine&) = delete;
    BandFilterEngine& operator= (const BandFilterEngine&) = delete;

    //==========================================================================
    void prepare (double sampleRate, int oversamplingFactor) noexcept;
    void reset() noexcept;

    // In place. Carriers are written only when both carrier pointers are given.
    void process (float* left, float* right, float* carrierLeft, float* carrierRight, int numSamples) noexcept;

    //==========================================================================
    void setBandLevel (int band, float level) noexcept;
    void setResonance (float resonance) noexcept;
    void setInputGain (float gain) noexcept;
    void setBankAmount (float amount) noexcept;
    void setSteepSlope (bool on) noexcept;
    void setShift (int semitones) noexcept;
    void setPan (float odd, float even) noexcept;
    void setMidiGrid (bool on) noexcept;
    void setRingModBands (uint64_t mask) noexcept; // any thread
    void setRiseFallTimes (float riseSeconds, float fallSeconds) noexcept;
    void setNoteTuning (const float* frequencies, bool midiMode) noexcept;

    // Until stopDeferring, setBandLevel, setRiseFallTimes and
    // updateLevelCompensationIfPending take effect at sample `time` of the
    // coming processing instead of at once, so a block need not be cut where
    // they happen. Times count from the first process call after the last
    // deferred change took effect and must not go down; prepare carries them
    // over to the new rate. Everything else still changes at once.
    void deferChangesTo (int64_t time) noexcept;
    void stopDeferring() noexcept                        { deferring = false; }
    // Room for this many more deferred changes. When it is full, what waits
    // and the new change take effect at once, in their order.
    int deferredSpace() const noexcept                   { return deferred.space(); }
    // Every deferred change at once, for a stretch the engine does not process.
    void applyDeferredChanges() noexcept;

    // Trip modulator. speed, shape, intensity and toPan are normalised 0..1.
    void setTrip (bool on, bool reversed, float speed, float shape, float intensity, float toPan) noexcept;
    void setLfoPhase (double position) noexcept;
    // Tempo sync: takes the speed when it differs from the present one.
    void setTripSpeedHz (double hz) noexcept;

    //==========================================================================
    void updateBandCoefficients (uint64_t bandMask) noexcept;
    void updateResonance (uint64_t bandMask) noexcept;
    void computeTripModulation (float shape, float on, float intensity, float toPan) noexcept;

    // Level compensation of the steep slope.
    void updateLevelCompensation() noexcept;
    void buildResponseTables() noexcept;
    // The callers' rule: evaluates and clears the pending flag only while the
    // steep path is on or fading. Returns true when it evaluated.
    bool updateLevelCompensationIfPending() noexcept;

    //==========================================================================
    // What the processor reads.
    bool isMidiGrid() const noexcept                     { return midiGrid; }
    float tripSpeed() const noexcept                     { return tripSpeedHz; }
    double getSampleRate() const noexcept                { return sampleRate; }
    int getOversamplingFactor() const noexcept           { return factor; }
    uint64_t ringModBands() const noexcept               { return ringMaskRequested.load (std::memory_order_relaxed); }

    // Display snapshot, refreshed every 256 host-rate samples (any thread).
    float displayAnalysis (int band) const noexcept;
    float displayLfo (int band) const noexcept;
    float displayLevels (int band) const noexcept;
    float displayTripDepth() const noexcept              { return displayTripDepthValue.load (std::memory_order_relaxed); }
    float displayTripPan() const noexcept                { return displayTripPanValue.load (std::memory_order_relaxed); }

    // The fixed scatter of the bands the trip's third shape uses (a
    // permutation of 0..47, the same in every instance); 0 outside 0..47.
    // The editor draws the shape's preview from it.
    int phaseOrder (int band) const noexcept
    {
        return band >= 0 && band < numBands ? phaseOrderTable[(size_t) band] : 0;
    }

    // rnd(n) of the pan's random walk: top 24 bits of SplitMix64 seeded with n, as -1..1.
    static float tripRandom (uint64_t n) noexcept;

    //==========================================================================
    // Kernel selection (chosen from the CPU at construction).
    static bool isKernelPathSupported (KernelPath) noexcept;
    static const char* kernelPathName (KernelPath) noexcept;
    bool setKernelPath (KernelPath) noexcept;
    KernelPath kernelPath() const noexcept               { return kernel; }

private:
    friend struct BandKernel;
    friend struct BandFilterEngineProbe; // tests look inside

    // Ticked controls of one sample, shared by all bands.
    struct SampleControls
    {
        float inputGain, slopeMix, levelCompensation, bankAmount, tripOn, tripIntensity;
    };

    // One kind of section for all 48 bands, as arrays.
    struct alignas (64) SectionBank
    {
        float g[numBands];
        float kPlusG[numBands];
        float denominator[numBands];
        float s1Left[numBands];
        float s1Right[numBands];
        float s2Left[numBands];
        float s2Right[numBands];
        float cutoff[numBands];
        float q[numBands];
        uint64_t dirty;
        double sampleRate;
        float frequencyLimit;

        void setCutoff (int band, float hz) noexcept;
        void recompute (int band) noexcept;
        void clearStates() noexcept;
        bool hasNonFiniteStates() const noexcept;
    };

    // LinearRamps for all 48 bands, as arrays; the same arithmetic as LinearRamp.
    struct alignas (64) RampBank
    {
        float current[numBands];
        float target[numBands];
        float step[numBands];
        int32_t remaining[numBands];
        int32_t length[numBands];
        double sampleRate;

        void setTarget (int band, float newTarget) noexcept;
        void prepare (int band, double rate, float timeSeconds) noexcept;
        bool anyRamping() const noexcept
        {
            int32_t highest = 0;

            for (int i = 0; i < numBands; ++i)
                highest = highest > remaining[i] ? highest : remaining[i];

            return highest > 0;
        }
    };

    using KernelFunction = void (*) (BandFilterEngine&, float*, float*, float*, float*, int, bool) noexcept;

    template <bool RampsMoving>
    SampleControls beginSample() noexcept;
    bool defer (const DeferredChanges::Change&) noexcept;
    bool changeBandLevel (int band, float level) noexcept;
    bool evaluateLevelCompensationIfPending() noexcept;
    // The deferred changes due at or before sample `time`, `callOffset` samples
    // into the present process call.
    void applyDeferredChangesDue (int64_t time, int callOffset) noexcept;
    bool anySharedRampMoving() const noexcept;
    void processChunk (float* left, float* right, float* carrierLeft, float* carrierRight, int numSamples, bool carriers) noexcept;
    void takeSnapshot() noexcept;
    void computeLfoValues (float shape) noexcept;
    void applyPanPosition (int parity, float position) noexcept;
    void applyPendingGridReturns() noexcept;
    void updateBinTable() noexcept;
    bool clearNonFiniteState() noexcept;
    SectionBank& bank (Section) noexcept;
    const SectionBank& bank (Section) const noexcept;

    //==========================================================================
    // Hot state first, in the order the kernel walks it.
    SectionBank highPass1, lowPass1, highPass2, lowPass2;
    RampBank levelRamps, ringRamps;

    alignas (64) float normalisation[numBands];
    alignas (64) float tripLfoValues[numBands];
    uint32_t lfoUpdates = 0; // counts every change of tripLfoValues
    alignas (64) float lfoSinOffsets[numBands] {}, lfoCosOffsets[numBands] {};
    float lfoOffsetShape = -1.0f; // the shape the offsets' sines were made for; none yet
    alignas (64) float analysisEnergy[numBands];

    // Gained band outputs of a short run of samples, summed afterwards in band
    // order across the samples of the run: [left, right, carrier left,
    // carrier right][sample][band]; the carrier rows only while ring gains move.
    alignas (64) float contributions[4][16][numBands];

    // The band levels of each sample of a run while they move, [sample][band].
    alignas (64) float levelRows[16][numBands];

    int64_t deferredClock = 0; // samples processed since the deferred times' origin, at the present chunk
    int callPosition = 0;      // samples of the present process call before the present chunk

    LinearRamp inputGain, bankAmount, tripOn, tripIntensity, tripToPan, slopeMix,
               levelCompensation, tripShape, panOdd, panEven, carrierOffset;

    KernelFunction kernelFunction = nullptr;
    void (*compensationSums) (const BandFilterEngine&, double&, double&) noexcept = nullptr;
    KernelPath kernel = KernelPath::portable;

    double sampleRate = 44100.0;
    double tripPhaseValue = 0.0;
    double phaseIncrement = 0.0; // (+-speed) / rate, the same for every sample of a block
    uint64_t tripCycleValue = 0;
    int factor = 1, lfoInterval = 4, snapshotInterval = 256, chunkSize = 64;
    int lfoCounterValue = 0, snapshotCounter = 0;
    float tripDepthValue = 0.0f, tripPanValue = 0.0f;
    float carrierEnvelope = 0.0f, carrierAttack = 0.0f, carrierRelease = 0.0f;
    float resonanceTargetValue = 0.45f, resonanceSmoothedValue = 0.45f;
    float tripSpeedHz = 0.5f;
    float tickedShape = 0.0f, tickedPanOdd = 0.0f, tickedPanEven = 0.0f;
    bool tripReversed = false;

    // Cold state.
    float riseTime = 0.02f, fallTime = 0.02f;
    bool midiGrid = false;
    bool compensationPending = true;
    int shiftSemitones = 0;
    uint64_t pendingGridReturn = 0;
    uint64_t retunedBands = 0; // bands whose note frequency is not 0
    uint64_t ringMaskApplied = 0;
    std::atomic<uint64_t> ringMaskRequested { 0 };

    DeferredChanges deferred;
    int64_t deferTime = 0;
    bool deferring = false;

    std::array<float, numBands> noteFrequencies {};
    std::array<double, numBands> levelTimeLeft {};
    uint64_t levelTimesRunning = 0; // bands whose levelTimeLeft is above 0
    std::array<float, numBands> centres {}, lowEdges {}, highEdges {};
    std::array<float, numBands> warpedCentres {}, warpedLows {}, warpedHighs {};
    std::array<float, 2> panPosition { 2.0f, 2.0f };
    std::array<float, 2> panLeft { 0.70710677f, 0.70710677f }, panRight { 0.70710677f, 0.70710677f };
    std::array<int32_t, numBands> phaseOrderTable {};

    std::array<std::atomic<float>, numBands> displayAnalysisValues, displayLfoValues, displayLevelValues;
    std::atomic<float> displayTripDepthValue { 0.0f }, displayTripPanValue { 0.0f };

    // Level compensation: band responses at 64 log-spaced bins, [bin][band].
    // Real and imaginary parts kept apart, [band][bin], so the sums run as vectors over the bins.
    struct ResponseTable
    {
        alignas (64) double re[numBands][numCompensationBins];
        alignas (64) double im[numBands][numCompensationBins];
    };

    // 96 KiB that only the steep slope reads: left unwritten until its first
    // evaluation fills every column (all columns start dirty), so an instance
    // that never uses it never touches these pages.
    ResponseTable plainResponse, steepResponse;
    std::array<double, numCompensationBins> bins {};
    double binSampleRate = 0.0;
    uint64_t compensationDirty = allBands;
};

//==============================================================================
// Once per sample, before the bands: the shared ramps, the trip phase and,
// every LFO interval, the trip modulation. Inline so the kernels take it in.
// While no shared ramp moves a tick only returns the target, so the kernels
// read the targets directly then.
template <bool RampsMoving>
inline __attribute__((always_inline)) BandFilterEngine::SampleControls BandFilterEngine::beginSample() noexcept
{
    const auto next = [] (LinearRamp& r) { return RampsMoving ? r.tick() : r.target; };

    SampleControls c;
    c.inputGain = next (inputGain);
    c.slopeMix = next (slopeMix);
    c.levelCompensation = next (levelCompensation);
    c.bankAmount = next (bankAmount);
    c.tripOn = next (tripOn);
    c.tripIntensity = next (tripIntensity);
    const float toPan = next (tripToPan);

    const double p = tripPhaseValue + phaseIncrement;
    const double whole = std::floor (p);
    tripCycleValue += (uint64_t) (int64_t) whole;
    tripPhaseValue = p - whole;

    tickedShape = next (tripShape);
    tickedPanOdd = next (panOdd);
    tickedPanEven = next (panEven);

    if (lfoCounterValue == 0)
        computeTripModulation (tickedShape, c.tripOn, c.tripIntensity, toPan);

    if (++lfoCounterValue >= lfoInterval)
        lfoCounterValue = 0;

    return c;
}

inline bool BandFilterEngine::anySharedRampMoving() const noexcept
{
    return inputGain.isRamping() || slopeMix.isRamping() || levelCompensation.isRamping()
        || bankAmount.isRamping() || tripOn.isRamping() || tripIntensity.isRamping()
        || tripToPan.isRamping() || tripShape.isRamping() || panOdd.isRamping() || panEven.isRamping();
}
}
