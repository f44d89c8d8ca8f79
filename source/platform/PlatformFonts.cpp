/*
 * On Linux and BSD, asks fontconfig for installed fonts ranked for a text's characters and a
 * language, and returns the first font file that covers every character, holds it as its first
 * face, exists, and is accepted by the caller's test. Owned releases each fontconfig object when
 * the function returns. On other platforms the function returns no file.
 */
#include "PlatformFonts.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>
#endif

namespace tavric::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // Releases the owned fontconfig object with the given destroy function; a null pointer is left
    // alone.
    template <typename Type, void (*destroy) (Type*)>
    struct Owned
    {
        explicit Owned (Type* p) : pointer (p) {}
        ~Owned() { if (pointer != nullptr) destroy (pointer); }
        Owned (const Owned&) = delete;
        Owned& operator= (const Owned&) = delete;

        Type* pointer;
    };
}

juce::File findFontFileCovering (const juce::String& text, const juce::String& language,
                                 const std::function<bool (const juce::File&)>& usable)
{
    if (FcInit() == FcFalse)
        return {};

    Owned<FcCharSet, FcCharSetDestroy> wanted (FcCharSetCreate());
    Owned<FcPattern, FcPatternDestroy> pattern (FcPatternCreate());

    if (wanted.pointer == nullptr || pattern.pointer == nullptr)
        return {};

    bool any = false;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        // Blanks and control characters are skipped; any records whether at least one character
        // entered the set.
        if (! juce::CharacterFunctions::isWhitespace (c) && c >= 0x20)
            any = FcCharSetAddChar (wanted.pointer, (FcChar32) c) == FcTrue || any;
    }

    // Text made only of blanks or control characters asks for nothing.
    if (! any)
        return {};

    FcPatternAddString (pattern.pointer, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddCharSet (pattern.pointer, FC_CHARSET, wanted.pointer);

    if (language.isNotEmpty())
        FcPatternAddString (pattern.pointer, FC_LANG, reinterpret_cast<const FcChar8*> (language.toRawUTF8()));

    // fontconfig expects configuration substitution first, then the defaults, before matching.
    FcConfigSubstitute (nullptr, pattern.pointer, FcMatchPattern);
    FcDefaultSubstitute (pattern.pointer);

    FcResult result = FcResultNoMatch;
    // FcFontSort orders fonts by closeness but does not promise coverage, hence the subset test in
    // the loop.
    Owned<FcFontSet, FcFontSetDestroy> fonts (FcFontSort (nullptr, pattern.pointer, FcFalse, nullptr, &result));

    if (fonts.pointer == nullptr)
        return {};

    for (int i = 0; i < fonts.pointer->nfont; ++i)
    {
        auto* font = fonts.pointer->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* path = nullptr;
        int index = 0;

        // JUCE reads the first face of a file only.
        if (FcPatternGetCharSet (font, FC_CHARSET, 0, &has) != FcResultMatch
            || FcCharSetIsSubset (wanted.pointer, has) != FcTrue
            || FcPatternGetString (font, FC_FILE, 0, &path) != FcResultMatch
            || (FcPatternGetInteger (font, FC_INDEX, 0, &index) == FcResultMatch && index != 0))
            continue;

        const juce::File file (juce::String::fromUTF8 (reinterpret_cast<const char*> (path)));

        // The caller's test can still refuse a file, and the search then moves on to the next
        // ranked font.
        if (file.existsAsFile() && usable (file))
            return file;
    }

    return {};
}
#else
juce::File findFontFileCovering (const juce::String&, const juce::String&, const std::function<bool (const juce::File&)>&)
{
    return {};
}
#endif
}
