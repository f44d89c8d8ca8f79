#include "FreshHome.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Before anything else can look at HOME.
    kelvane::testing::freshHome();

    ::testing::InitGoogleTest (&argc, argv);

    if (! ::testing::GTEST_FLAG (list_tests))
        kelvane::testing::settleDisplay();

    return RUN_ALL_TESTS();
}
