#pragma once

namespace kelvane::testing
{
    // A program linked with NetworkGuard.cpp refuses, from any thread and any
    // library, every connection to an address outside this machine and every
    // name lookup but for this machine's own names, and counts them here.
    // Local connections (127.0.0.0/8, ::1, Unix sockets) pass through.
    int refusedNetworkAttempts();

    // True when libraries loaded later (libcurl, say) will reach the guard too.
    bool networkGuardCoversLoadedLibraries();
}
