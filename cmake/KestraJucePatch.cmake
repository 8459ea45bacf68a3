# JUCE 7.0.5's VST3 client, mended where it is not real-time safe: it copies a
# channel-mapping record (which holds a vector) for every block and input bus,
# and it writes past its scratch buffer when a host sends a block longer than
# it announced. The fix lives in one header of the juce_audio_processors
# module, which the client includes by its module path; the system's JUCE
# stays as it is. At configure time the module is copied into the build tree
# and patched there, and the plug-in's targets find that copy first.

find_program(KESTRA_PATCH_PROGRAM patch)
if(NOT KESTRA_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is needed to mend JUCE's VST3 client (tools/setup.sh installs it)")
endif()

set(KESTRA_JUCE_PATCHES ${CMAKE_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-client-buffers.patch)
set(KESTRA_PATCHED_JUCE_MODULES ${CMAKE_BINARY_DIR}/juce-patched/modules)

function(kestra_prepare_patched_juce)
    set(module juce_audio_processors)
    set(source ${JUCE_MODULES_DIR}/${module})
    set(stamp ${KESTRA_PATCHED_JUCE_MODULES}/${module}.stamp)

    # Redone only when a patch or the JUCE it applies to changes.
    set(key "${JUCE_VERSION};${source}")
    foreach(patch_file ${KESTRA_JUCE_PATCHES})
        file(SHA256 ${patch_file} hash)
        string(APPEND key ";${hash}")
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_file})
    endforeach()

    if(EXISTS ${stamp})
        file(READ ${stamp} previous)
        if(previous STREQUAL key AND EXISTS ${KESTRA_PATCHED_JUCE_MODULES}/${module})
            return()
        endif()
    endif()

    file(REMOVE_RECURSE ${KESTRA_PATCHED_JUCE_MODULES}/${module} ${stamp})
    file(COPY ${source} DESTINATION ${KESTRA_PATCHED_JUCE_MODULES})

    foreach(patch_file ${KESTRA_JUCE_PATCHES})
        execute_process(
            COMMAND ${KESTRA_PATCH_PROGRAM} --batch --forward --silent -p1 -i ${patch_file}
            WORKING_DIRECTORY ${KESTRA_PATCHED_JUCE_MODULES}
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE ${KESTRA_PATCHED_JUCE_MODULES}/${module})
            message(FATAL_ERROR "Cannot apply ${patch_file} to JUCE ${JUCE_VERSION} at ${source}:\n${output}")
        endif()
    endforeach()

    file(WRITE ${stamp} "${key}")
    message(STATUS "JUCE's ${module} patched for the VST3 client: ${KESTRA_PATCHED_JUCE_MODULES}/${module}")
endfunction()

# The plug-in's targets (its shared code and its format wrappers) read the
# patched module first; nothing else needs it.
function(kestra_use_patched_juce)
    foreach(target ${ARGN})
        if(TARGET ${target})
            target_include_directories(${target} BEFORE PRIVATE ${KESTRA_PATCHED_JUCE_MODULES})
        endif()
    endforeach()
endfunction()
