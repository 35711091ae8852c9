# One library a folder. Sources are the folder's .cpp files; files ending in Tests.cpp form the
# folder's test program, Benchmark.cpp files its benchmark program, Fuzz.cpp files are fuzz targets
# (built only in the fuzz tree).
#
#   nrv_module(NAME platform_base DIR base DEPS ... [RECURSE] [TEST_DEPS ...])
function(nrv_module)
  cmake_parse_arguments(M "RECURSE" "NAME;DIR" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${M_DIR})
  if(M_RECURSE)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  set(sources)
  set(tests)
  set(benchmarks)
  foreach(f IN LISTS all)
    if(f MATCHES "Tests\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "Benchmark\\.cpp$")
      list(APPEND benchmarks ${f})
    elseif(f MATCHES "Fuzz\\.cpp$" OR f MATCHES "/testdata/" OR f MATCHES "/main\\.cpp$")
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()

  if(sources)
    add_library(${M_NAME} STATIC ${sources})
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()

  if(NRV_TESTS AND tests)
    add_executable(${M_NAME}_tests ${tests})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} platform_testing GTest::gmock GTest::gtest_main)
    target_compile_definitions(${M_NAME}_tests PRIVATE NRV_TESTDATA_DIR="${dir}/testdata" NRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Every test runs in a process of its own: a fixed-address program starts without relocating
    # its (large, instrumented) image first.
    target_link_options(${M_NAME}_tests PRIVATE -no-pie)
    gtest_discover_tests(${M_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endif()

  if(NRV_BENCHMARKS AND benchmarks)
    add_executable(${M_NAME}_benchmark ${benchmarks})
    target_link_libraries(${M_NAME}_benchmark PRIVATE ${M_NAME} ${M_TEST_DEPS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${M_NAME}_benchmark PRIVATE NRV_TESTDATA_DIR="${dir}/testdata" NRV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
