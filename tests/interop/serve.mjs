// A sync service made with grpc-js, serving ListModpacks and DownloadFile to
// the launcher's client. Prints "PORT <n>" once listening on 127.0.0.1; ends
// when its standard input closes.
//
// DownloadFile serves:
//   "data/pattern.bin"  100000 bytes (byte i = (i * 7 + 3) % 251) in chunks of 7000,
//                       preceded by one empty chunk
//   "data/empty.bin"    no chunks at all
//   "data/broken.bin"   two chunks of 1000 bytes, then status DATA_LOSS
// and NOT_FOUND for anything else.
import { grpc, pb } from './tsync.mjs';

const pattern = Buffer.alloc(100000);
for (let i = 0; i < pattern.length; i++) pattern[i] = (i * 7 + 3) % 251;

const modpacks = [
  {
    modpack: { id: 'node-vanilla' },
    name: 'Node Vanilla',
    description: 'served by grpc-js',
    icon: 'http://127.0.0.1/icon.png',
    launcher: 'Vanilla',
    modpack_version: { major: 1, minor: 2, patch: 3 },
    minecraft_version: { major: 1, minor: 20, patch: 1 },
    hidden: false,
  },
  {
    modpack: { id: 'node-fabric' },
    name: 'Node Fabric',
    launcher: 'Fabric',
    modpack_version: { major: -1, minor: 0, patch: 7 },
    minecraft_version: { major: 1, minor: 19, patch: 4 },
    loader_version: { major: 0, minor: 14, patch: 19 },
    hidden: true,
  },
];

const server = new grpc.Server();
server.addService(pb.TSync.service, {
  ListModpacks: (_call, callback) => callback(null, { modpacks }),
  DownloadFile: (call) => {
    const { uri } = call.request;
    if (uri === 'data/pattern.bin') {
      call.write({ buff: Buffer.alloc(0) });
      for (let at = 0; at < pattern.length; at += 7000) call.write({ buff: pattern.subarray(at, at + 7000) });
      call.end();
    } else if (uri === 'data/empty.bin') {
      call.end();
    } else if (uri === 'data/broken.bin') {
      call.write({ buff: Buffer.alloc(1000, 1) });
      call.write({ buff: Buffer.alloc(1000, 2) });
      call.emit('error', { code: grpc.status.DATA_LOSS, details: 'broken on purpose' });
    } else {
      call.emit('error', { code: grpc.status.NOT_FOUND, details: `no file ${uri}` });
    }
  },
});

server.bindAsync('127.0.0.1:0', grpc.ServerCredentials.createInsecure(), (err, port) => {
  if (err) {
    console.error(err);
    process.exit(1);
  }
  process.stdout.write(`PORT ${port}\n`);
});

process.stdin.resume();
process.stdin.on('end', () => server.tryShutdown(() => process.exit(0)));
