// An independent OAuth 2.0 authorization server for the launcher's
// authorization-code + PKCE exchange and its refresh-token grant, on
// 127.0.0.1 with a system-chosen port.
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

// Refresh tokens it gave out and not yet used; the mock itself takes any.
const refreshable = new Set();

function codeProblem(body) {
  const grant = authorized.get(body.code);
  authorized.delete(body.code);
  if (!grant) return 'unknown code';
  if (grant.method !== 'S256') return 'the authorization used no S256 challenge';
  if (!body.code_verifier) return 'code_verifier missing';
  if (body.client_id !== clientId || grant.clientId !== clientId) return 'wrong client_id';
  if (body.redirect_uri !== grant.redirectUri) return 'redirect_uri differs';
  return '';
}

function refreshProblem(body) {
  if (!refreshable.delete(body.refresh_token)) return 'unknown or used refresh token';
  if (body.client_id !== clientId) return 'wrong client_id';
  if (!(body.scope ?? '').split(' ').includes('XboxLive.signin')) return 'scope lacks XboxLive.signin';
  return '';
}

server.service.on('beforeResponse', (response, req) => {
  const body = req.body ?? {};
  let problem = '';
  if (body.grant_type === 'authorization_code') problem = codeProblem(body);
  else if (body.grant_type === 'refresh_token') problem = refreshProblem(body);
  else problem = 'grant_type must be authorization_code or refresh_token';
  if (problem) {
    response.statusCode = 400;
    response.body = { error: 'invalid_grant', error_description: problem };
  } else if (response.body.refresh_token) {
    refreshable.add(response.body.refresh_token);
  }
  process.stdout.write(
    JSON.stringify({ event: 'token', grant: body.grant_type, status: response.statusCode, problem }) + '\n',
  );
});

await server.issuer.keys.generate('RS256');
await server.start(0, '127.0.0.1');
process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');

process.stdin.resume();
process.stdin.on('end', async () => {
  await server.stop();
  process.exit(0);
});
