// `make serve`: on the loopback address alone by default; with a host, over
// HTTPS to the whole network, with a self-signed certificate for that host
// that openssl makes on first use and the server keeps.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { get as getHttp } from 'node:http';
import { get as getHttps } from 'node:https';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { repoRoot, siteDir } from './browser.mjs';

// Starts scripts/serve-web and gives its address once it says it is serving.
function startServing(args, env) {
  const server = spawn(join(repoRoot, 'scripts/serve-web'), args, { env: { ...process.env, ...env } });
  let said = '';
  const address = new Promise((done, fail) => {
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const m = / at (https?:\/\/\S+)/.exec(said);
      if (m) done(m[1]);
    });
    server.stderr.on('data', (chunk) => { said += chunk; });
    server.on('exit', (code) => fail(new Error(`serve-web ended (${code}): ${said}`)));
  });
  return { server, address, said: () => said };
}

function fetchOnce(get, url, options = {}) {
  return new Promise((done, fail) => {
    get(url, options, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => done({ status: res.statusCode, type: res.headers['content-type'], body }));
    }).on('error', fail);
  });
}

describe('make serve', () => {
  it('serves on the loopback address alone by default', async () => {
    const { server, address } = startServing([siteDir, '0'], {});
    try {
      const url = await address;
      assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
      const page = await fetchOnce(getHttp, url);
      assert.equal(page.status, 200);
      const worker = await fetchOnce(getHttp, `${url}sw.js`);
      assert.match(worker.type, /javascript/);
    } finally {
      server.kill();
    }
  });

  it('serves over HTTPS with a certificate made by openssl for the host given, and keeps it', async () => {
    const tls = mkdtempSync(join(tmpdir(), 'lajur-tls-'));
    try {
      const first = startServing(['--host', 'localhost', siteDir, '0'], { LAJUR_TLS_DIR: tls });
      const url = await first.address;
      assert.match(url, /^https:\/\/localhost:\d+\/$/);
      assert.match(first.said(), /made a certificate for localhost/);
      const cert = join(tls, 'localhost/cert.pem');
      assert.ok(existsSync(cert));
      const text = execFileSync('openssl', ['x509', '-in', cert, '-noout', '-text']).toString();
      assert.match(text, /DNS:localhost/);
      assert.match(text, /CA:TRUE/, 'a phone can be told to trust it as an authority');
      // Trusted as it is, the page comes over HTTPS, on every address of the machine.
      const port = new URL(url).port;
      const page = await fetchOnce(getHttps, `https://127.0.0.1:${port}/`, { ca: readFileSync(cert), servername: 'localhost' });
      assert.equal(page.status, 200);
      assert.match(page.body, /<canvas id="canvas"/);
      first.server.kill();
      // The second time it is kept, not made again.
      const second = startServing(['--host', 'localhost', siteDir, '0'], { LAJUR_TLS_DIR: tls });
      await second.address;
      assert.doesNotMatch(second.said(), /made a certificate/);
      second.server.kill();
    } finally {
      rmSync(tls, { recursive: true, force: true });
    }
  });
});
