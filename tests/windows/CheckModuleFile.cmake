cmake_minimum_required(VERSION 3.22)

# Checks a Windows module's tables: it exports exactly EXPORTS and imports
# only DLLs that every Windows installation has.
#   cmake -DOBJDUMP=... -DMODULE=... -DEXPORTS=a;b -P CheckModuleFile.cmake

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE tables RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${MODULE}")
endif()

# "[   0] name" lines of the export name table.
string(REGEX MATCHALL "\n[\t ]+\\[[ 0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" export_lines "${tables}")
set(exported "")
foreach(line IN LISTS export_lines)
    string(REGEX REPLACE ".*\\] " "" name "${line}")
    list(APPEND exported "${name}")
endforeach()
list(SORT exported)
set(expected ${EXPORTS})
list(SORT expected)

if(NOT exported STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports '${exported}', not '${expected}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${tables}")
if(NOT import_lines)
    message(FATAL_ERROR "${MODULE} imports nothing: not a module objdump read as one")
endif()

# Windows' own DLLs; MinGW's (libstdc++, libgcc, libwinpthread) must be linked in.
set(system_dlls
    advapi32 comdlg32 crypt32 d2d1 d3d11 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32
    opengl32 rpcrt4 shell32 shlwapi user32 uuid version wininet winmm ws2_32 wsock32)
foreach(line IN LISTS import_lines)
    string(REGEX REPLACE "DLL Name: ([^ .]+)\\.[dD][lL][lL].*" "\\1" dll "${line}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
        message(FATAL_ERROR "${MODULE} imports ${line}, which is not one of Windows' own DLLs")
    endif()
endforeach()

message(STATUS "${MODULE}: exports ${exported}; imports ${import_lines}")
