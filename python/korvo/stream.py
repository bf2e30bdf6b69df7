"""A stream of frames from one input: destinations the board fills in turn, and an iterator
that hands each frame out as a held NumPy array (frame.py).

The board fills a surface container of ``buffers`` destinations in turn. Their callback runs
on the board's service thread: it keeps the buffer (result 1, so the board does not write it
again) and queues the frame record's words, nothing more, so that the board's thread is back
at work within microseconds. ``__next__`` takes the next record from the queue on the
application's thread and wraps the destination's memory in a held frame; the frame's release
(the last array over it going) gives the buffer back with ``kvUnlockDest``. A destination that
is still held when its turn comes again is not written: the board drops that frame and counts
it (``FrameInfo.drops``, ``ctl stats``). So an application that keeps frames costs frames,
never pixels changing under its arrays.
"""

from __future__ import annotations

import ctypes
import queue
import struct
import threading
from functools import partial
from typing import Dict, List, Optional

import numpy as np

from ._library import DestCallback, KvHandle, lib
from .errors import CaptureError
from .formats import FrameShape
from .frame import Frame, FrameInfo, held_frame

# Whether the running thread (a board's service thread) keeps its interpreter thread state.
_service_thread = threading.local()

# The frame record's first eleven words (KvFrameInfo): time low and high, data size,
# destination, width, height, event words 2, 7, 7 again, 5 and 6.
_FRAME_WORDS = struct.Struct("<11I")
_PAGE = 4096


class _Destination:
    """One destination of the container with the memory it lies over (a page-aligned buffer of
    this process, or the library's device memory), and whether a frame of it is held."""

    def __init__(self, shape: FrameShape, width: int, height: int, device_memory: bool) -> None:
        self.held = False
        self._memory_handle = 0
        self._buffer: Optional[np.ndarray] = None
        if device_memory:
            self._memory_handle = lib.kvAllocateDeviceMemory(0, shape.nbytes)
            address = lib.kvLockDeviceMemory(self._memory_handle) if self._memory_handle else None
            if not address:
                self._free_memory()
                raise CaptureError(f"cannot get {shape.nbytes} bytes of device memory", function="kvAllocateDeviceMemory",
                                   result=self._memory_handle)  # fmt: skip
            self.address = int(address)
            self.handle = lib.kvCreateDestFromDeviceMemory(self._memory_handle, width, height, shape.code)
            creator = "kvCreateDestFromDeviceMemory"
        else:
            # Whole pages, touched now, so that the board's first frame does not pay for them.
            self._buffer = np.zeros(shape.nbytes + _PAGE, np.uint8)
            self._buffer.fill(0)
            start = self._buffer.ctypes.data
            self.address = start + (-start) % _PAGE
            self.handle = lib.kvCreateDestFromBufferEx(self.address, shape.nbytes, width, height, shape.code)
            creator = "kvCreateDestFromBufferEx"
        if not self.handle:
            self._free_memory()
            raise CaptureError(f"cannot make a {width}x{height} destination of format {shape.code:#x}",
                               function=creator, result=0)  # fmt: skip

    def delete(self) -> None:
        if self.handle:
            lib.kvDeleteDest(self.handle)
            self.handle = 0
        self._free_memory()

    def _free_memory(self) -> None:
        if self._memory_handle:
            lib.kvUnlockDeviceMemory(self._memory_handle)
            lib.kvFreeDeviceMemory(self._memory_handle)
            self._memory_handle = 0


class Stream:
    """Frames from a board's selected input, as held NumPy arrays (see ``Board.stream``).

    Iterate over it; each frame is given back to the board when the last array over it goes.
    ``close()`` (or leaving the ``with`` block, or the last frame of ``frames``) stops the
    stream; frames still held then stay valid and go back when released.
    """

    def __init__(self, device: int, source: int, shape: FrameShape, width: int, height: int, *,
                 frames: Optional[int], buffers: int, device_memory: bool, timeout: float) -> None:  # fmt: skip
        if buffers < 1:
            raise CaptureError("a stream needs at least one buffer")
        self.shape = shape
        self._device = device
        self._limit = frames
        self._timeout = timeout
        self._arrived = 0  # written on the service thread only
        self._delivered = 0
        self._records: "queue.SimpleQueue[tuple]" = queue.SimpleQueue()
        self._lock = threading.Lock()
        self._closed = False
        self._started_capture = False
        self._container = 0
        self._connection = 0
        self._destinations: Dict[int, _Destination] = {}
        self._callback = DestCallback(self._on_frame)
        try:
            self._connect(source, width, height, buffers, device_memory)
            self._start()
        except BaseException:
            self.close()
            raise

    @property
    def closed(self) -> bool:
        return self._closed

    @property
    def destination_addresses(self) -> Dict[int, int]:
        """Each destination's handle and the address of its memory in this process."""
        return {handle: destination.address for handle, destination in self._destinations.items()}

    def __iter__(self) -> "Stream":
        return self

    def __next__(self) -> Frame:
        if self._closed or (self._limit is not None and self._delivered >= self._limit):
            self.close()
            raise StopIteration
        try:
            words = self._records.get(timeout=self._timeout)
        except queue.Empty:
            raise CaptureError(f"no frame from the board for {self._timeout:g} s (no signal, or the board went away)"
                               ) from None  # fmt: skip
        time_low, time_high, size, handle, width, height, source, status, _, number, drops = words
        destination = self._destinations[handle]
        destination.held = True
        self._delivered += 1
        info = FrameInfo(number=number, drops=drops, timestamp=time_high << 32 | time_low, width=width, height=height,
                         size=size, status=status, source=source, destination=handle,
                         address=destination.address)  # fmt: skip
        return held_frame(destination.address, self.shape, info, partial(self._give_back, destination))

    def close(self) -> None:
        """Stops the frames: capture (when this stream started it), the callbacks, the connection.

        Destinations of frames still held are deleted when those frames are released."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
        if self._started_capture:
            lib.kvCapture(self._device, 0)
        # Waits for a callback that is running; ctypes has given the interpreter's lock up.
        for handle in self._destinations:
            lib.kvSetDestCallback(handle, DestCallback(), None)
        if self._connection:
            lib.kvDeleteSurfaceConnection(self._connection)
        if self._container:
            lib.kvDeleteDest(self._container)
        # Destinations of frames queued but never asked for go with the rest: not held.
        with self._lock:
            for destination in self._destinations.values():
                if not destination.held:
                    destination.delete()

    def __enter__(self) -> "Stream":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def _connect(self, source: int, width: int, height: int, buffers: int, device_memory: bool) -> None:
        for _ in range(buffers):
            destination = _Destination(self.shape, width, height, device_memory)
            self._destinations[destination.handle] = destination
            if lib.kvSetDestCallback(destination.handle, self._callback, None) != 0:
                raise CaptureError("cannot install the frame callback", function="kvSetDestCallback", result=-1)
        handles = list(self._destinations)
        target = handles[0]
        if len(handles) > 1:
            self._container = lib.kvCreateSurfaceContainer((KvHandle * len(handles))(*handles), len(handles))
            if not self._container:
                raise CaptureError(f"cannot make a container of {len(handles)} destinations",
                                   function="kvCreateSurfaceContainer", result=0)  # fmt: skip
            target = self._container
        self._connection = lib.kvCreateSurfaceConnection(source, target)
        if not self._connection:
            raise CaptureError("cannot connect the destinations to the input", function="kvCreateSurfaceConnection",
                               result=0)  # fmt: skip

    def _start(self) -> None:
        # Capture is the board's, not this process's: when another process already captures,
        # stopping at the end would stop its frames too.
        capturing = ctypes.c_uint32(0)
        already = lib.kvGetCaptureStatus(self._device, ctypes.byref(capturing)) == 0 and capturing.value == 1
        answer = lib.kvCapture(self._device, 1)
        if answer != 0:
            raise CaptureError("the board does not start capturing", function="kvCapture", result=answer)
        self._started_capture = not already

    def _on_frame(self, context: Optional[int], record: int) -> int:
        # On the board's service thread, for every frame: as little as can be.
        if not getattr(_service_thread, "state_kept", False):
            _keep_thread_state()
        if self._limit is not None and self._arrived >= self._limit:
            return 0
        self._arrived += 1
        self._records.put(_FRAME_WORDS.unpack(ctypes.string_at(record, _FRAME_WORDS.size)))
        return 1

    def _give_back(self, destination: _Destination) -> None:
        # Under the lock, so that a stream closing on another thread cannot delete the
        # destination (and the handle number go to another object) between the check and the call.
        with self._lock:
            destination.held = False
            if self._closed:
                destination.delete()
            else:
                lib.kvUnlockDest(self._device, destination.handle)


def _keep_thread_state() -> None:
    """Keeps the calling thread's interpreter state from one callback to the next.

    ctypes makes a thread state for every call from a thread the interpreter did not start and
    deletes it on return, which cost a fifth of a frame's CPU time at 1000 frames/s. One more
    PyGILState_Ensure, never matched, keeps it: the callback's own Ensure and Release then only
    take and give back the interpreter's lock. The state goes with the interpreter."""
    ctypes.pythonapi.PyGILState_Ensure()
    _service_thread.state_kept = True


def copies(stream: Stream) -> List[Frame]:
    """Every frame of a stream, each copied out of the board's memory (it holds nothing)."""
    with stream:
        return [frame.copy() for frame in stream]
