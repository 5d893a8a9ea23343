// Serves a built interface folder on loopback the way the host does: the entry page for unknown
// paths (screens live in the fragment), the right MIME types (application/wasm for the engine)
// and, when asked, the host's content-security policy on HTML. Used by the run command without a
// display, the end-to-end tests and the benchmarks.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

// An origin goes into the policy verbatim: after the URL parser's reduction it may still hold a
// ';' (which would end the directive) or a '*' (a wildcard), so only plain host names, IPv4 and
// bracketed IPv6 addresses with an optional port get through.
const PLAIN_ORIGIN = /^https?:\/\/([a-z0-9.-]+|\[[0-9a-f:.]+\])(:[0-9]+)?$/;

/**
 * The recommendation endpoints' origins named in STORVANE_AI_ORIGINS: http(s) addresses
 * separated by spaces or commas, each reduced to its origin. Throws on anything else.
 */
export function parseAiOrigins(text = '') {
  const origins = [];
  for (const entry of text.split(/[\s,]+/).filter(Boolean)) {
    let url;
    try {
      url = new URL(entry);
    } catch {
      throw new Error(`STORVANE_AI_ORIGINS: "${entry}" is not a web address`);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:')
      throw new Error(`STORVANE_AI_ORIGINS: "${entry}" is not an http or https address`);
    if (!PLAIN_ORIGIN.test(url.origin))
      throw new Error(`STORVANE_AI_ORIGINS: "${entry}" does not name a plain host (no wildcards or separators)`);
    if (!origins.includes(url.origin)) origins.push(url.origin);
  }
  return origins;
}

/** The host's policy; `aiOrigins` (already checked by parseAiOrigins) may also be connected to. */
export function contentSecurityPolicy(ratesOrigin = 'https://open.er-api.com', aiOrigins = []) {
  return [
    "default-src 'self'",
    // The hash admits the one inline script a hidden print frame runs (ui/src/platform/print.ts).
    "script-src 'self' 'wasm-unsafe-eval' 'sha256-3zO7ERQ2s5+geBfXpuofsmrEtEQpetvX4D+d6WcZ+To='",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    ["connect-src 'self'", ratesOrigin, ...aiOrigins].join(' '),
    "font-src 'self' data:",
  ].join('; ');
}

/**
 * Resolves with the listening server; `policy` adds the content-security policy to HTML, naming
 * `ratesOrigin` (the public service unless a test build uses its mock) and `aiOrigins`.
 * `isolated` makes the pages cross-origin isolated, for the benchmarks: only such a page has a
 * clock finer than a tenth of a millisecond in Chromium.
 */
export function serveWeb(
  root,
  { port = 0, host = '127.0.0.1', policy = false, ratesOrigin = undefined, aiOrigins = [], isolated = false } = {},
) {
  const base = resolve(root);
  const csp = policy ? contentSecurityPolicy(ratesOrigin, aiOrigins) : null;
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      if ((await stat(file).catch(() => null))?.isFile() !== true) file = join(base, 'index.html');
      const body = await readFile(file);
      const type = TYPES[extname(file)] ?? 'application/octet-stream';
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
      if (csp && type.startsWith('text/html')) headers['Content-Security-Policy'] = csp;
      if (isolated) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      res.writeHead(200, headers).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(port, host, () => ok(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root = 'build/web', port = '5180'] = process.argv.slice(2);
  // A browser page may only reach the recommendation endpoint if whoever serves it names it.
  let aiOrigins;
  try {
    aiOrigins = parseAiOrigins(process.env.STORVANE_AI_ORIGINS);
  } catch (error) {
    console.error(error.message);
    process.exit(2);
  }
  const server = await serveWeb(root, { port: Number(port), policy: true, aiOrigins });
  console.log(`Storvane is served at http://127.0.0.1:${server.address().port}/`);
  if (aiOrigins.length > 0) console.log(`Recommendation endpoints admitted: ${aiOrigins.join(' ')}`);
}
