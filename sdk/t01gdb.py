# gdb commands for debugging an application under t01run.
#
# The application's code runs at addresses that t01run chooses when it
# starts, so gdb knows nothing of the objects it came from. This file adds
# one command that starts the program, learns where t01run placed the code
# and the data (from the first line of t01run's call trace, which names
# them; t01run itself may be stripped), places the objects' symbols there
# with add-symbol-file and stops at the application's entry:
#
#   gdb -x sdk/t01gdb.py --args t01run app.t01 ARGS...
#   (gdb) t01-start app.o
#   (gdb) break main
#   (gdb) continue
#
# The sections' places come from the image's map, which `t01pack --map`
# writes beside it (app.t01.map), or the map named as the last argument
# (a name ending in .map). For an image of one object, that object is the
# argument (assembled or compiled with -g for source lines). The map of an
# image linked from several objects names each section's object
# ("/path/util.o:.text"), and `t01-start` alone places all of them (those
# it finds; archive members are left out, gdb reads no member), or, given
# an object, only that one. `t01cc --map` keeps the objects it compiled
# beside the image for this. The call trace goes to a file of its own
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
    """The map's section lines: (area, offset, object, name) for each; the
    object is None in the map of a single object."""
    sections = []
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and fields[0] in ("code", "data"):
                obj, name = None, fields[2]
                if name.startswith("/") and ":" in name:
                    obj, name = name.rsplit(":", 1)
                sections.append((fields[0], int(fields[1], 16), obj, name))
    return sections


def symbol_file_commands(sections, obj, code, data):
    """add-symbol-file commands: one per object, at its first code section
    (or its first section), with the others as -s."""
    by_object = {}
    for area, offset, owner, name in sections:
        by_object.setdefault(owner if owner is not None else obj, []).append((area, offset, name))
    commands = []
    for path, placed in by_object.items():
        placed.sort(key=lambda s: s[0] != "code")
        first = placed[0]
        command = "add-symbol-file %s 0x%x" % (path, (code if first[0] == "code" else data) + first[1])
        if first[0] != "code":
            command += " -s %s 0x%x" % (first[2], data + first[1])
        for area, offset, name in placed[1:]:
            command += " -s %s 0x%x" % (name, (code if area == "code" else data) + offset)
        commands.append(command)
    return commands


class T01Start(gdb.Command):
    """t01-start OBJECT [MAP]: run t01run up to the application's entry, with
OBJECT's symbols placed where this run put its code and data."""

    def __init__(self):
        super().__init__("t01-start", gdb.COMMAND_RUNNING, gdb.COMPLETE_FILENAME)

    def invoke(self, argument, from_tty):
        args = gdb.string_to_argv(argument)
        given_map = args.pop() if args and args[-1].endswith(".map") else None
        if len(args) > 1:
            raise gdb.GdbError("usage: t01-start [OBJECT] [MAP]")
        obj = os.path.abspath(args[0]) if args else None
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
        map_path = given_map or start.group("path") + ".map"
        if not os.path.exists(map_path):
            raise gdb.GdbError("t01-start: no map " + map_path + " (pack the image with t01pack --map)")
        sections = read_sections(map_path)
        if not any(s[0] == "code" for s in sections):
            raise gdb.GdbError("t01-start: " + map_path + " names no code section")
        several = any(s[2] is not None for s in sections)
        if several and obj is not None:
            sections = [s for s in sections if s[2] == obj]
            if not sections:
                raise gdb.GdbError("t01-start: " + map_path + " places nothing of " + obj)
        elif several:
            left = sorted({s[2] for s in sections if not os.path.exists(s[2])})
            for path in left:
                print("t01-start: no symbols of " + path)
            sections = [s for s in sections if os.path.exists(s[2])]
        elif obj is None:
            raise gdb.GdbError("t01-start: the map of one object needs the object: t01-start OBJECT")
        for command in symbol_file_commands(sections, obj, code, data):
            gdb.execute(command, to_string=True)
        entry = code + int(start.group("entry"), 16)
        gdb.execute("tbreak *0x%x" % entry, to_string=True)
        gdb.execute("continue")
        print("t01-start: code at 0x%x, data at 0x%x, stopped at the entry 0x%x" % (code, data, entry))


T01Start()
