"""Saves frames of a board as image files: with OpenCV when it is installed, else with Pillow.

    python3 save_frames.py --model alder --frames 3 --output 'frame-%d.png'
"""
import argparse

import korvo

try:
    import cv2
except ImportError:  # Pillow, which takes RGB where OpenCV takes BGR
    cv2 = None
    from PIL import Image

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--model", default="alder")
parser.add_argument("--index", type=int, default=0)
parser.add_argument("--frames", type=int, default=3)
parser.add_argument("--output", default="frame-%d.png", help="the file of frame N; %%d is N")
arguments = parser.parse_args()

with korvo.open(arguments.model, arguments.index) as board:
    board.select()  # composite on an analog board, the board's own input on a digital one
    for number, frame in enumerate(board.stream(frames=arguments.frames, format="bgr" if cv2 else "rgb")):
        path = arguments.output % number
        if cv2:
            cv2.imwrite(path, frame)
        else:
            Image.fromarray(frame).save(path)
        print(path)
