#include "Kelvane.h"
#include "KelvaneEditorView.h"

// What a host's module creates for each instance. Its editor comes from the
// editor layer, through createKelvaneEditor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    kelvane::prepareKelvaneEditorSoon();
    return new kelvane::Kelvane();
}
