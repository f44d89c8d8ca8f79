/*
 * A reference model of a stereo filter-bank engine. Each band runs a high-pass at its lower edge
 * into a low-pass at its upper edge; slopeMix can crossfade in a second, steeper pair. Each band
 * is weighted by a ramped level and a per-band LFO, panned by band parity, summed and
 * soft-clipped, and may also feed ring-weighted carrier outputs. Setters store ramp targets or
 * recompute coefficients at once. Level and rise/fall changes, and level-compensation requests,
 * may instead be queued with a sample time while deferring is set, and applyDue applies them
 * sample by sample inside process. Level compensation compares the summed plain and steep
 * responses over 64 frequency bins to pick a gain for the steep path.
 */
#include "BandFilterEngineReference.h"

#include "processor/engine/FastMath.h"

#include "processor/engine/DenormalGuard.h"

#include <algorithm>
#include <cmath>

namespace kelvane
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    bool bit (uint64_t mask, int i) { return ((mask >> i) & 1u) != 0; }

    // A remaining of -1 marks a ramp that is not moving; the code elsewhere tests remaining > 0 or
    // <= 0 to tell a running ramp.
    void jumpTo (LinearRamp& r, float value)
    {
        r.target = value;
        r.current = value;
        r.remaining = -1;
    }

    // Hashes n to a float in [-1, 1]. The top 24 bits of the mixed value run from 0 to 16777215,
    // so they map to -1 and 1 at the ends. The same n always gives the same value, so each LFO
    // cycle has a fixed random target.
    float splitMixRandom (uint64_t n)
    {
        uint64_t z = n + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        return 2.0f * (float) (z >> 40) / 16777215.0f - 1.0f;
    }
}

//==============================================================================
void ReferenceBandEngine::Section::setCutoff (float hz)
{
    // Only a changed cutoff marks the section dirty, so recompute skips the tan when nothing
    // moved.
    if (hz != cutoff)
    {
        cutoff = hz;
        dirty = true;
    }
}

void ReferenceBandEngine::Section::recompute()
{
    if (dirty)
    {
        // Pre-warped integrator gain tan(pi·cutoff/rate), computed in float in this order. For
        // example, 11025 Hz at 44100 gives tan(pi/4) = 1.
        g = std::tan ((float) (2.0 * pi * (double) cutoff) * (1.0f / (float) sampleRate) * 0.5f);
        dirty = false;
    }

    // q can change without dirty being set, so the damping terms are rebuilt on every call.
    const float k = 1.0f / q;
    kPlusG = k + g;
    denominator = 1.0f + g * k + g * g;
}

float ReferenceBandEngine::Section::run (float x, int ch, bool highPass)
{
    // One trapezoidal state-variable filter step. hp is solved from the two per-channel integrator
    // states, then bp and lp follow, and each state advances by its integrator's input. ch must be
    // 0 or 1.
    const float hp = (x - kPlusG * s1[ch] - s2[ch]) / denominator;
    const float bp = g * hp + s1[ch];
    const float lp = g * bp + s2[ch];
    s1[ch] = bp + g * hp;
    s2[ch] = lp + g * bp;
    return highPass ? hp : lp;
}

void ReferenceBandEngine::Section::clear()
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
}

//==============================================================================
ReferenceBandEngine::ReferenceBandEngine()
{
    for (int i = 0; i < numBands; ++i)
    {
        jumpTo (level[(size_t) i], 0.5f);
        // The float 0.02f lies slightly below 0.02, so 44100 times it floors to 881 samples, not
        // 882.
        level[(size_t) i].length = (int32_t) std::floor (44100.0 * (double) 0.02f);
        jumpTo (ring[(size_t) i], 0.0f);
        lfo[(size_t) i] = 0.5f;
        displayLfoValues[(size_t) i] = 0.5f;
        displayLevelValues[(size_t) i] = 0.5f;
        normalisation[(size_t) i] = 1.0f;
        // Starts as the identity, then is shuffled below.
        phaseOrder[(size_t) i] = i;
    }

    jumpTo (inputGain, 0.01f);
    jumpTo (bankAmount, 1.0f);
    jumpTo (tripOn, 1.0f);
    jumpTo (tripIntensity, 0.0f);
    jumpTo (tripToPan, 0.0f);
    jumpTo (slopeMix, 0.0f);
    jumpTo (levelCompensation, 1.0f);
    jumpTo (tripShape, 0.0f);
    jumpTo (panOdd, 0.0f);
    jumpTo (panEven, 0.0f);
    jumpTo (carrierOffset, 1.0f);

    uint32_t w = 1103515245u;

    // A Fisher–Yates shuffle driven by a fixed-seed linear congruential step, so every instance
    // gets the same band order. j lies in [0, k].
    for (int k = 47; k >= 1; --k)
    {
        w = w * 1664525u + 1013904223u;
        const int j = (int) (w % (uint32_t) (k + 1));
        std::swap (phaseOrder[(size_t) k], phaseOrder[(size_t) j]);
    }

    // Sets ramp rates, filter coefficients and cleared states before any processing.
    prepare (44100.0, 1);
}

void ReferenceBandEngine::prepare (double rate, int factor)
{
    // When the rate ratio is usable, the queued changes are rebased with the elapsed clock and the
    // ratio, and the clock restarts. Otherwise every queued change is applied at once.
    const double ratio = std::max (rate, 1.0) / sampleRate;

    if (ratio > 0.0 && ratio <= 1.0e6)
    {
        deferred.rebase (clock, ratio);
        clock = 0;
    }
    else
    {
        applyDeferredChanges();
    }

    // reset() zeroes the LFO position, so it is saved here and restored at the end; a rate change
    // keeps the LFO where it was.
    const double keptPhase = phase;
    const uint64_t keptCycle = cycle;

    sampleRate = std::max (rate, 1.0);
    // factor scales the LFO update interval, the display snapshot interval and the resonance
    // chunk. For example, factor 2 gives 8, 512 and 128 samples.
    factor = std::clamp (factor, 1, 16);
    lfoInterval = 4 * factor;
    snapshotInterval = 256 * factor;
    chunkSize = 64 * factor;
    compensationPending = true;
    resonanceSmoothed = resonanceTarget;

    for (int i = 0; i < numBands; ++i)
    {
        auto& r = level[(size_t) i];
        r.sampleRate = sampleRate;
        r.length = (int32_t) std::floor (sampleRate * (double) 0.02f);
        r.remaining = -1;

        // A level ramp still running is rebuilt at the new rate over the time it had left. The
        // target is pinned to current, then setTarget restarts the ramp. For example, 0.01 s left
        // at 48000 Hz becomes a 480-sample ramp. A finished ramp snaps to its target.
        if (levelTimeLeft[(size_t) i] > 0.0)
        {
            const float oldTarget = r.target;
            r.target = r.current;
            r.length = (int32_t) std::floor (sampleRate * levelTimeLeft[(size_t) i]);

            if (oldTarget != r.current)
                r.setTarget (oldTarget);
        }
        else
        {
            r.current = r.target;
            levelTimeLeft[(size_t) i] = 0.0;
        }

        ring[(size_t) i].prepare (sampleRate, 0.01f);

        for (int k = 0; k < 2; ++k)
        {
            for (auto* s : { &highPass[i][k], &lowPass[i][k] })
            {
                // Marking dirty only on a real rate change avoids recomputing an unchanged tan.
                if (s->sampleRate != sampleRate)
                    s->dirty = true;

                s->sampleRate = sampleRate;
                // The cutoff ceiling is half of (rate − 2), capped at 22000. At 44100 this gives
                // 22000; at 32000 it gives 15999.
                s->frequencyLimit = std::min (22000.0f, (float) ((sampleRate - 2.0) * 0.5));
            }
        }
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
    shapeNow = tripShape.current;
    panOddNow = panOdd.current;
    panEvenNow = panEven.current;

    // One-pole coefficients for the carrier envelope, with 10 ms attack and 150 ms release time
    // constants; at 44100 Hz the attack is exp(−1/441).
    attack = std::exp (-1.0f / ((float) sampleRate * 0.01f));
    release = std::exp (-1.0f / ((float) sampleRate * 0.15f));

    // The cutoffs are reclamped to the new frequency limits before reset clears the filter states
    // and recomputes g.
    updateBandCoefficients (allBands);
    reset();

    phase = keptPhase;
    cycle = keptCycle;
}

void ReferenceBandEngine::reset()
{
    phase = 0.0;
    cycle = 0;
    lfoCounter = 0;
    snapshotCounter = 0;
    tripPan = 0.0f;
    envelope = 0.0f;
    depth = 0.0f;
    displayDepth = 0.0f;
    displayPan = 0.0f;

    for (int i = 0; i < numBands; ++i)
    {
        lfo[(size_t) i] = 0.5f;
        analysis[(size_t) i] = 0.0f;
        displayAnalysisValues[(size_t) i] = 0.0f;
        displayLfoValues[(size_t) i] = 0.5f;
        displayLevelValues[(size_t) i] = level[(size_t) i].current;

        for (int k = 0; k < 2; ++k)
        {
            highPass[i][k].clear();
            highPass[i][k].recompute();
            lowPass[i][k].clear();
            lowPass[i][k].recompute();
        }
    }

    updateBandCoefficients (allBands);
}

//==============================================================================
void ReferenceBandEngine::setBandLevel (int band, float newLevel)
{
    // defer fails when not deferring or when the queue was full, and then the change happens now.
    if (! defer ({ deferTime, DeferredChanges::Kind::bandLevel, band, newLevel, 0.0f }))
        changeBandLevel (band, newLevel);
}

bool ReferenceBandEngine::changeBandLevel (int band, float newLevel)
{
    auto& r = level[(size_t) band];

    // An unchanged target neither restarts the ramp nor flags compensation. applyDue relies on the
    // false return.
    if (newLevel == r.target)
        return false;

    // The direction is judged against the current value, not the old target. levelTimeLeft stores
    // the ramp length rounded down to whole samples, for example 0.05 s at 44100 Hz → 2205 samples
    // → 0.05 s.
    const float time = newLevel > r.current ? riseTime : fallTime;
    r.length = (int32_t) std::floor ((double) time * r.sampleRate);
    r.setTarget (newLevel);
    levelTimeLeft[(size_t) band] = std::floor ((double) time * sampleRate) / sampleRate;
    compensationPending = true;
    return true;
}

void ReferenceBandEngine::applyDue (int64_t time, int callOffset)
{
    // Applies every queued change whose time is at or before time, in queue order.
    // DeferredChanges::never drains the whole queue.
    while (! deferred.isEmpty() && deferred.nextTime() <= time)
    {
        const auto change = deferred.front();
        deferred.pop();

        if (change.kind == DeferredChanges::Kind::bandLevel)
        {
            // The process call's end takes its whole length off the time left.
            if (changeBandLevel (change.band, change.first) && callOffset > 0)
                levelTimeLeft[(size_t) change.band] += (double) callOffset / sampleRate;
        }
        else if (change.kind == DeferredChanges::Kind::riseFallTimes)
        {
            riseTime = change.first;
            fallTime = change.second;
        }
        else
        {
            // The only other kind queued is a level-compensation request.
            evaluateLevelCompensation();
        }
    }
}

bool ReferenceBandEngine::defer (const DeferredChanges::Change& change)
{
    if (! deferring)
        return false;

    // When push fails the queue is full; the lines below handle that case.
    if (deferred.push (change))
        return true;

    // A full queue: the waiting changes first, then this one, all at once.
    applyDue (DeferredChanges::never, 0);
    return false;
}

void ReferenceBandEngine::applyDeferredChanges()
{
    applyDue (DeferredChanges::never, 0);
    // With the queue empty, sample times start again from zero.
    clock = 0;
}

void ReferenceBandEngine::setResonance (float resonance)
{
    // The filters follow resonanceSmoothed only inside process. Here every band is flagged so its
    // compensation tables are rebuilt.
    if (resonance != resonanceTarget)
    {
        compensationPending = true;
        compensationDirty = allBands;
    }

    resonanceTarget = resonance;
}

void ReferenceBandEngine::setSteepSlope (bool on)
{
    // When the steep stage is fully off and not fading, its states have been frozen since it last
    // ran. Clearing them and reloading q makes switching it on start from silence.
    if (on && slopeMix.target == 0.0f && slopeMix.remaining <= 0 && slopeMix.current == 0.0f)
    {
        for (int i = 0; i < numBands; ++i)
        {
            highPass[i][1].clear();
            lowPass[i][1].clear();
        }

        updateResonance (allBands);
    }

    slopeMix.setTarget (on ? 1.0f : 0.0f);
}

void ReferenceBandEngine::setShift (int semitones)
{
    // shift is clamped to ±1 semitone. It affects only bands on the default grid, that is, with no
    // note frequency and MIDI grid off.
    semitones = std::clamp (semitones, -1, 1);

    if (semitones != shift)
    {
        shift = semitones;
        compensationPending = true;
        updateBandCoefficients (allBands);
    }
}

void ReferenceBandEngine::setPan (float odd, float even)
{
    panOdd.setTarget (odd);
    panEven.setTarget (even);
    // A zero counter makes the next sample recompute the modulation and pan.
    lfoCounter = 0;
}

void ReferenceBandEngine::setMidiGrid (bool on)
{
    if (on != midiGrid)
    {
        midiGrid = on;
        compensationPending = true;
        updateBandCoefficients (allBands);
    }
}

void ReferenceBandEngine::setRiseFallTimes (float rise, float fall)
{
    // NaN becomes 0.02 s; other values are clamped to 0.02–5 s.
    rise = std::isnan (rise) ? 0.02f : std::clamp (rise, 0.02f, 5.0f);
    fall = std::isnan (fall) ? 0.02f : std::clamp (fall, 0.02f, 5.0f);

    if (! defer ({ deferTime, DeferredChanges::Kind::riseFallTimes, 0, rise, fall }))
    {
        riseTime = rise;
        fallTime = fall;
    }
}

void ReferenceBandEngine::setNoteTuning (const float* frequencies, bool midiMode)
{
    uint64_t changed = 0;

    for (int i = 0; i < numBands; ++i)
    {
        const float f = frequencies[i];
        const float old = noteFrequency[(size_t) i];

        // A released note on a still-sounding band keeps its frequency and is marked in
        // pendingGridReturn. process moves the band back to the grid once its level has ramped to
        // 0.
        if (midiMode && midiGrid && f == 0.0f && old > 0.0f && level[(size_t) i].current > 0.0f)
        {
            pendingGridReturn |= uint64_t (1) << i;
            continue;
        }

        pendingGridReturn &= ~(uint64_t (1) << i);

        if (f != old)
        {
            noteFrequency[(size_t) i] = f;
            changed |= uint64_t (1) << i;
        }
    }

    if (changed != 0)
    {
        compensationPending = true;
        updateBandCoefficients (changed);
    }
}

void ReferenceBandEngine::setTrip (bool on, bool isReversed, float normalisedSpeed, float shape, float intensity, float toPan)
{
    tripOn.setTarget (on ? 1.0f : 0.0f);
    reversed = isReversed;
    // Maps 0..1 exponentially onto 0.01–2000 Hz; 0.5 gives sqrt(0.01·2000) ≈ 4.47 Hz.
    speed = std::exp (std::log (0.01f) + (std::log (2000.0f) - std::log (0.01f)) * std::clamp (normalisedSpeed, 0.0f, 1.0f));
    tripShape.setTarget (std::clamp (shape, 0.0f, 1.0f));
    tripIntensity.setTarget (std::clamp (intensity, 0.0f, 1.0f));
    tripToPan.setTarget (std::clamp (toPan, 0.0f, 1.0f));
    lfoCounter = 0;
}

void ReferenceBandEngine::setLfoPhase (double position)
{
    // The integer part goes to cycle and the fraction to phase in [0, 1). For example, reversed
    // 2.25 gives x = −2.25, cycle −3 wrapped as an unsigned value, and phase 0.75.
    const double x = reversed ? -position : position;
    cycle = (uint64_t) (int64_t) std::floor (x);
    phase = x - std::floor (x);
    lfoCounter = 0;
}

void ReferenceBandEngine::setTripSpeedHz (double hz)
{
    if (hz != (double) speed)
    {
        speed = (float) hz;
        lfoCounter = 0;
    }
}

//==============================================================================
float ReferenceBandEngine::warp (float hz) const
{
    // Clamps to [1 Hz, limit], using the same ceiling as the sections, then pre-warps the
    // frequency as Section::recompute does.
    const float limit = std::min (22000.0f, (float) ((sampleRate - 2.0) * 0.5));
    const float x = hz < 1.0f ? 1.0f : std::min (hz, limit);
    return std::tan (3.14159265f * x / (float) sampleRate);
}

void ReferenceBandEngine::updateBandCoefficients (uint64_t mask)
{
    mask &= allBands;
    compensationDirty |= mask;

    for (int i = 0; i < numBands; ++i)
    {
        if (! bit (mask, i))
            continue;

        float c;

        if (noteFrequency[(size_t) i] > 0.0f)
            c = noteFrequency[(size_t) i];
        else if (midiGrid)
            c = 440.0f * std::pow (2.0f, ((float) i * 96.0f / 47.0f + 21.0f - 69.0f) / 12.0f);
        else
            c = std::clamp (55.0f * std::pow (1.125f, (float) i) * std::pow (2.0f, (float) shift / 12.0f), 20.0f, 20000.0f);

        const float e = 1.0606601f;
        centre[(size_t) i] = c;
        // The edges sit a factor e below and above the centre, within 20–20000 Hz. Each section
        // then clamps the cutoff again to its own limit.
        lowEdge[(size_t) i] = std::clamp (c / e, 20.0f, 20000.0f);
        highEdge[(size_t) i] = std::clamp (c * e, 20.0f, 20000.0f);
        warpedCentre[(size_t) i] = warp (c);
        warpedLow[(size_t) i] = warp (lowEdge[(size_t) i]);
        warpedHigh[(size_t) i] = warp (highEdge[(size_t) i]);

        for (int k = 0; k < 2; ++k)
        {
            highPass[i][k].setCutoff (std::clamp (lowEdge[(size_t) i], 1.0f, highPass[i][k].frequencyLimit));
            lowPass[i][k].setCutoff (std::clamp (highEdge[(size_t) i], 1.0f, lowPass[i][k].frequencyLimit));
        }
    }

    updateResonance (mask);
}

void ReferenceBandEngine::updateResonance (uint64_t mask)
{
    // Maps resonance 0..1 logarithmically onto q 0.1..10; 0.5 gives q = 1.
    const double q = std::pow (10.0, (double) resonanceSmoothed * (std::log10 (10.0) - std::log10 (0.1)) + std::log10 (0.1));
    const float q1 = (float) (q * 0.8148f);
    const float q2 = (float) (q * 0.80639994f);

    for (int i = 0; i < numBands; ++i)
    {
        if (! bit (mask, i))
            continue;

        highPass[i][0].q = q1;
        highPass[i][0].recompute();
        lowPass[i][0].q = q1;
        lowPass[i][0].recompute();
        highPass[i][1].q = q2;
        highPass[i][1].recompute();
        lowPass[i][1].q = q2;
        lowPass[i][1].recompute();

        const float c = warpedCentre[(size_t) i], l = warpedLow[(size_t) i], h = warpedHigh[(size_t) i];
        // The magnitudes of the steep stage's high-pass and low-pass at the warped band centre.
        // normalisation inverts their product so that stage passes the centre at unity. A zero or
        // non-finite product falls back to 1.
        const float hp = c * c / std::hypot (l * l - c * c, l * c / q2);
        const float lp = h * h / std::hypot (h * h - c * c, h * c / q2);
        normalisation[(size_t) i] = hp * lp > 0.0f ? 1.0f / (hp * lp) : 1.0f;
    }
}

//==============================================================================
void ReferenceBandEngine::computeTripModulation (float shape, float on, float intensity, float toPan)
{
    // With the trip or its pan amount at zero, the pan modulation stops.
    if (on * toPan == 0.0f)
    {
        tripPan = 0.0f;
    }
    else
    {
        const float p = (float) phase;
        const float s = fastmath::sinTurns (p);
        const float a = splitMixRandom (cycle);
        const float b = splitMixRandom (cycle + 1);
        // A random walk that eases from this cycle's value a to the next cycle's b along a raised
        // cosine. It gives a at phase 0 and b at phase 1, so the steps join across cycles.
        const float w = a + (0.5f - 0.5f * fastmath::sinTurns (0.25f - 0.5f * p)) * (b - a);
        const float k = std::clamp (shape, 0.0f, 1.0f);
        // shape crossfades the pan from a sine at 0 to the random walk at 1.
        tripPan = (s + k * (w - s)) * on * toPan;
    }

    depth = on * intensity;

    // With no depth, the band LFOs are left alone here; process refreshes them at snapshot time
    // for display only.
    if (depth != 0.0f)
        computeLfoValues (shape);

    setPanPosition (0, std::clamp (tripPan + panEvenNow, -1.0f, 1.0f));
    setPanPosition (1, std::clamp (tripPan + panOddNow, -1.0f, 1.0f));
}

void ReferenceBandEngine::computeLfoValues (float shape)
{
    for (int i = 0; i < numBands; ++i)
    {
        const float g = i % 2 == 1 ? 0.5f : 0.0f;
        float offset;

        // Per-band phase offsets. Shape 0 spreads them evenly as i/48, shape 0.5 alternates 0 and
        // 0.5 by parity, and shape 1 uses the shuffled phaseOrder, with linear blends in between.
        if (shape <= 0.5f)
            offset = (float) i / 48.0f + 2.0f * shape * (g - (float) i / 48.0f);
        else
            offset = g + 2.0f * (shape - 0.5f) * ((float) phaseOrder[(size_t) i] / 48.0f - g);

        // sin (2 pi (phase + offset)) by the angle sum, as the engine takes it.
        const float sine = fastmath::sinTurns (fastmath::wrapTurns (phase));
        const float cosine = fastmath::sinTurns (fastmath::wrapTurns (phase + 0.25));
        // sin(a + b) expanded; scaling and offsetting by 0.5 keeps each band's LFO in [0, 1].
        lfo[(size_t) i] = 0.5f + 0.5f * (sine * fastmath::sinTurns (offset + 0.25f) + cosine * fastmath::sinTurns (offset));
    }
}

void ReferenceBandEngine::setPanPosition (int parity, float x)
{
    if (x != panPosition[parity])
    {
        panPosition[parity] = x;
        // Equal-power pan. x = −1 gives left 1 and right 0, x = 0 gives about 0.707 on both sides,
        // and x = 1 gives left 0 and right 1.
        const float turns = (x + 1.0f) * 0.125f;
        panLeft[parity] = fastmath::sinTurns (turns + 0.25f);
        panRight[parity] = fastmath::sinTurns (turns);
    }
}

//==============================================================================
void ReferenceBandEngine::processSample (float& left, float& right, float* carrierLeft, float* carrierRight, bool carriers)
{
    const float gi = inputGain.tick();
    const float sm = slopeMix.tick();
    const float lc = levelCompensation.tick();
    const float ba = bankAmount.tick();
    const float on = tripOn.tick();
    const float ti = tripIntensity.tick();
    const float tp = tripToPan.tick();

    // The phase advances speed/rate per sample, backwards when reversed. Whole turns carry into
    // cycle, so a reversed LFO counts cycle down.
    const double p = phase + (double) (reversed ? -speed : speed) / sampleRate;
    cycle += (uint64_t) (int64_t) std::floor (p);
    phase = p - std::floor (p);

    const float sh = tripShape.tick();
    shapeNow = sh;
    panOddNow = panOdd.tick();
    panEvenNow = panEven.tick();

    // Modulation and pan are recomputed only every lfoInterval samples; the counter runs
    // 0..lfoInterval−1.
    if (lfoCounter == 0)
        computeTripModulation (sh, on, ti, tp);

    lfoCounter = lfoCounter + 1;

    if (lfoCounter == lfoInterval)
        lfoCounter = 0;

    const float xl = left * gi;
    const float xr = right * gi;
    float leftSum = 0.0f, rightSum = 0.0f, carrierLeftSum = 0.0f, carrierRightSum = 0.0f;

    for (int i = 0; i < numBands; ++i)
    {
        float y[2], y12[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = ch == 0 ? xl : xr;
            const float y1 = highPass[i][0].run (x, ch, true);
            y12[ch] = lowPass[i][0].run (y1, ch, false);

            // The steep pair runs only while sm > 0, so its states freeze when it is off. Its
            // output is normalised at the band centre and scaled by levelCompensation before the
            // crossfade.
            if (sm > 0.0f)
            {
                const float y2 = highPass[i][1].run (y12[ch], ch, true);
                const float y24 = lowPass[i][1].run (y2, ch, false);
                y[ch] = y12[ch] + sm * (y24 * normalisation[(size_t) i] * lc - y12[ch]);
            }
            else
            {
                y[ch] = y12[ch];
            }
        }

        // Band gain. At full trip intensity an LFO of 0 silences the band and 1 leaves it
        // unchanged; for example, level 1, bank 1, LFO 0.5 gives 0.25.
        const float G = level[(size_t) i].tick() * 0.5f * ba * (1.0f + on * ti * (lfo[(size_t) i] - 1.0f));

        if (carriers)
        {
            const float rho = ring[(size_t) i].tick();
            carrierLeftSum += G * y[0] * rho;
            carrierRightSum += G * y[1] * rho;
        }

        // A slow one-pole average of the plain path's mean absolute value, used only for display.
        analysis[(size_t) i] = analysis[(size_t) i] * 0.9995f + (std::fabs (y12[0]) + std::fabs (y12[1])) * 0.5f * 0.0005f;

        leftSum += G * y[0] * panLeft[i % 2];
        rightSum += G * y[1] * panRight[i % 2];
    }

    // Dry signal comes in as bankAmount falls. The wet sum is scaled by 1.8, then both are
    // soft-clipped.
    left = fastmath::tanh ((1.0f - ba) * xl + 1.8f * leftSum);
    right = fastmath::tanh ((1.0f - ba) * xr + 1.8f * rightSum);

    if (carriers)
    {
        const float power = (carrierLeftSum * carrierLeftSum + carrierRightSum * carrierRightSum) * 0.5f;
        const float coefficient = power > envelope ? attack : release;
        envelope = (1.0f - coefficient) * power + coefficient * envelope;
        // Automatic carrier gain from the power envelope, kept within 1–10. An envelope of 0.01
        // gives 7; the 1e-6 floor would give 700, so it clamps to 10.
        float a = 0.7f / std::sqrt (std::max (envelope, 1e-6f));
        a = std::min (std::max (a, 1.0f), 10.0f);
        const float co = carrierOffset.tick();
        *carrierLeft = 1.4142135f * fastmath::tanh (a * carrierLeftSum) + co;
        *carrierRight = 1.4142135f * fastmath::tanh (a * carrierRightSum) + co;
    }
}

void ReferenceBandEngine::process (float* left, float* right, float* carrierLeft, float* carrierRight, int numSamples)
{
    // The engine flushes denormals itself; so does its model.
    const DenormalGuard guard;

    // A negative count is treated as an empty call.
    if (numSamples < 0)
        numSamples = 0;

    // Ring requests take effect only at the start of a call. carrierOffset fades in a constant 1
    // when no band is ring-enabled.
    if (ringRequested != ringApplied)
    {
        for (int i = 0; i < numBands; ++i)
            ring[(size_t) i].setTarget (bit (ringRequested, i) ? 1.0f : 0.0f);

        carrierOffset.setTarget (ringRequested == 0 ? 1.0f : 0.0f);
        ringApplied = ringRequested;
    }

    const bool buffers = carrierLeft != nullptr && carrierRight != nullptr;
    bool ringMoving = false;

    for (const auto& r : ring)
        ringMoving = ringMoving || r.remaining > 0;

    // Carriers are computed only while a ring band is on or a ring or offset ramp is still moving.
    // Otherwise supplied buffers are filled with 1.
    const bool carriers = buffers && (ringRequested != 0 || carrierOffset.remaining > 0 || ringMoving);

    if (buffers && ! carriers)
    {
        for (int n = 0; n < numSamples; ++n)
            carrierLeft[n] = carrierRight[n] = 1.0f;
    }

    int done = 0;

    while (done < numSamples)
    {
        const int length = std::min (chunkSize, numSamples - done);

        if (resonanceTarget != resonanceSmoothed)
        {
            // Resonance glides once per chunk. With a 64-sample chunk at 44100 Hz the remaining
            // distance shrinks by exp(−64/882) ≈ 0.930, and it snaps to the target within 1e-4.
            resonanceSmoothed = resonanceTarget + (resonanceSmoothed - resonanceTarget)
                                                      * (float) std::exp (-(double) length / (sampleRate * 0.02));

            if (std::fabs (resonanceSmoothed - resonanceTarget) < 1e-4f)
                resonanceSmoothed = resonanceTarget;

            updateResonance (allBands);
        }

        for (int n = done; n < done + length; ++n)
        {
            // Changes due at this sample are applied before it is processed. Passing n lets a
            // level change account for the part of the call already elapsed.
            applyDue (clock + n, n);
            processSample (left[n], right[n], carriers ? carrierLeft + n : nullptr,
                           carriers ? carrierRight + n : nullptr, carriers);
        }

        snapshotCounter += length;

        // Keeping the remainder holds snapshots on a steady spacing. With depth 0 the LFOs are
        // computed here so the display still shows their shape.
        if (snapshotCounter >= snapshotInterval)
        {
            if (depth == 0.0f)
                computeLfoValues (shapeNow);

            for (size_t i = 0; i < (size_t) numBands; ++i)
            {
                displayAnalysisValues[i] = analysis[i];
                displayLfoValues[i] = lfo[i];
                displayLevelValues[i] = level[i].current;
            }

            displayDepth = depth;
            displayPan = tripPan;
            snapshotCounter = snapshotCounter % snapshotInterval;
        }

        done += length;
    }

    // Each level ramp's time left shrinks by the whole call, floored at 0.
    for (auto& t : levelTimeLeft)
        t = std::max (0.0, t - (double) numSamples / sampleRate);

    applyDue (clock + numSamples, 0);
    // The clock runs on only while queued changes remain, so sample times stay relative to the
    // oldest pending change.
    clock = deferred.isEmpty() ? 0 : clock + numSamples;

    uint64_t returned = 0;

    for (int i = 0; i < numBands; ++i)
    {
        // A band returns to its grid frequency only after its level has fully ramped to 0.
        if (bit (pendingGridReturn, i) && level[(size_t) i].target == 0.0f && level[(size_t) i].remaining <= 0)
        {
            noteFrequency[(size_t) i] = 0.0f;
            pendingGridReturn &= ~(uint64_t (1) << i);
            returned |= uint64_t (1) << i;
        }
    }

    if (returned != 0)
    {
        compensationPending = true;
        updateBandCoefficients (returned);

        // While the steep path is on or fading, compensation is refreshed at once rather than
        // waiting for a request.
        if (slopeMix.target > 0.0f || slopeMix.remaining > 0)
        {
            updateLevelCompensation();
            compensationPending = false;
        }
    }
}

//==============================================================================
void ReferenceBandEngine::buildResponseTables()
{
    if (sampleRate != binRate)
    {
        // 64 bins spaced logarithmically from 20 Hz to fmax, each at the geometric middle of its
        // slice and pre-warped. At 44100 Hz, fmax is 19845.
        const double fmax = std::min (0.45 * sampleRate, 20000.0);
        const double r = fmax / 20.0;

        for (int i = 0; i < 64; ++i)
            bin[i] = std::tan (pi * (20.0 * std::pow (r, (i + 0.5) / 64.0)) / sampleRate);

        binRate = sampleRate;
        compensationDirty = allBands;
    }

    // Uses the resonance target, not the smoothed value, so compensation aims at where the glide
    // ends.
    const double q = std::pow (10.0, 2.0 * (double) resonanceTarget - 1.0);
    const double q1 = q * 0.8148, q2 = q * 0.8064;
    const double limit = std::min (22000.0, (sampleRate - 2.0) * 0.5);

    for (int band = 0; band < numBands; ++band)
    {
        if (! bit (compensationDirty, band))
            continue;

        const float c = warpedCentre[(size_t) band], l = warpedLow[(size_t) band], h = warpedHigh[(size_t) band];
        const float hp = c * c / std::hypot (l * l - c * c, l * c / (float) q2);
        const float lp = h * h / std::hypot (h * h - c * c, h * c / (float) q2);
        const double J = hp * lp > 0.0f ? (double) (1.0f / (hp * lp)) : 1.0;

        const double v = std::tan (pi * std::clamp ((double) lowEdge[(size_t) band], 1.0, limit) / sampleRate);
        const double w = std::tan (pi * std::clamp ((double) highEdge[(size_t) band], 1.0, limit) / sampleRate);

        for (int i = 0; i < 64; ++i)
        {
            const double K = bin[i];
            // Bilinear-domain second-order responses at bin K. plain is one high-pass and low-pass
            // pair, and steep adds the second pair together with the centre normalisation J.
            const auto lowPassResponse = [&] (double Q) { return std::complex<double> (w * w) / std::complex<double> (w * w - K * K, K * w / Q); };
            const auto highPassResponse = [&] (double Q) { return std::complex<double> (-K * K) / std::complex<double> (v * v - K * K, K * v / Q); };
            plain[i][band] = highPassResponse (q1) * lowPassResponse (q1);
            steep[i][band] = plain[i][band] * highPassResponse (q2) * lowPassResponse (q2) * J;
        }
    }

    compensationDirty = 0;
}

void ReferenceBandEngine::updateLevelCompensation()
{
    if (compensationDirty != 0 || sampleRate != binRate)
        buildResponseTables();

    double p12 = 0.0, p24 = 0.0;

    for (int i = 0; i < 64; ++i)
    {
        std::complex<double> s12 = 0.0, s24 = 0.0;

        for (int band = 0; band < numBands; ++band)
        {
            // Sums are weighted by level targets, so the gain matches the levels the ramps are
            // heading to.
            s12 += (double) level[(size_t) band].target * plain[i][band];
            s24 += (double) level[(size_t) band].target * steep[i][band];
        }

        p12 += std::norm (s12);
        p24 += std::norm (s24);
    }

    double gain = 1.0;

    if (p12 > 0.0 && p24 > 0.0)
    {
        // The gain that matches the steep path's power to the plain path's, lowered by 2 dB and
        // held within ±12 dB. For example, p12/p24 = 4 gives 6.02 − 2 = 4.02 dB, so the gain is
        // about 1.589.
        const double c = std::sqrt (p12 / p24) * std::pow (10.0, -0.1);
        double d = std::max (20.0 * std::log10 (c), -100.0);
        d = std::clamp (d, -12.0, 12.0);
        gain = std::pow (10.0, d * 0.05);
    }

    if ((float) gain != levelCompensation.target)
        levelCompensation.setTarget ((float) gain);
}

bool ReferenceBandEngine::updateLevelCompensationIfPending()
{
    // While deferring, the request is queued and evaluated by applyDue, so it reports false now.
    if (defer ({ deferTime, DeferredChanges::Kind::levelCompensation, 0, 0.0f, 0.0f }))
        return false;

    return evaluateLevelCompensation();
}

bool ReferenceBandEngine::evaluateLevelCompensation()
{
    // Works only when something flagged a change and the steep path is on or still fading; the
    // flag clears once it runs.
    if (compensationPending && (slopeMix.target > 0.0f || slopeMix.remaining > 0))
    {
        updateLevelCompensation();
        compensationPending = false;
        return true;
    }

    return false;
}
}
