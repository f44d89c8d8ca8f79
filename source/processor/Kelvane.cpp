/*
 * Builds each plug-in instance. The constructor reads the global and product settings, clamps the
 * stored display values, and precomputes every MIDI note's frequency and band for each grid
 * variant. It then creates the parameters, builds the oversamplers, loads the init preset and
 * checks notifications last. Parameter callbacks never touch the engine: they set bits in atomic
 * dirty masks and raise parametersChanged, and the audio thread applies that work at its next
 * block. The band helpers choose whether a band follows its parameter or a level the notes set.
 * The ring-mod helpers keep a masked atomic set and forward it to the engine.
 */
#include "Kelvane.h"

#include "tavric/ParameterTexts.h"
#include "ground/HiddenText.h"

#include <utility>

namespace kelvane
{
using namespace tavric;

namespace
{
    // Index 0 is "off" and 1 is "on", matching the value order of every bool parameter created
    // below.
    const juce::StringArray onOffLabels { "off", "on" };

    // The name of this product's notice on the maker's server.
    juce::String noticeResourceName()
    {
        static constexpr HiddenText hidden ("kelvane");
        return hidden.reveal();
    }
}

Kelvane::Kelvane()
    : TavricProcessor (BusesProperties()
                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      notifications (noticeResourceName())
{
    viewSettings.presetPath = "(Init)";
    setBypassed (false);

    // Both files now: each is read once per instance.
    settings.reloadBothSettings();
    viewSettings.swapMouseButtons = settings.getGlobalBool ("QZ-LHMouse", false);
    viewSettings.accelerateGui = settings.getGlobalBool ("QZ-AccelerateGUI", false);
    // Read here but used only at the end of the constructor, after the init preset has loaded.
    const bool notificationsOn = settings.getGlobalBool ("QZ-pn1", true);

    // A value that is not a number at all falls back to the default.
    auto readClamped = [this] (const char* key, double fallback, double low, double high)
    {
        const double stored = settings.getProductDouble (key, fallback);
        // An infinite value is not clamped; it takes the fallback like NaN. For example, a stored
        // WindowSize of 3.0 becomes 2.0, while a NaN or infinity becomes 1.0.
        return std::isfinite (stored) ? juce::jlimit (low, high, stored) : fallback;
    };

    viewSettings.windowScale = readClamped ("WindowSize", 1.0, 0.5, 2.0);
    viewSettings.displayBrightness = (float) readClamped ("Brightness", 0.0, -0.5, 0.5);
    viewSettings.displayContrast = (float) readClamped ("Contrast", 0.0, -0.5, 0.5);

    // Only records the stored display settings; no job runs.
    if (viewSettings.displayBrightness != 0.0f || viewSettings.displayContrast != 0.0f)
        displayWorker->startUpdate (viewSettings.displayBrightness, viewSettings.displayContrast, {});

    for (int note = 0; note < 128; ++note)
    {
        // The frequency depends only on the note, so it is computed once for all four grid rows.
        noteFrequencies[note] = BandGrid::noteFrequency (note);

        // Shifts -1, 0 and +1 fill rows 0, 1 and 2. For example, note 60 at shift -1 lands in
        // noteBands[0][60].
        for (int shift = -1; shift <= 1; ++shift)
            noteBands[shift + 1][note] = (uint8_t) BandGrid::bandForNote (note, false, shift);

        // Row 3 holds the MIDI grid, which has no shift.
        noteBands[3][note] = (uint8_t) BandGrid::bandForNote (note, true, 0);
    }

    // The parameters must exist before loadInitPreset writes values into them.
    createParameters();

    // Slot i is built with i + 1; setOversampling uses slot index - 1 for choice indices 1 to 4,
    // and index 0 uses no oversampler.
    for (size_t i = 0; i < oversamplers.size(); ++i)
        oversamplers[i] = std::make_unique<HalfBandOversampler> ((int) i + 1);

    loadInitPreset();

    // Last: with notifications on this starts the download thread.
    notifications.checkNotifications (notificationsOn);
}

Kelvane::~Kelvane() = default;

void Kelvane::createParameters()
{
    auto bandCallback = [this] (int band) -> ValueChangedCallback
    {
        // Each callback only marks its band, so it can run on whichever thread writes the
        // parameter.
        return [this, band] (const juce::String&, float) { markBandDirty (band); };
    };

    auto flagCallback = [this] (int flags) -> ValueChangedCallback
    {
        return [this, flags] (const juce::String&, float) { markParametersDirty (flags); };
    };

    auto addFloat = [this] (const juce::String& name, float defaultValue, ValueChangedCallback callback,
                            int kind, float start = 0.0f, float end = 1.0f)
    {
        auto* parameter = new TavricParameterFloat (name, 1, defaultValue, std::move (callback), kind, start, end);
        // addParameter hands ownership to the AudioProcessor; the pointers kept in parameters do
        // not own.
        addParameter (parameter);
        return parameter;
    };

    auto addBool = [this] (const juce::String& name, bool defaultValue, ValueChangedCallback callback)
    {
        auto* parameter = new TavricParameterBool (name, 1, defaultValue, std::move (callback), onOffLabels);
        addParameter (parameter);
        return parameter;
    };

    for (int band = 0; band < numBands; ++band)
        parameters.bandLevelParameters[(size_t) band] = addFloat ("Band " + juce::String (band + 1), 0.5f, bandCallback (band), RangeKind::percent);

    parameters.mixParameter = addFloat ("Mix", 1.0f, {}, RangeKind::percent);
    // The two range ends multiply to about 1.
    parameters.inputParameter = addFloat ("Input", 0.5f, {}, RangeKind::logGain, 0.063096f, 15.848932f);
    parameters.outputParameter = addFloat ("Output", 0.5f, {}, RangeKind::logGain, 0.063096f, 15.848932f);

    // A default of 0.5 selects the middle choice, "OFF". applyParameterChanges maps indices 0 to 2
    // onto shifts -1 to +1.
    parameters.shiftParameter = new TavricParameterChoice ("Shift", 1, 0.5f, flagCallback (shiftChanged), { "-1 ST", "OFF", "+1 ST" });
    addParameter (parameters.shiftParameter);

    parameters.slopeParameter = addBool ("24 dB Oct", false, flagCallback (slopeChanged));
    parameters.resonanceParameter = addFloat ("Resonance", 0.45f, flagCallback (resonanceChanged), RangeKind::percent);

    // Created before Trip Sync: until that exists the texts are the free rates.
    parameters.tripSpeedParameter = new TavricParameterFloat (
        "Trip Speed", 1, 0.18f, juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f),
        [this] (float, float normalised, int) { return syncRateValueToText (normalised, isTripSynced()); },
        [this] (const juce::String& text) { return syncRateTextToValue (text, isTripSynced()); },
        flagCallback (tripChanged));
    addParameter (parameters.tripSpeedParameter);

    parameters.tripShapeParameter = addFloat ("Trip Shape", 0.0f, flagCallback (tripChanged), RangeKind::percent);
    parameters.tripIntensityParameter = addFloat ("Trip Intensity", 0.0f, flagCallback (tripChanged), RangeKind::percent);
    parameters.tripToPanParameter = addFloat ("Trip To Pan", 0.0f, flagCallback (tripChanged), RangeKind::percent);
    parameters.panOddParameter = addFloat ("Pan Odd", 0.5f, flagCallback (panChanged), RangeKind::panDash, -100.0f, 100.0f);
    parameters.panEvenParameter = addFloat ("Pan Even", 0.5f, flagCallback (panChanged), RangeKind::panDash, -100.0f, 100.0f);
    parameters.bandBypassParameter = addBool ("Band Bypass", false, flagCallback (bandBypassChanged));
    parameters.softClipParameter = addBool ("SoftClip", true, {});
    parameters.dspBypassParameter = addBool ("DSPBypass", true, flagCallback (dspBypassChanged));
    parameters.tripOnParameter = addBool ("Trip On", true, flagCallback (tripChanged));
    parameters.tripPhaseParameter = addBool ("Trip Phase", false, flagCallback (tripChanged));
    parameters.ringModParameter = addBool ("RingMod", false, {});
    parameters.tripSyncParameter = addBool ("Trip Sync", false, flagCallback (tripChanged));
    parameters.downsampleParameter = addBool ("Downsample", false, {});
    parameters.midiModeParameter = addBool ("MIDI Mode", false, {});

    // The choice index runs from 0 to 4; processSegment and setOversampling both clamp it to that
    // range.
    parameters.oversamplingParameter = new TavricParameterChoice ("Oversampling", 2, 0.0f, {}, { "OFF", "2X", "4X", "8X", "16X" });
    addParameter (parameters.oversamplingParameter);
}

bool Kelvane::isTripSynced() const
{
    // The null check matters because Trip Speed's text functions can run before Trip Sync is
    // assigned; until then they read as not synced.
    return parameters.tripSyncParameter != nullptr && parameters.tripSyncParameter->getValue() >= 0.5f;
}

//==============================================================================
void Kelvane::markBandDirty (int band)
{
    // Out-of-range bands are dropped, which also keeps the shift below 64 bits.
    if (band < 0 || band >= numBands)
        return;

    dirtyBands.fetch_or (uint64_t (1) << band);
    // The bit is set before the flag, so an audio thread that sees the flag also finds the bit.
    parametersChanged.store (1);
}

float Kelvane::bandValue (int band) const noexcept
{
    // If band 3's bit is set in noteDrivenBands, this returns noteBandLevels[3]; otherwise it
    // returns Band 4's parameter value.
    return (noteDrivenBands & (uint64_t (1) << band)) != 0 ? noteBandLevels[band]
                                                           : parameters.bandLevelParameters[(size_t) band]->getValue();
}

// There is no range check here; the caller must pass a band from 0 to numBands - 1.
void Kelvane::setBandFromNotes (int band, float value) noexcept
{
    // Only a change of the level is work for the engine.
    if (bandValue (band) != value)
    {
        noteDirtyBands |= uint64_t (1) << band;
        notesChanged = true;
    }

    // The level and the driven bit are recorded even when the value is unchanged, so the band
    // follows the notes from now on.
    noteBandLevels[band] = value;
    noteDrivenBands |= uint64_t (1) << band;
}

void Kelvane::markParametersDirty (int flags)
{
    dirtyFlags.fetch_or ((uint32_t) flags);
    parametersChanged.store (1);
}

void Kelvane::setRingModBands (uint64_t mask)
{
    // Bits above numBands are dropped, so neither the engine nor the display sees bands that do
    // not exist.
    mask &= allBandsMask;
    ringModBands.store (mask, std::memory_order_relaxed);
    engine.setRingModBands (mask);
}

void Kelvane::setRingModBand (int band, bool on)
{
    if (band < 0 || band >= numBands)
        return;

    const auto bit = uint64_t (1) << band;
    auto mask = ringModBands.load (std::memory_order_relaxed);
    mask = on ? (mask | bit) : (mask & ~bit);
    setRingModBands (mask);
}

bool Kelvane::isRingModBand (int band) const
{
    // The range test comes first, so a negative band or one of 64 or more is never used as a shift
    // count.
    return band >= 0 && band < numBands
        && (ringModBands.load (std::memory_order_relaxed) & (uint64_t (1) << band)) != 0;
}
}
