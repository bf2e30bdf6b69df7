/*
 * Defines the table of sub-commands: each has a name, a one-line summary, its usage text and the
 * function that runs it with the arguments after the name. Usage texts are put together from
 * shared pieces: kBoard for the board options, kInput for the input options of the capturing
 * commands, and the pipe names from PipeNames(). The table is built once, on the first call of
 * Commands(), and handed out by reference from then on.
 */
#include "commands.h"

#include "pipe_choice.h"

namespace kvcapture {
namespace {

// Gives the board options as they appear in usage lines. The model names are written out here by
// hand, while what ReadBoardChoice accepts comes from the board code, so a model added there needs
// its name added here too. Every command that opens a board uses this, including all four trigger
// forms and both serial forms.
const std::string kBoard = "--model alder|birch|cedar|birchhd [--index N]";

// Holds the input option lines appended to the grab and stream usage, which refer to them as
// [input options]. The text starts with a newline so it can follow the last usage line directly.
// Each line is indented two spaces and its description starts at column 22, with continuation
// lines indented to that column; a new option should keep that layout so the descriptions stay
// aligned. The option names here are those CaptureOptions lists for the capturing commands.
const std::string kInput =
    "\n  --input NAME        composite, svideo, rgb, ypbpr, rs170, rgb+s, ypbpr+s (see kvcapture inputs),"
    "\n                      or current: the board's own configuration (default on digital boards;"
    "\n                      composite on analog boards)"
    "\n  --standard ntsc|pal with a named input (default ntsc); --square for square-pixel sampling"
    "\n  --connector N       the connector of the input (default 0)"
    "\n  --channel N         the channel of a Cedar board (default 0)"
    "\n  --config GUID       a source configuration by identifier (see kvcapture configs) instead of --input"
    "\n  --camera NAME       a camera configuration stored in kvconfig.kvx (or --file PATH) instead of --input";

}  // namespace

// Returns the same table on every call. The name and summary members point to string literals,
// which last as long as the program, and usage is a std::string owned by the table, so a caller
// must not free either.
const std::vector<Command> &Commands() {
    // This is a function-local static, so it is initialized the first time Commands() runs, and
    // C++ makes that happen exactly once even when threads race. Its initializer reads kBoard and
    // kInput, which are namespace-scope std::string objects built during this file's static
    // initialization, so Commands() must not be called from another file's static initializer that
    // could run before them. PipeNames() is also called only once, so the stream usage shows the
    // pipe names known at that first call. Adjacent string literals join at compile time; + with
    // kBoard, kInput or PipeNames() joins at run time.
    static const std::vector<Command> commands = {
        {"list", "one line per board model with its board count", "kvcapture list", List},
        {"info", "hardware information of one board", "kvcapture info " + kBoard, Info},
        {"status", "open one board and show its video status", "kvcapture status " + kBoard, Status},
        {"inputs", "the inputs one board takes, with their connectors and standards", "kvcapture inputs " + kBoard,
         Inputs},
        {"configs", "the built-in source configurations and the stored camera configurations",
         "kvcapture configs [--file PATH]", Configs},
        {"grab", "capture frames and save each as an image file",
         "kvcapture grab " + kBoard + " --output PATH [--frames N] [--gray] [--width W --height H] [input options]" +
             " [--on-trigger LINE [--edge rising|falling|any] [--timeout MS]]"
             "\n  --output PATH       .bmp, .jpg or .tif; %d in it stands for the frame number, from 0"
             "\n  --frames N          frames to save (default 1)"
             "\n  --gray              8-bit grey bitmap (.bmp)"
             "\n  --width, --height   picture size (default: the input's, else 640x480)"
             "\n  --on-trigger LINE   save the frame that follows each edge on that trigger input"
             "\n  --edge KIND         rising (default), falling or any"
             "\n  --timeout MS        the longest wait for each edge (default: no limit); then exit 1" +
             kInput,
         Grab},
        {"stream", "capture frames without saving them and report rate, drops and CPU cost",
         "kvcapture stream " + kBoard +
             " [--frames N] [--format CODE] [--width W --height H] [--memory user|device] [--channels LIST]"
             " [--display] [--pipe NAME [--pipe-param KEY=VALUE,...] [--output PATH]] [input options]" +
             "\n  --frames N          frames to capture (default 100; with --channels, on each channel)"
             "\n  --format CODE       destination format code, e.g. 0x208 (default), 0x18, 0x20"
             "\n  --width, --height   destination size (default 640x480)"
             "\n  --memory user|device  a buffer of this process (default) or the library's device memory"
             "\n  --channels LIST     a Cedar's channels at once, one destination each: 0-3, 0,2, ..."
             "\n                      (instead of --channel); prints a line per channel,"
             "\n                      channel=K frames=N drops=D fps=F, then the total line prefixed \"total\""
             "\n  --display           show the frames (of the first channel) in a window while they stream;"
             "\n                      needs an X display ($DISPLAY)"
             "\n  --pipe NAME         frames through a pipe: " +
             PipeNames() +
             "\n                      jpeg: the codec plug-in compresses each frame (--format: what the board"
             "\n                      writes into it, 0x20 by default, or 0x18, 0x2018, 0x208, 0x10f, 0x110);"
             "\n                      region: a rectangle of the input's picture; the others run on the board"
             "\n  --pipe-param LIST   the pipe's parameters: jpeg quality=1..100; bayer pattern=rggb|grbg|gbrg|bggr;"
             "\n                      region left=X,top=Y,right=X,bottom=Y (default the whole picture);"
             "\n                      any board pipe wordN=VALUE, word N (0 to 47) of its 192-byte payload"
             "\n  --output PATH       with --pipe jpeg: each frame's JPEG to a file, %d the frame number from 0"
             "\nPrints one line: frames=N drops=D fps=F cpu_us_per_frame=C, where drops are the frames the"
             "\nboard could not deliver and C the CPU time of this process while capturing, per frame."
             "\nShows the rate once a second on standard error when that is a terminal." +
             kInput,
         Stream},
        {"camera", "add, find, delete or list stored camera configurations",
         "kvcapture camera add NAME (--input NAME [--standard ntsc|pal] [--square] | --config GUID) [--file PATH]"
         "\n       kvcapture camera find NAME [--file PATH]"
         "\n       kvcapture camera delete NAME [--file PATH]"
         "\n       kvcapture camera list [--file PATH]"
         "\nThe file is kvconfig.kvx in the application-data folder unless --file names one.",
         Camera},
        {"setting", "read or write a named setting of the configuration file",
         "kvcapture setting get NAME [--default TEXT] [--file PATH]"
         "\n       kvcapture setting set NAME VALUE [--file PATH]",
         Setting},
        {"trigger", "read and set a board's trigger lines and relays, or wait for edges on an input",
         "kvcapture trigger list " + kBoard + "\n       kvcapture trigger get LINE " + kBoard +
             "\n       kvcapture trigger set LINE low|high|release [X1 X2 X3 X4] " + kBoard +
             "\n       kvcapture trigger wait LINE [--edges N] [--timeout MS] " + kBoard +
             "\nlist prints 'LINE caps=input,output,relay,strobe level=0|1' per line; get prints the level."
             "\nset forces an output low or high or releases it to follow its input; a relay is on for any"
             "\nstate but low. X1 and X2 time a pulse on a strobe line (-1: none), X4 must be 0; those not"
             "\ngiven are -1 -1 -1 0. wait prints 'line=LINE level=0|1 time=SECONDS' for each edge on an"
             "\ninput, SECONDS since the wait began, and ends after N edges (default 1), or with exit 1"
             "\nwhen none comes within MS (default: no limit).",
         Trigger},
        {"serial", "send commands to the camera behind a board's serial port and show its replies",
         "kvcapture serial " + kBoard +
             " [line options] send TEXT [--timeout MS]"
             "\n       kvcapture serial " +
             kBoard +
             " [line options] term [--timeout MS]"
             "\n  --baud B            bits a second (default 9600)"
             "\n  --data-bits D       5 to 8 (default 8)"
             "\n  --parity P          none (default), odd or even"
             "\n  --stop-bits S       1 (default) or 2"
             "\n  --timeout MS        how long each reply may take (default 2000)"
             "\nsend sends TEXT and a carriage return and prints the camera's reply line, or exits 1"
             "\nwhen none comes. term does the same for each line of standard input until it ends;"
             "\na line without a reply is said on standard error, and the exit code is then 1.",
         Serial},
        {"audio", "record a Birch HD's audio into a WAV file",
         "kvcapture audio --model birchhd [--index N] --seconds S --output FILE.wav"
         "\nRecords S seconds (1 to 3600) of the board's 48 kHz stereo 16-bit stream, then prints"
         "\nblocks=N drops=D bytes=B; a block the board had to drop is silence in the file.",
         Audio},
        {"convert", "convert a raw image file between YUV and RGB formats on the host",
         "kvcapture convert --from CODE --to CODE --width W --height H IN OUT"
         "\n  --from, --to CODE   format codes, hexadecimal or decimal; the pairs:"
         "\n                      0x10C (4:2:0 planar), 0x10F (UYVY) or 0x110 (YUY2) to 0x18 (B,G,R),"
         "\n                      0x20 (B,G,R and a fourth byte) or 0x2018 (R,G,B);"
         "\n                      0x18 (here R,G,B) or 0x20 (B,G,R,unused) to 0x111 (4:2:2 planar)"
         "\n  --width, --height   the image's size in pixels"
         "\nIN must hold the raw image exactly: rows packed, planes one after the other (4:2:0:"
         "\nw x h Y, then (w/2) x (h/2) U and V). OUT is written the same way; what the conversion"
         "\nleaves out (an odd width's last column, a 4:2:0 odd height's last row, the fourth byte of"
         "\n0x20) is 0.",
         Convert},
    };
    // The reference stays valid until static objects are destroyed at program exit.
    return commands;
}

}  // namespace kvcapture
