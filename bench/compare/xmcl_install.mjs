// @xmcl/installer's one-call install of the benchmark version from the local
// server: version profile, client jar, libraries, asset index and objects.
// Run on a complete install it checks every file and fetches nothing.
//   node xmcl_install.mjs <base-url> <minecraft-dir> <profile-url> <index-url>
import { install } from '@xmcl/installer';
import { Agent, interceptors } from 'undici';

const [base, dest, profileUrl, indexUrl] = process.argv.slice(2);
// One shared pool, twenty connections to the server: the same bound as the
// others. The installer reads the redirect history its own default agent
// keeps, so the pool gets the same redirect and retry steps.
const pool = new Agent({ connections: 20 });
const dispatcher = pool.compose(interceptors.retry(), interceptors.redirect({ maxRedirections: 5 }));
await install({ id: '1.20.1', url: profileUrl }, dest, {
  json: profileUrl,
  client: `${base}/versions/1.20.1/1.20.1.jar`,
  assetsIndexUrl: indexUrl,
  assetsHost: `${base}/assets/objects`,
  libraryHost: (library) => `${base}/libraries/${library.path}`,
  dispatcher,
});
await pool.close();
