/*
 * Checks the text shown for parameter values and the value read back from typed text. It covers
 * each range kind's valueToText and textToValue pair from getRangeKindTexts, the trip speed texts
 * that switch between note divisions and rates in hertz, and typed-number reading in
 * TavricParameterFloat and TavricParameterBool. Each table row pairs a plain value or typed text
 * with its expected result, and a failing row reports its kind and input. The range-kind cases pin
 * truncation of percentages, pans and steps, tolerance for single-precision error just below a
 * step, and what huge, infinite or missing inputs give.
 */
#include "processor/tavric/ParameterTexts.h"
#include "processor/tavric/TavricParameters.h"

#include <gtest/gtest.h>

#include <cmath>


using namespace tavric;

namespace
{
    // One row for the display tables: a range kind, a plain value and the text that value must
    // show.
    struct TextCase
    {
        int kind;
        float start, end;
        float plain;
        const char* text;
    };

    // Formats the row's plain value through the valueToText function of its kind's text pair.
    juce::String textFor (const TextCase& c)
    {
        return getRangeKindTexts (c.kind).valueToText (c.plain, 0.0f, 0);
    }

    // One row for reading: a range kind, a typed text and the plain value it must yield within
    // 1e-6.
    struct ReadCase
    {
        int kind;
        const char* text;
        float plain;
    };
}

TEST (RangeKindTexts, ShowValuesInEachKindsFormat)
{
    // The rows fit each kind's mapping. Bipolar percent shows (value × 2 − 1) × 100, so 0.75 is
    // +50% and exactly 0.5 is off. Gain shows 20·log10 of the value, so 2.0 gives 6.02, printed as
    // 6.0 dB, while zero prints -inf and a negative amount floors at -100.0 dB. 15.848932 is
    // 10^(24/20), hence 24.0 dB.
    const TextCase cases[] = {
        { RangeKind::percent, 0, 1, 0.5f, "50%" },
        { RangeKind::percent, 0, 1, 0.999f, "99%" },
        { RangeKind::percent, 0, 1, 0.45f, "45%" },          // single precision: 0.45f x 100 is 45
        { RangeKind::bipolarPercent, 0, 1, 0.75f, "+50%" },
        { RangeKind::bipolarPercent, 0, 1, 0.25f, "-50%" },
        { RangeKind::bipolarPercent, 0, 1, 0.5f, "off" },
        { RangeKind::gain, 0, 4, 0.0f, "-inf" },
        { RangeKind::gain, 0, 4, 2.0f, "6.0 dB" },
        { RangeKind::gain, 0, 4, -1.0f, "-100.0 dB" },
        { RangeKind::logGain, 0, 1, 1.0f, "0.0 dB" },
        { RangeKind::logGain, 0, 1, 15.848932f, "24.0 dB" },
        { RangeKind::logGain, 0, 1, 0.0f, "-100.0 dB" },
        { RangeKind::logGain, 0, 1, 1.0e-9f, "-100.0 dB" },
        { RangeKind::frequency, 0, 1, 1500.0f, "1.5kHz" },
        { RangeKind::frequency, 0, 1, 440.0f, "440Hz" },
        { RangeKind::frequency, 0, 1, 2.5f, "2.50Hz" },
        { RangeKind::frequency, 0, 1, 0.05f, "0.050Hz" },
        { RangeKind::quarticFrequency, 0, 1, 19.99f, "19.99Hz" },
        { RangeKind::signedLinear, 0, 1, 3.25f, "+3.2" },
        { RangeKind::signedLinear, 0, 1, -4.5f, "-4.5" },
        { RangeKind::signedLinear, 0, 1, 0.0f, "0.0" },
        { RangeKind::quadratic, 0, 1, 0.1f, "0.1" },
        { RangeKind::panCenter, 0, 1, 0.0f, "Center" },
        { RangeKind::panCenter, 0, 1, -37.5f, "37L" },
        { RangeKind::panDash, 0, 1, 0.0f, "-" },
        { RangeKind::panDash, 0, 1, -37.5f, "37L" },
        { RangeKind::panDash, 0, 1, 12.9f, "12R" },
        { RangeKind::stereoWidth, 0, 1, 0.0f, "mono" },
        { RangeKind::stereoWidth, 0, 1, 0.5f, "off" },
        { RangeKind::stereoWidth, 0, 1, 1.0f, "wide" },
        { RangeKind::stereoWidth, 0, 1, 0.731f, "73%" },
        { RangeKind::signedSteps, 0, 1, 3.9f, "+3" },
        { RangeKind::signedSteps, 0, 1, -2.5f, "-2" },
        { RangeKind::signedSteps, 0, 1, 0.0009f, "off" },
        { RangeKind::negativeSteps, 0, 1, -7.0f, "-7" },
    };

    // Each failure names the kind by number and the plain value, since the table alone does not
    // say which row broke.
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c), c.text) << "kind " << c.kind << " value " << c.plain;
}

// A typed step arrives a hair below itself after single-precision
// arithmetic; it shows as typed. Values really below a step still truncate,
// and a text never shows a side or sign that its number cannot carry.
TEST (RangeKindTexts, StepsWithinFloatPrecisionAndZeroAmounts)
{
    // A multiply and divide in float may leave 0.59 just under itself, and −100 + 0.3 × 200 may
    // land just under −40. Both still show 59% and 40L. By contrast 0.58999 and −39.9 lie truly
    // below their steps and show 58% and 39L. Amounts that truncate to zero show the neutral text
    // (-, Center, off, 0.0) rather than a side or sign.
    const TextCase cases[] = {
        { RangeKind::percent, 0, 1, 0.59f * 100.0f / 100.0f, "59%" },
        { RangeKind::percent, 0, 1, 0.58999f, "58%" },
        { RangeKind::percent, 0, 1, 0.99f, "99%" },
        { RangeKind::panDash, 0, 1, -100.0f + 0.3f * 200.0f, "40L" },
        { RangeKind::panDash, 0, 1, -39.9f, "39L" },
        { RangeKind::panDash, 0, 1, 0.3f, "-" },
        { RangeKind::panDash, 0, 1, -0.99f, "-" },
        { RangeKind::panCenter, 0, 1, 0.5f, "Center" },
        { RangeKind::bipolarPercent, 0, 1, 0.501f, "off" },
        { RangeKind::bipolarPercent, 0, 1, 0.499f, "off" },
        { RangeKind::signedSteps, 0, 1, 0.5f, "off" },
        { RangeKind::signedSteps, 0, 1, -0.5f, "off" },
        { RangeKind::logGain, 0, 1, 0.999f, "0.0 dB" },
        { RangeKind::signedLinear, 0, 1, -0.04f, "0.0" },
        { RangeKind::frequency, 0, 1, 439.99997f, "440Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c), c.text) << "kind " << c.kind << " value " << c.plain;
}

TEST (RangeKindTexts, HugeAndMissingValuesShowTheirLimitsOrNothing)
{
    // Past what an integer holds, a shown number stops at the largest one
    // (a conversion past it would be undefined).
    const TextCase percent { RangeKind::percent, 0, 1, 1e30f, "" };
    const TextCase pan { RangeKind::panDash, 0, 1, -1e30f, "" };
    // The expected digits are 2^63 − 1024, the largest float below 2^63, for both 1e30 and −1e30.
    EXPECT_EQ (textFor (percent), juce::String ("9223372036854774784%"));
    EXPECT_EQ (textFor (pan), juce::String ("9223372036854774784L"));

    const TextCase missing { RangeKind::percent, 0, 1, std::numeric_limits<float>::quiet_NaN(), "" };
    // A NaN plain value shows as zero rather than any text built from NaN.
    EXPECT_EQ (textFor (missing), juce::String ("0%"));
}

TEST (RangeKindTexts, ReadTypedTexts)
{
    // Readers skip spaces and unit suffixes and take the kind's display units. Percent 75 gives
    // 0.75, bipolar 50 gives (50/100 + 1)/2 = 0.75, and log gain −6 gives 10^(−6/20) = 0.50118723.
    // Frequency accepts a k or KHz multiplier, and pan letters in either case give the side's
    // sign. An unreadable bipolar text such as x gives 0.5, the off point. A signed-steps text
    // reads a hair past the integer, 3.0001, so the truncating display shows +3 again.
    const ReadCase cases[] = {
        { RangeKind::percent, "75", 0.75f },
        { RangeKind::percent, " 12.5 %", 0.125f },
        { RangeKind::bipolarPercent, "50", 0.75f },
        { RangeKind::bipolarPercent, "-100", 0.0f },
        { RangeKind::bipolarPercent, "x", 0.5f },
        { RangeKind::logGain, "-6", 0.50118723f },
        { RangeKind::logGain, "-100", 0.0f },
        { RangeKind::gain, "-inf", 0.0f },
        { RangeKind::gain, "0 dB", 1.0f },
        { RangeKind::frequency, "1.2k", 1200.0f },
        { RangeKind::frequency, "1.2 KHz", 1200.0f },
        { RangeKind::frequency, "440", 440.0f },
        { RangeKind::signedLinear, "+3", 3.0f },
        { RangeKind::panCenter, "20L", -20.0f },
        { RangeKind::panCenter, "20r", 20.0f },
        { RangeKind::panDash, "-", 0.0f },
        { RangeKind::panDash, "15l", -15.0f },
        { RangeKind::stereoWidth, "150", 1.5f },
        { RangeKind::signedSteps, "3", 3.0001f },
        { RangeKind::signedSteps, "-3", -3.0001f },
        { RangeKind::signedSteps, "off", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (getRangeKindTexts (c.kind).textToValue (c.text), c.plain, 1.0e-6f) << "kind " << c.kind << " text " << c.text;
}

TEST (RangeKindTexts, KindsOutsideTheTableHaveNone)
{
    // Kinds −1 and 13 fall outside the table and yield empty functions, which test false.
    EXPECT_FALSE (getRangeKindTexts (-1).valueToText);
    EXPECT_FALSE (getRangeKindTexts (13).textToValue);
}

TEST (TripSpeedTexts, ShowDivisionsWhenSyncedAndRatesWhenFree)
{
    // Synced texts fit a division index of round(value × 25), with halves going to even. Free
    // rates fit 0.01 Hz × 200000^value, so 0.5 gives √20 ≈ 4.47 Hz, 0.75 gives 94.6 Hz and 1.0
    // gives 2 kHz.
    struct Case { float value; const char* synced; const char* free; };
    const Case cases[] = {
        { 0.18f, "4 BARS", "0.09 Hz" },  // 0.18 x 25 = 4.5 rounds to even
        { 1.0f, "1/64", "2.00 kHz" },
        { 0.0f, "64 BARS", "0.01 Hz" },
        { 0.5f, "1/2T", "4.47 Hz" },
        { 0.28f, "1 BAR", "0.30 Hz" },
        { 0.75f, "1/16", "94.6 Hz" },
        { 0.94f, "1/32T", "961.5 Hz" },  // 23.5 rounds to even
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (syncRateValueToText (c.value, true), c.synced) << c.value;
        EXPECT_EQ (syncRateValueToText (c.value, false), c.free) << c.value;
    }
}

TEST (TripSpeedTexts, ReadDivisionsShortFormsAndRates)
{
    struct Case { const char* text; bool synced; float value; };
    // Reading inverts both mappings. 1/4 gives index 13, which is 0.52, and a free 100 Hz gives
    // log(10000)/log(200000) ≈ 0.75457. Rates below 0.01 Hz or above 2 kHz clamp to 0 or 1, and so
    // do negative rates.
    const Case cases[] = {
        { "1/4", true, 0.52f },
        { "8", true, 0.12f },
        { "1/1", true, 0.28f },
        { "1 BAR", true, 0.28f },
        { "64 BARS", true, 0.0f },
        { "whole", true, 0.64f },
        { "1/4t", true, 0.64f },          // divisions match with their case
        { "100", false, 0.75459f },
        { "0.001", false, 0.0f },
        { "5k", false, 1.0f },
        { "-3", false, 0.0f },
        { "0.01 Hz", false, 0.0f },
        { "2 kHz", false, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (syncRateTextToValue (c.text, c.synced), c.value, 1.0e-4f) << c.text;

    // No rate at all: no value, so the parameter stays where it is; an
    // endless rate is the fastest one.
    for (const auto* text : { "nan", "-nan" })
        EXPECT_TRUE (std::isnan (syncRateTextToValue (text, false))) << text;

    EXPECT_EQ (syncRateTextToValue ("inf", false), 1.0f);
}

//==============================================================================
// Typed texts go through the number reader of the ground (ground/NumberText.h).
TEST (NumberText, TypedValuesWithHugeExponentsClampToTheRangeEnds)
{
    // The three parameters are a percent kind on 0 to 1, a plain 0 to 10 range with no kind, and a
    // frequency kind from 0.01 to 2000. getValueForText returns the normalised value, so percent
    // 25 gives 0.25 and plain 2.5 gives 0.25.
    TavricParameterFloat percent ("Mix", 1, 0.5f, {}, RangeKind::percent, 0.0f, 1.0f);
    TavricParameterFloat plain ("Plain", 1, 0.5f, juce::NormalisableRange<float> (0.0f, 10.0f), {}, {}, {});
    TavricParameterFloat rate ("Rate", 1, 0.5f, {}, RangeKind::frequency, 0.01f, 2000.0f);

    struct Case { TavricParameterFloat& parameter; const char* text; float normalised; };
    // The exponent 4294967296 is 2^32, beyond any 32-bit integer, and must still push the value to
    // the range end. A negative exponent of that size underflows to the bottom.
    const Case cases[] = {
        { percent, "25e4294967296", 1.0f },
        { percent, "-25e4294967296", 0.0f },
        { percent, "25e-4294967296", 0.0f },
        { percent, "25", 0.25f },
        { plain, "0.25e4294967296", 1.0f },
        { plain, "-1e999", 0.0f },
        { plain, "2.5", 0.25f },
        { rate, "1e4294967296 k", 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.parameter.getValueForText (c.text), c.normalised) << c.parameter.getName (50) << " " << c.text;

    // The trip speed reader clamps the same huge exponents to its ends.
    EXPECT_EQ (syncRateTextToValue ("1e4294967296", false), 1.0f);
    EXPECT_EQ (syncRateTextToValue ("1e-4294967296", false), 0.0f);
}

TEST (NumberText, SwitchTextsWithLongDigitRunsReadAsOn)
{
    // A switch whose texts are Off and On. A typed number counts as on when it is non-zero,
    // however many digits it runs to, and an all-zero run reads as off.
    TavricParameterBool parameter ("Switch", 1, false, {}, { "Off", "On" });

    struct Case { const char* text; float value; };
    const Case cases[] = {
        { "4294967296", 1.0f },   // wrapped to 0 in an int before
        { "-4294967296", 1.0f },
        { "0000000000000", 0.0f },
        { "1", 1.0f }, { "0", 0.0f }, { "On", 1.0f }, { "no", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter.getValueForText (c.text), c.value) << c.text;
}
