#pragma once

#include "presets/PresetBrowser.h"

namespace tavric
{
// What the tests read and set inside the preset browser's scanning.
struct PresetBrowserProbe
{
    static ScanSnapshot& lastSnapshot (PresetBrowser& b) noexcept            { return b.lastSnapshot; }
    static juce::uint32& scanGeneration (PresetBrowser& b) noexcept          { return b.scanGeneration; }
    static bool rescanPending (const PresetBrowser& b) noexcept              { return b.rescanPending; }
    static ScanOutbox& outbox (PresetBrowser& b) noexcept                    { return *b.outbox; }

    // Waits for the scan thread alone, applying nothing.
    static bool waitForScanThread (PresetBrowser& b, int timeoutMilliseconds)
    {
        return b.scanner == nullptr || b.scanner->waitForThreadToExit (timeoutMilliseconds);
    }

    static void applyPendingBlock (PresetBrowser& b)                         { b.handleUpdateNowIfNeeded(); }
};
}
