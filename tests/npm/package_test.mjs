// The npm package as installed from its tarball (npm_test.sh): its entries for
// import and require, its batches against macbatch-cli's bytes, its shards,
// its errors and its type declarations.
import assert from 'node:assert/strict';
import {execFile, execFileSync, spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {promisify} from 'node:util';
import {after, before, describe, it} from 'node:test';

const project = process.env.MACBATCH_PROJECT;
const cliPath = process.env.MACBATCH_CLI;
assert.ok(project && cliPath, 'run by npm_test.sh, which sets MACBATCH_PROJECT and MACBATCH_CLI');

const cli = (...args) => execFileSync(cliPath, args, {maxBuffer: 1 << 28}).toString();
// What macbatch-cli says on standard error for these arguments, without its name and the option's.
function cliError(...args) {
  const done = spawnSync(cliPath, args);
  assert.notEqual(done.status, 0, `macbatch-cli ${args.join(' ')} should fail`);
  return done.stderr.toString().split('\n')[0].replace(/^macbatch-cli: error: (--[a-z-]+: )?/, '');
}
const lines = (text) => (text === '' ? [] : text.slice(0, -1).split('\n'));

const entries = {
  import: async () => import(path.join(project, 'imported.mjs')),
  require: async () => createRequire(path.join(project, 'package.json'))('./required.cjs'),
};
let mb;
before(async () => {
  mb = await (await entries.import()).createMacbatch();
});

describe('each entry', () => {
  for (const [name, load] of Object.entries(entries)) {
    it(`${name} gives createMacbatch, whose batch is macbatch-cli's`, async () => {
      const {createMacbatch} = await load();
      const made = await createMacbatch();
      assert.deepEqual(made.batch(20, {seed: 42}), lines(cli('-n', '20', '--seed', '42')));
    });
  }
});

describe('batch', () => {
  const excluded = lines(cli('-n', '30', '--seed', '3')).slice(0, 30);
  const cases = [
    {options: {seed: 1}, args: ['--seed', '1'], count: 100000},
    {options: {seed: '18446744073709551615', pool: 'local', format: 'dot', lower: true},
     args: ['--seed', '18446744073709551615', '--local', '--format', 'dot', '--lower']},
    {options: {seed: 5n, pool: {vendor: 'raspberry pi'}, format: 'hyphen'},
     args: ['--seed', '5', '--vendor', 'raspberry pi', '--format', 'hyphen']},
    {options: {seed: 9, pool: {prefixes: ['00:11:22', '70:B3:D5:12:30:00/36']}, format: 'bare'},
     args: ['--seed', '9', '--oui', '00:11:22', '--block', '70:B3:D5:12:30:00/36', '--format', 'bare']},
    {options: {seed: 3, exclude: excluded}, args: ['--seed', '3', '--exclude', 'EXCLUDED']},
    {options: {seed: 8, distinct: false, pool: {prefixes: '00:11:22:33:44:00/44'}},
     args: ['--seed', '8', '--allow-duplicates', '--block', '00:11:22:33:44:00/44']},
    {options: {seed: 11, shard: '3/4'}, args: ['--seed', '11', '--shard', '3/4']},
    {options: {seed: 11, shard: [3, 4]}, args: ['--seed', '11', '--shard', '3/4']},
  ];
  const folder = mkdtempSync(path.join(tmpdir(), 'macbatch-npm-'));
  const exclusions = path.join(folder, 'excluded.txt');
  writeFileSync(exclusions, excluded.join('\n') + '\n');
  for (const {options, args, count = 40} of cases) {
    it(`${JSON.stringify(options, (k, v) => (typeof v === 'bigint' ? `${v}n` : v))} gives macbatch-cli's addresses`,
       () => {
         const expected = cli('-n', String(count), ...args.map((arg) => (arg === 'EXCLUDED' ? exclusions : arg)));
         assert.equal(mb.batch(count, options).join('\n') + '\n', expected);
       });
  }
  it('text() gives the command line\'s layouts byte for byte', () => {
    assert.equal(mb.text(5, {seed: 4, joined: true, separator: ';'}), cli('-n', '5', '--seed', '4', '--joined', ';'));
    assert.equal(mb.text(5, {seed: 4, json: true}), cli('-n', '5', '--seed', '4', '--json'));
    assert.equal(mb.text(5, {seed: 4, showVendor: true, crlf: true}),
                 cli('-n', '5', '--seed', '4', '--show-vendor', '--crlf'));
  });
  it('no count is no batch', () => assert.deepEqual(mb.batch(0, {seed: 1}), []));
  it('reads only the options\' own properties, each once', () => {
    // Set on Object.prototype by some other script, a seed would make every unseeded batch the same.
    Object.prototype.seed = 7;
    Object.prototype.shard = '1/2';
    Object.prototype.vendor = 'raspberry pi';
    try {
      assert.notDeepEqual(mb.batch(5), mb.batch(5));
      assert.equal(mb.batch(5, {pool: {prefixes: '00:11:22'}, seed: 2}).join('\n') + '\n',
                   cli('-n', '5', '--seed', '2', '--oui', '00:11:22'));
    } finally {
      delete Object.prototype.seed;
      delete Object.prototype.shard;
      delete Object.prototype.vendor;
    }
    let reads = 0;
    const seedTwice = {get seed() { reads += 1; return reads === 1 ? 1 : 'no seed'; }};
    assert.equal(mb.batch(5, seedTwice).join('\n') + '\n', cli('-n', '5', '--seed', '1'));
    assert.equal(reads, 1);
  });
  after(() => rmSync(folder, {recursive: true, force: true}));
});

describe('shards', () => {
  it('of one seed are disjoint and together the unsharded batch, place by place', () => {
    const shards = 8;
    const each = 500;
    const pool = {prefixes: ['00:11:22:33:00:00/36']};
    const whole = mb.batch(shards * each, {seed: 21, pool});
    const seen = new Set();
    for (let k = 1; k <= shards; ++k) {
      const part = mb.batch(each, {seed: 21, pool, shard: `${k}/${shards}`});
      part.forEach((address, i) => assert.equal(address, whole[k - 1 + i * shards]));
      for (const address of part) {
        assert.ok(!seen.has(address), `${address} in two shards`);
        seen.add(address);
      }
    }
    assert.equal(seen.size, whole.length);
  });
});

describe('errors', () => {
  // Each is thrown as an Error with the command line's own words.
  const cases = [
    {count: 20000000, options: {seed: 1, pool: {prefixes: '00:11:22'}}, args: ['--oui', '00:11:22', '--seed', '1']},
    {count: 3, options: {pool: {vendor: 'no such maker at all'}}, args: ['--vendor', 'no such maker at all']},
    {count: 3, options: {shard: '1/2'}, args: ['--shard', '1/2']},
    {count: 3, options: {seed: 1, shard: '3/2'}, args: ['--seed', '1', '--shard', '3/2']},
    {count: 3, options: {seed: 1, shard: '1/2', distinct: false}, args: ['--seed', '1', '--shard', '1/2',
                                                                         '--allow-duplicates']},
    {count: 9, options: {seed: 1, shard: '1/2', pool: {prefixes: '00:11:22:33:44:F0/44'}},
     args: ['--seed', '1', '--shard', '1/2', '--block', '00:11:22:33:44:F0/44']},
  ];
  for (const {count, options, args} of cases) {
    it(`${JSON.stringify(options)}, count ${count}`, () => {
      const expected = cliError('-n', String(count), ...args);
      assert.throws(() => mb.batch(count, options), (error) => {
        assert.ok(error instanceof Error);
        assert.ok(error instanceof mb.MacbatchError);
        assert.equal(error.message, expected);
        return true;
      });
    });
  }
  it('an option batch() does not know is refused, not dropped', () => {
    assert.throws(() => mb.batch(3, {sed: 1}), {name: 'MacbatchError', field: 'sed'});
    assert.throws(() => mb.batch(3, {seed: 1, json: true}), {name: 'MacbatchError', field: 'json'});
    assert.throws(() => mb.batch(undefined), {name: 'MacbatchError', field: 'count'});
  });
  it('a text that is no address, as --lookup words it', () => {
    assert.throws(() => mb.lookup('00:1B:63:84:45'), {message: cliError('--lookup', '00:1B:63:84:45')});
  });
});

describe('lookup', () => {
  it('names the owner and its block as --lookup and --list-vendors do, or null', () => {
    for (const address of ['00:1B:63:84:45:E6', '28:cd:c1:04:73:e9', '70-B3-D5-12-30-01']) {
      const owner = mb.lookup(address);
      assert.equal(owner.organisation, cli('--lookup', address).split('\t')[1].trimEnd());
      assert.ok(cli('--list-vendors', owner.organisation).split('\n').includes(`${owner.block}\t${owner.organisation}`));
    }
    for (const address of ['02:00:00:00:00:01', '01:00:5E:00:00:01', 'FF:FF:FF:FF:FF:FF']) {
      assert.equal(mb.lookup(address), null, address);
    }
  });
});

describe('in a browser', () => {
  const chromium = '/usr/bin/chromium';
  const found = spawnSync(chromium, ['--version']).status === 0;
  it('the ES module fetches its WebAssembly from beside itself and gives macbatch-cli\'s batch',
     {skip: !found && 'no chromium'}, async () => {
       // The project's folder over HTTP on 127.0.0.1, the package found through an import map.
       writeFileSync(path.join(project, 'page.html'), `<!doctype html>
<script type="importmap">{"imports": {"macbatch": "./node_modules/macbatch/browser.mjs"}}</script>
<pre id="answer"></pre>
<script type="module">
import {createMacbatch} from 'macbatch';
const answer = document.getElementById('answer');
try {
  const mb = await createMacbatch();
  answer.textContent = JSON.stringify({batch: mb.batch(25, {seed: 6, shard: '2/3'}), owner: mb.lookup('00:1B:63:84:45:E6')});
} catch (error) {
  answer.textContent = JSON.stringify({error: String(error)});
}
</script>
`);
       const types = {'.html': 'text/html', '.mjs': 'text/javascript', '.wasm': 'application/wasm'};
       const server = createServer((request, response) => {
         const file = path.join(project, decodeURIComponent(new URL(request.url, 'http://x').pathname));
         try {
           const body = readFileSync(file);
           response.writeHead(200, {'content-type': types[path.extname(file)] || 'application/octet-stream'});
           response.end(body);
         } catch {
           response.writeHead(404).end();
         }
       });
       await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
       const profile = mkdtempSync(path.join(tmpdir(), 'macbatch-npm-browser-'));
       try {
         const {stdout} = await promisify(execFile)(chromium, [
           '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
           // Nothing leaves the machine: every request but 127.0.0.1's goes nowhere.
           '--proxy-server=127.0.0.1:9', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
           '--virtual-time-budget=30000', '--dump-dom', `http://127.0.0.1:${server.address().port}/page.html`,
         ], {timeout: 120000, maxBuffer: 1 << 24});
         const shown = JSON.parse(/<pre id="answer">(.*)<\/pre>/s.exec(stdout)[1].replace(/&amp;/g, '&'));
         assert.deepEqual(shown, {batch: lines(cli('-n', '25', '--seed', '6', '--shard', '2/3')),
                                  owner: {organisation: 'Apple, Inc.', block: '00:1B:63/24'}});
       } finally {
         server.close();
         rmSync(profile, {recursive: true, force: true});
       }
     });
});

describe('index.d.ts', () => {
  const tsc = spawnSync('tsc', ['--version']).status === 0;
  it('types a program that uses every method, and refuses a wrong call', {skip: !tsc && 'no tsc on PATH'}, () => {
    // tsc fails on an expected error that does not come, so one run checks both.
    writeFileSync(path.join(project, 'typed.mts'), `import {createMacbatch, Macbatch, Owner} from 'macbatch';
const mb: Macbatch = await createMacbatch();
const addresses: string[] = mb.batch(10, {seed: 1n, pool: {vendor: 'intel'}, shard: [1, 4], format: 'dot'});
const text: string = mb.text('10', {joined: true, separator: ';', exclude: addresses});
const configured: string = mb.text(2, {seed: 1, template: '{mac} {x}\\n', set: {x: 'y'}}) +
                          mb.text(2, {seed: 1, template: '{mac} {x}\\n', set: ['x=y']});
const owner: Owner | null = mb.lookup(addresses[0]);
const blocks: string[] = mb.vendors(owner ? owner.organisation : 'intel');
try { mb.batch(1); } catch (error) { if (error instanceof mb.MacbatchError) console.log(error.field); }
// @ts-expect-error: no such format
mb.batch(10, {format: 'colons'});
// @ts-expect-error: lookup gives no string
const wrong: string = mb.lookup('00:1B:63:84:45:E6');
export {text, configured, blocks, wrong};
`);
    const checked = spawnSync('tsc', ['--noEmit', '--strict', '--target', 'es2022', '--module', 'node16',
                                      '--moduleResolution', 'node16', 'typed.mts'], {cwd: project});
    assert.equal(checked.status, 0, checked.stdout.toString());
  });
});
