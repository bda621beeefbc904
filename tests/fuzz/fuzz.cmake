# The fuzz targets (libFuzzer, clang only), added to the main project without touching it:
# scripts/fuzz configures build/fuzz with -DCMAKE_PROJECT_INCLUDE=<this file>. This runs right
# after project(); the targets are defined at the end of the top-level CMakeLists, once the
# libraries they link exist.
set(DRELK_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(drelk_add_fuzzers)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "the fuzz targets need clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  file(GLOB fuzz_sources CONFIGURE_DEPENDS "${DRELK_FUZZ_DIR}/*_fuzz.cpp")
  foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)  # content_fuzz -> target fuzz_content
    string(REGEX REPLACE "_fuzz$" "" name ${name})
    add_executable(fuzz_${name} ${src})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(fuzz_${name} PRIVATE drelk_app nlohmann_json::nlohmann_json Threads::Threads)
    target_compile_definitions(fuzz_${name} PRIVATE DRELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL drelk_add_fuzzers)
