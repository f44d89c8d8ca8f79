// The modules these tests load build processors, and every processor checks
// for notifications: these tests are not about them, so the maker-wide file
// switches them off before any module is loaded.

#include "FreshHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    struct NotificationsOff : ::testing::Environment
    {
        void SetUp() override
        {
            const auto folder = std::filesystem::path (kelvane::testing::freshHome()) / "Documents/Ovaltrix/Settings";
            std::filesystem::create_directories (folder);
            std::ofstream (folder / "Ovaltrix.qzs", std::ios::binary)
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<OVALTRIX_GLOBAL_SETTINGS QZ-pn1=\"0\"/>\r\n";
        }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new NotificationsOff);
}
