/*
 * Replaces the process's `connect` and `getaddrinfo` so that a test can reach only this machine.
 * `connect` is let through for Unix sockets, 127.x.x.x IPv4 and IPv6 loopback. `getaddrinfo` is
 * let through for a null node, a few fixed local names or a numeric 127.x address. Anything else
 * fails at once and adds one to a shared atomic count. Calls that pass go to the next definition
 * of the same symbol, found through `dlsym(RTLD_NEXT)`.
 */
#include "NetworkGuard.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <initializer_list>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

// Defined in the program itself, these take the place of the C library's for
// everything in the process; the link exports them (see tests/aax/CMakeLists.txt)
// so that libraries loaded with dlopen reach them as well.

namespace
{
    // Counts refused calls from every thread; `refusedNetworkAttempts` reads it.
    std::atomic<int> refused { 0 };

    bool isThisMachine (const sockaddr* address, socklen_t length)
    {
        if (address == nullptr)
            return true; // the C library reports the error

        switch (address->sa_family)
        {
            case AF_UNIX:
                return true;

            case AF_INET:
            {
                // A length too short to hold the address is passed through, so the real call
                // reports it rather than this code reading past the caller's buffer.
                if (length < (socklen_t) sizeof (sockaddr_in))
                    return true;

                sockaddr_in in {};
                std::memcpy (&in, address, sizeof (in));
                return (ntohl (in.sin_addr.s_addr) >> 24) == 127;
            }

            case AF_INET6:
            {
                if (length < (socklen_t) sizeof (sockaddr_in6))
                    return true;

                sockaddr_in6 in6 {};
                std::memcpy (&in6, address, sizeof (in6));
                return IN6_IS_ADDR_LOOPBACK (&in6.sin6_addr);
            }

            // Any other address family is refused.
            default:
                return false;
        }
    }

    bool isThisMachinesName (const char* node)
    {
        if (node == nullptr)
            return true; // a local service lookup

        // The match is exact and case-sensitive, so "LOCALHOST" or a longer IPv6 spelling of
        // loopback is refused.
        for (auto* own : { "localhost", "localhost.localdomain", "ip6-localhost", "::1" })
            if (std::strcmp (node, own) == 0)
                return true;

        in_addr numeric {};
        // `inet_pton` accepts only full dotted quads, so "127.1" fails here and is refused.
        return inet_pton (AF_INET, node, &numeric) == 1 && (ntohl (numeric.s_addr) >> 24) == 127;
    }

    template <typename Function>
    Function next (const char* name)
    {
        return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    }
}

extern "C" int connect (int fd, const sockaddr* address, socklen_t length)
{
    if (! isThisMachine (address, length))
    {
        refused.fetch_add (1);
        errno = ENETUNREACH;
        return -1;
    }

    // The static is set once, thread-safely, on the first call that passes the check.
    static const auto realConnect = next<int (*) (int, const sockaddr*, socklen_t)> ("connect");
    return realConnect (fd, address, length);
}

extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (! isThisMachinesName (node))
    {
        refused.fetch_add (1);
        // `EAI_FAIL` reports a permanent failure, so callers do not retry.
        return EAI_FAIL;
    }

    static const auto realGetaddrinfo = next<int (*) (const char*, const char*, const addrinfo*, addrinfo**)> ("getaddrinfo");
    return realGetaddrinfo (node, service, hints, result);
}

namespace kelvane::testing
{
int refusedNetworkAttempts()
{
    return refused.load();
}

bool networkGuardCoversLoadedLibraries()
{
    // Checks that global lookup, which `dlopen`ed libraries also use, resolves both names to these
    // definitions rather than the C library's.
    return dlsym (RTLD_DEFAULT, "connect") == reinterpret_cast<void*> (&connect)
        && dlsym (RTLD_DEFAULT, "getaddrinfo") == reinterpret_cast<void*> (&getaddrinfo);
}
}
