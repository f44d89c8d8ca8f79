#include "processor/Kelvane.h"
#include "toolkit/TavricLookAndFeel.h"

// What a host's module creates for each instance: the processor, with the
// maker's look for its editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kelvane::Kelvane (std::make_unique<tavric::TavricLookAndFeel>());
}
