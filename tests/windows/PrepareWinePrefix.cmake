cmake_minimum_required(VERSION 3.22)

# Makes (or brings up to date) the Wine prefix the Windows tests run in:
#   cmake -DWINE=... -DWINEBOOT=... -DWINESERVER=... -DPREFIX=... -P PrepareWinePrefix.cmake

foreach(variable WINE WINEBOOT WINESERVER PREFIX)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEARCH} "win64")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

execute_process(COMMAND "${WINEBOOT}" --init RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${result})")
endif()

# Until every process of the start-up has finished.
execute_process(COMMAND "${WINESERVER}" --wait)

if(NOT IS_DIRECTORY "${PREFIX}/drive_c/users/Public/Documents")
    message(FATAL_ERROR "The Wine prefix ${PREFIX} has no public documents folder")
endif()
