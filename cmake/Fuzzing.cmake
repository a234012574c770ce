# REELPREP_FUZZ: builds the libFuzzer targets in tests/fuzz, with libFuzzer's coverage
# instrumentation in every library they link. Needs clang and REELPREP_SANITIZE=address, so
# that each input runs under ASan + UBSan and any report ends the run as a crash.
if(NOT REELPREP_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "REELPREP_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(NOT REELPREP_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "REELPREP_FUZZ needs -DREELPREP_SANITIZE=address")
endif()
# Coverage only: libFuzzer's own main is linked into the fuzz targets alone.
add_compile_options(-fsanitize=fuzzer-no-link)
