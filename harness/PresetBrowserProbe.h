#pragma once

#include "presets/PresetBrowserCore.h"

namespace tavric
{
// What the tests read and set inside the preset browser's scanning.
struct PresetBrowserProbe
{
    static ScanSnapshot& lastSnapshot (PresetBrowserCore& b) noexcept            { return b.lastSnapshot; }
    static juce::uint32& scanGeneration (PresetBrowserCore& b) noexcept          { return b.scanGeneration; }
    static bool rescanPending (const PresetBrowserCore& b) noexcept              { return b.rescanPending; }
    static ScanOutbox& outbox (PresetBrowserCore& b) noexcept                    { return *b.outbox; }

    // Waits for the scan thread alone, applying nothing.
    static bool waitForScanThread (PresetBrowserCore& b, int timeoutMilliseconds)
    {
        return b.scanner == nullptr || b.scanner->waitForThreadToExit (timeoutMilliseconds);
    }

    static void applyPendingBlock (PresetBrowserCore& b)                         { b.handleUpdateNowIfNeeded(); }
};
}
