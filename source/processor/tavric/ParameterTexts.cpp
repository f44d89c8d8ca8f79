/*
 * Turns parameter values into display texts, and typed texts back into values, with one pair of
 * functions per range kind. The Trip rate texts take their division names and free-rate curve from
 * TripRate, so the shown rate matches the running one. The helpers at the top round, sign and
 * suffix numbers so that a shown text does not read back as another value, such as a minus on zero
 * or an R on a centred pan.
 */
#include "ParameterTexts.h"

#include "processor/engine/TripRate.h"
#include "ground/NumberText.h"

#include <cmath>
#include <limits>

namespace tavric
{
namespace
{
    // Truncated toward zero, as a decimal integer. A value short of a whole
    // number only by the single-precision arithmetic that made it (a typed
    // "59%" arrives as 58.999996) shows that number; 99.9 still shows 99.
    juce::int64 shownInteger (double x)
    {
        // Infinities and NaN show 0.
        if (! std::isfinite (x))
            return 0;

        // The largest double below 2^63: the int64 maximum itself rounds up
        // to 2^63 as a double, which no int64 holds.
        const auto limit = std::nextafter (0x1p63, 0.0);
        // Clamping keeps the cast to int64 below within range.
        x = juce::jlimit (-limit, limit, x);

        const double nearest = std::round (x);
        // The tolerance is about 0.00019 up to a magnitude of 100 and grows beyond it. 58.999996
        // lies 0.000004 from 59 and shows 59, while 99.9 lies 0.1 away and truncates to 99.
        const double tolerance = juce::jmax (std::abs (x), 100.0) * 0x1p-19;
        return (juce::int64) (std::abs (nearest - x) <= tolerance ? nearest : std::trunc (x));
    }

    juce::String integerText (double x)
    {
        return juce::String (shownInteger (x));
    }

    // A value that rounds to zero shows no sign: "-0.0" would read back as 0,
    // which shows "0.0".
    juce::String fixedText (double x, int decimals)
    {
        auto text = juce::String (x, decimals);

        // containsOnly passes only texts made of '-', '0' and '.', so "-0.5" keeps its sign.
        if (text.startsWithChar ('-') && text.containsOnly ("-0."))
            text = text.substring (1);

        return text;
    }

    double number (const juce::String& text)
    {
        return readLeadingDouble (text);
    }

    bool has (const juce::String& text, const char* letter)
    {
        return text.containsIgnoreCase (letter);
    }

    juce::String decibelText (float x)
    {
        // Zero, negative gains and anything under -100 dB show -100.0 dB; a gain of 0.5 shows -6.0
        // dB.
        const float d = x > 0.0f ? juce::jmax (20.0f * std::log10 (x), -100.0f) : -100.0f;
        return fixedText (d, 1) + " dB";
    }

    float decibelsToGain (const juce::String& text)
    {
        const double n = number (text);

        if (std::isnan (n))
            return (float) n; // "nan" is no level: the caller leaves the value alone

        // At or below -100 dB the gain is 0, matching the display floor; a number of -6 gives
        // about 0.501.
        return n > -100.0 ? (float) std::pow (10.0, 0.05 * n) : 0.0f;
    }

    juce::String frequencyText (float x)
    {
        if (x > 999.0f)
            return fixedText (x / 1000.0f, 1) + "kHz";

        if ((double) x < 0.1)
            return fixedText (x, 3) + "Hz";

        // Above 999 Hz the text is kHz with one decimal (1500 shows 1.5kHz). From 20 Hz up it is
        // whole hertz, truncated (440.7 shows 440Hz). From 0.1 to 20 Hz it has two decimals, and
        // below 0.1 three.
        if (x >= 20.0f)
            return integerText (x) + "Hz";

        return fixedText (x, 2) + "Hz";
    }

    // A side is shown only with an amount: "0R" would read back as the centre.
    juce::String panText (float x, const char* centreText)
    {
        // A pan of 0.3 truncates to 0 and shows the centre text.
        if (x > 0.0f && shownInteger (x) != 0)   return integerText (x) + "R";
        if (x < 0.0f && shownInteger (-x) != 0)  return integerText (-x) + "L";
        return centreText;
    }

    float panFromText (const juce::String& text)
    {
        return has (text, "L") ? (float) -number (text) : (float) number (text);
    }

    TextFunctions makeTexts (std::function<juce::String (float)> valueToText, TextToValueFunction textToValue)
    {
        // The host's extra float and int arguments are dropped; only the value is formatted.
        return { [f = std::move (valueToText)] (float value, float, int) { return f (value); },
                 std::move (textToValue) };
    }

    TextFunctions signedStepsTexts()
    {
        return makeTexts ([] (float x)
                          {
                              // Values within 0.001 of zero, or ones that truncate to 0 such as
                              // 0.4, show off.
                              if ((double) x > 0.001 && shownInteger (x) != 0)   return "+" + integerText (x);
                              if ((double) x < -0.001 && shownInteger (x) != 0)  return integerText (x);
                              return juce::String ("off");
                          },
                          [] (const juce::String& t)
                          {
                              const double n = number (t);
                              if (std::isnan (n)) return (float) n;
                              // Typed steps move 0.0001 away from zero: a number of 3 becomes
                              // 3.0001.
                              if (n > 0.0)  return (float) (n + 0.0001);
                              if (n < 0.0)  return (float) (n - 0.0001);
                              return 0.0f;
                          });
    }
}

TextFunctions getRangeKindTexts (int rangeKind)
{
    switch (rangeKind)
    {
        case RangeKind::percent:
            // 0.59 times 100 is 58.999996 in float, which shownInteger shows as 59%; a number of
            // 59 reads back as 0.59.
            return makeTexts ([] (float x) { return integerText (x * 100.0f) + "%"; },
                              [] (const juce::String& t) { return (float) (number (t) / 100.0); });

        case RangeKind::bipolarPercent:
            return makeTexts ([] (float x)
                              {
                                  // 0.5 is off. 0.5 to 1 maps to 0 to +100%, and 0 to 0.5 maps to
                                  // 100 down to 0% negative, so 0.75 shows +50% and 0.25 shows
                                  // -50%.
                                  const float above = (x - 0.5f) * 2.0f * 100.0f, below = (1.0f - 2.0f * x) * 100.0f;
                                  if (x > 0.5f && shownInteger (above) != 0)  return "+" + integerText (above) + "%";
                                  if (x < 0.5f && shownInteger (below) != 0)  return "-" + integerText (below) + "%";
                                  return juce::String ("off");
                              },
                              [] (const juce::String& t)
                              {
                                  const double n = number (t);
                                  if (std::isnan (n)) return (float) n;
                                  // A number of 50 maps to 0.75 and -50 maps to 0.25, inverting
                                  // the display.
                                  if (n > 0.0)  return (float) (0.5 + n / 100.0 * 0.5);
                                  if (n < 0.0)  return (float) (0.5 - (-n) / 100.0 * 0.5);
                                  return 0.5f;
                              });

        case RangeKind::gain:
            // An exact zero gain shows -inf.
            return makeTexts ([] (float x) { return x == 0.0f ? juce::String ("-inf") : decibelText (x); },
                              decibelsToGain);

        case RangeKind::logGain:
            return makeTexts (decibelText, decibelsToGain);

        case RangeKind::frequency:
        case RangeKind::quarticFrequency:
            return makeTexts (frequencyText,
                              [] (const juce::String& t)
                              {
                                  const double n = number (t);
                                  // A k anywhere, in either case, multiplies by 1000, so 1.5kHz
                                  // gives 1500; Hz alone has no k.
                                  return (float) (has (t, "k") ? n * 1000.0 : n);
                              });

        case RangeKind::signedLinear:
            return makeTexts ([] (float x) { return x > 0.0f ? "+" + fixedText (x, 1) : fixedText (x, 1); },
                              [] (const juce::String& t) { return (float) number (t); });

        case RangeKind::quadratic:
            return makeTexts ([] (float x) { return fixedText (x, 1); },
                              [] (const juce::String& t) { return (float) number (t); });

        case RangeKind::panCenter:
            return makeTexts ([] (float x) { return panText (x, "Center"); }, panFromText);

        case RangeKind::panDash:
            return makeTexts ([] (float x) { return panText (x, "-"); },
                              [] (const juce::String& t) { return t == "-" ? 0.0f : panFromText (t); });

        case RangeKind::stereoWidth:
            return makeTexts ([] (float x)
                              {
                                  if (x == 0.0f)  return juce::String ("mono");
                                  if (x == 0.5f)  return juce::String ("off");
                                  if (x == 1.0f)  return juce::String ("wide");
                                  // Only exactly 0, 0.5 and 1 get words. Any other value shows a
                                  // percentage: 0.25 shows 25%, which reads back as 0.25.
                                  return integerText (x * 100.0f) + "%";
                              },
                              [] (const juce::String& t) { return (float) (number (t) / 100.0); });

        case RangeKind::signedSteps:
        case RangeKind::negativeSteps:
            return signedStepsTexts();

        default:
            // Unknown kinds get an empty pair.
            return {};
    }
}

juce::String syncRateValueToText (float p, bool synced)
{
    if (synced)
        return kelvane::trip::syncDivisionNames[kelvane::trip::syncDivisionIndex (p)];

    const float f = kelvane::trip::freeRateHz (p);

    // A p of 1 gives 2000 Hz, shown as 2.00 kHz; a p of 0 gives 0.01 Hz.
    if (f >= 1000.0f)
        return fixedText (f / 1000.0f, 2) + " kHz";

    if (f < 10.0f)
        return fixedText (f, 2) + " Hz";

    return fixedText (f, 1) + " Hz";
}

float syncRateTextToValue (const juce::String& t, bool synced)
{
    using namespace kelvane::trip;

    if (synced)
    {
        for (int i = 0; i < numSyncDivisions; ++i)
            if (t == syncDivisionNames[i])
                return (float) i / 25.0f;

        // Bare bar counts name the bar divisions, and 1/1 means 1 BAR.
        static const char* const shortForms[] = { "64", "32", "16", "8", "4", "3", "2", "1", "1/1" };
        static const int shortFormIndices[] = { 0, 1, 2, 3, 4, 5, 6, 7, 7 };

        for (size_t i = 0; i < std::size (shortForms); ++i)
            if (t == shortForms[i])
                return (float) shortFormIndices[i] / 25.0f;

        // Any other text falls back to index 16.
        return 16.0f / 25.0f; // "1/8"
    }

    double n = number (t);

    if (has (t, "k"))
        n *= 1000.0;

    if (std::isnan (n))
        return (float) n; // no rate: the caller leaves the value alone

    if (! (n > 0.0))
        return 0.0f;

    // The inverse of freeRateHz is ln(n / 0.01) / ln(2000 / 0.01); 1 Hz gives 4.605 / 12.206,
    // about 0.377.
    const double h = (std::log (n) - std::log (0.01)) / (std::log (2000.0) - std::log (0.01));

    // Rates below 0.01 Hz give a negative h and map to 0, and rates above 2000 Hz clamp to 1
    // below.
    if (! (h >= 0.0))
        return 0.0f;

    return (float) juce::jmin (h, 1.0);
}
}
