#pragma once

#include <cstdint>

// The product's identity, shared by every module and by the settings layer.
namespace kelvane::identity
{
    inline constexpr const char* productName = "Kelvane";
    inline constexpr const char* makerName = "Ovaltrix";
    inline constexpr const char* versionString = "1.0.0";
    inline constexpr uint32_t versionNumber = 0x10000;
    inline constexpr uint32_t productCode = 0x4B6C766E; // 'Klvn', also the VST2-compatible ID
    inline constexpr uint32_t makerCode = 0x4F765478;   // 'OvTx'
    inline constexpr const char* pluginId = "com.Ovaltrix.Kelvane";

    inline constexpr int minimumEditorWidth = 480;
    inline constexpr int minimumEditorHeight = 265;
    inline constexpr int maximumEditorWidth = 1920;
    inline constexpr int maximumEditorHeight = 1060;
}
