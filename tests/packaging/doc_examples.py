#!/usr/bin/env python3
"""Runs every example command of README.md and doc/degcalc.1 and compares its output.

The rule, for whoever writes an example:
- README.md: in an indented code block (four spaces), a line "$ command" is an example. The
  block's lines after it, up to the next "$ " line or the block's end, are its output.
- doc/degcalc.1: between .nf and .fi, a line "$ command" is an example and the lines after it,
  up to the next "$ " line or the .fi, are its output. Roff escapes are read as man shows
  them (\\e is a backslash, \\- a minus, \\(aq a quote, \\(dq a double quote, \\(de a degree
  sign, \\('e an e acute; see ROFF).
- A command whose line ends with a backslash goes on on the next line.
- Lines without the "$ " prompt are not run: build instructions, runs that need a terminal or
  the Windows build are written without it.
- The examples of one document run in order in one bash, in an empty scratch directory, so an
  example may use the files an earlier one made (and "echo $?" the status of the one before);
  degcalc is the binary under test, the locale is C, standard input is empty.
- Standard output and standard error together must be the output shown; blanks at the end of
  a line and blank lines at the end of the output are not compared. An example shown without
  output must also exit with status 0, unless the next example is "echo $?", which shows it.

Arguments: the degcalc binary, then the documents (each README.md-like .md or a man page).
"""
import os
import re
import subprocess
import sys
import tempfile

ROFF = [("\\(aq", "'"), ("\\('e", "\u00e9"), ("\\(de", "\u00b0"), ("\\(dq", '"'),
        ("\\(fm", "\u2032"), ("\\(sd", "\u2033"), ("\\(cq", "\u2019"), ("\\(aa", "\u00b4"), ("\\(lq", "\u201c"), ("\\(rq", "\u201d"),
        ("\\-", "-"), ("\\&", ""), ("\\fB", ""), ("\\fI", ""), ("\\fR", ""), ("\\fP", ""),
        ("\\e", "\\")]


def unroff(line):
    out, i = [], 0
    while i < len(line):
        for escape, text in ROFF:
            if line.startswith(escape, i):
                out.append(text)
                i += len(escape)
                break
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


def markdown_blocks(text):
    """The indented code blocks, each a list of lines without their indentation."""
    blocks, block, previous_blank = [], None, True
    for line in text.split("\n"):
        if line.startswith("    ") and (block is not None or previous_blank):
            if block is None:
                block = []
                blocks.append(block)
            block.append(line[4:])
        elif line.strip() == "" and block is not None:
            block.append("")
        else:
            block = None
        previous_blank = line.strip() == ""
    return blocks


def man_blocks(text):
    blocks, block = [], None
    for line in text.split("\n"):
        if line.startswith(".nf"):
            block = []
        elif line.startswith(".fi"):
            if block is not None:
                blocks.append(block)
            block = None
        elif block is not None:
            block.append(unroff(line))
    return blocks


def examples(blocks):
    """(command, expected output lines) in document order."""
    found = []
    for block in blocks:
        i = 0
        while i < len(block):
            if not block[i].startswith("$ "):
                i += 1
                continue
            command = block[i][2:]
            while command.endswith("\\") and i + 1 < len(block):
                i += 1
                command = command + "\n" + block[i]
            i += 1
            output = []
            while i < len(block) and not block[i].startswith("$ "):
                output.append(block[i])
                i += 1
            found.append((command, output))
    return found


def normalised(lines):
    lines = [line.rstrip() for line in lines]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def run(binary, document, cases):
    work = tempfile.mkdtemp(prefix="degcalc-doc-")
    bin_dir = os.path.join(work, ".bin")
    os.mkdir(bin_dir)
    os.symlink(os.path.abspath(binary), os.path.join(bin_dir, "degcalc"))
    script = ["cd " + work, "last=0"]
    for n, (command, _) in enumerate(cases):
        script.append("( exit $last ); { %s\n} > .out.%d 2>&1; last=$?; echo $last > .status.%d" % (command, n, n))
    environment = {"PATH": bin_dir + ":/usr/bin:/bin", "LC_ALL": "C", "HOME": work, "TERM": "dumb"}
    subprocess.run(["bash", "-c", "\n".join(script)], env=environment, stdin=subprocess.DEVNULL,
                   timeout=120, check=False)
    failures = 0
    for n, (command, expected) in enumerate(cases):
        try:
            with open(os.path.join(work, ".out.%d" % n), "rb") as f:
                got = f.read().decode("utf-8", "backslashreplace").split("\n")
            with open(os.path.join(work, ".status.%d" % n)) as f:
                status = int(f.read())
        except OSError:
            got, status = ["(not run)"], -1
        shown = n + 1 < len(cases) and cases[n + 1][0].strip() == "echo $?"
        silent = not normalised(expected)
        if normalised(got) != normalised(expected) or (status != 0 and silent and not shown):
            failures += 1
            print("FAIL %s: $ %s\n  status %d\n  expected:\n%s\n  got:\n%s" % (
                document, command, status,
                "\n".join("    |" + l for l in normalised(expected)),
                "\n".join("    |" + l for l in normalised(got))))
    subprocess.run(["rm", "-rf", work], check=False)
    return failures


def main():
    binary, documents = sys.argv[1], sys.argv[2:]
    failures = total = 0
    for document in documents:
        with open(document, encoding="utf-8") as f:
            text = f.read()
        blocks = man_blocks(text) if re.search(r"\.\d$", document) else markdown_blocks(text)
        cases = examples(blocks)
        if not cases:
            print("FAIL %s: no example found" % document)
            failures += 1
            continue
        total += len(cases)
        failures += run(binary, document, cases)
    print("%d examples, %d failed" % (total, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
