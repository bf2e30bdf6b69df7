# What a program that is not built with the sanitizer (the Python interpreter, GStreamer's
# tools and plug-in scanner) needs in its environment to load a sanitized library of ours.
#
# KORVO_SANITIZER_PRELOAD: the sanitizer's runtime, preloaded: it must be loaded before any
# sanitized library. Empty in a build without a sanitizer.
#
# KORVO_TSAN_HOST_OPTIONS: under the thread sanitizer, its options for a process that runs
# code not built with it (CPython, GLib and GStreamer, Qt). That code's own locks are invisible
# to the sanitizer, so it is not watched, while every access of our own code still is. Empty
# otherwise.
set(KORVO_SANITIZER_PRELOAD "")
set(KORVO_TSAN_HOST_OPTIONS "")
set(sanitizer_runtime "")
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
  set(sanitizer_runtime libasan.so)
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*thread")
  set(sanitizer_runtime libtsan.so)
  set(KORVO_TSAN_HOST_OPTIONS
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp ignore_noninstrumented_modules=1")
endif()
if(sanitizer_runtime)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${sanitizer_runtime}
                  OUTPUT_VARIABLE sanitizer_runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(KORVO_SANITIZER_PRELOAD "LD_PRELOAD=${sanitizer_runtime_path}")
endif()
