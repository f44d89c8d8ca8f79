#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvane::testing
{
    // What the server sends back for one request.
    struct ScriptedAnswer
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // Without a Content-Length the body ends when the server closes.
        bool sendContentLength = true;

        // Waits this long after the request before answering.
        int delayMs = 0;

        // Sends the body this many bytes at a time, this far apart (0: at once).
        size_t trickleBytes = 0;
        int trickleIntervalMs = 0;

        // After the headers, sends the body over and over (trickled) until the
        // client goes, release() is called or the hold limit passes.
        bool endlessBody = false;

        // Sends nothing at all until the client goes, release() is called or
        // the hold limit passes; then answers as above.
        bool holdUntilReleased = false;

        static ScriptedAnswer redirect (const std::string& location, int status = 302)
        {
            ScriptedAnswer answer;
            answer.status = status;
            answer.headers.push_back ({ "Location", location });
            return answer;
        }
    };

    struct ReceivedRequest
    {
        std::string method, path, headers, body;

        // Set once the server is done with the connection.
        bool closedByClient = false; // the client went before the server was done
        bool answered = false;       // every byte of the answer was sent
        size_t bodyBytesSent = 0;
    };

    // A small HTTP/1.1 server for tests: bound to 127.0.0.1 on a free port,
    // serving one connection at a time on its own thread, one request per
    // connection. Every loop in it ends within a bounded count and time.
    class LoopbackHttpServer
    {
    public:
        LoopbackHttpServer();

        // Bound to the given address of this machine (127.0.0.0/8) and port;
        // throws, naming both, when that cannot be had.
        LoopbackHttpServer (const std::string& loopbackHost, int port);

        ~LoopbackHttpServer();

        int port() const noexcept { return boundPort; }
        const std::string& host() const noexcept { return boundHost; }

        // "http://<host>:<port>" followed by the path, which starts with "/".
        std::string address (const std::string& path = "/") const;

        // The answer for one path, or for every path without its own.
        void answer (const std::string& path, ScriptedAnswer scripted);
        void answerEverything (ScriptedAnswer scripted);

        // Ends every hold and endless body now and from now on.
        void release();

        int connectionCount() const;
        // Connections the client closed before sending a byte: a request
        // cancelled while it connected.
        int emptyConnectionCount() const;
        std::vector<ReceivedRequest> requests() const;

        // Waits (at most the time given) until n requests have arrived, or
        // until the server is done with n connections.
        bool waitForRequests (int n, std::chrono::milliseconds limit = std::chrono::seconds (30)) const;
        bool waitForFinishedConnections (int n, std::chrono::milliseconds limit = std::chrono::seconds (30)) const;

        // Bounds, far above what a test needs.
        static constexpr int maximumConnections = 256;
        static constexpr std::chrono::seconds holdLimit { 30 };
        static constexpr size_t maximumRequestBytes = 64 * 1024;
        static constexpr size_t maximumEndlessBodyBytes = 16 * 1024 * 1024;

    private:
        void serve();
        void handle (int connection);
        bool readRequest (int connection, ReceivedRequest& request);
        void sendAnswer (int connection, const ScriptedAnswer& scripted, size_t index);
        bool waitWhileHeld (int connection, std::chrono::steady_clock::time_point until, size_t index);
        bool sendAll (int connection, const char* data, size_t size);
        ScriptedAnswer answerFor (const std::string& path) const;

        int listener = -1;
        int boundPort = 0;
        std::string boundHost = "127.0.0.1";
        std::atomic<bool> stopping { false };
        std::atomic<bool> released { false };

        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::map<std::string, ScriptedAnswer> answers;
        ScriptedAnswer defaultAnswer;
        std::vector<ReceivedRequest> received;
        int connections = 0;
        int finishedConnections = 0;
        int emptyConnections = 0;

        std::thread thread;
    };

    // A listening socket that never accepts: its queue is filled at once, so
    // a client's connection attempt is left unanswered until it gives up.
    class NeverAcceptingListener
    {
    public:
        // Bound to the given address of this machine and port (0: a free one); throws when it cannot be had.
        explicit NeverAcceptingListener (const std::string& loopbackHost = "127.0.0.1", int port = 0);
        ~NeverAcceptingListener();

        int port() const noexcept { return boundPort; }
        std::string address (const std::string& path = "/") const;

    private:
        int listener = -1;
        int boundPort = 0;
        std::string boundHost;
        std::vector<int> fillers;
    };
}
