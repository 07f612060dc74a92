# Linux's alone: mingw-w64's std::filesystem cannot make the links these
# cases put where a part, a final name or a folder of the game is to go, and
# the texts of failed creations are the POSIX ones.
set(suite_linux_tests
  "DownloadScheduler.ALinkInsideABaseFolderIsNotWrittenThrough:PartWriter.ALinkAtThePartsNameIsReplacedAndItsTargetKept:PartWriter.CreateFailuresNameThePathAndLeaveWhatIsThere:FetchVerified.ALinkAtTheFinalNameIsReplacedNotWrittenThrough:FetchVerified.ALinkBelowTheRootIsNeverWrittenOrRemovedThrough")
