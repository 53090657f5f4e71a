#!/usr/bin/env python3
"""A 64 MiB download to a file, its MD5 digest checked: kite_httpget -o
against curl -o followed by md5sum, both from a local HTTP server this
script starts on 127.0.0.1, in the same run.

    bench/download_vs_curl.py BUILD_DIR [--reps N] [--mib M]

BUILD_DIR holds tools/kite_httpget (the client's build, build/run). Each
repetition runs both, in alternating order, for their wall time and peak
resident memory (under /usr/bin/time; for curl and md5sum the larger of the
two). Prints the medians and the ratios (kite / curl), and exits 1 when a
digest differs from the served file's.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


SERVER = r"""
import functools, http.server, os, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def copyfile(self, source, outputfile):
        outputfile.flush()
        os.sendfile(self.connection.fileno(), source.fileno(), None, os.fstat(source.fileno()).st_size)
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
"""


def timed(command, cwd):
    """(seconds, peak KiB, stdout) of a command. /usr/bin/time reports the
    peak: a child forked from this script would count the script's own
    memory as its peak."""
    report = os.path.join(cwd, "time.out")
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M"] + command, cwd=cwd,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if run.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), run.stderr))
    return seconds, int(open(report).read().split()[-1]), run.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--mib", type=int, default=64)
    args = parser.parse_args()
    bindir = os.path.join(os.path.abspath(args.build), "tools")
    httpget = os.path.join(bindir, "kite_httpget")
    for tool in (httpget, shutil.which("curl"), shutil.which("md5sum"), "/usr/bin/time"):
        if not tool or not os.access(tool, os.X_OK):
            sys.exit("missing: %s" % tool)

    work = tempfile.mkdtemp(prefix="kite_dl_")
    server = None
    try:
        tree = os.path.join(work, "tree")
        os.mkdir(tree)
        body = os.path.join(tree, "body.bin")
        # Incompressible bytes, made once: a fixed seed keeps runs alike.
        digest = hashlib.md5()
        block = hashlib.sha256(b"kite").digest() * (1 << 15)  # 1 MiB
        with open(body, "wb") as f:
            for i in range(args.mib):
                chunk = bytes((b + i) & 0xFF for b in block[:256]) + block[256:]
                f.write(chunk)
                digest.update(chunk)
        expected = digest.hexdigest()

        # A server that sends at memory speed, so that the clients are what
        # is timed: the tools' test server answers from a small buffer.
        server = subprocess.Popen([sys.executable, "-c", SERVER, tree], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        port = server.stdout.readline().strip()
        if not port:
            sys.exit("the test server did not start")
        url = "http://127.0.0.1:%s/body.bin" % port

        out = os.path.join(work, "out.bin")
        curl_cmd = ["sh", "-c", 'curl -s -S -o "$1" "$2" && md5sum "$1"', "sh", out, url]
        kite_cmd = [httpget, url, "-o", out]
        runs = {"curl": [], "kite": []}
        failed = False
        for rep in range(args.reps):
            order = ("curl", "kite") if rep % 2 == 0 else ("kite", "curl")
            for name in order:
                seconds, peak, text = timed(curl_cmd if name == "curl" else kite_cmd, work)
                got = text.split()[0] if name == "curl" else text.strip().rsplit("md5=", 1)[-1]
                if got != expected:
                    print("%s: digest %s, the file's is %s" % (name, got, expected))
                    failed = True
                runs[name].append((seconds, peak))
                os.remove(out)

        def med(name, i):
            return statistics.median(r[i] for r in runs[name])

        for name in ("curl", "kite"):
            print("%-5s wall %.3f s  peak %6d KiB   (%s)" % (
                name, med(name, 0), med(name, 1), ", ".join("%.3f/%d" % r for r in runs[name])))
        print("ratio wall %.2f  peak %.2f  (medians of %d, %d MiB)" % (
            med("kite", 0) / med("curl", 0), med("kite", 1) / med("curl", 1), args.reps, args.mib))
        return 1 if failed else 0
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
