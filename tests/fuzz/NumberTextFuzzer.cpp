// The number readers on any text, against the C library's strtod and strtoll
// (the process stays in the "C" locale).

#include "FuzzSupport.h"

#include "ground/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace kelvane;
using namespace tavric;

using namespace kelvane::fuzzing;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useFreshHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto value = tavric::readLeadingDouble (std::string_view (text));
    const auto integer = tavric::readLeadingInt (std::string_view (text));

    // strtod reads hexadecimal numbers and "nan(...)", which we do not, and stops at a zero.
    const auto c = std::string (text.c_str());
    const auto start = c.find_first_not_of (" \t\n\v\f\r+-");
    const bool comparable = start == std::string::npos
                         || (c.compare (start, 2, "0x") != 0 && c.compare (start, 2, "0X") != 0);

    if (comparable && c.size() == text.size())
    {
        const auto expected = std::strtod (c.c_str(), nullptr);
        require (std::isnan (expected) ? std::isnan (value) : value == expected, "readLeadingDouble agrees with strtod");

        // strtoll also takes a plus sign, which our integer reader leaves as no number.
        const auto signStart = c.find_first_not_of (" \t\n\v\f\r");
        if (signStart == std::string::npos || c[signStart] != '+')
        {
            const auto wide = std::strtoll (c.c_str(), nullptr, 10);
            const auto clamped = (int) std::clamp<long long> (wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            require (integer == clamped, "readLeadingInt agrees with strtoll, clamped");
        }
    }

    return 0;
}
