/*
 * A one-thread HTTP/1.1 server on a 127.x.x.x address that answers each request path with a
 * ScriptedAnswer. An answer may be held until released, delayed, sent in timed pieces, or be an
 * endless body. The serving thread accepts one connection at a time: it reads a request, records
 * it in received, waits as scripted, then sends the answer. Counters and request records are
 * shared with test threads under one mutex, and the condition variable changed is notified after
 * each update so the wait methods wake. NeverAcceptingListener is a separate helper: it fills a
 * listen queue so later connection attempts get no answer.
 */
#include "LoopbackHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvane::testing
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Every wait is cut into slices of at most 20 ms, so flags such as stopping and released are
    // seen within about that long.
    constexpr int pollStepMs = 20;
    constexpr std::chrono::seconds requestLimit { 10 };
    constexpr std::chrono::seconds sendLimit { 10 };
    constexpr std::chrono::minutes serverLifetime { 10 };

    const char* reasonFor (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 204: return "No Content";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 307: return "Temporary Redirect";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    std::string lowerCase (std::string text)
    {
        std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return text;
    }

    size_t contentLengthOf (const std::string& headers)
    {
        const auto lower = lowerCase (headers);
        const auto at = lower.find ("\r\ncontent-length:");

        if (at == std::string::npos)
            return 0;

        // 17 is the length of the "\r\ncontent-length:" pattern found above. strtoull skips the
        // space after the colon, so a "Content-Length: 5" header yields 5, and no header yields 0.
        return (size_t) std::strtoull (lower.c_str() + at + 17, nullptr, 10);
    }

    int remainingMs (Clock::time_point until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - Clock::now()).count();
        // Clamped to one poll step: 35 ms left gives 20, 7 ms gives 7, and a passed deadline gives
        // 0.
        return (int) std::clamp<long long> (left, 0, pollStepMs);
    }

    // True once the peer has closed its side (or the connection broke).
    bool peerHasGone (int connection)
    {
        pollfd p { connection, POLLIN | POLLRDHUP, 0 };

        // A zero timeout makes this a check that never blocks, and no event means the peer is
        // still there.
        if (poll (&p, 1, 0) <= 0)
            return false;

        if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return true;

        char byte;
        // If the socket is readable but recv returns 0, the peer has closed. MSG_PEEK leaves any
        // real data unread.
        return recv (connection, &byte, 1, MSG_PEEK) == 0;
    }
}

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer ("127.0.0.1", 0) {}

LoopbackHttpServer::LoopbackHttpServer (const std::string& loopbackHost, int port)
    : boundHost (loopbackHost)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons ((uint16_t) port);

    // Only addresses with first octet 127 pass, and the port must fit in 16 bits. Port 0 lets the
    // kernel choose one.
    if (inet_pton (AF_INET, loopbackHost.c_str(), &local.sin_addr) != 1 || (ntohl (local.sin_addr.s_addr) >> 24) != 127
        || port < 0 || port > 65535)
        throw std::runtime_error ("not an address of this machine: " + loopbackHost + ":" + std::to_string (port));

    listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (listener < 0)
        throw std::runtime_error ("socket failed");

    // A fixed port is bound again and again by one test program.
    const int reuse = 1;
    setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    socklen_t length = sizeof (local);

    // getsockname reads back the bound address, which supplies the real port when 0 was asked for.
    if (bind (listener, reinterpret_cast<sockaddr*> (&local), sizeof (local)) != 0
        || listen (listener, 16) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&local), &length) != 0)
    {
        const std::string reason = std::strerror (errno);
        close (listener);
        throw std::runtime_error ("cannot listen on " + loopbackHost + ":" + std::to_string (port) + ": " + reason);
    }

    boundPort = ntohs (local.sin_port);
    // The thread starts last, once listener and boundPort are set, because serve reads them.
    thread = std::thread ([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Setting released as well ends any held answer or endless body, so the serving thread reaches
    // its loop check and join returns.
    stopping = true;
    released = true;
    thread.join();
    close (listener);
}

std::string LoopbackHttpServer::address (const std::string& path) const
{
    return "http://" + boundHost + ":" + std::to_string (boundPort) + path;
}

void LoopbackHttpServer::answer (const std::string& path, ScriptedAnswer scripted)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A later call for the same path replaces the earlier answer.
    answers[path] = std::move (scripted);
}

void LoopbackHttpServer::answerEverything (ScriptedAnswer scripted)
{
    const std::lock_guard<std::mutex> lock (mutex);
    defaultAnswer = std::move (scripted);
}

void LoopbackHttpServer::release()
{
    released = true;
}

int LoopbackHttpServer::connectionCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return connections;
}

int LoopbackHttpServer::emptyConnectionCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return emptyConnections;
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return received;
}

bool LoopbackHttpServer::waitForRequests (int n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // Requests are recorded as soon as they are read, before any hold, so this can succeed while
    // their answers are still being held.
    return changed.wait_for (lock, limit, [&] { return (int) received.size() >= n; });
}

bool LoopbackHttpServer::waitForFinishedConnections (int n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, limit, [&] { return finishedConnections >= n; });
}

ScriptedAnswer LoopbackHttpServer::answerFor (const std::string& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = answers.find (path);
    return found != answers.end() ? found->second : defaultAnswer;
}

void LoopbackHttpServer::serve()
{
    const auto end = Clock::now() + serverLifetime;

    // Serving ends when the server is stopping, when maximumConnections have been accepted, or
    // after ten minutes. Connections are handled one after another on this thread, so a held one
    // delays the next accept.
    for (int accepted = 0; ! stopping && accepted < maximumConnections && Clock::now() < end;)
    {
        pollfd p { listener, POLLIN, 0 };

        if (poll (&p, 1, pollStepMs) <= 0)
            continue;

        // The connection is non-blocking, so every read and write below goes through poll with a
        // time limit.
        const int connection = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

        if (connection < 0)
            continue;

        ++accepted;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++connections;
        }

        changed.notify_all();
        handle (connection);
        close (connection);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++finishedConnections;
        }

        changed.notify_all();
    }
}

void LoopbackHttpServer::handle (int connection)
{
    ReceivedRequest request;

    if (! readRequest (connection, request))
        return;

    size_t index;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The index is kept because received is only ever appended to, so later updates to this
        // request find it again under the lock.
        index = received.size();
        received.push_back (request);
    }

    changed.notify_all();
    const auto scripted = answerFor (request.path);

    // Both waits return false when the client has gone first, and then no answer is sent. A hold
    // that reaches holdLimit returns true, and the answer goes out anyway.
    if (scripted.holdUntilReleased && ! waitWhileHeld (connection, Clock::now() + holdLimit, index))
        return;

    if (scripted.delayMs > 0 && ! waitWhileHeld (connection, Clock::now() + std::chrono::milliseconds (scripted.delayMs), index))
        return;

    sendAnswer (connection, scripted, index);
}

bool LoopbackHttpServer::readRequest (int connection, ReceivedRequest& request)
{
    std::string data;
    const auto until = Clock::now() + requestLimit;
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;

    // Reading stops at the time limit or once more than maximumRequestBytes have arrived. Either
    // way the checks after the loop decide whether a whole request came in.
    while (Clock::now() < until && data.size() <= maximumRequestBytes)
    {
        if (headerEnd == std::string::npos && (headerEnd = data.find ("\r\n\r\n")) != std::string::npos)
            wanted = headerEnd + 4 + contentLengthOf (data.substr (0, headerEnd + 2));

        if (headerEnd != std::string::npos && data.size() >= wanted)
            break;

        pollfd p { connection, POLLIN, 0 };

        if (poll (&p, 1, pollStepMs) <= 0)
            continue;

        char buffer[4096];
        const auto n = recv (connection, buffer, sizeof (buffer), 0);

        if (n <= 0)
        {
            // A client that closed without sending a byte is counted apart from other failed
            // reads.
            if (n == 0 && data.empty())
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++emptyConnections;
            }

            return false;
        }

        data.append (buffer, (size_t) n);
    }

    if (headerEnd == std::string::npos || data.size() < wanted)
        return false;

    const auto firstLineEnd = data.find ("\r\n");
    const auto firstLine = data.substr (0, firstLineEnd);
    const auto space1 = firstLine.find (' ');
    const auto space2 = firstLine.find (' ', space1 + 1);

    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;

    request.method = firstLine.substr (0, space1);
    request.path = firstLine.substr (space1 + 1, space2 - space1 - 1);
    // The headers run from the line after the request line up to and including the CRLF that ends
    // the last header.
    request.headers = data.substr (firstLineEnd + 2, headerEnd - firstLineEnd);
    request.body = data.substr (headerEnd + 4);
    return true;
}

bool LoopbackHttpServer::waitWhileHeld (int connection, Clock::time_point until, size_t index)
{
    while (! released && Clock::now() < until)
    {
        // A client closing during the wait is recorded on its request, and waiters are woken so a
        // test can see closedByClient.
        if (peerHasGone (connection))
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                received[index].closedByClient = true;
            }

            changed.notify_all();
            return false;
        }

        pollfd p { connection, POLLRDHUP, 0 };
        // Waking on POLLRDHUP lets a close end the wait early instead of after the next slice.
        poll (&p, 1, remainingMs (until));
    }

    return true;
}

bool LoopbackHttpServer::sendAll (int connection, const char* data, size_t size)
{
    const auto until = Clock::now() + sendLimit;

    while (size > 0 && Clock::now() < until)
    {
        pollfd p { connection, POLLOUT, 0 };

        if (poll (&p, 1, pollStepMs) <= 0)
            continue;

        // A broken connection is a failure at once. A time-out only stops the loop with bytes
        // left, which also returns false.
        if ((p.revents & (POLLERR | POLLHUP)) != 0)
            return false;

        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        const auto n = send (connection, data, size, MSG_NOSIGNAL);

        if (n < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;

            return false;
        }

        data += n;
        size -= (size_t) n;
    }

    return size == 0;
}

void LoopbackHttpServer::sendAnswer (int connection, const ScriptedAnswer& scripted, size_t index)
{
    auto markClosedByClient = [&]
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            received[index].closedByClient = true;
        }

        changed.notify_all();
    };

    auto countSent = [&] (size_t n)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        received[index].bodyBytesSent += n;
    };

    std::string head = "HTTP/1.1 " + std::to_string (scripted.status) + " " + reasonFor (scripted.status) + "\r\n";

    for (const auto& [name, value] : scripted.headers)
        head += name + ": " + value + "\r\n";

    // An endless body gets no Content-Length, so only the closed connection ends it.
    if (scripted.sendContentLength && ! scripted.endlessBody)
        head += "Content-Length: " + std::to_string (scripted.body.size()) + "\r\n";

    head += "Connection: close\r\n\r\n";

    if (! sendAll (connection, head.data(), head.size()))
        return markClosedByClient();

    // Without a trickle size the body goes out as one piece. For a 10-byte body with trickleBytes
    // 4, the pieces are 4, 4 and 2. The minimum of 1 only matters for an endless body, which would
    // otherwise send empty pieces.
    const size_t step = scripted.trickleBytes > 0 ? scripted.trickleBytes : std::max<size_t> (scripted.body.size(), 1);
    const auto until = Clock::now() + holdLimit;
    size_t sent = 0;

    for (;;)
    {
        // An endless body, made of spaces, continues until release, holdLimit or
        // maximumEndlessBodyBytes. A finite one stops when all of it is sent.
        const bool more = scripted.endlessBody
                              ? (! released && Clock::now() < until && sent < maximumEndlessBodyBytes)
                              : sent < scripted.body.size();

        if (! more)
            break;

        if (peerHasGone (connection))
            return markClosedByClient();

        std::string piece;

        if (scripted.endlessBody)
            piece.assign (step, ' ');
        else
            piece = scripted.body.substr (sent, step);

        if (! sendAll (connection, piece.data(), piece.size()))
            return markClosedByClient();

        sent += piece.size();
        // Progress is counted after each piece, so a test can see how much arrived before the
        // client went away.
        countSent (piece.size());

        if (scripted.trickleIntervalMs > 0)
        {
            const auto pause = Clock::now() + std::chrono::milliseconds (scripted.trickleIntervalMs);

            while (Clock::now() < pause)
            {
                pollfd p { connection, POLLRDHUP, 0 };
                poll (&p, 1, remainingMs (pause));

                if (peerHasGone (connection))
                    return markClosedByClient();
            }
        }
    }

    // Only a finite body marks its request answered.
    if (! scripted.endlessBody)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        received[index].answered = true;
    }

    // Half-closing sends the end of the stream while the socket still reads, so the client sees
    // the response end.
    shutdown (connection, SHUT_WR);

    // Lets the client read to the end before the socket goes.
    const auto drainUntil = Clock::now() + std::chrono::seconds (2);

    while (Clock::now() < drainUntil && ! peerHasGone (connection))
    {
        pollfd p { connection, POLLIN | POLLRDHUP, 0 };
        poll (&p, 1, remainingMs (drainUntil));
    }
}

//==============================================================================
NeverAcceptingListener::NeverAcceptingListener (const std::string& loopbackHost, int port)
    : boundHost (loopbackHost)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons ((uint16_t) port);

    // Unlike LoopbackHttpServer, the port is not range-checked here.
    if (inet_pton (AF_INET, loopbackHost.c_str(), &local.sin_addr) != 1 || (ntohl (local.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error ("not an address of this machine: " + loopbackHost);

    listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
    socklen_t length = sizeof (local);

    // A backlog of 0 keeps the queue as short as the kernel allows, so few filler connections fill
    // it.
    if (listener < 0
        || bind (listener, reinterpret_cast<sockaddr*> (&local), sizeof (local)) != 0
        || listen (listener, 0) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&local), &length) != 0)
    {
        const std::string reason = std::strerror (errno);

        if (listener >= 0)
            close (listener);

        throw std::runtime_error ("cannot listen on " + loopbackHost + ":" + std::to_string (port) + ": " + reason);
    }

    boundPort = ntohs (local.sin_port);

    // Connections of our own fill the queue; once one of them is left
    // waiting, the kernel drops every further attempt unanswered.
    for (int i = 0; i < 64; ++i)
    {
        const int filler = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

        if (filler < 0)
            break;

        fillers.push_back (filler);

        if (connect (filler, reinterpret_cast<sockaddr*> (&local), sizeof (local)) == 0)
            continue;

        if (errno != EINPROGRESS)
            break;

        pollfd p { filler, POLLOUT, 0 };

        // A filler that stays unconnected for 200 ms means the queue is full, and the constructor
        // returns with its fillers kept open.
        if (poll (&p, 1, 200) == 0)
            return;
    }

    // Running out of sockets, a connect error, or 64 fillers all connecting ends here: everything
    // is closed and construction fails.
    for (auto filler : fillers)
        close (filler);

    close (listener);
    throw std::runtime_error ("the queue of " + address() + " could not be filled");
}

NeverAcceptingListener::~NeverAcceptingListener()
{
    // The fillers hold the queue full, so they are closed only when the listener goes.
    for (auto filler : fillers)
        close (filler);

    close (listener);
}

std::string NeverAcceptingListener::address (const std::string& path) const
{
    return "http://" + boundHost + ":" + std::to_string (boundPort) + path;
}
}
