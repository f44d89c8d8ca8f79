// The plug-in window's one-shot actions over many parameters: the randomiser,
// FLIP, ANALYZE and the ring-mod band choice.

#include "KelvanePluginWindow.h"

namespace kelvane
{
void KelvanePluginWindow::randomiseAll()
{
}

void KelvanePluginWindow::flipBandLevels()
{
}

void KelvanePluginWindow::setAnalysing (bool, bool)
{
}

void KelvanePluginWindow::updateAnalysisGhost()
{
}

void KelvanePluginWindow::randomiseRingModBands()
{
}
}
