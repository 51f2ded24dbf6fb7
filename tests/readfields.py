#!/usr/bin/python3
"""Reads the receive fields of the running program from outside, as a screen reader does.

readfields.py PID NAME...: finds the program with that process id on the accessibility bus
(AT-SPI) and prints, for each NAME in turn, the text of its field of that accessible name, as
NAME<TAB>TEXT, with the characters written as \\uXXXX where they are not printable ASCII, so
that control characters and blanks show. Exits with 1, and a line on stderr, when the program is
not on the bus or has no such field. The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
on the same session bus (dbus-run-session).
"""
import sys

import pyatspi


def escaped(text):
    return "".join(c if " " < c < "\x7f" and c != "\\" else "\\u%04X" % ord(c) for c in text)


def fields(node, found):
    try:
        role = node.getRole()
        if role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and node.name:
            text = node.queryText()
            found.append((node.name, text.getText(0, text.characterCount)))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                fields(child, found)
    except Exception:  # a widget may go away while it is read
        pass


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        found = []
        fields(app, found)
        texts = dict(found)
        missing = [name for name in sys.argv[2:] if name not in texts]
        if missing:
            print("readfields: no field named %s" % ", ".join(missing), file=sys.stderr)
            return 1
        for name in sys.argv[2:]:
            print("%s\t%s" % (name, escaped(texts[name])))
        return 0
    print("readfields: no program with process id %d on the accessibility bus" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
