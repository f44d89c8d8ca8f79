// The notice cache holding any bytes: the client reads it as a notice. At most
// one notification comes of it, with the fixed texts and the maker's own link;
// only the version in its title comes from the file, and the flag is raised
// only with a notification.

#include "FuzzSupport.h"

#include "settings/NoticeNames.h"
#include "settings/PluginNotifications.h"
#include "settings/SafeXmlReader.h"

#include "PluginIdentity.h"

using namespace tavric;

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::String accountPage = juce::String (kelvane::identity::makerWebsite).trimCharactersAtEnd ("/")
                                          + "/account/?source=pni";
    static const juce::String titleStart = "New Version Available: v.";

    // A server that is none: nothing here may start a download.
    PluginNotifications client ("kelvane", "https://notices.invalid/");
    static const juce::File cache (GlobalSettings().getNewsCacheFile());
    writeFile (cache, data, size);

    client.parseCache();

    const auto& items = client.getLatestNotifications();
    const int flag = client.getHasNewNotification();

    require (items.size() <= 1, "at most one notification");
    require (flag == 0 || flag == 1, "the flag is 0 or 1");
    require (! items.empty() || flag == 0, "no flag without a notification");

    if (! items.empty())
    {
        require (items[0].title.startsWith (titleStart), "the fixed title");
        require (items[0].title.length() <= titleStart.length() + PluginNotifications::maximumShownVersionLength + 1,
                 "the version shown is capped");

        for (auto p = items[0].title.getCharPointer(); ! p.isEmpty(); ++p)
            require (*p >= 0x20 && *p != 0x7f && ! (*p >= 0x80 && *p < 0xa0) && ! (*p >= 0x202a && *p <= 0x202e),
                     "only printable characters are shown");

        // The version compared is the notice's own, whatever the title shows of it.
        const auto notice = SafeXmlReader::parse (data, size);
        require (notice != nullptr && isVersionNewer (notice->getStringAttribute (notice::versionAttribute()),
                                                      kelvane::identity::versionString),
                 "only a newer version is announced");
        require (items[0].text == "Log in to your account to download the new version.", "the fixed text");
        require (items[0].link == accountPage, "the link is the maker's own page");
    }

    require (! client.isThreadRunning(), "reading the cache starts nothing");
    return 0;
}
