#include "processor/Kelvane.h"

#include "PixelFont.h"

// What a host's module creates for each instance. Its editor, and the
// maker's look that editor installs, come from this layer (KelvaneEditor).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    kelvane::prepareEditorFacesSoon();
    return new kelvane::Kelvane();
}
