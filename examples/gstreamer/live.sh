#!/usr/bin/env bash
# Shows a Korvo board's live video in a window: korvosrc ! videoconvert ! autovideosink.
# Usage: live.sh [MODEL] [INDEX] [INPUT]   (default: alder 0 composite)
# GStreamer finds korvosrc through GST_PLUGIN_PATH: the build tree's build/default/gst/plugins,
# or an install's lib/gstreamer-1.0 (a system install needs nothing).
set -euo pipefail
model="${1:-alder}"
index="${2:-0}"
input="${3:-composite}"
exec gst-launch-1.0 korvosrc model="$model" index="$index" input="$input" ! videoconvert ! autovideosink
