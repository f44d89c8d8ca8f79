// A notice server's redirect names any Location: the client follows it only
// to the host first asked, over http or https, as one plain address.

#include "FuzzSupport.h"

#include "settings/PluginNotifications.h"
#include "ground/StrictUtf8.h"

using namespace tavric;

using namespace kelvane::fuzzing;

namespace
{
    // The authority of an http(s) address: between "://" and the path.
    juce::String authorityOf (const juce::String& address)
    {
        const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
        const auto end = rest.indexOfAnyOf ("/?#");
        return end < 0 ? rest : rest.substring (0, end);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::String first = "https://notices.example.org/n/kelvane.qzn";
    static const juce::String senders[] = { first, "http://NOTICES.example.org:8080/a/b/c?x=1#y", "https://notices.example.org." };

    if (size == 0)
        return 0;

    // The transfer hands over only printable ASCII; any text is tried here.
    const auto* text = reinterpret_cast<const char*> (data + 1);

    if (! isStrictUtf8 (text, size - 1))
        return 0;

    const auto& from = senders[data[0] % 3];
    const auto location = juce::String::fromUTF8 (text, (int) (size - 1));
    const auto next = followableRedirect (first, from, location);

    if (next.isEmpty())
        return 0;

    const auto scheme = next.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    require (scheme == "http" || scheme == "https", "only http and https are followed");

    for (auto p = next.getCharPointer(); ! p.isEmpty(); ++p)
        require (*p > ' ' && *p != 0x7f && *p != '\\', "no spaces, control characters or backslashes");

    const auto authority = authorityOf (next);
    require (! authority.containsChar ('@'), "no user info");
    require (authority.upToFirstOccurrenceOf (":", false, false).trimCharactersAtEnd (".").equalsIgnoreCase ("notices.example.org"),
             "only the host first asked");
    require (authority.fromFirstOccurrenceOf (":", false, false).containsOnly ("0123456789"), "a port is a number");
    return 0;
}
