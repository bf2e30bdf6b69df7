"""Grabs ten frames of the first Alder board into NumPy and prints the mean of each."""
import korvo

with korvo.open("alder", 0) as board:
    board.select(input="composite", standard="ntsc")
    for frame in board.stream(frames=10, format="gray8"):
        # `frame` is a NumPy array over the board's own buffer: nothing was copied.
        print(f"frame {frame.info.number}: mean {frame.mean():.1f}")
