#pragma once

namespace tavric::platform
{
    // False when no web request can be made at all. On Linux JUCE loads
    // libcurl only when a request is made, and a missing library would bring
    // the host down there instead of failing the request.
    bool canMakeWebRequests();
}
