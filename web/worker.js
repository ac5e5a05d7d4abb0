// The page's generator, off the page's thread: batches in steps with
// progress, the downloads in each file type, the lookup and the vendor search.
// In the single-file page this text follows the module and its WebAssembly
// (as base64) in one blob; hosted, it loads macbatch.js beside it.
/* global createMacbatch, importScripts */
if (typeof createMacbatch === 'undefined') importScripts('macbatch.js');

function wasmOptions() {
  if (typeof self.macbatchWasmBase64 !== 'string') return {};
  const text = atob(self.macbatchWasmBase64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return {wasmBinary: bytes};
}

const ready = createMacbatch(wasmOptions());
const stepSize = 1 << 16;
let current = null;  // the last batch: its run and the options it was made with

// ADDRESS<TAB>ORGANISATION lines as CSV with a header, each field quoted where it must be.
function csvOf(bytes) {
  const quoted = (field) => (/[",\r\n]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field);
  const rows = ['address,organisation'];
  for (const line of new TextDecoder().decode(bytes).split('\n')) {
    if (line === '') continue;
    const tab = line.indexOf('\t');
    rows.push(`${line.slice(0, tab)},${quoted(line.slice(tab + 1))}`);
  }
  return new TextEncoder().encode(rows.join('\r\n') + '\r\n');
}

function generate(mb, message) {
  if (current) current.run.close();
  current = null;
  let run;
  try {
    run = mb.start(message.options);
  } catch (error) {
    self.postMessage({type: 'problem', id: message.id, field: error.field || 'count', message: error.message});
    return;
  }
  current = {run, options: message.options};
  const started = performance.now();
  let lastReport = 0;
  while (run.made() < run.count) {
    run.step(stepSize);
    const now = performance.now();
    if (now - lastReport > 50) {
      self.postMessage({type: 'progress', id: message.id, made: run.made(), count: run.count});
      lastReport = now;
    }
  }
  const drawn = performance.now();
  const {bytes, rows} = run.printForView(message.options);
  const timings = {draw: drawn - started, print: performance.now() - drawn};
  self.postMessage({type: 'batch', id: message.id, count: run.count, bytes, rows, timings},
                   [bytes.buffer, rows.buffer]);
}

function download(message) {
  if (!current) return;
  const plain = {joined: false, wrap: false, json: false, showVendor: false};
  let bytes;
  if (message.kind === 'csv') {
    bytes = csvOf(current.run.print({...current.options, ...plain, format: current.options.format, showVendor: true}));
  } else if (message.kind === 'json') {
    bytes = current.run.print({...current.options, ...plain, json: true});
  } else {
    bytes = current.run.print(current.options);
  }
  self.postMessage({type: 'file', id: message.id, kind: message.kind, bytes}, [bytes.buffer]);
}

self.onmessage = async (event) => {
  const message = event.data;
  let mb;
  try {
    mb = await ready;
  } catch (error) {
    self.postMessage({type: 'failed', message: String(error)});
    return;
  }
  try {
    answer(mb, message);
  } catch (error) {
    // Out of memory, say: the module cannot be trusted after it, so the page starts another worker.
    self.postMessage({type: 'crashed', id: message.id, message: `the generator stopped: ${error.message || error}`});
    self.close();
  }
};

function answer(mb, message) {
  if (message.type === 'hello') {
    self.postMessage({type: 'ready', windowScripts: mb.windowScripts, countLimit: mb.countLimit});
  } else if (message.type === 'generate') {
    generate(mb, message);
  } else if (message.type === 'download') {
    download(message);
  } else if (message.type === 'lookup') {
    const lines = mb.lookup(message.text, message.options);
    self.postMessage({type: 'lookup', id: message.id, lines: [...lines], errors: lines.errors});
  } else if (message.type === 'vendors') {
    const lines = message.text.trim() === '' ? [] : mb.vendors(message.text.trim());
    self.postMessage({type: 'vendors', id: message.id, count: lines.length, lines: lines.slice(0, 200)});
  }
}
