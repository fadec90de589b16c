"""Runs Orca, the screen reader, for a program under test: the
accessibility bus, a speech server that speaks into a PulseAudio null sink,
and Orca itself with its debug output, which is the record of what it said.

The caller gives it a display and a private session bus (dbus-run-session);
everything else lives in the folder it is given and ends with it."""
import os
import re
import subprocess
import time

# Orca's debug output starts each entry with the time of day; an entry that
# holds a line break goes on on the next lines without one.
_ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - ", re.M)
_SPOKEN = re.compile(r"^SPEECH OUTPUT: '(.*)'(?: voice=\w+)?\s*(?:\{.*\}|\[.*\])?\s*$", re.S)


def plain(text):
    """An utterance as compared: Orca reads a focused text without its
    closing full stop, and ends what it presents itself with one."""
    return text.strip().rstrip("。.")


class ScreenReader:
    def __init__(self, folder):
        self.folder = folder
        self.debug_file = os.path.join(folder, "orca-debug.out")
        self.processes = []

    def _start(self, name, command, **options):
        log = open(os.path.join(self.folder, name + ".log"), "w")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, **options)
        self.processes.append(process)
        return process

    def start(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("no session bus: run under dbus-run-session")
        try:
            self._start_all()
        except BaseException:
            self.stop()
            raise

    def _start_all(self):
        self._start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # Speech goes to a sink that nobody hears; the record is Orca's.
        self._start("pulseaudio", ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                                   "--load=module-null-sink", "--load=module-native-protocol-unix",
                                   "--load=module-always-sink"])
        config = self._speech_folder()
        os.makedirs(config, exist_ok=True)
        # At level 5 the server logs every command of its clients.
        with open(os.path.join(config, "speechd.conf"), "w") as out:
            out.write('LogLevel 5\nLogDir "%s"\nAudioOutputMethod "pulse"\n'
                      'AddModule "espeak-ng" "sd_espeak-ng" "/etc/speech-dispatcher/modules/espeak-ng.conf"\n'
                      'DefaultModule espeak-ng\n' % config)
        self._wait_for(lambda: os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse", "native")),
                       "PulseAudio's socket", 10, required=False)
        self._start("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                          "--config-dir", config, "--log-dir", config])
        self._wait_for(lambda: os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher",
                                                           "speechd.sock")), "speech-dispatcher's socket", 15)
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        # Orca writes its debug output through a buffer; the customizations
        # it loads at its start make it write each line as it comes.
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as out:
            out.write("import orca.debug\n"
                      "if orca.debug.debugFile:\n"
                      "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        launcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private_orca.py")
        self._start("orca", ["/usr/bin/python3", launcher, "--debug-file", self.debug_file, "--user-prefs", prefs])
        self._wait_for(lambda: "Screen reader on." in self.spoken(), "Orca to start", 60)

    def _speech_folder(self):
        return os.path.join(self.folder, "speech-dispatcher")

    def speech_commands(self):
        """The commands that the speech server's clients sent it, as
        (client name, command) in order; a client is known by its socket."""
        names, commands = {}, []
        try:
            with open(os.path.join(self._speech_folder(), "speech-dispatcher.log"), encoding="utf-8",
                      errors="replace") as log:
                for line in log:
                    match = re.search(r"speechd:\s+(\d+):DATA:\|(.*)$", line)
                    if not match:
                        continue
                    client, command = match.group(1), match.group(2).strip()
                    named = re.match(r"SET SELF CLIENT_NAME \"?([^\"]*)\"?", command, re.I)
                    if named:
                        names[client] = named.group(1)
                    commands.append((names.get(client, client), command))
        except FileNotFoundError:
            pass
        return commands

    def stop(self):
        for process in reversed(self.processes):
            process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []

    def _wait_for(self, ready, what, seconds, required=True):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if ready():
                return True
            for process in self.processes:
                if process.poll() is not None and required:
                    raise RuntimeError("%s ended (status %s) while waiting for %s; see %s"
                                       % (process.args[0], process.returncode, what, self.folder))
            time.sleep(0.1)
        if required:
            raise RuntimeError("timed out waiting for %s" % what)
        return False

    def spoken(self):
        """Everything Orca has said so far, one utterance to an entry, in order."""
        try:
            with open(self.debug_file, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        starts = [match.end() for match in _ENTRY.finditer(text)]
        ends = [match.start() for match in _ENTRY.finditer(text)][1:] + [len(text)]
        utterances = []
        for start, end in zip(starts, ends):
            # Orca indents the lines after the first of an entry.
            entry = text[start:end].rstrip("\n").replace("\n" + " " * 18, "\n")
            match = _SPOKEN.match(entry)
            if match:
                utterances.append(match.group(1))
        return utterances

    def wait_until_said(self, wanted, after=0, seconds=20):
        """Waits until an utterance from index `after` on contains `wanted`;
        returns the index of the first that does."""
        found = []

        def said():
            for index, text in enumerate(self.spoken()[after:], after):
                if plain(wanted) in text:
                    found.append(index)
                    return True
            return False

        if not self._wait_for(said, "Orca to say %r" % wanted, seconds, required=False):
            return None
        return found[0]
