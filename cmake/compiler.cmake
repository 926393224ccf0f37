# The options that everything is compiled and linked with.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 99)

# Left to itself the compiler aligns the stack to 16 bytes in every function that calls another, which Windows does not
# ask for, and pairs neighbouring stores in vector registers, which only delays the loads that follow. Loops begin at
# 32-byte lines: as other code grew around them, the Currency and record workloads came to run up to half again as long
# for the same instructions, and built this way they run in their earlier times. It costs the library under 0.5% of its
# size.
set(kvb_tuning "-mpreferred-stack-boundary=2 -fno-tree-slp-vectorize -falign-loops=32")

# -g1 keeps the line tables that backtraces need; Wine's debugger reads them up to DWARF 4.
foreach(language C CXX)
    set(CMAKE_${language}_FLAGS_RELEASE "-O2 ${kvb_tuning} -g1 -gdwarf-4")
    set(CMAKE_${language}_FLAGS_DEBUG "-O0 -g1 -gdwarf-4")
endforeach()

add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601)
add_compile_options(
    # 53-bit arithmetic, whatever the host has done to the x87 unit.
    "$<$<COMPILE_LANGUAGE:C,CXX>:-msse2;-mfpmath=sse>"
    # Hosts call with a stack that is aligned to 4 bytes only.
    "$<$<COMPILE_LANGUAGE:C,CXX>:-mincoming-stack-boundary=2>"
    # VARIANTs and variable storage are read through pointers of many types.
    "$<$<COMPILE_LANGUAGE:C,CXX>:-fno-strict-aliasing>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Werror;-Wno-missing-field-initializers>")

# Nothing that we build may need a DLL of the compiler's.
add_link_options(-static)
# Our programs get the 1 MB of stack that a typical host has.
add_link_options(LINKER:--stack,0x100000)
# Sections that begin at a page of the file are mapped from it, and only the pages that are touched are read. Wine
# reads any other section whole into memory when it loads the file: for the library's 7 MB, about 5 ms of each start.
add_link_options(LINKER:--file-alignment,0x1000)

find_program(CCACHE ccache)
if(CCACHE)
    # With relative paths, several checkouts share one cache.
    foreach(language C CXX)
        set(CMAKE_${language}_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
    endforeach()
endif()
