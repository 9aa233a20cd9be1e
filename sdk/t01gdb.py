# gdb commands for debugging an application under t01run.
#
# The application's code runs at addresses that t01run chooses when it
# starts, so gdb knows nothing of the object it came from. This file adds
# one command that starts the program, learns where t01run placed the code
# and the data (from the first line of t01run's call trace, which names
# them; t01run itself may be stripped), places the object's symbols there
# with add-symbol-file and stops at the application's entry:
#
#   gdb -x sdk/t01gdb.py --args t01run app.t01 ARGS...
#   (gdb) t01-start app.o
#   (gdb) break main
#   (gdb) continue
#
# The object is the one t01pack packed (assembled or compiled with -g for
# source lines); the sections' places come from the image's map, which
# `t01pack --map` writes beside it (app.t01.map), or the map named as the
# second argument. The call trace goes to a file of its own
# (T01RUN_TRACE_FILE) for the rest of the run.

import os
import re
import tempfile

import gdb

_TRACE_START = re.compile(
    r"t01run: trace of (?P<path>.*) \((?P<form>[^)]*)\), code 0x(?P<code>[0-9a-f]+) size 0x[0-9a-f]+, "
    r"data 0x(?P<data>[0-9a-f]+) size 0x[0-9a-f]+, entry code\+0x(?P<entry>[0-9a-f]+)"
)


def read_sections(map_path):
    """The map's section lines: (area, offset, name) for each."""
    sections = []
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and fields[0] in ("code", "data"):
                sections.append((fields[0], int(fields[1], 16), fields[2]))
    return sections


class T01Start(gdb.Command):
    """t01-start OBJECT [MAP]: run t01run up to the application's entry, with
OBJECT's symbols placed where this run put its code and data."""

    def __init__(self):
        super().__init__("t01-start", gdb.COMMAND_RUNNING, gdb.COMPLETE_FILENAME)

    def invoke(self, argument, from_tty):
        args = gdb.string_to_argv(argument)
        if len(args) not in (1, 2):
            raise gdb.GdbError("usage: t01-start OBJECT [MAP]")
        obj = os.path.abspath(args[0])
        fd, trace = tempfile.mkstemp(prefix="t01gdb-", suffix=".trace")
        os.close(fd)
        gdb.execute("set environment T01RUN_TRACE_FILE " + trace, to_string=True)
        # t01run writes the trace's first line just before it enters the
        # application: stop at each write until the line is there.
        catch = gdb.execute("catch syscall write", to_string=True)
        number = re.search(r"Catchpoint (\d+)", catch).group(1)
        gdb.execute("run", to_string=True)
        start = None
        try:
            while start is None:
                with open(trace, encoding="utf-8", errors="replace") as f:
                    start = _TRACE_START.match(f.readline())
                if start is None:
                    if not gdb.selected_inferior().pid:
                        raise gdb.GdbError("t01-start: t01run ended before it entered the application")
                    gdb.execute("continue", to_string=True)
        finally:
            gdb.execute("delete " + number, to_string=True)
            os.unlink(trace)
        code = int(start.group("code"), 16)
        data = int(start.group("data"), 16)
        map_path = args[1] if len(args) == 2 else start.group("path") + ".map"
        if not os.path.exists(map_path):
            raise gdb.GdbError("t01-start: no map " + map_path + " (pack the image with t01pack --map)")
        sections = read_sections(map_path)
        text = [s for s in sections if s[0] == "code"]
        if not text:
            raise gdb.GdbError("t01-start: " + map_path + " names no code section")
        first = text[0]
        command = "add-symbol-file " + obj + " 0x%x" % (code + first[1])
        for area, offset, name in sections:
            if (area, offset, name) == first:
                continue
            command += " -s %s 0x%x" % (name, (code if area == "code" else data) + offset)
        gdb.execute(command, to_string=True)
        entry = code + int(start.group("entry"), 16)
        gdb.execute("tbreak *0x%x" % entry, to_string=True)
        gdb.execute("continue")
        print("t01-start: code at 0x%x, data at 0x%x, stopped at the entry 0x%x" % (code, data, entry))


T01Start()
