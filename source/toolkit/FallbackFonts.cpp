/*
 * Picks an installed typeface for text that the current font cannot draw. fontForText first asks
 * typefaceCovers whether the font's own face has a real glyph for every character. If not,
 * findTypefaceForText tries the platform family for the text's East Asian script (detectCjkScript,
 * then findCjkFamily). Failing that, it asks the platform for font files that cover the text,
 * loading and keeping one face per file. Coverage answers, chosen faces and loaded files are kept
 * in process-wide maps, each guarded by its own lock, so painting the same text again costs one
 * map lookup.
 */
#include "FallbackFonts.h"

#include "platform/PlatformFonts.h"

#include <map>
#include <utility>

namespace tavric
{
namespace
{
    bool inRange (juce::juce_wchar c, juce::juce_wchar low, juce::juce_wchar high) noexcept
    {
        return c >= low && c <= high;
    }

    // Control characters below 0x20 and white space are skipped by the coverage test, so a text
    // made only of them counts as covered by any face.
    bool needsNoGlyph (juce::juce_wchar c) noexcept
    {
        return c < 0x20 || juce::CharacterFunctions::isWhitespace (c);
    }

    // The families JUCE can draw with, read once; fonts installed later are not seen.
    const juce::StringArray& installedFamilies()
    {
        static const juce::StringArray families = juce::Font::findAllTypefaceNames();
        return families;
    }

    // Answers are kept: painting asks again and again for the same texts.
    template <typename Key, typename Value>
    struct Memo
    {
        // The lock is released while make runs, so a slow lookup does not block other callers. Two
        // callers missing the same key may both compute it; emplace then keeps whichever was
        // stored first, while each caller returns its own value.
        template <typename Make>
        Value get (const Key& key, Make&& make)
        {
            {
                const juce::ScopedLock lock (mutex);

                if (auto found = entries.find (key); found != entries.end())
                    return found->second;
            }

            auto value = make();
            const juce::ScopedLock lock (mutex);

            // Once 4096 entries are held, all of them are dropped before the new one is added,
            // which bounds memory without tracking which entries are used.
            if (entries.size() >= 4096)
                entries.clear();

            entries.emplace (key, value);
            return value;
        }

        juce::CriticalSection mutex;
        std::map<Key, Value> entries;
    };

    // Maps detectCjkScript's numbers to language tags for the platform font search; 0 or any other
    // value gives an empty string.
    juce::String languageFor (int script)
    {
        switch (script)
        {
            case 1: return "ja";
            case 2: return "ko";
            case 3: return "zh-cn";
            default: return {};
        }
    }

    // A face read from a font file. Only faces that drew some text are kept
    // (each holds its whole file), once per file for the whole process.
    struct FacesFromFiles
    {
        juce::Typeface::Ptr find (const juce::File& file)
        {
            const juce::ScopedLock lock (mutex);
            const auto found = kept.find (file.getFullPathName());
            return found != kept.end() ? found->second : nullptr;
        }

        // emplace leaves an existing entry for the same path in place, so a second face loaded for
        // one file is returned to its caller but not stored.
        void keep (const juce::File& file, juce::Typeface::Ptr face)
        {
            const juce::ScopedLock lock (mutex);
            kept.emplace (file.getFullPathName(), std::move (face));
        }

        // Reads the whole file into memory; a missing, unreadable or empty file gives null, and so
        // does a file above 64 MiB.
        static juce::Typeface::Ptr load (const juce::File& file)
        {
            juce::MemoryBlock data;

            // East Asian faces are large, but not this large.
            if (file.getSize() > 64 * 1024 * 1024 || ! file.loadFileAsData (data) || data.getSize() == 0)
                return nullptr;

            return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }

        static FacesFromFiles& get()
        {
            static FacesFromFiles faces;
            return faces;
        }

        juce::CriticalSection mutex;
        std::map<juce::String, juce::Typeface::Ptr> kept;
    };
}

bool typefaceCovers (juce::Typeface& typeface, const juce::String& text)
{
    // Answers are keyed by the face's name and style together with the character, so two typeface
    // objects that share both also share answers.
    static Memo<std::pair<juce::String, juce::juce_wchar>, bool> memo;
    const auto faceKey = typeface.getName() + "\n" + typeface.getStyle();

    // A character the face lacks comes out as its "missing" glyph, the same
    // outline as a code point that no font has.
    const auto outlineOf = [&typeface] (juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        juce::Path outline;

        if (! glyphs.isEmpty())
            typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

        return std::pair { ! glyphs.isEmpty(), outline };
    };

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (needsNoGlyph (c))
            continue;

        // Each character is tested once per face. It counts only when the face returns a glyph
        // whose outline differs from the one it gives for the reference code point. A face that
        // returns no glyph at all lacks the character.
        const bool has = memo.get ({ faceKey, c }, [&]
        {
            const auto [found, outline] = outlineOf (c);
            const auto [missingFound, missing] = outlineOf (0x10fffd);
            return found && ! (missingFound && outline == missing);
        });

        if (! has)
            return false;
    }

    return true;
}

// For each character kana is tested before Hangul and Han, but the first character in any of the
// three sets decides: text whose first such character is Han returns 3 even when kana follow it.
int detectCjkScript (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (inRange (c, 0x3040, 0x30ff) || inRange (c, 0x31f0, 0x31ff))
            return 1;

        if (inRange (c, 0x1100, 0x11ff) || inRange (c, 0x3130, 0x318f) || inRange (c, 0xac00, 0xd7af))
            return 2;

        if (inRange (c, 0x3400, 0x4dbf) || inRange (c, 0x4e00, 0x9fff) || inRange (c, 0xf900, 0xfaff)
            || inRange (c, 0x20000, 0x323af))
            return 3;
    }

    return 0;
}

juce::String findCjkFamily (int script)
{
    // In order of preference, for kana, Hangul and Han.
    static const juce::StringArray candidates[] = {
       #if JUCE_WINDOWS
        { "Yu Gothic UI", "Meiryo" }, { "Malgun Gothic" }, { "Microsoft YaHei" }
       #elif JUCE_MAC
        { "Hiragino Sans" }, { "Apple SD Gothic Neo" }, { "PingFang SC" }
       #else
        { "Noto Sans CJK JP" }, { "Noto Sans CJK KR" }, { "Noto Sans CJK SC" }
       #endif
    };

    // Scripts outside 1..3 index no candidate list. Within that range, the first name in
    // preference order that is installed wins.
    if (script < 1 || script > 3)
        return {};

    for (auto& name : candidates[script - 1])
        if (name.isNotEmpty() && installedFamilies().contains (name))
            return name;

    return {};
}

juce::Typeface::Ptr findTypefaceForText (const juce::String& text)
{
    static Memo<juce::String, juce::Typeface::Ptr> memo;

    // The whole text is the key, so each distinct string is resolved once, and a null answer is
    // remembered too.
    return memo.get (text, [&text]() -> juce::Typeface::Ptr
    {
        const int script = detectCjkScript (text);

        if (const auto family = findCjkFamily (script); family.isNotEmpty())
        {
            auto typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (family, 12.0f, juce::Font::plain));

            if (typeface != nullptr && typefaceCovers (*typeface, text))
                return typeface;
        }

        juce::Typeface::Ptr found;

        // The callback returns true to accept a file. A face already kept for that file is reused
        // without reading it again, and a newly loaded face is kept only when it covers the text.
        platform::findFontFileCovering (text, languageFor (script), [&] (const juce::File& file)
        {
            auto& faces = FacesFromFiles::get();

            if ((found = faces.find (file)) != nullptr)
                return typefaceCovers (*found, text);

            found = FacesFromFiles::load (file);

            if (found == nullptr || ! typefaceCovers (*found, text))
                return false;

            faces.keep (file, found);
            return true;
        });

        // found holds whatever the last tried file gave, even a face that was rejected, so
        // coverage is checked again here and a rejected face yields null.
        return found != nullptr && typefaceCovers (*found, text) ? found : nullptr;
    });
}

bool isInstalledTypefaceFamily (const juce::String& name)
{
    return name == juce::Font::getDefaultSansSerifFontName()
        || name == juce::Font::getDefaultSerifFontName()
        || name == juce::Font::getDefaultMonospacedFontName()
        || installedFamilies().contains (name);
}

juce::Font withTypeface (const juce::Font& font, juce::Typeface::Ptr typeface)
{
    // Built from the face pointer so JUCE draws with exactly this face; height, scale, kerning and
    // underline are copied onto it one by one.
    juce::Font result (typeface);
    result.setHeight (font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    result.setUnderline (font.isUnderlined());
    return result;
}

juce::Font fontForText (const juce::Font& font, const juce::String& text)
{
    auto typeface = font.getTypefacePtr();

    // Empty text, or a font with no typeface pointer, is returned unchanged without any search.
    if (text.isEmpty() || typeface == nullptr || typefaceCovers (*typeface, text))
        return font;

    auto other = findTypefaceForText (text);

    if (other == nullptr)
        return font;

    // On the face itself: JUCE could not find it by its name everywhere. Its
    // own style stands, since asking for another would drop the face.
    return withTypeface (font, other);
}
}
