/*
 * Checks UTF-8 one sequence at a time. strictUtf8SequenceLength reads the lead byte to choose a
 * length and the range allowed for the second byte, then requires continuation bytes after it.
 * isStrictUtf8 fails at the first sequence of length 0.
 */
#include "StrictUtf8.h"

namespace tavric
{
size_t strictUtf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    const auto lead = *p;

    if (lead < 0x80)
        return 1;

    // The second byte's range carries the rules against overlong forms
    // (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;

    // Stray continuation bytes 80..BF, the overlong leads C0 and C1, and F5..FF all fall through
    // to 0.
    if (lead >= 0xc2 && lead <= 0xdf)       { length = 2; }
    else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
    else if (lead == 0xed)                  { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef)  { length = 3; }
    else if (lead == 0xf0)                  { length = 4; low = 0x90; }
    else if (lead >= 0xf1 && lead <= 0xf3)  { length = 4; }
    else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
    else                                    { return 0; }

    // The length is checked before p[1] is read. E0 80 80 fails here because its second byte is
    // below A0.
    if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;

    return length;
}

bool isStrictUtf8 (const char* data, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* end = p + numBytes;

    // An empty input has no sequences and counts as valid.
    while (p < end)
    {
        const auto length = strictUtf8SequenceLength (p, end);

        if (length == 0)
            return false;

        p += length;
    }

    return true;
}
}
