# cmake -DINPUT=<file> -DOUTPUT=<file> -P sha256_file.cmake: writes the
# SHA-256 of INPUT (64 hexadecimal digits) into OUTPUT.
file(SHA256 ${INPUT} digest)
file(WRITE ${OUTPUT} ${digest})
