#include "PixelFont.h"

#include "KelvaneResources.h"
#include "toolkit/TavricFonts.h"

#include <atomic>

namespace kelvane
{
juce::Typeface::Ptr pixelTypeface()
{
    static const juce::Typeface::Ptr typeface = []
    {
        auto face = juce::Typeface::createSystemTypefaceFor (KelvaneResources::Px_IBM_EGA8_ttf,
                                                             (size_t) KelvaneResources::Px_IBM_EGA8_ttfSize);
        tavric::TypefaceRegistry::add (face->getName(), face);
        return face;
    }();

    return typeface;
}

juce::Font pixelFont (float height)
{
    return juce::Font (pixelTypeface()).withHeight (height);
}

void prepareEditorFacesSoon()
{
   #if JUCE_LINUX || JUCE_BSD
    static std::atomic<bool> asked { false };

    // JUCE's font list is not made for threads: it is made where the editor
    // uses it, on the message thread, and the making itself makes the
    // toolkit's faces too (the registry adds them first).
    if (! asked.exchange (true))
        juce::MessageManager::callAsync ([] { pixelTypeface(); });
   #endif
}
}
