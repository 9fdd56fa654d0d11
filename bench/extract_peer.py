"""Extracts an extension package with Python's zlib: the peer of the studio's reader."""
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib


def extract(package, folder):
    with open(package, 'rb') as f:
        size = os.fstat(f.fileno()).st_size
        first, second = struct.unpack('<ii', f.read(8))
        assert (first, second) == (3, 1)
        while f.tell() < size:
            (length,) = struct.unpack('<i', f.read(4))
            name = f.read(length).decode().replace('\\', '/')
            f.read(20)
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as out:
                while True:
                    output_size, stored = struct.unpack('<II', f.read(8))
                    if stored == 0:
                        break
                    # The chunk header sizes the output buffer, as for the studio's reader.
                    out.write(zlib.decompress(f.read(stored), bufsize=max(output_size, 1)))


def best_of_three(run, folder):
    best = None
    for _ in range(3):
        shutil.rmtree(folder, ignore_errors=True)
        start = time.perf_counter()
        run()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    shutil.rmtree(folder, ignore_errors=True)
    return best


def compare(mxpack, package, folder):
    ours = best_of_three(lambda: subprocess.run([mxpack, 'extract', package, folder], check=True), folder)
    peer = best_of_three(lambda: extract(package, folder), folder)
    megabytes = os.path.getsize(package) / 1e6
    print(f'Package extraction of {megabytes:.0f} MB: mxpack {ours:.2f} s, '
          f'Python zlib {peer:.2f} s, ratio {ours / peer:.2f}')


if __name__ == '__main__':
    if sys.argv[1] == '--compare':
        compare(*sys.argv[2:5])
    else:
        extract(sys.argv[1], sys.argv[2])
