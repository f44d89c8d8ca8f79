// The modules these tests load build processors, and every processor checks
// for notifications: these tests are not about them, so the maker-wide file
// switches them off before any module is loaded.

#include "FreshHome.h"

#include <gtest/gtest.h>

namespace
{
    struct NotificationsOff : ::testing::Environment
    {
        void SetUp() override { kelvane::testing::writeNotificationsOffSettings(); }
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new NotificationsOff);
}
