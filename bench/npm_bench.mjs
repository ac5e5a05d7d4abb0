// The npm package's batch of a million addresses in Node.js, as a program
// calls it: the best of several runs of batch(1000000) on a module already
// made, in seconds of processor time (the machine is shared) and on the
// clock. Each run starts from a collected heap, as each run of macbatch-cli
// starts in a fresh process: the collector's work on the run's own million
// strings is counted, not the garbage an earlier run left. Then the floor under it that no module can go below: the same
// million lines, already made, decoded from their ASCII bytes and cut into strings
// as the package does. Prints "CPU WALL FLOOR"; bench/programs_bench.sh sets
// them against macbatch-cli.
//
// Usage: node --expose-gc npm_bench.mjs PACKAGE_FOLDER   (build/web/npm/package, what the tarball holds)
import {createRequire} from 'node:module';
import path from 'node:path';

const folder = process.argv[2];
if (!folder || typeof gc !== 'function') {
  console.error('usage: node --expose-gc npm_bench.mjs PACKAGE_FOLDER');
  process.exit(2);
}
const {createMacbatch} = createRequire(import.meta.url)(path.resolve(folder, 'index.cjs'));
const mb = await createMacbatch();
const count = 1000000;
let best = {cpu: Infinity, wall: Infinity};
for (let run = 0; run < 5; ++run) {
  gc();
  const cpu = process.cpuUsage();
  const started = performance.now();
  const addresses = mb.batch(count);
  const wall = (performance.now() - started) / 1000;
  const used = process.cpuUsage(cpu);
  if (addresses.length !== count) throw new Error(`${addresses.length} addresses, not ${count}`);
  best = {cpu: Math.min(best.cpu, (used.user + used.system) / 1e6), wall: Math.min(best.wall, wall)};
}

const bytes = new TextEncoder().encode(mb.batch(count).join('\n') + '\n');
let floor = Infinity;
for (let run = 0; run < 5; ++run) {
  gc();
  const cpu = process.cpuUsage();
  const text = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('latin1');
  const width = text.indexOf('\n') + 1;
  const lines = new Array(text.length / width);
  for (let i = 0, at = 0; at < text.length; ++i, at += width) lines[i] = text.substring(at, at + width - 1);
  const used = process.cpuUsage(cpu);
  if (lines.length !== count) throw new Error(`${lines.length} lines, not ${count}`);
  floor = Math.min(floor, (used.user + used.system) / 1e6);
}
console.log(best.cpu.toFixed(3), best.wall.toFixed(3), floor.toFixed(3));
