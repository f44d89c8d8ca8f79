#pragma once

#include "GlobalSettings.h"
#include "platform/PlatformNetwork.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tavric
{
    // One notification as the notification window shows it.
    struct NotificationItem
    {
        juce::String title;
        juce::String text;
        juce::String link;  // empty or "#" for none
        juce::String id;    // markers in it choose the entry's icon
    };

    using NotificationItems = std::vector<NotificationItem>;

    // True when version text a is newer than b: parts split at ".", the shorter
    // padded with "0", compared as the leading decimal number of each part.
    bool isVersionNewer (const juce::String& a, const juce::String& b);

    // True for an http or https address whose host is not in the reserved
    // ".invalid" domain, which is how a build says it has no notice server.
    bool isNoticeServerConfigured (const juce::String& baseAddress);

    // Where the redirect from one address to a Location leads, or nothing
    // when it is not to be followed: only to the host of the address first
    // asked, over http or https, without user info, and any port.
    juce::String followableRedirect (const juce::String& firstAddress, const juce::String& from, const juce::String& location);

    // The build's notice server (KELVANE_NOTICE_SERVER), deciphered.
    juce::String buildNoticeServer();

    // Asks the maker's notice server, on a thread of its own, for the notice
    // about this product, keeps the answer in the cache file and turns it into
    // the list of notifications the editor shows. One per processor.
    class PluginNotifications : public juce::Thread
    {
    public:
        // Asks the build's notice server for base + resource + ".qzn".
        explicit PluginNotifications (const juce::String& resourceName);

        // Asks the given server instead (tests run one on 127.0.0.1).
        PluginNotifications (const juce::String& resourceName, const juce::String& serverBaseAddress);

        // Cancels a request in flight and waits for the thread.
        ~PluginNotifications() override;

        // Once, at the end of the processor's constructor: shows a cache at
        // most 36 hours old at once and, with notifications on, starts a download.
        void checkNotifications();
        // The same with the switch ("QZ-pn1") its owner has just read from a
        // fresh load of the maker-wide file, so the files are not read twice.
        void checkNotifications (bool notificationsOn);

        // Reads the cache, publishes what it holds and sets the flag.
        void parseCache();

        void publish (NotificationItems list);

        // One download on the "OvaltrixPN" thread; the thread ends afterwards.
        void run() override;

        // The latest published list. Lists live as long as this object, so
        // the reference stays good after the lock is released.
        const NotificationItems& getLatestNotifications() const;

        int getHasNewNotification() const noexcept    { return hasNewNotification.load(); }
        void clearHasNewNotification() noexcept       { hasNewNotification.store (0); }

        // A notice is tiny; a larger answer is refused.
        static constexpr int maximumAnswerBytes = 64 * 1024;

        static constexpr int connectionTimeoutMs = 5000;

        // Followed only to the server first asked, over http or https.
        static constexpr int maximumRedirects = 5;

        // The version in the title is text from the network: printable
        // characters only, and longer ones end in an ellipsis.
        static constexpr int maximumShownVersionLength = 24;

        const juce::String resourceName;

    private:
        bool download (const juce::URL& address, juce::MemoryBlock& answer);

        std::atomic<int> hasNewNotification { 0 };
        GlobalSettings settings;

        mutable juce::CriticalSection lock;
        std::vector<std::unique_ptr<const NotificationItems>> publishedLists;
        const NotificationItems* latestList = nullptr;

        const std::optional<juce::String> serverOverride;

        // Used by the download thread only; the destructor cancels it.
        platform::WebRequest request;

        JUCE_DECLARE_NON_COPYABLE (PluginNotifications)
    };
}
