#!/usr/bin/env python3
# Runs commands in rounds, each once a round and in a turning order, so that they all meet
# the same load as it comes and goes; writes every run's wall time, CPU time (the child's
# own, user and system) as JSON.
#
#   rounds.py ROUNDS OUT.json NAME COMMAND [NAME COMMAND ...]
#
# COMMAND is split on blanks; its output goes to /dev/null. Two rounds more than asked are
# run first and not kept, to fill the caches.
import json
import os
import sys
import time


def run(argv):
    devnull = os.open(os.devnull, os.O_RDWR)
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"rounds: {' '.join(argv)} failed")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    rounds, out = int(sys.argv[1]), sys.argv[2]
    commands = list(zip(sys.argv[3::2], (c.split() for c in sys.argv[4::2])))
    results = {name: {"wall": [], "cpu": []} for name, _ in commands}
    for i in range(rounds + 2):
        turn = i % len(commands)
        for name, argv in commands[turn:] + commands[:turn]:
            wall, cpu = run(argv)
            if i >= 2:
                results[name]["wall"].append(wall)
                results[name]["cpu"].append(cpu)
    with open(out, "w") as f:
        json.dump(results, f)


main()
