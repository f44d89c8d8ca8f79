/*
 * Tests the tavric parameter classes through JUCE's parameter interface. The float parameter maps
 * a normalised value through a range kind chosen by number, the choice parameter snaps to the
 * nearest of its labels, and the bool keeps fractional values while reading words, labels and
 * numbers. CallCounter records each value-changed callback: two on constructing a float, none on
 * constructing a choice or bool, one per accepted setValue. Shared tests check that non-finite
 * values and texts leave a parameter where it was, that huge values clamp to the ends, and that
 * concurrent setValue calls leave getValue finite.
 */
#include "processor/tavric/TavricParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>


using namespace tavric;

namespace
{
    // Records how often the callback ran and the last name and value it received; the lambda
    // captures this, so a counter must outlive every parameter holding its callback.
    struct CallCounter
    {
        int calls = 0;
        juce::String lastName;
        float lastValue = -1.0f;

        ValueChangedCallback callback()
        {
            return [this] (const juce::String& name, float value)
            {
                ++calls;
                lastName = name;
                lastValue = value;
            };
        }
    };
}

TEST (TavricParameterFloat, IdDropsSpacesAndKeepsTheVersionHint)
{
    TavricParameterFloat parameter ("24 dB Oct", 2, 0.5f, {}, RangeKind::percent, 0.0f, 1.0f);
    // The ID is the name with its spaces removed.
    EXPECT_EQ (parameter.getParameterID(), "24dBOct");
    EXPECT_EQ (parameter.getVersionHint(), 2);
    EXPECT_EQ (parameter.getName (100), "24 dB Oct");
    EXPECT_EQ (parameter.getLabel(), "");
    EXPECT_TRUE (parameter.isAutomatable());
    EXPECT_FALSE (parameter.isMetaParameter());
    // 0x7fffffff is JUCE's default step count for a continuous parameter.
    EXPECT_EQ (parameter.getNumSteps(), 0x7fffffff);
    EXPECT_FALSE (parameter.isDiscrete());
}

TEST (TavricParameterFloat, ConstructionCallsTheCallbackTwice)
{
    CallCounter counter;
    TavricParameterFloat parameter ("Mix", 1, 0.25f, counter.callback(), RangeKind::percent, 0.0f, 1.0f);
    // Construction already fires two calls, the last carrying the name and the default.
    EXPECT_EQ (counter.calls, 2);
    EXPECT_EQ (counter.lastName, "Mix");
    EXPECT_FLOAT_EQ (counter.lastValue, 0.25f);

    parameter.setValue (0.75f);
    EXPECT_EQ (counter.calls, 3);
    EXPECT_FLOAT_EQ (counter.lastValue, 0.75f);
}

TEST (TavricParameterFloat, MapsEveryRangeKind)
{
    struct Case { int kind; float start, end, normalised, plain; };
    // logGain 0.5 gives the geometric middle √(0.063096 × 15.848932) ≈ 1; frequency 0.5 gives √(20
    // × 20000) ≈ 632.46; quarticFrequency gives 20 + 0.5⁴ × 20000 = 1270.
    const Case cases[] = {
        { RangeKind::percent,          5.0f, 9.0f,   0.3f,  0.3f },   // kinds 0, 1 and 10 ignore the given range
        { RangeKind::bipolarPercent,  -1.0f, 3.0f,   0.8f,  0.8f },
        { RangeKind::stereoWidth,      2.0f, 4.0f,   0.6f,  0.6f },
        { RangeKind::logGain,          0.063096f, 15.848932f, 0.5f, 1.0f },
        { RangeKind::logGain,          0.063096f, 15.848932f, 1.0f, 15.848932f },
        { RangeKind::frequency,        20.0f, 20000.0f, 0.5f, 632.45553f },
        { RangeKind::quarticFrequency, 20.0f, 20020.0f, 0.5f, 1270.0f },
        { RangeKind::signedLinear,    -12.0f, 12.0f, 0.25f, -6.0f },
        { RangeKind::quadratic,        0.0f, 8.0f,   0.5f,  2.0f },
        { RangeKind::panCenter,        0.0f, 1.0f,   0.75f, 50.0f },  // pans always span -100..100
        { RangeKind::panDash,          0.0f, 1.0f,   0.0f, -100.0f },
        { RangeKind::signedSteps,      0.0f, 1.0f,   0.5f,  0.0f },
        { RangeKind::gain,             1.0f, 100.0f, 0.5f,  10.0f },  // from unity upwards: logarithmic
        { RangeKind::gain,             0.0f, 1.0f,   0.5f,  0.25f },  // square law up to unity
        { RangeKind::gain,             0.0f, 4.0f,   0.25f, 0.25f },  // square law below the middle...
        { RangeKind::gain,             0.0f, 4.0f,   0.5f,  1.0f },   // ...unity at the middle...
        { RangeKind::gain,             0.0f, 4.0f,   0.75f, 2.5f },   // ...linear above it
    };

    for (const auto& c : cases)
    {
        // Gain over 0..4 is (2n)² up to the middle and 1 + (2n − 1) × 3 above it: 0.25 gives 0.25,
        // 0.5 gives 1 and 0.75 gives 2.5.
        TavricParameterFloat parameter ("P", 1, c.normalised, {}, c.kind, c.start, c.end);
        // Each case checks the plain value and that the normalised default comes back unchanged
        // from getValue and getDefaultValue.
        EXPECT_NEAR (parameter.get(), c.plain, std::abs (c.plain) * 1.0e-5f + 1.0e-6f) << "kind " << c.kind;
        EXPECT_NEAR (parameter.getValue(), c.normalised, 1.0e-5f) << "kind " << c.kind;
        EXPECT_NEAR (parameter.getDefaultValue(), c.normalised, 1.0e-5f) << "kind " << c.kind;
    }
}

TEST (TavricParameterFloat, ClampsOutOfRangeValues)
{
    TavricParameterFloat parameter ("Input", 1, 0.5f, {}, RangeKind::logGain, 0.063096f, 15.848932f);

    // setValue clamps to [0, 1], so 1.7 reads as the top of the range and −0.2 as the bottom.
    parameter.setValue (1.7f);
    EXPECT_FLOAT_EQ (parameter.get(), parameter.map (1.0f));
    EXPECT_FLOAT_EQ (parameter.getValue(), 1.0f);

    parameter.setValue (-0.2f);
    EXPECT_FLOAT_EQ (parameter.get(), parameter.map (0.0f));
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.0f);

    // Typed values outside the range land on its ends.
    EXPECT_FLOAT_EQ (parameter.getValueForText ("-100"), 0.0f);
    // −100 and 60 lie beyond the bottom and top of the range, so they read as 0 and 1.
    EXPECT_FLOAT_EQ (parameter.getValueForText ("60"), 1.0f);
}

TEST (TavricParameterFloat, ReservedKindMapsEverythingToZero)
{
    TavricParameterFloat parameter ("P", 1, 0.7f, {}, RangeKind::negativeSteps, 0.0f, 1.0f);
    // Whatever the normalised value, the reserved kind yields 0 and the text "off".
    EXPECT_EQ (parameter.get(), 0.0f);
    EXPECT_EQ (parameter.getText (0.7f, 0), "off");
}

TEST (TavricParameterFloat, UnknownKindIsLinearWithPlainNumberTexts)
{
    TavricParameterFloat parameter ("P", 1, 0.25f, {}, 42, 0.0f, 10.0f);
    // Linear between start and end: 0 + 0.25 × 10 = 2.5.
    EXPECT_FLOAT_EQ (parameter.get(), 2.5f);
    EXPECT_EQ (parameter.getText (0.25f, 0), "2.5000000");
    // A length limit of 0 gives the full number, while a limit of 3 cuts it to "2.5".
    EXPECT_EQ (parameter.getText (0.25f, 3), "2.5");
    EXPECT_FLOAT_EQ (parameter.getValueForText ("7.5"), 0.75f);
}

TEST (TavricParameterFloat, CallerGivenTextsReceiveBothValues)
{
    float seenPlain = -1.0f, seenNormalised = -1.0f;
    TavricParameterFloat parameter ("P", 1, 0.5f, juce::NormalisableRange<float> (10.0f, 20.0f),
                                    [&] (float plain, float normalised, int) { seenPlain = plain; seenNormalised = normalised; return juce::String ("x"); },
                                    {}, {});
    EXPECT_EQ (parameter.getText (0.2f, 0), "x");
    // 0.2 of the range 10..20 is 12, and the text function receives both 12 and 0.2.
    EXPECT_FLOAT_EQ (seenPlain, 12.0f);
    EXPECT_FLOAT_EQ (seenNormalised, 0.2f);
    EXPECT_FLOAT_EQ (parameter.getValueForText ("15"), 0.5f) << "an empty reader falls back to the number";
}

TEST (TavricParameterChoice, SnapsToTheNearestChoice)
{
    CallCounter counter;
    TavricParameterChoice parameter ("Oversampling", 2, 0.0f, counter.callback(), { "OFF", "2X", "4X", "8X", "16X" });
    // Unlike the float parameter, constructing a choice fires no callback.
    EXPECT_EQ (counter.calls, 0);
    EXPECT_TRUE (parameter.isDiscrete());
    EXPECT_EQ (parameter.getNumSteps(), 5);

    // Five choices put index i at i / 4: 0.3 × 4 = 1.2 rounds to index 1, stored as 0.25.
    parameter.setValue (0.3f);
    EXPECT_EQ (parameter.getIndex(), 1);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.25f);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_FLOAT_EQ (counter.lastValue, 0.25f);

    parameter.setValue (0.375f); // 1.5 rounds to even
    EXPECT_EQ (parameter.getIndex(), 2);
    parameter.setValue (0.625f); // 2.5 rounds to even
    EXPECT_EQ (parameter.getIndex(), 2);
    // 3.0 clamps to the last choice.
    parameter.setValue (3.0f);
    EXPECT_EQ (parameter.getIndex(), 4);

    EXPECT_EQ (parameter.getText (0.3f, 0), "2X");
    EXPECT_FLOAT_EQ (parameter.getValueForText ("8X"), 0.75f);
    // A text matching no label reads as index 0, as does a label that differs only in case.
    EXPECT_FLOAT_EQ (parameter.getValueForText ("3X"), 0.0f);
    EXPECT_FLOAT_EQ (parameter.getValueForText ("2x"), 0.0f) << "choices match with their case";
}

TEST (TavricParameterChoice, DefaultSelectsTheMiddleChoice)
{
    TavricParameterChoice parameter ("Shift", 1, 0.5f, {}, { "-1 ST", "OFF", "+1 ST" });
    // A default of 0.5 over three choices is 0.5 × 2 = index 1.
    EXPECT_EQ (parameter.getIndex(), 1);
    EXPECT_FLOAT_EQ (parameter.getDefaultValue(), 0.5f);
    EXPECT_EQ (parameter.getText (parameter.getValue(), 0), "OFF");
}

TEST (TavricParameterBool, KeepsFractionalValuesWithinRange)
{
    CallCounter counter;
    TavricParameterBool parameter ("Trip On", 1, true, counter.callback(), { "off", "on" });
    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (parameter.getDefaultValue(), 1.0f);
    EXPECT_TRUE (parameter.isBoolean());
    EXPECT_EQ (parameter.getNumSteps(), 2);

    parameter.setValue (0.3f);
    // The bool stores the fractional 0.3 as given; its text reads "off" below 0.5 and "on" from
    // 0.5.
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.3f);
    EXPECT_EQ (parameter.getText (parameter.getValue(), 0), "off");
    EXPECT_EQ (counter.calls, 1);

    parameter.setValue (1.7f);
    // Out-of-range values clamp to 1 and 0, as for the other kinds.
    EXPECT_EQ (parameter.getValue(), 1.0f);
    parameter.setValue (-2.0f);
    EXPECT_EQ (parameter.getValue(), 0.0f);
    EXPECT_EQ (parameter.getText (0.5f, 0), "on");
}

TEST (TavricParameterBool, UnderstandsWordsLabelsAndNumbers)
{
    TavricParameterBool parameter ("Sync", 1, false, {}, { "free", "synced" });

    // Words match in any case, the switch's own labels match whatever their case, nonzero numbers
    // read as 1 and anything unreadable as 0.
    const std::pair<const char*, float> cases[] = {
        { "Enabled", 1.0f }, { "NO", 0.0f }, { "2", 1.0f }, { "abc", 0.0f }, { "yes", 1.0f },
        { "TRUE", 1.0f }, { "disable", 0.0f }, { "Synced", 1.0f }, { "free", 0.0f }, { "0", 0.0f }, { "-1", 1.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parameter.getValueForText (text), expected) << text;

    EXPECT_EQ (parameter.getText (1.0f, 0), "synced");
}

TEST (TavricParameters, NonFiniteValuesAndTextsLeaveTheValueWhereItWas)
{
    CallCounter counter;
    TavricParameterFloat gain ("Input", 1, 0.5f, counter.callback(), RangeKind::logGain, 0.063096f, 15.848932f);
    TavricParameterFloat pan ("Pan Odd", 1, 0.5f, counter.callback(), RangeKind::panDash, -100.0f, 100.0f);
    TavricParameterFloat percent ("Mix", 1, 1.0f, counter.callback(), RangeKind::percent, 0.0f, 1.0f);
    TavricParameterChoice choice ("Oversampling", 2, 0.0f, counter.callback(), { "OFF", "2X", "4X", "8X", "16X" });
    TavricParameterBool toggle ("RingMod", 1, false, counter.callback(), { "off", "on" });

    // All five parameters are driven through the common RangedAudioParameter interface.
    juce::RangedAudioParameter* parameters[] = { &gain, &pan, &percent, &choice, &toggle };
    // NaN of both signs and both infinities.
    const float nonFinite[] = { std::nanf (""), -std::nanf (""), INFINITY, -INFINITY };
    const char* const texts[] = { "nan", "-nan", "NaN", "inf", "-inf", "1e999", "-1e999" };

    for (auto* parameter : parameters)
    {
        parameter->setValue (0.25f);
        const float before = parameter->getValue();
        const int callsBefore = counter.calls;

        for (const float value : nonFinite)
        {
            parameter->setValue (value);
            // Each non-finite setValue leaves the value exactly as it was.
            EXPECT_EQ (parameter->getValue(), before) << parameter->getName (50) << " set to " << value;
        }

        EXPECT_EQ (counter.calls, callsBefore) << "nothing changed, nobody is told";

        for (const auto* text : texts)
        {
            // Whatever the text, the value returned is finite.
            const float forText = parameter->getValueForText (text);
            EXPECT_TRUE (std::isfinite (forText)) << parameter->getName (50) << " \"" << text << "\"";
        }

        // "nan" leaves a float parameter where it was; a choice or switch reads its own words.
        if (dynamic_cast<TavricParameterFloat*> (parameter) != nullptr)
        {
            // For float parameters a NaN text returns the current normalised value.
            for (const auto* text : { "nan", "-nan", "NaN" })
                EXPECT_EQ (parameter->getValueForText (text), before) << parameter->getName (50) << " \"" << text << "\"";
        }

        // Huge finite values are clamped as always.
        parameter->setValue (3.0e38f);
        // 3.0e38 and its negative are finite and clamp to 1 and 0.
        EXPECT_EQ (parameter->getValue(), 1.0f) << parameter->getName (50);
        parameter->setValue (-3.0e38f);
        EXPECT_EQ (parameter->getValue(), 0.0f) << parameter->getName (50);
    }

    // Endless values are out of range like any other: they clamp to the ends.
    // "-inf" dB is silence, which the gain range clamps to its bottom.
    EXPECT_EQ (gain.getValueForText ("-inf"), 0.0f);
    // "inf" clamps to the top of the gain range, and 1e999 and −1e999 overflow to endless values
    // that clamp the same way.
    EXPECT_EQ (gain.getValueForText ("inf"), 1.0f);
    EXPECT_EQ (percent.getValueForText ("1e999"), 1.0f);
    EXPECT_EQ (pan.getValueForText ("-1e999"), 0.0f);
}

TEST (TavricParameters, ValuesSetFromTwoThreadsStayFinite)
{
    TavricParameterFloat parameter ("Band 1", 1, 0.5f, {}, RangeKind::percent, 0.0f, 1.0f);
    std::atomic<bool> go { false };

    // Each writer spins until go is set, then alternates its non-finite value with finite values
    // from 0 to 0.99.
    auto writer = [&] (float odd)
    {
        while (! go.load()) {}
        for (int i = 0; i < 20000; ++i)
            parameter.setValue (i % 2 == 0 ? odd : (float) (i % 100) / 100.0f);
    };

    std::thread first (writer, std::nanf (""));
    std::thread second (writer, INFINITY);
    go = true;

    // The main thread reads while both writers run, and every read must be finite.
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE (std::isfinite (parameter.getValue()));

    first.join();
    second.join();
    // After both writers finish, the final value is finite as well.
    EXPECT_TRUE (std::isfinite (parameter.getValue()));
}
