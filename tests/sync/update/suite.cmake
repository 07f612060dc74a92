# Only POSIX permission bits tell who else may read the signing key. The
# patches of the other cases are made by running Debian's bsdiff, a Linux
# program: Wine starts it with Windows paths it cannot open and gives no
# handle to wait on.
set(suite_linux_tests
  "UpdateSigner.RefusesAKeyOthersCanReadUnlessToldToGoOn:Applier.*:SelfUpdate.*:EndToEnd.*:Bspatch.AppliesRealPatchesInAnyChunking:Bspatch.CorruptPatches:Bspatch.EndInsideHeaderOrFirstBlocksIsTheReadersError:Bspatch.SourceFailureBeforeTheExtraBlockIsPassedOnAndCorruptAfter:UpdateStall.SilentServiceEndsTheUpdateWithAClearError:UpdateStall.SlowButSteadyStreamFinishes")
