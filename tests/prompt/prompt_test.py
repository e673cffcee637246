"""The interactive prompt, driven through a pseudo-terminal: banner, messages printed once,
whole commands in the history and in ~/.velk_history, what Ctrl-C drops, line numbers across the
session, QUIT, EXIT and Ctrl-D.

    python3 prompt_test.py VELK SOURCE_DIR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

VELK = SOURCE = None
UP = b"\x1b[A"
DOWN = b"\x1b[B"
BACKSPACE = b"\x7f"
CTRL_C = b"\x03"
CTRL_D = b"\x04"
CTRL_R = b"\x12"
ERROR_651 = "This name is not a variable"


class Prompt:
    """velk at a terminal; each send waits for the next prompt, so the test never races it."""

    def __init__(self, home, *args):
        self.out = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            env = {"PATH": os.environ.get("PATH", ""), "HOME": home, "TERM": "dumb", "INPUTRC": "/dev/null"}
            os.chdir(SOURCE)
            os.execve(VELK, [VELK, *args], env)
        self.expect(rb"velk> $")

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has ended
            return None
        self.out += data
        return bool(data) or None

    def expect(self, pattern, timeout=60):
        end = time.time() + timeout
        while not re.search(pattern, self.out):
            if time.time() > end or self.read(end - time.time()) is None:
                raise AssertionError(f"no {pattern!r} in:\n{self.text()}")

    def send(self, keys, then=rb"(velk|   )> $"):
        self.out_before = len(self.out)
        os.write(self.fd, keys)
        if then:
            # The prompt after the reply, not one already on the screen.
            end = time.time() + 60
            while not re.search(then, self.out[self.out_before + len(keys):]):
                if time.time() > end or self.read(end - time.time()) is None:
                    raise AssertionError(f"no {then!r} after {keys!r} in:\n{self.text()}")

    def end(self, keys=CTRL_D):
        """Sends the last keys; returns the exit status."""
        os.write(self.fd, keys)
        while self.read(60) is not None:
            pass
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)

    def text(self):
        return self.out.decode(errors="replace").replace("\r\n", "\n")


class PromptTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="velk-prompt-")
        self.history = os.path.join(self.home, ".velk_history")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def saved_entries(self):
        with open(self.history) as f:
            return [e.rstrip("\n") for e in re.split(r"^#\d+\n", f.read(), flags=re.M) if e]

    # Two commands run, the second of two lines; then keys, each with what the screen shows once
    # they are taken; EDIT makes "y = 2." of the last command "y = 9.".
    TWO_COMMANDS = [b"CALCULATE x = 1.\n", b"CALCULATE\n", b"  y = 2.\n"]
    RUN = ["CALCULATE x = 1.", "CALCULATE\n  y = 2."]
    EDIT = (BACKSPACE * 2 + b"9.", rb"9\.")
    RECALL = (UP, rb"y = 2\.")
    RECALL_OLDER = (UP, rb"x = 1\.")
    Y_RUN = r" +\d+  CALCULATE\n +\d+    y = 2\.\n"

    def two_commands_then(self, steps):
        if os.path.exists(self.history):
            os.remove(self.history)  # left by the case before
        p = Prompt(self.home)
        for line in self.TWO_COMMANDS:
            p.send(line)
        for keys, shown in steps:
            p.send(keys, then=shown)
        return p

    def test_ctrl_c_on_a_recalled_command_leaves_the_history_as_it_was(self):
        cases = {
            "recalled": [self.RECALL],
            "recalled and edited": [self.RECALL, self.EDIT],
            "edited, then an older one recalled": [self.RECALL, self.EDIT, self.RECALL_OLDER],
            "an older one edited, then left": [self.RECALL, self.RECALL_OLDER, (BACKSPACE * 2 + b"7.", rb"7\."),
                                               (DOWN, rb"y = 2\.")],
            "recalled within an open command": [(b"CALCULATE z =\n", rb"   > $"), self.RECALL],
            "found by a search": [(CTRL_R + b"x =", rb"x = 1\.")],
        }
        for name, steps in cases.items():
            with self.subTest(name):
                p = self.two_commands_then(steps)
                p.send(CTRL_C, then=rb"\nvelk> $")
                after = len(p.out)
                # A fresh line at the end of the history: Up recalls the last command as it was run.
                p.send(UP + b"\n")
                self.assertEqual(p.end(), 0)
                rerun = p.out[after:].decode(errors="replace").replace("\r\n", "\n")
                self.assertRegex(rerun, self.Y_RUN)
                self.assertNotRegex(rerun, r"  CALCULATE z|y = 9|x = 7")
                self.assertEqual(self.saved_entries(), self.RUN)

    def test_an_edited_recalled_command_is_a_new_entry(self):
        cases = {
            "run as edited": ([self.RECALL, self.EDIT], "CALCULATE\n  y = 9."),
            "edited, then an older one run": ([self.RECALL, self.EDIT, self.RECALL_OLDER], "CALCULATE x = 1."),
        }
        for name, (steps, run) in cases.items():
            with self.subTest(name):
                p = self.two_commands_then(steps)
                p.send(b"\n")
                p.send(UP, then=rb"\.")
                p.send(UP + b"\n")  # the second command, as it was first run
                self.assertEqual(p.end(), 0)
                self.assertEqual(len(re.findall(self.Y_RUN, p.text())), 2, p.text())
                self.assertEqual(self.saved_entries(), self.RUN + [run, self.RUN[1]])

    def test_banner_then_messages_once_and_numbers_across_the_session(self):
        p = Prompt(self.home, "--data", "examples/lung.csv")
        p.send(b"DESCRIBE age\n")
        p.send(b"  NOSUCH.\n")
        p.send(b"DESCRIBE time.\n")
        status = p.end()
        out = p.text()
        self.assertLess(out.index("velk 0."), out.index("LOAD CSV"))
        self.assertIn("Leave with QUIT, EXIT or Ctrl-D.", out)
        guide = re.search(r"The commands: (\S+)\n", out)
        self.assertTrue(guide and os.path.isfile(guide.group(1)), out)  # a path that opens from any folder
        self.assertEqual(out.count(ERROR_651), 1, out)
        # Line 3 is the third line typed, not the first line of its command.
        self.assertRegex(out, r"\n +1  DESCRIBE age\n +2    NOSUCH\.\n")
        self.assertRegex(out, r"\n +3  DESCRIBE time\.\n")
        self.assertEqual(status, 1)  # an error was reported

    def test_messages_on_the_error_stream_once_when_the_listing_goes_to_a_file(self):
        listing = os.path.join(self.home, "out.txt")
        p = Prompt(self.home, "-o", listing)
        # No data are loaded: the name draws 658, once.
        p.send(b"DESCRIBE nosuch.\n")
        self.assertEqual(p.end(), 1)
        self.assertEqual(p.text().count("Error 658"), 1, p.text())
        with open(listing) as f:
            self.assertEqual(f.read().count("Error 658"), 1)

    def test_history_recalls_the_whole_command_and_keeps_it_for_the_next_run(self):
        p = Prompt(self.home, "--data", "examples/lung.csv")
        p.send(b"DESCRIBE\n")
        p.send(b"  age.\n")
        p.send(UP + b"\n")  # the two lines again, as one command
        self.assertEqual(p.end(), 0)
        self.assertRegex(p.text(), r"\n +3  DESCRIBE\n +4    age\.\n")
        with open(self.history) as f:
            saved = f.read()
        self.assertEqual(saved.count("DESCRIBE\n  age."), 1, saved)  # a repeat is kept once

        again = Prompt(self.home, "--data", "examples/lung.csv")
        again.send(UP + b"\n")
        self.assertEqual(again.end(), 0)
        self.assertRegex(again.text(), r"\n +1  DESCRIBE\n +2    age\.\n")

    def test_history_file_is_bounded(self):
        with open(self.history, "w") as f:
            for i in range(1500):
                f.write(f"#{1700000000 + i}\nDESCRIBE\n  v{i}.\n")
        p = Prompt(self.home)
        p.send(UP + b"\n")
        p.end()
        with open(self.history) as f:
            lines = f.read().splitlines()
        stamps = [l for l in lines if re.fullmatch(r"#\d+", l)]
        self.assertLessEqual(len(stamps), 1000)
        self.assertEqual(lines[-2:], ["DESCRIBE", "  v1499."])

    def test_a_history_file_that_cannot_be_used_is_no_error(self):
        for make in (lambda: os.mkdir(self.history),  # a folder in its place
                     lambda: os.chmod(self.home, 0o500)):  # a home that cannot be written
            with self.subTest(make=make):
                make()
                p = Prompt(self.home)
                p.send(b"CALCULATE x = 1.\n")
                self.assertEqual(p.end(), 0)
                self.assertNotIn("rror", p.text())
        os.chmod(self.home, 0o700)

    def test_quit_exit_and_ctrl_d_end_the_program(self):
        # QUIT or EXIT alone on a line needs no period at the prompt.
        for last in (b"QUIT.\n", b"exit\n", b"Quit\n", CTRL_D):
            with self.subTest(last=last):
                p = Prompt(self.home)
                p.send(b"CALCULATE x = 1.\n")
                self.assertEqual(p.end(last), 0)
        # QUIT within a recalled command: the rest of it is not run.
        with open(self.history, "w") as f:
            f.write("#1700000000\nCALCULATE x = 1.\nQUIT.\nDESCRIBE x.\n")
        p = Prompt(self.home)
        os.write(p.fd, UP + b"\n")
        self.assertEqual(p.end(b""), 0)
        self.assertRegex(p.text(), r"\n +2  QUIT\.\n")
        self.assertNotRegex(p.text(), r"\n +3  DESCRIBE")

    def test_no_banner_without_a_terminal(self):
        run = subprocess.run([VELK], input=b"CALCULATE x = 1.\nQUIT.\nDESCRIBE x.\n", capture_output=True,
                             cwd=SOURCE, env={"HOME": self.home}, timeout=60)
        self.assertEqual(run.returncode, 0)
        out = run.stdout.decode()
        self.assertNotIn("Leave with", out)
        self.assertIn("QUIT.", out)
        self.assertNotIn("DESCRIBE", out)  # after QUIT nothing is read
        self.assertFalse(os.path.exists(self.history))


if __name__ == "__main__":
    VELK, SOURCE = os.path.abspath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
