/*
 * Declares a 48-band reference engine that a test sets up with prepare, runs with process on
 * stereo blocks plus optional carrier buffers, and steers through setters named like the engine's
 * parameters. Each band owns high-pass and low-pass sections, a level ramp and a ring ramp. Shared
 * ramps carry the input gain, bank amount, trip, pan, slope mix and level compensation. Level
 * changes can be held in a DeferredChanges queue and released at a time on the clock. Results are
 * read back through the display and state accessors.
 */
#pragma once

#include "processor/engine/DeferredChanges.h"
#include "processor/engine/LinearRamp.h"

#include <array>
#include <complex>
#include <cstdint>

namespace kelvane
{
// A plain model of the band engine: one band, one channel, one section at a
// time, every formula written out as it reads, no arrays of lanes and no
// reordering. It is slow on purpose and serves as the oracle that the
// vectorised BandFilterEngine must match bit for bit. It has the engine's
// operations under the engine's names so a test can drive both alike.
class ReferenceBandEngine
{
public:
    static constexpr int numBands = 48;
    // Shifting a 64-bit one left by 48 and subtracting one sets bits 0 to 47, one bit per band; an
    // int shift of 48 would overflow.
    static constexpr uint64_t allBands = (uint64_t (1) << numBands) - 1;

    ReferenceBandEngine();

    void prepare (double rate, int oversamplingFactor);
    void reset();
    void process (float* left, float* right, float* carrierLeft, float* carrierRight, int numSamples);

    void setBandLevel (int band, float level);
    void setResonance (float resonance);
    void setInputGain (float gain)    { inputGain.setTarget (gain); }
    void setBankAmount (float amount) { bankAmount.setTarget (amount); }
    void setSteepSlope (bool on);
    void setShift (int semitones);
    void setPan (float odd, float even);
    void setMidiGrid (bool on);
    // Bits at or above 48 are dropped, so a mask with bit 50 set requests no extra band; the
    // request is stored apart from ringApplied.
    void setRingModBands (uint64_t mask) { ringRequested = mask & allBands; }
    void setRiseFallTimes (float rise, float fall);
    void setNoteTuning (const float* frequencies, bool midiMode);
    void setTrip (bool on, bool reversed, float speed, float shape, float intensity, float toPan);
    void setLfoPhase (double position);
    void setTripSpeedHz (double hz);

    // Level changes that wait for a sample of the coming processing: applied
    // right before that sample as if the block were cut there.
    void deferChangesTo (int64_t time)     { deferring = true; deferTime = std::max (time, clock); }
    // Clears only the flag: deferTime keeps its last value until deferChangesTo sets it again.
    void stopDeferring()                   { deferring = false; }
    void applyDeferredChanges();

    void updateBandCoefficients (uint64_t mask);
    void updateResonance (uint64_t mask);
    void computeTripModulation (float shape, float on, float intensity, float toPan);
    void updateLevelCompensation();
    bool updateLevelCompensationIfPending();

    // What the comparison looks at.
    float displayAnalysis (int band) const { return displayAnalysisValues[(size_t) band]; }
    float displayLfo (int band) const      { return displayLfoValues[(size_t) band]; }
    float displayLevels (int band) const   { return displayLevelValues[(size_t) band]; }
    float displayTripDepth() const         { return displayDepth; }
    float displayTripPan() const           { return displayPan; }
    float bandLevelTarget (int band) const { return level[(size_t) band].target; }
    const LinearRamp& levelCompensationRamp() const { return levelCompensation; }
    const LinearRamp& slopeMixRamp() const { return slopeMix; }
    bool isCompensationPending() const     { return compensationPending; }
    uint64_t pendingGridReturns() const    { return pendingGridReturn; }
    double tripPhase() const               { return phase; }
    uint64_t tripCycle() const             { return cycle; }

private:
    // Keeps the state of both channels in s1 and s2, so the ch passed to run must be 0 or 1; each
    // section also carries its own sampleRate, separate from the engine's.
    struct Section
    {
        double sampleRate = 44100.0;
        float frequencyLimit = 0.0f;
        float cutoff = 0.0f;
        float q = 1.0f;
        float g = 0.0f;
        float kPlusG = 0.0f;
        float denominator = 1.0f;
        bool dirty = true;
        float s1[2] = { 0.0f, 0.0f };
        float s2[2] = { 0.0f, 0.0f };

        void setCutoff (float hz);
        void recompute();
        // Runs channel ch; returns the high-pass or the low-pass output.
        float run (float x, int ch, bool highPass);
        void clear();
    };

    void processSample (float& left, float& right, float* carrierLeft, float* carrierRight, bool carriers);
    bool defer (const DeferredChanges::Change& change);
    bool changeBandLevel (int band, float level);
    bool evaluateLevelCompensation();
    void applyDue (int64_t time, int callOffset);
    void computeLfoValues (float shape);
    void setPanPosition (int parity, float position);
    float warp (float hz) const;
    void buildResponseTables();

    double sampleRate = 44100.0;
    int lfoInterval = 4, snapshotInterval = 256, chunkSize = 64;
    int lfoCounter = 0, snapshotCounter = 0;

    float riseTime = 0.02f, fallTime = 0.02f;
    bool midiGrid = false;
    std::array<float, numBands> noteFrequency {};
    uint64_t pendingGridReturn = 0;

    // Two sections of each kind per band; each Section already holds both channels, so the second
    // index is not the channel.
    Section highPass[numBands][2], lowPass[numBands][2];
    std::array<LinearRamp, numBands> level, ring;
    std::array<double, numBands> levelTimeLeft {};

    LinearRamp inputGain, bankAmount, tripOn, tripIntensity, tripToPan, slopeMix,
               levelCompensation, tripShape, panOdd, panEven, carrierOffset;

    std::array<float, numBands> centre {}, lowEdge {}, highEdge {};
    std::array<float, numBands> warpedCentre {}, warpedLow {}, warpedHigh {};
    std::array<float, numBands> normalisation {}, lfo {}, analysis {};
    // Indexed by parity (0 or 1), as setPanPosition takes it; the gains start at about 1/√2 on
    // both sides, so left² + right² comes to 1.
    float panPosition[2] = { 2.0f, 2.0f };
    float panLeft[2] = { 0.70710677f, 0.70710677f };
    float panRight[2] = { 0.70710677f, 0.70710677f };
    std::array<int, numBands> phaseOrder {};

    std::array<float, numBands> displayAnalysisValues {}, displayLfoValues {}, displayLevelValues {};
    float displayDepth = 0.0f, displayPan = 0.0f;

    uint64_t ringRequested = 0, ringApplied = 0;

    double phase = 0.0;
    uint64_t cycle = 0;
    float depth = 0.0f, tripPan = 0.0f;
    float envelope = 0.0f, attack = 0.0f, release = 0.0f;
    float resonanceTarget = 0.45f, resonanceSmoothed = 0.45f;
    float speed = 0.5f;
    int shift = 0;
    bool reversed = false;
    bool compensationPending = true;
    float shapeNow = 0.0f, panOddNow = 0.0f, panEvenNow = 0.0f;

    // Two 64 × 48 tables of complex<double> at 16 bytes per entry come to 49,152 bytes each, about
    // 96 KB together, which makes an instance large for the stack.
    std::complex<double> plain[64][numBands], steep[64][numBands];
    double bin[64] = {};
    double binRate = 0.0;
    // Starts with all 48 band bits set, just as compensationPending starts true.
    uint64_t compensationDirty = allBands;

    DeferredChanges deferred;
    // deferChangesTo never sets deferTime below this clock: with clock at 1000, a requested 900
    // defers to 1000.
    int64_t clock = 0, deferTime = 0;
    bool deferring = false;
};
}
