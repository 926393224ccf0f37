# How a folder adds its files to the library.
option(KVB_UNITY "Compile each folder as one translation unit, which is several times faster" ON)

function(kvb_sources)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(includes "")
    foreach(file IN LISTS ARGN)
        if(KVB_UNITY AND file MATCHES "\\.cpp$")
            string(APPEND includes "#include \"${folder}/${file}\"\n")
        else()
            target_sources(kvb_objects PRIVATE ${file})
        endif()
    endforeach()
    if(includes)
        # CMake's own unity files hold absolute paths, which defeats ccache.
        string(REPLACE "/" "_" name ${folder})
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/unity/${name}.cpp CONTENT "${includes}")
        target_sources(kvb_objects PRIVATE ${PROJECT_BINARY_DIR}/unity/${name}.cpp)
        if(name STREQUAL "engine_compiler_regcode")
            # The register code's run loops dispatch at the targets of their jumps, which here also begin at 32-byte
            # lines: where one of those lands across a line, as other code's growth may leave it, an untyped loop ran
            # 15% slower for the same work.
            set_source_files_properties(${PROJECT_BINARY_DIR}/unity/${name}.cpp TARGET_DIRECTORY kvb_objects
                                        PROPERTIES COMPILE_OPTIONS "-falign-jumps=32")
        endif()
    endif()
endfunction()
