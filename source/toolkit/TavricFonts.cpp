/*
 * Builds the toolkit's fonts. Each of the two embedded Open Sans faces is loaded once, and a
 * process-wide registry looks up typefaces by name and style. The registry is created on first use
 * already holding both Open Sans faces, and add and find take a critical section so calls from
 * different threads do not race. Other helpers make an Open Sans font at a height, apply a
 * look-and-feel's typeface to a font, and make a CJK font that copies a label font's metrics.
 */
#include "TavricFonts.h"

#include "KelvaneResources.h"

#include <vector>

namespace tavric
{
namespace
{
    juce::Typeface::Ptr makeTypeface (const char* data, int size)
    {
        // The embedded bytes and their size go straight to JUCE.
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    struct Registry
    {
        struct Entry
        {
            juce::String name, style;
            juce::Typeface::Ptr typeface;
        };

        Registry()
        {
            // Seeded with the embedded faces under their own family and style names, so find can
            // return them before anything is added.
            for (auto& face : { getOpenSansRegular(), getOpenSansBold() })
                entries.push_back ({ face->getName(), face->getStyle(), face });
        }

        void add (const juce::String& name, juce::Typeface::Ptr typeface)
        {
            const juce::ScopedLock lock (mutex);
            const auto style = typeface->getStyle();

            // A second typeface with the same name and style replaces the first, so entries never
            // repeat a pair.
            for (auto& entry : entries)
            {
                if (entry.name == name && entry.style == style)
                {
                    entry.typeface = std::move (typeface);
                    return;
                }
            }

            entries.push_back ({ name, style, std::move (typeface) });
        }

        juce::Typeface::Ptr find (const juce::String& name, const juce::String& style) const
        {
            const juce::ScopedLock lock (mutex);
            juce::Typeface::Ptr first;

            // An exact style match wins. Otherwise the first entry with that name in insertion
            // order is returned, or null if there is none. For example, asking for "Italic" when
            // only Regular and Bold exist returns Regular.
            for (auto& entry : entries)
            {
                if (entry.name != name)
                    continue;

                if (entry.style == style)
                    return entry.typeface;

                if (first == nullptr)
                    first = entry.typeface;
            }

            return first;
        }

        static Registry& get()
        {
            // Created on the first call, and the language makes that initialisation thread-safe.
            static Registry registry;
            return registry;
        }

        juce::CriticalSection mutex;
        std::vector<Entry> entries;
    };
}

juce::Typeface::Ptr getOpenSansRegular()
{
    // Loaded on the first call and shared afterwards.
    static const juce::Typeface::Ptr typeface = makeTypeface (KelvaneResources::OpenSansRegular_ttf,
                                                              KelvaneResources::OpenSansRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr getOpenSansBold()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (KelvaneResources::OpenSansBold_ttf,
                                                              KelvaneResources::OpenSansBold_ttfSize);
    return typeface;
}

juce::Font makeOpenSansFont (float height, bool bold)
{
    return juce::Font (bold ? getOpenSansBold() : getOpenSansRegular()).withHeight (height);
}

//==============================================================================
void TypefaceRegistry::add (const juce::String& name, juce::Typeface::Ptr typeface)
{
    // An empty name or a null typeface is ignored silently.
    if (name.isNotEmpty() && typeface != nullptr)
        Registry::get().add (name, std::move (typeface));
}

juce::Typeface::Ptr TypefaceRegistry::find (const juce::String& name, const juce::String& style)
{
    return Registry::get().find (name, style);
}

//==============================================================================
juce::Font resolveFont (juce::LookAndFeel& lookAndFeel, const juce::Font& font)
{
    auto typeface = lookAndFeel.getTypefaceForFont (font);

    // Without a typeface from the look-and-feel, the font is returned unchanged.
    if (typeface == nullptr)
        return font;

    return withTypeface (font, typeface);
}

juce::Font resolveFont (const juce::Component& component, const juce::Font& font)
{
    return resolveFont (component.getLookAndFeel(), font);
}

//==============================================================================
juce::Font makeCjkFont (int script, const juce::Font& labelFont)
{
    auto family = findCjkFamily (script);

    // With no family found for the script, the default sans-serif family is used.
    if (family.isEmpty())
        family = juce::Font::getDefaultSansSerifFontName();

    // Copies the label font's height, style flags, horizontal scale and kerning, so only the
    // family differs.
    return juce::Font (family, labelFont.getHeight(), labelFont.getStyleFlags())
        .withHeight (labelFont.getHeight())
        .withHorizontalScale (labelFont.getHorizontalScale())
        .withExtraKerningFactor (labelFont.getExtraKerningFactor());
}
}
