/*
 * Checks the notice server for a newer version of this product and turns the answer into the
 * notification list. checkNotifications clears the list, shows a recent cache at once and starts
 * the thread. The thread's run downloads with same-host redirects only, refuses error answers and
 * anything that is not the notice document, swaps the cache file in whole, then calls parseCache.
 * parseCache compares the feed's version with the build's, publishes the list and sets the
 * new-notice flag. Every published list is kept alive, so readers can hold a reference without the
 * lock.
 */
#include "PluginNotifications.h"

#include "FileReplacement.h"
#include "NoticeNames.h"
#include "ground/NumberText.h"
#include "ground/StrictUtf8.h"
#include "SafeXmlReader.h"
#include "PluginIdentity.h"
#include "platform/PlatformNetwork.h"

#include <string_view>

namespace tavric
{
namespace
{
    // Trailing slashes are trimmed first, so a website with or without a final "/" gives exactly
    // one slash before "account".
    juce::String accountPageAddress()
    {
        return juce::String (kelvane::identity::makerWebsite).trimCharactersAtEnd ("/") + "/account/?source=pni";
    }

    // Splits at every "."; empty text gives no parts, and "1..2" gives "1", "", "2", while "1.2."
    // ends with an empty part.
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

    // A plain search at every offset; only the data is lowered, so the word must already be lower
    // case, and an empty word always matches.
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

        // Drops a UTF-8 byte order mark, so the cache never starts with one.
        if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
        {
            data += 3;
            size -= 3;
        }

        // Room for the bytes plus about one added CR in eight; the stream grows if more are
        // needed.
        juce::MemoryOutputStream out (size + size / 8 + 16);

        for (size_t i = 0; i < size; ++i)
        {
            // "a\nb" becomes "a\r\nb", "a\r\nb" stays as it is, and a lone CR is left alone.
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'))
                out.writeByte ('\r');

            out.writeByte ((char) data[i]);
        }

        return out.getMemoryBlock();
    }

    // Where an address leads: scheme and host, lower case. Anything a
    // browser and libcurl might read differently (user info, backslashes,
    // spaces, control characters) gives nothing.
    struct Server
    {
        juce::String scheme, host;
        bool valid = false;
    };

    Server serverOf (const juce::String& address)
    {
        Server server;
        const auto schemeEnd = address.indexOf ("://");

        // No "://" at all, or nothing before it.
        if (schemeEnd <= 0)
            return server;

        // The whole address is checked, path and query included, not just the authority.
        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p <= ' ' || *p == 0x7f || *p == '\\')
                return server;

        server.scheme = address.substring (0, schemeEnd).toLowerCase();
        const auto rest = address.substring (schemeEnd + 3);
        const auto authorityEnd = rest.indexOfAnyOf ("/?#");
        const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

        if ((server.scheme != "http" && server.scheme != "https") || authority.containsChar ('@'))
            return server;

        juce::String host, port;

        // A bracketed literal keeps its brackets: "[::1]:8080" gives host "[::1]" and port
        // ":8080".
        if (authority.startsWithChar ('['))
        {
            const auto close = authority.indexOfChar (']');

            if (close < 0)
                return server;

            host = authority.substring (0, close + 1);
            port = authority.substring (close + 1);
        }
        else
        {
            host = authority.upToFirstOccurrenceOf (":", false, false);
            port = authority.substring (host.length());
        }

        if (port.isNotEmpty() && (! port.startsWithChar (':') || ! port.substring (1).containsOnly ("0123456789")))
            return server;

        server.host = host.trimCharactersAtEnd (".").toLowerCase();
        server.valid = server.host.isNotEmpty();
        return server;
    }

    // The address a redirect's Location names, read against the address that sent it.
    juce::String resolveLocation (const juce::String& from, const juce::String& location)
    {
        if (location.isEmpty())
            return {};

        const auto schemeEnd = from.indexOf ("://");
        const auto scheme = from.substring (0, schemeEnd);
        const auto rest = from.substring (schemeEnd + 3);
        const auto pathStart = rest.indexOfAnyOf ("/?#");
        const auto origin = from.substring (0, schemeEnd + 3) + (pathStart < 0 ? rest : rest.substring (0, pathStart));
        auto path = pathStart < 0 ? juce::String() : rest.substring (pathStart).upToFirstOccurrenceOf ("?", false, false)
                                                                               .upToFirstOccurrenceOf ("#", false, false);

        if (! path.startsWithChar ('/'))
            path = "/";

        // A scheme of its own ("name:" before any "/", "?" or "#") makes it absolute.
        const auto colon = location.indexOfChar (':');
        const auto firstDelimiter = location.indexOfAnyOf ("/?#");

        if (colon > 0 && (firstDelimiter < 0 || colon < firstDelimiter)
            && juce::CharacterFunctions::isLetter (location[0])
            && location.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"))
            return location;

        // A scheme-relative "//host/x" takes the sender's scheme.
        if (location.startsWith ("//"))
            return scheme + ":" + location;

        if (location.startsWithChar ('/'))
            return origin + location;

        return origin + path.upToLastOccurrenceOf ("/", true, false) + location;
    }

    // Other 3xx codes are not followed; download then refuses them as non-2xx.
    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // Only printable characters of a text from the network, and at most so many.
    juce::String shownText (const juce::String& text, int maximumLength)
    {
        // Drops C0 and C1 controls, DEL, invisible formatting and direction characters, the BOM,
        // lone surrogates and anything past U+10FFFF.
        auto isShown = [] (juce::juce_wchar c)
        {
            return c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0)
                && ! (c >= 0x200b && c <= 0x200f)       // zero-width and direction marks
                && ! (c >= 0x202a && c <= 0x202e)       // direction embeddings and overrides
                && ! (c >= 0x2060 && c <= 0x2069)       // invisible operators, direction isolates
                && c != 0xfeff && ! (c >= 0xd800 && c <= 0xdfff) && c <= 0x10ffff;
        };

        juce::String result;
        int length = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (! isShown (c))
                continue;

            // The cut happens only when a further shown character exists. With a maximum of 24,
            // exactly 24 characters stay whole, while 30 give the first 24, with trailing spaces
            // trimmed, plus "…".
            if (length == maximumLength)
                return result.trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);

            result += c;
            ++length;
        }

        return result;
    }
}

// Example: "1.10" against "1.9" compares 10 with 9, so it is newer. "2" against "2.0" is padded to
// "2.0" and is equal, so it is not newer.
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

// The host is compared with the first address asked, not with the sender, so a chain of redirects
// cannot drift to another host. The scheme and port may change between hops.
juce::String followableRedirect (const juce::String& firstAddress, const juce::String& from, const juce::String& location)
{
    const auto first = serverOf (firstAddress);
    const auto sender = serverOf (from);

    if (! first.valid || ! sender.valid)
        return {};

    // Whitespace around the Location header is ignored.
    const auto next = resolveLocation (from, location.trim());
    const auto server = serverOf (next);

    if (! server.valid || server.host != first.host)
        return {};

    return next;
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

//==============================================================================
PluginNotifications::PluginNotifications (const juce::String& resource)
    : juce::Thread ("OvaltrixPN"),
      resourceName (resource)
{
    // An empty list is published at once, so getLatestNotifications always has a list to return.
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
    // Hosts build and drop instances by the dozen: the request notices the
    // cancel within a few tens of milliseconds, whatever the server does, so
    // this wait is never a wait on the network.
    signalThreadShouldExit();
    // Signalled first, then cancelled, so the thread sees the exit flag as soon as its request
    // returns.
    request.cancel();
    waitForThreadToExit (-1);
}

// A call while a download runs does nothing. Both files are reloaded so that the switch reflects
// writes made by other instances; the switch defaults to on.
void PluginNotifications::checkNotifications()
{
    if (isThreadRunning())
        return;

    settings.reloadGlobalSettings();
    settings.reloadProductSettings();
    checkNotifications (settings.getGlobalBool ("QZ-pn1", true));
}

void PluginNotifications::checkNotifications (bool notificationsOn)
{
    if (isThreadRunning())
        return;

    // The earlier list is cleared first; with notifications off it stays empty.
    publish ({});

    if (! notificationsOn)
        return;

    const juce::File cache (settings.getNewsCacheFile());

    // A missing cache is created empty, so nothing is shown until a download fills it.
    if (! cache.existsAsFile())
    {
        cache.create();
    }
    else
    {
        // Milliseconds to hours: 129,600,000 ms is 36.0 hours, which is still shown.
        const auto ageHours = (double) (juce::Time::currentTimeMillis() - cache.getLastModificationTime().toMilliseconds())
                            * 0.001 / 3600.0;

        if (ageHours <= 36.0)
            parseCache();
    }

    // The download starts even when the cache is fresh.
    startThread();
}

void PluginNotifications::run()
{
    // Tests pass their own server through the second constructor.
    const auto base = serverOverride.has_value() ? *serverOverride : buildNoticeServer();

    // A build without a notice server asks nobody.
    if (! isNoticeServerConfigured (base))
        return;

    juce::MemoryBlock answer;

    // The exit check after the download keeps a closing instance from touching the cache.
    if (! download (juce::URL (base + resourceName + ".qzn"), answer) || threadShouldExit())
        return;

    // The server's way of saying it has no notice; the old one stays.
    if (containsIgnoringAsciiCase (answer, "error"))
        return;

    // The transformed bytes are what is both checked and written, so the cache holds exactly what
    // was parsed.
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

// Each pass sends one request. Redirects are followed while the counter is below maximumRedirects,
// so 5 are followed and a sixth redirect fails, which makes at most six requests.
bool PluginNotifications::download (const juce::URL& address, juce::MemoryBlock& answer)
{
    // The first address is kept so that every hop is checked against its host.
    const auto start = address.toString (true);
    auto current = start;

    for (int redirects = 0;; ++redirects)
    {
        platform::WebAnswer received;
        const auto result = request.post (juce::URL (current), connectionTimeoutMs, (size_t) maximumAnswerBytes, received);

        if (result != platform::WebRequest::Result::answered || threadShouldExit())
            return false;

        if (isRedirect (received.status))
        {
            const auto next = followableRedirect (start, current, received.location);

            if (redirects == maximumRedirects || next.isEmpty())
                return false;

            current = next;
            continue;
        }

        // Only a successful answer may replace the cache: an error page need not say "error".
        if (received.status < 200 || received.status > 299)
            return false;

        // Only a 2xx answer reaches this point.
        answer = std::move (received.body);
        return true;
    }
}

// Reads the cache file on every call. A missing or malformed cache, or a version that is not
// newer, publishes an empty list and clears the flag.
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
            // Only the version text from the feed is shown, cut by shownText. The id is passed on
            // so that its markers can choose the entry's icon.
            list.push_back ({ "New Version Available: v." + shownText (version, maximumShownVersionLength),
                              "Log in to your account to download the new version.",
                              accountPageAddress(),
                              id });

            // The new marker is matched as a plain substring of the id.
            isNew = id.contains (notice::newMarker()) ? 1 : 0;
        }
    }

    // A thread told to exit publishes nothing and leaves the flag alone.
    if (threadShouldExit())
        return;

    // The flag is stored before the list is published.
    hasNewNotification.store (isNew);
    publish (std::move (list));
}

// The list is allocated outside the lock. Old lists are never freed, so references handed out
// earlier stay valid, and each publish adds one list.
void PluginNotifications::publish (NotificationItems list)
{
    auto published = std::make_unique<const NotificationItems> (std::move (list));

    const juce::ScopedLock sl (lock);
    latestList = published.get();
    publishedLists.push_back (std::move (published));
}

// The reference outlives the lock, which is possible only because publish keeps every list.
const NotificationItems& PluginNotifications::getLatestNotifications() const
{
    const juce::ScopedLock sl (lock);
    return *latestList;
}
}
