/*
 * Reads leading numbers from UTF-8 text. A hand scan finds how far the number reaches and caps the
 * exponent, then std::from_chars parses just that span. A result out of range becomes infinity or
 * zero, using decimalMagnitude to tell which. readLeadingInt builds its value as a negative number
 * so that it can clamp. The juce::String and XML attribute overloads all pass into the string_view
 * readers.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavric
{
namespace
{
    // ASCII only: iswspace would make the reading depend on the host's locale.
    bool isSpace (char c)  { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool isDigit (char c)  { return c >= '0' && c <= '9'; }

    bool startsWithIgnoringCase (std::string_view text, std::string_view lowerCaseWord)
    {
        if (text.size() < lowerCaseWord.size())
            return false;

        for (size_t i = 0; i < lowerCaseWord.size(); ++i)
            if ((text[i] | 0x20) != lowerCaseWord[i])
                return false;

        return true;
    }

    size_t skipSpaces (std::string_view text)
    {
        size_t i = 0;

        while (i < text.size() && isSpace (text[i]))
            ++i;

        return i;
    }

    std::string_view asView (const juce::String& text)
    {
        // A view into the string's own UTF-8 buffer; it is valid only while the text lives.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Where the first significant digit stands, as a power of ten, once the
    // exponent is applied; only asked for a non-zero number that did not fit.
    int64_t decimalMagnitude (std::string_view integerDigits, std::string_view fractionDigits, int64_t exponent)
    {
        int64_t position = 0;
        const auto firstInteger = integerDigits.find_first_not_of ('0');

        if (firstInteger != std::string_view::npos)
            position = (int64_t) (integerDigits.size() - firstInteger) - 1;
        else
            position = -(int64_t) fractionDigits.find_first_not_of ('0') - 1;

        return position + exponent;
    }
}

double readLeadingDouble (std::string_view text)
{
    auto i = skipSpaces (text);
    bool negative = false;

    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    const auto rest = text.substr (i);

    if (startsWithIgnoringCase (rest, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    if (startsWithIgnoringCase (rest, "inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    const auto mantissaStart = i;

    while (i < text.size() && isDigit (text[i]))
        ++i;

    const auto integerDigits = text.substr (mantissaStart, i - mantissaStart);
    std::string_view fractionDigits;

    if (i < text.size() && text[i] == '.')
    {
        const auto fractionStart = ++i;

        while (i < text.size() && isDigit (text[i]))
            ++i;

        fractionDigits = text.substr (fractionStart, i - fractionStart);
    }

    // A sign or "." with no digits, or no number at all, reads as 0.
    if (integerDigits.empty() && fractionDigits.empty())
        return 0.0;

    // An exponent counts only with at least one digit ("1e" reads as 1).
    auto end = i;
    int64_t exponent = 0;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        bool negativeExponent = false;

        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            negativeExponent = text[j++] == '-';

        if (j < text.size() && isDigit (text[j]))
        {
            // Saturates far beyond any double's range, so it never overflows.
            for (; j < text.size() && isDigit (text[j]); ++j)
                exponent = std::min<int64_t> (exponent * 10 + (text[j] - '0'), (int64_t) 1 << 40);

            if (negativeExponent)
                exponent = -exponent;

            end = j;
        }
    }

    double value = 0.0;
    const auto* first = text.data() + mantissaStart;
    // Only mantissaStart..end is parsed, so trailing text and an exponent with no digits are left
    // out.
    const auto result = std::from_chars (first, text.data() + end, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
        value = decimalMagnitude (integerDigits, fractionDigits, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
        value = 0.0;

    return negative ? -value : value;
}

double readLeadingDouble (const juce::String& text)
{
    return readLeadingDouble (asView (text));
}

int readLeadingInt (std::string_view text)
{
    auto i = skipSpaces (text);
    // Only '-' is taken as a sign, so "+5" reads as 0.
    const bool negative = i < text.size() && text[i] == '-';

    if (negative)
        ++i;

    // Accumulated as a negative number, whose range reaches INT_MIN.
    constexpr auto lowest = std::numeric_limits<int>::min();
    int value = 0;

    for (; i < text.size() && isDigit (text[i]); ++i)
    {
        const int digit = text[i] - '0';
        // Digits are subtracted so the value can reach INT_MIN. For "2147483648", -214748364 is
        // not below (INT_MIN + 8) / 10 = -214748364, so the value becomes INT_MIN. For
        // "2147483649" the limit is -214748363, so it clamps, and it stays at INT_MIN after that.
        value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
    }

    if (! negative)
        return value == lowest ? std::numeric_limits<int>::max() : -value;

    return value;
}

int readLeadingInt (const juce::String& text)
{
    return readLeadingInt (asView (text));
}

double readDoubleAttribute (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    // An attribute that is present but holds no number reads as 0, not as the fallback.
    return element.hasAttribute (name) ? readLeadingDouble (element.getStringAttribute (name)) : fallback;
}

int readIntAttribute (const juce::XmlElement& element, const juce::String& name, int fallback)
{
    return element.hasAttribute (name) ? readLeadingInt (element.getStringAttribute (name)) : fallback;
}
}
