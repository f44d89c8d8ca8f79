#include "PlatformNetwork.h"

#if JUCE_LINUX || JUCE_BSD
 // Only the types and constants: the library is loaded at run time.
 #ifndef CURL_DISABLE_DEPRECATION
  #define CURL_DISABLE_DEPRECATION 1
 #endif
 #include <curl/curl.h>
 #include <dlfcn.h>
 #include <mutex>
 #include <system_error>
 #include <thread>
#endif

namespace tavric::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // libcurl, loaded once and never unloaded: a transfer cancelled during a
    // name lookup leaves curl's resolver thread to finish on its own, inside
    // the library, possibly after this module has gone.
    struct Curl
    {
        CURL* (*easy_init) () = nullptr;
        CURLcode (*easy_setopt) (CURL*, CURLoption, ...) = nullptr;
        CURLcode (*easy_getinfo) (CURL*, CURLINFO, ...) = nullptr;
        void (*easy_cleanup) (CURL*) = nullptr;
        CURLM* (*multi_init) () = nullptr;
        CURLMcode (*multi_add_handle) (CURLM*, CURL*) = nullptr;
        CURLMcode (*multi_remove_handle) (CURLM*, CURL*) = nullptr;
        CURLMcode (*multi_perform) (CURLM*, int*) = nullptr;
        CURLMcode (*multi_wait) (CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;
        CURLMsg* (*multi_info_read) (CURLM*, int*) = nullptr;
        CURLMcode (*multi_cleanup) (CURLM*) = nullptr;
        curl_version_info_data* (*version_info) (CURLversion) = nullptr;

        bool available = false;

        // As JUCE's own requests name themselves.
        juce::String userAgent;

        // Set-up and clean-up of handles, which older libcurl does not allow
        // on two threads at once.
        std::mutex setUpLock;

        Curl() { load(); }

    private:
        void load()
        {
            void* library = nullptr;

            for (auto* name : { "libcurl.so.4", "libcurl.so", "libcurl-gnutls.so.4", "libcurl.so.3" })
                if ((library = dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) != nullptr)
                    break;

            if (library == nullptr)
                return;

            CURLcode (*global_init) (long) = nullptr;

            available = load (library, easy_init, "curl_easy_init")
                     && load (library, easy_setopt, "curl_easy_setopt")
                     && load (library, easy_getinfo, "curl_easy_getinfo")
                     && load (library, easy_cleanup, "curl_easy_cleanup")
                     && load (library, multi_init, "curl_multi_init")
                     && load (library, multi_add_handle, "curl_multi_add_handle")
                     && load (library, multi_remove_handle, "curl_multi_remove_handle")
                     && load (library, multi_perform, "curl_multi_perform")
                     && load (library, multi_wait, "curl_multi_wait")
                     && load (library, multi_info_read, "curl_multi_info_read")
                     && load (library, multi_cleanup, "curl_multi_cleanup")
                     && load (library, version_info, "curl_version_info")
                     && load (library, global_init, "curl_global_init")
                     && global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;

            if (available)
                if (auto* info = version_info (CURLVERSION_NOW); info != nullptr && info->version != nullptr)
                    userAgent = juce::String ("curl/") + info->version;
        }

        template <typename Function>
        static bool load (void* library, Function& function, const char* name)
        {
            function = reinterpret_cast<Function> (dlsym (library, name));
            return function != nullptr;
        }
    };

    // Loaded by the first request, on the transfer's thread, which post joins:
    // the load runs the TLS libraries' set-up, which registers their clean-up
    // at process exit. A host that exits (a scanner, say) while a thread is
    // still inside that set-up has the clean-up pull it apart under the thread;
    // loaded so, it is over before the request's owner is gone.
    Curl& loadedCurl()
    {
        static Curl curl;
        return curl;
    }

    // What the callbacks fill in, on the thread that runs post.
    struct Transfer
    {
        WebAnswer& answer;
        size_t maximumBodyBytes;
        const std::atomic<bool>& cancelled;
        bool tooLarge = false;

        static size_t write (char* data, size_t size, size_t count, void* user)
        {
            auto& transfer = *static_cast<Transfer*> (user);
            const auto bytes = size * count;

            if (transfer.cancelled.load())
                return 0;

            if (transfer.answer.body.getSize() + bytes > transfer.maximumBodyBytes)
            {
                transfer.tooLarge = true;
                return 0;
            }

            transfer.answer.body.append (data, bytes);
            return bytes;
        }

        static size_t header (char* data, size_t size, size_t count, void* user)
        {
            auto& transfer = *static_cast<Transfer*> (user);
            const auto bytes = size * count;
            const auto line = asciiLine (data, bytes);

            // Each answer (a 100 Continue, say) starts over.
            if (line.startsWithIgnoreCase ("HTTP/"))
                transfer.answer.location = {};
            else if (line.startsWithIgnoreCase ("location:"))
                transfer.answer.location = line.fromFirstOccurrenceOf (":", false, false).trim();

            return bytes;
        }

        // A header line as text when it is plain printable ASCII (an address
        // in a header is), else nothing: raw bytes are never taken for UTF-8.
        static juce::String asciiLine (const char* data, size_t bytes)
        {
            while (bytes > 0 && (data[bytes - 1] == '\r' || data[bytes - 1] == '\n'))
                --bytes;

            if (bytes > 8192)
                return {};

            for (size_t i = 0; i < bytes; ++i)
                if ((unsigned char) data[i] < 0x20 || (unsigned char) data[i] >= 0x7f)
                    if (data[i] != '\t')
                        return {};

            return juce::String (data, bytes);
        }
    };

    // Handles made and freed together, under the set-up lock.
    struct Handles
    {
        explicit Handles (Curl& curlToUse) : curl (curlToUse)
        {
            const std::lock_guard<std::mutex> lock (curl.setUpLock);
            multi = curl.multi_init();
            easy = curl.easy_init();
        }

        ~Handles()
        {
            const std::lock_guard<std::mutex> lock (curl.setUpLock);

            if (added)
                curl.multi_remove_handle (multi, easy);

            if (easy != nullptr)
                curl.easy_cleanup (easy);

            if (multi != nullptr)
                curl.multi_cleanup (multi);
        }

        Curl& curl;
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
        bool added = false;
    };
}

WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;

void WebRequest::cancel() noexcept
{
    cancelled.store (true);
}

namespace
{
    // The whole transfer, on the calling thread.
    WebRequest::Result postOnThisThread (const juce::URL& address, int connectTimeoutMs, size_t maximumBodyBytes,
                                         WebAnswer& answer, const std::atomic<bool>& cancelled)
    {
        answer = {};

        if (cancelled.load())
            return WebRequest::Result::cancelled;

        auto& curl = loadedCurl();

        if (cancelled.load())
            return WebRequest::Result::cancelled;

        // Without libcurl no request can be made; failing here keeps the host up.
        if (! curl.available)
            return WebRequest::Result::failed;

        Handles handles (curl);

        if (handles.multi == nullptr || handles.easy == nullptr)
            return WebRequest::Result::failed;

        Transfer transfer { answer, maximumBodyBytes, cancelled };
        auto* easy = handles.easy;
        const auto url = address.toString (true);
        const auto stallSeconds = (long) juce::jmax (1, (connectTimeoutMs + 999) / 1000);

        auto set = [&] (CURLoption option, auto value) { return curl.easy_setopt (easy, option, value) == CURLE_OK; };

        const bool ready = set (CURLOPT_URL, url.toRawUTF8())
                        && set (CURLOPT_NOSIGNAL, 1L)
                        && (curl.userAgent.isEmpty() || set (CURLOPT_USERAGENT, curl.userAgent.toRawUTF8()))
                        && set (CURLOPT_FOLLOWLOCATION, 0L)
                        && (set (CURLOPT_PROTOCOLS_STR, "http,https")
                              || set (CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)))
                        && set (CURLOPT_POST, 1L)
                        && set (CURLOPT_POSTFIELDS, "")
                        && set (CURLOPT_POSTFIELDSIZE, 0L)
                        && set (CURLOPT_CONNECTTIMEOUT_MS, (long) connectTimeoutMs)
                        && set (CURLOPT_LOW_SPEED_LIMIT, 100L)
                        && set (CURLOPT_LOW_SPEED_TIME, stallSeconds)
                        && set (CURLOPT_WRITEFUNCTION, &Transfer::write)
                        && set (CURLOPT_WRITEDATA, static_cast<void*> (&transfer))
                        && set (CURLOPT_HEADERFUNCTION, &Transfer::header)
                        && set (CURLOPT_HEADERDATA, static_cast<void*> (&transfer));

        if (! ready)
            return WebRequest::Result::failed;

        // Freeing the handle must not wait for a name lookup that hangs (libcurl 7.87 on).
        set (CURLOPT_QUICK_EXIT, 1L);

        if (curl.multi_add_handle (handles.multi, easy) != CURLM_OK)
            return WebRequest::Result::failed;

        handles.added = true;

        // Never blocked longer than one check interval, so cancel is seen at once.
        for (;;)
        {
            if (cancelled.load())
                return WebRequest::Result::cancelled;

            int running = 0;

            if (curl.multi_perform (handles.multi, &running) != CURLM_OK)
                return WebRequest::Result::failed;

            if (running == 0)
                break;

            if (curl.multi_wait (handles.multi, nullptr, 0, WebRequest::cancelCheckIntervalMs, nullptr) != CURLM_OK)
                return WebRequest::Result::failed;
        }

        if (cancelled.load())
            return WebRequest::Result::cancelled;

        CURLcode outcome = CURLE_RECV_ERROR;
        int left = 0;

        while (auto* message = curl.multi_info_read (handles.multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                outcome = message->data.result;

        if (transfer.tooLarge)
            return WebRequest::Result::tooLarge;

        if (outcome != CURLE_OK)
            return WebRequest::Result::failed;

        long status = 0;

        if (curl.easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
            return WebRequest::Result::failed;

        answer.status = (int) status;
        return WebRequest::Result::answered;
    }
}

WebRequest::Result WebRequest::post (const juce::URL& address, int connectTimeoutMs, size_t maximumBodyBytes, WebAnswer& answer)
{
    // On a thread of its own, joined here. The TLS library keeps state for
    // each thread that used it and frees it both when that thread ends and
    // at process exit; JUCE's threads are detached and may still be ending
    // after their owner has let them go, so a process exiting then would free
    // it twice. A joined thread has ended whole when post returns.
    auto result = Result::failed;

    try
    {
        std::thread transfer ([&] { result = postOnThisThread (address, connectTimeoutMs, maximumBodyBytes, answer, cancelled); });
        transfer.join();
    }
    catch (const std::system_error&)
    {
        // No thread to be had (the process is at its limit): no request,
        // rather than an exception through the host's thread.
        answer = {};
        return Result::failed;
    }

    return result;
}

#else
//==============================================================================
// Elsewhere JUCE's own stream, whose cancel closes the connection under it.
WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;

void WebRequest::cancel() noexcept
{
    cancelled.store (true);

    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

WebRequest::Result WebRequest::post (const juce::URL& address, int connectTimeoutMs, size_t maximumBodyBytes, WebAnswer& answer)
{
    answer = {};

    const auto scheme = address.getScheme().toLowerCase();

    if (scheme != "http" && scheme != "https")
        return Result::failed;

    // An empty POST.
    juce::WebInputStream stream (address, true);
    stream.withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);

    {
        const juce::ScopedLock sl (streamLock);

        if (cancelled.load())
            return Result::cancelled;

        activeStream = &stream;
    }

    struct Unregister
    {
        WebRequest& owner;
        ~Unregister()
        {
            const juce::ScopedLock sl (owner.streamLock);
            owner.activeStream = nullptr;
        }
    } unregister { *this };

    struct CancelCheck : juce::WebInputStream::Listener
    {
        explicit CancelCheck (const std::atomic<bool>& flag) : cancelledFlag (flag) {}
        bool postDataSendProgress (juce::WebInputStream&, int, int) override { return ! cancelledFlag.load(); }
        const std::atomic<bool>& cancelledFlag;
    } cancelCheck (cancelled);

    const bool connected = stream.connect (&cancelCheck);

    if (cancelled.load())
        return Result::cancelled;

    if (! connected)
        return Result::failed;

    answer.status = stream.getStatusCode();
    answer.location = stream.getResponseHeaders()["Location"];

    if (stream.getTotalLength() > (juce::int64) maximumBodyBytes)
        return Result::tooLarge;

    char chunk[2048];

    while (! stream.isExhausted())
    {
        if (cancelled.load())
            return Result::cancelled;

        const int numRead = stream.read (chunk, (int) sizeof (chunk));

        if (numRead <= 0)
            break;

        if (answer.body.getSize() + (size_t) numRead > maximumBodyBytes)
            return Result::tooLarge;

        answer.body.append (chunk, (size_t) numRead);
    }

    if (cancelled.load())
        return Result::cancelled;

    return stream.isError() ? Result::failed : Result::answered;
}
#endif
}
