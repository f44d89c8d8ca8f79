#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace kelvane
{
// Two-channel oversampling by 2, 4, 8 or 16 with half-band polyphase IIR
// stages at maximum quality and integer latency: sample for sample what
// juce::dsp::Oversampling gives with those settings, and the same latency.
//
// What it does differently is what an instance costs: the filter design is
// the same for every instance, so it is done once per process and shared
// read-only; and the stage buffers are always written before they are read,
// so nothing clears them, and the pages a factor never uses stay untouched.
// initProcessing allocates; reset and processing do not.
class HalfBandOversampler
{
public:
    static constexpr int numChannels = 2;
    static constexpr int maximumStages = 4;

    // numStages 1..4: factor 2^numStages.
    explicit HalfBandOversampler (int numStages);
    ~HalfBandOversampler();

    HalfBandOversampler (const HalfBandOversampler&) = delete;
    HalfBandOversampler& operator= (const HalfBandOversampler&) = delete;

    void initProcessing (size_t maximumSamplesBeforeOversampling);
    void reset() noexcept;

    float getLatencyInSamples() const noexcept;
    size_t getOversamplingFactor() const noexcept                  { return (size_t) 1 << stages.size(); }

    // Each down pass reads what the up pass before it wrote, for a block of
    // the same length: always call them in pairs, as the chain does.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    // One stage's filter coefficients, designed once per process and shared.
    struct Design;

private:

    struct Stage
    {
        const Design* design = nullptr;
        std::vector<float> upStates, downStates; // [channel][coefficient]
        float downDelay[numChannels] {};
        float* buffer[numChannels] {};           // factor x the stage's input length, per channel
    };

    void processStageUp (Stage&, const juce::dsp::AudioBlock<const float>& input) noexcept;
    void processStageDown (Stage&, juce::dsp::AudioBlock<float>& output) noexcept;
    juce::dsp::AudioBlock<float> stageSamples (const Stage&, size_t numSamples) const noexcept;

    std::vector<Stage> stages;
    std::unique_ptr<float[]> storage; // every stage's buffers, left unwritten
    float fractionalDelay = 0.0f, uncompensatedLatency = 0.0f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> delay { 8 };
    bool ready = false;
};
}
