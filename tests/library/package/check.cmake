macro(run)
    execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endmacro()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK}/build -G Ninja --toolchain ${TOOLCHAIN}
    -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK}/prefix/bin)
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${EMULATOR} ${WORK}/prefix/bin/reload.exe)
run(${EMULATOR} ${WORK}/prefix/bin/embed.exe)
run(${EMULATOR} ${WORK}/prefix/bin/embed_cxx.exe)

# The line tables, nine tenths of the build, are installed only when they are asked for.
if(EXISTS ${WORK}/prefix/bin/kvb9_32w.dll.debug)
    message(FATAL_ERROR "The install puts the line tables into bin/")
endif()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/debug --component Debug)
if(NOT EXISTS ${WORK}/debug/bin/kvb9_32w.dll.debug)
    message(FATAL_ERROR "The component Debug does not install the line tables")
endif()
file(REMOVE_RECURSE ${WORK}/debug)

run(${OBJDUMP} -p ${WORK}/prefix/bin/kvb9_32w.dll OUTPUT_VARIABLE headers)
if(headers MATCHES "DLL Name: (lib[^\n]*)")
    message(FATAL_ERROR "The DLL needs ${CMAKE_MATCH_1}, which Windows does not have")
endif()

# The help file, which the engine looks for beside itself.
if(NOT EXISTS ${WORK}/prefix/bin/kvb9_000.chm)
    message(FATAL_ERROR "The package lacks the help file kvb9_000.chm")
endif()
