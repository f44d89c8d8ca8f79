/*
 * Tests readLeadingDouble, readLeadingInt and the XML attribute helpers built on them: leading
 * whitespace is skipped, the longest number prefix is read, any rest is ignored, and overflow
 * saturates to infinity or the int limits. One shared double table is checked through both the
 * std::string_view and juce::String overloads, again under a locale whose decimal point is a
 * comma, and from four threads at once. useCommaLocale compiles that locale with the system's
 * localedef below the test's fresh home and points LOCPATH at it, so nothing outside the test
 * folder changes.
 */
#include "ground/NumberText.h"


#include "FreshHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

using namespace kelvane;

using namespace tavric;

namespace
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();

    // Builds long runs of one digit for the overflow and long-mantissa cases; nine is the default
    // digit.
    std::string digits (size_t count, char digit = '9')  { return std::string (count, digit); }

    struct DoubleCase
    {
        std::string text;
        // NaN never compares equal to itself, so both expectSameDouble and the thread test treat a
        // NaN expectation separately.
        double expected; // NaN means NaN
    };

    // A function-local static gives every test and thread one shared table, and its initialisation
    // is thread safe in C++.
    const std::vector<DoubleCase>& doubleCases()
    {
        // Some cases need exact scaling: "0." with 400 zeros then "1e400" has its digit at ten to
        // the minus 401, and the exponent brings it back to 0.1; 5000 nines is just under ten to
        // the 5000, so scaled by e-5000 it rounds to 1.0; an exponent of 4294967296 does not fit
        // 32 bits but must still give infinity or zero.
        static const std::vector<DoubleCase> cases {
            { "0.25", 0.25 },
            { "42", 42.0 },
            { "-3.5", -3.5 },
            { "+7", 7.0 },
            { " \t\r\n 12.5 dB", 12.5 },
            { ".5", 0.5 },
            { "5.", 5.0 },
            { "1.5e3", 1500.0 },
            { "1.5E-3", 0.0015 },
            { "2e+2x", 200.0 },
            { "1e", 1.0 },             // an exponent needs a digit
            { "1e+", 1.0 },
            { "3.5.7", 3.5 },
            { "1,5", 1.0 },            // the decimal point is always "."
            { "0.25e4294967296", inf },
            { "-0.25e4294967296", -inf },
            { "0.25e-4294967296", 0.0 },
            { "1e308", 1e308 },
            { "1e309", inf },
            { "-1e309", -inf },
            { "4.9e-324", 4.9e-324 },  // the smallest subnormal still counts
            { "1e-400", 0.0 },
            { "0.000e999999999999999999", 0.0 },
            { "1" + digits (400, '0'), inf },
            { "0." + digits (400, '0') + "1e400", 1e-1 },
            { digits (5000) + "e-5000", 1.0 },
            { "1e" + digits (30), inf },
            { "inf", inf },
            { "-Infinity", -inf },     // "inf" is read, the rest ignored
            { "  +INF", inf },
            { "nan", std::nan ("") },
            { "-NaN", std::nan ("") },
            { "na", 0.0 },
            { "in", 0.0 },
            { "", 0.0 },
            { "-", 0.0 },
            { ".", 0.0 },
            { "e5", 0.0 },
            { "x12", 0.0 },
            { "0x10", 0.0 },
            { "\xc2\xa0" "5", 0.0 },   // no-break space is not a space here, in any locale
        };
        return cases;
    }

    // Failure text is cut to 60 characters because some cases are thousands of digits long.
    void expectSameDouble (double actual, double expected, const std::string& text)
    {
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (actual)) << text;
        else
            EXPECT_EQ (actual, expected) << text.substr (0, 60);
    }

    // A locale that writes and reads "1,5"; built below the test's home.
    bool useCommaLocale()
    {
        // The source defines only LC_NUMERIC, with a comma as decimal point and a dot for
        // grouping; localedef compiles it into a folder named comma.UTF-8.
        const auto folder = juce::File (kelvane::testing::freshHome()).getChildFile ("locales");
        const auto source = folder.getChildFile ("comma.src");
        folder.createDirectory();
        source.replaceWithText ("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");

        juce::ChildProcess localedef;
        if (! localedef.start (juce::StringArray { "localedef", "-c", "-f", "UTF-8", "-i", source.getFullPathName(),
                                                   folder.getChildFile ("comma.UTF-8").getFullPathName() },
                               juce::ChildProcess::wantStdErr))
            return false;

        // The exit status is not read; success is judged by setlocale accepting the name and
        // strtod reading "1,5" as 1.5, which shows the C library really uses the comma.
        localedef.waitForProcessToFinish (60000);
        // LOCPATH makes the C library look for locales in this folder, so no system-wide install
        // is needed.
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        return std::setlocale (LC_NUMERIC, "comma.UTF-8") != nullptr && std::strtod ("1,5", nullptr) == 1.5;
    }
}

TEST (NumberText, ReadsTheLeadingDoubleAndNeverOverflows)
{
    for (const auto& c : doubleCases())
    {
        expectSameDouble (readLeadingDouble (std::string_view (c.text)), c.expected, c.text);
        expectSameDouble (readLeadingDouble (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.expected, c.text);
    }
}

TEST (NumberText, AgreesWithJuceWhereJuceIsSound)
{
    // Short texts with small exponents: JUCE's reader is exact there.
    for (auto* text : { "0.449999988079071", "1.0", "-100", "  3.25abc", "1e-5", "123456.789", "7E2", ".25", "+.5", "inf" })
        EXPECT_EQ (readLeadingDouble (juce::String (text)), juce::String (text).getDoubleValue()) << text;
}

TEST (NumberText, ReadsTheLeadingIntegerAndSaturates)
{
    struct Case { std::string text; int expected; };
    // "+5" gives 0 while the double reader accepts "+7": only a minus sign is taken before integer
    // digits. A hundred leading zeros before 17 must not count towards overflow.
    const Case cases[] = {
        { "12", 12 }, { "-3x", -3 }, { "  \t7", 7 }, { "0042", 42 },
        { "+5", 0 },                         // no plus sign, as before
        { "1.9", 1 }, { "", 0 }, { "-", 0 }, { "abc", 0 }, { "- 4", 0 },
        { "2147483647", intMax }, { "2147483648", intMax }, { "4294967296", intMax },
        { "-2147483648", intMin }, { "-2147483649", intMin },
        { digits (100000), intMax }, { "-" + digits (100000), intMin },
        { digits (100, '0') + "17", 17 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (readLeadingInt (std::string_view (c.text)), c.expected) << c.text.substr (0, 40);
        EXPECT_EQ (readLeadingInt (juce::String (c.text)), c.expected) << c.text.substr (0, 40);
    }
}

// An attribute that is present but empty reads as 0; only a missing name, including one that
// differs only in case, gives the fallback.
TEST (NumberText, AttributeHelpersFallBackOnlyWhenTheAttributeIsMissing)
{
    juce::XmlElement element ("E");
    element.setAttribute ("Mix", "0.25e4294967296");
    element.setAttribute ("Count", "99999999999");
    element.setAttribute ("Empty", "");

    EXPECT_EQ (readDoubleAttribute (element, "Mix", 0.5), inf);
    EXPECT_EQ (readDoubleAttribute (element, "Empty", 0.5), 0.0);
    EXPECT_EQ (readDoubleAttribute (element, "Missing", 0.5), 0.5);
    EXPECT_EQ (readDoubleAttribute (element, "mix", 0.5), 0.5) << "names match with their case";
    EXPECT_EQ (readIntAttribute (element, "Count", 3), intMax);
    EXPECT_EQ (readIntAttribute (element, "Empty", 3), 0);
    EXPECT_EQ (readIntAttribute (element, "Missing", 3), 3);
}

TEST (NumberText, IgnoresTheLocale)
{
    // ASSERT ends the test here when the locale cannot be built, for example without localedef.
    ASSERT_TRUE (useCommaLocale()) << "could not build and select a locale with a decimal comma";

    for (const auto& c : doubleCases())
        expectSameDouble (readLeadingDouble (std::string_view (c.text)), c.expected, c.text);

    // In the comma locale "1.234" could read as grouped thousands; the reader still stops at the
    // dot and gives 1.
    EXPECT_EQ (readLeadingInt (std::string_view ("1.234")), 1);
    // Puts the C numeric locale back so later tests in the same process parse as usual.
    std::setlocale (LC_NUMERIC, "C");
}

TEST (NumberText, ReadsFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Atomic because four threads may increment it at once.
    std::atomic<int> mismatches { 0 };

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 2000; ++i)
                for (const auto& c : doubleCases())
                {
                    const auto value = readLeadingDouble (std::string_view (c.text));
                    // Mismatches are only counted inside the threads and checked once after all
                    // have joined.
                    if (! (value == c.expected || (std::isnan (value) && std::isnan (c.expected))))
                        ++mismatches;
                }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}
