// An independent OAuth 2.0 authorization server for the launcher's
// authorization-code + PKCE exchange, on 127.0.0.1 with a system-chosen port.
// Usage: node server.mjs <client id>
// Prints one JSON line {"port": N} once listening, then one line per token
// request it answered; ends when its standard input closes.
import { OAuth2Server } from 'oauth2-mock-server';

const clientId = process.argv[2] ?? '';
const server = new OAuth2Server(undefined, undefined, {
  endpoints: {
    authorize: '/consumers/oauth2/v2.0/authorize',
    token: '/consumers/oauth2/v2.0/token',
  },
});

// The mock checks the verifier against the challenge; these checks add what
// it leaves to the caller: the challenge method, the client and the redirect.
const authorized = new Map();
server.service.on('beforeAuthorizeRedirect', (redirect, req) => {
  const query = new URL(req.url, 'http://127.0.0.1').searchParams;
  const code = redirect.url.searchParams.get('code');
  if (code) {
    authorized.set(code, {
      clientId: query.get('client_id'),
      redirectUri: query.get('redirect_uri'),
      method: query.get('code_challenge_method'),
    });
  }
});

server.service.on('beforeResponse', (response, req) => {
  const body = req.body ?? {};
  const grant = authorized.get(body.code);
  authorized.delete(body.code);
  let problem = '';
  if (body.grant_type !== 'authorization_code') problem = 'grant_type must be authorization_code';
  else if (!grant) problem = 'unknown code';
  else if (grant.method !== 'S256') problem = 'the authorization used no S256 challenge';
  else if (!body.code_verifier) problem = 'code_verifier missing';
  else if (body.client_id !== clientId || grant.clientId !== clientId) problem = 'wrong client_id';
  else if (body.redirect_uri !== grant.redirectUri) problem = 'redirect_uri differs';
  if (problem) {
    response.statusCode = 400;
    response.body = { error: 'invalid_grant', error_description: problem };
  }
  process.stdout.write(JSON.stringify({ event: 'token', status: response.statusCode, problem }) + '\n');
});

await server.issuer.keys.generate('RS256');
await server.start(0, '127.0.0.1');
process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');

process.stdin.resume();
process.stdin.on('end', async () => {
  await server.stop();
  process.exit(0);
});
