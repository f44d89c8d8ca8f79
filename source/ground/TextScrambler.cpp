/*
 * Turns enciphered text back into plain text by undoing a keyed shift over an alphabet, then
 * reading the shifted text as JUCE base64 block text of UTF-8 bytes. The constructor decodes the
 * alphabet once from its stored base64 form. decipher shifts each character back by the alphabet
 * index of the key character at the same position, cycling through the key. It returns the decoded
 * text only when the shifted text passes the strict block-text check and its bytes are strict
 * UTF-8; otherwise it returns the shifted text itself.
 */
#include "TextScrambler.h"

#include "ScrambledText.h"
#include "StrictUtf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tavric
{
namespace
{
    // The alphabet is kept in the binary only in its base64 block form.
    constexpr auto storedAlphabet = scrambling::base64BlockText (scrambling::alphabetSource);

    // An empty or unreadable stored form leaves alphabetLength at 0, and decipher then returns its
    // input unchanged.
    juce::String decodeAlphabet()
    {
        juce::MemoryBlock block;
        block.fromBase64Encoding (juce::String (storedAlphabet.data(), storedAlphabet.length));
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    bool isBase64Character (juce::juce_wchar c)
    {
        // The zero test is needed because strchr finds the table's terminator for 0 and would
        // accept it.
        return c < 128 && c != 0 && std::strchr (scrambling::base64Table, (int) c) != nullptr;
    }

    // JUCE's reader takes the size in front of the dot as it stands and
    // allocates it, so only a text exactly as toBase64Encoding writes it is read:
    // a plain decimal size that matches the characters after the dot.
    bool readBase64BlockText (const juce::String& text, juce::MemoryBlock& result)
    {
        const int dot = text.indexOfChar ('.');

        // At most nine digits and no sign, so the size JUCE allocates stays below a billion bytes
        // and the int64 arithmetic below cannot overflow.
        if (dot <= 0 || dot > 9 || ! text.substring (0, dot).containsOnly ("0123456789"))
            return false;

        const auto numBytes = (int64_t) text.substring (0, dot).getLargeIntValue();
        const auto chars = text.substring (dot + 1);

        // Six bits per character, rounded up: 4 bytes give (32 + 5) / 6 = 6 characters.
        if ((int64_t) chars.length() != (numBytes * 8 + 5) / 6)
            return false;

        for (auto p = chars.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isBase64Character (*p))
                return false;

        return result.fromBase64Encoding (text) && (int64_t) result.getSize() == numBytes;
    }
}

// The work is done in int64 so that the absolute value of INT_MIN does not overflow; a = -3, b = 5
// gives remainder -3, then 2.
int positiveModulo (int a, int b) noexcept
{
    if (b == 0)
        return 0;

    const int64_t divisor = std::llabs ((int64_t) b);
    const int64_t remainder = (int64_t) a % divisor;
    return (int) (remainder < 0 ? remainder + divisor : remainder);
}

TextScrambler::TextScrambler (const juce::String& keyToUse)
    : key (keyToUse),
      alphabet (decodeAlphabet()),
      alphabetLength (alphabet.length())
{
}

TextScrambler::~TextScrambler() = default;

juce::String TextScrambler::decipher (const juce::String& text) const
{
    if (key.isEmpty() || alphabetLength == 0)
        return text;

    const int keyLength = key.length();
    juce::String shifted;
    shifted.preallocateBytes ((size_t) text.getNumBytesAsUTF8() + 1);

    int i = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++i)
    {
        // A character outside the alphabet gives -1 here and is still mapped into the alphabet by
        // positiveModulo.
        const int t = alphabet.indexOfChar (*p);
        const int k = alphabet.indexOfChar (key[i % keyLength]);
        // With a 64-character alphabet, t = 3 and k = 10 give (3 - 10) mod 64 = 57.
        shifted += alphabet[positiveModulo (t - k, alphabetLength)];
    }

    juce::MemoryBlock bytes;

    // A single decoded byte is not taken as plain text.
    if (readBase64BlockText (shifted, bytes) && bytes.getSize() > 1
         && isStrictUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    return shifted;
}

void TextScrambler::setKey (const juce::String& newKey)  { key = newKey; }
juce::String TextScrambler::getKey() const                 { return key; }
juce::String TextScrambler::getAlphabet() const            { return alphabet; }
}
