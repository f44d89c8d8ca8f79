#pragma once

#include <string>

namespace kelvane::testing
{
    // The private HOME folder this test process runs with.
    const std::string& freshHome();
}
