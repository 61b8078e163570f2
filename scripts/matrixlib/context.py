"""What every library's worker shares in one run: where things go, how long to wait, the run's block of
each record, and what the run asks once (the package database, the Wine servers, the compilers'
versions, the toolchain checks' kept answers)."""

import datetime

from . import registry, wine
from .compiler_versions import CompilerVersions
from .describe import PackageVersions, Relative, host_machine, source_revision
from .toolchain_checks import ToolchainChecks


class Context:
    def __init__(self, source, arguments, jobs_per_build=None):
        self.source = source
        self.jobs_per_build = jobs_per_build
        self.prefixes = arguments.prefixes
        self.build_root = arguments.build_root
        self.out = arguments.out
        self.timeout = arguments.timeout
        self.relative = Relative(arguments.build_root, source)
        # Every registered library's packages, so that the package database is asked once.
        self.packages = PackageVersions(package for entry in registry.libraries(source)
                                        for package in entry["debian_packages"])
        self.wine = wine.Servers()
        self.compiler_versions = CompilerVersions(arguments.build_root)
        self.toolchain_checks = ToolchainChecks(arguments.build_root, source)
        self.run = {"date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
                    "host": host_machine(), "source_revision": source_revision(source)}
