// The favourites file holding any bytes: loaded, written back and loaded
// again, the list must be the same, without empty or repeated keys.

#include "FuzzSupport.h"

#include "presets/PresetFavourites.h"

#include <unordered_set>

using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    juce::File favouritesFile()  { return juce::File ("~").getChildFile ("fuzz-favourites/Kelvane.fav"); }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = favouritesFile();
    writeFile (file, data, size);

    PresetFavourites favourites;
    favourites.load (file);

    std::unordered_set<juce::String> seen;

    for (const auto& key : favourites.getKeys())
    {
        require (key.isNotEmpty(), "no empty key");
        require (seen.insert (key).second, "no key twice");
        require (favourites.contains (key), "every listed key is found");
    }

    favourites.add ("Bank/Added.qzp");
    favourites.remove ("Bank/Added.qzp");

    if (! favourites.save (file))
        return 0;

    PresetFavourites again;
    again.load (file);
    require (again.getKeys() == favourites.getKeys(), "the written list reads back the same");
    return 0;
}
