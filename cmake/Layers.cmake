# The plug-in's code, floor by floor. Each layer is a static library that
# links only the layers below it and shows its headers under its own folder
# name alone (a link in the build tree, layers/<target>/<folder>), so an
# include that runs upward does not compile. The layers, their folders and
# links are listed once, in cmake/layers.txt: each layer's links are taken
# from there, and tools/check-layers.py checks the include lines themselves,
# tests included, against the same table. The format modules
# (cmake/Modules.cmake) sit on the editor; JUCE's modules are built once as
# the plug-in's shared code, Kelvane.

# Reads the table: KELVANE_LAYER_TARGETS lists the layers' targets top floor
# first; for each target, KELVANE_LAYER_<target>_NAME, _FOLDER and _LINKS
# (the targets it links).
function(kelvane_read_layer_table file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*[^# \t]")
    set(targets "")
    set(names "")

    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
        list(LENGTH fields count)
        if(count LESS 3)
            message(FATAL_ERROR "${file}: \"${line}\" needs a layer, a folder and a target")
        endif()
        list(POP_FRONT fields name folder target)
        list(APPEND names ${name})
        list(APPEND targets ${target})
        set(target_of_${name} ${target})
        set(folder_of_${target} ${folder})
        set(name_of_${target} ${name})
        set(link_names_of_${target} ${fields})
    endforeach()

    # Each link names a layer further down the table, so no link runs upward
    # and there is no cycle.
    foreach(target IN LISTS targets)
        list(FIND targets ${target} position)
        set(links "")
        foreach(link IN LISTS link_names_of_${target})
            list(FIND names ${link} linked)
            if(linked LESS_EQUAL position)
                message(FATAL_ERROR "${file}: layer ${name_of_${target}} links \"${link}\", "
                                    "which is not a layer listed below it")
            endif()
            list(APPEND links ${target_of_${link}})
        endforeach()
        set(KELVANE_LAYER_${target}_NAME ${name_of_${target}} PARENT_SCOPE)
        set(KELVANE_LAYER_${target}_FOLDER ${folder_of_${target}} PARENT_SCOPE)
        set(KELVANE_LAYER_${target}_LINKS ${links} PARENT_SCOPE)
    endforeach()

    set(KELVANE_LAYER_TARGETS ${targets} PARENT_SCOPE)
endfunction()

kelvane_read_layer_table("${PROJECT_SOURCE_DIR}/cmake/layers.txt")

# Fails the configure step when a layer links another layer the table does
# not give it (a target_link_libraries added by hand), or misses one it gives.
# Run once the whole project is read, so a link added anywhere is seen.
function(kelvane_check_layer_links)
    foreach(target IN LISTS KELVANE_LAYER_TARGETS)
        if(NOT TARGET ${target})
            message(FATAL_ERROR "cmake/layers.txt lists ${target}, which the build does not make")
        endif()
        get_target_property(linked ${target} LINK_LIBRARIES)
        get_target_property(shown ${target} INTERFACE_LINK_LIBRARIES)
        set(layers "")
        foreach(library IN LISTS linked shown)
            if(library IN_LIST KELVANE_LAYER_TARGETS)
                list(APPEND layers ${library})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES layers)
        list(SORT layers)
        set(expected ${KELVANE_LAYER_${target}_LINKS})
        list(SORT expected)
        if(NOT "${layers}" STREQUAL "${expected}")
            message(FATAL_ERROR "${target} links the layers \"${layers}\"; cmake/layers.txt gives it \"${expected}\"")
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL kelvane_check_layer_links)

set(KELVANE_LAYER_ROOTS "${CMAKE_CURRENT_BINARY_DIR}/layers")

# ---------------------------------------------------------------------------
# JUCE: juce_add_plugin's shared code holds JUCE's module files and nothing of
# ours, so the modules compile once. Layers see JUCE's headers the way that
# code does through kelvane_juce.
# ---------------------------------------------------------------------------
juce_add_plugin(Kelvane
    PRODUCT_NAME "${KELVANE_PRODUCT_NAME}"
    DESCRIPTION "${KELVANE_PRODUCT_DESCRIPTION}"
    COMPANY_NAME "${KELVANE_MAKER_NAME}"
    COMPANY_WEBSITE "${KELVANE_MAKER_WEBSITE}"
    COMPANY_EMAIL "${KELVANE_MAKER_EMAIL}"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE ${KELVANE_MAKER_CODE}
    PLUGIN_CODE ${KELVANE_PRODUCT_CODE}
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Filter
    AAX_IDENTIFIER "${KELVANE_PLUGIN_ID}"
    AAX_CATEGORY ${KELVANE_AAX_CATEGORY}
    COPY_PLUGIN_AFTER_BUILD FALSE)

kelvane_juce_module_options()
target_compile_options(Kelvane PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
target_compile_definitions(Kelvane PUBLIC
    ${KELVANE_JUCE_DEFINITIONS}
    JUCE_VST3_CAN_REPLACE_VST2=1)
target_link_libraries(Kelvane
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        # The editor's optional GUI acceleration ("QZ-AccelerateGUI").
        juce::juce_opengl
    PUBLIC
        kelvane_codecs
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

add_library(kelvane_juce INTERFACE)
target_include_directories(kelvane_juce INTERFACE $<TARGET_PROPERTY:Kelvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelvane_juce INTERFACE $<TARGET_PROPERTY:Kelvane,COMPILE_DEFINITIONS>)
target_link_libraries(kelvane_juce INTERFACE Kelvane)

# The product's names, codes and version. JUCE turns the AAX category's name
# into the number hosts see.
get_target_property(KELVANE_AAX_CATEGORY_NUMBER Kelvane JUCE_AAX_CATEGORY)
configure_file(source/PluginIdentity.h.in "${KELVANE_GENERATED}/identity/PluginIdentity.h" @ONLY)
configure_file(source/MakerLinks.h.in "${KELVANE_GENERATED}/identity/MakerLinks.h" @ONLY)
add_library(kelvane_identity INTERFACE)
target_include_directories(kelvane_identity INTERFACE "${KELVANE_GENERATED}/identity")

# kelvane_add_layer (target [WITHOUT_JUCE] SOURCES ... [OWN ...]): a layer of
# the table, with its sources below its folder. Its links are the table's,
# and OWN libraries that are part of the layer (generated headers); its
# headers are named in include lines by the folder below source/.
function(kelvane_add_layer target)
    cmake_parse_arguments(ARG "WITHOUT_JUCE" "" "SOURCES;OWN" ${ARGN})
    if(NOT DEFINED KELVANE_LAYER_${target}_FOLDER)
        message(FATAL_ERROR "${target} is not a layer of cmake/layers.txt")
    endif()
    string(REGEX REPLACE "^source/" "" ARG_FOLDER "${KELVANE_LAYER_${target}_FOLDER}")
    set(ARG_LINKS ${KELVANE_LAYER_${target}_LINKS} ${ARG_OWN})
    list(TRANSFORM ARG_SOURCES PREPEND "source/${ARG_FOLDER}/")
    add_library(${target} STATIC ${ARG_SOURCES})

    set(root "${KELVANE_LAYER_ROOTS}/${target}")
    get_filename_component(parent "${root}/${ARG_FOLDER}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/source/${ARG_FOLDER}" "${root}/${ARG_FOLDER}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${root}")

    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE kelvane_warnings)
    if(NOT ARG_WITHOUT_JUCE)
        target_link_libraries(${target} PUBLIC kelvane_juce)
        # Most of a file's compile time goes to parsing JUCE's headers: a few
        # files at once parse them once.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
    endif()

    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

# ---------------------------------------------------------------------------
# The engine: no JUCE, so it tests and benchmarks on its own. Strict IEEE
# order so every code path agrees.
# ---------------------------------------------------------------------------
kelvane_add_layer(kelvane_dsp WITHOUT_JUCE
    SOURCES BandFilterEngine.cpp BandFilterKernel.cpp LevelCompensation.cpp)
target_compile_options(kelvane_dsp PRIVATE -ffp-contract=off)
# The kernel's vector helpers are all always_inline, so no call ever passes a
# vector across the instruction-set boundary GCC warns about.
set_source_files_properties(source/processor/engine/BandFilterKernel.cpp PROPERTIES COMPILE_OPTIONS -Wno-psabi)
# The kernel is vector arithmetic over the engine's fixed arrays, inlined into
# every variant: under the undefined-behaviour checks it alone took minutes to
# build. AddressSanitizer still checks its every load and store.
if(KELVANE_SANITIZE MATCHES "undefined")
    set_property(SOURCE source/processor/engine/BandFilterKernel.cpp APPEND PROPERTY COMPILE_OPTIONS
                 -fno-sanitize=undefined,float-cast-overflow)
endif()

# ---------------------------------------------------------------------------
# Ground, platform and settings
# ---------------------------------------------------------------------------
# The product's names, codes and version belong to the ground floor.
kelvane_add_layer(kelvane_ground
    SOURCES NumberText.cpp TextOrder.cpp StrictUtf8.cpp TextScrambler.cpp
    OWN kelvane_identity)

kelvane_add_layer(kelvane_platform
    SOURCES
        PlatformFolders.cpp
        PlatformListing.cpp
        PlatformFileLock.cpp
        WebBrowser.cpp
        PlatformNetwork.cpp
        PlatformFonts.cpp
        PlatformDisplay.cpp
        PlatformMessageBoxes.cpp
        PlatformReveal.cpp
        PlatformClipboard.cpp)
if(TARGET PkgConfig::FONTCONFIG)
    target_link_libraries(kelvane_platform PRIVATE PkgConfig::FONTCONFIG)
endif()

kelvane_add_layer(kelvane_settings
    SOURCES
        SafeXmlReader.cpp
        FileReplacement.cpp
        GlobalSettings.cpp
        NoticeNames.cpp
        PluginNotifications.cpp)

# kelvane_notice_server_library (name STATIC|OBJECT generated_folder): the
# notice server address, compiled alone from the NoticeServer.h in the folder
# given. The settings take the build setting's; the host-level tests link
# a copy of the modules with their own in front of it (cmake/LoopbackModules.cmake).
function(kelvane_notice_server_library name kind generated_folder)
    add_library(${name} ${kind} source/settings/NoticeServer.cpp)
    target_include_directories(${name} BEFORE PRIVATE "${generated_folder}")
    target_link_libraries(${name} PRIVATE kelvane_platform)
    target_link_libraries(${name} PRIVATE kelvane_warnings)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

kelvane_notice_server_library(kelvane_notice_server STATIC "${KELVANE_GENERATED}")
target_link_libraries(kelvane_settings PUBLIC kelvane_notice_server)

# ---------------------------------------------------------------------------
# The widget toolkit, with the fonts and pictures it embeds: the fonts are
# read from Debian's packages at build time (resources/CREDITS.md), the
# pictures are our own SVG text in resources/.
# ---------------------------------------------------------------------------
juce_add_binary_data(kelvane_resources
    NAMESPACE KelvaneResources
    HEADER_NAME KelvaneResources.h
    SOURCES
        ${KELVANE_OPEN_SANS_REGULAR}
        ${KELVANE_OPEN_SANS_BOLD}
        ${KELVANE_EGA_FONT}
        ${PROJECT_SOURCE_DIR}/resources/kelvane-logo.svg
        ${PROJECT_SOURCE_DIR}/resources/padlock.svg
        ${PROJECT_SOURCE_DIR}/resources/menu-lock-closed.svg
        ${PROJECT_SOURCE_DIR}/resources/menu-lock-open.svg
        ${PROJECT_SOURCE_DIR}/resources/corner-grip.svg
        # The header's buttons, its mark and the link icons of its logo menu
        ${PROJECT_SOURCE_DIR}/resources/header/header-logo.svg
        ${PROJECT_SOURCE_DIR}/resources/header/prev-preset.svg
        ${PROJECT_SOURCE_DIR}/resources/header/next-preset.svg
        ${PROJECT_SOURCE_DIR}/resources/header/save-preset.svg
        ${PROJECT_SOURCE_DIR}/resources/header/delete-preset.svg
        ${PROJECT_SOURCE_DIR}/resources/header/randomiser.svg
        ${PROJECT_SOURCE_DIR}/resources/header/notifications.svg
        ${PROJECT_SOURCE_DIR}/resources/header/options.svg
        ${PROJECT_SOURCE_DIR}/resources/header/bypass.svg
        ${PROJECT_SOURCE_DIR}/resources/header/link-discord.svg
        ${PROJECT_SOURCE_DIR}/resources/header/link-instagram.svg
        ${PROJECT_SOURCE_DIR}/resources/header/link-bluesky.svg
        ${PROJECT_SOURCE_DIR}/resources/header/link-facebook.svg
        ${PROJECT_SOURCE_DIR}/resources/header/link-youtube.svg)

kelvane_add_layer(kelvane_toolkit
    SOURCES
        FallbackFonts.cpp
        TavricFonts.cpp
        TavricLookAndFeel.cpp
        ToolkitArtwork.cpp
        SmallWidgets.cpp
        LoadingOverlay.cpp
        MessageBoxes.cpp
        ParameterMenus.cpp
        ParameterLock.cpp
        KnobStyle.cpp
        TavricKnob.cpp
        TavricKnobPopups.cpp
        TavricBubble.cpp
        TavricButton.cpp
        TavricBox.cpp
        ControlAttachment.cpp
        ComboboxSubmenu.cpp
        SettingsSidePanel.cpp
        notifications/NotificationFont.cpp
        notifications/NotificationIcons.cpp
        notifications/NotificationWindow.cpp
        notifications/TavricTopNotificationAmount.cpp)

# ---------------------------------------------------------------------------
# Presets, the framework's processor and the product
# ---------------------------------------------------------------------------
kelvane_add_layer(kelvane_presets
    SOURCES
        PresetText.cpp
        PresetPaths.cpp
        PresetLocations.cpp
        PresetMetadata.cpp
        PresetFavourites.cpp
        FavouritesWriter.cpp
        PresetSortOrders.cpp
        PresetLibrary.cpp
        PresetRowIndex.cpp
        PresetScanner.cpp
        PresetLibraryScans.cpp
        PresetLibraryActions.cpp
        PresetLibraryLists.cpp
        PresetFileOperations.cpp
        PresetArchives.cpp
        PresetArchiveOperations.cpp
        PictureDecoding.cpp
        PresetBankPhotos.cpp
        BankPhotoCache.cpp)

# The preset browser's widgets and the save window: on the presets and the
# toolkit, below the editor.
kelvane_add_layer(kelvane_browser
    SOURCES
        PresetColumns.cpp
        PresetBrowserButtons.cpp
        PresetBrowserMetadataEditor.cpp
        PresetSaveWindow.cpp
        PresetSaveWindowParts.cpp
        PresetBrowserBankList.cpp
        # The panel, its lists, the fields that edit in place, and the
        # buttons' actions with their dialogs
        PresetBrowser.cpp
        PresetBrowserListViews.cpp
        PresetBrowserInlineEditors.cpp
        PresetBrowserActions.cpp)

kelvane_add_layer(kelvane_tavric
    SOURCES
        ParameterTexts.cpp
        TavricParameters.cpp
        TavricProcessor.cpp
        TavricViewSettings.cpp
        SharedData.cpp
        Playback.cpp)

kelvane_add_layer(kelvane_processor
    SOURCES
        Kelvane.cpp
        KelvaneState.cpp
        KelvaneChain.cpp
        KelvaneMidi.cpp
        KelvaneTripSync.cpp
        KelvaneDisplaySnapshot.cpp
        KelvaneEditorView.cpp
        KelvanePlugin.cpp
        HalfBandOversampler.cpp)

kelvane_add_layer(kelvane_editor
    SOURCES
        # The look: pixel font, palettes, the retro look-and-feel and band
        # bars, the CRT overlay, toggle-button pictures and the knob style
        PixelFont.cpp
        Palettes.cpp
        RetroLookAndFeel.cpp
        CrtOverlay.cpp
        ButtonImages.cpp
        KnobSetUp.cpp
        # The product's own widgets, the band keyboard and the About box
        CycleButtons.cpp
        ProductKnobs.cpp
        TripPanDisplay.cpp
        BandKeyboard.cpp
        AboutWindow.cpp
        # The window's own painting under and over its controls
        WindowPainting.cpp
        # The editor shell and its resize grip
        KelvaneEditor.cpp
        # The plug-in window: its parts, the poll, palettes and painting
        KelvanePluginWindow.cpp
        # The control panel: its controls and layout, attachments, locks and
        # the one-shot actions
        KelvaneControlPanel.cpp
        # The band field: the bars, strokes on them and the readout
        KelvaneBandField.cpp
        # The analysis ghost's smoothing, on its own
        AnalysisGhost.cpp
        # The band field's geometry and readout text
        BandReadout.cpp
        # The header, its artwork, and the settings menu with its side panel
        HeaderImages.cpp
        KelvaneHeader.cpp
        KelvaneSettingsMenu.cpp)

# createKelvaneEditor, which Kelvane::createEditor calls, is defined by the
# editor layer: an edge upward at link time only (the processor sees none of
# the editor's headers), so whatever links the processor finds its editor.
target_link_libraries(kelvane_processor INTERFACE "$<LINK_ONLY:kelvane_editor>")

# Everything a module of the plug-in holds; what tests and benchmarks link.
add_library(kelvane_plugin_code INTERFACE)
target_link_libraries(kelvane_plugin_code INTERFACE kelvane_editor)
