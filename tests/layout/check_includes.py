#!/usr/bin/env python3
"""Fails, naming file and line, on an #include of the product that points up or sideways.

Layers, bottom to top: platform/process; platform/kit, then platform/tty; platform/files;
platform/printing and platform/widgets; document; view and output; app. A folder may include its
own headers and those of the folders listed for it below; system headers of a terminal or
print-service library only in the platform folder that wraps them. The tty backend is known
only to start-up (the entry point and its options), which gives the kit its terminal: the rest
of the program reaches the terminal through the kit.
"""
import os
import re
import sys

KIT = {"platform/kit", "platform/process"}
ALLOWED = {
    "platform/process": {"platform/process"},
    "platform/kit": KIT,
    "platform/tty": {"platform/tty"} | KIT,
    "platform/files": {"platform/files"} | KIT,
    "platform/printing": {"platform/printing", "platform/files"} | KIT,
    "platform/widgets": {"platform/widgets", "platform/files"} | KIT,
    "document": {"document", "platform/files"} | KIT,
    "view": {"view", "document", "platform/files"} | KIT,
    "output": {"output", "document", "platform/printing", "platform/files"} | KIT,
    "app": {"app", "output", "view", "document", "platform/widgets", "platform/printing",
            "platform/files"} | KIT,
}
# The files of start-up, which alone of the program above the platform may include the backend.
START_UP = {"app/zido9.cpp", "app/options.h", "app/options.cpp"}
# System headers that only one folder may include.
WRAPPED = [
    (re.compile(r"^(n?curses(w)?/)?(n?curses|term|terminfo)\.h$"), "platform/tty"),
    (re.compile(r"^cups/"), "platform/printing"),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(rel):
    for f in sorted(ALLOWED, key=len, reverse=True):
        if rel == f or rel.startswith(f + "/"):
            return f
    return None


def check(root):
    faults = []
    for top in ("app", "document", "view", "output", "platform"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                own = folder_of(rel)
                if own is None:
                    faults.append(f"{rel}: not in a layer folder")
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        if kind == '"':
                            to = folder_of(target)
                            if to is None:
                                faults.append(f"{rel}:{n}: includes \"{target}\", which is no product header")
                            elif to not in ALLOWED[own] and not (to == "platform/tty" and rel in START_UP):
                                faults.append(f"{rel}:{n}: {own} may not include \"{target}\" ({to})")
                        else:
                            for pattern, only in WRAPPED:
                                if pattern.search(target) and own != only:
                                    faults.append(f"{rel}:{n}: <{target}> belongs to {only}")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    faults = check(os.path.abspath(root))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) against the layer layout")
        return 1
    print("every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
