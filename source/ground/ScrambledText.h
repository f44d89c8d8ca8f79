#pragma once

#include <cstddef>

namespace tavric::scrambling
{
    // Texts that TextScrambler deciphers at run time are enciphered here, at
    // compile time, so the plain text never reaches the binary. Use the results
    // only to initialise static constexpr data.

    // The characters of JUCE's base64 memory-block text, in its order.
    inline constexpr char base64Table[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // The scrambler's own order: every base64 character and one more.
    inline constexpr char alphabetSource[] = "ojbdDJP8iaBhXucQ6HRpmMnY34f0eFkt+zO.TL15KEw9xVZCGlS-rNAU72vsWIygq";
    inline constexpr int alphabetSize = (int) sizeof (alphabetSource) - 1;

    template <size_t Capacity>
    struct FixedText
    {
        char chars[Capacity] {};
        size_t length = 0;

        constexpr void append (char c) { chars[length++] = c; }
        const char* data() const noexcept { return chars; }
    };

    constexpr size_t decimalDigits (size_t value)
    {
        size_t digits = 1;

        for (; value >= 10; value /= 10)
            ++digits;

        return digits;
    }

    // "size.chars": as juce::MemoryBlock::toBase64Encoding writes it.
    constexpr size_t base64BlockTextLength (size_t numBytes)
    {
        return decimalDigits (numBytes) + 1 + (numBytes * 8 + 5) / 6;
    }

    template <size_t N>
    constexpr FixedText<base64BlockTextLength (N - 1) + 1> base64BlockText (const char (&bytes)[N])
    {
        constexpr size_t numBytes = N - 1;
        FixedText<base64BlockTextLength (N - 1) + 1> text;

        for (size_t digit = decimalDigits (numBytes); digit > 0; --digit)
        {
            size_t divisor = 1;

            for (size_t i = 1; i < digit; ++i)
                divisor *= 10;

            text.append ((char) ('0' + (numBytes / divisor) % 10));
        }

        text.append ('.');

        // Six bits at a time, lowest bit first, as JUCE's getBitRange reads them.
        for (size_t i = 0; i < (numBytes * 8 + 5) / 6; ++i)
        {
            int value = 0;

            for (size_t b = 0; b < 6; ++b)
            {
                const size_t bit = i * 6 + b;

                if (bit / 8 < numBytes && ((((unsigned char) bytes[bit / 8]) >> (bit % 8)) & 1) != 0)
                    value |= 1 << b;
            }

            text.append (base64Table[value]);
        }

        return text;
    }

    // Reached only when a text holds a character the alphabet lacks; not
    // constexpr, so enciphering such a text does not compile.
    inline int characterMissingFromAlphabet() { return -1; }

    constexpr int alphabetPosition (char c)
    {
        for (int i = 0; i < alphabetSize; ++i)
            if (alphabetSource[i] == c)
                return i;

        return characterMissingFromAlphabet();
    }

    // The inverse of TextScrambler::decipher: the base64 block text of the
    // bytes, each character shifted forward by the key's character.
    template <size_t N, size_t K>
    constexpr FixedText<base64BlockTextLength (N - 1) + 1> encipher (const char (&plain)[N], const char (&key)[K])
    {
        static_assert (K > 1, "the key must not be empty");

        auto text = base64BlockText (plain);

        for (size_t i = 0; i < text.length; ++i)
        {
            const int shifted = alphabetPosition (text.chars[i]) + alphabetPosition (key[i % (K - 1)]);
            text.chars[i] = alphabetSource[shifted % alphabetSize];
        }

        return text;
    }
}
