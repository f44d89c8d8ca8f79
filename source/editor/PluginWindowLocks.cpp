// The plug-in window's locks: lock messages from the controls, the processor's
// list of locked parameter names, and the restore after each build.

#include "KelvanePluginWindow.h"

namespace kelvane
{
void KelvanePluginWindow::actionListenerCallback (const juce::String&)
{
}

void KelvanePluginWindow::storeParameterLocks()
{
}

void KelvanePluginWindow::restoreParameterLocks()
{
    stopTimer (1);
}

void KelvanePluginWindow::restoreLocksIfPending()
{
}
}
