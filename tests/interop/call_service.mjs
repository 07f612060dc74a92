// Calls all six methods of a running sync service (the demo world's) and
// prints what it got as one JSON document.
//   node call_service.mjs 127.0.0.1:29145
import crypto from 'node:crypto';
import { grpc, pb } from './tsync.mjs';

const target = process.argv[2] ?? '127.0.0.1:29145';
const client = new pb.TSync(target, grpc.credentials.createInsecure());
const deadline = () => new Date(Date.now() + 20000);

const unary = (method, request) =>
  new Promise((resolve, reject) =>
    client[method](request, { deadline: deadline() }, (err, res) => (err ? reject(err) : resolve(res))),
  );

const stream = (method, request) =>
  new Promise((resolve) => {
    const chunks = [];
    const call = client[method](request, { deadline: deadline() });
    call.on('data', (d) => chunks.push(d.buff));
    call.on('error', (err) => resolve({ code: grpc.status[err.code], details: err.details, chunks }));
    call.on('end', () => resolve({ code: 'OK', chunks }));
  });

const version = (v) => (v ? `${v.major}.${v.minor}.${v.patch}` : null);
const hex = (b) => Buffer.from(b).toString('hex');

const out = { modpacks: [], manifests: {}, players: {} };
const list = await unary('ListModpacks', {});
for (const m of list.modpacks) {
  out.modpacks.push({
    id: m.modpack?.id,
    name: m.name,
    launcher: m.launcher,
    hidden: m.hidden,
    icon: m.icon.slice(0, 22),
    modpackVersion: version(m.modpack_version),
    minecraftVersion: version(m.minecraft_version),
    loaderVersion: version(m.loader_version),
  });
  const manifest = await unary('GetManifest', { id: m.modpack.id });
  const files = [];
  for (const f of manifest.files) {
    const got = await stream('DownloadFile', f.file);
    const body = Buffer.concat(got.chunks);
    files.push({
      uri: f.file.uri,
      modpack: f.file.modpack,
      kind: f.kind,
      size: f.file.size,
      sha1: hex(f.file.sha1),
      downloaded: { code: got.code, chunks: got.chunks.length, size: body.length, sha1: crypto.createHash('sha1').update(body).digest('hex') },
    });
  }
  out.manifests[m.modpack.id] = { name: manifest.modpack?.name, files };
  out.players[m.modpack.id] = await unary('ListPlayers', { id: m.modpack.id });
}
const missing = await stream('DownloadFile', { modpack: list.modpacks[0]?.modpack?.id ?? '', uri: '../modpacks.json' });
out.refused = { code: missing.code, details: missing.details };
out.hasUpdate = await unary('HasUpdate', { version: { major: 0, minor: 1, patch: 86 }, platform: 'Windows' });
const update = await stream('GetUpdate', { from: { major: 0, minor: 1, patch: 86 }, platform: 'Windows' });
out.getUpdate = { code: update.code };
client.close();
process.stdout.write(JSON.stringify(out) + '\n');
