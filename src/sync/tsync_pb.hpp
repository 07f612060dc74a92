// The sync service's generated messages (namespace pb) and gRPC stubs.
#pragma once

#include "zuvarirevozad/pkg/tsync/pb/tsync.grpc.pb.h"
#include "zuvarirevozad/pkg/tsync/pb/tsync.pb.h"
