#include "PlatformNetwork.h"

#include <juce_core/juce_core.h>

namespace tavric::platform
{
bool canMakeWebRequests()
{
   #if JUCE_LINUX || JUCE_BSD
    // The names JUCE tries, in its order.
    for (auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
    {
        juce::DynamicLibrary library;

        if (library.open (name) && library.getFunction ("curl_multi_init") != nullptr)
            return true;
    }

    return false;
   #else
    return true;
   #endif
}
}
