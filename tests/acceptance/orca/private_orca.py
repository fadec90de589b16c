#!/usr/bin/env python3
"""Starts Debian's Orca for one test run without touching any other Orca.

Orca refuses to start while another Orca of the same user runs anywhere on
the machine, and with --replace it kills them all; a test must neither
fail because of a reader's own screen reader (or another test run) nor end
it. This runs Orca's own launcher with those two checks left out and under
a process name of its own. The arguments are Orca's."""
import runpy
import sys

launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
main = launcher["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: False
sys.argv = ["orca"] + sys.argv[1:]
sys.exit(main())
