#include "FreshHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Before anything else can look at HOME.
    kelvane::testing::freshHome();

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
