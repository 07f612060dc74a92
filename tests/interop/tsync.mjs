// Loads the sync service's schema with proto-loader, independently of the
// launcher's generated C++ code.
import grpc from '@grpc/grpc-js';
import protoLoader from '@grpc/proto-loader';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
export const protoPath = path.join(here, '..', '..', 'proto', 'tsync.proto');

const definition = protoLoader.loadSync(protoPath, {
  keepCase: true,
  longs: String,
  enums: String,
  bytes: Buffer,
  defaults: true,
});
export const pb = grpc.loadPackageDefinition(definition).pb;
export { grpc };
