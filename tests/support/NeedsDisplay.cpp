// Linked into the test programs that need windows: the test main starts a
// virtual X server of their own (TestDisplay.h).
#include "TestDisplay.h"

namespace
{
    [[maybe_unused]] const bool needsDisplay = (kelvane::testing::programNeedsDisplay() = true);
}
