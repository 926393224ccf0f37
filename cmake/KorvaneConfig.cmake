# find_package(Korvane) gives the target Korvane::Basic: the DLL, its import library and its headers.
if(NOT TARGET Korvane::Basic)
    get_filename_component(_korvane_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
    add_library(Korvane::Basic SHARED IMPORTED)
    set_target_properties(Korvane::Basic PROPERTIES
        IMPORTED_LOCATION "${_korvane_prefix}/bin/kvb9_32w.dll"
        IMPORTED_IMPLIB "${_korvane_prefix}/lib/kvb9_32w.lib"
        INTERFACE_INCLUDE_DIRECTORIES "${_korvane_prefix}/include"
        INTERFACE_LINK_LIBRARIES "ole32;oleaut32;uuid")
    unset(_korvane_prefix)
endif()
