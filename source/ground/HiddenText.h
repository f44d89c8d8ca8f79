#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tavric
{
    // A text that is kept scrambled in the binary and only unscrambled when
    // used. Declare it as a static constexpr inside a function and unscramble it
    // into a function-local static, which is thread-safe:
    //
    //     static constexpr HiddenText hidden ("...");
    //     static const juce::String text = hidden.reveal();
    template <size_t N>
    struct HiddenText
    {
        static_assert (N > 0);

        constexpr explicit HiddenText (const char (&plain)[N]) noexcept
        {
            for (size_t i = 0; i < N - 1; ++i)
                scrambled[i] = (char) (plain[i] ^ keyAt (i));
        }

        juce::String reveal() const
        {
            char plain[N] {};

            // Read through volatile: an optimiser that sees both the scrambled
            // bytes and the key would otherwise work the plain text out at
            // compile time and store it in the program after all.
            const volatile char* source = scrambled;

            for (size_t i = 0; i < N - 1; ++i)
                plain[i] = (char) (source[i] ^ keyAt (i));

            return juce::String::fromUTF8 (plain, (int) (N - 1));
        }

        static constexpr size_t length() noexcept { return N - 1; }

    private:
        static constexpr char keyAt (size_t i) noexcept { return (char) ((0x5b + 37 * i + (i >> 2)) & 0xff); }

        char scrambled[N] {};
    };
}
