// ListKeyboard

#include "PresetBrowserPanelFixture.h"

using namespace kelvane::testing;
