/*
 * Implements a two-channel chain of 2x half-band allpass stages whose coefficients and reference
 * latencies are computed once per process and shared by every instance. Each instance keeps
 * per-stage filter states and one buffer per channel, all carved from one allocation made in
 * initProcessing; until that call, both process calls do nothing. The up pass runs stage 0 from
 * the input into its buffer, and each later stage from the previous stage's buffer. The down pass
 * walks back, each stage reading its own buffer and writing into the previous stage's, and stage 0
 * writes the caller's block. A Thiran delay then adds the fractional part that makes the total
 * latency whole.
 */
#include "HalfBandOversampler.h"

#include <array>
#include <cmath>

namespace kelvane
{
// The coefficients of one 2x stage, as JUCE's polyphase IIR stage takes them
// from the filter design: the direct path's allpass coefficients, then the
// delayed path's after its first (the delay itself).
struct HalfBandOversampler::Design
{
    // up filters the upsampling side and down the downsampling side; each list's length is also
    // the number of states per channel that the stage keeps.
    std::vector<float> up, down;

    static std::vector<float> allpassCoefficients (float transitionWidth, float stopbandDecibels)
    {
        const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDecibels);
        std::vector<float> coefficients;

        for (int i = 0; i < structure.directPath.size(); ++i)
            coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);

        // The processing loops give the first half of this list, rounded up, to the direct path
        // and the rest to the delayed path.
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

        return coefficients;
    }

    // Stage n of a chain, with the widths and attenuations of maximum quality.
    explicit Design (int n)
        : up (allpassCoefficients (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n)),
          down (allpassCoefficients (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n))
    {
    }
};

namespace
{
    struct SharedDesigns
    {
        std::vector<std::unique_ptr<HalfBandOversampler::Design>> stages;
        // Of a chain of 1..4 stages, before the integer-latency delay; taken
        // from JUCE's own object so that the reported latency is its value.
        std::array<float, HalfBandOversampler::maximumStages> uncompensatedLatency {};
    };
}

// Made on first use (the first processor's constructor) and kept for the process.
static const SharedDesigns& sharedDesigns()
{
    // A function-local static, so the lambda runs once even if the first calls come from several
    // threads at the same time.
    static const SharedDesigns designs = []
    {
        SharedDesigns d;

        for (int n = 0; n < HalfBandOversampler::maximumStages; ++n)
        {
            d.stages.push_back (std::make_unique<HalfBandOversampler::Design> (n));

            // Built with n + 1 stages, maximum quality and integer latency off, so its reported
            // latency is the raw and possibly fractional one for a chain of that length; the
            // object is only queried.
            juce::dsp::Oversampling<float> reference ((size_t) HalfBandOversampler::numChannels, (size_t) n + 1,
                                                      juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            d.uncompensatedLatency[(size_t) n] = reference.getLatencyInSamples();
        }

        return d;
    }();

    return designs;
}

HalfBandOversampler::HalfBandOversampler (int numStages)
{
    // Out-of-range counts are clamped: 0 gives one stage (factor 2) and 7 gives four (factor 16).
    numStages = juce::jlimit (1, maximumStages, numStages);
    const auto& designs = sharedDesigns();

    stages.resize ((size_t) numStages);

    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        stage.design = designs.stages[n].get();
        stage.upStates.assign (numChannels * stage.design->up.size(), 0.0f);
        stage.downStates.assign (numChannels * stage.design->down.size(), 0.0f);
    }

    // As JUCE's integer latency: the delay that rounds the latency up to whole samples.
    uncompensatedLatency = designs.uncompensatedLatency[(size_t) numStages - 1];
    // Worked example: a latency of 3.25 gives 0.75, which stays, for a total of 4; a latency of
    // 3.7 gives 0.3, which becomes 1.3, for a total of 5.
    fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));

    // A whole latency gives exactly 1 here, and that needs no delay at all.
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
}

HalfBandOversampler::~HalfBandOversampler() = default;

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    return uncompensatedLatency + fractionalDelay;
}

void HalfBandOversampler::initProcessing (size_t maximumSamplesBeforeOversampling)
{
    // Stage n holds 2^(n+1) times the block per channel. For 512 samples and 3 stages, the total
    // is 2 × (1024 + 2048 + 4096) = 14336 floats. A zero maximum still allocates one float.
    size_t total = 0, length = maximumSamplesBeforeOversampling;

    for (size_t n = 0; n < stages.size(); ++n)
    {
        length *= 2;
        total += numChannels * length;
    }

    // Not value-initialised: every sample is written before it is read.
    storage.reset (new float[juce::jmax ((size_t) 1, total)]);

    // Pointers are handed out in stage order, with each channel's run right after the previous
    // one, so they use up exactly the total computed above.
    auto* next = storage.get();
    length = maximumSamplesBeforeOversampling;

    for (auto& stage : stages)
    {
        length *= 2;

        for (auto*& channel : stage.buffer)
        {
            channel = next;
            next += length;
        }
    }

    // Sized for the un-oversampled block, because the delay runs on the caller's output after the
    // last down stage.
    delay.prepare ({ 0.0, (juce::uint32) maximumSamplesBeforeOversampling, (juce::uint32) numChannels });
    delay.setDelay (fractionalDelay);

    // Set before reset, because reset clears stage state only once ready is true.
    ready = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    if (ready)
    {
        for (auto& stage : stages)
        {
            std::fill (stage.upStates.begin(), stage.upStates.end(), 0.0f);
            std::fill (stage.downStates.begin(), stage.downStates.end(), 0.0f);
            std::fill (std::begin (stage.downDelay), std::end (stage.downDelay), 0.0f);
        }
    }

    delay.reset();
}

juce::dsp::AudioBlock<float> HalfBandOversampler::stageSamples (const Stage& stage, size_t numSamples) const noexcept
{
    // Wraps the stage's buffers without copying them. The const_cast lets a const Stage give a
    // writable block, which processSamplesDown needs because it writes into an earlier stage's
    // buffer.
    return juce::dsp::AudioBlock<float> (const_cast<float* const*> (stage.buffer), (size_t) numChannels, numSamples);
}

//==============================================================================
// The arithmetic below is JUCE's stage, operation for operation, so that the
// samples are the same to the bit.
void HalfBandOversampler::processStageUp (Stage& stage, const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto* coeffs = stage.design->up.data();
    const auto numStages = (int) stage.design->up.size();
    // Example: five coefficients give three direct sections and two delayed ones.
    const auto delayedStages = numStages / 2;
    const auto directStages = numStages - delayedStages;
    const auto numSamples = input.getNumSamples();

    for (size_t channel = 0; channel < input.getNumChannels(); ++channel)
    {
        auto* bufferSamples = stage.buffer[channel];
        auto* lv1 = stage.upStates.data() + channel * (size_t) numStages;
        const auto* samples = input.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = samples[i];

            for (auto n = 0; n < directStages; ++n)
            {
                const auto alpha = coeffs[n];
                // Each section is a first-order allpass in cascade: y = alpha·x + s, then s = x −
                // alpha·y.
                const auto output = alpha * x + lv1[n];
                lv1[n] = x - alpha * output;
                x = output;
            }

            // Even outputs come from the direct path and odd ones from the delayed path, both fed
            // the same input sample, so the output is twice the input length.
            bufferSamples[i << 1] = x;

            x = samples[i];

            for (auto n = directStages; n < numStages; ++n)
            {
                const auto alpha = coeffs[n];
                const auto output = alpha * x + lv1[n];
                lv1[n] = x - alpha * output;
                x = output;
            }

            bufferSamples[(i << 1) + 1] = x;
        }
    }

    // Flushes tiny state values to zero once per block, matching the reference arithmetic.
    for (auto& state : stage.upStates)
        juce::dsp::util::snapToZero (state);
}

void HalfBandOversampler::processStageDown (Stage& stage, juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto* coeffs = stage.design->down.data();
    const auto numStages = (int) stage.design->down.size();
    const auto delayedStages = numStages / 2;
    const auto directStages = numStages - delayedStages;
    const auto numSamples = output.getNumSamples();

    for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const auto* bufferSamples = stage.buffer[channel];
        auto* lv1 = stage.downStates.data() + channel * (size_t) numStages;
        auto* samples = output.getChannelPointer (channel);
        auto delayed = stage.downDelay[channel];

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = bufferSamples[i << 1];

            for (auto n = 0; n < directStages; ++n)
            {
                const auto alpha = coeffs[n];
                const auto out = alpha * x + lv1[n];
                lv1[n] = x - alpha * out;
                x = out;
            }

            const auto directOut = x;

            x = bufferSamples[(i << 1) + 1];

            for (auto n = directStages; n < numStages; ++n)
            {
                const auto alpha = coeffs[n];
                const auto out = alpha * x + lv1[n];
                lv1[n] = x - alpha * out;
                x = out;
            }

            // Adds the direct output to the delayed path's output from the previous input pair,
            // which is held across blocks in downDelay, and halves the sum.
            samples[i] = (delayed + directOut) * 0.5f;
            delayed = x;
        }

        stage.downDelay[channel] = delayed;
    }

    for (auto& state : stage.downStates)
        juce::dsp::util::snapToZero (state);
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    if (! ready)
        return {};

    // The input must be no longer than the maximum given to initProcessing, because the buffers
    // were sized for that length.
    processStageUp (stages.front(), input);
    auto block = stageSamples (stages.front(), input.getNumSamples() * 2);

    for (size_t n = 1; n < stages.size(); ++n)
    {
        processStageUp (stages[n], block);
        block = stageSamples (stages[n], block.getNumSamples() * 2);
    }

    return block;
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    if (! ready)
        return;

    // Example: for a 256-sample output and 3 stages this gives 1024, the length of stage 1's
    // buffer, into which stage 2 writes from its own 2048 samples; the value then halves for each
    // earlier stage.
    auto numSamples = output.getNumSamples() << (stages.size() - 1);

    for (size_t n = stages.size() - 1; n > 0; --n)
    {
        auto block = stageSamples (stages[n - 1], numSamples);
        processStageDown (stages[n], block);
        numSamples /= 2;
    }

    processStageDown (stages.front(), output);

    // Skipped when the latency was already whole, since the fractional delay is then zero.
    if (fractionalDelay > 0.0f)
    {
        juce::dsp::ProcessContextReplacing<float> context (output);
        delay.process (context);
    }
}
}
