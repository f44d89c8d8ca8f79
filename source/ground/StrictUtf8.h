#pragma once

#include <cstddef>

namespace tavric
{
    // True when the bytes are well-formed UTF-8 in the strict sense: shortest
    // forms only, no surrogates, nothing above U+10FFFF, no stray or missing
    // continuation bytes. JUCE's own check lets overlong forms through, which
    // JUCE then decodes and writes back differently.
    bool isStrictUtf8 (const char* data, size_t numBytes) noexcept;

    // The length of the well-formed sequence (in the same strict sense) that
    // starts at p, or 0 when none does; p < end.
    size_t strictUtf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept;

    // A byte's ASCII lower case; every other byte, UTF-8 ones included, is
    // left as it is, whatever the locale.
    constexpr char lowerAscii (char c) noexcept  { return c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c; }
}
