// minecraft-launcher-core's download steps, in the order its launch() runs
// them, without starting Java: version profile, native archives, the client
// jar (only when it is missing, as launch() does), libraries, then the asset
// index and objects. Hosts come from overrides.url; twenty sockets.
//   node mlc_install.cjs <base-url> <minecraft-dir>
const path = require('path');
const { EventEmitter } = require('events');
const Handler = require('minecraft-launcher-core/components/handler');
const fs = require('fs');

async function main() {
  const [base, dest] = process.argv.slice(2);
  const client = new EventEmitter();
  const root = path.resolve(dest);
  client.options = {
    root,
    os: 'linux',
    version: { number: '1.20.1', type: 'release' },
    overrides: {
      maxSockets: 20,
      url: { meta: base, resource: `${base}/assets/objects` },
    },
  };
  client.options.directory = path.join(root, 'versions', '1.20.1');
  client.options.mcPath = path.join(client.options.directory, '1.20.1.jar');
  fs.mkdirSync(root, { recursive: true });
  const handler = new Handler(client);
  await handler.getVersion();
  await handler.getNatives();
  if (!fs.existsSync(client.options.mcPath)) await handler.getJar();
  await handler.getClasses(null);
  await handler.getAssets();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
