# What a build may choose, and the product's identity: every module and the
# code read it from here, through the generated PluginIdentity.h.

option(KELVANE_BUILD_TESTS "Build the test programs" ON)
option(KELVANE_BUILD_BENCHMARKS "Build the benchmark programs" ON)
option(KELVANE_BUILD_FUZZERS "Build the libFuzzer targets (Clang only)" OFF)
set(KELVANE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(KELVANE_UNOPTIMISED_JUCE "Build JUCE's own module files unoptimised (test builds that check only our code)" OFF)
set(KELVANE_MAKER_WEBSITE "https://www.example.com/" CACHE STRING "The maker's web address")
set(KELVANE_MAKER_EMAIL "support@example.com" CACHE STRING "The maker's contact address")
# The maker's pages the header's logo menu links to; an empty address leaves its item disabled.
set(KELVANE_DISCORD_ADDRESS "" CACHE STRING "The maker's Discord invitation (https://...), empty for none")
set(KELVANE_INSTAGRAM_ADDRESS "" CACHE STRING "The maker's Instagram page (https://...), empty for none")
set(KELVANE_BLUESKY_ADDRESS "" CACHE STRING "The maker's Bluesky page (https://...), empty for none")
set(KELVANE_FACEBOOK_ADDRESS "" CACHE STRING "The maker's Facebook page (https://...), empty for none")
set(KELVANE_YOUTUBE_ADDRESS "" CACHE STRING "The maker's YouTube channel (https://...), empty for none")

foreach(link KELVANE_MAKER_WEBSITE KELVANE_DISCORD_ADDRESS KELVANE_INSTAGRAM_ADDRESS KELVANE_BLUESKY_ADDRESS
             KELVANE_FACEBOOK_ADDRESS KELVANE_YOUTUBE_ADDRESS)
    if(NOT "${${link}}" STREQUAL "" AND NOT "${${link}}" MATCHES "^https?://[^\"\\\\ ]+$")
        message(FATAL_ERROR "${link} must be empty or an http or https address without quotes, "
                            "backslashes or spaces: '${${link}}'")
    endif()
endforeach()
# The resource name is appended to this base. A host in the reserved ".invalid"
# domain, which never resolves, means there is no server: no request is made.
set(KELVANE_NOTICE_SERVER_NONE "https://notices.invalid/")
set(KELVANE_NOTICE_SERVER "${KELVANE_NOTICE_SERVER_NONE}" CACHE STRING
    "Base address of the maker's notice server (https://...); the default means none")

if(NOT KELVANE_NOTICE_SERVER MATCHES "^https?://[^\"\\\\ ]+$")
    message(FATAL_ERROR "KELVANE_NOTICE_SERVER must be an http or https address without quotes, "
                        "backslashes or spaces: '${KELVANE_NOTICE_SERVER}'")
endif()

set(KELVANE_PRODUCT_NAME "Kelvane")
set(KELVANE_PRODUCT_DESCRIPTION "${KELVANE_PRODUCT_NAME}")
set(KELVANE_MAKER_NAME "Ovaltrix")
set(KELVANE_PRODUCT_CODE "Klvn")
set(KELVANE_MAKER_CODE "OvTx")
set(KELVANE_PLUGIN_ID "com.Ovaltrix.Kelvane")
set(KELVANE_AAX_CATEGORY ePlugInCategory_EQ)

function(kelvane_four_character_code text result)
    set(value 0)
    foreach(i RANGE 0 3)
        string(SUBSTRING "${text}" ${i} 1 character)
        string(HEX "${character}" hex)
        math(EXPR value "(${value} << 8) | 0x${hex}")
    endforeach()
    math(EXPR value "${value}" OUTPUT_FORMAT HEXADECIMAL)
    set(${result} ${value} PARENT_SCOPE)
endfunction()

kelvane_four_character_code(${KELVANE_PRODUCT_CODE} KELVANE_PRODUCT_CODE_NUMBER)
kelvane_four_character_code(${KELVANE_MAKER_CODE} KELVANE_MAKER_CODE_NUMBER)
math(EXPR KELVANE_VERSION_NUMBER
     "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
     OUTPUT_FORMAT HEXADECIMAL)

set(KELVANE_GENERATED "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file(source/NoticeServer.h.in "${KELVANE_GENERATED}/NoticeServer.h" @ONLY)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()
