/*
 * Implements the three parameter types and the ranges the float one uses. makeRangeForKind turns a
 * range kind into a NormalisableRange; the float parameter maps each normalised host value through
 * it into range units, stores that, and maps it back whenever the host reads. The choice parameter
 * stores an index and the bool parameter a clamped fraction instead. Each setValue drops
 * non-finite input, stores with relaxed ordering and then calls the owner's callback with a name
 * made once and the normalised value. Text conversion goes through function objects that each
 * constructor sets up once.
 */
#include "TavricParameters.h"

#include "ground/NumberText.h"

#include <cmath>

namespace tavric
{
namespace
{
    // Spaces are stripped for the ID only; the display name keeps them, so "Trip Speed" gets the
    // ID "TripSpeed".
    juce::ParameterID makeParameterId (const juce::String& name, int versionHint)
    {
        return { name.removeCharacters (" "), versionHint };
    }

    float squareInDouble (double x)      { return (float) (x * x); }
    float rootInDouble (double x)        { return (float) std::sqrt (x); }

    // Equal ratios per step: 20..20000 at 0.5 gives sqrt (20 * 20000), about 632.5. The inverse
    // returns 0 for zero or negative values, whose logarithm is undefined.
    juce::NormalisableRange<float> logarithmicRange (float start, float end)
    {
        return { start, end,
                 [] (float s, float e, float p) { return std::exp (std::log (s) + p * (std::log (e) - std::log (s))); },
                 [] (float s, float e, float x) { return x <= 0.0f ? 0.0f : (std::log (x) - std::log (s)) / (std::log (e) - std::log (s)); } };
    }

    juce::NormalisableRange<float> linearRange (float start, float end)
    {
        return { start, end,
                 [] (float s, float e, float p) { return s + p * (e - s); },
                 [] (float s, float e, float x) { return (x - s) / (e - s); } };
    }

    juce::NormalisableRange<float> identityRange (float start, float end)
    {
        return { start, end,
                 [] (float, float, float p) { return p; },
                 [] (float, float, float x) { return x; } };
    }

    // Three shapes by where unity falls: wholly at or above 1 is logarithmic, wholly at or below 1
    // is a square law, and a range spanning 1 is split at the middle.
    juce::NormalisableRange<float> gainRange (float s, float e)
    {
        if (s >= 1.0f)
            return logarithmicRange (s, e);

        // The linear position between start and end is squared, so 0..1 at 0.5 gives 0.25; the
        // inverse takes the square root first.
        if (e <= 1.0f)
            return { s, e,
                     [] (float s0, float e0, float p) { return squareInDouble (((double) e0 - s0) * p + s0); },
                     [] (float s0, float e0, float x) { return (float) ((std::sqrt ((double) x) - s0) / ((double) e0 - s0)); } };

        // Unity sits at the middle: square law below it, linear above.
        return { s, e,
                 [] (float s0, float e0, float p)
                 {
                     // With 0..4, 0.25 gives 0.25 and 0.5 gives exactly 1 on the square side; 0.75
                     // gives 3 * 0.5 + 1 = 2.5 on the linear side.
                     if (p <= 0.5f)
                         return squareInDouble ((1.0 - s0) * 2.0 * p + s0);
                     return (e0 - 1.0f) * 2.0f * (p - 0.5f) + 1.0f;
                 },
                 [] (float s0, float e0, float x)
                 {
                     // The inverse splits at unity as well: 2.5 in 0..4 gives 0.5 / 3 * 1.5 + 0.5
                     // = 0.75.
                     if (x <= 1.0f)
                         return (float) ((std::sqrt ((double) x) - s0) * 0.5 / (1.0 - s0));
                     return 0.5f / (e0 - 1.0f) * (x - 1.0f) + 0.5f;
                 } };
    }

    // The framework float parameter's own number of decimals for an interval.
    int decimalsForInterval (float interval)
    {
        if (interval == 0.0f)
            return 7;

        if (std::abs (interval - std::floor (interval)) == 0.0f)
            return 0;

        // Scales to seven decimals and drops trailing zeros: 0.01 becomes 100000, five zeros go,
        // leaving 2 places; 0.25 becomes 2500000, also 2.
        auto v = std::abs (juce::roundToInt (interval * 10000000));
        int places = 7;

        while ((v % 10) == 0 && places > 0)
        {
            --places;
            v /= 10;
        }

        return places;
    }
}

juce::NormalisableRange<float> makeRangeForKind (int rangeKind, float start, float end)
{
    switch (rangeKind)
    {
        // These kinds ignore start and end and keep 0..1 as given, whatever the caller passes.
        case RangeKind::percent:
        case RangeKind::bipolarPercent:
        case RangeKind::stereoWidth:        return identityRange (0.0f, 1.0f);
        case RangeKind::gain:               return gainRange (start, end);
        case RangeKind::logGain:
        case RangeKind::frequency:          return logarithmicRange (start, end);
        // Fourth-power curve: 20..20000 at 0.5 gives 20 + 0.0625 * 19980 = 1268.75, so most of the
        // travel sits at the low end.
        case RangeKind::quarticFrequency:
            return { start, end,
                     [] (float s, float e, float p) { return (float) (s + std::pow ((double) p, 4.0) * ((double) e - s)); },
                     [] (float s, float e, float x) { return (float) std::pow (((double) x - s) / ((double) e - s), 0.25); } };
        case RangeKind::signedLinear:       return linearRange (start, end);
        // Square curve: 0..100 at 0.5 gives 25; the inverse is the square root of the fraction.
        case RangeKind::quadratic:
            return { start, end,
                     [] (float s, float e, float p) { return (float) (s + (double) p * p * ((double) e - s)); },
                     [] (float s, float e, float x) { return rootInDouble (((double) x - s) / ((double) e - s)); } };
        // The pan and step kinds ignore start and end and always span -100..100.
        case RangeKind::panCenter:
        case RangeKind::panDash:
        case RangeKind::signedSteps:        return linearRange (-100.0f, 100.0f);
        case RangeKind::negativeSteps:      return identityRange (-200.0f, 0.0f);
        // An unknown kind falls back to a plain linear start..end range.
        default:                            return linearRange (start, end);
    }
}

//==============================================================================
TavricParameterFloat::TavricParameterFloat (const juce::String& parameterName, int versionHint, float defaultNormalised,
                                            ValueChangedCallback callback, int rangeKind, float start, float end)
    : TavricParameterFloat (parameterName, versionHint, defaultNormalised, makeRangeForKind (rangeKind, start, end),
                            getRangeKindTexts (rangeKind).valueToText, getRangeKindTexts (rangeKind).textToValue,
                            std::move (callback))
{
}

TavricParameterFloat::TavricParameterFloat (const juce::String& parameterName, int versionHint, float defaultNormalised,
                                            juce::NormalisableRange<float> r,
                                            ValueToTextFunction toText, TextToValueFunction fromText,
                                            ValueChangedCallback callback)
    : juce::RangedAudioParameter (makeParameterId (parameterName, versionHint), parameterName),
      range (std::move (r)),
      valueToText (std::move (toText)),
      textToValue (std::move (fromText)),
      onValueChanged (std::move (callback))
{
    // The default is kept in range units, like the value, so both snap to the range the same way.
    defaultValue = map (defaultNormalised);
    value.store (defaultValue);

    // Kinds without texts of their own show and read plain numbers.
    if (! valueToText)
    {
        // The decimal count is worked out once, here; a range with no interval gets seven. A
        // positive maximum length cuts the text and zero or less keeps it whole.
        valueToText = [decimals = decimalsForInterval (range.interval)] (float v, float, int maximumLength)
        {
            const juce::String text (v, decimals);
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        };
    }

    if (! textToValue)
        textToValue = [] (const juce::String& text) { return (float) readLeadingDouble (text); };

    // The callback runs twice in construction: once with the stored default, then again from
    // setValue.
    notify();
    setValue (defaultNormalised);
}

float TavricParameterFloat::map (float normalised) const
{
    // snapToLegalValue keeps the mapped value within start..end and on the interval, if the range
    // has one.
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

float TavricParameterFloat::unmap (float plainValue) const
{
    // No snapping or clamping here; getValueForText clamps before it calls this.
    return range.convertTo0to1 (plainValue);
}

void TavricParameterFloat::notify()
{
    if (onValueChanged)
        onValueChanged (callbackName, getValue());
}

// Computed from the stored range value on each call, so the host sees the snapped value, not the
// exact fraction it set.
float TavricParameterFloat::getValue() const         { return unmap (value.load (std::memory_order_relaxed)); }
float TavricParameterFloat::getDefaultValue() const  { return unmap (defaultValue); }
// The framework's default step count, regardless of range kind.
int TavricParameterFloat::getNumSteps() const        { return juce::AudioProcessor::getDefaultNumParameterSteps(); }

void TavricParameterFloat::setValue (float newValue)
{
    // Not a number, or endless: nothing sensible to set, so the value stays.
    if (! std::isfinite (newValue))
        return;

    value.store (map (newValue), std::memory_order_relaxed);
    notify();
}

juce::String TavricParameterFloat::getText (float normalisedValue, int maximumLength) const
{
    // The text functions get the value in range units plus the normalised value they came from.
    return valueToText (map (normalisedValue), normalisedValue, maximumLength);
}

float TavricParameterFloat::getValueForText (const juce::String& text) const
{
    const float typed = textToValue (text);

    // "nan" typed: no value, so the parameter stays where it is. Infinity,
    // typed or overflowed, clamps to a range end like any value out of range.
    if (std::isnan (typed))
        return getValue();

    // Clamping first keeps out-of-range text at an end: with 20..20000, typing 50000 reads back as
    // 1.
    return unmap (juce::jlimit (range.start, range.end, typed));
}

//==============================================================================
TavricParameterChoice::TavricParameterChoice (const juce::String& parameterName, int versionHint, float defaultNormalised,
                                              ValueChangedCallback callback, juce::StringArray choiceTexts)
    : juce::RangedAudioParameter (makeParameterId (parameterName, versionHint), parameterName),
      choices (std::move (choiceTexts)),
      range (0.0f, (float) (choices.size() - 1),
             [] (float, float e, float p) { return juce::jmin (juce::jmax (p * e, 0.0f), e); },
             [] (float, float e, float x) { return juce::jmin (juce::jmax (x / e, 0.0f), 1.0f); },
             [] (float s, float e, float x) { return (float) juce::roundToInt (juce::jlimit (s, e, x)); }),
      onValueChanged (std::move (callback))
{
    // A single choice would make the last index 0, and the 0..1 inverse divides by it.
    jassert (choices.size() >= 2);
    // The snap function rounds to whole indices: with three choices, 0.3 maps to 0.6 and snaps to
    // 1.
    range.interval = 1.0f;

    // The maximum length is ignored; JUCE's StringArray gives an empty string for an index out of
    // range.
    indexToText = [texts = choices] (int index, int) { return texts[index]; };
    // indexOf matches case-sensitively and gives -1 when nothing matches; getValueForText then
    // clamps that to the first choice.
    textToIndex = [texts = choices] (const juce::String& text) { return texts.indexOf (text); };

    // The default is kept as an index. Unlike the float parameter, construction sends no callback.
    defaultValue = indexForNormalised (defaultNormalised);
    value.store (defaultValue);
}

float TavricParameterChoice::indexForNormalised (float normalised) const
{
    // The normalised value is clamped before mapping, so inputs beyond 0..1 land on the first or
    // last choice.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

void TavricParameterChoice::notify()
{
    if (onValueChanged)
        onValueChanged (callbackName, getValue());
}

// The index divided by the last index: with three choices, index 1 reads back as 0.5.
float TavricParameterChoice::getValue() const         { return range.convertTo0to1 (value.load (std::memory_order_relaxed)); }
float TavricParameterChoice::getDefaultValue() const  { return range.convertTo0to1 (defaultValue); }
// Counts choices, one step per entry.
int TavricParameterChoice::getNumSteps() const        { return choices.size(); }

void TavricParameterChoice::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    value.store (indexForNormalised (newValue), std::memory_order_relaxed);
    notify();
}

juce::String TavricParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    return indexToText ((int) indexForNormalised (normalisedValue), maximumLength);
}

float TavricParameterChoice::getValueForText (const juce::String& text) const
{
    // Unknown text gives -1, which snapping clamps to index 0.
    return range.convertTo0to1 (range.snapToLegalValue ((float) textToIndex (text)));
}

//==============================================================================
TavricParameterBool::TavricParameterBool (const juce::String& parameterName, int versionHint, bool defaultOn,
                                          ValueChangedCallback callback, juce::StringArray labels)
    : juce::RangedAudioParameter (makeParameterId (parameterName, versionHint), parameterName),
      defaultValue (defaultOn ? 1.0f : 0.0f),
      onValueChanged (std::move (callback))
{
    // Stored in normalised form: 0 or 1 at first, then any fraction setValue gives.
    value.store (defaultValue);

    // labels[0] is the off text and labels[1] the on text, for display and for reading back.
    boolToText = [labels] (bool on, int) { return labels[on ? 1 : 0]; };

    juce::StringArray onWords, offWords;

    // The words go through juce::translate, so a localised build also reads them in the current
    // language.
    for (auto* word : { "on", "yes", "true", "enable", "enabled" })
        onWords.add (juce::translate (word));

    for (auto* word : { "off", "no", "false", "disable", "disabled" })
        offWords.add (juce::translate (word));

    onWords.add (labels[1]);
    offWords.add (labels[0]);

    textToBool = [onWords, offWords] (const juce::String& text)
    {
        // Input is lowercased before matching, so "ON" and "Yes" count as on words.
        const auto lower = text.toLowerCase();

        if (onWords.contains (lower))
            return true;

        if (offWords.contains (lower))
            return false;

        // Text that matches no word falls to readLeadingInt: any result other than zero means on.
        return readLeadingInt (lower) != 0;
    };
}

float TavricParameterBool::getValue() const         { return value.load (std::memory_order_relaxed); }
float TavricParameterBool::getDefaultValue() const  { return defaultValue; }

void TavricParameterBool::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Kept as given within 0..1, not rounded: readers compare with 0.5.
    value.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);

    if (onValueChanged)
        onValueChanged (callbackName, getValue());
}

juce::String TavricParameterBool::getText (float normalisedValue, int maximumLength) const
{
    // Same threshold as isOn, so 0.5 and above shows the on label.
    return boolToText (normalisedValue >= 0.5f, maximumLength);
}

float TavricParameterBool::getValueForText (const juce::String& text) const
{
    // Gives exactly 0 or 1, never a fraction.
    return textToBool (text) ? 1.0f : 0.0f;
}
}
