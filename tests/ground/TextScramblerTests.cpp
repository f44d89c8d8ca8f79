/*
 * Tests both sides of the text scrambling: the compile-time scrambling::encipher and
 * base64BlockText, and the run-time TextScrambler that deciphers, plus positiveModulo which the
 * shifting relies on. Enciphered texts are built as static constexpr values and must decipher with
 * the same key. The tests also pin down the edge cases: an empty key or text, characters outside
 * the 65-character alphabet, block texts that are malformed and must come back unchanged, very
 * long input and two threads at once. The compile-time block text is compared with JUCE's own
 * toBase64Encoding, whose output decipher must also accept.
 */
#include "ground/ScrambledText.h"
#include "ground/TextScrambler.h"


#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>

using namespace tavric;

namespace
{
    // Uses the explicit length rather than a terminator, since the constexpr helpers return fixed
    // arrays with a length member.
    juce::String fromFixed (const char* data, size_t length) { return juce::String::fromUTF8 (data, (int) length); }

    template <typename Fixed>
    juce::String asString (const Fixed& text) { return fromFixed (text.data(), text.length); }

    // A one-character key of the alphabet's first character shifts nothing.
    juce::String identityKey() { return TextScrambler ("x").getAlphabet().substring (0, 1); }
}

TEST (PositiveModulo, GivesAResultFromZeroBelowTheDivisorsMagnitude)
{
    struct Case { int a, b, expected; };
    // The result always lies in [0, |b|), and a zero divisor gives 0. INT_MIN mod 65 is computed
    // in long long: the C++ remainder is -63, adding 65 gives 2. With INT_MIN as divisor, INT_MAX
    // is already below its magnitude and stays.
    const Case cases[] = {
        { -1, 65, 64 }, { 130, 65, 0 }, { 5, -3, 2 }, { 7, 0, 0 },
        { 0, 65, 0 }, { 64, 65, 64 }, { 65, 65, 0 }, { 66, 65, 1 }, { -65, 65, 0 }, { -66, 65, 64 },
        { INT_MIN, 65, (int) (((long long) INT_MIN % 65 + 65) % 65) },
        { INT_MAX, 65, INT_MAX % 65 },
        { INT_MIN, INT_MIN, 0 }, { INT_MAX, INT_MIN, INT_MAX }, { INT_MIN, -1, 0 }, { -7, INT_MAX, INT_MAX - 7 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (positiveModulo (c.a, c.b), c.expected) << c.a << " mod " << c.b;
}

TEST (TextScrambler, AlphabetHasSixtyFiveCharactersCoveringEveryBase64BlockCharacter)
{
    const TextScrambler scrambler ("key");
    const auto alphabet = scrambler.getAlphabet();
    ASSERT_EQ (alphabet.length(), 65);

    // A set of the characters proves none repeats, so each has one index to shift by.
    std::set<juce::juce_wchar> distinct;
    for (auto p = alphabet.getCharPointer(); ! p.isEmpty(); ++p)
        distinct.insert (*p);
    EXPECT_EQ (distinct.size(), 65u);

    // Every character JUCE writes in a base64 block text, digits and dot included.
    unsigned char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = (unsigned char) i;

    // JUCE's block text is the byte count, a dot, then the encoding, so digits and the dot are
    // added to the encoding of all 256 byte values to cover every character the scrambler must
    // handle.
    const auto encoded = juce::MemoryBlock (bytes, sizeof (bytes)).toBase64Encoding() + "0123456789.";
    for (auto p = encoded.getCharPointer(); ! p.isEmpty(); ++p)
        EXPECT_GE (alphabet.indexOfChar (*p), 0) << juce::String::charToString (*p);

    EXPECT_EQ (scrambler.getKey(), "key");
}

TEST (TextScrambler, CompileTimeBlockTextMatchesJuces)
{
    // The lengths around each six-bit boundary, and a long one.
    EXPECT_EQ (asString (scrambling::base64BlockText ("")), juce::MemoryBlock().toBase64Encoding());
    EXPECT_EQ (asString (scrambling::base64BlockText ("a")), juce::MemoryBlock ("a", 1).toBase64Encoding());
    EXPECT_EQ (asString (scrambling::base64BlockText ("ab")), juce::MemoryBlock ("ab", 2).toBase64Encoding());
    EXPECT_EQ (asString (scrambling::base64BlockText ("abc")), juce::MemoryBlock ("abc", 3).toBase64Encoding());
    EXPECT_EQ (asString (scrambling::base64BlockText ("abcd")), juce::MemoryBlock ("abcd", 4).toBase64Encoding());

    static constexpr char longText[] = "https://notices.example.org/a/very/long/path/that/goes/on/and/on/for/more/than/one/hundred/bytes/";
    // Here the size prefix has more digits than in the short cases; sizeof minus one leaves out
    // the terminating zero.
    EXPECT_EQ (asString (scrambling::base64BlockText (longText)),
               juce::MemoryBlock (longText, sizeof (longText) - 1).toBase64Encoding());

    static constexpr char utf8[] = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x98\x83";
    EXPECT_EQ (asString (scrambling::base64BlockText (utf8)), juce::MemoryBlock (utf8, sizeof (utf8) - 1).toBase64Encoding());
}

TEST (TextScrambler, DeciphersWhatWasEncipheredWithTheSameKey)
{
    static constexpr char key[] = "tQ4-xz";
    // static constexpr forces encipher to run at compile time, so the run-time side only ever sees
    // the stored form.
    static constexpr auto address = scrambling::encipher ("https://notices.example.org/feed/", key);
    static constexpr auto utf8 = scrambling::encipher ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x98\x83", key);
    // Two bytes is the smallest block text that is decoded, as a later test shows.
    static constexpr auto twoBytes = scrambling::encipher ("ab", key);

    const TextScrambler scrambler (key);
    EXPECT_EQ (scrambler.decipher (asString (address)), "https://notices.example.org/feed/");
    EXPECT_EQ (scrambler.decipher (asString (utf8)), juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x98\x83"));
    EXPECT_EQ (scrambler.decipher (asString (twoBytes)), "ab");

    // The stored form gives nothing of the plain text away.
    EXPECT_FALSE (asString (address).contains ("notices"));

    // Another key gives something else.
    EXPECT_NE (TextScrambler ("zzzzzz").decipher (asString (address)), "https://notices.example.org/feed/");
}

TEST (TextScrambler, KeyOfTheFirstCharacterLeavesAlphabetCharactersAndMapsOthersToTheLast)
{
    const TextScrambler scrambler (identityKey());
    const auto alphabet = scrambler.getAlphabet();
    const auto last = alphabet.getLastCharacter();

    // No valid block text, so the shifted text comes back as it is.
    EXPECT_EQ (scrambler.decipher ("abcXYZ019.+"), "abcXYZ019.+");
    // With the identity key nothing is shifted, and text that is not a block text is returned as
    // it is.
    EXPECT_EQ (scrambler.decipher (alphabet), alphabet);

    const auto outside = scrambler.decipher (juce::String::fromUTF8 ("a b\xc3\xa9/c"));
    // Space, the accented letter and the slash each become the alphabet's last character; the
    // two-byte letter counts as one character.
    EXPECT_EQ (outside, juce::String ("a") + last + "b" + last + last + "c");
}

TEST (TextScrambler, EmptyKeyOrTextComesBackAsItIs)
{
    static constexpr auto enciphered = scrambling::encipher ("https://notices.example.org/", "tQ4-xz");

    const TextScrambler noKey ({});
    EXPECT_EQ (noKey.decipher ("abc"), "abc");
    // With no key even an enciphered text is left untouched.
    EXPECT_EQ (noKey.decipher (asString (enciphered)), asString (enciphered));
    EXPECT_EQ (noKey.decipher ({}), juce::String());

    TextScrambler scrambler ("tQ4-xz");
    EXPECT_EQ (scrambler.decipher ({}), juce::String());

    // Emptying the key of an existing scrambler brings back the pass-through.
    scrambler.setKey ({});
    EXPECT_EQ (scrambler.decipher ("abc"), "abc");
}

TEST (TextScrambler, OnlyAnExactBlockTextOfMoreThanOneByteIsDecoded)
{
    const TextScrambler scrambler (identityKey());

    // Sizes JUCE's reader would take as they stand: negative, far too large,
    // not matching the characters, or not a number at all.
    for (const char* text : { "-5.AAAA", "99999999999.AAAA", "2147483647.AAAA", "4294967295.AAAA", "3.AAAAA",
                              "3.AAA", "0.", ".AAAA", "1x.AA", "+3.AAAA", "1.AA", "3.AA-A" })
        EXPECT_EQ (scrambler.decipher (text), text) << text;

    // A correct one decodes; its bytes must also be UTF-8.
    EXPECT_EQ (scrambler.decipher (juce::MemoryBlock ("xyz", 3).toBase64Encoding()), "xyz");

    // 0xFF and 0xFE cannot appear in UTF-8, so a correctly sized block is still refused and
    // returned whole.
    const unsigned char notUtf8[] = { 0xff, 0xfe, 0x41 };
    const auto encoded = juce::MemoryBlock (notUtf8, sizeof (notUtf8)).toBase64Encoding();
    EXPECT_EQ (scrambler.decipher (encoded), encoded);
}

TEST (TextScrambler, HugeTextsAndTwoThreadsAtOnce)
{
    static constexpr char key[] = "tQ4-xz";
    static constexpr auto address = scrambling::encipher ("https://notices.example.org/feed/", key);
    const TextScrambler scrambler (key);

    // 140000 characters in and the same length out.
    const auto huge = juce::String::repeatedString ("AbC9.+-", 20000);
    EXPECT_EQ (scrambler.decipher (huge).length(), huge.length());

    juce::String results[2];
    std::thread threads[2];

    // Both threads call decipher on one const scrambler, 200 times each, and each writes only its
    // own result slot, so matching results show the calls share no changing state.
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread ([&, t]
        {
            for (int i = 0; i < 200; ++i)
                results[t] = scrambler.decipher (asString (address));
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (results[0], "https://notices.example.org/feed/");
    EXPECT_EQ (results[1], "https://notices.example.org/feed/");
}
