# JUCE 7.0.5's VST3 client, mended where it is not real-time safe, trusts
# what the host hands it, races or waits for the plug-in's message thread, or
# breaks the calling sequences of the VST3 contract:
# it copies a channel-mapping record (which holds a vector) for every block
# and input bus, and it writes past its scratch buffer when a host sends a
# block longer than it announced (one header of juce_audio_processors, which
# the client includes by its module path); it takes the counts and lengths in
# a host's state and stream at their word and collects a stream of unknown
# size without bound, its thread_local flag makes each thread's first block
# with parameter changes allocate, and a host's thread tears the instance
# down while the message thread may be inside it, or waits for it without end;
# its view answered getSize with the size the editor asks for, so a host that
# follows the SDK's resize sequence (it calls onSize only when the view's
# current size differs from the new one) never resized the view's window;
# its controller kept a host's value (setParamNormalized) from the
# processor while the last process call said playing, however long ago that
# call was, so a host that stops calling process with its transport never
# reached the processor; and a view that closed unregistered its host's run
# loop for every view that had registered it, so with one loop for all the
# host's plug-in windows (this host's, Ardour's) the editors still open heard
# no X event and ran no message from then on (the client's own source in
# juce_audio_plugin_client).
# The patched client needs two small headers of the plug-in's platform layer,
# which the VST3 target links: the bounded message-manager lock and the
# largest state read.
#
# Its Linux windowing, mended where an editor in a host's window meets the
# user (juce_gui_basics, sources only: its headers stay as they are): a
# window's focus-in, which comes after a click has already given the focus to
# a component (a text field opening for typing), handed it back to the one
# that had it before the window manager or host took the focus away with the
# click, so typed keys never reached the field; the process counted as in the
# foreground only once one of its own windows had had the focus, so tooltips
# waited for a first click although the host's window was the active one
# (tooltips alone take the host's focused window for the foreground, asking
# the X server when the focus moves; menus and call-out boxes keep JUCE's
# answer and close when the focus leaves the plug-in's windows); and a
# pointer that left for a window covering the editor, or with the host's
# window hidden under it, stayed over the component there, whose tooltip came
# back when the window showed again; and events that a request read into
# Xlib's queue with its reply waited there for the next event, since the
# host's run loop calls the plug-in only when the connection can be read
# (what dispatches them belongs to one display connection, so a JUCE that
# shuts down and starts again in the process starts afresh); and with two
# editors open (two instances, each in a window of the host) each editor took
# its screen position from the host window measured last, and the editor
# last brought to the front seemed to cover the other (an open text field's
# modal state brings its editor to the front with every click into another),
# so clicks, keys and hovering went to the other editor, tooltips showed in
# the other's window or away from their control, and a tooltip stayed drawn
# when the pointer went straight from one editor into the other; each
# pointer query is a round trip on the host's GUI thread: every editor's
# tooltip window asked on each tick while the pointer was over none of the
# plug-in's windows (the host's own), and the desktop, once the pointer had
# moved where the plug-in hears no events (another program's window, or an
# editor blocked by an open field), kept asking at its quick pace of 50 a
# second until the pointer came back; and a window that went while it had
# the keyboard focus (an editor closed after a click into a field) hears no
# focus-out, so the process stayed in the foreground for the editors still
# open and, since that flag outlives JUCE in a loaded module, for those of
# the next JUCE lifetime: their tooltips showed while another program's
# window had the focus.
#
# The system's JUCE stays as it is: at configure time the modules are copied
# into the build tree and patched there, the plug-in's targets find those
# copies first, and the VST3 wrapper and the plug-in's shared code compile the
# patched sources.

find_program(KESTRA_PATCH_PROGRAM patch)
if(NOT KESTRA_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is needed to mend JUCE's VST3 client and GUI module (tools/setup.sh installs it)")
endif()

set(KESTRA_JUCE_PATCHES
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-buffers.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-state.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-thread-local.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-teardown.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-view-size.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-host-values.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-run-loops.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-focus.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-embedded-foreground.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-pointer-leave.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-queued-events.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-two-editors.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-pointer-polling.patch
    ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-gui-basics-focused-window-gone.patch)
set(KESTRA_PATCHED_JUCE_MODULE_NAMES juce_audio_processors juce_audio_plugin_client juce_gui_basics)
set(KESTRA_PATCHED_JUCE_MODULES ${CMAKE_BINARY_DIR}/juce-patched/modules)

function(kestra_prepare_patched_juce)
    set(stamp ${KESTRA_PATCHED_JUCE_MODULES}/patched.stamp)
    set(copies "")
    foreach(module ${KESTRA_PATCHED_JUCE_MODULE_NAMES})
        list(APPEND copies ${KESTRA_PATCHED_JUCE_MODULES}/${module})
    endforeach()

    # Redone only when a patch, the modules or the JUCE they come from change.
    set(key "${JUCE_VERSION};${JUCE_MODULES_DIR};${KESTRA_PATCHED_JUCE_MODULE_NAMES}")
    foreach(patch_file ${KESTRA_JUCE_PATCHES})
        file(SHA256 ${patch_file} hash)
        string(APPEND key ";${hash}")
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file})
    endforeach()

    set(complete TRUE)
    foreach(copy ${copies})
        if(NOT EXISTS ${copy})
            set(complete FALSE)
        endif()
    endforeach()

    if(complete AND EXISTS ${stamp})
        file(READ ${stamp} previous)
        if(previous STREQUAL key)
            return()
        endif()
    endif()

    # A copy made by an earlier layout of this step goes too.
    file(REMOVE_RECURSE ${copies} ${stamp} ${KESTRA_PATCHED_JUCE_MODULES}/juce_audio_processors.stamp)
    foreach(module ${KESTRA_PATCHED_JUCE_MODULE_NAMES})
        file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${KESTRA_PATCHED_JUCE_MODULES})
    endforeach()

    foreach(patch_file ${KESTRA_JUCE_PATCHES})
        execute_process(
            COMMAND ${KESTRA_PATCH_PROGRAM} --batch --forward --silent -p1 -i ${patch_file}
            WORKING_DIRECTORY ${KESTRA_PATCHED_JUCE_MODULES}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE ${copies})
            message(FATAL_ERROR "Cannot apply ${patch_file} to JUCE ${JUCE_VERSION} at ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()

    file(WRITE ${stamp} "${key}")
    list(JOIN KESTRA_PATCHED_JUCE_MODULE_NAMES " and " names)
    message(STATUS "JUCE's ${names} patched for the plug-in: ${KESTRA_PATCHED_JUCE_MODULES}")
endfunction()

# The plug-in's targets (its shared code and its format wrappers) read the
# patched modules first; nothing else needs them. The VST3 wrapper's client
# sources include the wrapper by a relative path, which no include path can
# redirect: the wrapper compiles the patched copies in their place.
function(kestra_use_patched_juce)
    foreach(target ${ARGN})
        if(TARGET ${target})
            target_include_directories(${target} BEFORE PRIVATE ${KESTRA_PATCHED_JUCE_MODULES})
        endif()
    endforeach()

    get_target_property(client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(TRANSFORM client_sources REPLACE "^${JUCE_MODULES_DIR}/juce_audio_plugin_client/"
        "${KESTRA_PATCHED_JUCE_MODULES}/juce_audio_plugin_client/")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${client_sources})

    list(FIND client_sources ${KESTRA_PATCHED_JUCE_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's VST3 client sources are not where the patch expects them: ${client_sources}")
    endif()

    # The plug-in's GUI module: its shared code compiles the patched copy in
    # place of the system's (in the plug-in's folder only: a host built here,
    # the host tests' and the tools', keeps the system's JUCE as it is).
    get_target_property(gui_sources juce_gui_basics INTERFACE_SOURCES)
    list(FILTER gui_sources INCLUDE REGEX "/juce_gui_basics/juce_gui_basics\\.cpp$")
    if(NOT gui_sources STREQUAL "${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp")
        message(FATAL_ERROR "JUCE's GUI module source is not where the patch expects it: ${gui_sources}")
    endif()
    set_source_files_properties(${gui_sources} DIRECTORY ${CMAKE_SOURCE_DIR}/plugins PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(Kestra PRIVATE ${KESTRA_PATCHED_JUCE_MODULES}/juce_gui_basics/juce_gui_basics.cpp)
endfunction()
