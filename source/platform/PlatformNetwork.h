#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tavric::platform
{
    // What one request brought back.
    struct WebAnswer
    {
        int status = 0;
        juce::String location;    // the Location header of the last answer, as sent
        juce::MemoryBlock body;
    };

    // One HTTP(S) POST with an empty body that follows no redirect and can be
    // cancelled from any thread: post then returns within a few tens of
    // milliseconds, whatever the server does. Everything the transfer uses
    // lives inside post, on a thread post starts and joins. On Linux libcurl
    // is loaded at run time, once, by the first post, which cannot be
    // cancelled while it loads (without libcurl, post fails).
    class WebRequest
    {
    public:
        enum class Result
        {
            answered,   // an answer arrived whole (any status)
            failed,     // no connection, a broken transfer, or a scheme other than http/https
            tooLarge,   // the body passed the limit
            cancelled
        };

        WebRequest();
        ~WebRequest();

        // Blocks the calling thread until the answer is in, the transfer
        // fails or cancel is called. connectTimeoutMs bounds the connection;
        // a transfer that stalls is given up after the same time.
        Result post (const juce::URL& address, int connectTimeoutMs, size_t maximumBodyBytes, WebAnswer& answer);

        // Any thread, any time; also before post, which then returns at once.
        void cancel() noexcept;

        bool isCancelled() const noexcept { return cancelled.load(); }

        // How long post may take to notice cancel, at most.
        static constexpr int cancelCheckIntervalMs = 20;

    private:
        std::atomic<bool> cancelled { false };

       #if ! (JUCE_LINUX || JUCE_BSD)
        juce::CriticalSection streamLock;
        juce::WebInputStream* activeStream = nullptr;
       #endif

        JUCE_DECLARE_NON_COPYABLE (WebRequest)
    };
}
