/*
 * Tests the notice client PluginNotifications and the free functions beside it: notice names,
 * version comparison, the check of a server address, and the redirect rule. The client tests run
 * against a loopback HTTP server whose scripted answers can hold, trickle, redirect or never end.
 * Only a successful, well-formed, size-bounded notice replaces the shared news cache, which is
 * written with CR LF line ends. A recent cache is shown before the answer arrives. Other tests
 * destroy clients in mid-request, fork short-lived processes, and publish from one thread while
 * another reads.
 */
#include "settings/NoticeNames.h"
#include "settings/PluginNotifications.h"

#include "LoopbackHttpServer.h"
#include "TestFiles.h"
#include "PluginIdentity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavric;
using namespace kelvane::testing;

namespace
{
    // Together with the base address's /notices/ folder, this resource name gives the one path
    // every check asks for: resourcePath below.
    const juce::String resource = "kelvane";
    const std::string resourcePath = "/notices/kelvane.qzn";

    // A notice as the maker's server writes it.
    std::string noticeText (const std::string& version, const std::string& id = "update-1")
    {
        // Builds the notice from the names in the notice namespace, so no test spells them out.
        // The default id does not raise the new-notice flag.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + notice::rootName().toStdString()
             + " " + notice::versionAttribute().toStdString() + "=\"" + version + "\" "
             + notice::idAttribute().toStdString() + "=\"" + id + "\"/>\n";
    }

    // The same with CR LF, as the cache holds it.
    std::string cached (const std::string& text)
    {
        // Every line feed becomes CR LF. Callers pass only text with lone line feeds, since an
        // existing CR LF would become CR CR LF here.
        return juce::String (text).replace ("\n", "\r\n").toStdString();
    }

    ScriptedAnswer answerWith (const std::string& body, int status = 200)
    {
        ScriptedAnswer answer;
        // Status and body are set; every other field of the answer keeps its default.
        answer.status = status;
        answer.body = body;
        return answer;
    }

    juce::String accountPage()
    {
        // Trailing slashes are trimmed from the website before the path is added, so the link
        // never holds a double slash.
        return juce::String (kelvane::identity::makerWebsite).trimCharactersAtEnd ("/") + "/account/?source=pni";
    }

    class PluginNotificationsTest : public ::testing::Test
    {
    protected:
        void SetUp() override { clearMakerFolder(); }

        std::unique_ptr<PluginNotifications> makeClient()
        {
            // Each client uses this fixture's loopback server, with its /notices/ folder as the
            // base address.
            return std::make_unique<PluginNotifications> (resource, juce::String (server.address ("/notices/")));
        }

        // One check, and its download run to the end.
        static void checkAndFinish (PluginNotifications& client)
        {
            // checkNotifications starts the download thread. Waiting up to 30 s for that thread to
            // end makes the cache and the published list final before anything is asserted.
            client.checkNotifications();
            ASSERT_TRUE (client.waitForThreadToExit (30000));
        }

        // A cache of the given notice, written the given number of hours ago.
        static void writeCache (const std::string& text, double hoursAgo)
        {
            // The cache's modification time is set back, because it decides whether the cache is
            // recent enough to show at once.
            writeBytes (newsCacheFile(), cached (text));
            ASSERT_TRUE (newsCacheFile().setLastModificationTime (
                juce::Time::getCurrentTime() - juce::RelativeTime::hours (hoursAgo)));
        }

        LoopbackHttpServer server;
    };
}

//==============================================================================
TEST (NoticeNames, HaveTheirFixedLengths)
{
    // Only the lengths are checked. Every other test uses the names through these functions.
    EXPECT_EQ (notice::rootName().length(), 19);
    EXPECT_EQ (notice::versionAttribute().length(), 7);
    EXPECT_EQ (notice::idAttribute().length(), 3);
    EXPECT_EQ (notice::newMarker().length(), 6);
    EXPECT_EQ (notice::downloadIconMarker().length(), 6);
    EXPECT_EQ (notice::faceIconMarker().length(), 6);
}

TEST (IsVersionNewer, ComparesPartByPartAsLeadingNumbers)
{
    struct Case { const char* a; const char* b; bool newer; };
    // Parts compare by their leading numbers, and a missing or non-numeric part counts as 0. So
    // 1.0 equals 1.0.0, 1.a.5 beats 1.0.0 on its third part, 1.10 beats 1.9, and 01 or a leading
    // space changes nothing. An empty version is never newer, but "1" is newer than an empty one.
    const Case cases[] = {
        { "1.0.1", "1.0.0", true }, { "1.0", "1.0.0", false }, { "1.0.0.1", "1.0.0", true }, { "2", "1.0.0", true },
        { "1.0.0", "1.0.0", false }, { "", "1.0.0", false }, { "1.a.5", "1.0.0", true },
        { "0.9.9", "1.0.0", false }, { "1.0.0", "1.0.1", false }, { "1.10", "1.9", true }, { "01.0.1", "1.0.0", true },
        { "1..1", "1.0.1", false }, { "1.0.0.0.0", "1.0.0", false }, { "-1", "0", false }, { "3abc", "2.9", true },
        { " 2", "1", true }, { "", "", false }, { "0", "", false }, { "1", "", true },
        // Beyond int: clamped, never wrapped round.
        { "99999999999999999999", "1.0.0", true }, { "1.0.99999999999999999999", "1.0.2147483646", true },
        { "-99999999999999999999", "0", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isVersionNewer (c.a, c.b), c.newer) << "'" << c.a << "' against '" << c.b << "'";

    // Many parts.
    const auto many = juce::String::repeatedString ("1.", 20000);
    EXPECT_FALSE (isVersionNewer (many, many));
    EXPECT_TRUE (isVersionNewer (many, "1.1"));
    EXPECT_FALSE (isVersionNewer ("1.1", many));
    EXPECT_TRUE (isVersionNewer (juce::String::repeatedString ("0.", 20000) + "1", "0"));
}

TEST (IsNoticeServerConfigured, OnlyHttpAddressesOutsideTheReservedInvalidDomain)
{
    struct Case { const char* address; bool configured; };
    // Only http or https, in any letter case, and with a host, counts as configured. The host must
    // be neither the reserved invalid domain nor below it; a trailing dot or a port does not hide
    // it, while invalid as the first label of another domain is accepted.
    const Case cases[] = {
        { "https://notices.example.org/", true }, { "http://127.0.0.1:8080/feed/", true }, { "HTTPS://Example.org", true },
        { "", false }, { "https://notices.invalid/", false }, { "https://a.b.INVALID/", false }, { "https://invalid/", false },
        { "https://notices.invalid./", false }, { "https://notices.invalid:8443/", false },
        { "file:///etc/", false }, { "ftp://example.org/", false }, { "notices.example.org/", false }, { "https:///", false },
        { "https://invalid.example.org/", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNoticeServerConfigured (c.address), c.configured) << c.address;
}

TEST (FollowableRedirect, StaysOnTheHostFirstAskedOverHttpOrHttps)
{
    // The host first asked. Every redirect is held to it, whichever server sent the redirect.
    const juce::String first = "https://notices.example.org/n/kelvane.qzn";

    struct Case { const char* from; const char* location; const char* next; };
    // Relative locations resolve against the sender: a leading slash replaces the path, a bare
    // name replaces the last segment, and slashes in a query are not taken as path. The scheme may
    // switch between http and https, the port may change, and scheme and host match ignoring case
    // and a trailing dot. A location starting with // takes the sender's scheme.
    const Case cases[] = {
        { "https://notices.example.org/n/kelvane.qzn", "/moved/kelvane.qzn", "https://notices.example.org/moved/kelvane.qzn" },
        { "https://notices.example.org/n/kelvane.qzn", "moved.qzn", "https://notices.example.org/n/moved.qzn" },
        { "https://notices.example.org/n/kelvane.qzn", "  moved.qzn ", "https://notices.example.org/n/moved.qzn" },
        { "https://notices.example.org", "moved.qzn", "https://notices.example.org/moved.qzn" },
        { "https://notices.example.org?a=/b/", "moved.qzn", "https://notices.example.org/moved.qzn" },
        { "http://notices.example.org:8080/a/b?x=/y/z", "c", "http://notices.example.org:8080/a/c" },
        { "https://notices.example.org/n/kelvane.qzn", "http://notices.example.org/x", "http://notices.example.org/x" },
        { "https://notices.example.org/n/kelvane.qzn", "HTTPS://Notices.Example.ORG:8443/x", "HTTPS://Notices.Example.ORG:8443/x" },
        { "https://notices.example.org/n/kelvane.qzn", "https://notices.example.org./x", "https://notices.example.org./x" },
        { "https://notices.example.org/n/kelvane.qzn", "//notices.example.org/x", "https://notices.example.org/x" },
        // Refused.
        { "https://notices.example.org/n/kelvane.qzn", "", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://other.example.org/x", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://notices.example.org.evil.net/x", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://evil.net/notices.example.org", "" },
        { "https://notices.example.org/n/kelvane.qzn", "//evil.net/x", "" },
        { "https://notices.example.org/n/kelvane.qzn", "ftp://notices.example.org/x", "" },
        { "https://notices.example.org/n/kelvane.qzn", "file:///etc/passwd", "" },
        { "https://notices.example.org/n/kelvane.qzn", "javascript:alert(1)", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://notices.example.org@evil.net/", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://user:pw@notices.example.org/", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://evil.net\\@notices.example.org/", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://notices.example.org:80x/", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://notices.example.org/a b", "" },
        { "https://notices.example.org/n/kelvane.qzn", "/x\r\nHost: evil.net", "" },
        { "https://notices.example.org/n/kelvane.qzn", "https://[::1]/x", "" },
        { "ftp://notices.example.org/", "/x", "" },
    };

    // Every other location gives an empty string. That covers another host, a host that merely
    // contains the first one, other schemes, user info, backslashes, a bad port, spaces, control
    // characters, a bracketed address, and a sender that is not http.
    for (const auto& c : cases)
        EXPECT_EQ (followableRedirect (first, c.from, c.location), juce::String (c.next)) << c.from << " -> " << c.location;

    // The host first asked holds, whichever host sent the redirect.
    EXPECT_EQ (followableRedirect ("http://127.0.0.1:9/", "http://127.0.0.2:9/", "/x"), "");
    // An address with no scheme or host leaves nothing to follow, even when the sender and the
    // host first asked agree.
    EXPECT_EQ (followableRedirect ("not an address", "not an address", "/x"), "");
}

TEST (PluginNotificationsBuild, TheDefaultBuildHasNoServer)
{
    // The test is skipped when the build names its own server. Otherwise the default address must
    // fail the configured check.
    if (juce::String (KELVANE_NOTICE_SERVER_DEFAULT) != buildNoticeServer())
    {
        GTEST_SKIP() << "this build names a notice server";
    }

    EXPECT_FALSE (isNoticeServerConfigured (buildNoticeServer()));
}

//==============================================================================
TEST_F (PluginNotificationsTest, StartsWithAnEmptyListOnANamedThread)
{
    auto client = makeClient();
    // A fresh client has a named, idle thread, an empty list and a lowered flag.
    EXPECT_EQ (client->getThreadName(), "OvaltrixPN");
    EXPECT_EQ (client->resourceName, resource);
    EXPECT_TRUE (client->getLatestNotifications().empty());
    EXPECT_EQ (client->getHasNewNotification(), 0);
    EXPECT_FALSE (client->isThreadRunning());
    EXPECT_FALSE (makerFolder().exists()) << "construction touches no file";
}

TEST_F (PluginNotificationsTest, AsksWithAnEmptyPostForTheFixedResource)
{
    // Every path answers with the same notice; only the request matters here.
    server.answerEverything (answerWith (noticeText ("1.0.1")));
    auto client = makeClient();
    checkAndFinish (*client);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, resourcePath);
    EXPECT_EQ (requests[0].body, "");

    const auto headers = juce::String (requests[0].headers).toLowerCase();
    // Header names are compared in lower case. The request either sends no length or sends zero.
    EXPECT_TRUE (! headers.contains ("content-length:") || headers.contains ("content-length: 0")) << requests[0].headers;
}

TEST_F (PluginNotificationsTest, CachesTheAnswerWithCrLfLineEndsAndPublishesTheOneItem)
{
    // A byte order mark, lone line feeds, a CR LF already there and a lone CR.
    const std::string body = "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + notice::rootName().toStdString()
                           + "\r\n  " + notice::versionAttribute().toStdString() + "=\"2.3.4\"\r  "
                           + notice::idAttribute().toStdString() + "=\"update-2.3.4-unseen\"/>\n";
    server.answerEverything (answerWith (body));

    auto client = makeClient();
    checkAndFinish (*client);

    // The byte order mark is dropped, and every lone line feed becomes CR LF. An existing CR LF
    // stays as it was, and so does the lone CR inside the tag.
    EXPECT_EQ (readBytes (newsCacheFile()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + notice::rootName().toStdString() + "\r\n  "
                   + notice::versionAttribute().toStdString() + "=\"2.3.4\"\r  " + notice::idAttribute().toStdString()
                   + "=\"update-2.3.4-unseen\"/>\r\n");

    const auto& items = client->getLatestNotifications();
    ASSERT_EQ (items.size(), 1u);
    // The title shows the notice's version after a fixed prefix. The text and the link point the
    // user to the account page.
    EXPECT_EQ (items[0].title, "New Version Available: v.2.3.4");
    EXPECT_EQ (items[0].text, "Log in to your account to download the new version.");
    EXPECT_EQ (items[0].link, accountPage());
    EXPECT_TRUE (items[0].link.endsWith ("/account/?source=pni"));
    EXPECT_FALSE (items[0].link.contains ("//account"));
    EXPECT_EQ (items[0].id, "update-2.3.4-unseen");
    // The id carries the new marker, so the flag stays raised until clearHasNewNotification lowers
    // it.
    EXPECT_EQ (client->getHasNewNotification(), 1);

    client->clearHasNewNotification();
    EXPECT_EQ (client->getHasNewNotification(), 0);
}

TEST_F (PluginNotificationsTest, TheFlagFollowsTheExactMarkerAndIsAssignedByEveryParse)
{
    struct Case { std::string version, id; size_t items; int flag; };
    // The flag rises only for the marker alone or after a hyphen, in the case it is written; an
    // upper-case marker or another word leaves it down. Versions 1.0.0 and 0.9 give no item and no
    // flag, while 1.0.1 gives one.
    const Case cases[] = {
        { "1.0.1", "update-unseen", 1, 1 },
        { "1.0.1", "unseen", 1, 1 },
        { "1.0.1", "update", 1, 0 },
        { "1.0.1", "update-UNSEEN", 1, 0 },
        { "1.0.1", "", 1, 0 },
        { "1.0.0", "update-unseen", 0, 0 },
        { "0.9", "unseen", 0, 0 },
    };

    auto client = makeClient();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version + " / " + c.id);

        // A raised flag first, so that a 0 shows the flag is assigned, not or-ed.
        writeCache (noticeText ("9.0", "unseen"), 1.0);
        client->parseCache();
        ASSERT_EQ (client->getHasNewNotification(), 1);

        writeCache (noticeText (c.version, c.id), 1.0);
        client->parseCache();
        EXPECT_EQ (client->getLatestNotifications().size(), c.items);
        EXPECT_EQ (client->getHasNewNotification(), c.flag);

        if (c.items == 1)
        {
            // The item keeps the notice's id as written, empty or not.
            EXPECT_EQ (client->getLatestNotifications()[0].id, juce::String (c.id));
        }
    }
}

TEST_F (PluginNotificationsTest, ACacheThatIsNoNoticeGivesAnEmptyList)
{
    const auto root = notice::rootName().toStdString();
    const auto version = notice::versionAttribute().toStdString();

    struct Case { std::string text; size_t items; };
    // No item comes from an empty file, text that is not XML, another root, a missing or wrongly
    // cased version attribute, a version defined by an entity, an unclosed tag, or raw bytes. The
    // root name itself matches ignoring case, and children and text inside the root are ignored.
    const Case cases[] = {
        { "", 0 },
        { "not xml at all", 0 },
        { "<Other " + version + "=\"2.0\"/>", 0 },
        { "<" + root + "/>", 0 },
        { "<" + root + " " + juce::String (version).toUpperCase().toStdString() + "=\"2.0\"/>", 0 },
        { "<" + juce::String (root).toLowerCase().toStdString() + " " + version + "=\"2.0\"/>", 1 },
        { "<" + root + " " + version + "=\"2.0\"><child/>text</" + root + ">", 1 },
        { "<!DOCTYPE x [<!ENTITY v \"2.0\">]><" + root + " " + version + "=\"&v;\"/>", 0 },
        { "<" + root + " " + version + "=\"2.0\"", 0 },
        { "\xff\xfe<\0" + root, 0 },
    };

    auto client = makeClient();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each case starts from a raised flag, so a 0 afterwards proves this parse lowered it.
        writeCache (noticeText ("9.0", "unseen"), 1.0);
        client->parseCache();

        writeBytes (newsCacheFile(), c.text);
        client->parseCache();
        EXPECT_EQ (client->getLatestNotifications().size(), c.items);
        EXPECT_EQ (client->getHasNewNotification(), 0);
    }

    // A folder where the cache belongs reads as nothing.
    newsCacheFile().deleteFile();
    // A folder where the cache belongs reads as no notice, and parsing it does not fail.
    ASSERT_TRUE (newsCacheFile().createDirectory());
    client->parseCache();
    EXPECT_TRUE (client->getLatestNotifications().empty());
}

TEST_F (PluginNotificationsTest, OnlyASuccessfulAnswerWithoutErrorReplacesTheCache)
{
    struct Case { const char* what; ScriptedAnswer answer; bool replaces; };

    auto oversized = [] (size_t size, bool withLength)
    {
        // The notice is padded with spaces to exactly size bytes, so size must be at least the
        // notice's own length.
        auto text = noticeText ("7.0");
        text += std::string (size - text.size(), ' ');
        auto answer = answerWith (text);
        answer.sendContentLength = withLength;
        return answer;
    };

    auto trickled = [] (ScriptedAnswer answer)
    {
        // Sending 4096-byte pieces a millisecond apart makes the size limit hold across many
        // reads, not one.
        answer.trickleBytes = 4096;
        answer.trickleIntervalMs = 1;
        return answer;
    };

    // A reply replaces the cache only if it meets every condition. Its status must be from 200 to
    // 299, and it must not contain "error" in any case, even inside an id. It must parse as a
    // notice and hold no more than maximumAnswerBytes. The size rule holds whether the body's end
    // comes from a length header or from the server closing.
    const Case cases[] = {
        { "a notice", answerWith (noticeText ("7.0")), true },
        { "an answer saying Error 404", answerWith ("Error 404"), false },
        { "error in another letter case", answerWith ("<p>eRRoR</p>"), false },
        { "error inside a notice", answerWith (noticeText ("7.0", "terror")), false },
        { "a 404 page without the word", answerWith (noticeText ("7.0"), 404), false },
        { "a 500 answer", answerWith (noticeText ("7.0"), 500), false },
        { "status 299, the last success", answerWith (noticeText ("7.0"), 299), true },
        { "status 300", answerWith (noticeText ("7.0"), 300), false },
        { "the largest answer, with its length", oversized (PluginNotifications::maximumAnswerBytes, true), true },
        { "the largest answer, ended by closing", oversized (PluginNotifications::maximumAnswerBytes, false), true },
        { "one byte more, with its length", oversized (PluginNotifications::maximumAnswerBytes + 1, true), false },
        { "one byte more, ended by closing", oversized (PluginNotifications::maximumAnswerBytes + 1, false), false },
        { "one byte more, trickled", trickled (oversized (PluginNotifications::maximumAnswerBytes + 1, false)), false },
        { "a megabyte", oversized (1024 * 1024, false), false },
        { "an empty answer", answerWith (""), false },
        { "a portal's login page", answerWith ("<!DOCTYPE html>\n<html><body><form action=\"/login\"></form></body></html>\n"), false },
        { "a notice cut short", answerWith (noticeText ("7.0").substr (0, noticeText ("7.0").size() / 2)), false },
        { "well-formed XML under another root", answerWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html/>\n"), false },
    };

    const auto before = cached (noticeText ("5.0", "update-unseen"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeBytes (newsCacheFile(), before);
        // The cache is dated 2 hours back, so it is still shown at once. Its date also tells an
        // untouched file from one rewritten with the same bytes.
        ASSERT_TRUE (newsCacheFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
        const auto written = newsCacheFile().getLastModificationTime();

        server.answerEverything (c.answer);
        auto client = makeClient();
        checkAndFinish (*client);

        const auto after = readBytes (newsCacheFile());

        if (c.replaces)
        {
            EXPECT_EQ (after, cached (c.answer.body));
            ASSERT_EQ (client->getLatestNotifications().size(), 1u);
            EXPECT_EQ (client->getLatestNotifications()[0].title, "New Version Available: v.7.0");
        }
        else
        {
            EXPECT_EQ (after, before);
            // The unchanged modification time proves the file was not rewritten at all.
            EXPECT_EQ (newsCacheFile().getLastModificationTime().toMilliseconds(), written.toMilliseconds());
            // The cache was shown at once and stays shown.
            ASSERT_EQ (client->getLatestNotifications().size(), 1u);
            EXPECT_EQ (client->getLatestNotifications()[0].title, "New Version Available: v.5.0");
            EXPECT_EQ (client->getHasNewNotification(), 1);
        }
    }
}

TEST_F (PluginNotificationsTest, FollowsFiveRedirectsButNotSix)
{
    // 0, 1 and 5 hops end on the notice. With 6, the sixth redirect is not followed: six requests
    // are made, and the cache is left created but empty.
    for (int hops : { 0, 1, 5, 6 })
    {
        SCOPED_TRACE (hops);
        // Each round clears the maker folder, so a cache from the round before cannot satisfy it.
        clearMakerFolder();

        const std::string prefix = "/hop" + std::to_string (hops) + "-";
        server.answer (resourcePath, hops == 0 ? answerWith (noticeText ("3.0")) : ScriptedAnswer::redirect (server.address (prefix + "1")));

        for (int i = 1; i <= hops; ++i)
            server.answer (prefix + std::to_string (i),
                           i < hops ? ScriptedAnswer::redirect (server.address (prefix + std::to_string (i + 1)), i % 2 == 0 ? 307 : 302)
                                    : answerWith (noticeText ("3.0")));

        const auto before = server.requests().size();
        auto client = makeClient();
        checkAndFinish (*client);

        const bool followed = hops <= 5;
        EXPECT_EQ (client->getLatestNotifications().size(), followed ? 1u : 0u);
        EXPECT_EQ (readBytes (newsCacheFile()).empty(), ! followed);
        EXPECT_EQ (server.requests().size() - before, (size_t) (followed ? hops + 1 : 6));
        EXPECT_EQ (server.requests()[before].method, "POST");
    }
}

TEST_F (PluginNotificationsTest, ATrickledAnswerArrivesWhole)
{
    // The body comes in 7-byte pieces with no length header, so it ends only when the server
    // closes. The cache must still equal the whole body.
    auto answer = answerWith (noticeText ("4.5.6", "update-unseen") + std::string (3000, ' '));
    answer.trickleBytes = 7;
    answer.trickleIntervalMs = 1;
    answer.sendContentLength = false;
    server.answerEverything (answer);

    auto client = makeClient();
    checkAndFinish (*client);

    EXPECT_EQ (readBytes (newsCacheFile()), cached (answer.body));
    ASSERT_EQ (client->getLatestNotifications().size(), 1u);
    EXPECT_EQ (client->getLatestNotifications()[0].title, "New Version Available: v.4.5.6");
}

TEST_F (PluginNotificationsTest, ACacheIsShownAtOnceOnlyWhenAtMost36HoursOld)
{
    struct Case { double hoursAgo; bool shownAtOnce; };
    // The cases lie a minute either side of 36 hours.
    const Case cases[] = { { 0.0, true }, { 35.0, true }, { 36.0 - 1.0 / 60.0, true }, { 36.0 + 1.0 / 60.0, false }, { 37.0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hoursAgo);
        clearMakerFolder();
        writeCache (noticeText ("8.0", "unseen"), c.hoursAgo);

        // The server holds the request until released; a fresh notice follows.
        auto held = answerWith (noticeText ("8.1"));
        held.holdUntilReleased = true;
        LoopbackHttpServer holding;
        // A separate holding server for each case, so one round's release cannot reach another
        // round's request.
        holding.answerEverything (held);

        PluginNotifications client (resource, juce::String (holding.address ("/notices/")));
        client.checkNotifications();
        ASSERT_TRUE (holding.waitForRequests (1));

        // The request is still held: what shows comes from the cache alone.
        EXPECT_TRUE (client.isThreadRunning());
        EXPECT_EQ (client.getLatestNotifications().size(), c.shownAtOnce ? 1u : 0u);
        EXPECT_EQ (client.getHasNewNotification(), c.shownAtOnce ? 1 : 0);

        holding.release();
        ASSERT_TRUE (client.waitForThreadToExit (30000));
        ASSERT_EQ (client.getLatestNotifications().size(), 1u);
        EXPECT_EQ (client.getLatestNotifications()[0].title, "New Version Available: v.8.1");
        // The id of the fresh 8.1 notice has no marker, so the flag falls to 0 even where the
        // cache had raised it.
        EXPECT_EQ (client.getHasNewNotification(), 0);
    }
}

TEST_F (PluginNotificationsTest, SwitchedOffMakesNoConnectionAndTouchesNoCache)
{
    // QZ-pn1 set to 0 in the global settings switches checks off. No thread starts, no connection
    // is made and no cache file is created.
    writeGlobalSettings ("QZ-pn1=\"0\"");
    server.answerEverything (answerWith (noticeText ("9.0", "unseen")));

    {
        auto client = makeClient();
        client->checkNotifications();
        EXPECT_FALSE (client->isThreadRunning());
        EXPECT_TRUE (client->getLatestNotifications().empty());
        EXPECT_EQ (client->getHasNewNotification(), 0);
    }

    EXPECT_EQ (server.connectionCount(), 0);
    EXPECT_FALSE (newsCacheFile().exists());

    // Switched on again, the same set-up asks once.
    writeGlobalSettings ("QZ-pn1=\"1\"");
    auto client = makeClient();
    checkAndFinish (*client);
    // Once the setting is 1 again, exactly one connection is made.
    EXPECT_EQ (server.connectionCount(), 1);
    EXPECT_EQ (client->getLatestNotifications().size(), 1u);
}

TEST_F (PluginNotificationsTest, AMissingCacheIsCreatedEmptyAndAFolderInItsPlaceStays)
{
    // An "Error" answer does not replace the cache, yet the check leaves an empty cache file where
    // there was none.
    server.answerEverything (answerWith ("Error"));
    {
        auto client = makeClient();
        checkAndFinish (*client);
    }
    ASSERT_TRUE (newsCacheFile().existsAsFile());
    EXPECT_EQ (newsCacheFile().getSize(), 0);

    newsCacheFile().deleteFile();
    // Now a folder with a file inside stands where the cache belongs. The notice cannot replace
    // it, nothing is left beside it, and nothing is published, because the folder reads as no
    // notice.
    ASSERT_TRUE (newsCacheFile().getChildFile ("inside").create());
    server.answerEverything (answerWith (noticeText ("2.0")));

    auto client = makeClient();
    checkAndFinish (*client);
    EXPECT_TRUE (newsCacheFile().isDirectory());
    EXPECT_TRUE (newsCacheFile().getChildFile ("inside").existsAsFile());
    EXPECT_EQ (newsCacheFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "nothing is left beside it";
    EXPECT_TRUE (client->getLatestNotifications().empty());
}

TEST_F (PluginNotificationsTest, ANewCheckWaitsForTheRunningDownload)
{
    auto held = answerWith (noticeText ("6.0"));
    held.holdUntilReleased = true;
    server.answerEverything (held);

    auto client = makeClient();
    client->checkNotifications();
    ASSERT_TRUE (server.waitForRequests (1));

    // Only the list's address is compared. A publish would put in another list, so the same
    // address shows that the second call published nothing.
    const auto* before = &client->getLatestNotifications();
    client->checkNotifications();
    EXPECT_EQ (&client->getLatestNotifications(), before) << "nothing is published while the thread runs";

    server.release();
    ASSERT_TRUE (client->waitForThreadToExit (30000));
    // One connection shows that the second check started no request of its own while the first was
    // running.
    EXPECT_EQ (server.connectionCount(), 1);
}

//==============================================================================
// Closing a plug-in whose server hangs. No time is asserted: the server
// counts what it sent before the client went, and a read left to finish
// would have had to take far more.
TEST_F (PluginNotificationsTest, DestroyingTheClientWhileTheServerNeverAnswersEndsTheRequest)
{
    writeCache (noticeText ("5.0"), 1.0);
    const auto before = readBytes (newsCacheFile());

    auto held = answerWith (noticeText ("6.0"));
    held.holdUntilReleased = true;
    server.answerEverything (held);

    auto client = makeClient();
    client->checkNotifications();
    ASSERT_TRUE (server.waitForRequests (1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    client.reset();
    // The time is printed for information only and is not asserted.
    std::cout << "destroyed after " << juce::Time::getMillisecondCounterHiRes() - started << " ms\n";

    ASSERT_TRUE (server.waitForFinishedConnections (1));
    // The server saw the client close before any answer was sent. The cache keeps the older
    // notice.
    EXPECT_TRUE (server.requests()[0].closedByClient);
    EXPECT_FALSE (server.requests()[0].answered);
    EXPECT_EQ (readBytes (newsCacheFile()), before);
}

TEST_F (PluginNotificationsTest, DestroyingTheClientWhileTheAnswerTricklesCancelsTheRead)
{
    // Fast enough that no transfer time-out cuts it, so slow that one read of
    // the client's (2 KiB) would take ten seconds to fill.
    ScriptedAnswer endless;
    // The answer never ends and sends 20 bytes every 100 ms, about 200 bytes a second.
    endless.endlessBody = true;
    endless.trickleBytes = 20;
    endless.trickleIntervalMs = 100;
    server.answerEverything (endless);

    auto client = makeClient();
    client->checkNotifications();
    ASSERT_TRUE (server.waitForRequests (1));

    // Until the body has begun to arrive.
    for (int i = 0; i < 3000 && server.requests()[0].bodyBytesSent < 100; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    client.reset();

    // A read left to finish would have taken at least 2 KiB.
    ASSERT_TRUE (server.waitForFinishedConnections (1));
    const auto request = server.requests()[0];
    EXPECT_TRUE (request.closedByClient);
    // Fewer than 2048 bytes sent shows that the read was cancelled rather than finished. The cache
    // is left created but empty.
    EXPECT_LT (request.bodyBytesSent, 2048u);
    EXPECT_EQ (newsCacheFile().getSize(), 0);
}

TEST_F (PluginNotificationsTest, DestroyingTheClientWhileNoServerListensReturns)
{
    int port;
    {
        LoopbackHttpServer closed;
        // The port was bound, then freed when its server was destroyed, so nothing listens there.
        port = closed.port();
    }

    auto client = std::make_unique<PluginNotifications> (resource, "http://127.0.0.1:" + juce::String (port) + "/");
    client->checkNotifications();
    client.reset();
    // With the connection refused, destruction returns, and the cache is left empty.
    EXPECT_EQ (newsCacheFile().getSize(), 0);
}

// A scanner's life: one instance, dropped at once, and the process ends.
// libcurl's first load sets up the TLS libraries, which register their own
// clean-up at exit; the process must not end while that set-up still runs.
// Each child ends a little later once the TLS library is in memory, where
// its set-up begins.
TEST_F (PluginNotificationsTest, AProcessEndingRightAfterItsFirstRequestEndsCleanly)
{
    int port;
    {
        LoopbackHttpServer closed;
        port = closed.port();
    }

    const auto address = "http://127.0.0.1:" + juce::String (port) + "/";
    std::vector<pid_t> children;

    // 32 children are forked. Once the TLS library appears, each waits 100 microseconds longer
    // than the one before, so the exits fall at different points in that library's set-up.
    for (int i = 0; i < 32; ++i)
    {
        const pid_t pid = fork();
        ASSERT_GE (pid, 0);

        if (pid == 0)
        {
            {
                PluginNotifications client (resource, address);
                client.checkNotifications();

                for (int wait = 0; wait < 2000; ++wait)
                {
                    // RTLD_NOLOAD only reports whether libcrypto is already loaded, without
                    // loading it. The loop ends once the client's request has loaded it, or after
                    // about two seconds.
                    if (auto* library = dlopen ("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD))
                    {
                        dlclose (library);
                        break;
                    }

                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }

                std::this_thread::sleep_for (std::chrono::microseconds (100 * i));
            }

            // std::exit runs at-exit handlers and static destructors, including those that the TLS
            // libraries registered.
            std::exit (0);
        }

        children.push_back (pid);
    }

    // Torn-down locks may also leave a child spinning for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    for (auto pid : children)
    {
        int status = 0;
        pid_t ended = 0;

        // WNOHANG polling against one shared 60 s deadline lets a hung child be killed and
        // reported, instead of blocking the test for ever.
        while ((ended = waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (ended == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            ADD_FAILURE() << "a process did not end";
            continue;
        }

        ASSERT_EQ (ended, pid);
        // A clean end is exit code 0. Otherwise the message names the signal or the exit code.
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            << (WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status)) : "exit code " + std::to_string (WEXITSTATUS (status)));
    }
}

//==============================================================================
TEST_F (PluginNotificationsTest, PublishedListsStayReadableWhileAnotherThreadPublishes)
{
    auto client = makeClient();
    // The first list is held across 2000 publishes and must still read as empty. A published list
    // is never changed in place.
    const auto& first = client->getLatestNotifications();

    std::atomic<bool> done { false };
    std::atomic<int> badReads { 0 };

    std::thread reader ([&]
    {
        while (! done)
        {
            const auto& latest = client->getLatestNotifications();

            // Any list a reader sees must be empty or hold the one item. A mixed or torn list
            // counts as a bad read.
            if (latest.size() > 1 || (latest.size() == 1 && latest[0].title != "t"))
                ++badReads;
        }
    });

    std::thread writer ([&]
    {
        for (int i = 0; i < 2000; ++i)
            client->publish (i % 2 == 0 ? NotificationItems {} : NotificationItems { { "t", "x", "#", "id" } });
    });

    writer.join();
    done = true;
    reader.join();

    EXPECT_EQ (badReads.load(), 0);
    EXPECT_TRUE (first.empty()) << "an old list stays as it was published";
    ASSERT_EQ (client->getLatestNotifications().size(), 1u);
    EXPECT_EQ (client->getLatestNotifications()[0].link, "#");
}

TEST_F (PluginNotificationsTest, TwoClientsShareOneCacheFile)
{
    server.answerEverything (answerWith (noticeText ("2.0", "unseen")));

    auto a = makeClient();
    auto b = makeClient();
    // Both clients fetch at once. They end with one cache file holding the notice, both lists
    // showing it, and nothing else in the news folder.
    a->checkNotifications();
    b->checkNotifications();
    ASSERT_TRUE (a->waitForThreadToExit (30000));
    ASSERT_TRUE (b->waitForThreadToExit (30000));

    EXPECT_EQ (readBytes (newsCacheFile()), cached (noticeText ("2.0", "unseen")));
    EXPECT_EQ (a->getLatestNotifications().size(), 1u);
    EXPECT_EQ (b->getLatestNotifications().size(), 1u);
    EXPECT_EQ (newsCacheFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

//==============================================================================
// Hosts build and drop instances at any moment, scanning or closing a project:
// none may be held up by a server that stalls, at any stage of the request.
TEST_F (PluginNotificationsTest, DestructionNeverWaitsOnAStalledServer)
{
    // A server that accepts but stays silent, and one that never accepts, are each tried with
    // pauses of up to 2.5 s before destruction.
    enum class Stall { acceptsAndIsSilent, neverAccepts };

    for (auto stall : { Stall::acceptsAndIsSilent, Stall::neverAccepts })
    {
        for (int delayMs : { 0, 300, 1000, 2500 })
        {
            SCOPED_TRACE ((stall == Stall::neverAccepts ? "never accepts, " : "accepts and is silent, ")
                          + std::to_string (delayMs) + " ms");
            clearMakerFolder();
            writeCache (noticeText ("5.0"), 1.0);
            const auto before = readBytes (newsCacheFile());

            std::unique_ptr<LoopbackHttpServer> silent;
            std::unique_ptr<NeverAcceptingListener> closed;
            std::string base;

            if (stall == Stall::acceptsAndIsSilent)
            {
                auto held = answerWith (noticeText ("6.0"));
                held.holdUntilReleased = true;
                silent = std::make_unique<LoopbackHttpServer>();
                silent->answerEverything (held);
                base = silent->address ("/notices/");
            }
            else
            {
                closed = std::make_unique<NeverAcceptingListener>();
                base = closed->address ("/notices/");
            }

            auto client = std::make_unique<PluginNotifications> (resource, juce::String (base));
            client->checkNotifications();
            std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

            // Well inside the connection time-out: the request is still waiting.
            EXPECT_TRUE (client->isThreadRunning());

            // On a busy machine the request may take longer than the pause to
            // arrive; what is timed is the wait on a server that has it.
            if (silent != nullptr && delayMs > 0)
            {
                // Waiting for the request to reach the silent server means the timing below starts
                // while that server already holds it.
                ASSERT_TRUE (silent->waitForRequests (1, std::chrono::seconds (10)));
            }

            const auto started = juce::Time::getMillisecondCounterHiRes();
            // Only the reset is timed, from the call to its return.
            client.reset();
            const auto took = juce::Time::getMillisecondCounterHiRes() - started;
            // A wait on the server would last until its time-out of 5 s (at
            // least 2.5 s here); a busy machine's scheduling stays well below.
            EXPECT_LT (took, 1500.0);
            std::cout << "destroyed in " << took << " ms\n";

            if (silent != nullptr && delayMs > 0)
            {
                ASSERT_TRUE (silent->waitForFinishedConnections (1));
                EXPECT_TRUE (silent->requests()[0].closedByClient);
                EXPECT_FALSE (silent->requests()[0].answered);
            }

            // Whatever the stall and pause, the cache keeps the earlier notice.
            EXPECT_EQ (readBytes (newsCacheFile()), before);
        }
    }
}

TEST_F (PluginNotificationsTest, RedirectsAreFollowedOnlyWithinTheServerFirstAsked)
{
    // Another host, by name: this machine's own.
    LoopbackHttpServer elsewhere;
    elsewhere.answerEverything (answerWith (noticeText ("3.0")));

    // The test process sends everything but 127.0.0.1 to a closed proxy,
    // which would refuse the other host by itself.
    struct DirectTo
    {
        DirectTo()  { for (auto* name : { "no_proxy", "NO_PROXY" }) setenv (name, "127.0.0.1,localhost", 1); }
        ~DirectTo() { for (auto* name : { "no_proxy", "NO_PROXY" }) setenv (name, "127.0.0.1", 1); }
    } direct;

    const auto port = std::to_string (server.port());
    const auto otherPort = std::to_string (elsewhere.port());

    struct Case { const char* what; std::string location; bool followed; };
    // A redirect is followed only to the same scheme family and the same host name, here
    // 127.0.0.1. localhost reaches this machine too but by another name, so it is refused.
    // Locations that are not ASCII, raw bytes or UTF-8, are refused as well.
    const Case cases[] = {
        { "a path on the same server", "/moved/kelvane.qzn", true },
        { "a path relative to the notice", "moved.qzn", true },
        { "the same server in full", server.address ("/moved/kelvane.qzn"), true },
        { "the same host, its name in capitals", "HTTP://127.0.0.1:" + port + "/moved", true },
        { "another host", "http://localhost:" + otherPort + "/notices/kelvane.qzn", false },
        { "another host without a scheme", "//localhost:" + otherPort + "/notices/kelvane.qzn", false },
        { "another host behind user info", "http://127.0.0.1:" + port + "@localhost:" + otherPort + "/", false },
        { "another host behind a backslash", "http://localhost:" + otherPort + "\\@127.0.0.1:" + port + "/", false },
        { "another scheme on the same host", "ftp://127.0.0.1:" + port + "/kelvane.qzn", false },
        { "a local file", "file:///etc/hostname", false },
        { "no location", "", false },
        { "a location that is not ASCII", "/moved/\xff\xfe.qzn", false },
        { "a location of UTF-8", "/moved/\xc3\xa9.qzn", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.what) + ": " + c.location);
        clearMakerFolder();

        server.answerEverything (answerWith (noticeText ("3.0")));
        // Every path answers with a notice except the resource, which redirects. A followed
        // redirect therefore makes exactly two requests, and a refused one makes one.
        server.answer (resourcePath, ScriptedAnswer::redirect (c.location));

        auto client = makeClient();
        const auto askedBefore = server.requests().size();
        checkAndFinish (*client);

        // A refused location is never asked for, here or anywhere else.
        EXPECT_EQ (server.requests().size() - askedBefore, c.followed ? 2u : 1u);
        EXPECT_EQ (readBytes (newsCacheFile()), c.followed ? cached (noticeText ("3.0")) : std::string());
        EXPECT_EQ (client->getLatestNotifications().size(), c.followed ? 1u : 0u);
    }

    // Across all the cases, the other server was never contacted.
    EXPECT_EQ (elsewhere.connectionCount(), 0);

    // The other server does answer when asked directly.
    server.answer (resourcePath, answerWith (noticeText ("3.0")));
    // The other server does answer when asked directly, so the refusals above came from the
    // redirect rule alone.
    PluginNotifications asked (resource, "http://localhost:" + juce::String (elsewhere.port()) + "/notices/");
    checkAndFinish (asked);
    EXPECT_EQ (elsewhere.connectionCount(), 1);
    EXPECT_EQ (asked.getLatestNotifications().size(), 1u);
}

TEST_F (PluginNotificationsTest, TheShownVersionIsShortAndPrintable)
{
    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    // longest is exactly maximumShownVersionLength characters and shows in full. One more
    // character cuts the version to the limit and adds an ellipsis.
    const auto longest = std::string (PluginNotifications::maximumShownVersionLength - 2, '1') + ".2";

    struct Case { std::string version; juce::String shown; };
    // Invisible and control characters given as character references are removed. A long run of
    // spaces and all text after it become an ellipsis. 3072 nines are cut to the limit, and UTF-8
    // letters are kept.
    const Case cases[] = {
        { "2.3.4", "2.3.4" },
        { "1.0.1 beta", "1.0.1 beta" },
        { longest, longest },
        { longest + "3", juce::String (longest) + ellipsis },
        { "9" + std::string (3071, '9'), juce::String::repeatedString ("9", PluginNotifications::maximumShownVersionLength) + ellipsis },
        { "1.0.1" + std::string (20, ' ') + "and more", "1.0.1" + ellipsis },
        { "2.0&#x202E;exe.gnp", "2.0exe.gnp" },
        { "2.0&#x9;&#xA;&#xD;1", "2.01" },
        { "3.0&#x200B;&#xFEFF;&#x85;", "3.0" },
        { "4.0 \xc3\xa9t\xc3\xa9", juce::String::fromUTF8 ("4.0 \xc3\xa9t\xc3\xa9") },
    };

    auto client = makeClient();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.substr (0, 80));
        writeCache (noticeText (c.version), 1.0);
        // The same client parses every case, so each title comes from that case's cache alone.
        client->parseCache();

        ASSERT_EQ (client->getLatestNotifications().size(), 1u);
        EXPECT_EQ (client->getLatestNotifications()[0].title, "New Version Available: v." + c.shown);
    }
}
