#!/usr/bin/env bash
# Records FRAMES frames of a Korvo board's input as Motion JPEG in an AVI file:
# korvosrc num-buffers=N ! videoconvert ! jpegenc ! avimux ! filesink.
# Usage: record-mjpeg.sh OUTPUT.avi [FRAMES] [MODEL] [INDEX]   (default: 300 frames, alder 0)
# GStreamer finds korvosrc through GST_PLUGIN_PATH, as in live.sh.
set -euo pipefail
output="${1:?usage: record-mjpeg.sh OUTPUT.avi [FRAMES] [MODEL] [INDEX]}"
frames="${2:-300}"
model="${3:-alder}"
index="${4:-0}"
# -e: an interrupted recording still ends with EOS, so the AVI's index is written.
exec gst-launch-1.0 -e korvosrc model="$model" index="$index" num-buffers="$frames" ! videoconvert ! jpegenc ! \
    avimux ! filesink location="$output"
