// Frame

#include "PresetBrowserPanelFixture.h"

using namespace kelvane::testing;
