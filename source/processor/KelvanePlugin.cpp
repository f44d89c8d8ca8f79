#include "Kelvane.h"

// What a host's module creates for each instance. Its editor comes from the
// editor layer, through createKelvaneEditor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kelvane::Kelvane();
}
