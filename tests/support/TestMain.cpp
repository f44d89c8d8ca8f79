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

// Read by LeakSanitizer, when a test program runs under it. Fontconfig loses
// track of some of what parsing its configuration allocates (in
// FcInitLoadConfigAndFonts); that is the library's, not ours. Its frames carry
// no frame pointers, so the sanitizer's quick stacks end inside the library
// and only the library's name can be matched.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
