# Only POSIX permission bits tell who else may read the signing key.
set(suite_linux_tests "UpdateSigner.RefusesAKeyOthersCanReadUnlessToldToGoOn")
