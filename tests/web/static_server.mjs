// A small static file server for the built page: on the loopback address
// alone, or, given a host and a certificate, over HTTPS to the whole
// network. The browser tests and the web benchmark start it in-process;
// scripts/serve-web runs it from the command line:
//   node tests/web/static_server.mjs DIR [PORT] [--host NAME --key FILE --cert FILE]
import { createServer } from 'node:http';
import { createServer as createSecureServer } from 'node:https';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.ogg': 'audio/ogg',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

// A file with a gzip form beside it (<file>.gz, made by the web build) is sent
// in that form to a client that accepts it, as a static host would.
function compressedForm(file, req) {
  if (!/\bgzip\b/.test(req.headers['accept-encoding'] || '')) return null;
  try {
    const info = statSync(file + '.gz');
    return info.isFile() ? { file: file + '.gz', size: info.size } : null;
  } catch {
    return null;
  }
}

// Resolves to { url, close(), served } once listening; `served` counts the
// bytes of each path sent over the wire. With `tls` ({ host, key, cert }) it
// answers HTTPS on every address of the machine, as https://host:port/.
export function serve(dir, port = 0, tls = null) {
  const root = resolve(dir);
  const served = new Map();
  const answer = (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    let size = -1;
    try {
      if (file === root || file.startsWith(root + sep)) {
        const info = statSync(file);
        if (info.isFile()) size = info.size;
      }
    } catch {
      size = -1;
    }
    if (size < 0) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const gz = compressedForm(file, req);
    const sent = gz || { file, size };
    res.writeHead(200, {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': sent.size,
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
      ...(gz ? { 'Content-Encoding': 'gzip' } : {}),
    });
    served.set(path, (served.get(path) || 0) + sent.size);
    if (req.method === 'HEAD') res.end();
    else createReadStream(sent.file).pipe(res);
  };
  const server = tls ? createSecureServer({ key: tls.key, cert: tls.cert }, answer) : createServer(answer);
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, tls ? '0.0.0.0' : '127.0.0.1', () => {
      const { port: bound } = server.address();
      done({
        url: tls ? `https://${tls.host}:${bound}/` : `http://127.0.0.1:${bound}/`,
        served,
        close: () => new Promise((closed) => { server.closeAllConnections?.(); server.close(closed); }),
      });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const plain = [], named = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    if (argv[i].startsWith('--')) named[argv[i].slice(2)] = argv[++i];
    else plain.push(argv[i]);
  }
  const [dir, port] = plain;
  const secure = named.host !== undefined;
  if (!dir || (secure && !(named.key && named.cert))) {
    console.error('usage: node static_server.mjs DIR [PORT] [--host NAME --key FILE --cert FILE]');
    process.exit(2);
  }
  const tls = secure ? { host: named.host, key: readFileSync(named.key), cert: readFileSync(named.cert) } : null;
  const site = await serve(dir, Number(port ?? 8080), tls);
  console.log(`serving ${resolve(dir)} at ${site.url} (Ctrl-C stops)`);
}
