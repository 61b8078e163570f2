"""One Wine server for the whole run, per Wine prefix: kept from the first Windows run on, stopped once
the run's Windows builds are done (or at the end) when this run started it and no one else's Wine
program is using the prefix."""

import concurrent.futures
import os
import threading

from .steps import RunStopped, Step

# A Windows build's emulator is cmake/run-wine WINE64 WINESERVER PREFIX (libc_probe_mingw_under_wine).
RUNNER = "run-wine"
# The processes a prefix's server starts for itself (wineboot's services), which are nobody's program.
SERVER_OWN = {"wineserver", "wineserver64", "services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
              "rpcss.exe", "explorer.exe", "conhost.exe", "tabtip.exe"}
# cmake/run-wine --keep-server: 0 when it started a server, 3 when one was running already.
STARTED = 0


def runs_under_wine(emulator):
    """Whether a build's emulator is cmake/run-wine."""
    return len(emulator) == 4 and os.path.basename(str(emulator[0])) == RUNNER


class Servers:
    def __init__(self):
        self.lock = threading.Lock()
        self.kept = {}  # prefix -> (the emulator's words, whether this run started its server)
        self.stopping = None

    def keep_beside(self, emulator):
        """keep() in a thread of its own, beside the run's other work: starting a server is mostly
        waiting. A run stopped meanwhile leaves it unstarted."""
        def keep():
            try:
                self.keep(emulator)
            except RunStopped:
                pass
        threading.Thread(target=keep).start()

    def keep(self, emulator):
        """Makes sure that the prefix of a Wine build's emulator has a server that outlives each run;
        nothing for another emulator."""
        if not runs_under_wine(emulator):
            return
        prefix = emulator[3]
        with self.lock:
            if prefix in self.kept:
                return
            step = Step("wine-server", [emulator[0], "--keep-server", *emulator[1:]], timeout=120)
            self.kept[prefix] = (emulator, step.status == STARTED)

    def stop_after(self, futures):
        """Stops the servers (stop()) in a thread of its own once every one of <futures> is done:
        the work of every library this run knows to run under Wine. A server a library kept later
        (one configured afresh) is stopped at the end."""
        if futures:
            self.stopping = threading.Thread(target=lambda: (concurrent.futures.wait(futures), self.stop()))
            self.stopping.start()

    def stop(self):
        """Stops the servers this run started, unless another program still uses the prefix (the
        early stop of stop_after first)."""
        if self.stopping is not None and self.stopping is not threading.current_thread():
            self.stopping.join()
        with self.lock:
            for prefix, (emulator, started) in self.kept.items():
                if started and not others_in(prefix):
                    Step("wine-server", [emulator[0], "--stop-server", *emulator[1:]], timeout=120,
                         stoppable=False)
            self.kept = {}


def others_in(prefix):
    """Whether a process other than the server's own runs in <prefix> (its WINEPREFIX)."""
    wanted = f"WINEPREFIX={prefix}".encode()
    for pid in (p for p in os.listdir("/proc") if p.isdigit()):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if name.lower() not in SERVER_OWN and int(pid) != os.getpid():
            return True
    return False
