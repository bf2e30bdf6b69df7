# The Python interpreter the package's tests and benchmark run on, and what it needs in its
# environment to load a sanitized libkorvo.
#
# KORVO_PYTHON: the first of the interpreter CMake finds and the system's /usr/bin/python3 that
# can import NumPy (a pyenv or virtual environment's interpreter found first often cannot,
# while Debian's python3-numpy serves the system's). Configuring fails, saying so, when none can.
#
# KORVO_PYTHON_ENVIRONMENT: for a sanitizer build, the sanitizer's runtime preloaded and its
# options for an interpreter (cmake/sanitizer_preload.cmake); under asan, the interpreter's own
# allocations, which it keeps until exit by design, are not reported as leaks.
set(KORVO_PYTHON "" CACHE FILEPATH "A Python 3 interpreter that has NumPy, for the Python package's tests and benchmark")
if(NOT KORVO_PYTHON)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  foreach(candidate IN ITEMS ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE lacks_numpy OUTPUT_QUIET ERROR_QUIET)
    if(lacks_numpy EQUAL 0)
      set(KORVO_PYTHON ${candidate} CACHE FILEPATH "A Python 3 interpreter that has NumPy" FORCE)
      break()
    endif()
  endforeach()
  if(NOT KORVO_PYTHON)
    message(FATAL_ERROR "No Python 3 interpreter with NumPy (tried: ${Python3_EXECUTABLE} /usr/bin/python3). "
                        "Run scripts/setup (it installs python3-numpy), or give one with -DKORVO_PYTHON=PATH.")
  endif()
  message(STATUS "Python with NumPy for the Python package: ${KORVO_PYTHON}")
endif()

set(KORVO_PYTHON_ENVIRONMENT ${KORVO_SANITIZER_PRELOAD} ${KORVO_TSAN_HOST_OPTIONS})
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[a-z,]*address")
  list(APPEND KORVO_PYTHON_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
