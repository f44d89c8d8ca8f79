#pragma once

#include <juce_core/juce_core.h>

namespace tavric
{
    // a modulo |b|, from 0 to |b| - 1; 0 when b is 0.
    int positiveModulo (int a, int b) noexcept;

    // Turns a text stored enciphered in the program back into plain text: a
    // keyed shift over the scrambler's own alphabet, undone, gives JUCE's
    // base64 memory-block text of the plain text's UTF-8 bytes.
    // Texts are enciphered at compile time with scrambling::encipher.
    class TextScrambler
    {
    public:
        explicit TextScrambler (const juce::String& key);
        ~TextScrambler();

        // A result that is no base64 block text comes back undecoded. With an
        // empty key nothing can be undone: the text comes back as it is.
        juce::String decipher (const juce::String& text) const;

        void setKey (const juce::String& newKey);
        juce::String getKey() const;
        juce::String getAlphabet() const;

    private:
        juce::String key;
        juce::String alphabet;
        int alphabetLength = 0;

        JUCE_DECLARE_NON_COPYABLE (TextScrambler)
    };
}
