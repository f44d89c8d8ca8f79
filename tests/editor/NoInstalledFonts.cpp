#include <cstdlib>

namespace
{
    // JUCE reads its font folders from here, instead of fontconfig's list,
    // the first time it looks for a font; that is long after this runs.
    [[maybe_unused]] const int noInstalledFonts = ::setenv ("JUCE_FONT_PATH", KELVANE_NO_FONTS_FOLDER, 1);
}
