#pragma once

#include "presets/PresetLibrary.h"

namespace tavric
{
// What the tests read and set inside the preset library's scanning.
struct PresetBrowserProbe
{
    static ScanSnapshot& lastSnapshot (PresetLibrary& b) noexcept            { return b.lastSnapshot; }
    static juce::uint32& scanGeneration (PresetLibrary& b) noexcept          { return b.scanGeneration; }
    static bool rescanPending (const PresetLibrary& b) noexcept              { return b.rescanPending; }
    static ScanOutbox& outbox (PresetLibrary& b) noexcept                    { return *b.outbox; }

    // Waits for the scan thread alone, applying nothing.
    static bool waitForScanThread (PresetLibrary& b, int timeoutMilliseconds)
    {
        return b.scanner == nullptr || b.scanner->waitForThreadToExit (timeoutMilliseconds);
    }

    static void applyPendingBlock (PresetLibrary& b)                         { b.scanArrivals.handleUpdateNowIfNeeded(); }
};
}
