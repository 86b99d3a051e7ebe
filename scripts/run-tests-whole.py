#!/usr/bin/python3
"""Runs every GoogleTest program of a build whole, one process per program.

ctest runs each test case in a process of its own; a developer who runs a
test program by hand runs all its cases in one. This runs each program as
ctest registered it (its environment and working folder) with all its cases
at once, so a case that depends on the ones before it shows up. Not part of
CI: it takes minutes.

    scripts/run-tests-whole.py [--build DIR] [--shuffle] [-j N] [PROGRAM...]

PROGRAM names (or parts of names) pick programs; the output of each is kept
in DIR/test-tmp/whole/<program>.log.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time


def programs(build):
    """{path: (environment, working folder)} of the programs ctest runs case by case."""
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if not any(word.startswith("--gtest_filter=") for word in command[1:]):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found.setdefault(command[0], (properties.get("ENVIRONMENT", []),
                                      properties.get("WORKING_DIRECTORY", build)))
    return found


def run(path, environment, folder, extra, logs):
    env = dict(os.environ)
    for entry in environment:
        name, _, value = entry.partition("=")
        env[name] = value
    name = os.path.basename(path)
    started = time.monotonic()
    with open(os.path.join(logs, name + ".log"), "w") as log:
        try:
            code = subprocess.run([path, "--gtest_also_run_disabled_tests", *extra], cwd=folder, env=env,
                                  stdout=log, stderr=subprocess.STDOUT, timeout=600).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
    return name, code, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--shuffle", action="store_true", help="run the cases in a random order")
    parser.add_argument("-j", type=int, default=2, help="programs run at once")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    logs = os.path.join(build, "test-tmp", "whole")
    os.makedirs(logs, exist_ok=True)
    picked = {path: how for path, how in programs(build).items()
              if not args.names or any(n in os.path.basename(path) for n in args.names)}
    extra = ["--gtest_shuffle"] if args.shuffle else []
    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        jobs = [pool.submit(run, path, env, folder, extra, logs) for path, (env, folder) in picked.items()]
        for job in concurrent.futures.as_completed(jobs):
            name, code, seconds = job.result()
            print(f"{'ok    ' if code == 0 else 'FAILED'} {seconds:6.1f} s  {name}", flush=True)
            if code != 0:
                failed.append(name)
    print(f"{len(picked) - len(failed)} of {len(picked)} programs pass run whole; logs in {logs}")
    for name in sorted(failed):
        print(f"  failed: {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
