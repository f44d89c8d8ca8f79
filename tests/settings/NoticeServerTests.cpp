/*
 * Checks that buildNoticeServer returns exactly the notice-server address this build was
 * configured with.
 */
#include "settings/PluginNotifications.h"

#include "NoticeServer.h"

#include <gtest/gtest.h>

using namespace tavric;

TEST (TextScrambler, TheBuildsNoticeServerIsStoredEnciphered)
{
    EXPECT_EQ (buildNoticeServer(), KELVANE_NOTICE_SERVER_ADDRESS);
}
