# The helper programs (fake ffmpeg, engine run) and support libraries that the tests and the
# benchmarks share; included from the top level when either is built.

set(test_support ${CMAKE_CURRENT_LIST_DIR}/support)

add_executable(fake_ffmpeg ${CMAKE_CURRENT_LIST_DIR}/fake_ffmpeg/main.cpp)
add_executable(engine_run ${CMAKE_CURRENT_LIST_DIR}/engine_run/main.cpp)
target_link_libraries(engine_run PRIVATE reelprep_frontend)
add_executable(segment_meet ${CMAKE_CURRENT_LIST_DIR}/segment_meet/main.cpp)
target_link_libraries(segment_meet PRIVATE reelprep_staging)

# A FUSE file system whose reads fail in a byte range, as a failing card's, or that serves
# them at a card reader's speed (the offload benchmark's card): only where
# libfuse3 is there to build it with (the test that mounts it says why it is skipped).
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
endif()
if(FUSE3_FOUND)
    enable_language(C)
    add_executable(failing_reads ${CMAKE_CURRENT_LIST_DIR}/failing_reads/main.c)
    target_link_libraries(failing_reads PRIVATE PkgConfig::FUSE3)
    set(failing_reads_path $<TARGET_FILE:failing_reads>)
else()
    set(failing_reads_path "")
endif()

add_library(reelprep_testsupport STATIC
    ${test_support}/ExfatImage.h ${test_support}/ExfatImage.cpp
    ${test_support}/FailingReads.h ${test_support}/FailingReads.cpp
    ${test_support}/FakeFfmpegOnPath.h ${test_support}/FakeFfmpegOnPath.cpp
    ${test_support}/OutputKinds.h ${test_support}/OutputKinds.cpp
    ${test_support}/RunRecorder.h ${test_support}/RunRecorder.cpp
    ${test_support}/SealedRoll.h ${test_support}/SealedRoll.cpp
    ${test_support}/TestMedia.h ${test_support}/TestMedia.cpp
)
target_include_directories(reelprep_testsupport PUBLIC ${test_support})
target_link_libraries(reelprep_testsupport PUBLIC reelprep_frontend reelprep_offload Qt6::Test)
target_compile_definitions(reelprep_testsupport PUBLIC
    FAKE_FFMPEG_PATH="$<TARGET_FILE:fake_ffmpeg>"
    ENGINE_RUN_PATH="$<TARGET_FILE:engine_run>"
    SEGMENT_MEET_PATH="$<TARGET_FILE:segment_meet>"
    FAILING_READS_PATH="${failing_reads_path}"
    REELPREP_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
add_dependencies(reelprep_testsupport fake_ffmpeg engine_run segment_meet)
if(FUSE3_FOUND)
    add_dependencies(reelprep_testsupport failing_reads)
endif()

add_library(reelprep_windowtestsupport STATIC
    ${test_support}/ScriptedDialogs.h ${test_support}/ScriptedDialogs.cpp
    ${test_support}/WindowFixture.h ${test_support}/WindowFixture.cpp
)
target_link_libraries(reelprep_windowtestsupport PUBLIC reelprep_testsupport reelprep_window)
