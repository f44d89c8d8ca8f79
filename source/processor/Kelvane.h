#pragma once

#include "HalfBandOversampler.h"
#include "KelvaneDisplaySnapshot.h"
#include "KelvaneEditorView.h"
#include "KelvaneParameters.h"
#include "engine/BandFilterEngine.h"
#include "engine/DryWetMix.h"
#include "engine/RingModulator.h"
#include "engine/SampleAndHold.h"
#include "engine/SoftClipper.h"
#include "tavric/Playback.h"
#include "tavric/SharedData.h"
#include "tavric/TavricParameters.h"
#include "tavric/TavricProcessor.h"
#include "settings/PluginNotifications.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvane
{
// The attribute that holds a parameter in the settings element.
juce::String parameterAttributeName (const juce::AudioProcessorParameter& parameter);

// The processor the host creates for each instance of the plug-in.
class Kelvane : public tavric::TavricProcessor
{
public:
    // Bits of dirtyFlags: what the audio thread must re-apply at its next block.
    enum DirtyFlag : uint32_t
    {
        bandBypassChanged = 1,
        shiftChanged = 2,
        slopeChanged = 4,
        resonanceChanged = 8,
        tripChanged = 16,
        panChanged = 32,
        dspBypassChanged = 64,
        allFlags = 127
    };

    static constexpr int numBands = KelvaneParameters::numBands;
    static constexpr uint64_t allBandsMask = KelvaneDisplaySnapshot::allBandsMask;

    Kelvane();
    ~Kelvane() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    // The editor layer's editor, on this processor's editor view.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    double getTailLengthSeconds() const override { return 5.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool restoreHostState (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Work handed to the audio thread; safe from any thread.
    void markBandDirty (int band);
    void markParametersDirty (int flags);

    // Bands chosen for ring modulation (message thread).
    void setRingModBands (uint64_t mask);
    void setRingModBand (int band, bool on);
    bool isRingModBand (int band) const;
    uint64_t getRingModBands() const noexcept { return ringModBands.load (std::memory_order_relaxed); }

    //==============================================================================
    // The settings element: the body of presets, the clipboard text and the core
    // of the host state. A preset never switches the effect and skips locked
    // parameters; every apply ends by asking the audio thread for a clean start.
    std::unique_ptr<juce::XmlElement> createSettingsXml();
    void applySettingsXml (const juce::XmlElement* element, bool asPreset);

    void loadPresetFile (const juce::String& path);
    juce::Result savePresetFile (const juce::File& file);

    // The same, with the element amended first (the preset's metadata added):
    // body and amendment go to the disk in one whole-file replacement, so a
    // save that fails leaves the file that was there, or none.
    juce::Result savePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& amend);
    void loadInitPreset();
    juce::File getInitPresetFile() const;

    void copySettingsToClipboard();
    void pasteSettingsFromClipboard();

    //==============================================================================
    // What the editor sees: the parameters, the display snapshot, the view
    // settings (getViewSettings) and the few things it asks the processor to do.
    const KelvaneParameters& getKelvaneParameters() const noexcept { return parameters; }
    KelvaneDisplaySnapshot& getDisplaySnapshot() noexcept { return displaySnapshot; }
    const KelvaneDisplaySnapshot& getDisplaySnapshot() const noexcept { return displaySnapshot; }
    KelvaneEditorView getEditorView() noexcept;

    // The on-screen keyboard's notes, merged into each block under the state's own lock.
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    // Checked once, last in the constructor; the editor reads its list and flag.
    tavric::PluginNotifications& getNotifications() noexcept { return notifications; }

    // The process-wide display-update worker, shared with every other processor.
    tavric::SharedData& getDisplayWorker() noexcept { return *displayWorker; }

private:
    friend struct KelvaneProbe; // tests look inside

    KelvaneParameters parameters;
    juce::MidiKeyboardState keyboardState;

    uint8_t circuitView = 0;

    // The 48-band engine; it publishes its display values through the snapshot.
    BandFilterEngine engine;

    // Dormant: nothing in this product starts it.
    tavric::Playback playback;

    tavric::PluginNotifications notifications;
    std::shared_ptr<tavric::SharedData> displayWorker = tavric::SharedData::getShared();

    // 2x, 4x, 8x and 16x, all built up front so a switch allocates nothing.
    std::array<std::unique_ptr<HalfBandOversampler>, 4> oversamplers;

    std::atomic<uint64_t> ringModBands { 0 };

    // Levels as shown, the Trip, the analysis, the retuned frequencies and the
    // ring-mod set, as the editor reads them.
    KelvaneDisplaySnapshot displaySnapshot { engine, ringModBands };
    KelvaneEditorActions editorActions { *this };

    // Work for the next audio block, raised from any thread.
    std::atomic<uint64_t> dirtyBands { allBandsMask };
    std::atomic<uint32_t> dirtyFlags { allFlags };
    std::atomic<uint8_t> fadeInRequested { 0 };
    std::atomic<uint8_t> noteResetRequested { 0 };

    // The chain; audio thread only.
    void reset (bool full);
    void applyParameterChanges (bool force);
    void processSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs, int numOutputs);
    bool canDeferBandChanges() const noexcept;
    bool takeParameterChanges() noexcept;
    void processOversampled (float* left, float* right, int numSamples);
    void processCore (float* left, float* right, int numSamples);
    void setOversampling (int index);
    bool handleMidiEvent (const uint8_t* data, int size);
    // Notes, pitch bend and the controllers 1, 120 and 123: the events that split a block.
    static bool affectsBands (const uint8_t* data, int size) noexcept;
    void retuneBandsFromNotes();
    void publishRetunedFrequency (int band, float frequency) noexcept;
    uint64_t publishedFrequencies = 0; // bands whose published frequency is not 0

    void updateRamps();
    static bool isFinite (const float* samples, int numSamples) noexcept;
    void recoverFromNonFiniteSamples (float* left, float* right, int numSamples);
    void prepareBuffers (int maximumChunkSize);
    static void clearUsedPart (juce::AudioBuffer<float>& buffer, int& used) noexcept;
    void resetNotes();
    void releaseAllNotes();
    void clearNoteTuning();
    void resetEffectStages();
    void applyMidiModeSwitch();
    void syncTripToHost();
    void createParameters();
    bool isTripSynced() const;

    //==============================================================================
    // Chain state (audio thread).
    // The stages after the band engine, in the order they run.
    LinearRamp inputRamp;
    RingModulator ringModulator;
    SampleAndHold sampleAndHold;
    DryWetMix dryWetMix;
    LinearRamp outputRamp;
    SoftClipper softClipper;

    juce::AudioBuffer<float> carrierBuffer;
    // How far into each channel the dry and carrier buffers may hold samples
    // since they were last cleared. They are sized for 16x but written before
    // they are read, so only what was written is ever cleared: pages the
    // present oversampling never reaches stay untouched.
    int dryBufferUsed = 0, carrierBufferUsed = 0;
    int maximumChunk = 0;
    bool hostBypassActive = false;
    int oversamplingIndex = 0;
    int switchFadeLength = 1, switchFadePosition = 1;

    //==============================================================================
    // Notes (audio thread).
    struct HeldNote
    {
        float velocity = 0.0f;
        uint64_t order = 0;
    };

    HeldNote noteTables[16][128] {};
    uint64_t heldNotes[16][2] {}; // the notes of each channel with a velocity above 0
    uint32_t heldWords = 0;       // bit 2 * channel + word: that word of heldNotes is not 0

    // Each note's frequency and band, worked out once from the band grid: the
    // default grid at shift -1, 0 and +1, then the MIDI grid.
    float noteFrequencies[128] {};
    uint8_t noteBands[4][128] {};
    uint64_t noteOrderCounter = 0;
    float riseControl = 0.02f, fallControl = 0.02f;
    uint64_t heldNoteBands = 0;
    uint64_t noteDirtyBands = 0; // bands the notes set since the last applyParameterChanges
    bool notesChanged = false;   // those bands or a retune wait for it
    int lastShiftIndex = 1;

    // The notes never write the band parameters: those keep the user's own
    // values, which the host shows and a saved state carries. They drive the
    // engine's level of a band instead: every band while MIDI Mode is applied,
    // and outside it the bands notes set, until the user, the host or a load
    // writes that band again. Audio thread only.
    std::atomic<bool> midiModeActive { false };
    uint64_t noteDrivenBands = 0;
    float noteBandLevels[numBands] {};

    // Bands the notes drove when MIDI Mode came on: they stay closed when it ends.
    uint64_t closedAfterMidiMode = 0;

    // The value the engine's level of a band follows: the notes' or the user's.
    float bandValue (int band) const noexcept;

    // A load replaced the band values: a reset before the next block must not
    // close the bands that held notes before it.
    std::atomic<uint8_t> bandsReplacedByLoad { 0 };

    // The notes set a band's level; it reaches the engine at the next applyParameterChanges.
    void setBandFromNotes (int band, float value) noexcept;

    // Controller messages to the keyboard state go through its locked path.
    juce::MidiBuffer keyboardMessage;

    // The host's short messages on their way to the keyboard state when its
    // block also holds long ones, and the strip's own notes of this block;
    // both sized in prepareToPlay.
    static constexpr int keyboardBatchSize = 256;
    juce::MidiBuffer keyboardInput, keyboardEvents;
    void mergeKeyboard (juce::MidiBuffer& midi, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kelvane)
};
}
