/*
 * Tests isStrictUtf8 in two ways: a hand-written table of accepted and refused byte strings, and
 * an exhaustive comparison with a reference decoder. The comparison covers every two-byte sequence
 * with a non-ASCII lead and a wide span of three- and four-byte ones. The reference,
 * wellFormedByDefinition, decodes each character from its bit pattern, then rejects surrogates,
 * values above 0x10FFFF and any character whose bytes differ from the shortest encoding that
 * encode writes.
 */
#include "ground/StrictUtf8.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

using namespace tavric;

using tavric::isStrictUtf8;

namespace
{
    bool valid (const std::string& bytes)  { return isStrictUtf8 (bytes.data(), bytes.size()); }

    // Chooses the byte count from the value's range; for example 0xE9 is below 0x800, so it gives
    // 0xC3 then 0xA9.
    std::string encode (uint32_t c)
    {
        std::string out;
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        return out;
    }

    // Well formed means: each character's bit pattern decodes to a scalar
    // value whose shortest encoding is exactly its bytes.
    bool wellFormedByDefinition (const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size();)
        {
            const auto lead = (unsigned char) bytes[i];
            // Lead bytes 0x80 to 0xBF are continuation bytes and 0xF8 and above start nothing, so
            // both give length 0 and are refused at once.
            const size_t length = lead < 0x80 ? 1 : lead >= 0xc0 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                : lead >= 0xf0 && lead < 0xf8 ? 4 : 0;

            if (length == 0 || i + length > bytes.size())
                return false;

            // For length n the mask 0x7f >> n keeps the lead's payload bits: 0x1F for two bytes,
            // 0x0F for three, 0x07 for four.
            uint32_t c = length == 1 ? lead : lead & (0x7fu >> length);

            for (size_t k = 1; k < length; ++k)
            {
                if (((unsigned char) bytes[i + k] & 0xc0) != 0x80)
                    return false;
                c = (c << 6) | ((unsigned char) bytes[i + k] & 0x3f);
            }

            // The range checks come first, so encode only sees valid scalar values; re-encoding
            // then refuses overlong forms: C0 80 decodes to 0, but encode gives a single byte.
            if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || encode (c) != bytes.substr (i, length))
                return false;

            i += length;
        }

        return true;
    }
}

TEST (StrictUtf8, AcceptsShortestFormsAndRefusesTheRest)
{
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        { "", true },
        { "plain ASCII \t\r\n", true },
        { "\xc3\xa9", true },
        { "\xe2\x82\xac", true },
        { "\xf0\x9f\x98\x80", true },
        { "\xf4\x8f\xbf\xbf", true },               // U+10FFFF
        { "\xef\xbf\xbf", true },                   // U+FFFF is a scalar value
        { "\xc0\x80", false },                      // overlong zero
        { "\xc1\xbf", false },
        { "\xe0\x9f\xbf", false },                  // overlong three-byte
        { "\xf0\x8f\xbf\xbf", false },              // overlong four-byte
        { "\xed\xa0\x80", false },                  // U+D800
        { "\xed\xbf\xbf", false },                  // U+DFFF
        { "\xf4\x90\x80\x80", false },              // U+110000
        { "\xf5\x80\x80\x80", false },
        { "\xff", false },
        { "\x80", false },
        { "a\xbf" "b", false },
        { "\xc3", false },
        { "\xe2\x82", false },
        { "\xf0\x9f\x98", false },
        { "\xe2\x82\xac\xe2", false },
        { "\xc3\x28", false },
        { "\xf0\x9f\x28\x80", false },
        { std::string ("a\0b", 3), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valid (c.bytes), c.valid) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (StrictUtf8, AgreesWithTheDefinitionOnEveryShortSequence)
{
    std::string bytes;

    // Leads start at 0x80 because ASCII leads are single characters; the third byte runs from 0x70
    // to 0xC7 to take in ASCII, every continuation byte and some lead bytes, and the fourth is
    // fixed to a continuation byte.
    for (int a = 0x80; a < 0x100; ++a)
    {
        for (int b = 0; b < 0x100; ++b)
        {
            bytes.assign ({ (char) a, (char) b });
            // ASSERT stops at the first disagreement, which would otherwise be reported for
            // millions of sequences.
            ASSERT_EQ (valid (bytes), wellFormedByDefinition (bytes)) << a << " " << b;

            for (int c = 0x70; c < 0xc8; ++c)
            {
                bytes.assign ({ (char) a, (char) b, (char) c });
                ASSERT_EQ (valid (bytes), wellFormedByDefinition (bytes)) << a << " " << b << " " << c;

                bytes.assign ({ (char) a, (char) b, (char) c, (char) 0x80 });
                ASSERT_EQ (valid (bytes), wellFormedByDefinition (bytes)) << a << " " << b << " " << c;
            }
        }
    }
}
