/*
 * Declares the three parameter types the processor hands to the host: continuous, choice and
 * on/off. Each keeps its current value in a relaxed atomic of its own units (range units, an
 * index, or a 0..1 fraction) and answers the host in normalised form. Each turns values into text
 * and back through stored function objects. Each reports changes through a callback given at
 * construction, which setValue calls with a name made once.
 */
#pragma once

#include "ParameterTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tavric
{
    // Called from setValue, on whatever thread set the value.
    using ValueChangedCallback = std::function<void (const juce::String& name, float normalisedValue)>;

    // A continuous parameter whose range, mapping and texts come from a range kind.
    class TavricParameterFloat : public juce::RangedAudioParameter
    {
    public:
        // The range kind picks the range and both text functions; start and end matter only to the
        // kinds whose range is built from them.
        TavricParameterFloat (const juce::String& name, int versionHint, float defaultNormalised,
                              ValueChangedCallback callback, int rangeKind, float start, float end);

        // Takes the range directly; either text function may be left empty, and the constructor
        // then puts in plain-number text.
        TavricParameterFloat (const juce::String& name, int versionHint, float defaultNormalised,
                              juce::NormalisableRange<float> range,
                              ValueToTextFunction valueToText, TextToValueFunction textToValue,
                              ValueChangedCallback callback);

        // Normalised form of the stored range value, recomputed on each call.
        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        int getNumSteps() const override;
        juce::String getText (float normalisedValue, int maximumLength) const override;
        float getValueForText (const juce::String& text) const override;
        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

        // Value in range units.
        float get() const noexcept { return value.load (std::memory_order_relaxed); }

        // The default in range units; a loaded init preset moves it.
        void setDefaultPlainValue (float plainValue) noexcept { defaultValue = plainValue; }

        // map goes from 0..1 to range units and snaps to the range; unmap goes back without
        // clamping.
        float map (float normalised) const;
        float unmap (float plainValue) const;

    private:
        void notify();

        juce::NormalisableRange<float> range;
        // Range units, not normalised; relaxed ordering, as nothing else is published alongside
        // it.
        std::atomic<float> value { 0.0f };
        // Plain float, unlike the value: only setDefaultPlainValue and construction write it.
        float defaultValue = 0.0f;
        ValueToTextFunction valueToText;
        TextToValueFunction textToValue;
        ValueChangedCallback onValueChanged;
        const juce::String callbackName { getName (50) }; // made once: setValue runs on the audio thread

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricParameterFloat)
    };

    // A parameter choosing one of a list of texts.
    class TavricParameterChoice : public juce::RangedAudioParameter
    {
    public:
        TavricParameterChoice (const juce::String& name, int versionHint, float defaultNormalised,
                               ValueChangedCallback callback, juce::StringArray choices);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        int getNumSteps() const override;
        bool isDiscrete() const override { return true; }
        juce::String getText (float normalisedValue, int maximumLength) const override;
        float getValueForText (const juce::String& text) const override;
        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

        // The current choice, as the nearest index.
        int getIndex() const noexcept { return juce::roundToInt (value.load (std::memory_order_relaxed)); }
        // Not checked against the list; getDefaultValue divides it by the last index.
        void setDefaultIndex (int index) noexcept { defaultValue = (float) index; }

        // Public so callers can list the options; the range and text lookups hold their own copies
        // taken in the constructor.
        const juce::StringArray choices;

    private:
        float indexForNormalised (float normalised) const;
        void notify();

        juce::NormalisableRange<float> range;
        // The index as a float, whole after every setValue; getIndex rounds in case.
        std::atomic<float> value { 0.0f };
        float defaultValue = 0.0f;
        // Index to text; the maximum length is taken but not applied.
        std::function<juce::String (int index, int maximumLength)> indexToText;
        std::function<int (const juce::String&)> textToIndex;
        ValueChangedCallback onValueChanged;
        const juce::String callbackName { getName (50) }; // made once: setValue runs on the audio thread

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricParameterChoice)
    };

    // An on/off parameter that also understands the usual words for on and off.
    class TavricParameterBool : public juce::RangedAudioParameter
    {
    public:
        TavricParameterBool (const juce::String& name, int versionHint, bool defaultValue,
                             ValueChangedCallback callback, juce::StringArray labels);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        // Two steps: off and on.
        int getNumSteps() const override { return 2; }
        bool isDiscrete() const override { return true; }
        bool isBoolean() const override { return true; }
        juce::String getText (float normalisedValue, int maximumLength) const override;
        float getValueForText (const juce::String& text) const override;
        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

        // Reads the stored fraction against 0.5, matching getText.
        bool isOn() const noexcept { return value.load (std::memory_order_relaxed) >= 0.5f; }
        // Taken as given, without clamping to 0..1.
        void setDefaultNormalised (float normalised) noexcept { defaultValue = normalised; }

    private:
        // Reported to the host only; setValue clamps on its own and never uses it.
        juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
        // The fraction exactly as set within 0..1, not rounded to 0 or 1.
        std::atomic<float> value { 0.0f };
        float defaultValue = 0.0f;
        std::function<juce::String (bool, int maximumLength)> boolToText;
        std::function<bool (const juce::String&)> textToBool;
        ValueChangedCallback onValueChanged;
        const juce::String callbackName { getName (50) }; // made once: setValue runs on the audio thread

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavricParameterBool)
    };

    // The range a float parameter of the given kind uses.
    juce::NormalisableRange<float> makeRangeForKind (int rangeKind, float start, float end);
}
