#!/bin/sh
# on_xvfb.sh [SERVER_ARG...] -- PROGRAM [ARG...]: runs a test on an X server of its own,
# xvfb-run -a with a 1280x1024 screen of 24 bits and the server arguments given (for one,
# "-extension MIT-SHM": a server without shared memory, as one on another machine is).
server="-screen 0 1280x1024x24 -nolisten tcp"
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  server="$server $1"
  shift
done
[ "$#" -gt 0 ] && shift
exec xvfb-run -a -s "$server" "$@"
