// Compiled as part of the auth layer: the net layer beneath it is in reach.
#include "net/request.hpp"
