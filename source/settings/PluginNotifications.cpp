#include "PluginNotifications.h"

#include "FileReplacement.h"
#include "HiddenText.h"
#include "NoticeNames.h"
#include "NoticeServer.h"
#include "NumberText.h"
#include "SafeXmlReader.h"
#include "ScrambledText.h"
#include "TextScrambler.h"
#include "PluginIdentity.h"
#include "platform/PlatformNetwork.h"

#include <string_view>

namespace tavric
{
namespace
{
    // The key and the enciphered address. The build setting is read only
    // here, at compile time, so the address reaches the binary enciphered.
   #define TAVRIC_NOTICE_SERVER_KEY "tQ4-xz"
    constexpr auto storedServer = scrambling::encipher (KELVANE_NOTICE_SERVER_ADDRESS, TAVRIC_NOTICE_SERVER_KEY);

    const juce::String& serverKeyText()
    {
        static constexpr HiddenText hidden (TAVRIC_NOTICE_SERVER_KEY);
        static const juce::String text = hidden.reveal();
        return text;
    }
   #undef TAVRIC_NOTICE_SERVER_KEY

    juce::String accountPageAddress()
    {
        return juce::String (kelvane::identity::makerWebsite).trimCharactersAtEnd ("/") + "/account/?source=pni";
    }

    std::vector<juce::String> versionParts (const juce::String& version)
    {
        std::vector<juce::String> parts;

        if (version.isEmpty())
            return parts;

        auto start = version.getCharPointer();

        for (auto p = start;; ++p)
        {
            if (p.isEmpty() || *p == '.')
            {
                parts.push_back (juce::String (start, p));

                if (p.isEmpty())
                    return parts;

                start = p + 1;
            }
        }
    }

    char lowerAscii (char c)  { return c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c; }

    bool containsIgnoringAsciiCase (const juce::MemoryBlock& bytes, std::string_view lowerCaseWord)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        const size_t size = bytes.getSize();

        for (size_t i = 0; i + lowerCaseWord.size() <= size; ++i)
        {
            size_t j = 0;

            while (j < lowerCaseWord.size() && lowerAscii (data[i + j]) == lowerCaseWord[j])
                ++j;

            if (j == lowerCaseWord.size())
                return true;
        }

        return false;
    }

    // The cache holds the answer as it came, without a byte order mark and
    // with every lone line feed written as CR LF.
    juce::MemoryBlock cacheBytes (const juce::MemoryBlock& answer)
    {
        const auto* data = static_cast<const unsigned char*> (answer.getData());
        size_t size = answer.getSize();

        if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
        {
            data += 3;
            size -= 3;
        }

        juce::MemoryOutputStream out (size + size / 8 + 16);

        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
                out.writeByte ('\r');

            out.writeByte ((char) data[i]);
        }

        return out.getMemoryBlock();
    }

    // Cancels the transfer from inside once the thread has been asked to exit.
    struct ExitCheck : juce::WebInputStream::Listener
    {
        explicit ExitCheck (juce::Thread& threadToWatch) : thread (threadToWatch) {}

        bool postDataSendProgress (juce::WebInputStream&, int, int) override
        {
            return ! thread.threadShouldExit();
        }

        juce::Thread& thread;
    };
}

bool isVersionNewer (const juce::String& a, const juce::String& b)
{
    auto partsA = versionParts (a);
    auto partsB = versionParts (b);

    while (partsA.size() < partsB.size())  partsA.push_back ("0");
    while (partsB.size() < partsA.size())  partsB.push_back ("0");

    for (size_t i = 0; i < partsA.size(); ++i)
    {
        const int numberA = readLeadingInt (partsA[i]);
        const int numberB = readLeadingInt (partsB[i]);

        if (numberA != numberB)
            return numberA > numberB;
    }

    return false;
}

bool isNoticeServerConfigured (const juce::String& baseAddress)
{
    const juce::URL url (baseAddress.trim());
    const auto scheme = url.getScheme().toLowerCase();

    if (scheme != "http" && scheme != "https")
        return false;

    const auto host = url.getDomain().trimCharactersAtEnd (".").toLowerCase();
    return host.isNotEmpty() && host != "invalid" && ! host.endsWith (".invalid");
}

juce::String buildNoticeServer()
{
    return TextScrambler (serverKeyText()).decipher (juce::String (storedServer.data(), storedServer.length));
}

//==============================================================================
PluginNotifications::PluginNotifications (const juce::String& resource)
    : juce::Thread ("OvaltrixPN"),
      resourceName (resource)
{
    publish ({});
}

PluginNotifications::PluginNotifications (const juce::String& resource, const juce::String& serverBaseAddress)
    : juce::Thread ("OvaltrixPN"),
      resourceName (resource),
      serverOverride (serverBaseAddress)
{
    publish ({});
}

PluginNotifications::~PluginNotifications()
{
    // A host may destroy an instance it built only to ask a question: a server
    // that hangs must not hold it up beyond the request's own cancellation.
    signalThreadShouldExit();
    cancelRequest();
    waitForThreadToExit (-1);
}

void PluginNotifications::cancelRequest()
{
    const juce::ScopedLock sl (requestLock);

    if (activeRequest != nullptr)
        activeRequest->cancel();
}

void PluginNotifications::checkNotifications()
{
    if (isThreadRunning())
        return;

    publish ({});

    settings.reloadGlobalSettings();
    settings.reloadProductSettings();

    if (! settings.getGlobalBool ("QZ-pn1", true))
        return;

    const juce::File cache (settings.getNewsCacheFile());

    if (! cache.existsAsFile())
    {
        cache.create();
    }
    else
    {
        const auto ageHours = (double) (juce::Time::currentTimeMillis() - cache.getLastModificationTime().toMilliseconds())
                            * 0.001 / 3600.0;

        if (ageHours <= 36.0)
            parseCache();
    }

    startThread();
}

void PluginNotifications::run()
{
    const auto base = serverOverride.has_value() ? *serverOverride : buildNoticeServer();

    // A build without a notice server asks nobody.
    if (! isNoticeServerConfigured (base) || ! platform::canMakeWebRequests())
        return;

    juce::MemoryBlock answer;

    if (! download (juce::URL (base + resourceName + ".qzn"), answer) || threadShouldExit())
        return;

    // The server's way of saying it has no notice; the old one stays.
    if (containsIgnoringAsciiCase (answer, "error"))
        return;

    const auto bytes = cacheBytes (answer);

    // An empty body, a portal's login page or a cut-off transfer would wipe a good cache.
    const auto notice = SafeXmlReader::parse (bytes.getData(), bytes.getSize());

    if (notice == nullptr || ! notice->getTagName().equalsIgnoreCase (notice::rootName()))
        return;

    // Swapped in whole: other instances read the same cache at any time.
    replaceFileWithData (juce::File (settings.getNewsCacheFile()), bytes.getData(), bytes.getSize());

    // The old cache when the write failed.
    parseCache();
}

bool PluginNotifications::download (const juce::URL& address, juce::MemoryBlock& answer)
{
    // An empty POST.
    juce::WebInputStream request (address, true);
    request.withConnectionTimeout (5000).withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (requestLock);

        if (threadShouldExit())
            return false;

        activeRequest = &request;
    }

    struct Unregister
    {
        PluginNotifications& owner;
        ~Unregister()
        {
            const juce::ScopedLock sl (owner.requestLock);
            owner.activeRequest = nullptr;
        }
    } unregister { *this };

    ExitCheck exitCheck (*this);

    if (! request.connect (&exitCheck) || threadShouldExit())
        return false;

    // Only a successful answer may replace the cache: an error page need not say "error".
    const int status = request.getStatusCode();

    if (status < 200 || status > 299)
        return false;

    if (request.getTotalLength() > maximumAnswerBytes)
        return false;

    juce::MemoryOutputStream received (answer, false);
    char chunk[2048];

    while (! request.isExhausted())
    {
        if (threadShouldExit())
            return false;

        const int numRead = request.read (chunk, (int) sizeof (chunk));

        if (numRead <= 0)
            break;

        if (received.getDataSize() + (size_t) numRead > (size_t) maximumAnswerBytes)
            return false;

        received.write (chunk, (size_t) numRead);
    }

    received.flush();

    // A transfer cut short is no answer.
    return ! threadShouldExit() && ! request.isError();
}

void PluginNotifications::parseCache()
{
    NotificationItems list;
    int isNew = 0;

    const auto notice = SafeXmlReader::parseFile (juce::File (settings.getNewsCacheFile()));

    if (notice != nullptr && notice->getTagName().equalsIgnoreCase (notice::rootName()))
    {
        const auto version = notice->getStringAttribute (notice::versionAttribute());
        const auto id = notice->getStringAttribute (notice::idAttribute());

        // Only the version comes from the feed; the link is the maker's own page.
        if (isVersionNewer (version, kelvane::identity::versionString))
        {
            list.push_back ({ "New Version Available: v." + version,
                              "Log in to your account to download the new version.",
                              accountPageAddress(),
                              id });

            isNew = id.contains (notice::newMarker()) ? 1 : 0;
        }
    }

    if (threadShouldExit())
        return;

    hasNewNotification.store (isNew);
    publish (std::move (list));
}

void PluginNotifications::publish (NotificationItems list)
{
    auto published = std::make_unique<const NotificationItems> (std::move (list));

    const juce::ScopedLock sl (lock);
    latestList = published.get();
    publishedLists.push_back (std::move (published));
}

const NotificationItems& PluginNotifications::getLatestNotifications() const
{
    const juce::ScopedLock sl (lock);
    return *latestList;
}
}
