#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds applications against it there.
set -euo pipefail
build_dir=$1
source_dir=$2
shift 2
# Further arguments: installed files of the parts this build has (the viewer needs Qt).
optional_files=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in lib/libkorvo.so lib/libkvcodec.so include/korvo/korvo.h include/korvo/jpeg_pipe_params.h lib/pkgconfig/korvo.pc lib/cmake/Korvo/KorvoConfig.cmake bin/korvo-emulator "${optional_files[@]}"; do
    [ -e "$prefix/$file" ] || { echo "missing $file"; exit 1; }
done
soname=$(objdump -p "$prefix/lib/libkorvo.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libkorvo.so.1 ] || { echo "soname is '$soname'"; exit 1; }

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export KORVO_RUNTIME_DIR=$scratch/no-boards
cc -std=c11 -Wall -Werror "$source_dir/enumerate.c" $(pkg-config --cflags --libs korvo) -o "$scratch/enumerate"
LD_LIBRARY_PATH=$prefix/lib "$scratch/enumerate"

mkdir "$scratch/app"
cp "$source_dir/enumerate.c" "$scratch/app/"
cat > "$scratch/app/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(app C)
find_package(Korvo REQUIRED)
add_executable(enumerate enumerate.c)
target_link_libraries(enumerate PRIVATE Korvo::korvo)
CMAKE
cmake -S "$scratch/app" -B "$scratch/app/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/app/build" >/dev/null
"$scratch/app/build/enumerate"
# Where korvosrc is built: GStreamer loads the installed plug-in, which finds the installed library.
if [ -e "$prefix/lib/gstreamer-1.0/libgstkorvo.so" ]; then
    GST_REGISTRY=$scratch/registry.bin GST_PLUGIN_PATH=$prefix/lib/gstreamer-1.0 gst-inspect-1.0 korvosrc >/dev/null
fi
