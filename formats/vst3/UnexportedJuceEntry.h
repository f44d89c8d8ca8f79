#pragma once

// Included first into JUCE's VST3 client on Windows. The SDK marks its factory
// entry for export; JUCE's one is compiled as juceGetPluginFactory and wrapped
// by ours (Vst3Factory.cpp), so only ours may be exported from the DLL.
#include <pluginterfaces/base/fplatform.h>

#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
